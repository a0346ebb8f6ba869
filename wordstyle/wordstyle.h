// The house Word style catalogue and the style planner.
//
// The house publishes its books in one set of Word paragraph styles. The
// built-in catalogue "word.yml" names them, with their block kinds and
// formatting, and maps every other style name that manuscripts arrive with
// (Word's own styles, older house template generations, production sets)
// onto them. The planner decides, for each paragraph of a document, which
// house style it should carry, why, and whether that is safe to apply
// without a person:
//
//   base::Result<wordstyle::Catalog> cat = wordstyle::Load();
//   if (!cat.ok()) return cat.error();
//   for (const wordstyle::Decision& d : cat->Plan(paragraphs)) {
//     if (d.Confident) ...  // set style d.To on paragraph d.Pid
//     else ...              // show d.Reason to a person
//   }
//
// Names are compared "squashed": lower-cased, keeping only letters (any
// script) and decimal digits, so "HS - Heading_1 [TOVREL]", "hsheading1tovrel"
// and "HS Heading 1 TOVREL" are one name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace wordstyle {

// A block kind: "zoror" (running text; the Word layer's "body"),
// "heading", "bullet", "numbered", "code", "figure", "caption", "infobox"
// or "table".
using Kind = std::string;

// One house paragraph style. The YAML key of each field is its name with a
// lower-case initial ("id", "basedOn", "spaceBefore", "keepNext", ...); an
// absent key leaves 0, empty text or false.
struct Style {
  std::string ID;       // the Word style id
  std::string Name;     // the display name
  wordstyle::Kind Kind;  // the block kind
  int64_t Level = 0;    // heading level (1 to 4 in the built-in catalogue); 0 otherwise
  std::string BasedOn;  // the style id it inherits from; empty for none
  std::string Font;     // font face
  int64_t Size = 0;     // half-points; 0 = not set
  bool Bold = false;
  bool Italic = false;
  std::string Color;    // RRGGBB
  std::string Justify;  // Word's justification word ("right", "center")
  int64_t SpaceBefore = 0;    // twentieths of a point
  int64_t SpaceAfter = 0;     // twentieths of a point
  int64_t Line = 0;           // line spacing in 240ths of a line
  int64_t IndentLeft = 0;     // twentieths of a point
  int64_t IndentHanging = 0;  // twentieths of a point
  int64_t Outline = 0;        // Word outline level, 0-based
  bool KeepNext = false;      // keep with the next paragraph
  std::string Shading;        // background fill, RRGGBB

  // Set by Load, exactly for styles of kind "heading": a heading's outline
  // level is written even when it is 0 by absence. Not a YAML key.
  bool outlineSet = false;

  // True when the outline level is to be written even when 0.
  bool OutlineSet() const { return outlineSet; }

  bool operator==(const Style&) const = default;
};

// The planner's view of one document paragraph, from the Word layer's
// paragraph facts and its reading of how Word lists the paragraph.
struct Paragraph {
  int64_t Pid = 0;
  std::string Style;      // the paragraph's style id; empty when none
  std::string StyleName;  // the document's display name for that style
  std::string Text;       // the text view
  bool Numbered = false;  // Word numbers it
  bool Bulleted = false;  // Word bullets or numbers it (numbered ones included); either flag makes an item
  bool Monospaced = false;  // every run with text is monospaced
  bool HasDrawing = false;
  bool Shaded = false;
  int64_t ListLevel = 0;  // the list level Word draws an item at, 0 to 8
  // Word lists it on a level that shows no number or bullet: the text of
  // an item continued, not an item (Numbered and Bulleted are false).
  bool Continuation = false;
  // The table the paragraph sits in (any number shared by the paragraphs
  // of one table and no other); 0 outside tables.
  int64_t Table = 0;
};

// The planner's verdict on one paragraph.
struct Decision {
  int64_t Pid = 0;
  std::string From;     // the paragraph's Style
  std::string To;       // the house style id to set; empty when a person must decide
  std::string Reason;   // the sentence shown to the user
  bool Confident = false;  // may be applied without review
  // The paragraph's style names a house list style, but Word neither
  // numbers nor bullets it (an indented continuation of an item): To is the
  // house style that keeps it out of the lists, and the caller says so.
  bool Unlisted = false;

  bool operator==(const Decision&) const = default;
};

// The loaded catalogue. Read-only once loaded: the lookups use indexes
// built by Load and Parse, which changes to the fields do not update.
class Catalog {
 public:
  std::string Generation;            // the catalogue's generation name
  std::vector<Style> Styles;         // file order
  std::map<std::string, std::string> Aliases;  // style name -> house style id

  // The house style id for a style name, or nullopt. An empty name is never
  // found. A catalogue id gives itself; otherwise the first style in file
  // order whose id, then whose display name, squashes like `name`;
  // otherwise Alias(name).
  std::optional<std::string> Resolve(std::string_view name) const;

  // The house style id that the aliases give `name`, or nullopt: the key
  // equal to `name` (case-sensitive), else the first key in ascending order
  // that squashes like it. An empty name is never found.
  std::optional<std::string> Alias(std::string_view name) const;

  // True when `a` and `b` squash alike, or when `b` is a catalogue style id
  // whose display name squashes like `a`. The aliases are not consulted.
  bool SameName(std::string_view a, std::string_view b) const;

  // The style with id `id` (when two share an id, the later one), or
  // nullptr. The pointer lives as long as the catalogue, unchanged.
  const Style* ByID(std::string_view id) const;

  // A decision for every paragraph the planner has something to say about,
  // in paragraph order (`paragraphs` in document order). A paragraph that
  // already carries a house style, and a blank one without a drawing, get
  // none; confident decisions that would keep a paragraph's style are left
  // out. A list item stays one: an item whose style names a house list
  // style of the other kind takes the list style of its own kind at the
  // same depth (numbers keep their numbers, bullets their bullets); one
  // whose style names running text or table text, and an unstyled one,
  // takes the house list style of its kind and level; headings, code,
  // figures, captions and callouts keep their styles. A paragraph whose
  // style names a house list style but that Word neither numbers nor
  // bullets takes the prose style based on a list style ("L - Regular"),
  // marked Unlisted, or goes to a person when the catalogue has none.
  // The cells of one table keep one face: where the planner would restyle
  // any of them and is sure of every one, each paragraph of the table
  // (blank ones included) takes the catalogue's first table style, but code,
  // which keeps its face; where it is unsure of any, the whole table waits
  // for a person, each of its paragraphs (code aside) with the table style
  // as the best guess. Never fails.
  std::vector<Decision> Plan(const std::vector<Paragraph>& paragraphs) const;

  // The house list style of `kind` ("bullet" or "numbered") for list level
  // `level`: the first style of that kind, in file order, that stands
  // `level` steps down its kind's w:basedOn chain (L - Bullets, L2 -
  // Bullets, L3 - Bullets), the deepest such style for a deeper level; or
  // nullopt when the catalogue has no style of that kind.
  std::optional<std::string> ListStyle(std::string_view kind, int64_t level) const;

 private:
  friend base::Result<Catalog> Parse(std::string_view yaml);
  friend base::Result<Catalog> Load();

  // Builds byID_ and byKind_ from Styles and sets every outlineSet.
  void index();
  // The display name of the style `id`, or `id` itself without one.
  std::string name(std::string_view id) const;
  // The id of the first style of `kind`, or nullopt.
  std::optional<std::string> firstOf(std::string_view kind) const;
  // Decisions on styled paragraphs by (style id, style name, list kind:
  // 0 none, 1 bullets, 2 numbers; list level), for one Plan.
  using StyledDecisions =
      std::map<std::tuple<std::string_view, std::string_view, int, int64_t>, std::optional<Decision>>;
  // The list style of `kind` at the depth list style `id` stands at in its
  // own kind; `id` itself when it is of `kind` already, no list style, or
  // the catalogue has no style of `kind`.
  std::string counterpart(const std::string& id, std::string_view kind) const;
  // The house style for an indented paragraph of a list that Word neither
  // numbers nor bullets: the first prose style based on a list style.
  std::optional<std::string> continuation() const;
  std::optional<Decision> decideStyled(const Paragraph& p) const;
  // `typedList` names the typed list the paragraph is an item of (its
  // first and last markers), empty when none.
  std::optional<Decision> decide(const std::vector<Paragraph>& paragraphs, size_t i, StyledDecisions& styled,
                                 std::string_view typedList) const;
  // The lists typed by hand: runs of two or more paragraphs, blank ones
  // passed over, each opening with the marker that follows the one before
  // it ("1." then "2.", "a)" then "b)", a bullet then the same bullet);
  // paragraphs Word lists and table cells take no part. Each list is its
  // paragraphs' places, in order.
  static std::vector<std::vector<size_t>> typedLists(const std::vector<Paragraph>& paragraphs);
  // Makes code of what reads as prose among code: a styled paragraph whose
  // whole text is markup, and lines in the shape of code that stand
  // between two code lines.
  void codeAmongCode(const std::vector<Paragraph>& paragraphs, std::vector<std::optional<Decision>>& decisions) const;
  // Brings the items of each typed list to one face: where any item needs
  // a person, or the items would take different styles, none is restyled,
  // the commonest target the best guess for all.
  // `labels` names, by place, the list each item is in.
  void oneFacePerTypedList(const std::vector<std::vector<size_t>>& lists, const std::vector<std::string>& labels,
                           std::vector<std::optional<Decision>>& decisions) const;
  // Brings the decisions on the paragraphs of each table to one face (see
  // Plan); `decisions` holds one entry per paragraph.
  void oneFacePerTable(const std::vector<Paragraph>& paragraphs,
                       std::vector<std::optional<Decision>>& decisions) const;

  std::map<std::string, size_t, std::less<>> byID_;          // id -> index in Styles
  std::map<Kind, std::vector<size_t>, std::less<>> byKind_;  // kind -> indexes, file order
  // Per list kind, its styles' depths down the kind's w:basedOn chains
  // (index in Styles -> depth), and the first style at each depth.
  std::map<size_t, int64_t> listDepth_;
  std::map<Kind, std::map<int64_t, size_t>, std::less<>> listByDepth_;
  // Squashed forms, computed once: each style's id and display name (file
  // order), and each alias key with its target (key order).
  std::vector<std::pair<std::string, std::string>> squashedStyles_;
  std::vector<std::pair<std::string, std::string>> squashedAliases_;
};

// The built-in "word.yml", anew on every call (no cache): from the image
// the build decoded it into, or, when that failed, read and parsed.
// Fails with "reading the Word catalog: %w" when the file is missing and
// "parsing the Word catalog: %w" with the error of Parse.
base::Result<Catalog> Load();

// Decodes a catalogue: a YAML mapping with "generation" (text), "styles" (a
// sequence of style mappings) and "aliases" (a mapping from name to style
// id); keys that name no field are ignored. Refuses what the YAML reader
// refuses (a repeated key among them), a value of the wrong shape, a style
// whose kind is not one of the nine, and an alias with an empty target;
// each error names its line. An empty document is an empty catalogue.
base::Result<Catalog> Parse(std::string_view yaml);

}  // namespace wordstyle

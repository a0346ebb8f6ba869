// List numbering: the numbering part "word/numbering.xml", house list
// definitions, numbering instances, and the numbering reference each
// restyled paragraph is to carry.
//
//   auto plans = docx::planListNumbering(doc, changes);   // before restyling
//   if (!plans.ok()) return plans.error();
//   ...setStyle(p, style, (*plans)[pid].set, (*plans)[pid].strip, stamp)...
//
// Nothing here is tracked: definitions, instances and a style's numbering
// reference are written directly (only the paragraph's own property change
// is a revision, written by setStyle). The numbering part is created when
// first needed and declared in "[Content_Types].xml" and the main
// document's relationships, in each only when that part exists.
//
// In the main document and the style sheet elements are matched with the
// main document's prefix; in the numbering part with the prefix its root
// binds to the main namespace ("w" when it binds none). New ids are one
// more than the largest id of their kind, so ids made in one run increase.
//
// All of this is internal to the Word layer (paragraph restyles and list
// splits use it).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "base/error.h"
#include "docx/classify.h"
#include "docx/edit_types.h"
#include "docx/xml.h"

namespace docx {

class Document;
class ParagraphXML;

// The part's name inside the package.
inline constexpr std::string_view kNumberingPartName = "word/numbering.xml";
// The style sheet's, for numbering styles.
inline constexpr std::string_view kStylesPartName = "word/styles.xml";

// A numbering reference of a paragraph or style: instance `numID` (a
// w:numId) at list level `ilvl` ("0" to "8").
struct listReference {
  std::string numID;
  std::string ilvl;
  bool operator==(const listReference&) const = default;
};

// What a restyle does with one paragraph's own w:numPr: write `set`, or
// remove it (`strip`). A paragraph without a plan keeps its numbering.
struct listPlan {
  std::optional<listReference> set;
  bool strip = false;
  bool operator==(const listPlan&) const = default;
};

// One level restart of a numbering instance.
struct levelOverride {
  std::string ilvl;
  std::string start;
  bool operator==(const levelOverride&) const = default;
};

// Number formats read off the numbering part, for telling a numbered
// paragraph from a bulleted one. Reads the run's tree of the part when some
// operation parsed or created it, else a private parse of the stored bytes
// that is not registered (so reading formats alone leaves the part as
// stored on Save); likewise the style sheet, for a definition that takes
// its levels from a numbering style. Answers are kept per level asked.
class numberFormats {
 public:
  explicit numberFormats(Document& d) : d_(d) {}

  // The n:numFmt value that reference `r` draws with: a level override of
  // its instance first, then its definition's level, following a
  // definition's n:numStyleLink through that style's own instance (each
  // instance tried once). "decimal" for a level that names no format;
  // "none" for one whose n:lvlText is blank and that draws no picture
  // bullet, since Word shows nothing there; empty when the numbering does
  // not say (no part, instance, definition or level).
  const std::string& of(const listReference& r);

  // True when Word numbers paragraphs with reference `r`: a known format
  // other than "bullet" and "none".
  bool numbered(const listReference& r) {
    const std::string& fmt = of(r);
    return !fmt.empty() && fmt != "bullet" && fmt != "none";
  }

 private:
  void load();
  std::string lookUp(std::string numID, const std::string& ilvl);

  Document& d_;
  bool loaded_ = false;
  std::optional<xml::Tree> ownNumbering_, ownStyles_;
  pugi::xml_node numbering_, styles_;
  std::string prefix_ = "w";
  std::map<std::pair<std::string, std::string>, std::string> known_;
};

// For a batch of style changes whose pids are valid, the numbering plan of
// each paragraph (a pid without an entry keeps its numbering). For each
// list kind of the batch it first makes sure of a definition for the
// change's style (ensureListAbstract, once per kind). A change to a style
// outside the lists takes a bulleted paragraph out of its list, but never
// costs a numbered one its numbers (numberFormats tells them apart), nor,
// with KeepNumbering, a bulleted one its bullets: its own numbering stays,
// and numbering it had through its old style is written on the paragraph
// unless the new style numbers it. One that leaves the lists, or was in
// none, while its new style numbers (through w:basedOn, say) gets w:numId
// "0", so that the restyle adds no number or bullet. A paragraph that
// numbers with a list shared by paragraphs outside the batch keeps its
// instance and level, written on itself; a list whose paragraphs are all
// restyled becomes one new house list of the requested kind, keeping its
// first-level start, level restarts and each paragraph's level. May add
// definitions and instances and a style's numbering reference even when it
// fails part way. Errors: those of parsing the numbering, content-types,
// relationships or styles part.
base::Result<std::map<int64_t, listPlan>> planListNumbering(Document& d, const std::vector<StyleChange>& changes);

// The id of the definition paragraphs of style `style` number with: the
// definition of the style's existing reference (directly or through
// w:basedOn) whatever its kind, else a new house definition of `kind`
// with a new instance attached to the style.
base::Result<std::string> ensureListAbstract(Document& d, const ListKind& kind, const std::string& style);

// Adds a new instance of definition `abstractID` with `overrides` after
// every other child of the numbering root but a closing
// n:numIdMacAtCleanup; returns its w:numId.
base::Result<std::string> allocateNumInstance(Document& d, const std::string& abstractID,
                                              const std::vector<levelOverride>& overrides);

// A new house definition of `kind` for `style` whose first level starts
// where definition `from` starts; returns its id.
base::Result<std::string> cloneListAbstract(Document& d, const ListKind& kind, const std::string& style,
                                            const std::string& from);

// Builds a house n:abstractNum (n being `prefix`) with id `id` and nine
// levels of `kind` ("bullet", or anything else for numbers), n:pStyle
// `style` on level 0 when `style` is not empty, and inserts it into
// `root` before `before` (appended when `before` is null). Returns it.
pugi::xml_node buildListAbstract(pugi::xml_node root, pugi::xml_node before, const std::string& prefix,
                                 const ListKind& kind, const std::string& id, const std::string& style);

// The numbering part's root element and prefix. Without `create`, a null
// root when the package has no numbering part; with it, the part is made
// when missing and ensureNumberingDeclared runs every time.
struct numberingPart {
  pugi::xml_node root;
  std::string prefix = "w";
};
base::Result<numberingPart> numberingRoot(Document& d, bool create);

// Declares the numbering part: an Override in "[Content_Types].xml" and a
// Relationship in "word/_rels/document.xml.rels", each only when that part
// exists and lacks it.
base::Error ensureNumberingDeclared(Document& d);

// The first w:style child of the style sheet root `styles` whose w:styleId
// is `id`, whatever its type; null when none.
pugi::xml_node styleElement(const xml::Prefixed& w, pugi::xml_node styles, std::string_view id);

// The reference in properties element `pPr`'s w:numPr (level "0" when it
// names none); none when the instance is empty or "0".
std::optional<listReference> numPrReference(const xml::Prefixed& w, pugi::xml_node pPr);

// The reference style `style` has directly or through its w:basedOn chain
// (a loop ends the search); an empty id, or one the sheet lacks, stands for
// the default paragraph style. A style whose w:numId is "0" ends the
// search without one: it switches off what it would inherit. A style sheet
// that does not parse has none.
std::optional<listReference> styleListReference(Document& d, const std::string& style);

// The paragraph's own reference, else its style's.
std::optional<listReference> listReferenceOf(Document& d, const ParagraphXML& p);

// True when the paragraph's own w:numPr/w:numId has w:val exactly "0".
bool listingSuppressed(const ParagraphXML& p);

// The definition id instance `numID` points at; empty when the part, the
// instance or its n:abstractNumId is missing.
std::string numAbstract(Document& d, const std::string& numID);

// The start value of definition `abstractID`'s level 0, or "1".
std::string abstractStart(Document& d, const std::string& abstractID);

// Instance `numID`'s level restarts, in order.
std::vector<levelOverride> numOverrides(Document& d, const std::string& numID);

// Per definition in use by some indexed paragraph: true when every
// paragraph numbered by it is among the changes' pids that leave their
// numbering to the change (a change to a style outside the lists keeps a
// numbered paragraph where it is, so it counts as outside).
std::map<std::string, bool> abstractsFullyCovered(Document& d, const std::vector<StyleChange>& changes);

// Gives style `style` the numbering reference w:numId `numID` (level 0)
// when it has no w:numPr of its own. Error: the style sheet's parse
// failure.
base::Error attachStyleNumbering(Document& d, const std::string& style, const std::string& numID);

// The first n:num child of `root` whose n:numId is `numID`; null when none.
pugi::xml_node numInstanceIn(pugi::xml_node root, const std::string& prefix, std::string_view numID);

// The largest integer among the n:`attr` values of `root`'s n:`local`
// children (non-integers passed over); 0 when none.
int64_t maxNumberingID(pugi::xml_node root, const std::string& prefix, std::string_view local,
                       std::string_view attr);

}  // namespace docx

// The house-style pass: a document brought onto the house Word styles in
// the same run that writes an edit batch, and the pieces of it the styles
// command shares.
//
//   std::vector<std::string> notes;
//   loaded<houseStyleResult> hs = applyHouseStyles(doc, ch, {.Author = a, .Date = runStart,
//                                                   .Spacing = true, .Restyle = true,
//                                                   .Overrides = list.Styles}, notes);
//   for (const std::string& n : notes) note(io, "%s", n);
//   if (!hs.ok()) return report(io, hs.error());
//
// Nothing here prints or exits: notes come back as texts (each without the
// "tovrel-prose: note: " prefix and line end) in the order they arose, and
// a failure as a cmdError. Every tracked change carries the one stamp the
// caller hands in, so a whole run has one date; a paragraph changed twice
// in one run keeps its first original properties (the Word layer's change
// records do), so rejecting in Word gives back the author's original.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/housestyle.h"
#include "chapter/styleplan.h"
#include "cli/frame.h"
#include "docx/document.h"
#include "docx/edit_types.h"
#include "docx/geometry.h"
#include "docx/redline.h"
#include "docx/spacing.h"
#include "docx/strip.h"
#include "edit/edit.h"
#include "wordstyle/wordstyle.h"

namespace cli {

// The house catalogue, loaded once for the process; fails with the
// loader's error ("%v").
loaded<const wordstyle::Catalog*> houseCatalog();

// The list kind a house style gives its paragraphs: "bullet" for a style of
// kind "bullet", "number" for kind "numbered", empty otherwise and for an
// id the catalogue lacks (which takes a paragraph out of its list).
docx::ListKind listKindOf(const wordstyle::Catalog& cat, std::string_view id);

// The style change for the planner's decision `d`, on a paragraph that
// Word lists (bullets or numbers) when `listed`: a house list style joins
// its list (listKindOf); any other style keeps the paragraph listed as
// Word lists it now, so a bulleted code line or a numbered heading stays
// an item.
docx::StyleChange plannedChange(const wordstyle::Catalog& cat, const wordstyle::Decision& d, bool listed);

// The style change that gives paragraph `pid`, listed or not, the house
// style `id`, in the same way.
docx::StyleChange restyleChange(const wordstyle::Catalog& cat, int64_t pid, const std::string& id, bool listed);

// Appends to `notes` one note per target style for the paragraphs among
// `restyled` that decisions marked Unlisted gave that style (`unlisted`:
// pid -> target): styled as list items or set on a list level that shows
// nothing, but Word neither numbers nor bullets them, so they took the
// style that keeps them unbulleted.
void noteUnlisted(const wordstyle::Catalog& cat, const std::map<int64_t, std::string>& unlisted,
                  const std::vector<int64_t>& restyled, std::vector<std::string>& notes);

// True when the catalogue style `id` is furniture (kind "figure",
// "caption", "heading" or "infobox"); false for an unknown id.
bool furnitureKindOf(const wordstyle::Catalog& cat, std::string_view id);

// The house page: US letter with the house margins, in twentieths of a
// point.
const docx::SectionGeometry& houseGeometry();

// The note for a section the geometry pass left alone because another
// author's change to it is pending: which section, and the house page `g`
// to give it by hand once that change is resolved.
std::string keptSectionNote(const docx::KeptSection& s, const docx::SectionGeometry& g);

// "[1 2 3]": ids or pids in square brackets, separated by blanks, as the
// notes print them.
std::string bracketed(const std::vector<std::string>& items);
std::string bracketed(const std::vector<int64_t>& items);

// The note for paragraphs that kept another editor's pending style
// revision.
std::string keptRevisionNote(const std::vector<int64_t>& pids);

// What restyleParagraphs did.
struct restyleResult {
  int64_t Applied = 0;          // changes written (changes less Kept)
  std::vector<int64_t> Kept;    // pids that kept another editor's style revision, in change order
  std::vector<int64_t> Restyled;  // pids of the changes written, in change order
  std::vector<docx::FurnitureStrip> FurnitureFormatting;  // with stripFurniture
};

// Writes `changes` as tracked style changes stamped `stamp`; with
// `stripFurniture`, then clears the direct formatting of the restyled
// paragraphs whose target is furniture (furnitureKindOf). A paragraph that
// kept another editor's revision is neither counted nor stripped. Errors
// are the Word layer's (nothing written when a change names a missing
// paragraph or style).
base::Result<restyleResult> restyleParagraphs(docx::Document& doc, const wordstyle::Catalog& cat,
                                              const std::vector<docx::StyleChange>& changes,
                                              const docx::RedlineOptions& stamp, bool stripFurniture);

// A decision of the style planner as the reports show it: the styles
// report lists every one, and the style pass the paragraphs it leaves for
// a person (a decision that is not a confident restyle).
struct styleDecision {
  int64_t Pid = 0;
  std::string From;    // its style id; empty for none
  std::string To;      // the best guess; empty for none
  std::string Reason;  // the planner's sentence
  std::string Quote;   // its first words: the text, trimmed, cut to 60 code points and "…"
};

// Decision `d` of `plan`, with its paragraph's first words.
styleDecision describeDecision(const chapter::StylePlan& plan, const wordstyle::Decision& d);

// The paragraphs of `plan` a person must decide, in pid order, those in
// `overridden` (pids an edit list restyles itself) left out.
std::vector<styleDecision> leftForAPerson(const chapter::StylePlan& plan,
                                      const std::map<int64_t, std::string>& overridden = {});

// The JSON form of a decision: "pid", "from", "to" (left out when there is
// no best guess), "reason", "quote".
base::json::Value styleDecisionJSON(const styleDecision& l);

// Appends one entry per reason paragraphs were left for to `b`, each line
// after `indent`: "paragraph 4 — reason (best guess: P-Regular)", or for
// several left for one reason with one best guess "paragraphs 4-9 and 12
// (7 of them) — reason ...", then the first one's quote under it.
void writeStylesLeft(std::string& b, const std::vector<styleDecision>& left, std::string_view indent);

// What the pass did; the apply report copies each field into its own.
struct houseStyleResult {
  int64_t StylesApplied = 0;
  std::vector<docx::SpacingFix> SpacingFixes;                // with Spacing
  std::vector<docx::SpacingLeft> SpacingLeft;                // with Spacing
  std::vector<docx::FurnitureStrip> FurnitureFormatting;     // with Restyle
  std::vector<std::string> StylesRedefined;                  // with Restyle, ascending
  std::optional<docx::DominantFontStrip> DominantFontStripped;  // with Restyle
  bool Modernized = false;                                   // with Restyle
  int64_t ParagraphHandCleared = 0;                          // with Restyle
  int64_t SectionsNormalized = 0;                            // with Restyle
  std::vector<styleDecision> Left;                               // with Restyle: what a person must decide
};

// The settings of one pass.
struct houseStyleOptions {
  std::string Author;  // empty: the Word layer's default author
  std::chrono::system_clock::time_point Date{};  // the run's instant; zero: now
  bool Spacing = false;  // close up spacing (untracked)
  bool Restyle = false;  // the planner's confident decisions, and the whole house look
  std::vector<chapter::StyleOverride> Overrides;  // the edit list's "styles"
};

// The pass over `doc`, whose chapter `ch` was extracted from it (only its
// number of paragraphs is read).
//  1. Every override is resolved first, in list order, and the first bad
//     one stops the pass before anything is written (usage errors):
//     "styles[%d] names %q, which is not a house style, its display name,
//     or an alias the catalog knows; `tovrel-prose styles catalog` lists
//     the catalog" and "styles[] names paragraph %d, which this chapter
//     does not have" (both with the override's pid). A name that resolves
//     through an alias or another vocabulary notes "styles[%d] %q resolves
//     to %s". A later override of a paragraph replaces an earlier one.
//  2. With Restyle, the planner's confident decisions with a target, on
//     paragraphs without an override, in plan order; then the overrides in
//     ascending pid order (so two runs write the same bytes). A paragraph
//     Word numbers or bullets stays in its list unless its new style is a
//     house list style (plannedChange, restyleChange).
//  3. With Restyle the targets are installed and every house style the
//     document defines is reconciled (noted, and StylesRedefined); without
//     it only missing definitions of the override targets are added.
//  4. The changes are written; paragraphs that keep another editor's style
//     revision are noted and left out of the count and of every strip.
//  5. With Restyle: furniture formatting, the dominant hand-set font and
//     paragraph hand layout come off the restyled paragraphs, every section
//     gets the house page (a section with another author's pending change
//     is left alone and noted), and the compatibility mode is modernised (a
//     failure there is ignored).
//  6. With Spacing: spacing is closed up, untracked.
// Other failures (catalogue, facts, installation, writing) are failures
// with the underlying error ("%v"); the document may then be half changed
// and must not be saved.
loaded<houseStyleResult> applyHouseStyles(docx::Document& doc, const chapter::Chapter& ch,
                                          const houseStyleOptions& opts, std::vector<std::string>& notes);

// The untracked spacing repair of `doc`, passing over the paragraphs that
// `ch`, extracted from the document as it now stands, reads as code or as
// text no edit may touch: that reading is extraction's, above the Word
// layer.
docx::SpacingResult repairSpacing(docx::Document& doc, const chapter::Chapter& ch);

// The JSON forms the apply and styles reports share: a spacing fix
// ("pid", "count", "before", "after"), a run of spaces the repair left
// ("pid", "spaces", "reason", "text"), a furniture strip ("pid",
// "properties", "runs"), the dominant font ("face", "size" left out when
// empty, "runs") and the chapter opening ("number", "title", "removed" left
// out when empty).
base::json::Value spacingJSON(const docx::SpacingFix& f);
base::json::Value spacingLeftJSON(const docx::SpacingLeft& l);
base::json::Value furnitureJSON(const docx::FurnitureStrip& f);
base::json::Value dominantFontJSON(const docx::DominantFontStrip& f);
base::json::Value chapterFurnitureJSON(const chapter::ChapterFurniture& f);

// The sum of the fixes' Count.
int64_t countSpacing(const std::vector<docx::SpacingFix>& fixes);

// Appends the sample lines of a spacing repair to `b`: the first five
// fixes as "    [pid] "before" → "after"", then how many more there are.
void writeSpacingFixes(std::string& b, const std::vector<docx::SpacingFix>& fixes);

// The batch writer's resolvers for the list splits of an edit list: the
// house styles the splits name (or "L - Bullets" for a split without one)
// are added where the document lacks them, and the catalogue resolves
// names and list kinds. With no splits nothing is loaded or installed and
// both resolvers stay empty. A split whose style does not resolve installs
// nothing (the batch writer refuses it). Fails ("%v") when the catalogue
// cannot be loaded or the styles cannot be installed.
struct splitResolvers {
  decltype(edit::WriteOptions::StyleFor) StyleFor;
  decltype(edit::WriteOptions::ListKindFor) ListKindFor;
};
loaded<splitResolvers> splitStyleResolver(docx::Document& doc, const std::vector<chapter::Split>& splits);

}  // namespace cli

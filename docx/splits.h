// List splits and whole-paragraph deletion, written as tracked changes.
//
//   // "Tools: hammer, saw" -> "Tools:" + "hammer" + "saw" as bulleted items.
//   docx::LocatedSplit s{.ParaIndex = 4, .ItemStarts = {7, 15},
//                        .Separators = {{6, 7}, {13, 15}},
//                        .StyleID = "L-Bullets", .List = "bullet"};
//   if (auto err = docx::ApplySplits(doc, {s}, {.Author = "Copyedit"})) ...
//   // pids after paragraph 4 have moved: fetch BodyParagraphs() again.
//
//   if (auto err = docx::DeleteParagraph(doc, 2, stamp)) ...
//
// A split deletes the separators as tracked deletions, inserts new
// paragraph marks (tracked insertions) and restyles the items through
// tracked paragraph-property changes. Both leave the document with
// structural revisions, so text edits and comments refuse it afterwards:
// write splits and deletions last. Nothing is rolled back on failure; the
// caller should not save a document after an error here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "base/error.h"
#include "docx/classify.h"
#include "docx/edit_types.h"
#include "docx/redline.h"

namespace docx {

class Document;

// One paragraph to split into a lead-in and list items.
struct LocatedSplit {
  // The pid of the paragraph.
  int64_t ParaIndex = 0;
  // Per item, the code-point position of its first character in the
  // paragraph's text view as it reads before the split.
  std::vector<int64_t> ItemStarts;
  // Half-open spans of that same text to delete: what stands between the
  // lead-in and the first item and between the items.
  std::vector<Span> Separators;
  // The items' paragraph style (empty: items keep the copied paragraph
  // properties) and the list style whose numbering they take.
  std::string StyleID;
  // "bullet", "number" or empty (no numbering written).
  ListKind List;
  // Optional: one style id per item, in item order.
  std::vector<std::string> ItemStyles;
  bool operator==(const LocatedSplit&) const = default;
};

// A split ApplySplits left unwritten because its paragraph's content
// cannot take it: its index in the list handed over, and why.
struct SplitRefusal {
  size_t Index = 0;
  base::Error Why;
};

// Splits each paragraph of `splits` (at most one split per pid), highest
// pid first, so each split finds its paragraph under its own pid; then
// rebuilds the paragraph index: every paragraph after a split paragraph
// moves to a higher pid. Requirements: item starts and separators refer to
// the text view at call time; no item start lies strictly inside a
// separator. Once the separators are deleted, an item start that falls
// inside a run standing directly in the paragraph (holding only text, tabs
// and breaks) is cut there, so touching items written in one run split.
// An item paragraph gets a copy of the paragraph's properties; a section
// break stays only on the last paragraph of the result (the one that keeps
// the original paragraph mark).
//
// A split whose paragraph's content cannot take it (a separator over an
// equation, an item start that would cut an element that moves whole: see
// splitParagraph) leaves that paragraph exactly as it was. With `refused`
// given, such a split is listed there (in the order of `splits`) and the
// others are written; without it, it ends the call like any error.
// Errors (the first one ends the call, what was written stays and the
// index is not rebuilt): "split names paragraph %d, which this document
// does not have", "splitting paragraph %d: %w" wrapping the errors of
// splitParagraph.
base::Error ApplySplits(Document& d, const std::vector<LocatedSplit>& splits, RedlineOptions o,
                        std::vector<SplitRefusal>* refused = nullptr);

// The refusal ApplySplits would list for `s` on the document as it stands
// (the error of splitParagraph's content steps, unwrapped), or no error;
// "split names paragraph %d, which this document does not have" for a pid
// outside the index. The paragraph is left as it was; revision ids the try
// took stay taken. For a forecast that must match the writer.
base::Error CheckSplit(Document& d, const LocatedSplit& s, RedlineOptions o);

// Deletes paragraph `pid` as a tracked change: its text (when its view is
// not empty) as a w:del and its mark as deleted. The index is not rebuilt:
// the paragraph keeps its pid, now with an empty text view. White space the
// view drops at the paragraph's ends stays. Errors: "delete: no paragraph
// %d in this document", "deleting paragraph %d: %w".
base::Error DeleteParagraph(Document& d, int64_t pid, RedlineOptions o);

// ---- Internal to the Word layer ----

// Splits the indexed paragraph `s.ParaIndex` (which must be valid) under
// stamp `o` (used as given). Errors: splice's, ensureListAbstract's and
// allocateNumInstance's unwrapped, "item start %d falls inside a deleted
// separator", "item start %d is outside the paragraph", "item start %d maps
// to an element outside the paragraph", "item start %d does not fall on an
// element boundary" (a start inside a run that cannot be cut: one inside a
// hyperlink or other container holding text before the item, since the
// whole container moves with the item, or a run holding more than text,
// tabs and breaks), "split names %d item styles for %d items". Item starts in
// messages are those shifted past the deleted separators, except for the
// separator check. The errors of the paragraph's content (splice's and the
// item-start ones) leave the paragraph as it was and set `*contentRefused`
// (when given); the others come after the item paragraphs were made.
base::Error splitParagraph(Document& d, const RedlineOptions& o, const LocatedSplit& s,
                           bool* contentRefused = nullptr);

// Marks paragraph `p`'s mark as a tracked insertion (deletion): a revision
// element w:ins (w:del) first in w:pPr/w:rPr, both made when missing
// (w:pPr first in the paragraph, w:rPr last in w:pPr). A mark already
// carrying the marker stays unchanged.
void markParagraphInserted(Document& d, pugi::xml_node p, const RedlineOptions& o);
void markParagraphDeleted(Document& d, pugi::xml_node p, const RedlineOptions& o);

// The run's first child element that is a w:t, w:delText, w:tab or w:br;
// null when none.
pugi::xml_node firstTextChild(const xml::Prefixed& w, pugi::xml_node run);

// Moves `node` (already belonging to parent's tree) to right after `child`
// among `parent`'s children, or to the end when `child` is not among them.
void insertAfter(pugi::xml_node parent, pugi::xml_node child, pugi::xml_node node);

}  // namespace docx

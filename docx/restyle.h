// Paragraph style changes, written as tracked paragraph-property changes.
//
//   auto skipped = docx::ApplyStyleChanges(doc, {{.Pid = 4, .StyleID = "ListBullet", .List = "bullet"}},
//                                          {.Author = "Copyedit"});
//   if (!skipped.ok()) return skipped.error();
//   ...report *skipped: paragraphs that keep another editor's pending style revision...
//
// Each restyled paragraph gets the new w:pStyle (and the numbering that
// planListNumbering decides for it) and a w:pPrChange, appended as the last
// child of its w:pPr, that holds its properties as they stood before; Word
// shows it as a formatting revision the copyeditor can accept or reject.
// Pids do not change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "docx/edit_types.h"
#include "docx/internal/numbering.h"
#include "docx/redline.h"

namespace docx {

class Document;
class ParagraphXML;

// Restyles the paragraphs of `changes`; a text box Word keeps twice is
// restyled through the copy Word shows, whichever copy a change names,
// and its other copy is then made again from it (the index is rebuilt).
// Returns the pids (as the changes name them) skipped because a
// paragraph-property change by another author (w:author not empty and not
// the stamp's, compared exactly) is pending on them, in the order of the
// changes. Every change is checked before anything is written: errors
// "style change: no paragraph %d in this document" and "style change:
// paragraph %d names style %q, which this document does not define" (a
// non-empty StyleID that is not a paragraph style of StyleDefs) leave the
// document untouched. The style sheet's parse error and planListNumbering's
// errors are returned as they are; no paragraph is restyled then, though
// the numbering part may already hold new definitions. The style sheet is
// read even for an empty list (so Save writes it back re-serialised).
base::Result<std::vector<int64_t>> ApplyStyleChanges(Document& d, const std::vector<StyleChange>& changes,
                                                     RedlineOptions o);

// ---- Internal to the Word layer ----

// Gives paragraph `p` style `styleID` (empty: removes its w:pStyle) and
// updates p.Style; with `strip` removes its own w:numPr, else with `ref`
// replaces it by one holding w:ilvl and w:numId placed right after the
// w:pStyle (first when there is none), else leaves numbering alone. Records
// the change as a w:pPrChange stamped with `o` (used as given) holding a
// copy of the w:pPr as it stood without its w:pPrChange, w:rPr and w:sectPr;
// an earlier w:pPrChange is replaced by one that keeps its original
// properties (callers skip another author's first). The change is recorded even when the
// style does not change. Never fails.
void setStyle(ParagraphXML& p, const std::string& styleID, const std::optional<listReference>& ref, bool strip,
              const RedlineOptions& o);

// The w:author of the w:pPrChange of the paragraph's w:pPr; empty when any
// of them is missing.
std::string pPrChangeAuthor(const ParagraphXML& p);

}  // namespace docx

// Accepting a document's pending tracked changes.
//
//   auto r = docx::AcceptRevisions(*doc);
//   if (!r.ok()) ...a part holding tracked changes could not be read...
//   if (r->Empty()) ...nothing was pending...
//   // pids are new: fetch doc->BodyParagraphs() again; r->Pids says where
//   // each paragraph of the document as it was now stands.
//
// Manuscripts often arrive with the author's own tracked changes pending,
// and paragraph ids and text views depend on how those resolve, so the
// writers refuse such documents until they are accepted. Acceptance works on
// the main document part, on every part it names that holds text of its
// own (headers, footers, footnotes, endnotes, comments), and on the
// numbering, the style sheet and the settings, and resolves:
// - paragraph marks tracked as deleted or moved away: the paragraph is
//   joined to the paragraph after it, which keeps its own properties and
//   receives everything the joined one held but its properties;
// - insertions and move destinations (w:ins, w:moveTo): unwrapped, their
//   content kept in place;
// - deletions and move sources (w:del, w:moveFrom): removed with their
//   content; move range markers removed;
// - table rows tracked as deleted: removed; a table left without any row is
//   removed too, since a table must hold a row to be readable;
// - table cells tracked as deleted (w:cellDel): removed, the cells after
//   them moving up; a row left without cells is removed as a deleted row
//   is; cells tracked as inserted keep their content and lose the marker;
//   a cell's tracked vertical merge (w:cellMerge) is settled as it reads
//   now (w:vMerge);
// - bookmark starts and ends, comment range marks and comment references
//   inside removed content (a deletion, a move source, a deleted row, an
//   emptied table) are kept where the content was, so that a bookmark a
//   cross-reference points at is not left with one end and a comment
//   stays whole (its reference in a run of its own); where no run may
//   stand (between rows, among blocks) a comment's marks and reference go
//   to the front of the next paragraph, or to the end of the one before;
//   a rescued mark whose twin stands elsewhere in the body is dropped;
// - markers in property elements (w:rPr, w:pPr, w:sectPr, w:trPr, w:tcPr,
//   w:tblPr, w:tblPrEx): insertion, deletion and move markers and
//   inserted-cell markers removed; property-change records (w:rPrChange,
//   w:pPrChange, w:sectPrChange, w:tblPrChange, w:trPrChange, w:tcPrChange,
//   w:tblPrExChange, w:numberingChange) and table grid changes
//   (w:tblGridChange) dropped, so the formatting reads as it currently
//   does;
// - tracked custom XML markup (its insertion, deletion and move range
//   marks): the marks removed, the markup as it now stands.
// - a paragraph whose mark is deleted or moved away is joined past the
//   marks that take no room between it and the next paragraph (a move's
//   or a bookmark's range end), which go with its content.
//
// Every walk is iterative, so a document nested as deep as the XML reader
// allows is accepted without deep recursion. Removed nodes go to the tree's
// holder of removed nodes: paragraph records fetched earlier stay safe to
// touch, though their pids are stale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "docx/document.h"
#include "docx/edit_types.h"

namespace docx {

// Where a paragraph of the document before acceptance stands after it.
// Pids name body paragraphs only: the other parts never renumber them.
struct PidPlace {
  // Its pid in the accepted document; -1 when acceptance removed it with
  // its content (it stood in a deleted table row or cell).
  int64_t Pid = -1;
  // Paragraph Pid is this paragraph's own element, with its properties;
  // false for a paragraph whose mark was deleted and whose content was
  // joined to the front of the paragraph after it.
  bool Own = true;
  // Paragraph Pid holds the text of other paragraphs too: this one was
  // joined into it, or others were joined into this one.
  bool Joined = false;
  // For a joined paragraph: the code points of paragraph Pid's text view
  // that came from this paragraph (white space where two parts meet left
  // out), and this paragraph's text view as it read before acceptance.
  // The two read alike except where white space or a closing mark at the
  // junction reads differently once the parts touch.
  Span Within;
  std::string Text;
  bool operator==(const PidPlace&) const = default;
};

// What acceptance did in one part.
struct PartAccepted {
  std::string Part;  // the part's name, e.g. "word/footer1.xml"
  bool Main = false;  // the main document part
  int64_t Insertions = 0;
  int64_t Deletions = 0;
  int64_t ParagraphsMerged = 0;
  int64_t FormatChanges = 0;
  bool operator==(const PartAccepted&) const = default;
};

// The counts of one acceptance, over every part.
struct AcceptReport {
  // Insertion and move-destination wrappers unwrapped, and insertion
  // markers removed from property elements (an inserted paragraph mark, an
  // inserted table row).
  int64_t Insertions = 0;
  // Deletion and move-source wrappers removed, deleted table rows and cells
  // removed, and deletion markers removed from property elements (a
  // deleted paragraph mark that had no paragraph after it to be joined to).
  int64_t Deletions = 0;
  // Paragraphs joined to the paragraph after them because their mark was
  // deleted or moved away.
  int64_t ParagraphsMerged = 0;
  // Property-change records removed.
  int64_t FormatChanges = 0;

  // Each part that held tracked changes, the main document part first,
  // then the others in the order the main part names them.
  std::vector<PartAccepted> Parts;
  // One entry per paragraph of the body before acceptance, by its pid then.
  std::vector<PidPlace> Pids;

  // True when all four counts are zero: the document carried no tracked
  // change that acceptance resolves.
  bool Empty() const { return Insertions == 0 && Deletions == 0 && ParagraphsMerged == 0 && FormatChanges == 0; }

  // The counts as a JSON object with the members "insertions",
  // "deletions", "paragraphsMerged" and "formatChanges", in that order and
  // always present; reports embed them inline.
  base::json::Value ToJSON() const;

  bool operator==(const AcceptReport&) const = default;
};

// Where a document's tracked changes are pending, as the writers meet
// them: the body (Document::HasRevisions) and every other part acceptance
// reaches. Formatting changes alone count in neither, as in the body.
struct PendingRevisions {
  bool Body = false;
  // The main part's structure is in flux (HasStructuralRevisions), or
  // another part's: a paragraph mark, a row or a cell tracked as inserted
  // or deleted.
  bool Structural = false;
  // The other parts that hold pending insertions, deletions, moves or
  // cell changes, in the order the main part names them, then the
  // numbering, the style sheet and the settings when they hold a pending
  // change of any kind (a list level's or a style's formatting change
  // included: there it is the change, not a mark on the text).
  std::vector<std::string> Parts;
  bool Any() const { return Body || !Parts.empty(); }
};

// Reads every part acceptance reaches for pending tracked changes. Errors:
// a part that is there but cannot be read ("reading %s from %s: %w",
// "parsing %s: %w").
base::Result<PendingRevisions> FindPendingRevisions(Document& doc);

// Accepts every tracked change below the body of `doc`'s main document part
// and in the headers, footers, notes and comments it names (see the top of
// this file), changing the trees in place, then rebuilds the paragraph
// index: pids afterwards run from 0 over the accepted document. Fails,
// changing nothing, when a part the main part names cannot be read
// ("reading %s from %s: %w" and the like). Meant to run once, before any
// writer; the id counter is untouched, and a part without tracked changes
// is left as stored.
base::Result<AcceptReport> AcceptRevisions(Document& doc);

}  // namespace docx

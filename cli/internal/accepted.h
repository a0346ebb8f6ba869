// An edit list carried through the acceptance of a document's tracked
// changes. The list names paragraphs of the document as the user extracted
// it; accepting the changes can join paragraphs (a deleted paragraph mark)
// and so renumber every later one. apply --accept and check-edit --accept
// both map the list this way, so the forecast is what apply does:
//
//   auto accepted = docx::AcceptRevisions(doc);
//   acceptedList m = mapThroughAcceptance(list, accepted->Pids, ch);  // ch: the accepted chapter
//   ...judge or write m.list...
//   std::vector<edit::Rejection> refused = m.userEdits(result.Rejected);
//
// A record of a paragraph that was not joined moves to its new pid. One
// of a joined paragraph is placed on the part of the merged paragraph that
// came from its paragraph: its quotation is found there, and its
// occurrence is renumbered among the merged paragraph's matches. What
// cannot be placed so is refused here, with the reason and a sentence that
// says why: "paragraph_merged" (the quotation no longer stands in that
// part, a split of a merged paragraph, a style of a paragraph joined away)
// or "paragraph_removed" (acceptance removed the paragraph with its table
// row); a quotation that never stood in the user's paragraph gets the
// refusal of any quotation that does not place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "cli/internal/batch.h"
#include "docx/accept.h"
#include "edit/edit.h"

namespace cli {

// A record refused because the acceptance left it no place: its index in
// its list as written, the reason and the detail.
struct unplaced {
  size_t index = 0;
  std::string reason;
  std::string detail;
};

struct acceptedList {
  chapter::EditList list;  // the records placed, naming the accepted document
  // For each record of `list`, per kind, its index in the list as written.
  std::vector<size_t> editFrom, commentFrom, formatFrom, styleFrom, splitFrom;
  std::vector<unplaced> edits, comments, formats, styles, splits;  // refused here
  chapter::EditList written;  // the list as written
  // For each accepted pid, the pid before acceptance when it came from one
  // paragraph alone, else -1.
  std::vector<int64_t> soleSource;

  // The refusals, in the records of the list as written, and with the
  // paragraph numbers of their sentences given back in its numbering.
  // `fromWriter` holds refusals of records of `list`; for edits, refusals
  // of other records of the batch (the mechanical fixes, planned on the
  // accepted document) follow, as they are.
  std::vector<edit::Rejection> userEdits(const std::vector<edit::Rejection>& fromWriter) const;
  std::vector<edit::CommentRejection> userComments(const std::vector<edit::CommentRejection>& fromWriter) const;
  std::vector<edit::FormatRejection> userFormats(const std::vector<edit::FormatRejection>& fromWriter) const;
  std::vector<edit::SplitRejection> userSplits(const std::vector<edit::SplitRejection>& fromWriter) const;
  std::vector<styleRejection> userStyles(const std::vector<styleRejection>& fromJudge) const;
  // One verdict per edit of the list as written: the verdicts of `list`'s
  // edits (the first of `verdicts`) given back, and for an edit refused
  // here, a verdict of the one failed check.
  std::vector<gates::Verdict> userVerdicts(const std::vector<gates::Verdict>& verdicts) const;

  // `detail` with "paragraph N", N an accepted pid, given in the numbering
  // of the list as written: `own` for the pid `mapped` of the record it is
  // about, the sole source for another. Quoted text is left alone.
  std::string userDetail(const std::string& detail, int64_t mapped, int64_t own) const;
};

// Whether the acceptance whose pid map is `pids` moved any paragraph: a
// pid changed, or paragraphs were joined. Without, the list needs no
// mapping.
bool movesParagraphs(const std::vector<docx::PidPlace>& pids);

// `list` mapped through an acceptance whose pid map is `pids` (one entry
// per paragraph before it), onto `ch`, the chapter of the accepted
// document.
acceptedList mapThroughAcceptance(const chapter::EditList& list, const std::vector<docx::PidPlace>& pids,
                                  const chapter::Chapter& ch);

}  // namespace cli

// Mechanical fixes travelling in one batch with a user's edits.
//
//   std::vector<chapter::Edit> planned = autofix::Plan(ch, set.Run(ch));
//   autofix::Division div = autofix::NewMechanical(ch, list.Edits, planned, budget);
//   std::vector<chapter::Edit> batch = list.Edits;      // user edits first,
//   batch.insert(batch.end(), div.Retained.begin(), div.Retained.end());  // then the fixes
//   std::vector<chapter::Edit> owed = autofix::UnresolvedSupersessions(ch, set, batch, div.Superseded, budget);
//   if (!owed.empty()) ...stop, listing autofix::DescribeOwedFixes(owed)...
//
// A planned fix on text that a user edit already rewrites is superseded:
// it leaves the batch, since the text is not planned twice. But the
// rewrite may carry the defect over into its new wording; then the fix is
// owed, and the batch must not be written until the user folds it into
// the edit. Both judgements read only edits that the gates pass, since
// only those are written: an edit the gates refuse covers nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "rules/set.h"

namespace autofix {

// The planned fixes divided against a user's edits; both lists in plan
// order, every planned fix in exactly one.
struct Division {
  std::vector<chapter::Edit> Retained;    // to join the batch after the user's edits
  std::vector<chapter::Edit> Superseded;  // overlapped by a passing user edit
};

// Divides `planned` against `userEdits`: a fix is superseded when its
// located span overlaps (touching is not overlapping) the span of a user
// edit of the same paragraph that passes the gates (gates::RunAll over the
// user edits with `budget`, as the batch will be judged: user edits come
// first). A fix that does not locate is retained, for the writer to judge.
Division NewMechanical(const chapter::Chapter& ch, const std::vector<chapter::Edit>& userEdits,
                       const std::vector<chapter::Edit>& planned, int64_t budget);

// The fixes still owed after `batch` (user edits, then retained fixes): the
// passing edits of the batch (gates::RunAll with `budget`) are applied to a
// copy of the chapter (SimulateEdits), every rule of `set` runs on it and
// the planner plans again; a re-planned fix of the same rule in the same
// paragraph as a superseded one is owed, the first of each (pid, rule)
// only, in plan order. Its find and replace refer to the text as the batch
// leaves it. No superseded fix: nothing owed, and nothing is run.
std::vector<chapter::Edit> UnresolvedSupersessions(const chapter::Chapter& ch, const rules::Set& set,
                                                   const std::vector<chapter::Edit>& batch,
                                                   const std::vector<chapter::Edit>& superseded, int64_t budget);

// A copy of `ch` with `edits` spliced in: each edit that locates is placed
// in its paragraph; of overlapping ones the first in list order is kept and
// the later ones skipped, as the gates do. The protected, code-shaped and
// bold spans of an edited paragraph move with the text (ShiftSpans), are
// clipped to the new text, sorted and joined where they touch or overlap,
// so every span of the copy lies inside its text; its marks move with the
// text too, a point staying a point. Everything else is
// copied unchanged; `ch` is never changed.
chapter::Chapter SimulateEdits(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits);

// `spans` after the range [start, end) was replaced by `replaceLen` code
// points, one per input span in input order: a span before the range stays,
// one after it moves by the change of length, one that overlaps it grows
// to cover the whole replacement.
std::vector<chapter::Span> ShiftSpans(const std::vector<chapter::Span>& spans, int64_t start, int64_t end,
                                      int64_t replaceLen);

// One line per fix, "  pid %d %s: %q -> %q" (pid, rule, find, replace),
// joined by line feeds, none after the last.
std::string DescribeOwedFixes(const std::vector<chapter::Edit>& fixes);

}  // namespace autofix

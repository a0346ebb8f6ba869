// The mechanical fix planner.
//
// Findings of autofix rules carry a Fix that is safe to apply without
// judgement. Plan turns those fixes into ordinary edits (category
// "mechanics") and keeps only the ones that pass the safety gates, so that
// mechanical fixes are checked exactly like any proposed edit.
#pragma once

#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "rules/rule.h"
#include "rules/set.h"

namespace autofix {

// The planned edits that pass the gates, in the order of the findings.
// Findings without a Fix, on a pid the chapter lacks, whose Fix.Find is not
// the text under the span, or whose span is not where its counted
// occurrence of that text lies, are left out; so are edits the gates
// refuse (of two overlapping fixes in one paragraph the earlier wins).
// Never fails; the same inputs give the same plan. Every edit returned
// passes the gates on `ch`: the batch writer relies on this, and only
// places them and checks overlap and budget.
std::vector<chapter::Edit> Plan(const chapter::Chapter& ch,
                                const std::vector<rules::Diagnostic>& findings);

// Plan(ch, set.Run(ch)), running only the set's autofix rules: the others
// carry no Fix, so their findings could not change the plan.
std::vector<chapter::Edit> PlanSet(const chapter::Chapter& ch, const rules::Set& set);

}  // namespace autofix

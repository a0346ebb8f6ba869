// The safety gates: a verdict for every proposed edit before anything is
// written into a document.
//
//   std::vector<gates::Verdict> vs = gates::RunAll(ch, list.Edits, 0);
//   for (const gates::Verdict& v : vs) {
//     if (!v.Pass) refuse(v.Edit, v.Failures().front());  // reason = Name
//   }
//   gates::Report rep = gates::NewReport(vs);
//   base::Result<std::string> json = base::json::Encode(gates::ToJSON(rep));
//
// A verdict is an ordered list of named checks, each passed or failed with a
// sentence for the edit's author. The order is part of the contract (a
// refused edit is reported by its first failed check) and is always:
//   1. "pid_range"; when the paragraph exists, "code_paragraph", and for a
//      heading (H1 to H6) "heading_deletion" and "heading_degraded";
//   2. when the paragraph exists, "find_missing"; when the quotation was
//      ambiguous, named a missing occurrence or was placed, "find_ambiguous";
//      when placed, "protected_span";
//   3. the list chosen by the edit's Intent: empty gives the plain list
//      (noop_edit ... entity_drift), "rewrite", "delete" and "insert" their
//      own lists; anything else "intent_unknown" followed by the plain list;
//   4. in a batch, only when everything above passed, "overlap" and, with a
//      positive budget, "budget_exceeded".
// Nothing is skipped because an earlier check failed, except the batch
// checks of step 4.
//
// The gates never change the chapter and never fail with an error: a
// missing paragraph, an unplaceable quotation or an unknown intent is a
// failed check with its reason code (the check's name) and detail sentence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"

namespace gates {

// One gate outcome: a fixed check name, passed or failed, and for a failed
// check the sentence shown to the edit's author.
struct CheckResult {
  std::string Name;
  bool Pass = true;
  std::string Detail;
  bool operator==(const CheckResult&) const = default;
};

// The schema of the verdicts report.
inline constexpr std::string_view kVerdictsSchema = "tovrel-zoror/verdicts@1";

// The judgement of one edit.
// JSON: "edit" (with the edit-list keys), "pass", "checks" (always a list).
struct Verdict {
  chapter::Edit Edit;               // exactly as the caller passed it
  bool Pass = true;                 // every check in Checks passed
  std::vector<CheckResult> Checks;  // every check run, in the order above

  // The failed checks, in check order; empty when the verdict passed.
  std::vector<CheckResult> Failures() const;

  bool operator==(const Verdict&) const = default;
};

// The verdicts document. JSON: "schema", "pass", "verdicts" ([] when none).
struct Report {
  std::string Schema;             // always kVerdictsSchema
  bool Pass = true;               // no verdict failed (true for none)
  std::vector<Verdict> Verdicts;  // in edit order
};

// One verdict per edit, in the order of `edits`; none for no edits.
// `budget` caps the number of edits that may pass (0 or less: no cap).
// Besides each edit's own checks, an edit that passed them is tested
// against the edits before it: "overlap" fails when its span overlaps
// (touching is not overlapping) the span of an earlier such edit in the same
// paragraph, otherwise its span is recorded; then, with a positive budget,
// "budget_exceeded" fails once `budget` edits have been accepted, with
// "this is applicable edit %d of a %d-edit budget" (budget + 1, budget) for
// every edit past it. A span refused by the budget still counts against
// later edits; an edit refused before these checks neither records a span
// nor uses up the budget. Whole-chapter facts are computed at most once
// per call, and only those that some edit's checks need.
std::vector<Verdict> RunAll(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits,
                            int64_t budget);

// RunAll without the list: each verdict is handed to `each` as soon as it
// is settled, in the order of `edits`, and dropped when `each` returns (it
// may move from it). For a caller that reads every verdict once, so that a
// batch of many thousand edits never holds all their checks at once.
void RunEach(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, int64_t budget,
             const std::function<void(Verdict&)>& each);

// RunEach for a writer, which needs where each passing edit lands and may
// hand in edits judged on their own already. `each` also gets the span
// Locate placed a passing edit at (null for a refused one), good until
// `each` returns. The edits at index `judgedFrom` and after must have
// passed Run (steps 1 to 3) on this same chapter, as the survivors of a
// plan judged on it did: the same checks of the same edit on the same
// chapter give the same results, so each is only placed and put through
// step 4, and its verdict lists just the step-4 checks. Pass, the first
// failed check and the placement are RunEach's. Such an edit that does not
// place after all is judged in full. `judgedFrom` at or past the end:
// RunEach with the placements.
void RunEachPlaced(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, int64_t budget,
                   size_t judgedFrom, const std::function<void(Verdict&, const chapter::Span*)>& each);

// The verdict of one edit on its own: steps 1 to 3 above, no batch checks.
Verdict Run(const chapter::Chapter& ch, const chapter::Edit& edit);

// The report of `verdicts`: kVerdictsSchema, Pass when none failed.
Report NewReport(std::vector<Verdict> verdicts);

// JSON forms. A CheckResult is "name", "pass" and "detail" (left out when
// empty).
base::json::Value ToJSON(const CheckResult& r);
base::json::Value ToJSON(const Verdict& v);
base::json::Value ToJSON(const Report& r);

}  // namespace gates

// The findings report pieces that lint and review share: the per-rule
// summary, its table, and the exit decision.
//
//   std::vector<chapter::Edit> plan = autofix::Plan(ch, findings);
//   std::vector<cli::ruleSummary> rows = cli::summarize(ch, findings, plan);
//   io.out.Write(cli::ruleSummaryTable(rows, rows.size())).Ignore();
//   return cli::exitForDiagnostics(findings, failOn);
//
// and the JSON lint report, streamed (writeReportJSON).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "cli/writer.h"
#include "rules/rule.h"

namespace cli {

// One row of the per-rule summary. JSON keys in field order: "ruleId",
// "severity", "count", "fixable", "example", "pid".
struct ruleSummary {
  std::string ruleId;
  std::string severity;  // of the rule's first reported finding
  int64_t count = 0;     // the rule's reported findings
  int64_t fixable = 0;   // planned mechanical edits that carry this rule id
  std::string example;   // the text under the first finding's span, at most 80 code points and "…"
  int64_t pid = 0;       // the first finding's paragraph
  bool operator==(const ruleSummary&) const = default;
};

base::json::Value ToJSON(const ruleSummary& r);

// The summary of `findings` (in report order) per rule: the first finding
// of a rule gives its severity, pid and example (empty when the chapter
// lacks the paragraph or the span does not lie within its text); each
// planned edit whose Rule names a summarised rule adds one to `fixable`.
// Sorted by count descending, then rule id ascending. Never fails.
std::vector<ruleSummary> summarize(const chapter::Chapter& ch,
                                   const std::vector<rules::Diagnostic>& findings,
                                   const std::vector<chapter::Edit>& planned);

// The summary as a table: a header line ("rule", "severity", "n", "fix",
// "first example") and one line per row, for the first `limit` rows; when
// rows are left over, a last line "… and more" with their number.
std::string ruleSummaryTable(const std::vector<ruleSummary>& rows, size_t limit);

// Writes the lint report of `findings` under `profile` to `w`: exactly the
// text of writeJSON(w, rules::ToJSON(rules::NewReport(profile, findings))),
// but produced one finding at a time and handed to `w` in pieces of some
// tens of kilobytes, so that a book's report never stands whole in memory
// as a tree or as text. Returns the first error of `w`; what was written
// before it stays written.
base::Error writeReportJSON(Writer& w, std::string_view profile, const std::vector<rules::Diagnostic>& findings);

// The exit code for the reported findings under a "--fail-on" value:
// "never" gives 0; otherwise 1 when any finding ranks at least "warning"
// (for "warning") or "error" (for anything else), else 0.
int exitForDiagnostics(const std::vector<rules::Diagnostic>& findings, std::string_view failOn);

}  // namespace cli

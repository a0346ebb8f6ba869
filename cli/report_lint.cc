/*
 * Condenses a list of findings into one row per rule, prints those rows as a table, streams the
 * findings as a JSON report and turns them into an exit code. The rows from summarize feed
 * ruleSummaryTable; the JSON report and the exit code work from the findings themselves. The
 * functions share no state, so a caller may use them in any order once it has the findings.
 */
#include "cli/report_lint.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/format.h"
#include "cli/frame.h"
#include "rules/set.h"

namespace cli {

base::json::Value ToJSON(const ruleSummary& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("ruleId", r.ruleId);
  v.Set("severity", r.severity);
  v.Set("count", static_cast<long long>(r.count));
  v.Set("fixable", static_cast<long long>(r.fixable));
  v.Set("example", r.example);
  v.Set("pid", static_cast<long long>(r.pid));
  return v;
}

std::vector<ruleSummary> summarize(const chapter::Chapter& ch,
                                   const std::vector<rules::Diagnostic>& findings,
                                   const std::vector<chapter::Edit>& planned) {
  // Keyed by rule id so that the rows come out in id order, which the stable sort below keeps
  // among equal counts: b with 2, a with 2 and c with 5 end as c, a, b.
  std::map<std::string, ruleSummary> agg;
  for (const auto& d : findings) {
    // `opened` is true for a rule's first finding alone; later ones only raise the count.
    auto [it, opened] = agg.try_emplace(d.RuleID);
    ruleSummary& r = it->second;
    if (opened) {
      r.ruleId = d.RuleID;
      r.severity = d.Severity;
      r.pid = d.Pid;
      if (const chapter::Paragraph* p = ch.Para(d.Pid)) {
        // Slice is empty for a span that does not lie within the text.
        r.example = truncateForDisplay(p->Slice(d.Span), 80);
      }
    }
    ++r.count;
  }
  // This counts edits, not findings, and skips an edit whose rule has no row rather than opening
  // one with no severity or example.
  for (const auto& e : planned) {
    auto it = agg.find(e.Rule);
    if (it != agg.end()) ++it->second.fixable;
  }
  std::vector<ruleSummary> rows;
  rows.reserve(agg.size());
  for (auto& [id, r] : agg) rows.push_back(std::move(r));  // rule id ascending
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ruleSummary& a, const ruleSummary& b) { return a.count > b.count; });
  return rows;
}

std::string ruleSummaryTable(const std::vector<ruleSummary>& rows, size_t limit) {
  std::string b = base::Sprintf("%-42s %8s %5s %5s  %s\n", "rule", "severity", "n", "fix",
                                "first example");
  for (size_t i = 0; i < rows.size() && i < limit; ++i) {
    const ruleSummary& r = rows[i];
    b += base::Sprintf("%-42s %8s %5d %5d  %q (p%d)\n", r.ruleId, r.severity,
                       static_cast<long long>(r.count), static_cast<long long>(r.fixable),
                       r.example, static_cast<long long>(r.pid));
  }
  if (rows.size() > limit) {
    b += base::Sprintf("%-42s %8s %5d\n", "\u2026 and more", "",
                       static_cast<long long>(rows.size() - limit));
  }
  return b;
}

base::Error writeReportJSON(Writer& w, std::string_view profile, const std::vector<rules::Diagnostic>& findings) {
  // The report with no findings, encoded whole, gives every byte around the
  // findings; each finding is then written straight into the buffer at its
  // depth (two levels: the report object and the array), which is what
  // encoding the whole tree would give.
  base::json::Value head = base::json::Value::Object();
  head.Set("schema", rules::kDiagnosticsSchema)
      .Set("profile", profile)
      .Set("counts", rules::ToJSON(rules::Count(findings)))
      .Set("diagnostics", base::json::Value::Array());
  base::Result<std::string> text = base::json::Encode(head);
  if (!text.ok()) return text.error();
  if (findings.empty()) return w.Write(*text);
  // The end of the encoded head, cut off so that findings can go inside the array. The cut fits
  // only while "diagnostics" is the last key set above and its array is empty.
  constexpr std::string_view kEmptyTail = "[]\n}\n";
  std::string buf = text->substr(0, text->size() - kEmptyTail.size());
  buf += "[\n";
  constexpr size_t kChunk = 64 << 10;
  for (size_t i = 0; i < findings.size(); ++i) {
    // The comma depends on the index and not on the buffer, which may just have been emptied; a
    // new piece can therefore begin with the separator.
    if (i > 0) buf += ",\n";
    buf += "    ";
    base::json::Stream one(buf, 2);
    rules::WriteJSON(one, findings[i]);
    // Tested after a whole finding, so a piece written here holds at least 65,536 bytes and
    // overshoots by less than one finding.
    if (buf.size() >= kChunk) {
      if (base::Error err = w.Write(buf)) return err;
      buf.clear();
    }
  }
  buf += "\n  ]\n}\n";
  return w.Write(buf);
}

int exitForDiagnostics(const std::vector<rules::Diagnostic>& findings, std::string_view failOn) {
  if (failOn == "never") return 0;
  std::string_view threshold = failOn == "warning" ? rules::kWarning : rules::kError;
  for (const auto& d : findings) {
    if (rules::AtLeast(d.Severity, threshold)) return 1;
  }
  return 0;
}

}  // namespace cli

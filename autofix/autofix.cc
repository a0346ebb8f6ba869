#include "autofix/autofix.h"

#include <string>

#include "base/utf8.h"
#include "gates/gates.h"

namespace autofix {
namespace {

// Counts the non-overlapping occurrences of `needle` in `hay` (code
// points) and finds the number of the one starting at `start`: 0 when none
// does.
struct occurrences {
  int64_t count = 0;
  int64_t at = 0;
};

occurrences countOccurrences(const std::u32string& hay, const std::u32string& needle,
                             int64_t start) {
  occurrences o;
  if (needle.empty()) return o;
  size_t pos = 0;
  while (pos + needle.size() <= hay.size()) {
    if (hay.compare(pos, needle.size(), needle) == 0) {
      ++o.count;
      if (int64_t(pos) == start) o.at = o.count;
      pos += needle.size();
    } else {
      ++pos;
    }
  }
  return o;
}

}  // namespace

std::vector<chapter::Edit> Plan(const chapter::Chapter& ch,
                                const std::vector<rules::Diagnostic>& findings) {
  std::vector<chapter::Edit> planned;
  for (const rules::Diagnostic& d : findings) {
    if (!d.Fix) continue;
    const chapter::Paragraph* p = ch.Para(d.Pid);
    if (!p) continue;
    const std::string under = p->Slice(d.Span);
    if (under.empty() || under != d.Fix->Find) continue;
    const occurrences o =
        countOccurrences(base::utf8::Decode(p->Text), base::utf8::Decode(under), d.Span.Start);
    // A fix is written where its own text is: when the counted occurrence
    // that starts at the span is not there (overlapping matches, "aaa"),
    // the quotation would land elsewhere, so the fix is left out.
    if (o.at == 0) continue;
    chapter::Edit e;
    e.Pid = d.Pid;
    e.Find = under;
    e.Replace = d.Fix->Replace;
    e.Occurrence = o.count < 2 ? 0 : o.at;
    e.Category = "mechanics";
    e.Rule = d.RuleID;
    planned.push_back(std::move(e));
  }
  if (planned.empty()) return planned;
  const std::vector<gates::Verdict> verdicts = gates::RunAll(ch, planned, 0);
  std::vector<chapter::Edit> kept;
  for (size_t i = 0; i < planned.size(); ++i) {
    if (verdicts[i].Pass) kept.push_back(std::move(planned[i]));
  }
  return kept;
}

}  // namespace autofix

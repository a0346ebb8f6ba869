#include "base/format.h"
#include "rules/kinds_internal.h"

namespace rules {

std::string foundMessage(std::string_view message, std::string_view found) {
  return base::Sprintf("%s (found %q)", message, found);
}

std::string withCase(bool ignoreCase, std::string_view pattern) {
  if (!ignoreCase) return std::string(pattern);
  std::string out = "(?i)";
  out.append(pattern);
  return out;
}

void forEachGroup(std::string_view text, const base::Regex& re, int64_t group,
                  const std::function<void(const groupHit&)>& fn, bool allGroups) {
  if (text.empty() || group < 0 || group > re.NumGroups()) return;
  runeCounter rc(text);
  auto report = [&](std::span<const base::ByteSpan> groups) {
    const base::ByteSpan& g = groups[static_cast<size_t>(group)];
    if (!g.matched() || g.start >= g.end) return;
    // Groups of successive matches start no earlier than the previous
    // group ended, so one forward walk serves every conversion.
    int64_t start = rc.at(g.start);
    groupHit h{{start, rc.at(g.end)}, text.substr(g.start, g.size()), groups};
    fn(h);
  };
  if (group == 0 && !allGroups) {
    for (const base::ByteSpan& m : re.FindAll(text)) report(std::span<const base::ByteSpan>(&m, 1));
    return;
  }
  for (const std::vector<base::ByteSpan>& m : re.FindAllSubmatch(text)) report(m);
}

anyPattern::anyPattern(const std::vector<base::Regex>& patterns) {
  if (patterns.size() < 2) return;  // one pattern is its own filter
  std::string joined;
  for (const base::Regex& re : patterns) {
    if (!joined.empty()) joined.push_back('|');
    // Flags such as "(?i)" set inside a group end with it, so each
    // pattern keeps its own.
    joined += "(?:";
    joined += re.pattern();
    joined += ")";
  }
  base::Result<base::Regex> u = base::Regex::Compile(joined);
  if (!u.ok()) return;
  union_ = std::move(u).value();
  active_ = true;
}

std::vector<Diagnostic> documentParagraphRule::Check(const chapter::Chapter& ch) const {
  if (prepare_) prepare_(ch);
  std::vector<Diagnostic> out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    std::vector<Diagnostic> found = check_(ch, p);
    for (Diagnostic& d : found) {
      d.Pid = p.Pid;
      out.push_back(std::move(d));
    }
  }
  return out;
}

}  // namespace rules

// tovrel.advice.heading-siblings: sibling headings that mix instructions
// ("Install the tools") with noun phrases ("Monitoring").
#include <memory>
#include <string>
#include <vector>

#include "analysis/internal/checks.h"
#include "analysis/internal/rules.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace analysis {

namespace {

constexpr size_t kSmallestRun = 3;  // two headings are no pattern yet

}  // namespace

int headingLevel(std::string_view tag) {
  if (tag.size() == 2 && tag[0] == 'H' && tag[1] >= '1' && tag[1] <= '6') return tag[1] - '0';
  return 0;
}

std::vector<std::vector<size_t>> headingGroups(const std::vector<chapter::Paragraph>& paras) {
  std::vector<std::vector<size_t>> out;
  std::vector<size_t> open[7];  // by level, 1 to 6
  auto closeDeeperThan = [&](int level) {
    for (int l = 6; l > level; --l) {
      if (!open[l].empty()) out.push_back(std::move(open[l]));
      open[l].clear();
    }
  };
  for (size_t i = 0; i < paras.size(); ++i) {
    int level = headingLevel(paras[i].Tag);
    // An empty heading takes no part: it neither joins nor closes a group.
    if (level == 0 || paras[i].Text.empty()) continue;
    closeDeeperThan(level);
    open[level].push_back(i);
  }
  closeDeeperThan(0);
  return out;
}

bool opensWithImperative(std::string_view text) {
  // The first run of non-space code points.
  size_t i = 0;
  while (i < text.size()) {
    base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    if (!d.valid || !base::unicode::IsSpace(d.rune)) break;
    i += static_cast<size_t>(d.size);
  }
  size_t end = i;
  while (end < text.size()) {
    base::utf8::Decoded d = base::utf8::DecodeAt(text, end);
    if (d.valid && base::unicode::IsSpace(d.rune)) break;
    end += static_cast<size_t>(d.size);
  }
  if (end == i) return false;
  // Only these ASCII marks: a heading opening with a curly quote or "(" is
  // no instruction.
  std::string first = lowerCase(trimMarks(text.substr(i, end - i), U",.:;\"'"));
  return (classesOf(first) & kHeadingImperative) != 0;
}

namespace {

class headingSiblingsRule : public rules::Rule, public rules::DocumentScoped {
 public:
  std::vector<rules::Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<rules::Diagnostic> out;
    for (const std::vector<size_t>& group : headingGroups(ch.Paragraphs)) {
      if (group.size() < kSmallestRun) continue;
      std::vector<size_t> imperative, other;
      for (size_t at : group) {
        (opensWithImperative(ch.Paragraphs[at].Text) ? imperative : other).push_back(at);
      }
      if (imperative.empty() || other.empty()) continue;
      // The minority is the one to look at; on a tie, the instructions.
      const std::vector<size_t>& minority = other.size() < imperative.size() ? other : imperative;
      for (size_t at : minority) {
        const chapter::Paragraph& p = ch.Paragraphs[at];
        rules::Diagnostic d;
        d.Pid = p.Pid;
        d.Span = {0, static_cast<int64_t>(base::utf8::Count(p.Text))};
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::string ID() const override { return std::string(kHeadingSiblingsID); }

  rules::Meta Meta() const override {
    rules::Meta m;
    m.ID = std::string(kHeadingSiblingsID);
    m.Type = "advisory";
    m.Severity = std::string(rules::kAdvice);
    m.Scope = std::string(rules::kScopeHeading);
    m.Message = "These sibling headings mix instructions with noun phrases. Make them all one or the other.";
    m.StyleRef = "STYLE_ANALYSIS \u00a79 Consistency";
    m.Docs =
        "Sibling headings at the same level are uniformly imperative or uniformly noun-phrase, never "
        "mixed. The minority is reported: in a run of four headings where three give instructions, the "
        "fourth is the one to look at.";
    return m;
  }
};

}  // namespace

std::unique_ptr<rules::Rule> newHeadingSiblingsRule() { return std::make_unique<headingSiblingsRule>(); }

}  // namespace analysis

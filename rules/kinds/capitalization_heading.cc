// Capitalization, modes "title" and "sentence": the chapter title is in
// headline case, the headings below it in sentence case.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "rules/internal/capitalization.h"
#include "rules/internal/rule_shapes.h"
#include "rules/internal/titlecase.h"

namespace rules::caps {

namespace {

namespace uc = base::unicode;

// The Pid of the chapter's first "P" paragraph with text beyond white
// space; none when it has no such paragraph. Headings before it (the
// chapter's front matter) are never judged by the sentence mode.
std::optional<int64_t> firstZororPid(const chapter::Chapter& ch) {
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Tag == "P" && !uc::TrimSpace(p.Text).empty()) return p.Pid;
  }
  return std::nullopt;
}

// The chapter title: judged once, on the first H1 of three or more words.
class titleCasingRule : public Rule, public DocumentScoped {
 public:
  titleCasingRule(rules::Meta m, std::unordered_set<std::string> proper)
      : m_(std::move(m)), proper_(std::move(proper)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Tag != "H1" || p.Text.empty() || !hasWords(p.Text, 3)) continue;
      if (isHeadlineCase(p.Text, proper_)) return {};
      return {wholeParagraph(p, m_.Message)};
    }
    return {};
  }
  std::string ID() const override { return m_.ID; }
  rules::Meta Meta() const override { return m_; }

 private:
  rules::Meta m_;
  std::unordered_set<std::string> proper_;
};

}  // namespace

base::Result<std::unique_ptr<Rule>> newHeadingCasing(const ruleFile& f) {
  std::unordered_set<std::string> proper = properSet(f.Vocab);
  if (f.Mode == "title") {
    return std::unique_ptr<Rule>(std::make_unique<titleCasingRule>(meta(f), std::move(proper)));
  }
  // Sentence mode. The first prose paragraph is found once per chapter.
  auto first = std::make_shared<std::optional<int64_t>>();
  auto prepare = [first](const chapter::Chapter& ch) { *first = firstZororPid(ch); };
  std::string message = f.Message;
  auto check = [first, proper = std::move(proper), message](const chapter::Chapter&,
                                                            const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    if (p.Tag == "H1") return out;
    if (first->has_value() && p.Pid < **first) return out;
    if (readsAsHeadlineCase(p.Text, proper)) out.push_back(wholeParagraph(p, message));
    return out;
  };
  return std::unique_ptr<Rule>(
      std::make_unique<documentParagraphRule>(meta(f), std::move(check), std::move(prepare)));
}

}  // namespace rules::caps

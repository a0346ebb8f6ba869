// Conditional: a token must be defined before it is used (the built-in
// files: an acronym expanded before its first bare use), or, in
// redefinition mode, must not be defined twice. It reads the chapter from
// its first paragraph to its last, so it is document-scoped. A use inside
// an angle-bracket placeholder, a person's initials after a surname, a
// word of a quoted section name, a word of a box title in capitals, a
// common word in capitals for stress ("NEVER") and a title in capitals
// count for nothing; a use with its expansion beside it, or spelled out in
// its sentence, defines the token.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/format.h"
#include "rules/internal/capitals.h"
#include "rules/internal/kinds.h"
#include "rules/internal/run.h"

namespace rules {

namespace {

// Sets of tokens looked up by views into the paragraph text, so a match
// costs no copy unless its token is stored.
using tokenSet = std::unordered_set<std::string, textHash, std::equal_to<>>;

// One match of the definition or the use pattern in one paragraph.
struct tokenMatch {
  chapter::Span span;
  std::string_view token;  // a view into the paragraph's text
  bool definition = false;
};

// Every match of `re` over `text`, left to right. The token is group 1's
// text when the pattern has a group 1 that took part, else the whole
// match; the span is group 1's when `spanFromGroup` and it took part, else
// the whole match's. With the span from the group, the next match is
// sought from the group's end: what the pattern reads after the token (the
// blank after "OLAP" in "OLAP OLTP") is context, not taken from the next.
void tokenMatches(std::string_view text, const base::Regex& re, bool spanFromGroup,
                  bool definition, std::vector<tokenMatch>& out) {
  bool hasGroup = re.NumGroups() >= 1;
  runeCounter rc(text);
  const base::Regex::Searcher search(re, text);
  size_t pos = 0;
  while (pos <= text.size()) {
    const std::optional<std::vector<base::ByteSpan>> m = search.FindSubmatch(pos);
    if (!m) break;
    const base::ByteSpan& whole = (*m)[0];
    bool g1 = hasGroup && (*m)[1].matched();
    const base::ByteSpan& tok = g1 ? (*m)[1] : whole;
    const base::ByteSpan& at = (g1 && spanFromGroup) ? (*m)[1] : whole;
    // Spans only grow: each search starts at or after the last span's end.
    int64_t start = rc.at(at.start);
    out.push_back({{start, rc.at(at.end)}, text.substr(tok.start, tok.size()), definition});
    pos = std::max(at.end, whole.start + 1);
  }
}

class conditionalRule : public Rule, public DocumentScoped {
 public:
  conditionalRule(rules::Meta m, base::Regex first, base::Regex then,
                  tokenSet exempt, bool reportRedefinition)
      : m_(std::move(m)),
        first_(std::move(first)),
        then_(std::move(then)),
        exempt_(std::move(exempt)),
        reportRedefinition_(reportRedefinition) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override;
  std::string ID() const override { return m_.ID; }
  rules::Meta Meta() const override { return m_; }

 private:
  rules::Meta m_;
  base::Regex first_;
  base::Regex then_;
  tokenSet exempt_;  // compared exactly, case included
  bool reportRedefinition_;
};

std::vector<Diagnostic> conditionalRule::Check(const chapter::Chapter& ch) const {
  std::vector<Diagnostic> out;
  tokenSet defined;
  tokenSet reported;
  std::vector<tokenMatch> ms;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Text.empty()) continue;
    ms.clear();
    tokenMatches(p.Text, first_, false, true, ms);
    tokenMatches(p.Text, then_, true, false, ms);
    // Definitions were put first, so a definition and a use at the same
    // start are taken definition first.
    std::stable_sort(ms.begin(), ms.end(), [](const tokenMatch& a, const tokenMatch& b) {
      return a.span.Start < b.span.Start;
    });
    for (const tokenMatch& tm : ms) {
      std::string_view token = tm.token;
      if (token.empty() || exempt_.find(token) != exempt_.end()) continue;
      if (insidePlaceholder(p.Text, tm.span)) continue;
      // Capitals in use that are no acronym: a person's initials in a
      // reference, a word of a quoted section name.
      if (!tm.definition) {
        const size_t at = static_cast<size_t>(token.data() - p.Text.data());
        if (readsAsInitials(p.Text, at, at + token.size()) ||
            insideQuotedSectionName(p.Text, at, at + token.size()) || inCapitalTitle(p.Text, at, at + token.size()) ||
            shoutedOrTitle(p.Text, at, at + token.size())) {
          continue;
        }
        // The expansion standing beside the capitals, or spelled out in
        // the same sentence, defines them there.
        if (expandedBeside(p.Text, at, at + token.size()) || spelledInSentence(p.Text, at, at + token.size())) {
          defined.emplace(token);
          continue;
        }
      }
      if (tm.definition) {
        if (reportRedefinition_ && defined.find(token) != defined.end()) {
          Diagnostic d;
          d.Pid = p.Pid;
          d.Span = tm.span;
          d.Message = base::Sprintf("%s (%s was already expanded)", m_.Message, token);
          out.push_back(std::move(d));
          continue;
        }
        defined.emplace(token);
        continue;
      }
      if (reportRedefinition_ || defined.find(token) != defined.end() ||
          reported.find(token) != reported.end()) {
        continue;
      }
      Diagnostic d;
      d.Pid = p.Pid;
      d.Span = tm.span;
      d.Message = base::Sprintf("%s (%s)", m_.Message, token);
      out.push_back(std::move(d));
      reported.emplace(token);
    }
  }
  return out;
}

}  // namespace

base::Result<std::unique_ptr<Rule>> newConditional(const ruleFile& f) {
  if (f.First.empty() || f.Then.empty()) {
    return base::Errorf("rule %s: conditional needs first and then patterns", f.ID);
  }
  base::Result<base::Regex> first = compile(f.ID, withCase(f.IgnoreCase, f.First));
  if (!first.ok()) return first.error();
  base::Result<base::Regex> then = compile(f.ID, withCase(f.IgnoreCase, f.Then));
  if (!then.ok()) return then.error();
  if (!f.Mode.empty() && f.Mode != "use-before-definition" && f.Mode != "redefinition") {
    return base::Errorf("rule %s: conditional mode must be use-before-definition or redefinition",
                        f.ID);
  }
  tokenSet exempt(f.Exempt.begin(), f.Exempt.end());
  return std::unique_ptr<Rule>(std::make_unique<conditionalRule>(
      meta(f), std::move(first).value(), std::move(then).value(), std::move(exempt),
      f.Mode == "redefinition"));
}

}  // namespace rules

// Regex and rewrite: one pattern with an optional replacement template, or
// a list of pattern and template pairs that always propose a fix. Both
// report one group of each match and test their exclusions on the whole
// match.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "rules/internal/kinds.h"

namespace rules {

namespace {

// One compiled pattern of a regex or rewrite rule.
struct regexEntry {
  base::Regex re;
  std::string tmpl;  // the replacement template; empty: no fix
  int64_t group = 0;
  evidence ev;       // what proves a fix; none: every fix stands
};

bool wordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The found text widened to the whole words it starts or ends inside, for
// the message: a match of a few characters around a mark ("n't", "d — c")
// is quoted as the words a reader finds ("don't", "end — command-line").
// A hyphen or an apostrophe between letters stays inside a word.
std::string_view foundWords(std::string_view text, std::string_view found) {
  if (found.empty() || found.data() < text.data() || found.data() + found.size() > text.data() + text.size()) {
    return found;
  }
  size_t a = static_cast<size_t>(found.data() - text.data()), b = a + found.size();
  auto joins = [&](size_t i) {  // byte i is a word's, or a hyphen or apostrophe between two
    if (wordByte(text[i])) return true;
    return (text[i] == '-' || text[i] == '\'') && i > 0 && i + 1 < text.size() && wordByte(text[i - 1]) &&
           wordByte(text[i + 1]);
  };
  if (wordByte(text[a])) {
    while (a > 0 && joins(a - 1)) --a;
  }
  if (wordByte(text[b - 1])) {
    while (b < text.size() && joins(b)) ++b;
  }
  return text.substr(a, b - a);
}

// The findings of one entry over one text, appended to `out`.
// `autofix`: the rule's fixes are mechanical, so none changes the words of
// a quotation (quotedWords).
void checkEntry(const regexEntry& e, const excluder& ex, const std::string& message,
                std::string_view text, bool autofix, quotedWords& quoted,
                std::vector<Diagnostic>& out) {
  evidenceScan ev(e.ev, text);
  forEachGroup(text, e.re, e.group, [&](const groupHit& h) {
    const base::ByteSpan& whole = h.groups[0];
    if (ex.excluded(text.substr(whole.start, whole.size()))) return;
    Diagnostic d;
    d.Span = h.span;
    d.Message = foundMessage(message, foundWords(text, h.text));
    // The template sees every group of the match; the fix replaces only the
    // reported group's text.
    if (!e.tmpl.empty()) d.Fix = Fix{std::string(h.text), e.re.Expand(e.tmpl, text, h.groups)};
    // A template that gives the found text back proposes nothing: the
    // finding stands without a fix ("$1" for a form a person rewords).
    if (d.Fix && d.Fix->Replace == d.Fix->Find) d.Fix.reset();
    if (autofix && d.Fix && quoted.leaveAlone(h.text, d.Fix->Replace)) return;
    if (d.Fix && quoted.recasesLabel(h.text, d.Fix->Replace)) return;
    requireEvidence(ev, whole.start, d);
    out.push_back(std::move(d));
  }, /*allGroups=*/e.tmpl.find('$') != std::string::npos);
}

}  // namespace

base::Result<std::unique_ptr<Rule>> newRegexRule(const ruleFile& f) {
  if (f.Pattern.empty()) return base::Errorf("rule %s: regex needs a pattern", f.ID);
  base::Result<base::Regex> re = compile(f.ID, withCase(f.IgnoreCase, f.Pattern));
  if (!re.ok()) return re.error();
  if (f.Autofix && f.Replacement.empty()) {
    return base::Errorf("rule %s: autofix needs a replacement", f.ID);
  }
  if (base::Error err = checkGroupRefs(f.ID, *re, f.Group, f.Replacement)) return err;
  base::Result<excluder> ex = compileExcludes(f);
  if (!ex.ok()) return ex.error();
  base::Result<evidence> ev = compileEvidence(f, f.Evidence);
  if (!ev.ok()) return ev.error();

  regexEntry e{std::move(re).value(), f.Replacement, f.Group, std::move(ev).value()};
  literalHint hint = literalHint::ofPattern(f.Pattern, f.IgnoreCase);
  // The pattern alone, for the choice of paragraphs.
  const anyPattern alone({e.re}, {hint});
  paragraphRule::selectFunc select = alone.selector();
  std::optional<paragraphRule::literals> gate = alone.gate();
  std::string message = f.Message;
  bool autofix = f.Autofix;
  auto check = [e = std::move(e), hint = std::move(hint), ex = std::move(ex).value(), message,
                autofix](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    if (!hint.mayMatch(p.Text)) return out;
    quotedWords quoted(p.Text);
    checkEntry(e, ex, message, p.Text, autofix, quoted, out);
    if (autofix) judgeQuotations(p, out);
    return out;
  };
  return std::unique_ptr<Rule>(std::make_unique<paragraphRule>(meta(f), std::move(check), std::move(select), std::move(gate)));
}

base::Result<std::unique_ptr<Rule>> newRewriteRule(const ruleFile& f) {
  if (f.Rewrites.empty()) return base::Errorf("rule %s: rewrite needs a rewrites list", f.ID);
  std::vector<regexEntry> entries;
  std::vector<base::Regex> all;
  std::vector<literalHint> hints;
  entries.reserve(f.Rewrites.size());
  int n = 0;
  for (const rewriteFile& rw : f.Rewrites) {
    ++n;
    if (rw.Pattern.empty()) return base::Errorf("rule %s: rewrite %d has no pattern", f.ID, n);
    if (rw.Replacement.empty()) {
      return base::Errorf("rule %s: rewrite %d has no replacement", f.ID, n);
    }
    base::Result<base::Regex> re = compile(f.ID, withCase(f.IgnoreCase, rw.Pattern));
    if (!re.ok()) return re.error();
    int64_t group = rw.Group != 0 ? rw.Group : f.Group;
    if (base::Error err = checkGroupRefs(f.ID, *re, group, rw.Replacement)) return err;
    base::Result<evidence> ev = compileEvidence(f, rw.Evidence.empty() ? f.Evidence : rw.Evidence);
    if (!ev.ok()) return ev.error();
    all.push_back(*re);
    hints.push_back(literalHint::ofPattern(rw.Pattern, f.IgnoreCase));
    entries.push_back({std::move(re).value(), rw.Replacement, group, std::move(ev).value()});
  }
  base::Result<excluder> ex = compileExcludes(f);
  if (!ex.ok()) return ex.error();

  anyPattern any(all, std::move(hints));
  paragraphRule::selectFunc select = any.selector();
  std::optional<paragraphRule::literals> gate = any.gate();
  std::string message = f.Message;
  bool autofix = f.Autofix;
  auto check = [entries = std::move(entries), any = std::move(any), ex = std::move(ex).value(),
                message, autofix](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    std::vector<size_t> maybe;
    any.candidates(p.Text, maybe);
    if (maybe.empty()) return out;
    quotedWords quoted(p.Text);
    for (size_t i : maybe) checkEntry(entries[i], ex, message, p.Text, autofix, quoted, out);
    // A mark moved into a quotation needs the quotation, and its list, to
    // be prose.
    if (autofix) judgeQuotations(p, out);
    return out;
  };
  return std::unique_ptr<Rule>(std::make_unique<paragraphRule>(meta(f), std::move(check), std::move(select), std::move(gate)));
}

}  // namespace rules

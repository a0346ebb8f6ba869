// Capitalization, mode "vocab": every listed product name has one correct
// casing, the entry as the file writes it.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "rules/internal/capitalization.h"
#include "rules/internal/kinds.h"

namespace rules::caps {

namespace {

struct term {
  base::Regex re;
  std::string correct;  // the entry exactly as the file writes it
};

}  // namespace

base::Result<std::unique_ptr<Rule>> newVocabCasing(const ruleFile& f) {
  if (f.Vocab.empty()) return base::Errorf("rule %s: vocab capitalization needs a vocab list", f.ID);
  std::vector<term> terms;
  std::vector<base::Regex> all;
  std::vector<literalHint> hints;
  for (const std::string& v : f.Vocab) {
    hints.push_back(literalHint::ofLiteral(v, true));
    base::Result<base::Regex> re = compile(f.ID, "(?i)\\b" + base::QuoteMeta(v) + "\\b");
    if (!re.ok()) return re.error();
    all.push_back(*re);
    terms.push_back({std::move(re).value(), v});
  }
  anyPattern any(all, std::move(hints));
  paragraphRule::selectFunc select = any.selector();
  std::optional<paragraphRule::literals> gate = any.gate();
  std::string message = f.Message;
  bool autofix = f.Autofix;
  auto check = [terms = std::move(terms), any = std::move(any), message,
                autofix](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    std::vector<size_t> maybe;
    any.candidates(p.Text, maybe);
    if (maybe.empty()) return out;
    for (size_t i : maybe) {
      const term& t = terms[i];
      forEachGroup(p.Text, t.re, 0, [&](const groupHit& h) {
        if (h.text == t.correct) return;
        Diagnostic d;
        d.Span = h.span;
        d.Message = base::Sprintf("%s Write %q, not %q.", message, t.correct, h.text);
        if (autofix) d.Fix = Fix{std::string(h.text), t.correct};
        out.push_back(std::move(d));
      });
    }
    return out;
  };
  return std::unique_ptr<Rule>(std::make_unique<paragraphRule>(meta(f), std::move(check), std::move(select), std::move(gate)));
}

}  // namespace rules::caps

// Substitution: every listed word is reported with its preferred
// replacement, which becomes the fix when the rule is autofix.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "rules/internal/kinds.h"

namespace rules {

namespace {

struct swapPair {
  base::Regex re;
  std::string preferred;
};

}  // namespace

base::Result<std::unique_ptr<Rule>> newSubstitution(const ruleFile& f) {
  if (f.Swap.empty()) return base::Errorf("rule %s: substitution needs a swap map", f.ID);
  // The map keeps its keys in ascending byte order: the order of the check.
  std::vector<swapPair> pairs;
  std::vector<base::Regex> all;
  std::vector<literalHint> hints;
  pairs.reserve(f.Swap.size());
  for (const auto& [key, preferred] : f.Swap) {
    hints.push_back(literalHint::forEntry(key, f.IgnoreCase));
    base::Result<base::Regex> re = compile(f.ID, withCase(f.IgnoreCase, wordPattern(key)));
    if (!re.ok()) return re.error();
    all.push_back(*re);
    pairs.push_back({std::move(re).value(), preferred});
  }

  base::Result<evidence> ev = compileEvidence(f, f.Evidence);
  if (!ev.ok()) return ev.error();

  anyPattern any(all, std::move(hints));
  paragraphRule::selectFunc select = any.selector();
  std::optional<paragraphRule::literals> gate = any.gate();
  std::string message = f.Message;
  bool autofix = f.Autofix;
  auto check = [pairs = std::move(pairs), any = std::move(any), message, autofix,
                ev = std::move(ev).value()](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    std::vector<size_t> maybe;
    any.candidates(p.Text, maybe);
    if (maybe.empty()) return out;
    quotedWords quoted(p.Text);
    evidenceScan proof(ev, p.Text);
    for (size_t i : maybe) {
      const swapPair& sp = pairs[i];
      forEachGroup(p.Text, sp.re, 0, [&](const groupHit& h) {
        Diagnostic d;
        d.Span = h.span;
        d.Message = foundMessage(message, h.text);
        // Without autofix the finding carries no fix, and so reaches the
        // editor without a suggestion: the message names the problem only.
        if (autofix) d.Fix = Fix{std::string(h.text), matchCase(h.text, sp.preferred)};
        // A mechanical fix leaves the words of a quotation alone.
        if (autofix && quoted.leaveAlone(h.text, d.Fix->Replace)) return;
        requireEvidence(proof, h.groups[0].start, d);
        if (d.Fix && mentionedWord(p.Text, h.groups[0].start, h.groups[0].end)) {
          d.Suggest = std::move(d.Fix);
          d.Fix.reset();
        }
        out.push_back(std::move(d));
      });
    }
    return out;
  };
  return std::unique_ptr<Rule>(std::make_unique<paragraphRule>(meta(f), std::move(check), std::move(select), std::move(gate)));
}

}  // namespace rules

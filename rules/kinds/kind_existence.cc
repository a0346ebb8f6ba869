// Existence: every listed word, phrase or pattern is reported where it
// occurs. No fix, ever.
#include <memory>
#include <utility>
#include <vector>

#include "base/format.h"
#include "rules/internal/kinds.h"

namespace rules {

// Everything that can fail runs here, while the rule is built, so the check itself has no error
// path. The first bad token ends the loop, and exclusions are compiled after all tokens.
base::Result<std::unique_ptr<Rule>> newExistence(const ruleFile& f) {
  if (f.Tokens.empty()) return base::Errorf("rule %s: existence needs a tokens list", f.ID);
  std::vector<base::Regex> tokens;
  std::vector<literalHint> hints;
  tokens.reserve(f.Tokens.size());
  for (const std::string& t : f.Tokens) {
    // hints[i] must describe tokens[i], so each pass adds one to both lists or returns.
    hints.push_back(literalHint::forEntry(t, f.IgnoreCase));
    base::Result<base::Regex> re = compile(f.ID, withCase(f.IgnoreCase, wordPattern(t)));
    if (!re.ok()) return re.error();
    // The group applies to every token, so a single token with fewer groups rejects the whole
    // rule. The template is empty because this kind proposes no fix.
    if (base::Error err = checkGroupRefs(f.ID, *re, f.Group, "")) return err;
    tokens.push_back(std::move(re).value());
  }
  base::Result<excluder> ex = compileExcludes(f);
  if (!ex.ok()) return ex.error();

  anyPattern any(tokens, std::move(hints));
  // Selector and gate have to be taken before `any` is moved into the check below.
  paragraphRule::selectFunc select = any.selector();
  std::optional<paragraphRule::literals> gate = any.gate();
  int64_t group = f.Group;
  std::string message = f.Message;
  auto check = [tokens = std::move(tokens), any = std::move(any), group,
                ex = std::move(ex).value(), message](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    std::vector<size_t> maybe;
    any.candidates(p.Text, maybe);
    if (maybe.empty()) return out;
    // The indices point into tokens; findings come out token by token, not by position in the
    // paragraph.
    for (size_t i : maybe) {
      forEachGroup(p.Text, tokens[i], group, [&](const groupHit& h) {
        // The exclusions see only the reported group's text.
        if (ex.excluded(h.text)) return;
        Diagnostic d;
        d.Span = h.span;
        d.Message = foundMessage(message, h.text);
        out.push_back(std::move(d));
      });
    }
    return out;
  };
  return std::unique_ptr<Rule>(std::make_unique<paragraphRule>(meta(f), std::move(check), std::move(select), std::move(gate)));
}

}  // namespace rules

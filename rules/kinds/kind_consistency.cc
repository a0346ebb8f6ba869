// Consistency: groups of interchangeable terms where house style prefers
// the first; every other member is reported wherever it occurs, naming the
// preferred term. The chapter's own usage plays no part.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "rules/kinds_internal.h"

namespace rules {

namespace {

struct variant {
  base::Regex re;
  std::string preferred;
};

}  // namespace

base::Result<std::unique_ptr<Rule>> newConsistency(const ruleFile& f) {
  if (f.Either.empty()) return base::Errorf("rule %s: consistency needs an either list", f.ID);
  std::vector<variant> variants;
  std::vector<base::Regex> all;
  for (const std::vector<std::string>& group : f.Either) {
    if (group.size() < 2) {
      return base::Errorf(
          "rule %s: each either group needs the preferred term and at least one variant", f.ID);
    }
    for (size_t i = 1; i < group.size(); ++i) {
      base::Result<base::Regex> re = compile(f.ID, withCase(f.IgnoreCase, wordPattern(group[i])));
      if (!re.ok()) return re.error();
      all.push_back(*re);
      variants.push_back({std::move(re).value(), group[0]});
    }
  }

  // Hundreds of variants are run over every paragraph (the spelling
  // groups); most paragraphs hold none, and one search of their union says
  // so.
  anyPattern any(all);
  std::string message = f.Message;
  bool autofix = f.Autofix;
  auto check = [variants = std::move(variants), any = std::move(any), message,
                autofix](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    if (!any.mayMatch(p.Text)) return out;
    for (const variant& v : variants) {
      forEachGroup(p.Text, v.re, 0, [&](const groupHit& h) {
        Diagnostic d;
        d.Span = h.span;
        d.Message = base::Sprintf("%s Use %q, not %q.", message, v.preferred, h.text);
        if (autofix) d.Fix = Fix{std::string(h.text), matchCase(h.text, v.preferred)};
        out.push_back(std::move(d));
      });
    }
    return out;
  };
  return std::unique_ptr<Rule>(std::make_unique<paragraphRule>(meta(f), std::move(check)));
}

}  // namespace rules

#include "rules/registry.h"

#include <algorithm>

#include "rules/profile.h"

namespace rules {

const std::vector<codedRow>& codedRows() {
  static const std::vector<codedRow> rows = [] {
    codedRegistry r;
    registerCodedRules(r);
    std::vector<codedRow> out = r.rows();
    std::stable_sort(out.begin(), out.end(),
                     [](const codedRow& a, const codedRow& b) { return a.order < b.order; });
    return out;
  }();
  return rows;
}

codedOptions codedOptionsOf(const Profile* p) {
  codedOptions o;
  o.contractions = Option(p, "contractions");
  if (o.contractions.empty()) o.contractions = "neutral";
  o.captionSeparator = Option(p, "book-caption-separator");
  o.dataVerb = Option(p, "book-data-verb");
  o.methodologyCasing = Option(p, "book-methodology-casing");
  o.acronymsKnown = Option(p, "acronyms-known");
  return o;
}

std::vector<std::unique_ptr<Rule>> documentRules(const Profile* p) {
  codedOptions o = codedOptionsOf(p);
  std::vector<std::unique_ptr<Rule>> out;
  for (const codedRow& row : codedRows()) out.push_back(row.make(o));
  return out;
}

}  // namespace rules

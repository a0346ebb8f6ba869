/*
 * Turns the rules written in code into rule objects set up from a profile. The registered rows are
 * collected and sorted once, and documentRules then calls each row's maker with a view of the
 * profile's options. That view works without a profile, giving fallbacks or empty lists.
 */
#include "rules/internal/registry.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/unicode.h"
#include "rules/profile.h"

namespace rules {

rules::Meta documentMeta(std::string id, std::string_view severity, std::string_view scope) {
  rules::Meta m;
  m.ID = std::move(id);
  m.Type = "document";
  m.Severity = std::string(severity);
  m.Scope = std::string(scope);
  m.Autofix = false;
  return m;
}

// True even for a key stored with an empty value, which text() treats as absent.
bool optionsView::has(std::string_view key) const {
  return p_ != nullptr && p_->Options.find(std::string(key)) != p_->Options.end();
}

std::string optionsView::text(std::string_view key, std::string_view fallback) const {
  std::string v = Option(p_, key);
  if (v.empty()) return std::string(fallback);
  return v;
}

// Case and outer spaces are ignored, so " Yes " is true; an unrecognized word gives the fallback.
bool optionsView::flag(std::string_view key, bool fallback) const {
  const std::string v = base::unicode::ToLower(base::unicode::TrimSpace(Option(p_, key)));
  if (v == "true" || v == "yes" || v == "on") return true;
  if (v == "false" || v == "no" || v == "off") return false;
  return fallback;
}

// Blank items are dropped: "API, ,SDK," gives "API" and "SDK".
std::vector<std::string> optionsView::list(std::string_view key) const {
  const std::string v = Option(p_, key);
  std::vector<std::string> out;
  std::string_view rest = v;
  while (true) {
    const size_t comma = rest.find(',');
    std::string_view item = base::unicode::TrimSpace(rest.substr(0, comma));
    if (!item.empty()) out.emplace_back(item);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

const std::vector<codedRow>& codedRows() {
  static const std::vector<codedRow> rows = [] {
    codedRegistry r;
    registerCodedRules(r);
    std::vector<codedRow> out = r.rows();
    // Stable, so rows of equal order keep their registration order.
    std::stable_sort(out.begin(), out.end(),
                     [](const codedRow& a, const codedRow& b) { return a.order < b.order; });
    return out;
  }();
  return rows;
}

std::vector<std::unique_ptr<Rule>> documentRules(const Profile* p) {
  const optionsView o(p);
  std::vector<std::unique_ptr<Rule>> out;
  for (const codedRow& row : codedRows()) out.push_back(row.make(o));
  return out;
}

}  // namespace rules

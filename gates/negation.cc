// The negation check: a copyedit may say "do not" as "don't" or "cannot" as
// "can not", but it must not add or take away a negation, which turns what
// the sentence says into its opposite.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"

namespace gates {

namespace {

// The word `w` (a gates word: lower case, apostrophes and hyphens kept)
// as the negation it is, or empty: "not" for "not", "cannot" and every
// contraction in n't, the word itself for the other negations. The words
// that deny without a negation's form ("in the absence of", "lacks",
// "unable", "fails to") count too, so that saying them as one ("without",
// "has no", "cannot", "does not") keeps the count, and dropping them does
// not.
std::string_view negationOf(std::string_view w) {
  static const std::string_view kWords[] = {
      "not",   "no",     "never",  "none",    "nor",    "neither", "without", "nobody", "nothing",
      "nowhere", "cannot", "absence", "lack",  "lacks",  "lacked",  "lacking", "unable", "fail",
      "fails", "failed", "failing",
  };
  for (std::string_view n : kWords) {
    if (w == n) return n == "cannot" ? "not" : n;
  }
  if (w.ends_with("n't") || w.ends_with("n\u2019t")) return "not";
  return {};
}

// The negations of `ws`, as written, each with its form: a hyphenated
// word counts by its parts ("no-longer").
struct negation {
  std::string written;
  std::string_view form;
};

std::vector<negation> negationsOf(const std::vector<std::string>& ws) {
  std::vector<negation> out;
  for (const std::string& w : ws) {
    std::string_view rest = w;
    while (true) {
      const size_t dash = rest.find('-');
      const std::string_view part = rest.substr(0, dash);
      const std::string_view form = negationOf(part);
      if (!form.empty()) out.push_back({std::string(part), form});
      if (dash == std::string_view::npos) break;
      rest.remove_prefix(dash + 1);
    }
  }
  return out;
}

}  // namespace

finding findNegationDrift(const editContext& c) {
  const std::vector<negation> before = negationsOf(c.findWords);
  const std::vector<negation> after = negationsOf(c.replaceWords);
  // The same number of negations keeps the sentence's sense: "do not"
  // and "don't", "isn't being used anymore" and "is no longer being used".
  if (before.size() == after.size()) return finding{};
  std::map<std::string_view, int> left;
  for (const negation& n : after) ++left[n.form];
  std::vector<std::string> lost;
  for (const negation& n : before) {
    int& k = left[n.form];
    if (k > 0) {
      --k;
    } else {
      lost.push_back(n.written);
    }
  }
  std::map<std::string_view, int> had;
  for (const negation& n : before) ++had[n.form];
  std::vector<std::string> gained;
  for (const negation& n : after) {
    int& k = had[n.form];
    if (k > 0) {
      --k;
    } else {
      gained.push_back(n.written);
    }
  }
  if (before.size() > after.size()) {
    return fault(base::Sprintf("the replacement drops the negation %s, which turns what the sentence says "
                               "around; keep it (\"do not\" may become \"don't\"), or raise the point with "
                               "the author in a comment",
                               quoteList(lost.empty() ? std::vector<std::string>{before.back().written} : lost)));
  }
  return fault(base::Sprintf("the replacement adds the negation %s, which the quotation does not hold and which "
                             "turns what the sentence says around; keep the sentence's sense, or raise the point "
                             "with the author in a comment",
                             quoteList(gained.empty() ? std::vector<std::string>{after.back().written} : gained)));
}

CheckResult checkNegationDrift(const editContext& c) { return kNegationDriftCheck(c); }

}  // namespace gates

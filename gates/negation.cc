// The negation check: a copyedit may say "do not" as "don't" or "cannot" as
// "can not", but it must not add or take away a negation, which turns what
// the sentence says into its opposite.

#include <algorithm>
#include <cstdlib>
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
      "fails", "failed", "failing", "absent", "avoid", "avoids", "avoided", "avoiding",
  };
  for (std::string_view n : kWords) {
    if (w == n) return n == "cannot" ? "not" : n;
  }
  // The words that deny by degree say one thing: "scarcely any" and
  // "hardly any".
  if (w == "scarcely" || w == "hardly" || w == "barely") return "hardly";
  if (w.ends_with("n't") || w.ends_with("n\u2019t")) return "not";
  // "Pointless", "useless", "regardless": a word that denies by its
  // suffix, as "no point" and "without regard" do by their words.
  if (w.size() >= 7 && w.ends_with("less") && w != "nevertheless" && w != "nonetheless" && w != "doubtless" &&
      w != "unless") {
    return "without";
  }
  return {};
}

// Phrases whose negation is part of a positive claim ("no fewer than" is
// "at least", "none but" is "only", "not unless" is "only if"): the
// negation they hold is not counted, so that saying them either way keeps
// the count.
bool inPositivePhrase(const std::vector<std::string>& ws, size_t i) {
  static const std::vector<std::vector<std::string_view>> kPhrases = {
      {"no", "fewer", "than"}, {"no", "less", "than"},   {"not", "less", "than"},    {"not", "fewer", "than"},
      {"no", "more", "than"},  {"not", "more", "than"},  {"not", "exceeding"},       {"none", "but"},
      {"no", "one", "but"},    {"nobody", "but"},        {"nothing", "but"},         {"no", "one", "other", "than"},
      {"none", "other", "than"}, {"nobody", "other", "than"}, {"not", "unless"},
  };
  for (const auto& p : kPhrases) {
    if (ws[i] != p.front() || i + p.size() > ws.size()) continue;
    bool same = true;
    for (size_t k = 1; k < p.size() && same; ++k) same = ws[i + k] == p[k];
    if (same) return true;
  }
  return false;
}

// The negations of `ws`, as written, each with its form: a hyphenated
// word counts by its parts ("no-longer").
struct negation {
  std::string written;
  std::string_view form;
};

std::vector<negation> negationsOf(const std::vector<std::string>& ws) {
  std::vector<negation> out;
  for (size_t i = 0; i < ws.size(); ++i) {
    const std::string& w = ws[i];
    if (inPositivePhrase(ws, i)) continue;
    // "Far from" denies as "not" does: "far from lessened".
    if (w == "far" && i + 1 < ws.size() && ws[i + 1] == "from") {
      out.push_back({"far from", "not"});
      continue;
    }
    // "Cannot help but" is "cannot fail to": two denials that make one
    // claim.
    if (w == "help" && i + 1 < ws.size() && ws[i + 1] == "but" && i > 0 && negationOf(ws[i - 1]) == "not") {
      out.push_back({"help but", "fail"});
      continue;
    }
    // "Neither ... nor" is one negation, as "no ... or" is.
    if (w == "nor" && std::find(ws.begin(), ws.begin() + static_cast<std::ptrdiff_t>(i), "neither") !=
                          ws.begin() + static_cast<std::ptrdiff_t>(i)) {
      continue;
    }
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

// "If ... not" said as "unless", or "unless" as "if ... not": the
// condition carries the negation.
bool unlessCarries(const std::vector<std::string>& from, const std::vector<std::string>& to) {
  auto count = [](const std::vector<std::string>& ws, std::string_view w) {
    return std::count(ws.begin(), ws.end(), w);
  };
  return count(to, "unless") > count(from, "unless") && count(from, "if") > count(to, "if");
}

}  // namespace

int negationCountShift(const editContext& c) {
  return static_cast<int>(negationsOf(c.replaceWords).size()) - static_cast<int>(negationsOf(c.findWords).size());
}

namespace {

bool negationCarried(const editContext& c, int shift) {
  // A negation that an opposite takes over: "not possible" and
  // "impossible", "not high" and "low".
  if (oppositeSwaps(c.findWords, c.replaceWords) >= std::abs(shift)) return true;
  if (shift == -1 && unlessCarries(c.findWords, c.replaceWords)) return true;
  if (shift == 1 && unlessCarries(c.replaceWords, c.findWords)) return true;
  return false;
}

}  // namespace

finding findNegationDrift(const editContext& c) {
  const std::vector<negation> before = negationsOf(c.findWords);
  const std::vector<negation> after = negationsOf(c.replaceWords);
  // The same number of negations keeps the sentence's sense: "do not"
  // and "don't", "isn't being used anymore" and "is no longer being used".
  if (before.size() == after.size()) return finding{};
  if (!c.replace.empty() && negationCarried(c, static_cast<int>(after.size()) - static_cast<int>(before.size()))) {
    return finding{};
  }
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

// Suggestions for a questioned word: the listed words that a typist's slip
// or two would have turned into it, ranked by how likely each slip is and
// how common the word is.
//
// A slip costs less the more often typists make it: neighbours swapped, a
// consonant doubled or made single, a vowel for another, a key next to the
// right one, a letter that sounds alike ("c" for "k", "f" for "ph") cost
// least; any other letter dropped, added or changed costs most. A word one
// slip away is sought among every such change; two slips away, only among
// the cheap ones, so a guess two arbitrary changes off is never made. The
// commonness of a word is the smallest size of the dictionary that holds it
// (data/common-*.txt.gz, made by data/make-commonness.py): the list has no
// frequencies, and the dictionary's sizes are graded by how common their
// words are. A guess that costs too much, or that ties with another word
// as likely, is not offered.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/utf8.h"
#include "spelling/spelling.h"

namespace spelling {

namespace {

bool vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// Keys next to each other on a US keyboard, by row and staggered column.
bool keyNeighbours(char a, char b) {
  static const std::array<int, 26> pos = [] {
    std::array<int, 26> p{};
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; rows[r][c]; ++c) p[rows[r][c] - 'a'] = r * 100 + c * 2 + r;  // half a key per row
    }
    return p;
  }();
  if (a == b || a < 'a' || a > 'z' || b < 'a' || b > 'z') return false;
  const int pa = pos[a - 'a'], pb = pos[b - 'a'];
  const int dr = std::abs(pa / 100 - pb / 100), dc = std::abs(pa % 100 - pb % 100);
  return dr == 0 ? dc == 2 : dr == 1 && dc <= 1;
}

// Consonants that stand for the same sound in some words.
bool soundAlike(char a, char b) {
  static const char* const pairs[] = {"ck", "cs", "sz", "gj", "iy", "kq", "fv", "dt", "bp", "mn", "xz"};
  for (const char* p : pairs) {
    if ((a == p[0] && b == p[1]) || (a == p[1] && b == p[0])) return true;
  }
  return false;
}

// Spellings of one sound, either of which a writer puts for the other.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kSoundSpellings = {{
    {"ph", "f"},   {"ck", "k"},     {"ss", "c"},   {"sc", "s"},   {"ks", "x"},    {"kw", "qu"},
    {"wh", "w"},   {"gh", "f"},     {"ie", "ei"},  {"ai", "ay"},  {"ee", "ea"},   {"ou", "ow"},
    {"sion", "tion"}, {"shun", "tion"}, {"ance", "ence"}, {"ible", "able"},
}};

constexpr double kCheap = 0.95;  // the costliest slip sought two slips away

// Typists seldom miss the first letter, while names and flags often
// differ from a word there ("xmax", "dregex"): a change to it costs more.
constexpr double kFirstLetter = 0.5;

// What it costs that the questioned word has `got` where the listed word
// has `want`.
double changeCost(char got, char want) {
  if (vowel(got) && vowel(want)) return 0.6;
  if (keyNeighbours(got, want) || soundAlike(got, want)) return 0.7;
  return 1.0;
}

// What it costs that the questioned word lacks the letter `c`, which the
// listed word has between `before` and `after` (0 at an end).
double droppedCost(char c, char before, char after) {
  if (c == before || c == after) return vowel(c) ? 0.7 : 0.5;  // a double made single
  if (vowel(c)) return 0.8;
  return 0.9;
}

// What it costs that the questioned word has the letter `c` between
// `before` and `after`, which the listed word lacks.
double addedCost(char c, char before, char after) {
  if (c == before || c == after) return vowel(c) ? 0.7 : 0.5;  // a letter doubled
  if (keyNeighbours(c, before) || keyNeighbours(c, after)) return 0.7;
  if (vowel(c)) return 0.8;
  return 0.9;
}

// Calls fn(candidate, cost) for each word one slip from `w`: every slip,
// or only those costing at most kCheap when `cheapOnly`.
template <typename Fn>
void forEachSlip(const std::string& w, bool cheapOnly, std::string& buf, Fn fn) {
  const size_t n = w.size();
  auto at = [&](size_t i) { return i < n ? w[i] : '\0'; };
  auto prev = [&](size_t i) { return i > 0 ? w[i - 1] : '\0'; };
  // Two neighbours swapped.
  for (size_t i = 0; i + 1 < n; ++i) {
    if (w[i] == w[i + 1]) continue;
    buf = w;
    std::swap(buf[i], buf[i + 1]);
    fn(buf, 0.6 + (i == 0 ? kFirstLetter : 0));
  }
  // A letter the word has that the listed one lacks.
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && w[i] == w[i - 1]) continue;  // the same candidate as deleting the first
    const double cost = addedCost(w[i], prev(i), at(i + 1)) + (i == 0 ? kFirstLetter : 0);
    if (cheapOnly && cost > kCheap) continue;
    buf = w;
    buf.erase(i, 1);
    fn(buf, cost);
  }
  // A letter the listed word has that this one lacks.
  for (size_t i = 0; i <= n; ++i) {
    for (char c = 'a'; c <= 'z'; ++c) {
      if (i > 0 && c == w[i - 1] && i < n && c == w[i]) continue;
      if (i < n && c == w[i]) continue;  // the same candidate as inserting after it
      const double cost = droppedCost(c, prev(i), at(i)) + (i == 0 ? kFirstLetter : 0);
      if (cheapOnly && cost > kCheap) continue;
      buf = w;
      buf.insert(buf.begin() + static_cast<std::ptrdiff_t>(i), c);
      fn(buf, cost);
    }
  }
  // A letter for another.
  for (size_t i = 0; i < n; ++i) {
    for (char c = 'a'; c <= 'z'; ++c) {
      if (c == w[i]) continue;
      const double cost = changeCost(w[i], c) + (i == 0 ? kFirstLetter : 0);
      if (cheapOnly && cost > kCheap) continue;
      buf = w;
      buf[i] = c;
      fn(buf, cost);
    }
  }
  // One spelling of a sound for another.
  for (const auto& [a, b] : kSoundSpellings) {
    for (int dir = 0; dir < 2; ++dir) {
      const std::string_view from = dir ? b : a, to = dir ? a : b;
      for (size_t i = w.find(from); i != std::string::npos; i = w.find(from, i + 1)) {
        buf = w;
        buf.replace(i, from.size(), to);
        fn(buf, 0.6);
      }
    }
  }
}

// The most a suggestion may cost, slips and rarity together: one slip of
// any kind in a common word, or two cheap ones.
constexpr double kMostCost = 1.2;

}  // namespace

int WordList::Rarity(std::string_view w) const {
  // The tiers belong to the built-in list; the words of any other list
  // count as equally common.
  if (this != &Builtin()) return 0;
  // Unpacked on the first suggestion: most runs question few words.
  static const std::array<WordList, 3> tiers = [] {
    std::array<WordList, 3> t;
    for (size_t tier = 0; tier < t.size(); ++tier) {
      std::optional<std::string_view> gz = Data().Read("common-" + std::to_string(tier + 1) + ".txt.gz");
      if (!gz) continue;
      base::Result<WordList> l = FromGzip(*gz);
      if (l.ok()) t[tier] = std::move(l).value();
    }
    return t;
  }();
  for (size_t tier = 0; tier < tiers.size(); ++tier) {
    if (tiers[tier].Has(w)) return static_cast<int>(tier);
  }
  return 3;
}

bool WordList::slipOfListed(const std::u32string& w) const {
  if (!derive(w).standard.empty()) return true;
  std::string a;
  for (char32_t r : w) {
    if (r < U'a' || r > U'z') return false;
    a.push_back(static_cast<char>(r));
  }
  bool found = false;
  std::string buf;
  forEachSlip(a, false, buf, [&](const std::string& c, double) { found = found || (c.size() > 3 && Has(c)); });
  return found;
}

std::vector<std::string> WordList::partSuggestions(const std::string& w, const std::string& respelled,
                                                   size_t most) const {
  struct scored {
    std::string word;
    double cost;
  };
  std::unordered_map<std::string, double> best;
  // A rarer word, or a form the list derives rather than holds, is a
  // less likely meaning.
  auto rarityCost = [&](const std::string& c, bool derived) {
    // A word of none of the dictionary's common sizes is reached only by
    // the cheapest slips: most such words are names, and a name a costly
    // slip away is a poor guess ("tassel" for "tasksel").
    static const double tierCost[] = {0.0, 0.2, 0.4, 0.9};
    return tierCost[Rarity(c)] + (derived ? 0.2 : 0.0);
  };
  auto offer = [&](const std::string& c, double cost) {
    auto [it, fresh] = best.try_emplace(c, cost);
    if (!fresh && cost < it->second) it->second = cost;
  };
  // The listed spelling of the same inflection is a slip known, not
  // guessed: it outranks a guess at a word as common.
  if (!respelled.empty()) offer(respelled, 0.4 + rarityCost(respelled, !Has(respelled)));
  std::string buf;
  // One slip away: a listed word, or a regular inflection of one.
  forEachSlip(w, false, buf, [&](const std::string& c, double cost) {
    if (c.size() < 2) return;
    if (Has(c)) {
      offer(c, cost + rarityCost(c, false));
    } else if (cost <= kCheap && c.size() > 3 && inflectionKnown(base::utf8::Decode(c))) {
      offer(c, cost + rarityCost(c, true));
    }
  });
  // Two cheap slips away, listed words only, for a word long enough that
  // two slips leave it recognisable.
  double cheapest = 1e9;
  for (const auto& [c, cost] : best) cheapest = std::min(cheapest, cost);
  if (cheapest > 1.0 && w.size() >= 5) {
    std::vector<std::pair<std::string, double>> first;
    forEachSlip(w, true, buf, [&](const std::string& c, double cost) { first.emplace_back(c, cost); });
    std::string buf2;
    for (const auto& [mid, cost1] : first) {
      forEachSlip(mid, true, buf2, [&](const std::string& c, double cost2) {
        if (c == w || c.size() < 4 || cost1 + cost2 > kMostCost || !Has(c)) return;
        offer(c, cost1 + cost2 + rarityCost(c, false));
      });
    }
  }
  // A short word has many neighbours: only a cheap slip is a good guess.
  const double ceiling = w.size() <= 4 ? 0.8 : kMostCost;
  std::vector<scored> all;
  for (auto& [c, cost] : best) {
    if (cost <= ceiling) all.push_back({c, cost});
  }
  std::sort(all.begin(), all.end(), [](const scored& a, const scored& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.word < b.word;
  });
  std::vector<std::string> out;
  // Two words as likely as each other: which was meant is the writer's
  // call, and a coin toss is no suggestion.
  if (all.size() >= 2 && all[1].cost - all[0].cost < 0.05) return out;
  for (size_t i = 0; i < all.size() && out.size() < most; ++i) out.push_back(std::move(all[i].word));
  return out;
}

std::vector<std::string> WordList::Suggestions(std::string_view word, size_t most) const {
  std::vector<std::string> out;
  if (most == 0 || !Suspect(word)) return out;
  const std::u32string runes = base::utf8::Decode(word);
  const std::u32string_view all(runes);
  const std::u32string_view core = trimmed(all);
  const size_t lead = static_cast<size_t>(core.data() - all.data());
  const std::string head = base::utf8::Encode(all.substr(0, lead));
  const std::string tail = base::utf8::Encode(all.substr(lead + core.size()));
  // Only plain lower-case letters and hyphens are respelled here; a word
  // with an apostrophe or a letter outside a to z is left to the person.
  for (char32_t r : core) {
    if (!(r >= U'a' && r <= U'z') && r != U'-') {
      if (std::string r = Respelling(word); !r.empty()) out.push_back(std::move(r));
      return out;
    }
  }
  const std::string plain = base::utf8::Encode(core);
  // A hyphenated word by its parts: each part the list does not know is
  // respelled, and the word is offered only when every such part is.
  std::vector<std::vector<std::string>> options;
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    const size_t hyphen = plain.find('-', at);
    parts.push_back(plain.substr(at, hyphen == std::string::npos ? std::string::npos : hyphen - at));
    if (hyphen == std::string::npos) break;
    at = hyphen + 1;
  }
  int unknown = -1;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].size() <= 2 || Known(parts[i])) continue;
    // One misspelt part at a time: two are more than a slip.
    if (unknown >= 0) return out;
    unknown = static_cast<int>(i);
  }
  if (unknown < 0) return out;
  for (std::string& s : partSuggestions(parts[unknown], Respelling(parts[unknown]), most)) {
    std::string whole;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i) whole += '-';
      whole += static_cast<int>(i) == unknown ? s : parts[i];
    }
    whole = head + whole + tail;
    if (std::find(out.begin(), out.end(), whole) == out.end() && out.size() < most) out.push_back(std::move(whole));
  }
  return out;
}

}  // namespace spelling

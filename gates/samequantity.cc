// Equal quantities in other words: "a fortnight" and "two weeks", "a fifth"
// and "20 percent", "a pair" and "two", "twice" and "two times". A text is
// read as its words with every quantity replaced by its value (a count, a
// span of time in one unit, a ratio, a count of times), so two texts that
// differ only in how they write equal quantities read the same, and any
// other quantity reads differently.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/unicode.h"
#include "gates/internal/facts.h"

namespace gates {

namespace {

struct ratio {
  uint64_t num = 0, den = 1;
};

ratio reduced(ratio r) {
  if (r.num == 0) return {0, 1};
  const uint64_t g = std::gcd(r.num, r.den);
  return {r.num / g, r.den / g};
}

std::string str(ratio r) {
  r = reduced(r);
  return r.den == 1 ? std::to_string(r.num) : std::to_string(r.num) + "/" + std::to_string(r.den);
}

bool isDigit(char b) { return b >= '0' && b <= '9'; }

// The text's tokens, lower-cased: words (letters, digits, apostrophes),
// numbers with their points and commas, and each other mark on its own;
// white space and hyphens part them ("three-step" is "three" "step").
std::vector<std::string> tokensOf(std::string_view t) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(base::unicode::ToLower(cur));
    cur.clear();
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    const bool word = b >= 0x80 || isDigit(t[i]) || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '\'';
    const bool numberMark = (b == '.' || b == ',') && !cur.empty() && isDigit(cur.back()) && i + 1 < t.size() &&
                            isDigit(t[i + 1]);
    if (word || numberMark) {
      cur.push_back(t[i]);
      continue;
    }
    flush();
    if (b == ' ' || b == '\t' || b == '\n' || b == '-') continue;
    out.push_back(std::string(1, t[i]));
  }
  flush();
  return out;
}

std::optional<ratio> digitsValue(std::string_view w) {
  if (w.empty() || !isDigit(w[0])) return std::nullopt;
  ratio r{0, 1};
  bool point = false;
  for (char ch : w) {
    if (ch == ',') continue;
    if (ch == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (!isDigit(ch)) return std::nullopt;
    if (r.num > 100000000000ULL) return std::nullopt;
    r.num = r.num * 10 + static_cast<uint64_t>(ch - '0');
    if (point) r.den *= 10;
  }
  return reduced(r);
}

const std::unordered_map<std::string_view, uint64_t>& smallNumbers() {
  static const std::unordered_map<std::string_view, uint64_t> t = {
      {"zero", 0},      {"one", 1},        {"two", 2},        {"three", 3},     {"four", 4},       {"five", 5},
      {"six", 6},       {"seven", 7},      {"eight", 8},      {"nine", 9},      {"ten", 10},       {"eleven", 11},
      {"twelve", 12},   {"thirteen", 13},  {"fourteen", 14},  {"fifteen", 15},  {"sixteen", 16},   {"seventeen", 17},
      {"eighteen", 18}, {"nineteen", 19},  {"twenty", 20},    {"thirty", 30},   {"forty", 40},     {"fifty", 50},
      {"sixty", 60},    {"seventy", 70},   {"eighty", 80},    {"ninety", 90},   {"hundred", 100},
  };
  return t;
}

// The denominators a fraction is written with: "a third", "two fifths".
const std::unordered_map<std::string_view, uint64_t>& denominators() {
  static const std::unordered_map<std::string_view, uint64_t> t = {
      {"half", 2},     {"halves", 2},  {"third", 3},   {"thirds", 3},   {"quarter", 4}, {"quarters", 4},
      {"fourth", 4},   {"fourths", 4}, {"fifth", 5},   {"fifths", 5},   {"sixth", 6},   {"sixths", 6},
      {"eighth", 8},   {"eighths", 8}, {"tenth", 10},  {"tenths", 10},
  };
  return t;
}

// Spans of time, each in the smaller unit of its scale: seconds up to a
// fortnight, months from a month (a month is no fixed count of days).
struct span {
  char scale;
  uint64_t size;
};

const std::unordered_map<std::string_view, span>& spans() {
  static const std::unordered_map<std::string_view, span> t = {
      {"second", {'s', 1}},        {"seconds", {'s', 1}},       {"minute", {'s', 60}},
      {"minutes", {'s', 60}},      {"hour", {'s', 3600}},       {"hours", {'s', 3600}},
      {"day", {'s', 86400}},       {"days", {'s', 86400}},      {"week", {'s', 604800}},
      {"weeks", {'s', 604800}},    {"fortnight", {'s', 1209600}}, {"fortnights", {'s', 1209600}},
      {"month", {'m', 1}},         {"months", {'m', 1}},        {"year", {'m', 12}},
      {"years", {'m', 12}},        {"twelvemonth", {'m', 12}},  {"decade", {'m', 120}},
      {"decades", {'m', 120}},
  };
  return t;
}

struct reader {
  const std::vector<std::string>& ws;
  size_t i = 0;

  bool at(size_t k, std::string_view w) const { return k < ws.size() && ws[k] == w; }

  // A number at word `k`: digits, a spelled number up to ninety-nine (with
  // "hundred"), or "a"/"an"/"one" when `article` allows. Sets `next`.
  std::optional<ratio> number(size_t k, size_t& next, bool article) const {
    if (k >= ws.size()) return std::nullopt;
    if (auto d = digitsValue(ws[k])) {
      next = k + 1;
      return d;
    }
    if (article && (ws[k] == "a" || ws[k] == "an")) {
      next = k + 1;
      return ratio{1, 1};
    }
    const auto& small = smallNumbers();
    auto it = small.find(ws[k]);
    if (it == small.end() || ws[k] == "hundred") return std::nullopt;
    uint64_t v = it->second;
    size_t j = k + 1;
    if (v >= 20 && v % 10 == 0 && j < ws.size()) {
      if (auto u = small.find(ws[j]); u != small.end() && u->second < 10 && u->second > 0) {
        v += u->second;
        ++j;
      }
    }
    if (v < 10 && at(j, "hundred")) {
      v *= 100;
      ++j;
    }
    next = j;
    return ratio{v, 1};
  }
};

}  // namespace

std::vector<std::string> quantityReading(std::string_view text) {
  const std::vector<std::string> ws = tokensOf(text);
  reader r{ws};
  std::vector<std::string> out;
  const auto& dens = denominators();
  const auto& sp = spans();
  auto half = [&](size_t k) { return r.at(k, "and") && r.at(k + 1, "a") && r.at(k + 2, "half"); };
  for (size_t i = 0; i < ws.size();) {
    const std::string& w = ws[i];
    if (w == "twice" || w == "thrice") {
      out.push_back(std::string("§x") + (w == "twice" ? "2" : "3"));
      ++i;
      continue;
    }
    if (w == "half" || w == "halves") {
      out.push_back("§r1/2");
      ++i;
      continue;
    }
    // A span without a count is one of it: "every hour" is "every 60
    // minutes", "a fortnight" (the article read below) "two weeks".
    if (auto it = sp.find(w); it != sp.end() && w.back() != 's') {
      out.push_back(std::string("§t") + it->second.scale + std::to_string(it->second.size));
      ++i;
      continue;
    }
    size_t next = i;
    std::optional<ratio> n = r.number(i, next, true);
    if (!n) {
      out.push_back(w);
      ++i;
      continue;
    }
    const bool article = w == "a" || w == "an";
    // "One and a half years".
    ratio v = *n;
    size_t j = next;
    bool andHalf = false;
    if (half(j) && j + 3 < ws.size() && sp.count(ws[j + 3])) {
      v = reduced({v.num * 2 + v.den, v.den * 2});
      j += 3;
      andHalf = true;
    }
    if (j < ws.size()) {
      if (auto it = sp.find(ws[j]); it != sp.end()) {
        ratio t = reduced({v.num * it->second.size, v.den});
        ++j;
        // "A year and a half", "a year and six months".
        if (!andHalf && half(j)) {
          t = reduced({t.num * 2 + it->second.size * t.den, t.den * 2});
          j += 3;
        } else if (r.at(j, "and")) {
          size_t k = 0;
          if (auto m = r.number(j + 1, k, true); m && k < ws.size()) {
            if (auto u = sp.find(ws[k]); u != sp.end() && u->second.scale == it->second.scale) {
              const ratio add = reduced({m->num * u->second.size, m->den});
              t = reduced({t.num * add.den + add.num * t.den, t.den * add.den});
              j = k + 1;
            }
          }
        }
        out.push_back(std::string("§t") + it->second.scale + str(t));
        i = j;
        continue;
      }
      // "a fifth", "two thirds"; "the third" is an ordinal, not this.
      if (auto it = dens.find(ws[next]); it != dens.end() && !andHalf && v.den == 1) {
        out.push_back("§r" + str({v.num, it->second}));
        i = next + 1;
        continue;
      }
      if (ws[next] == "percent" || ws[next] == "pct" || ws[next] == "%" ||
          (ws[next] == "per" && r.at(next + 1, "cent"))) {
        if (!article) {
          out.push_back("§r" + str({v.num, v.den * 100}));
          i = next + (ws[next] == "per" ? 2 : 1);
          continue;
        }
      }
      if (ws[next] == "times" && !article) {
        out.push_back("§x" + str(v));
        i = next + 1;
        continue;
      }
      if (ws[next] == "dozen") {
        out.push_back("§n" + str({v.num * 12, v.den}));
        i = next + 1;
        continue;
      }
      if (ws[next] == "pair" && article) {
        out.push_back("§n2");
        i = next + 1;
        if (r.at(i, "of")) ++i;
        continue;
      }
    }
    if (article) {
      out.push_back(w);
      ++i;
      continue;
    }
    // "One in five" and "one out of five" are a fifth.
    if (!article && v.den == 1) {
      size_t of = 0, k2 = 0;
      if (r.at(next, "in")) of = next + 1;
      if (r.at(next, "out") && r.at(next + 1, "of")) of = next + 2;
      if (of) {
        if (auto m = r.number(of, k2, false); m && m->den == 1 && m->num > v.num) {
          out.push_back("§r" + str({v.num, m->num}));
          i = k2;
          continue;
        }
      }
    }
    const std::string count = "§n" + str(v);
    // "Two and only two" is "exactly two".
    size_t k = 0;
    if (r.at(next, "and") && r.at(next + 1, "only")) {
      if (auto m = r.number(next + 2, k, false); m && str(*m) == str(v)) {
        out.push_back("exactly");
        out.push_back(count);
        i = k;
        continue;
      }
    }
    out.push_back(count);
    i = next;
  }
  // A quantity restated in parentheses is one quantity: "fifty percent
  // (50%)" is "half"; and "half of the shares" is "half the shares".
  std::vector<std::string> read;
  read.reserve(out.size());
  for (size_t k = 0; k < out.size(); ++k) {
    if (out[k].starts_with("§") && k + 3 < out.size() && out[k + 1] == "(" && out[k + 2] == out[k] &&
        out[k + 3] == ")") {
      read.push_back(out[k]);
      k += 3;
    } else if (out[k] == "of" && !read.empty() && read.back().starts_with("§r")) {
      continue;
    } else if (!read.empty() && read.back().starts_with("§r") &&
               (out[k].starts_with("§t") || out[k].starts_with("§n"))) {
      // A part of a span or a count: "half an hour" is "30 minutes", "a
      // quarter of an hour" "15 minutes", "half a dozen" "six".
      const size_t mark = std::string_view("§r").size();
      const std::string rs = read.back().substr(mark);
      const size_t slash = rs.find('/');
      const size_t head = out[k].starts_with("§t") ? mark + 1 : mark;
      const std::optional<ratio> part = digitsValue(rs.substr(0, slash));
      const std::optional<ratio> whole = digitsValue(out[k].substr(head));
      const uint64_t den = slash == std::string::npos ? 1 : std::stoull(rs.substr(slash + 1));
      if (part && whole && out[k].find('/') == std::string::npos) {
        read.back() = out[k].substr(0, head) + str({part->num * whole->num, den * part->den * whole->den});
      } else {
        read.push_back(out[k]);
      }
    } else {
      read.push_back(out[k]);
    }
  }
  return read;
}

bool sameQuantitiesInOtherWords(std::string_view find, std::string_view replace) {
  const std::vector<std::string> a = quantityReading(find);
  const std::vector<std::string> b = quantityReading(replace);
  if (a != b) return false;
  // Only worth saying when a quantity is what the texts write differently.
  for (const std::string& w : a) {
    if (w.starts_with("§")) return tokensOf(find) != tokensOf(replace);
  }
  return false;
}

std::optional<std::string> fractionChanged(std::string_view find, std::string_view replace) {
  auto fractions = [](std::string_view t) {
    std::vector<std::string> out;
    for (std::string& w : quantityReading(t)) {
      if (w.starts_with("§r")) out.push_back(w.substr(std::string_view("§r").size()));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> a = fractions(find), b = fractions(replace);
  if (a == b) return std::nullopt;
  std::vector<std::string> diff;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(diff));
  return diff.empty() ? std::nullopt : std::optional<std::string>(diff.front());
}

}  // namespace gates

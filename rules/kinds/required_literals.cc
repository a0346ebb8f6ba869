// The literals a regular expression cannot match without, read from its
// structure: what each piece can match, as a small set of exact texts while
// it stays small, and otherwise the texts one of which every match holds.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "rules/internal/kinds.h"

namespace rules {

namespace {

// The most texts an exact set may hold before it stands for a requirement
// only, and the most literals a requirement may list.
constexpr size_t kExactCap = 200;
constexpr size_t kAnyOfCap = 256;
// The most characters a class may hold and still be read as its set: a
// whole alphabet ("[A-Z]"), so that "\.[A-Z]\." needs one of 26 texts
// rare in prose rather than a bare ".".
constexpr size_t kClassCap = 26;

std::vector<std::string> digits() { return {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}; }

// What one piece of a pattern can match, as far as its literals tell.
struct piece {
  // True: `texts` is every text the piece can match. False: every match
  // holds one of `texts`, or, with `texts` empty, nothing is known.
  bool exact = false;
  std::vector<std::string> texts;
  // Not exact: every match begins with one of `begins` and ends with one
  // of `ends` (empty: not known), so that the exact pieces on either side
  // join them ("[?!]+\\." holds "?." or "!.").
  std::vector<std::string> begins, ends;
};

piece unknown() { return {}; }
piece exactly(std::vector<std::string> texts) {
  piece p;
  p.exact = true;
  p.texts = std::move(texts);
  return p;
}
piece empty() { return exactly({""}); }

void sortUnique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Drops every text that holds another one of the list: a text that holds
// the longer holds the shorter.
void minimize(std::vector<std::string>& v) {
  sortUnique(v);
  std::stable_sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  std::vector<std::string> kept;
  for (std::string& s : v) {
    // A kept text can be inside `s` only if its first byte is: most are
    // told apart without a search.
    uint64_t bytes[4] = {0, 0, 0, 0};
    for (char c : s) bytes[static_cast<unsigned char>(c) / 64] |= uint64_t{1} << (static_cast<unsigned char>(c) % 64);
    auto within = [&](const std::string& k) {
      const unsigned char c = static_cast<unsigned char>(k[0]);
      return (bytes[c / 64] >> (c % 64) & 1) != 0 && s.find(k) != std::string::npos;
    };
    bool holds = false;
    for (const std::string& k : kept) {
      if (k.empty() ? true : within(k)) {
        holds = true;
        break;
      }
    }
    if (!holds) kept.push_back(std::move(s));
  }
  v = std::move(kept);
}

// The requirement a piece makes: an exact set that can match the empty
// text makes none.
piece required(piece p) {
  if (!p.exact) return p;
  for (const std::string& s : p.texts) {
    if (s.empty()) return unknown();
  }
  p.begins = p.ends = p.texts;
  minimize(p.texts);
  p.exact = false;
  return p;
}

// What every match of `p` begins (ends) with: its texts when exact.
const std::vector<std::string>& beginsOf(const piece& p) { return p.exact ? p.texts : p.begins; }
const std::vector<std::string>& endsOf(const piece& p) { return p.exact ? p.texts : p.ends; }

// The union of two lists of texts that each stand for one side of a
// piece; empty (not known) when either is, or when it grows too long.
std::vector<std::string> eitherOf(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty() || a.size() + b.size() > kExactCap) return {};
  std::vector<std::string> out = a;
  out.insert(out.end(), b.begin(), b.end());
  sortUnique(out);
  return out;
}

}  // namespace

namespace {

// Words found in most paragraphs of prose, which the frequencies of their
// letters alone would rate as rare.
bool commonWord(std::string_view s) {
  static constexpr std::string_view kWords[] = {
      "a",     "about", "after", "all",   "also",  "an",    "and",   "any",   "are",   "as",    "at",    "be",
      "been",  "but",   "by",    "can",   "do",    "each",  "first", "for",   "from",  "has",   "have",  "he",
      "her",   "his",   "how",   "if",    "in",    "into",  "is",    "it",    "its",   "just",  "less",  "like",
      "make",  "many",  "may",   "more",  "most",  "much",  "new",   "no",    "not",   "now",   "of",    "on",
      "one",   "only",  "or",    "other", "our",   "out",   "over",  "same",  "see",   "she",   "so",    "some",
      "such",  "than",  "that",  "the",   "their", "them",  "then",  "there", "these", "they",  "this",  "time",
      "to",    "two",   "up",    "use",   "used",  "very",  "was",   "way",   "we",    "well",  "were",  "what",
      "when",  "where", "which", "while", "who",   "will",  "with",  "would", "you",   "your"};
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  if (b - a > 5) return false;
  // In lower case, or capitalized as at a sentence start; a word in
  // capitals ("IN", "OR") is another matter.
  std::string w(s.substr(a, b - a));
  for (size_t i = 0; i < w.size(); ++i) {
    char& c = w[i];
    if (c >= 'A' && c <= 'Z' && i == 0) c = static_cast<char>(c - 'A' + 'a');
    if (c < 'a' || c > 'z') return false;
  }
  return std::find(std::begin(kWords), std::end(kWords), w) != std::end(kWords);
}

}  // namespace

double literalOdds(const std::vector<std::string>& literals) {
  // The chance that a paragraph of some 200 bytes of prose holds each
  // literal, from rough frequencies of its bytes (or as a common word),
  // summed.
  double sum = 0;
  for (const std::string& s : literals) {
    if (commonWord(s)) {
      sum += 0.5;
      continue;
    }
    double p = 200;
    for (char ch : s) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 0x80) {
        // A code point beyond ASCII, counted once at its first byte: the
        // curly quotation marks, dashes and the ellipsis are common in
        // prose, letters with marks less so, other signs rare.
        if ((c & 0xC0) == 0x80) continue;
        const char32_t r = base::utf8::DecodeAt(s, static_cast<size_t>(&ch - s.data())).rune;
        if (r == U'\u2018' || r == U'\u2019' || r == U'\u201C' || r == U'\u201D' || r == U'\u2013' ||
            r == U'\u2014' || r == U'\u2026') {
          p *= 0.01;
        } else if (r >= 0xC0 && r < 0x250) {
          p *= 0.002;
        } else {
          p *= 0.0005;
        }
      } else if (c >= 'a' && c <= 'z') {
        p *= 0.05;
      } else if (c >= 'A' && c <= 'Z') {
        p *= 0.01;
      } else if (c == ' ') {
        p *= 0.17;
      } else if (c == ',' || c == '.') {
        p *= 0.01;
      } else if (c >= '0' && c <= '9') {
        p *= 0.005;
      } else {
        p *= 0.002;
      }
    }
    sum += std::min(p, 1.0);
  }
  return sum;
}

namespace {

// Of two requirements that every match makes, the one less likely met.
piece rarer(piece a, piece b) {
  if (a.texts.empty()) return b;
  if (b.texts.empty()) return a;
  return literalOdds(b.texts) < literalOdds(a.texts) ? b : a;
}

// Every text of `a` followed by every text of `b`.
std::vector<std::string> cross(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> out;
  out.reserve(a.size() * b.size());
  for (const std::string& x : a) {
    for (const std::string& y : b) out.push_back(x + y);
  }
  sortUnique(out);
  return out;
}

piece alternate(piece a, piece b) {
  if (a.exact && b.exact && a.texts.size() + b.texts.size() <= kExactCap) {
    // Both sides mostly come sorted: a merge, not a sort of the whole, as
    // a long list of alternatives grows.
    if (!std::is_sorted(a.texts.begin(), a.texts.end())) std::sort(a.texts.begin(), a.texts.end());
    if (!std::is_sorted(b.texts.begin(), b.texts.end())) std::sort(b.texts.begin(), b.texts.end());
    std::vector<std::string> both;
    both.reserve(a.texts.size() + b.texts.size());
    std::merge(std::make_move_iterator(a.texts.begin()), std::make_move_iterator(a.texts.end()),
               std::make_move_iterator(b.texts.begin()), std::make_move_iterator(b.texts.end()),
               std::back_inserter(both));
    both.erase(std::unique(both.begin(), both.end()), both.end());
    a.texts = std::move(both);
    return a;
  }
  piece out;
  out.begins = eitherOf(beginsOf(a), beginsOf(b));
  out.ends = eitherOf(endsOf(a), endsOf(b));
  a = required(std::move(a));
  b = required(std::move(b));
  if (a.texts.empty() || b.texts.empty() || a.texts.size() + b.texts.size() > kAnyOfCap) {
    out.texts.clear();
  } else {
    out.texts = std::move(a.texts);
    out.texts.insert(out.texts.end(), b.texts.begin(), b.texts.end());
    minimize(out.texts);
  }
  return out;
}

// `p` repeated at least `min` and at most `max` times (max < 0: no bound).
piece repeat(piece p, int min, int max) {
  if (min == 1 && max == 1) return p;
  if (min == 0) {
    if (max == 0) return empty();
    if (max == 1 && p.exact && p.texts.size() < kExactCap) {
      p.texts.push_back("");
      sortUnique(p.texts);
      return p;
    }
    return unknown();
  }
  // Each match holds one repetition at least, and begins and ends with one.
  return required(std::move(p));
}

// A recursive reading of the pattern; `failed` when it meets what it does
// not know, and the whole reading then gives nothing.
class reader {
 public:
  explicit reader(std::string_view p) : p_(p) {}

  std::optional<piece> read() {
    piece all = alternation();
    if (failed_ || i_ != p_.size()) return std::nullopt;
    return all;
  }

  // A flag that folds case is set somewhere, or a class of one letter in
  // both cases was read as the letter: the literals then compare folded.
  bool folds() const { return fold_; }

 private:
  bool at(char c) const { return i_ < p_.size() && p_[i_] == c; }
  bool done() const { return failed_ || i_ >= p_.size(); }

  piece fail() {
    failed_ = true;
    return unknown();
  }

  piece alternation() {
    piece all = sequence();
    while (!failed_ && at('|')) {
      ++i_;
      all = alternate(std::move(all), sequence());
    }
    return all;
  }

  // Pieces one after another: the exact texts of neighbours join while
  // their number stays small (a run), and so do the texts a piece begins
  // or ends with; the requirement is the rarest of the runs' and of the
  // other pieces' own.
  piece sequence() {
    piece need;                           // the rarest requirement so far
    std::vector<std::string> run = {""};  // the texts of the current run
    std::vector<std::string> begins;      // what every match begins with, once known
    bool beginsKnown = false;             // the first run has ended
    bool exact = true;                    // every piece so far joined the run
    auto informative = [](const std::vector<std::string>& v) {
      return std::none_of(v.begin(), v.end(), [](const std::string& t) { return t.empty(); });
    };
    auto endRun = [&] {
      if (!beginsKnown) {
        beginsKnown = true;
        if (informative(run)) begins = run;
      }
      need = rarer(std::move(need), required(exactly(std::move(run))));
    };
    auto join = [&](const std::vector<std::string>& texts) {
      if (run.size() * texts.size() <= kExactCap) {
        run = cross(run, texts);
        return;
      }
      exact = false;
      endRun();
      run = texts;
    };
    while (!done() && !at('|') && !at(')')) {
      piece p = repeated();
      if (p.exact) {
        join(p.texts);
        continue;
      }
      exact = false;
      // The run goes on into what the piece begins with, and the next run
      // starts with what it ends with.
      if (!p.begins.empty()) join(p.begins);
      endRun();
      run = !p.ends.empty() ? p.ends : std::vector<std::string>{""};
      need = rarer(std::move(need), required(std::move(p)));
    }
    if (exact) return exactly(std::move(run));
    std::vector<std::string> ends;
    if (informative(run)) ends = run;
    endRun();
    need.exact = false;
    need.begins = std::move(begins);
    need.ends = std::move(ends);
    return need;
  }

  // "{n}", "{n,}" or "{n,m}" at i_, into min and max; false (nothing read)
  // for any other text, which is then a literal "{".
  bool counted(int& min, int& max) {
    size_t j = i_ + 1;
    auto number = [&](int& out) {
      const size_t from = j;
      long v = 0;
      while (j < p_.size() && p_[j] >= '0' && p_[j] <= '9') {
        v = std::min(v * 10 + (p_[j] - '0'), 100000L);
        ++j;
      }
      out = static_cast<int>(v);
      return j > from;
    };
    if (!number(min)) return false;
    max = min;
    if (j < p_.size() && p_[j] == ',') {
      ++j;
      max = -1;
      if (j < p_.size() && p_[j] != '}' && !number(max)) return false;
    }
    if (j >= p_.size() || p_[j] != '}') return false;
    i_ = j + 1;
    return true;
  }

  piece repeated() {
    piece p = atom();
    while (!failed_ && i_ < p_.size()) {
      const char c = p_[i_];
      int min = 0, max = 0;
      if (c == '*') {
        ++i_, min = 0, max = -1;
      } else if (c == '+') {
        ++i_, min = 1, max = -1;
      } else if (c == '?') {
        ++i_, min = 0, max = 1;
      } else if (c == '{' && counted(min, max)) {
      } else {
        break;
      }
      if (at('?')) ++i_;  // the lazy form matches the same texts
      p = repeat(std::move(p), min, max);
    }
    return p;
  }

  // One code point of the pattern at i_, as its bytes.
  std::string codePoint() {
    base::utf8::Decoded d = base::utf8::DecodeAt(p_, i_);
    if (!d.valid) {
      failed_ = true;
      return {};
    }
    std::string s(p_.substr(i_, static_cast<size_t>(d.size)));
    i_ += static_cast<size_t>(d.size);
    return s;
  }

  // "\x41" or "\x{263A}" after the "\x" at i_, as the code point's bytes.
  std::optional<std::string> hexCode() {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    uint32_t v = 0;
    if (at('{')) {
      ++i_;
      size_t n = 0;
      while (i_ < p_.size() && p_[i_] != '}') {
        const int h = hex(p_[i_++]);
        if (h < 0 || ++n > 6) return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(h);
      }
      if (!at('}') || n == 0) return std::nullopt;
      ++i_;
    } else {
      for (int k = 0; k < 2; ++k) {
        if (i_ >= p_.size() || hex(p_[i_]) < 0) return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(hex(p_[i_++]));
      }
    }
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    std::string out;
    base::utf8::Append(out, static_cast<char32_t>(v));
    return out;
  }

  static bool punctuation(char e) {
    return (e >= '!' && e <= '/') || (e >= ':' && e <= '@') || (e >= '[' && e <= '`') || (e >= '{' && e <= '~');
  }

  // The escape after the "\" at i_ - 1 that stands for one character, as
  // its text: a mark, a control character or a hexadecimal code; nullopt
  // (nothing read) for any other.
  std::optional<std::string> escapedChar() {
    if (i_ >= p_.size()) return std::nullopt;
    const char e = p_[i_];
    if (punctuation(e)) {
      ++i_;
      return std::string(1, e);
    }
    static constexpr std::string_view kControls = "ntrfva", kBytes = "\n\t\r\f\v\a";
    if (size_t k = kControls.find(e); k != std::string_view::npos) {
      ++i_;
      return std::string(1, kBytes[k]);
    }
    if (e == 'x') {
      ++i_;
      std::optional<std::string> s = hexCode();
      if (!s) failed_ = true;
      return s;
    }
    return std::nullopt;
  }

  // Skips "\p" or "\P" and its name ("L" or "{Greek}") after the "\" at
  // i_ - 1.
  void skipProperty() {
    ++i_;
    if (at('{')) {
      while (i_ < p_.size() && p_[i_] != '}') ++i_;
      if (!at('}')) failed_ = true;
      ++i_;
    } else if (at('^')) {
      failed_ = true;
    } else {
      ++i_;
    }
  }

  piece escape() {
    ++i_;  // the backslash
    if (i_ >= p_.size()) return fail();
    const char e = p_[i_];
    if (e == 'b' || e == 'B' || e == 'A' || e == 'z') {
      ++i_;
      return empty();  // zero-width
    }
    if (e == 'd') {
      ++i_;
      return exactly(digits());
    }
    if (e == 'D' || e == 's' || e == 'S' || e == 'w' || e == 'W' || e == 'C') {
      ++i_;
      return unknown();
    }
    if (e == 'p' || e == 'P') {
      skipProperty();
      return unknown();
    }
    if (e == 'Q') {
      ++i_;
      const size_t end = p_.find("\\E", i_);
      std::string text(p_.substr(i_, end == std::string_view::npos ? std::string_view::npos : end - i_));
      i_ = end == std::string_view::npos ? p_.size() : end + 2;
      return text.empty() ? empty() : exactly({text});
    }
    if (std::optional<std::string> c = escapedChar()) return exactly({*c});
    return fail();
  }

  // A class "[...]" at i_: the exact set of its few characters, or
  // nothing known for a large or negated one. A class of one ASCII letter
  // in both cases ("[Ww]") reads as that letter, compared folded.
  piece charClass() {
    ++i_;
    bool negated = false;
    if (at('^')) {
      negated = true;
      ++i_;
    }
    std::vector<std::string> members;
    bool large = false;
    bool first = true;
    while (true) {
      if (i_ >= p_.size()) return fail();
      if (p_[i_] == ']' && !first) {
        ++i_;
        break;
      }
      first = false;
      if (p_.substr(i_).starts_with("[:")) {
        const size_t end = p_.find(":]", i_ + 2);
        if (end == std::string_view::npos) return fail();
        i_ = end + 2;
        large = true;
        continue;
      }
      std::string one;
      if (p_[i_] == '\\') {
        ++i_;
        if (i_ >= p_.size()) return fail();
        const char e = p_[i_];
        if (e == 'd') {
          ++i_;
          for (std::string& d : digits()) members.push_back(std::move(d));
          continue;
        }
        if (e == 'D' || e == 's' || e == 'S' || e == 'w' || e == 'W') {
          ++i_;
          large = true;
          continue;
        }
        if (e == 'p' || e == 'P') {
          skipProperty();
          large = true;
          continue;
        }
        std::optional<std::string> c = escapedChar();
        if (!c) return fail();
        one = *c;
      } else {
        one = codePoint();
      }
      if (failed_) return unknown();
      // A range "a-z"; a "-" before the closing "]" is itself a member.
      if (at('-') && i_ + 1 < p_.size() && p_[i_ + 1] != ']') {
        ++i_;
        std::string hi;
        if (p_[i_] == '\\') {
          ++i_;
          std::optional<std::string> c = escapedChar();
          if (!c) return fail();
          hi = *c;
        } else {
          hi = codePoint();
        }
        if (failed_) return unknown();
        const char32_t a = base::utf8::DecodeAt(one, 0).rune, b = base::utf8::DecodeAt(hi, 0).rune;
        if (b < a) return fail();
        if (b - a >= kClassCap) {
          large = true;
          continue;
        }
        for (char32_t r = a; r <= b; ++r) {
          std::string s;
          base::utf8::Append(s, r);
          members.push_back(std::move(s));
        }
        continue;
      }
      members.push_back(std::move(one));
    }
    if (negated || large) return unknown();
    sortUnique(members);
    // Letters each present in both cases read as their lower case.
    bool pairs = !members.empty();
    for (const std::string& m : members) {
      const char c = m.size() == 1 ? m[0] : '\0';
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      pairs = pairs && letter && std::binary_search(members.begin(), members.end(), std::string(1, static_cast<char>(c ^ 0x20)));
    }
    if (pairs) {
      std::vector<std::string> lower;
      for (const std::string& m : members) lower.push_back(std::string(1, static_cast<char>(m[0] | 0x20)));
      sortUnique(lower);
      members = std::move(lower);
      fold_ = true;
    }
    if (members.size() > kClassCap) return unknown();
    return exactly(std::move(members));
  }

  piece group() {
    ++i_;  // "("
    if (at('?')) {
      ++i_;
      if (at(':')) {
        ++i_;
      } else if (at('P') || at('<')) {
        if (at('P')) ++i_;
        if (!at('<')) return fail();
        const size_t end = p_.find('>', i_);
        if (end == std::string_view::npos) return fail();
        i_ = end + 1;
      } else {
        // Flags, for the rest of the enclosing group or for this one.
        while (i_ < p_.size() && p_[i_] != ')' && p_[i_] != ':') {
          const char f = p_[i_++];
          if (f == 'i') fold_ = true;
          if (f != 'i' && f != 'm' && f != 's' && f != 'U' && f != '-') return fail();
        }
        if (i_ >= p_.size()) return fail();
        if (p_[i_++] == ')') return empty();
      }
    }
    piece inner = alternation();
    if (failed_ || !at(')')) return fail();
    ++i_;
    return inner;
  }

  piece atom() {
    const char c = p_[i_];
    switch (c) {
      case '(':
        return group();
      case '[':
        return charClass();
      case '.':
        ++i_;
        return unknown();
      case '^':
      case '$':
        ++i_;
        return empty();
      case '\\':
        return escape();
      case '*':
      case '+':
      case '?':
        return fail();
      case '{': {
        int min = 0, max = 0;
        if (counted(min, max)) return fail();  // a count with nothing before it
        ++i_;
        return exactly({"{"});
      }
      default:
        return exactly({codePoint()});
    }
  }

  std::string_view p_;
  size_t i_ = 0;
  bool failed_ = false;
  bool fold_ = false;
};

}  // namespace

requiredLiterals readRequiredLiterals(std::string_view pattern, bool ignoreCase) {
  reader r(pattern);
  std::optional<piece> all = r.read();
  if (!all) return {};
  piece need = required(std::move(*all));
  requiredLiterals out;
  out.fold = ignoreCase || r.folds();
  for (std::string& s : need.texts) {
    // Folded, only ASCII is compared: letters beyond it fold to forms of
    // other bytes.
    if (out.fold) s = hintText(s, true);
    if (s.empty()) return {};  // a match may hold none of them
  }
  // A long literal stands for its rarest stretch of a few bytes (the match
  // holds that stretch too): the shared automaton then keeps few states.
  constexpr size_t kLongest = 10;
  for (std::string& t : need.texts) {
    if (t.size() <= kLongest) continue;
    size_t best = 0;
    double odds = 0;
    for (size_t i = 0; i + kLongest <= t.size(); ++i) {
      const double o = literalOdds({t.substr(i, kLongest)});
      if (i == 0 || o < odds) best = i, odds = o;
    }
    t = t.substr(best, kLongest);
  }
  minimize(need.texts);
  out.literals = std::move(need.texts);
  return out;
}

}  // namespace rules

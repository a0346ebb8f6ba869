#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/kinds.h"

namespace rules {

std::string foundMessage(std::string_view message, std::string_view found) {
  return base::Sprintf("%s (found %q)", message, found);
}

std::string withCase(bool ignoreCase, std::string_view pattern) {
  if (!ignoreCase) return std::string(pattern);
  std::string out = "(?i)";
  out.append(pattern);
  return out;
}

namespace {

std::u32string lettersOf(std::string_view s) {
  std::u32string out;
  for (char32_t r : base::utf8::Decode(s)) {
    if (base::unicode::IsLetter(r)) out.push_back(r);
  }
  return out;
}

}  // namespace

bool quotedWords::leaveAlone(std::string_view found, std::string_view replacement) {
  if (lettersOf(found) == lettersOf(replacement)) return false;
  if (!ready_) {
    quoted_ = quotedOffsets(text_);
    ready_ = true;
  }
  if (quoted_.empty() || found.data() < text_.data()) return false;
  const int64_t start = found.data() - text_.data();
  for (int64_t b = start; b < start + int64_t(found.size()); ++b) {
    if (quoted_.count(b)) return true;
  }
  return false;
}

namespace {

// "\b" is the ASCII boundary, so "an" matches inside "podrían". A pattern
// that opens (closes) with "\b" asks for a word edge there, and a letter of
// any script on that side means there is none.
struct edgeTest {
  bool front = false;
  bool back = false;

  explicit edgeTest(std::string_view pattern) {
    if (pattern.starts_with("(?i)")) pattern.remove_prefix(4);
    front = pattern.starts_with("\\b");
    back = pattern.size() >= 2 && pattern.ends_with("\\b") &&
           (pattern.size() < 3 || pattern[pattern.size() - 3] != '\\');
  }

  // True when the match [start, end) of `text` sits inside a longer word.
  bool insideWord(std::string_view text, size_t start, size_t end) const {
    if (front && start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0x80) {
      size_t b = start - 1;
      while (b > 0 && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) --b;
      if (base::unicode::IsLetter(base::utf8::Decode(text.substr(b, start - b)).front())) return true;
    }
    if (back && end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
      size_t e = end + 1;
      while (e < text.size() && (static_cast<unsigned char>(text[e]) & 0xC0) == 0x80) ++e;
      if (base::unicode::IsLetter(base::utf8::Decode(text.substr(end, e - end)).front())) return true;
    }
    return false;
  }
};

}  // namespace

void forEachGroup(std::string_view text, const base::Regex& re, int64_t group,
                  const std::function<void(const groupHit&)>& fn, bool allGroups) {
  if (text.empty() || group < 0 || group > re.NumGroups()) return;
  runeCounter rc(text);
  const edgeTest edges(re.pattern());
  auto report = [&](std::span<const base::ByteSpan> groups) {
    if (edges.insideWord(text, groups[0].start, groups[0].end)) return;
    const base::ByteSpan& g = groups[static_cast<size_t>(group)];
    if (!g.matched() || g.start >= g.end) return;
    // Groups of successive matches start no earlier than the previous
    // group ended, so one forward walk serves every conversion.
    int64_t start = rc.at(g.start);
    groupHit h{{start, rc.at(g.end)}, text.substr(g.start, g.size()), groups};
    fn(h);
  };
  if (group == 0 && !allGroups) {
    for (const base::ByteSpan& m : re.FindAll(text)) report(std::span<const base::ByteSpan>(&m, 1));
    return;
  }
  for (const std::vector<base::ByteSpan>& m : re.FindAllSubmatch(text)) report(m);
}

namespace {

constexpr std::string_view kKelvin = "\u212A", kLongS = "\u017F";

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The longest stretch of `s` in ASCII, lower-cased, or all of `s` when
// case does not fold.
std::string hintText(std::string_view s, bool fold) {
  if (!fold) return std::string(s);
  std::string_view best;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80) ++j;
    if (j - i > best.size()) best = s.substr(i, j - i);
    i = j;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80) ++i;
  }
  std::string out(best);
  for (char& c : out) c = lowerASCII(c);
  return out;
}

}  // namespace

literalHint literalHint::ofLiteral(std::string_view literal, bool ignoreCase) {
  literalHint h;
  h.fold_ = ignoreCase;
  h.text_ = hintText(literal, ignoreCase);
  h.foldHazard_ = ignoreCase && h.text_.find_first_of("ks") != std::string::npos;
  return h;
}

literalHint literalHint::ofEntry(std::string_view entry, bool ignoreCase) {
  if (!isLiteralWords(entry)) return {};
  // The pattern lets either apostrophe stand at each apostrophe, so only
  // the stretches between them are literal.
  std::string plain;
  for (size_t i = 0; i < entry.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(entry, i);
    plain += d.rune == U'\u2019' ? std::string_view("'") : entry.substr(i, static_cast<size_t>(d.size));
    i += static_cast<size_t>(d.size);
  }
  std::string_view best;
  std::string_view rest = plain;
  while (true) {
    size_t q = rest.find('\'');
    std::string_view piece = rest.substr(0, q);
    if (piece.size() > best.size()) best = piece;
    if (q == std::string_view::npos) break;
    rest.remove_prefix(q + 1);
  }
  return ofLiteral(best, ignoreCase);
}

literalHint literalHint::ofPattern(std::string_view pattern, bool ignoreCase) {
  std::string_view p = pattern;
  if (p.starts_with("(?i)")) {
    ignoreCase = true;
    p.remove_prefix(4);
  }
  std::string best, run;
  size_t lastChar = std::string::npos;  // where the last character of `run` starts
  auto endRun = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
    lastChar = std::string::npos;
  };
  // Skips a bracketed construct opening at p[i]: a group "(...)" with its
  // nesting or a class "[...]"; false when it does not close.
  auto skipGroup = [&](size_t& i) {
    int depth = 0;
    bool inClass = false;
    for (; i < p.size(); ++i) {
      char c = p[i];
      if (c == '\\') {
        ++i;
        continue;
      }
      if (inClass) {
        if (c == ']') inClass = false;
        continue;
      }
      if (c == '[') {
        inClass = true;
        if (i + 1 < p.size() && p[i + 1] == '^') ++i;
        if (i + 1 < p.size() && p[i + 1] == ']') ++i;  // a leading "]" is literal
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) {
        ++i;
        return true;
      }
    }
    return false;
  };
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '|') return {};
    if (c == '(') {
      if (p.substr(i).starts_with("(?") && i + 2 < p.size() && p[i + 2] != ':' && p[i + 2] != 'P' &&
          p[i + 2] != '<') {
        // "(?flags)" or "(?flags:...)": a group with flags of its own is
        // skipped like any group; flags for the rest are not read.
        size_t j = i + 2;
        while (j < p.size() && p[j] != ')' && p[j] != ':') ++j;
        if (j >= p.size() || p[j] == ')') return {};
      }
      endRun();
      if (!skipGroup(i)) return {};
      continue;
    }
    if (c == '[') {
      endRun();
      size_t j = i;
      // A class alone: wrap it so that skipGroup's class reading applies.
      bool inClass = true;
      ++j;
      if (j < p.size() && p[j] == '^') ++j;
      if (j < p.size() && p[j] == ']') ++j;
      while (j < p.size() && inClass) {
        if (p[j] == '\\') {
          j += 2;
          continue;
        }
        if (p[j] == ']') inClass = false;
        ++j;
      }
      if (inClass) return {};
      i = j;
      continue;
    }
    if (c == '?' || c == '*' || c == '{') {
      // The character before is optional: out of the run.
      if (c == '{') {
        size_t j = i + 1;
        size_t digits = 0;
        bool zero = true;
        while (j < p.size() && p[j] >= '0' && p[j] <= '9') zero = zero && p[j] == '0', ++j, ++digits;
        while (j < p.size() && (p[j] == ',' || (p[j] >= '0' && p[j] <= '9'))) ++j;
        if (digits == 0 || j >= p.size() || p[j] != '}') return {};
        if (!zero) {
          // At least once: the character stays, and the run ends after it.
          endRun();
          i = j + 1;
          if (i < p.size() && p[i] == '?') ++i;
          continue;
        }
        i = j + 1;
      } else {
        ++i;
      }
      if (lastChar != std::string::npos) run.resize(lastChar);
      endRun();
      if (i < p.size() && p[i] == '?') ++i;  // a lazy form
      continue;
    }
    if (c == '+') {
      endRun();
      ++i;
      if (i < p.size() && p[i] == '?') ++i;
      continue;
    }
    if (c == '.' || c == '^' || c == '$' || c == ')' || c == ']' || c == '}') {
      endRun();
      ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= p.size()) return {};
      const char e = p[i + 1];
      if (e == 'Q' || (e >= '0' && e <= '9')) return {};  // quoting, octal codes
      const bool punct = (e >= '!' && e <= '/') || (e >= ':' && e <= '@') || (e >= '[' && e <= '`') ||
                         (e >= '{' && e <= '~');
      if (punct) {
        lastChar = run.size();
        run.push_back(e);
        i += 2;
        continue;
      }
      // \b, \B, \A, \z are zero-width; \d, \s, \w, \pL, \x41, \n and the
      // rest are not read: each ends the run.
      endRun();
      if (e == 'p' || e == 'P') {
        i += 2;
        if (i < p.size() && p[i] == '{') {
          while (i < p.size() && p[i] != '}') ++i;
          if (i >= p.size()) return {};
          ++i;
        } else {
          ++i;
        }
        continue;
      }
      if (e == 'x') return {};  // hexadecimal forms of varying length
      i += 2;
      continue;
    }
    // A plain character (a whole code point).
    size_t size = 1;
    if (static_cast<unsigned char>(c) >= 0x80) {
      base::utf8::Decoded d = base::utf8::DecodeAt(p, i);
      if (!d.valid) return {};
      size = static_cast<size_t>(d.size);
    }
    lastChar = run.size();
    run.append(p.substr(i, size));
    i += size;
  }
  endRun();
  return ofLiteral(best, ignoreCase);
}

bool literalHint::mayMatch(std::string_view text) const {
  if (text_.empty()) return true;
  if (!fold_) return text.find(text_) != std::string_view::npos;
  if (foldHazard_ && (text.find(kKelvin) != std::string_view::npos || text.find(kLongS) != std::string_view::npos)) {
    return true;
  }
  const size_t m = text_.size();
  if (text.size() < m) return false;
  const char first = text_[0];
  const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  for (size_t i = 0; i + m <= text.size(); ++i) {
    if (text[i] != first && text[i] != firstUpper) continue;
    size_t k = 1;
    while (k < m && lowerASCII(text[i + k]) == text_[k]) ++k;
    if (k == m) return true;
  }
  return false;
}

anyPattern::anyPattern(const std::vector<base::Regex>& patterns, std::vector<literalHint> hints) {
  if (patterns.empty()) return;
  s_ = std::make_shared<state>();
  s_->allHinted = hints.size() == patterns.size();
  for (const literalHint& h : hints) s_->allHinted = s_->allHinted && h.any();
  s_->hints = std::move(hints);
  if (patterns.size() < 2) return;  // one pattern is its own filter
  std::string& joined = s_->joined;
  for (const base::Regex& re : patterns) {
    if (!joined.empty()) joined.push_back('|');
    // Flags such as "(?i)" set inside a group end with it, so each
    // pattern keeps its own.
    joined += "(?:";
    joined += re.pattern();
    joined += ")";
  }
}

bool anyPattern::mayMatch(std::string_view text) const {
  if (!s_) return true;
  // Below this much text the hints, or the patterns themselves, cost less
  // than compiling the union.
  constexpr size_t kUnionAfter = 32 << 10;
  if (s_->joined.empty() || s_->seen.load(std::memory_order_relaxed) < kUnionAfter) {
    s_->seen.fetch_add(text.size(), std::memory_order_relaxed);
    if (!s_->allHinted) return true;  // each pattern then gates itself
    for (const literalHint& h : s_->hints) {
      if (h.mayMatch(text)) return true;
    }
    return false;
  }
  state& st = *s_;
  std::call_once(st.once, [&st] {
    base::Result<base::Regex> u = base::Regex::Compile(st.joined);
    if (!u.ok()) return;
    st.union_ = std::move(u).value();
    st.active = true;
  });
  return !st.active || st.union_.Match(text);
}

}  // namespace rules

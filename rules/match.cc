/*
 * Turns regex matches, which arrive as byte offsets, into code-point spans, and turns the plain
 * entries of rule files into regex patterns. matchSpans feeds offsets in ascending order to a
 * runeCounter, which remembers where its last walk stopped, while runeIndex, sliceRunes and
 * decodeRunes each walk the text on their own. On the rule side, wordPattern builds a pattern,
 * compile makes a Regex of it, and checkGroupRefs holds a group number and a template against such
 * a Regex. The last two read a per-thread flag that a live deferPatterns object sets, and do less
 * while it is on.
 */
#include "rules/match.h"

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/deferral.h"

namespace rules {

std::vector<int64_t> runeIndex(std::string_view text) {
  std::vector<int64_t> idx(text.size() + 1);
  int64_t rune = 0;
  size_t i = 0;
  while (i < text.size()) {
    // Every byte of a code point gets the same index: "éa" is three bytes and gives 0, 0, 1, then
    // 2 as the closing count. The loop moves on only because DecodeAt reports a size of at least
    // 1, also for an ill-formed byte.
    int size = base::utf8::DecodeAt(text, i).size;
    for (int k = 0; k < size; ++k) idx[i + k] = rune;
    i += size;
    ++rune;
  }
  idx[text.size()] = rune;
  return idx;
}

int64_t runeCounter::at(size_t b) {
  // The walk below only goes forward, so an offset behind the stored position has to start again
  // from zero.
  if (b < byte_) {
    byte_ = 0;
    rune_ = 0;
  }
  if (b > text_.size()) b = text_.size();
  // Step whole code points while the next one starts at or before b; a byte
  // inside a code point belongs to that code point.
  while (byte_ < b) {
    // Most text is ASCII: one byte, one code point, no decoding; eight
    // such bytes are stepped over at once.
    if (base::utf8::ASCIIWordAt(text_.substr(0, b), byte_)) {
      byte_ += 8;
      rune_ += 8;
      continue;
    }
    if (static_cast<unsigned char>(text_[byte_]) < 0x80) {
      ++byte_;
      ++rune_;
      continue;
    }
    size_t size = static_cast<size_t>(base::utf8::DecodeAt(text_, byte_).size);
    // Here b lies inside this code point, so the walk stays at its first byte. In "aé€b", at(2)
    // stops with byte_ 1 and rune_ 1, and a later at(3) goes on from there and gives 2.
    if (byte_ + size > b) break;
    byte_ += size;
    ++rune_;
  }
  return rune_;
}

std::vector<chapter::Span> matchSpans(std::string_view text, const base::Regex& re, int64_t group) {
  std::vector<chapter::Span> out;
  if (text.empty() || group < 0 || group > re.NumGroups()) return out;
  runeCounter rc(text);
  if (group == 0) {
    for (const base::ByteSpan& m : re.FindAll(text)) {
      if (!m.matched() || m.start >= m.end) continue;
      // The start is converted before the end because runeCounter wants ascending offsets; the
      // other way round, the walk could restart for each match.
      int64_t s = rc.at(m.start);
      out.push_back({s, rc.at(m.end)});
    }
    return out;
  }
  for (const std::vector<base::ByteSpan>& m : re.FindAllSubmatch(text)) {
    // The check of `group` against NumGroups at the top keeps this index in range, entry 0 being
    // the whole match.
    const base::ByteSpan& g = m[static_cast<size_t>(group)];
    if (!g.matched() || g.start >= g.end) continue;
    int64_t s = rc.at(g.start);
    out.push_back({s, rc.at(g.end)});
  }
  return out;
}

std::string matchCase(std::string_view found, std::string_view replacement) {
  if (found.empty() || replacement.empty()) return std::string(replacement);
  if (!base::unicode::IsUpper(base::utf8::DecodeAt(found, 0).rune)) return std::string(replacement);
  base::utf8::Decoded first = base::utf8::DecodeAt(replacement, 0);
  if (!first.valid) return std::string(replacement);
  std::string out;
  // The upper-case form of a letter can take more bytes in UTF-8 than the lower-case one, hence
  // the spare room.
  out.reserve(replacement.size() + 2);
  base::utf8::Append(out, base::unicode::ToUpper(first.rune));
  out.append(replacement.substr(static_cast<size_t>(first.size)));
  return out;
}

bool isLiteralWords(std::string_view text) {
  // The test for empty comes first because front() and back() are undefined on an empty view.
  if (text.empty() || text.front() == '-' || text.back() == '-') return false;
  for (size_t i = 0; i < text.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    char32_t r = d.rune;
    bool ok = d.valid && (base::unicode::IsLetter(r) || base::unicode::IsDigit(r) || r == ' ' ||
                          r == '\'' || r == '-' || r == U'\u2019');
    if (!ok) return false;
    i += static_cast<size_t>(d.size);
  }
  return true;
}

bool wordBoundaryRune(char32_t r) {
  return r == '_' || base::unicode::IsLetter(r) || base::unicode::IsDigit(r);
}

std::string wordPattern(std::string_view entry) {
  if (!isLiteralWords(entry)) return std::string(entry);
  std::string plain;
  plain.reserve(entry.size());
  for (size_t i = 0; i < entry.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(entry, i);
    // Both apostrophes are brought to one form first, so that the loop over `escaped` has a single
    // character to look for.
    if (d.rune == U'\u2019') {
      plain.push_back('\'');
    } else {
      plain.append(entry.substr(i, static_cast<size_t>(d.size)));
    }
    i += static_cast<size_t>(d.size);
  }
  std::string escaped = base::QuoteMeta(plain);
  std::string body;
  body.reserve(escaped.size() + 8);
  for (char c : escaped) {
    if (c == '\'') {
      // The class goes in after QuoteMeta has run; put in earlier, its brackets would be escaped
      // and stand for themselves.
      body += "['\u2019]";
    } else {
      body.push_back(c);
    }
  }
  // The literal has no ill-formed bytes (isLiteralWords), so decoding the
  // last code point from its lead byte is safe.
  char32_t first = base::utf8::DecodeAt(plain, 0).rune;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte. For "café", five bytes long,
  // it starts at 4, finds 0xA9 and stops at 3 on 0xC3.
  size_t last_at = plain.size() - 1;
  while (last_at > 0 && (static_cast<unsigned char>(plain[last_at]) & 0xC0) == 0x80) --last_at;
  char32_t last = base::utf8::DecodeAt(plain, last_at).rune;
  std::string out;
  if (wordBoundaryRune(first)) out += "\\b";
  out += body;
  if (wordBoundaryRune(last)) out += "\\b";
  return out;
}

namespace {

// One flag per thread: a deferPatterns object on one thread leaves compile on the others
// unchanged.
thread_local bool deferring = false;
thread_local bool shallow = false;

}  // namespace

// Keeps the value it found, so nested objects work: the inner one puts back true, the outermost
// the original value. They must end in reverse order of creation and on the thread that made them,
// as scoped locals do.
deferPatterns::deferPatterns() : previous_(deferring) { deferring = true; }
deferPatterns::~deferPatterns() { deferring = previous_; }
bool deferPatterns::active() { return deferring; }

shallowHints::shallowHints() : previous_(shallow) { shallow = true; }
shallowHints::~shallowHints() { shallow = previous_; }
bool shallowHints::active() { return shallow; }

base::Result<base::Regex> compile(std::string_view id, std::string_view pattern) {
  // While deferring, a malformed pattern is not reported here, so a caller cannot take an ok
  // result as proof that the pattern compiles.
  if (deferring) return base::Regex::Deferred(pattern);
  base::Result<base::Regex> re = base::Regex::Compile(pattern);
  if (!re.ok()) return base::Errorf("rule %s: bad pattern %q: %w", id, pattern, re.error());
  return re;
}

namespace {

bool isNameRune(const base::utf8::Decoded& d) {
  return d.valid && (d.rune == '_' || base::unicode::IsLetter(d.rune) || base::unicode::IsDigit(d.rune));
}

// Whether `name` (a reference in a template) names a group of `re`, the
// way Expand resolves it: digits only are a number, anything else a name.
bool namesGroup(const base::Regex& re, std::string_view name) {
  bool digits = true;
  for (char c : name) digits = digits && c >= '0' && c <= '9';
  if (!digits) return re.GroupIndex(name) >= 0;
  int64_t n = 0;
  for (char c : name) {
    n = n * 10 + (c - '0');
    // Leaving at the first value beyond the group count also keeps n from overflowing: with one
    // group, a reference of twenty nines ends at its first digit.
    if (n > re.NumGroups()) return false;
  }
  return true;
}

}  // namespace

base::Error checkGroupRefs(std::string_view id, const base::Regex& re, int64_t group,
                           std::string_view tmpl) {
  if (deferring) return {};  // checked when the build's tests load the files
  if (group > re.NumGroups()) {
    return base::Errorf("rule %s: group %d is beyond the pattern's %d groups", id, group, re.NumGroups());
  }
  for (size_t i = 0; i < tmpl.size();) {
    if (tmpl[i] != '$' || i + 1 >= tmpl.size()) {
      ++i;
      continue;
    }
    if (tmpl[i + 1] == '$') {
      // Both characters of "$$" are skipped together; otherwise the second "$" in "$$1" would be
      // read as the start of a reference to group 1.
      i += 2;
      continue;
    }
    std::string_view name;
    size_t next = i + 1;
    if (tmpl[i + 1] == '{') {
      size_t close = tmpl.find('}', i + 2);
      size_t j = i + 2;
      while (j < tmpl.size()) {
        base::utf8::Decoded d = base::utf8::DecodeAt(tmpl, j);
        if (!isNameRune(d)) break;
        j += static_cast<size_t>(d.size);
      }
      // Braces make a reference only when name characters fill them completely, so "${", "${}" and
      // "${a b}" all end here. Only the "$" is stepped over, which means a later "$2" inside the
      // braces is still checked.
      if (close == std::string_view::npos || j != close || close == i + 2) {
        ++i;  // not a reference: copied as it is
        continue;
      }
      name = tmpl.substr(i + 2, close - i - 2);
      next = close + 1;
    } else {
      size_t j = i + 1;
      while (j < tmpl.size()) {
        base::utf8::Decoded d = base::utf8::DecodeAt(tmpl, j);
        if (!isNameRune(d)) break;
        j += static_cast<size_t>(d.size);
      }
      if (j == i + 1) {
        ++i;
        continue;
      }
      // The name is the longest run of name characters, so "$1x" asks for a group called "1x", not
      // for group 1 followed by an x.
      name = tmpl.substr(i + 1, j - i - 1);
      next = j;
    }
    if (!namesGroup(re, name)) {
      return base::Errorf("rule %s: replacement %q names group %q, which the pattern lacks", id, tmpl, name);
    }
    i = next;
  }
  return {};
}

std::u32string decodeRunes(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is an upper bound and the string never
  // grows while it is filled.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    out.push_back(d.rune);
    i += static_cast<size_t>(d.size);
  }
  return out;
}

std::string_view sliceRunes(std::string_view text, const chapter::Span& s) {
  if (s.Start < 0 || s.End < s.Start) return {};
  size_t i = 0;
  int64_t rune = 0;
  while (i < text.size() && rune < s.Start) {
    i += static_cast<size_t>(base::utf8::DecodeAt(text, i).size);
    ++rune;
  }
  // The text ended before the span began. The same test after the second loop refuses a span that
  // runs past the end rather than cutting it short: {2, 4} on "aéb" gives an empty view.
  if (rune < s.Start) return {};
  size_t start = i;
  while (i < text.size() && rune < s.End) {
    i += static_cast<size_t>(base::utf8::DecodeAt(text, i).size);
    ++rune;
  }
  if (rune < s.End) return {};
  return text.substr(start, i - start);
}

}  // namespace rules

#include "base/unicode.h"

#include <utf8proc.h>

#include "base/utf8.h"

namespace base::unicode {

namespace {

bool IsCodePoint(char32_t r) { return r <= 0x10FFFF && !(r >= 0xD800 && r <= 0xDFFF); }

// UTF8PROC_CATEGORY_CN for values that are not code points, so every class
// below rejects them.
utf8proc_category_t Category(char32_t r) {
  if (!IsCodePoint(r)) return UTF8PROC_CATEGORY_CN;
  return utf8proc_category(static_cast<utf8proc_int32_t>(r));
}

bool InRange(utf8proc_category_t c, utf8proc_category_t lo, utf8proc_category_t hi) {
  return c >= lo && c <= hi;
}

}  // namespace

bool IsLetter(char32_t r) {
  if (r < 0x80) return (r | 0x20) >= 'a' && (r | 0x20) <= 'z';
  return InRange(Category(r), UTF8PROC_CATEGORY_LU, UTF8PROC_CATEGORY_LO);
}
bool IsUpper(char32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z';
  return Category(r) == UTF8PROC_CATEGORY_LU;
}
bool IsLower(char32_t r) {
  if (r < 0x80) return r >= 'a' && r <= 'z';
  return Category(r) == UTF8PROC_CATEGORY_LL;
}
bool IsDigit(char32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return Category(r) == UTF8PROC_CATEGORY_ND;
}
bool IsNumber(char32_t r) {
  return InRange(Category(r), UTF8PROC_CATEGORY_ND, UTF8PROC_CATEGORY_NO);
}
bool IsMark(char32_t r) {
  return InRange(Category(r), UTF8PROC_CATEGORY_MN, UTF8PROC_CATEGORY_ME);
}
bool IsPunct(char32_t r) {
  return InRange(Category(r), UTF8PROC_CATEGORY_PC, UTF8PROC_CATEGORY_PO);
}
bool IsSymbol(char32_t r) {
  return InRange(Category(r), UTF8PROC_CATEGORY_SM, UTF8PROC_CATEGORY_SO);
}
bool IsWordRune(char32_t r) {
  switch (r) {
    case U'$':
    case U'\'':
    case U'-':
    case U'_':
    case U'\u2019':
      return true;
    default:
      return IsLetter(r) || IsDigit(r);
  }
}

bool IsSpace(char32_t r) {
  switch (r) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

bool IsPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  // Categories L*, M*, N*, P*, S* are contiguous in utf8proc's numbering,
  // from Lu to So.
  return InRange(Category(r), UTF8PROC_CATEGORY_LU, UTF8PROC_CATEGORY_SO);
}

bool IsControl(char32_t r) { return Category(r) == UTF8PROC_CATEGORY_CC; }

// utf8proc maps U+00DF (sharp s) to U+1E9E under upper and title case, but
// the character database gives sharp s no simple mapping (its upper case is
// the two letters "SS"); this is the one place utf8proc departs from the
// simple mappings.
constexpr char32_t kSharpS = 0x00DF;

// ASCII letters map within ASCII and nothing else in it changes, so the
// commonest case skips the tables.
char32_t ToUpper(char32_t r) {
  if (r < 0x80) return r >= 'a' && r <= 'z' ? r - 'a' + 'A' : r;
  if (!IsCodePoint(r) || r == kSharpS) return r;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(r)));
}
char32_t ToLower(char32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z' ? r - 'A' + 'a' : r;
  if (!IsCodePoint(r)) return r;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r)));
}
char32_t ToTitle(char32_t r) {
  if (r < 0x80) return r >= 'a' && r <= 'z' ? r - 'a' + 'A' : r;
  if (!IsCodePoint(r) || r == kSharpS) return r;
  return static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(r)));
}

namespace {

template <typename Map>
std::string MapRunes(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (const unsigned char c = static_cast<unsigned char>(s[i]); c < 0x80) {
      const char32_t m = map(c);
      if (m < 0x80) {
        out.push_back(static_cast<char>(m));
      } else {
        utf8::Append(out, m);
      }
      ++i;
      continue;
    }
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    utf8::Append(out, map(d.rune));
    i += d.size;
  }
  return out;
}

}  // namespace

std::string ToLower(std::string_view s) {
  return MapRunes(s, [](char32_t r) { return ToLower(r); });
}
std::string ToUpper(std::string_view s) {
  return MapRunes(s, [](char32_t r) { return ToUpper(r); });
}

bool EqualFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const utf8::Decoded x = utf8::DecodeAt(a, i);
    const utf8::Decoded y = utf8::DecodeAt(b, j);
    i += x.size;
    j += y.size;
    // Ill-formed bytes match only the same byte: two different broken
    // texts are not the same text.
    if (!x.valid || !y.valid) {
      if (x.valid != y.valid || a[i - 1] != b[j - 1]) return false;
      continue;
    }
    if (x.rune == y.rune) continue;
    if (ToLower(x.rune) == ToLower(y.rune)) continue;
    if (ToUpper(x.rune) == ToUpper(y.rune)) continue;
    return false;
  }
  return i == a.size() && j == b.size();
}

std::string_view TrimSpace(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    utf8::Decoded d = utf8::DecodeAt(s, start);
    if (!d.valid || !IsSpace(d.rune)) break;
    start += size_t(d.size);
  }
  size_t end = s.size();
  while (end > start) {
    // The last code point starts at most three continuation bytes back.
    size_t b = end - 1;
    while (b > start && end - b < 4 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
    utf8::Decoded d = utf8::DecodeAt(s, b);
    if (!d.valid || b + size_t(d.size) != end || !IsSpace(d.rune)) break;
    end = b;
  }
  return s.substr(start, end - start);
}

}  // namespace base::unicode

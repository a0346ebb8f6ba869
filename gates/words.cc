// The gates' word tokeniser and the small text helpers the checks share.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "gates/internal/context.h"

namespace gates {

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  // Room for a word between each two spaces, so the list rarely grows.
  if (!text.empty()) out.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) + 1);
  std::string cur;
  for (size_t i = 0; i < text.size();) {
    // ASCII, most of any text, without the Unicode tables: its letters and
    // digits are the only ones below U+0080.
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      const bool lower = b >= 'a' && b <= 'z', upper = b >= 'A' && b <= 'Z', digit = b >= '0' && b <= '9';
      if (lower || upper || digit || b == '$' || b == '\'' || b == '-' || b == '_') {
        cur.push_back(static_cast<char>(upper ? b - 'A' + 'a' : b));
      } else if (!cur.empty()) {
        out.push_back(std::move(cur));
        cur.clear();
      }
      continue;
    }
    const base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    i += d.size;
    if (d.valid && base::unicode::IsWordRune(d.rune)) {
      base::utf8::Append(cur, base::unicode::ToLower(d.rune));
    } else if (!cur.empty()) {
      out.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}


std::string cutRunes(std::string_view text, size_t n) {
  if (base::utf8::Count(text) <= n) return std::string(text);
  std::string out(base::utf8::Slice(text, 0, n));
  out += "\u2026";
  return out;
}

}  // namespace gates

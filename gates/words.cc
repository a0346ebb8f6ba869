// The gates' word tokeniser and the small text helpers the checks share.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "gates/internal/context.h"

namespace gates {

namespace {

// For each ASCII byte: itself lower-cased when it belongs to a word (a
// letter, a digit, $ ' - _), else 0. Its letters and digits are the only
// ones below U+0080, so ASCII text needs no Unicode tables.
constexpr std::array<char, 128> kWordByte = [] {
  std::array<char, 128> t{};
  for (char b = 'a'; b <= 'z'; ++b) t[static_cast<size_t>(b)] = b;
  for (char b = 'A'; b <= 'Z'; ++b) t[static_cast<size_t>(b)] = static_cast<char>(b - 'A' + 'a');
  for (char b = '0'; b <= '9'; ++b) t[static_cast<size_t>(b)] = b;
  for (char b : {'$', '\'', '-', '_'}) t[static_cast<size_t>(b)] = b;
  return t;
}();

}  // namespace

void wordsInto(std::string_view text, std::vector<std::string>& out) {
  size_t n = 0;               // words read so far
  std::string* cur = nullptr;  // the word being read, none between words
  auto startWord = [&]() {
    if (n == out.size()) {
      out.emplace_back();
    } else {
      out[n].clear();
    }
    cur = &out[n];
  };
  for (size_t i = 0; i < text.size();) {
    // ASCII, most of any text, by the table.
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      const char w = kWordByte[b];
      if (w != 0) {
        if (cur == nullptr) startWord();
        cur->push_back(w);
      } else if (cur != nullptr) {
        ++n;
        cur = nullptr;
      }
      continue;
    }
    const base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    i += d.size;
    if (d.valid && base::unicode::IsWordRune(d.rune)) {
      if (cur == nullptr) startWord();
      base::utf8::Append(*cur, base::unicode::ToLower(d.rune));
    } else if (cur != nullptr) {
      ++n;
      cur = nullptr;
    }
  }
  if (cur != nullptr) ++n;
  if (out.size() > n) out.erase(out.begin() + static_cast<std::ptrdiff_t>(n), out.end());
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  // Room for a word between each two spaces, so the list rarely grows.
  if (!text.empty()) out.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) + 1);
  wordsInto(text, out);
  return out;
}

std::string cutRunes(std::string_view text, size_t n) {
  if (base::utf8::Count(text) <= n) return std::string(text);
  std::string out(base::utf8::Slice(text, 0, n));
  out += "\u2026";
  return out;
}

}  // namespace gates

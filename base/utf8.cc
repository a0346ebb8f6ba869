/*
 * Turns UTF-8 bytes into code points and back, and measures text in code points. DecodeAt is the
 * base of it: the walks call it at a byte offset and move on by the size it returns, which is at
 * least 1 anywhere before the end, so they finish on any input. Valid, Count and Advance skip
 * eight ASCII bytes at a time and fall back to DecodeAt at the first byte of 0x80 or more. Going
 * the other way, Encode, EncodeRune and Sanitize write through Append.
 */
#include "base/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace base::utf8 {

namespace {

inline bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

constexpr Decoded kBad{kReplacement, 1, false};

}  // namespace

Decoded DecodeAt(std::string_view s, size_t i) {
  // A size of 0 moves nothing forward, so a loop must test its offset against the length before
  // calling.
  if (i >= s.size()) return {kReplacement, 0, false};
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c0 = b(0);
  if (c0 < 0x80) return {c0, 1, true};
  // Each lead byte admits a narrower range for its second byte; checking it
  // here rules out overlong forms, surrogates and values above U+10FFFF
  // without decoding first.
  int len;
  // In E0 80 AF the second byte 80 is below lo = A0, so E0 alone is rejected; 80 and AF then fail
  // as leads, giving three replacements.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t r;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    len = 2;
    r = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    len = 3;
    r = c0 & 0x0F;
    if (c0 == 0xE0) lo = 0xA0;
    if (c0 == 0xED) hi = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    len = 4;
    r = c0 & 0x07;
    if (c0 == 0xF0) lo = 0x90;
    if (c0 == 0xF4) hi = 0x8F;
  } else {
    return kBad;  // stray continuation, C0/C1 (always overlong), F5..FF
  }
  // This must come before the reads below, since indexing a string_view past its end is undefined.
  if (i + len > s.size()) return kBad;
  const unsigned char c1 = b(1);
  if (c1 < lo || c1 > hi) return kBad;
  // For E2 82 AC, r goes from 0x02 to 0x82 here and to 0x20AC in the loop.
  r = (r << 6) | (c1 & 0x3F);
  for (int k = 2; k < len; ++k) {
    const unsigned char c = b(k);
    if (!IsCont(c)) return kBad;
    r = (r << 6) | (c & 0x3F);
  }
  return {r, len, true};
}

std::u32string Decode(std::string_view s) {
  std::u32string out;
  // Each step consumes at least one byte, so the byte count is an upper bound on the code points.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const Decoded d = DecodeAt(s, i);
    out.push_back(d.rune);
    i += d.size;
  }
  return out;
}

void Append(std::string& out, char32_t r) {
  // Replacing before the width is chosen sends U+FFFD down the three-byte branch, as EF BF BD.
  if ((r >= 0xD800 && r <= 0xDFFF) || r > 0x10FFFF) r = kReplacement;
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

std::string Encode(std::u32string_view runes) {
  std::string out;
  out.reserve(runes.size());
  for (char32_t r : runes) Append(out, r);
  return out;
}

std::string EncodeRune(char32_t r) {
  std::string out;
  Append(out, r);
  return out;
}

bool ASCII(std::string_view s) {
  size_t i = 0;
  while (ASCIIWordAt(s, i)) i += 8;
  // Covers the last few bytes, or the word that stopped the loop above, where the high byte is met
  // within eight steps.
  for (; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  }
  return true;
}

bool Valid(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (ASCIIWordAt(s, i)) {
      i += 8;
      continue;
    }
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = DecodeAt(s, i);
    if (!d.valid) return false;
    i += d.size;
  }
  return true;
}

std::string Sanitize(std::string_view s) {
  if (Valid(s)) return std::string(s);
  std::string out;
  // Each replacement turns one byte into three, so the spare 8 covers four of them before the
  // string has to grow.
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size();) {
    const Decoded d = DecodeAt(s, i);
    if (d.valid) {
      out.append(s.substr(i, d.size));
    } else {
      Append(out, kReplacement);
    }
    i += d.size;
  }
  return out;
}

size_t Count(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    if (ASCIIWordAt(s, i)) {
      i += 8;
      n += 8;
      continue;
    }
    i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : DecodeAt(s, i).size;
    ++n;
  }
  return n;
}

size_t Advance(std::string_view s, size_t from, size_t runes) {
  // Zero runes returns `from` unchanged. On "ab" from 0, two runes give 2, the length, and three
  // give npos.
  size_t i = from;
  while (runes > 0) {
    if (i >= s.size()) return std::string_view::npos;
    // Without the test on runes, the subtraction could wrap below zero and the walk would
    // overshoot.
    if (runes >= 8 && ASCIIWordAt(s, i)) {
      i += 8;
      runes -= 8;
      continue;
    }
    i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : DecodeAt(s, i).size;
    --runes;
  }
  return i;
}

std::string_view Slice(std::string_view s, size_t start, size_t end) {
  if (start >= end) return {};
  auto clamp = [&](size_t at) { return at == std::string_view::npos ? s.size() : at; };
  // Clamping first gives the second walk a real offset: a start past the end becomes the length,
  // and the slice is empty.
  const size_t from = clamp(Advance(s, 0, start));
  const size_t to = clamp(Advance(s, from, end - start));
  return s.substr(from, to - from);
}

OffsetMap::OffsetMap(std::string_view s) {
  starts_.reserve(s.size() + 1);
  rune_at_.resize(s.size() + 1);
  for (size_t i = 0; i < s.size();) {
    // Taken before the push, so it is this code point's own index. A one-byte then a two-byte
    // character give starts_ {0, 1, 3} and rune_at_ {0, 1, 1, 2}.
    const size_t idx = starts_.size();
    const int n = DecodeAt(s, i).size;
    starts_.push_back(i);
    for (int k = 0; k < n; ++k) rune_at_[i + k] = idx;
    i += n;
  }
  // Must run before the last push, while starts_.size() is still the number of code points.
  rune_at_[s.size()] = starts_.size();
  starts_.push_back(s.size());
}

size_t OffsetMap::ByteOf(size_t cp) const {
  // starts_ holds at least the length entry, so the subtraction cannot wrap even for empty text.
  return starts_[std::min(cp, starts_.size() - 1)];
}

size_t OffsetMap::RuneOf(size_t b) const {
  return rune_at_[std::min(b, rune_at_.size() - 1)];
}

std::string EscapeForMessage(std::string_view bytes) {
  auto hex = [](std::string& out, unsigned char c) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  };
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      if (c == '\n') out += "\\n";
      else if (c == '\t') out += "\\t";
      else if (c == '\r') out += "\\r";
      else if (c < 0x20 || c == 0x7F) hex(out, c);
      else out += char(c);
      ++i;
      continue;
    }
    const Decoded d = DecodeAt(bytes, i);
    if (!d.valid) {
      // Escapes one byte and moves on by one, so the rest of a broken sequence is looked at
      // afresh.
      hex(out, c);
      ++i;
      continue;
    }
    out.append(bytes.substr(i, d.size));
    i += d.size;
  }
  return out;
}

}  // namespace base::utf8

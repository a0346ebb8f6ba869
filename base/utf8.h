// UTF-8 decoding, encoding and code-point positions.
//
// All positions the system exposes are code points; bytes appear only
// inside. Decoding follows one rule everywhere: each ill-formed byte
// (a stray continuation byte, a truncated or overlong sequence, an encoded
// surrogate, anything above U+10FFFF) decodes as one U+FFFD and consumes
// exactly that byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace base::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t rune;  // U+FFFD when !valid
  int size;       // bytes consumed: 1 to 4; 0 only at the end of the text
  bool valid;     // false for an ill-formed byte
};

// Decodes the code point starting at byte `i` of `s`.
Decoded DecodeAt(std::string_view s, size_t i);

// The code points of `s`.
std::u32string Decode(std::string_view s);

// Appends the encoding of `r` (U+FFFD for a surrogate or a value above
// U+10FFFF).
void Append(std::string& out, char32_t r);
std::string Encode(std::u32string_view runes);
std::string EncodeRune(char32_t r);

// True when `s` is well-formed UTF-8.
bool Valid(std::string_view s);

// Whether the eight bytes from `i` of `s` are all ASCII, each a whole code
// point (false when fewer than eight remain): book text is nearly all
// ASCII, so the walks that count code points step by eight.
inline bool ASCIIWordAt(std::string_view s, size_t i) {
  if (i + 8 > s.size()) return false;
  uint64_t word;
  std::memcpy(&word, s.data() + i, 8);
  return (word & 0x8080808080808080ull) == 0;
}

// Whether every byte of `s` is ASCII: the common case, which needs no
// decoding and no check.
bool ASCII(std::string_view s);

// `s` with every ill-formed byte replaced by U+FFFD; returns a copy of `s`
// when it is already valid.
std::string Sanitize(std::string_view s);

// `bytes` quoted for a message: printable text as it is, every byte that
// is not well-formed UTF-8 and every control character as an escape
// ("\xFF", "\n"), so that a message quoting what it read stays text.
std::string EscapeForMessage(std::string_view bytes);

// The number of code points in `s` (an ill-formed byte counts as one).
size_t Count(std::string_view s);

// The byte offset `runes` code points after byte `from` of `s` (a code
// point boundary), stepping as Count steps; npos when the text ends first.
size_t Advance(std::string_view s, size_t from, size_t runes);

// The bytes of code points [start, end) of `s`. Both ends are clamped to
// the text; an empty view when start >= end.
std::string_view Slice(std::string_view s, size_t start, size_t end);

// Maps code-point indexes of one text to byte offsets and back. Built once
// per text, O(1) lookups.
class OffsetMap {
 public:
  explicit OffsetMap(std::string_view s);

  // Number of code points.
  size_t size() const { return starts_.size() - 1; }

  // Byte offset of code point `cp`; `cp == size()` gives the text's length.
  // Clamped to the text's length beyond that.
  size_t ByteOf(size_t cp) const;

  // Index of the code point that contains byte `b`; the text's length gives
  // size().
  size_t RuneOf(size_t b) const;

 private:
  std::vector<size_t> starts_;     // byte offset of each code point, then the length
  std::vector<size_t> rune_at_;    // code-point index of each byte, then size()
};

}  // namespace base::utf8

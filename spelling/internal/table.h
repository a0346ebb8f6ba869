// The word table's layout, shared by the lists built at run time and the
// generator that lays out the built-in list at build time
// (spelling/gen/wordtable.cpp), so that both hash and probe alike. Only the
// standard library: the generator links nothing of the project.
//
// The table is open addressing with linear probing over a text of words:
// each slot holds (offset << 8 | length) of a word in the text, 0 for an
// empty slot, and the slot count is a power of two at least twice the
// entries, so a probe ends soon at an empty slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace spelling::internal {

// Words of this many bytes or more do not fit a slot's length field.
constexpr size_t kMaxSlotLength = 255;

// FNV-1a: short words, and one pass over each.
inline uint64_t HashWord(std::string_view w) {
  uint64_t h = 1469598103934665603ull;
  for (char c : w) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The slot count for at most `words` entries.
inline size_t SlotsFor(size_t words) {
  size_t cap = 16;
  while (cap < 2 * (words + 1)) cap *= 2;
  return cap;
}

// Adds the word text[offset, offset + length) to the table of `count`
// slots unless it holds it already; returns whether it was added. The word
// is not empty, shorter than kMaxSlotLength, and the table has room.
inline bool InsertWord(uint64_t* slots, size_t count, const char* text, size_t offset, size_t length) {
  const std::string_view w(text + offset, length);
  const size_t mask = count - 1;
  for (size_t at = HashWord(w) & mask;; at = (at + 1) & mask) {
    const uint64_t e = slots[at];
    if (e == 0) {
      // Offset 0 with length 0 never occurs: words are not empty.
      slots[at] = static_cast<uint64_t>(offset) << 8 | length;
      return true;
    }
    if ((e & 0xFF) == length && std::string_view(text + (e >> 8), length) == w) return false;
  }
}

// Whether the table of `count` slots (a power of two, or 0) holds `w`.
inline bool FindWord(const uint64_t* slots, size_t count, const char* text, std::string_view w) {
  if (count == 0 || w.empty() || w.size() >= kMaxSlotLength) return false;
  const size_t mask = count - 1;
  for (size_t at = HashWord(w) & mask;; at = (at + 1) & mask) {
    const uint64_t e = slots[at];
    if (e == 0) return false;
    if ((e & 0xFF) == w.size() && std::string_view(text + (e >> 8), w.size()) == w) return true;
  }
}

// The built-in list as the generator lays it out: the words one a line,
// and the table over them.
struct BuiltinTable {
  const char* text;
  size_t textSize;
  const uint64_t* slots;
  size_t slotCount;
  size_t words;  // distinct entries
};

// Defined in the generated source.
extern const BuiltinTable kBuiltin;

}  // namespace spelling::internal

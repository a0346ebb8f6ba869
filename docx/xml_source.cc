#include "docx/internal/xml_source.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/format.h"
#include "base/utf8.h"

namespace docx::xml {
namespace {

// True when all eight bytes of `x` are printable ASCII (0x20 to 0x7F): a
// byte below 0x20 borrows into its own top bit, a byte from 0x80 up has it
// set already. A borrow can only flag a word that has such a byte anyway.
inline bool plainWord(uint64_t x) {
  return (((x - 0x2020202020202020ULL) | x) & 0x8080808080808080ULL) == 0;
}

// True when `in` opens as UTF-16 text: with a byte order mark, or with an
// ASCII character and a NUL byte in either order. Every XML text opens
// with "<" or white space, and a NUL byte is no XML character, so UTF-8
// text never opens so.
bool looksUTF16(std::string_view in) {
  if (in.size() < 2) return false;
  const auto a = static_cast<unsigned char>(in[0]), b = static_cast<unsigned char>(in[1]);
  if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) return true;
  return (a == 0 && b != 0 && b < 0x80) || (b == 0 && a != 0 && a < 0x80);
}

}  // namespace

Source::~Source() {
  if (buf_) pugi::get_memory_deallocation_function()(buf_);
}

base::Error Source::Load(std::string_view in) {
  if (looksUTF16(in)) return base::Errorf("the part is UTF-16; only UTF-8 parts are read");
  buf_ = static_cast<char*>(pugi::get_memory_allocation_function()(in.size() + 1));
  if (!buf_) throw std::bad_alloc();
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  size_t o = 0;
  lines_.push_back(0);
  for (size_t i = 0; i < n;) {
    // Most of a part is printable ASCII: copy it eight bytes at a time.
    uint64_t word;
    while (i + 8 <= n && (std::memcpy(&word, p + i, 8), plainWord(word))) {
      std::memcpy(buf_ + o, &word, 8);
      i += 8;
      o += 8;
    }
    if (i == n) break;
    unsigned char c = p[i];
    if (c >= 0x20 && c < 0x80) {
      buf_[o++] = char(c);
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      buf_[o++] = '\n';
      lines_.push_back(o);
      i += (c == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c == '\t') {
      buf_[o++] = '\t';
      ++i;
      continue;
    }
    const base::utf8::Decoded d = base::utf8::DecodeAt(in, i);
    if (!d.valid) return base::Errorf("line %d: ill-formed UTF-8", lines_.size());
    if (!IsXMLChar(d.rune)) return base::Errorf("line %d: character %U is not allowed in XML", lines_.size(), d.rune);
    std::memcpy(buf_ + o, p + i, size_t(d.size));
    o += size_t(d.size);
    i += size_t(d.size);
  }
  size_ = o;
  buf_[o] = '\0';
  amp_ = std::memchr(buf_, '&', o) != nullptr;
  cdataEnd_ = false;
  for (const char* q = buf_; (q = static_cast<const char*>(std::memchr(q, ']', size_t(buf_ + o - q))));) {
    if (q[1] == ']' && q[2] == '>') {  // the NUL at buf_[o] stops a match running past the end
      cdataEnd_ = true;
      break;
    }
    ++q;
  }
  return {};
}

pugi::xml_parse_result Source::ParseInto(pugi::xml_document& doc, unsigned flags) {
  char* b = buf_;
  buf_ = nullptr;
  start_ = b;
  // The terminating NUL goes in too: in fragment mode pugixml would
  // otherwise drop trailing text, such as the line break after the root.
  return doc.load_buffer_inplace_own(b, size_ + 1, flags, pugi::encoding_utf8);
}

size_t Source::LineAt(size_t offset) const {
  return size_t(std::upper_bound(lines_.begin(), lines_.end(), offset) - lines_.begin());
}

}  // namespace docx::xml

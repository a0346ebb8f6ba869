// The text of a part as the XML reader takes it in.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace docx::xml {

// True for a code point XML 1.0 allows in a document.
inline bool IsXMLChar(char32_t r) {
  return r == 0x9 || r == 0xA || r == 0xD || (r >= 0x20 && r <= 0xD7FF) || (r >= 0xE000 && r <= 0xFFFD) ||
         (r >= 0x10000 && r <= 0x10FFFF);
}

// The input as pugixml will parse it: checked to be well-formed UTF-8 of
// XML characters, with CRLF and lone CR turned into LF (before any
// character reference is decoded, so "&#13;" still gives a CR), and a map
// from byte offsets to lines for the messages. The buffer comes from
// pugixml's allocator because the document takes it over.
class Source {
 public:
  Source() = default;
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Checks and copies `in`. Errors: "the part is UTF-16; only UTF-8 parts
  // are read" (a byte order mark, or a NUL byte among the first two),
  // "line %d: ill-formed UTF-8", "line %d: character %U is not allowed in
  // XML". Throws std::bad_alloc when there is no memory for the copy.
  base::Error Load(std::string_view in);

  // Whole-text answers that let the strict pass skip its per-node
  // searches: no "&" means nothing to decode, no "]]>" nothing to refuse.
  bool HasAmpersand() const { return amp_; }
  bool HasCDATAEnd() const { return cdataEnd_; }

  // Hands the buffer to `doc`, which frees it, and parses it there with
  // `flags`.
  pugi::xml_parse_result ParseInto(pugi::xml_document& doc, unsigned flags);

  // The line of byte `offset`, counting from 1.
  size_t LineAt(size_t offset) const;

  // The line of a pointer into the parsed buffer; `fallback` when the
  // pointer lies elsewhere (a value that was already rewritten).
  size_t LineOf(const char* p, size_t fallback) const {
    if (start_ && p >= start_ && p <= start_ + size_) return LineAt(size_t(p - start_));
    return fallback;
  }

  // The line of a parsed node; 0 when pugixml does not know its offset.
  size_t LineOf(pugi::xml_node n) const {
    ptrdiff_t off = n.offset_debug();
    return off >= 0 ? LineAt(size_t(off)) : 0;
  }

 private:
  char* buf_ = nullptr;
  const char* start_ = nullptr;  // the parsed buffer, owned by the document
  size_t size_ = 0;
  std::vector<size_t> lines_;  // byte offset where each line starts
  bool amp_ = true;
  bool cdataEnd_ = true;
};

}  // namespace docx::xml

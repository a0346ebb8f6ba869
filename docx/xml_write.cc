#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "base/format.h"
#include "base/platform.h"
#include "base/utf8.h"
#include "docx/internal/nodes.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/xml_write.h"
#include "docx/internal/xml_source.h"
#include "docx/xml.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace docx::xml {
namespace {

// Bytes that Serialize copies as they are.
struct PlainTable {
  bool plain[256];
  constexpr PlainTable() : plain() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = true;
    plain[int('&')] = plain[int('<')] = plain[int('>')] = plain[int('"')] = plain[int('\'')] = false;
  }
};
constexpr PlainTable kPlain;

}  // namespace

// The output, written through a cursor into a buffer kept larger than
// what it holds: the serialiser writes millions of short names and values,
// and an append per piece cost more than the bytes. Nothing is zero-filled
// ahead of the writing. A small buffer comes from malloc and grows by
// realloc. A main part's is tens of megabytes and, once edited, may be
// twice what was read: it is a block of pages mapped generously up front,
// which costs nothing until written, so it is neither copied as it grows
// nor faulted in a small page at a time.
class textSink {
 public:
  textSink(Text& out, size_t hint) : out_(out) {
    if (hint >= kMapped) {
      // Room for the text to triple before a copy; pages never written
      // are never touched.
      remap(3 * hint);
    } else {
      reserve(std::max<size_t>(hint, 4096));
    }
    cur_ = out_.data_;
    end_ = cur_ + out_.cap_;
  }
  textSink(const textSink&) = delete;
  textSink& operator=(const textSink&) = delete;

  void put(char c) {
    if (cur_ == end_) grow(1);
    *cur_++ = c;
  }
  void put(std::string_view s) {
    if (size_t(end_ - cur_) < s.size()) grow(s.size());
    std::memcpy(cur_, s.data(), s.size());
    cur_ += s.size();
  }
  // Where the next `n` bytes go, with room for them; advance(k) then
  // keeps the first k written there. Lets a copy store whole blocks and
  // keep only what belongs to the text.
  char* room(size_t n) {
    if (size_t(end_ - cur_) < n) grow(n);
    return cur_;
  }
  void advance(size_t k) { cur_ += k; }
  // Records how much was written.
  void finish() { out_.size_ = size_t(cur_ - out_.data_); }

 private:
  static constexpr size_t kMapped = size_t(4) << 20;  // hints from here get mapped pages

  void reserve(size_t cap) {
    char* p = static_cast<char*>(std::realloc(out_.data_, cap));
    if (p == nullptr) throw std::bad_alloc();
    out_.data_ = p;
    out_.cap_ = cap;
  }
  // The text so far moved into a mapped block of `cap` bytes; malloc's
  // realloc when the system maps none.
  void remap(size_t cap) {
    const size_t used = cur_ == nullptr ? 0 : size_t(cur_ - out_.data_);
    char* p = base::platform::MapsPages() ? base::platform::MapPages(cap) : nullptr;
    if (p == nullptr) {
      if (out_.mapped_) {
        // Out of mappings: the text goes to the heap instead.
        char* h = static_cast<char*>(std::malloc(cap));
        if (h == nullptr) throw std::bad_alloc();
        std::memcpy(h, out_.data_, used);
        out_.release();
        out_.data_ = h;
        out_.cap_ = cap;
        return;
      }
      return reserve(cap);
    }
    if (used > 0) std::memcpy(p, out_.data_, used);
    out_.release();
    out_.data_ = p;
    out_.cap_ = cap;
    out_.mapped_ = true;
  }
  // Kept out of the writing calls, which it would otherwise swell past
  // what the compiler inlines: it runs a handful of times per part.
  [[gnu::noinline]] void grow(size_t more) {
    const size_t used = size_t(cur_ - out_.data_);
    const size_t cap = std::max(out_.cap_ * 2, used + more);
    if (out_.mapped_) {
      remap(cap);
    } else {
      reserve(cap);
    }
    cur_ = out_.data_ + used;
    end_ = out_.data_ + out_.cap_;
  }

  Text& out_;
  char* cur_ = nullptr;
  char* end_ = nullptr;
};

namespace {

using sink = textSink;

// The plain bytes of the NUL-terminated string from `p` on, appended to
// `out`; returns where they stop: at the first byte not in kPlain (the
// NUL is not). `end` is where the string ends, found by the first stretch
// that needs it and kept for the rest of the string.
//
// Most strings are short, and their bytes are read one at a time. Past
// sixteen plain bytes, with SSE2, the rest is taken sixteen at a time and
// stored at the cursor whole, keeping only the bytes of the stretch: each
// is read once and written once, without a test of its own. Every read
// lies inside the string.
#if defined(__SSE2__)
// The bytes of `v` escape has to look at, a bit each: the controls, every
// byte from 0x80 on and the five markup characters. Compared as signed
// bytes, "below 0x20" takes in the controls and the high bytes; '&' and
// '\'' differ only in the lowest bit.
inline unsigned stops(__m128i v) {
  __m128i s = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
  s = _mm_or_si128(s, _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8('\'')));
  s = _mm_or_si128(s, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
  s = _mm_or_si128(s, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
  s = _mm_or_si128(s, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
  return unsigned(_mm_movemask_epi8(s));
}

inline const unsigned char* copyStretch(sink& out, const unsigned char* p, const unsigned char*& end) {
  size_t k = 0;
  while (k < 16 && kPlain.plain[p[k]]) ++k;
  out.put(std::string_view(reinterpret_cast<const char*>(p), k));
  p += k;
  if (k < 16) return p;
  if (end == nullptr) end = p + std::strlen(reinterpret_cast<const char*>(p));
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned m = stops(v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.room(16)), v);
    if (m != 0) {
      const unsigned stop = unsigned(std::countr_zero(m));
      out.advance(stop);
      return p + stop;
    }
    out.advance(16);
    p += 16;
  }
  const unsigned char* run = p;
  while (kPlain.plain[*p]) ++p;
  out.put(std::string_view(reinterpret_cast<const char*>(run), size_t(p - run)));
  return p;
}
#else
inline const unsigned char* copyStretch(sink& out, const unsigned char* p, const unsigned char*&) {
  const unsigned char* run = p;
  while (kPlain.plain[*p]) ++p;
  out.put(std::string_view(reinterpret_cast<const char*>(run), size_t(p - run)));
  return p;
}
#endif

// A NUL-terminated name, copied as it is: names are short, so a few bytes
// at a time into room made for them.
inline void putName(sink& out, const char* z) {
  constexpr size_t kStep = 32;
  for (;;) {
    char* d = out.room(kStep);
    size_t k = 0;
    while (k < kStep && z[k] != 0) {
      d[k] = z[k];
      ++k;
    }
    out.advance(k);
    if (k < kStep) return;
    z += kStep;
  }
}

// In attribute values a tab, line feed or carriage return is written as a
// character reference: a reader normalises raw ones to spaces, so an
// untouched part would change content on save.
[[gnu::noinline]] void escape(sink& out, const char* s, bool inAttribute = false) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const unsigned char* end = nullptr;
  for (;;) {
    p = copyStretch(out, p, end);
    const unsigned char c = *p;
    switch (c) {
      case 0: return;
      case '&': out.put("&amp;"); ++p; break;
      case '<': out.put("&lt;"); ++p; break;
      case '>': out.put("&gt;"); ++p; break;
      case '"': out.put("&quot;"); ++p; break;
      case '\'': out.put("&apos;"); ++p; break;
      case '\t':
      case '\n':
      case '\r':
        if (inAttribute) {
          out.put(c == '\t' ? "&#x9;" : c == '\n' ? "&#xA;" : "&#xD;");
        } else {
          out.put(char(c));
        }
        ++p;
        break;
      default:
        if (c < 0x80) {
          out.put("\xEF\xBF\xBD");
          ++p;
          break;
        }
        // Two- and three-byte sequences that are always well formed and
        // XML characters (U+0080 to U+07FF, U+1000 to U+CFFF, U+E000 to
        // U+EFFF: accented letters, dashes, curly quotes) go out without
        // a decode; the rest get the full check.
        if (c >= 0xC2 && c <= 0xDF && (p[1] & 0xC0) == 0x80) {
          out.put(std::string_view(reinterpret_cast<const char*>(p), 2));
          p += 2;
          break;
        }
        if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE) && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
          out.put(std::string_view(reinterpret_cast<const char*>(p), 3));
          p += 3;
          break;
        }
        // The terminating NUL is never a continuation byte, so the
        // decoder cannot run past it; 4 is only an upper bound.
        const base::utf8::Decoded d = base::utf8::DecodeAt(std::string_view(reinterpret_cast<const char*>(p), 4), 0);
        if (!d.valid) {
          out.put("\xEF\xBF\xBD");
          ++p;
        } else {
          if (IsXMLChar(d.rune)) {
            out.put(std::string_view(reinterpret_cast<const char*>(p), size_t(d.size)));
          } else {
            out.put("\xEF\xBF\xBD");
          }
          p += d.size;
        }
    }
  }
}

// Reads the tree through NodeReader: a book's main part has millions of
// nodes and attributes, and the library's accessors are a call or two per
// field.
class Writer {
 public:
  explicit Writer(sink& out) : out_(out) {}

  base::Error Subtree(pugi::xml_node start) {
    pugi::xml_node n = start;
    for (;;) {
      const pugi::xml_node_type type = read_.type(n);
      const pugi::xml_node first = type == pugi::node_element ? read_.firstChild(n) : pugi::xml_node();
      if (auto err = open(n, type, !Null(first))) return err;
      if (!Null(first)) {
        n = first;
        continue;
      }
      for (;;) {
        if (Same(n, start)) return {};
        const pugi::xml_node next = read_.nextSibling(n);
        if (!Null(next)) {
          n = next;
          break;
        }
        n = read_.parent(n);
        close(n);
      }
    }
  }

 private:
  base::Error open(pugi::xml_node n, pugi::xml_node_type type, bool hasChildren) {
    switch (type) {
      case pugi::node_element: {
        const char* name = read_.name(n);
        if (!*name) return base::Errorf("element without a name");
        out_.put('<');
        putName(out_, name);
        if (auto err = attributes(n, true)) return err;
        if (hasChildren) {
          out_.put('>');
        } else {
          out_.put("/>");
        }
        return {};
      }
      case pugi::node_pcdata:
      case pugi::node_cdata:
        escape(out_, read_.value(n));
        return {};
      case pugi::node_comment: {
        std::string_view v = read_.value(n);
        if (v.find("--") != std::string_view::npos || (!v.empty() && v.back() == '-')) {
          return base::Errorf("comment holds \"--\" or ends in \"-\"");
        }
        out_.put("<!--");
        out_.put(v);
        out_.put("-->");
        return {};
      }
      case pugi::node_pi: {
        std::string_view v = read_.value(n);
        const char* target = read_.name(n);
        if (!*target) return base::Errorf("processing instruction without a target");
        if (v.find("?>") != std::string_view::npos) return base::Errorf("processing instruction holds \"?>\"");
        out_.put("<?");
        putName(out_, target);
        if (!v.empty()) {
          out_.put(' ');
          out_.put(v);
        }
        out_.put("?>");
        return {};
      }
      case pugi::node_declaration:
        out_.put("<?xml");
        if (auto err = attributes(n, false)) return err;
        out_.put("?>");
        return {};
      case pugi::node_doctype:
        out_.put("<!DOCTYPE ");
        out_.put(std::string_view(read_.value(n)));
        out_.put('>');
        return {};
      default:
        return {};
    }
  }

  base::Error attributes(pugi::xml_node n, bool inElement) {
    for (pugi::xml_attribute a = read_.firstAttribute(n); !Null(a); a = read_.nextAttribute(a)) {
      const char* name = read_.name(a);
      if (!*name) return base::Errorf("attribute without a name in <%s>", read_.name(n));
      out_.put(' ');
      putName(out_, name);
      out_.put("=\"");
      escape(out_, read_.value(a), inElement);
      out_.put('"');
    }
    return {};
  }

  void close(pugi::xml_node n) {
    out_.put("</");
    putName(out_, read_.name(n));
    out_.put('>');
  }

  sink& out_;
  const NodeReader read_;
};

}  // namespace

Text::Text(Text&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_), mapped_(o.mapped_) {
  o.data_ = nullptr;
  o.size_ = o.cap_ = 0;
  o.mapped_ = false;
}

Text& Text::operator=(Text&& o) noexcept {
  if (this != &o) {
    release();
    data_ = o.data_, size_ = o.size_, cap_ = o.cap_, mapped_ = o.mapped_;
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
    o.mapped_ = false;
  }
  return *this;
}

Text::~Text() { release(); }

void Text::release() {
  if (mapped_) {
    base::platform::UnmapPages(data_, cap_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = cap_ = 0;
  mapped_ = false;
}

base::Result<Text> SerializeText(const Tree& tree) {
  Text out;
  // Escaping makes the text a little longer than what was read.
  sink buf(out, tree.size_hint_ + tree.size_hint_ / 8);
  Writer w(buf);
  for (pugi::xml_node n = tree.Top().first_child(); n; n = n.next_sibling()) {
    if (tree.IsHolder(n)) continue;
    if (auto err = w.Subtree(n)) return err;
  }
  buf.finish();
  return out;
}

std::string SerializeString(const char* s, StringRole role) {
  Text out;
  {
    sink buf(out, 0);
    if (role == StringRole::name) {
      putName(buf, s);
    } else {
      escape(buf, s, role == StringRole::attribute);
    }
    buf.finish();
  }
  return std::string(out.View());
}

base::Result<std::string> Serialize(const Tree& tree) {
  base::Result<Text> text = SerializeText(tree);
  if (!text.ok()) return text.error();
  return std::string(text->View());
}

}  // namespace docx::xml

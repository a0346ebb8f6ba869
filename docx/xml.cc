#include "docx/xml.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "base/format.h"

namespace docx::xml {
namespace {

// pugixml's own escape and line-end handling stays off: it accepts bare
// "&" and undefined entities silently, so decoding is done here, strictly.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_pi | pugi::parse_comments |
                                 pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata |
                                 pugi::parse_fragment;

bool isXMLChar(char32_t r) {
  return r == 0x9 || r == 0xA || r == 0xD || (r >= 0x20 && r <= 0xD7FF) || (r >= 0xE000 && r <= 0xFFFD) ||
         (r >= 0x10000 && r <= 0x10FFFF);
}

// Memory for pugixml's trees.
//
// The tree of a book-sized part is some 40 MB of pugixml's 32 KiB pages
// (every element is a 64-byte node, every attribute 40 bytes), and a fresh
// process spent most of its Open faulting those pages in 4 KiB at a time.
// Here the pages come from large mappings that ask for transparent huge
// pages; a page freed by one tree goes to the next, and the memory goes
// back to the system once every page is free (see recycle). A very large
// block (the text a big part is parsed from) gets a mapping of its own.
// All other requests go to malloc.
//
// pugixml takes these functions process-wide. They are installed before
// the first Tree is made (useTreeMemory) and never replaced; a block that
// pugixml took from malloc before then still goes back to free.
class TreeMemory {
 public:
  static void* Allocate(size_t n) {
    if (n > kSlot / 2 && n <= kSlot) return get().slot();
    if (n >= kBig) {
      if (void* p = get().big(n)) return p;
    }
    return std::malloc(n);
  }

  static void Deallocate(void* p) {
    if (p && !get().release(p)) std::free(p);
  }

 private:
  static constexpr size_t kSlot = 32768;               // pugixml's page, its header included
  static constexpr size_t kHuge = size_t(2) << 20;     // a transparent huge page
  static constexpr size_t kChunk = size_t(32) << 20;   // one mapping of slots
  static constexpr size_t kBig = size_t(4) << 20;      // blocks this large get a mapping

  struct Chunk {
    char* base;
    size_t used;  // slots are carved in order; freed ones go to free_
  };

  // Never destroyed: a tree with static storage may be freed after
  // everything else at exit.
  static TreeMemory& get() {
    static TreeMemory* m = new TreeMemory;
    return *m;
  }

  // `len` bytes (a multiple of kHuge) at a kHuge boundary, so that the
  // kernel can back them with huge pages; null when mapping fails.
  static char* mapAligned(size_t len) {
    const size_t span = len + kHuge;
    void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(m);
    const uintptr_t start = (at + kHuge - 1) & ~(kHuge - 1);
    if (start > at) munmap(m, start - at);
    if (at + span > start + len) munmap(reinterpret_cast<void*>(start + len), at + span - (start + len));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(start), len, MADV_HUGEPAGE);  // advice only: no error matters
#endif
    return reinterpret_cast<char*>(start);
  }

  void* slot() {
    std::lock_guard<std::mutex> lock(mu_);
    if (free_) {
      void* p = free_;
      free_ = *static_cast<void**>(p);
      ++live_;
      return p;
    }
    if (chunks_.empty() || chunks_.back().used == kChunk) {
      if (chunks_.size() == chunks_.capacity()) {
        try {
          chunks_.reserve(chunks_.size() + 4);
        } catch (...) {
          return std::malloc(kSlot);
        }
      }
      char* base = mapAligned(kChunk);
      if (!base) return std::malloc(kSlot);
      chunks_.push_back({base, 0});
    }
    Chunk& c = chunks_.back();
    void* p = c.base + c.used;
    c.used += kSlot;
    ++live_;
    return p;
  }

  void* big(size_t n) {
    const size_t len = (n + kHuge - 1) & ~(kHuge - 1);
    std::lock_guard<std::mutex> lock(mu_);
    try {
      big_.reserve(big_.size() + 1);
    } catch (...) {
      return nullptr;
    }
    char* p = mapAligned(len);
    if (p) big_.emplace_back(p, len);
    return p;
  }

  // Takes back `p` when it came from here; false when it came from malloc.
  bool release(void* p) {
    std::lock_guard<std::mutex> lock(mu_);
    const char* c = static_cast<const char*>(p);
    for (const Chunk& k : chunks_) {
      if (c >= k.base && c < k.base + kChunk) {
        *static_cast<void**>(p) = free_;
        free_ = p;
        if (--live_ == 0) recycle();
        return true;
      }
    }
    for (size_t i = 0; i < big_.size(); ++i) {
      if (big_[i].first == c) {
        munmap(big_[i].first, big_[i].second);
        big_[i] = big_.back();
        big_.pop_back();
        return true;
      }
    }
    return false;
  }

  // Every slot is free: the mappings go back to the system but for the
  // first, which starts over, keeping its first huge page resident so that
  // a run of small trees, made and dropped in turn, costs no system calls.
  void recycle() {
    for (size_t i = 1; i < chunks_.size(); ++i) munmap(chunks_[i].base, kChunk);
    chunks_.resize(1);
    Chunk& first = chunks_[0];
#ifdef MADV_DONTNEED
    if (first.used > kHuge) madvise(first.base + kHuge, kChunk - kHuge, MADV_DONTNEED);
#endif
    first.used = 0;
    free_ = nullptr;
  }

  std::mutex mu_;
  std::vector<Chunk> chunks_;
  void* free_ = nullptr;  // freed slots, linked through their first word
  size_t live_ = 0;       // slots handed out and not yet freed
  std::vector<std::pair<char*, size_t>> big_;
};

void useTreeMemory() {
  static const bool installed = [] {
    pugi::set_memory_management_functions(TreeMemory::Allocate, TreeMemory::Deallocate);
    return true;
  }();
  (void)installed;
}

// True when all eight bytes of `x` are printable ASCII (0x20 to 0x7F): a
// byte below 0x20 borrows into its own top bit, a byte from 0x80 up has it
// set already. A borrow can only flag a word that has such a byte anyway.
inline bool plainWord(uint64_t x) {
  return (((x - 0x2020202020202020ULL) | x) & 0x8080808080808080ULL) == 0;
}

bool isCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the UTF-8 sequence at `p` (of at most `n` bytes). Returns its
// length, or 0 when it is ill-formed (overlong, surrogate, past U+10FFFF,
// truncated).
int decodeUTF8(const unsigned char* p, size_t n, char32_t& r) {
  unsigned char c = p[0];
  if (c < 0x80) {
    r = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    if (n < 2 || !isCont(p[1])) return 0;
    r = char32_t(c & 0x1F) << 6 | (p[1] & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !isCont(p[1]) || !isCont(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;
    if (c == 0xED && p[1] > 0x9F) return 0;
    r = char32_t(c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !isCont(p[1]) || !isCont(p[2]) || !isCont(p[3])) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;
    if (c == 0xF4 && p[1] > 0x8F) return 0;
    r = char32_t(c & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    return 4;
  }
  return 0;
}

void appendUTF8(std::string& out, char32_t r) {
  if (r < 0x80) {
    out.push_back(char(r));
  } else if (r < 0x800) {
    out.push_back(char(0xC0 | (r >> 6)));
    out.push_back(char(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(char(0xE0 | (r >> 12)));
    out.push_back(char(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(char(0x80 | (r & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (r >> 18)));
    out.push_back(char(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(char(0x80 | (r & 0x3F)));
  }
}

// The input as pugixml will parse it: checked to be well-formed UTF-8 of
// XML characters, with CRLF and lone CR turned into LF (before any
// character reference is decoded, so "&#13;" still gives a CR). The buffer
// comes from pugixml's allocator because the document takes it over.
class Source {
 public:
  ~Source() {
    if (buf_) pugi::get_memory_deallocation_function()(buf_);
  }

  base::Error Load(std::string_view in) {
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
      char32_t r = 0;
      int len = decodeUTF8(p + i, n - i, r);
      if (len == 0) return base::Errorf("line %d: ill-formed UTF-8", lines_.size());
      if (!isXMLChar(r)) return base::Errorf("line %d: character %U is not allowed in XML", lines_.size(), r);
      std::memcpy(buf_ + o, p + i, size_t(len));
      o += size_t(len);
      i += size_t(len);
    }
    size_ = o;
    buf_[o] = '\0';
    // Whole-text answers that let the strict pass skip its per-node
    // searches: no "&" means nothing to decode, no "]]>" nothing to refuse.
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

  bool HasAmpersand() const { return amp_; }
  bool HasCDATAEnd() const { return cdataEnd_; }

  // Hands the buffer to `doc`, which frees it.
  pugi::xml_parse_result ParseInto(pugi::xml_document& doc) {
    char* b = buf_;
    buf_ = nullptr;
    start_ = b;
    // The terminating NUL goes in too: in fragment mode pugixml would
    // otherwise drop trailing text, such as the line break after the root.
    return doc.load_buffer_inplace_own(b, size_ + 1, kParseFlags, pugi::encoding_utf8);
  }

  // The line of byte `offset`, counting from 1.
  size_t LineAt(size_t offset) const {
    return size_t(std::upper_bound(lines_.begin(), lines_.end(), offset) - lines_.begin());
  }

  // The line of a pointer into the parsed buffer; `fallback` when the
  // pointer lies elsewhere (a value that was already rewritten).
  size_t LineOf(const char* p, size_t fallback) const {
    if (start_ && p >= start_ && p <= start_ + size_) return LineAt(size_t(p - start_));
    return fallback;
  }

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

bool isNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_' || c == ':' || c >= 0x80;
}

// Decodes the references in `raw` into `out`. Returns the offset of a bad
// reference in `raw` and sets `why`, or returns npos.
size_t decodeRefs(std::string_view raw, std::string& out, std::string& why) {
  out.clear();
  out.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, amp - i));
    size_t j = amp + 1;
    if (j < raw.size() && raw[j] == '#') {
      ++j;
      bool hex = j < raw.size() && raw[j] == 'x';
      if (hex) ++j;
      size_t digits = j;
      char32_t v = 0;
      bool big = false;
      for (; j < raw.size(); ++j) {
        char c = raw[j];
        int d = (c >= '0' && c <= '9')                ? c - '0'
                : hex && (c >= 'a' && c <= 'f')       ? c - 'a' + 10
                : hex && (c >= 'A' && c <= 'F')       ? c - 'A' + 10
                                                      : -1;
        if (d < 0) break;
        if (!big) v = v * (hex ? 16 : 10) + char32_t(d);
        if (v > 0x10FFFF) big = true;
      }
      if (j == digits || j >= raw.size() || raw[j] != ';') {
        why = "malformed character reference";
        return amp;
      }
      if (big || !isXMLChar(v)) {
        why = base::Sprintf("character reference &%s; is not an XML character", raw.substr(amp + 1, j - amp - 1));
        return amp;
      }
      appendUTF8(out, v);
      i = j + 1;
      continue;
    }
    while (j < raw.size() && isNameByte(static_cast<unsigned char>(raw[j]))) ++j;
    std::string_view name = raw.substr(amp + 1, j - amp - 1);
    if (name.empty() || j >= raw.size() || raw[j] != ';') {
      why = "\"&\" not followed by an entity or character reference (write &amp;)";
      return amp;
    }
    if (name == "amp") {
      out.push_back('&');
    } else if (name == "lt") {
      out.push_back('<');
    } else if (name == "gt") {
      out.push_back('>');
    } else if (name == "quot") {
      out.push_back('"');
    } else if (name == "apos") {
      out.push_back('\'');
    } else {
      why = base::Sprintf("undefined entity &%s;", name);
      return amp;
    }
    i = j + 1;
  }
  return std::string_view::npos;
}

bool isBlank(const char* s) {
  for (; *s; ++s) {
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  }
  return true;
}

bool asciiEqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The checks and decoding pugixml leaves undone.
class Strict {
 public:
  explicit Strict(const Source& src) : src_(src), amp_(src.HasAmpersand()), cdataEnd_(src.HasCDATAEnd()) {}

  base::Error Run(pugi::xml_node top) {
    int roots = 0;
    bool doctype = false;
    for (pugi::xml_node n = top.first_child(); n; n = n.next_sibling()) {
      switch (n.type()) {
        case pugi::node_declaration:
          if (n != top.first_child()) return at(n, "XML declaration not at the start of the document");
          if (auto err = declaration(n)) return err;
          break;
        case pugi::node_doctype:
          if (roots > 0) return at(n, "document type declaration after the root element");
          if (doctype) return at(n, "second document type declaration");
          doctype = true;
          break;
        case pugi::node_pcdata:
          if (!isBlank(n.value())) return at(n, "text outside the root element");
          break;
        case pugi::node_cdata:
          return at(n, "CDATA section outside the root element");
        case pugi::node_comment:
          if (auto err = comment(n)) return err;
          break;
        case pugi::node_element:
          if (++roots > 1) return at(n, base::Sprintf("second root element <%s>", n.name()));
          if (auto err = subtree(n)) return err;
          break;
        default:
          break;
      }
    }
    return {};
  }

 private:
  base::Error at(pugi::xml_node n, std::string_view why) const {
    return base::Errorf("line %d: %s", src_.LineOf(n), why);
  }
  base::Error atLine(size_t line, std::string_view why) const {
    return base::Errorf("line %d: %s", line, why);
  }

  base::Error declaration(pugi::xml_node n) {
    static const char* const kOrder[] = {"version", "encoding", "standalone"};
    size_t next = 0;
    bool version = false;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      std::string_view name = a.name(), value = a.value();
      size_t k = next;
      while (k < 3 && name != kOrder[k]) ++k;
      if (k == 3) return at(n, base::Sprintf("XML declaration: unexpected %s", name));
      next = k + 1;
      if (k == 0) {
        version = true;
        bool ok = value.size() > 2 && value.substr(0, 2) == "1." &&
                  std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!ok) return at(n, base::Sprintf("XML declaration: version %q is not supported", value));
      } else if (k == 1) {
        if (!asciiEqualFold(value, "UTF-8")) {
          return at(n, base::Sprintf("XML declaration: encoding %q is not supported (only UTF-8)", value));
        }
      } else if (value != "yes" && value != "no") {
        return at(n, base::Sprintf("XML declaration: standalone %q is not yes or no", value));
      }
      if (value.find_first_of("\"<&") != std::string_view::npos) {
        return at(n, "XML declaration: malformed value");
      }
    }
    if (!version) return at(n, "XML declaration without a version");
    return {};
  }

  base::Error comment(pugi::xml_node n) {
    std::string_view v = n.value();
    if (v.find("--") != std::string_view::npos || (!v.empty() && v.back() == '-')) {
      return at(n, "\"--\" inside a comment");
    }
    return {};
  }

  base::Error element(pugi::xml_node n) {
    size_t count = 0;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      ++count;
      const char* raw = a.value();
      if (std::strchr(raw, '<')) {
        return atLine(src_.LineOf(raw, src_.LineOf(n)),
                      base::Sprintf("\"<\" in the value of attribute %s", a.name()));
      }
      if (amp_ && std::strchr(raw, '&')) {
        std::string why;
        size_t bad = decodeRefs(raw, scratch_, why);
        if (bad != std::string_view::npos) return atLine(src_.LineOf(raw + bad, src_.LineOf(n)), why);
        a.set_value(scratch_.data(), scratch_.size());
      }
    }
    if (count < 2) return {};
    if (count <= 16) {
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
          if (std::strcmp(a.name(), b.name()) == 0) {
            return at(n, base::Sprintf("attribute %s repeated in <%s>", a.name(), n.name()));
          }
        }
      }
      return {};
    }
    std::vector<std::string_view> names;
    names.reserve(count);
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) names.emplace_back(a.name());
    std::sort(names.begin(), names.end());
    auto dup = std::adjacent_find(names.begin(), names.end());
    if (dup != names.end()) {
      return at(n, base::Sprintf("attribute %s repeated in <%s>", *dup, n.name()));
    }
    return {};
  }

  base::Error text(pugi::xml_node n) {
    const char* raw = n.value();
    if (const char* end = cdataEnd_ ? std::strstr(raw, "]]>") : nullptr) {
      return atLine(src_.LineOf(end, src_.LineOf(n)), "\"]]>\" in text");
    }
    if (amp_ && std::strchr(raw, '&')) {
      std::string why;
      size_t bad = decodeRefs(raw, scratch_, why);
      if (bad != std::string_view::npos) return atLine(src_.LineOf(raw + bad, src_.LineOf(n)), why);
      n.set_value(scratch_.data(), scratch_.size());
    }
    return {};
  }

  // Checks and decodes every node of the root's subtree, without recursion.
  base::Error subtree(pugi::xml_node root) {
    pugi::xml_node n = root;
    int depth = 1;
    for (;;) {
      switch (n.type()) {
        case pugi::node_element:
          if (depth > kMaxDepth) return at(n, base::Sprintf("elements nested deeper than %d levels", kMaxDepth));
          if (auto err = element(n)) return err;
          break;
        case pugi::node_pcdata:
          if (auto err = text(n)) return err;
          break;
        case pugi::node_cdata: {
          // A CDATA section is plain character data from here on.
          pugi::xml_node parent = n.parent();
          pugi::xml_node t = parent.insert_child_before(pugi::node_pcdata, n);
          t.set_value(n.value());
          parent.remove_child(n);
          n = t;
          break;
        }
        case pugi::node_comment:
          if (auto err = comment(n)) return err;
          break;
        case pugi::node_doctype:
          return at(n, "document type declaration inside an element");
        default:
          break;
      }
      if (n.type() == pugi::node_element && n.first_child()) {
        n = n.first_child();
        ++depth;
        continue;
      }
      while (n != root && !n.next_sibling()) {
        n = n.parent();
        --depth;
      }
      if (n == root) return {};
      n = n.next_sibling();
    }
  }

  const Source& src_;
  const bool amp_;       // the text holds an "&" somewhere
  const bool cdataEnd_;  // the text holds a "]]>" somewhere
  std::string scratch_;
};

std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = char(s[0] - 'A' + 'a');
  return s;
}

// Bytes that Serialize copies as they are.
struct PlainTable {
  bool plain[256];
  constexpr PlainTable() : plain() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = true;
    plain[int('&')] = plain[int('<')] = plain[int('>')] = plain[int('"')] = plain[int('\'')] = false;
  }
};
constexpr PlainTable kPlain;

void escape(std::string& out, const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const unsigned char* run = p;
  auto flush = [&] {
    out.append(reinterpret_cast<const char*>(run), size_t(p - run));
  };
  while (*p) {
    if (kPlain.plain[*p]) {
      ++p;
      continue;
    }
    flush();
    unsigned char c = *p;
    switch (c) {
      case '&': out += "&amp;"; ++p; break;
      case '<': out += "&lt;"; ++p; break;
      case '>': out += "&gt;"; ++p; break;
      case '"': out += "&quot;"; ++p; break;
      case '\'': out += "&apos;"; ++p; break;
      case '\t':
      case '\n':
      case '\r': out.push_back(char(c)); ++p; break;
      default:
        if (c < 0x80) {
          out += "\xEF\xBF\xBD";
          ++p;
          break;
        }
        // The terminating NUL is never a continuation byte, so the
        // decoder cannot run past it; 4 is only an upper bound.
        char32_t r = 0;
        int len = decodeUTF8(p, 4, r);
        if (len == 0) {
          out += "\xEF\xBF\xBD";
          ++p;
        } else {
          if (isXMLChar(r)) {
            out.append(reinterpret_cast<const char*>(p), size_t(len));
          } else {
            out += "\xEF\xBF\xBD";
          }
          p += len;
        }
    }
    run = p;
  }
  flush();
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  base::Error Subtree(pugi::xml_node start) {
    pugi::xml_node n = start;
    for (;;) {
      if (auto err = open(n)) return err;
      if (n.type() == pugi::node_element && n.first_child()) {
        n = n.first_child();
        continue;
      }
      while (n != start && !n.next_sibling()) {
        n = n.parent();
        close(n);
      }
      if (n == start) return {};
      n = n.next_sibling();
    }
  }

 private:
  base::Error open(pugi::xml_node n) {
    switch (n.type()) {
      case pugi::node_element: {
        if (!*n.name()) return base::Errorf("element without a name");
        out_ += '<';
        out_ += n.name();
        if (auto err = attributes(n)) return err;
        out_ += n.first_child() ? ">" : "/>";
        return {};
      }
      case pugi::node_pcdata:
      case pugi::node_cdata:
        escape(out_, n.value());
        return {};
      case pugi::node_comment: {
        std::string_view v = n.value();
        if (v.find("--") != std::string_view::npos || (!v.empty() && v.back() == '-')) {
          return base::Errorf("comment holds \"--\" or ends in \"-\"");
        }
        out_ += "<!--";
        out_ += v;
        out_ += "-->";
        return {};
      }
      case pugi::node_pi: {
        std::string_view v = n.value();
        if (!*n.name()) return base::Errorf("processing instruction without a target");
        if (v.find("?>") != std::string_view::npos) return base::Errorf("processing instruction holds \"?>\"");
        out_ += "<?";
        out_ += n.name();
        if (!v.empty()) {
          out_ += ' ';
          out_ += v;
        }
        out_ += "?>";
        return {};
      }
      case pugi::node_declaration:
        out_ += "<?xml";
        if (auto err = attributes(n)) return err;
        out_ += "?>";
        return {};
      case pugi::node_doctype:
        out_ += "<!DOCTYPE ";
        out_ += n.value();
        out_ += '>';
        return {};
      default:
        return {};
    }
  }

  base::Error attributes(pugi::xml_node n) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      if (!*a.name()) return base::Errorf("attribute without a name in <%s>", n.name());
      out_ += ' ';
      out_ += a.name();
      out_ += "=\"";
      escape(out_, a.value());
      out_ += '"';
    }
    return {};
  }

  void close(pugi::xml_node n) {
    out_ += "</";
    out_ += n.name();
    out_ += '>';
  }

  std::string& out_;
};

// `name` is exactly prefix ":" local (or local alone for an empty prefix).
bool nameIs(const char* name, std::string_view prefix, std::string_view local) {
  if (!prefix.empty()) {
    if (std::strncmp(name, prefix.data(), prefix.size()) != 0 || name[prefix.size()] != ':') return false;
    name += prefix.size() + 1;
  }
  return std::strncmp(name, local.data(), local.size()) == 0 && name[local.size()] == '\0';
}

}  // namespace

Tree::Tree() : doc_((useTreeMemory(), std::make_unique<pugi::xml_document>())) {}
Tree::~Tree() = default;
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;

pugi::xml_node Tree::Root() const {
  for (pugi::xml_node n = doc_->first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && n != holder_) return n;
  }
  return {};
}

bool Tree::Remove(pugi::xml_node node) {
  if (!node || node == holder_ || node.type() == pugi::node_document ||
      node.type() == pugi::node_declaration || node.type() == pugi::node_doctype) {
    return false;
  }
  if (node.root() != doc_->root()) return false;
  if (!holder_) holder_ = doc_->append_child(pugi::node_element);
  return bool(holder_.append_move(node));
}

base::Result<Tree> Parse(std::string_view bytes) {
  useTreeMemory();
  Source src;
  if (auto err = src.Load(bytes)) return err;
  Tree tree;
  pugi::xml_parse_result r = src.ParseInto(*tree.doc_);
  if (!r) {
    size_t line = src.LineAt(r.offset > 0 ? size_t(r.offset) : 0);
    return base::Errorf("line %d: %s", line, lowerFirst(r.description()));
  }
  if (auto err = Strict(src).Run(tree.Top())) return err;
  tree.size_hint_ = bytes.size();
  return tree;
}

base::Result<std::string> Serialize(const Tree& tree) {
  std::string out;
  // Escaping makes the text a little longer than what was read.
  out.reserve(tree.size_hint_ + tree.size_hint_ / 8);
  Writer w(out);
  for (pugi::xml_node n = tree.Top().first_child(); n; n = n.next_sibling()) {
    if (tree.IsHolder(n)) continue;
    if (auto err = w.Subtree(n)) return err;
  }
  return out;
}

Tree NewPart(std::string_view root_name) {
  Tree t;
  pugi::xml_node top = t.Top();
  pugi::xml_node decl = top.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  decl.append_attribute("standalone") = "yes";
  top.append_child(std::string(root_name).c_str());
  return t;
}

pugi::xml_node Next(pugi::xml_node node, pugi::xml_node scope, bool enter) {
  if (!node) return {};
  if (enter && node.first_child()) return node.first_child();
  while (node && node != scope) {
    if (pugi::xml_node s = node.next_sibling()) return s;
    node = node.parent();
  }
  return {};
}

QName SplitName(std::string_view qualified) {
  size_t colon = qualified.find(':');
  if (colon == std::string_view::npos) return {{}, qualified};
  return {qualified.substr(0, colon), qualified.substr(colon + 1)};
}

bool Is(pugi::xml_node node, std::string_view prefix, std::string_view local) {
  return node.type() == pugi::node_element && nameIs(node.name(), prefix, local);
}

pugi::xml_attribute FindAttr(pugi::xml_node node, std::string_view prefix, std::string_view key) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (nameIs(a.name(), prefix, key)) return a;
  }
  return {};
}

pugi::xml_node Child(pugi::xml_node node, std::string_view prefix, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (Is(c, prefix, local)) return c;
  }
  return {};
}

std::string MainPrefix(pugi::xml_node root) {
  for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    if (name.size() > 6 && name.substr(0, 6) == "xmlns:" && a.value() == kMainNamespace) {
      return std::string(name.substr(6));
    }
  }
  return "w";
}

std::string_view Prefixed::attr(pugi::xml_node node, std::string_view key) const {
  return FindAttr(node, prefix_, key).value();
}

std::string Prefixed::name(std::string_view local) const {
  if (prefix_.empty()) return std::string(local);
  std::string s;
  s.reserve(prefix_.size() + 1 + local.size());
  s += prefix_;
  s += ':';
  s += local;
  return s;
}

}  // namespace docx::xml

#include "docx/paragraph.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/textmap.h"

namespace docx {
namespace {

constexpr char32_t kObject = 0xFFFC;

// Walk flags, inherited by everything below the element that sets them.
constexpr uint8_t kIns = 1;
constexpr uint8_t kDel = 2;
constexpr uint8_t kProt = 4;

inline bool isWhite(char32_t r) {
  if (r < 0x80) return r == ' ' || (r >= 0x09 && r <= 0x0D);
  return base::unicode::IsSpace(r);
}

inline bool isClauseMark(char32_t r) { return r == '!' || r == ',' || r == '.' || r == ';' || r == '?'; }

// ASCII-case-insensitive substring test; enough for an ASCII needle, since
// no non-ASCII letter lower-cases to an ASCII one of "strong".
bool containsFold(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

struct WalkContext {
  WalkContext(xml::Prefixed w, const Document* doc) : w(std::move(w)), doc(doc) {}
  xml::Prefixed w;
  const Document* doc;
  std::string fonts;  // scratch for the joined face names of a run
  // The runs of a paragraph mostly share a character style: the last one
  // and whether it is code spare a pattern match per run.
  std::string lastStyle;
  bool lastCode = false;
  bool haveStyle = false;
};

// isMonospaceFont, remembering the last answer: the runs of a document
// mostly name the same faces, and the test lower-cases and allocates. The
// answer depends on the text alone, so keeping it is safe.
bool monospace(const std::string& fonts) {
  thread_local std::string last;
  thread_local bool lastMono = false;
  thread_local bool have = false;
  if (!have || fonts != last) {
    last = fonts;
    lastMono = isMonospaceFont(fonts);
    have = true;
  }
  return lastMono;
}

// The properties of a run that protection and boldness read: the first
// w:rFonts, w:rStyle and w:b among its w:rPr's children, found in one pass
// (each as ChildUnder would find it).
struct runProps {
  pugi::xml_node fonts, style, b;
};

runProps propsOf(pugi::xml_node rPr, std::string_view prefix) {
  runProps out;
  if (xml::Null(rPr)) return out;
  for (pugi::xml_node c = rPr.first_child(); !xml::Null(c); c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const xml::Local l = xml::LocalUnder(c.name(), prefix);
    if (l.null()) continue;
    if (l == "rFonts") {
      if (xml::Null(out.fonts)) out.fonts = c;
    } else if (l == "rStyle") {
      if (xml::Null(out.style)) out.style = c;
    } else if (l == "b") {
      if (xml::Null(out.b)) out.b = c;
    }
  }
  return out;
}

// Protection by the run's own properties: a monospace face protects; a
// face or theme font that is not monospace decides against it before the
// character style is consulted.
bool runIsProtected(const runProps& rp, WalkContext& ctx) {
  if (pugi::xml_node fonts = rp.fonts) {
    ctx.fonts.assign(ctx.w.attr(fonts, "ascii"));
    ctx.fonts += ' ';
    ctx.fonts += ctx.w.attr(fonts, "hAnsi");
    if (monospace(ctx.fonts)) return true;
    if (!xml::IsBlank(ctx.fonts) || !ctx.w.attr(fonts, "asciiTheme").empty() || !ctx.w.attr(fonts, "hAnsiTheme").empty()) {
      return false;
    }
  }
  if (pugi::xml_node style = rp.style) {
    std::string_view id = ctx.w.attr(style, "val");
    if (!ctx.haveStyle || id != ctx.lastStyle) {
      ctx.lastStyle.assign(id);
      ctx.lastCode = (ctx.doc && wdoc(*ctx.doc).isCodeStyle(ctx.lastStyle)) || IsCodeStyleName(id);
      ctx.haveStyle = true;
    }
    return ctx.lastCode;
  }
  return false;
}

bool runIsBold(const runProps& rp, const WalkContext& ctx) {
  if (pugi::xml_node b = rp.b) {
    std::string_view v = ctx.w.attr(b, "val");
    return !(v == "0" || v == "off" || v == "false");
  }
  if (pugi::xml_node style = rp.style) {
    return containsFold(ctx.w.attr(style, "val"), "strong");
  }
  return false;
}

// Each code point of `s` to `sink.add`, `off` counting them within their
// w:t or w:delText.
template <class Sink>
void addEach(Sink& sink, std::string_view s, pugi::xml_node run, pugi::xml_node container, pugi::xml_node child,
             int64_t& off, uint8_t flags, bool prot, bool bold) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t r;
    if (b < 0x80) {
      r = b;
      ++i;
    } else {
      auto dec = base::utf8::DecodeAt(s, i);
      r = dec.rune;
      i += size_t(dec.size);
    }
    sink.add(r, run, container, child, off++, flags, prot, bold);
  }
}

// The entries of one run. `sink.add(ch, run, container, child, off, flags,
// protected, bold)` receives each; `sink.text(s, ..., off, ...)` receives
// the character data of a w:t or w:delText whole (addEach splits it).
template <class Sink>
void runRunes(pugi::xml_node run, pugi::xml_node container, uint8_t flags, WalkContext& ctx, Sink& sink) {
  const std::string_view prefix = ctx.w.prefix();
  const runProps rp = propsOf(xml::ChildUnder(run, prefix, "rPr"), prefix);
  const bool prot = (flags & kProt) || runIsProtected(rp, ctx);
  const bool bold = runIsBold(rp, ctx);
  for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const xml::Local local = xml::LocalUnder(c.name(), prefix);
    if (local.null()) continue;
    if (local == "t" || local == "delText") {
      int64_t off = 0;
      for (pugi::xml_node d = c.first_child(); d; d = d.next_sibling()) {
        const pugi::xml_node_type type = d.type();
        if (type == pugi::node_comment) continue;
        if (type != pugi::node_pcdata && type != pugi::node_cdata) break;
        sink.text(d.value(), run, container, c, off, flags, prot, bold);
      }
    } else if (local == "drawing" || local == "object" || local == "pict") {
      sink.add(kObject, run, container, c, 0, flags, true, false);
    } else if (local == "tab") {
      sink.add(U'\t', run, container, c, 0, flags, true, bold);
    } else if (local == "br" || local == "cr") {
      sink.add(U'\n', run, container, c, 0, flags, true, bold);
    }
  }
}

// The entries of a paragraph in document order, nested paragraphs left
// out. Iterative: a paragraph's content may nest deeply.
template <class Sink>
void walkRunes(pugi::xml_node p, WalkContext& ctx, Sink& sink) {
  struct Frame {
    pugi::xml_node parent;
    pugi::xml_node next;
    uint8_t flags;
  };
  const std::string_view prefix = ctx.w.prefix();
  std::vector<Frame> stack;
  stack.reserve(8);
  stack.push_back({p, p.first_child(), 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    const pugi::xml_node n = f.next;
    if (!n) {
      stack.pop_back();
      continue;
    }
    f.next = n.next_sibling();
    if (n.type() != pugi::node_element) continue;
    const uint8_t flags = f.flags;
    const pugi::xml_node parent = f.parent;
    const char* name = n.name();
    const xml::Local local = xml::LocalUnder(name, prefix);
    if (!local.null()) {
      if (local == "p") continue;
      if (local == "r") {
        runRunes(n, parent, flags, ctx, sink);
        continue;
      }
      uint8_t add = 0;
      if (local == "ins" || local == "moveTo") {
        add = kIns;
      } else if (local == "del" || local == "moveFrom") {
        add = kDel;
      } else if (local == "hyperlink" || local == "fldSimple") {
        add = kProt;
      }
      if (add) {
        stack.push_back({n, n.first_child(), uint8_t(flags | add)});
        continue;
      }
    }
    const xml::Local any = xml::AnyLocal(name);
    if (any == "oMath" || any == "oMathPara") {
      sink.add(kObject, n, parent, n, 0, flags, true, false);
      continue;
    }
    stack.push_back({n, n.first_child(), flags});
  }
}

// Turns the kept characters, fed in order, into the view, collapsing white
// space as they come. `Entry` is whatever the caller needs to know about a
// character; `emit(entry, ch)` receives each view character with the entry
// it stands for (a space stands for its stretch's first character).
//
// A stretch of white space becomes one space, except before anything has
// been emitted, at the end, and before a clause mark that either ends the
// text or is followed by a character that closesClauseBefore. Deciding the
// last needs the character after the mark, so the mark waits for it.
template <class Entry, class Emit>
class Collapser {
 public:
  explicit Collapser(Emit emit) : emit_(std::move(emit)) {}

  void feed(const Entry& e, char32_t c) {
    if (markWaits_) {
      markWaits_ = false;
      if (!closesClauseBefore(c)) emit_(white_, U' ');
      emit_(mark_, markCh_);
    }
    if (isWhite(c)) {
      if (any_ && !whiteWaits_) {
        whiteWaits_ = true;
        white_ = e;
      }
      return;
    }
    if (whiteWaits_) {
      whiteWaits_ = false;
      if (isClauseMark(c)) {
        markWaits_ = true;
        mark_ = e;
        markCh_ = c;
        return;
      }
      emit_(white_, U' ');
    }
    emit_(e, c);
    any_ = true;
  }

  // Feeds the characters of `s`, for an Emit that writes UTF-8 to `out`
  // and an Entry that carries nothing. Where the collapser would only pass
  // characters through, they go to `out` in one piece: once a character
  // that is neither white space nor a clause mark is fed, nothing waits,
  // so the characters after it that are not white space, and a single
  // space before one that is neither white space nor a clause mark, come
  // out exactly as they are.
  void feedText(std::string_view s, std::string& out) {
    feedTextAs(s, Entry{}, [&out](const Entry&, const char* p, size_t len) { out.append(p, len); });
  }

  // feedText for characters that all stand for `e`: `bulk(e, p, len)`
  // receives each stretch that passes through whole (ASCII, so one code
  // point a byte; possibly empty), `emit` the rest.
  template <class Bulk>
  void feedTextAs(std::string_view s, const Entry& e, Bulk&& bulk) {
    feedStretches<false>(s, e, bulk);
  }

  // feedTextAs for characters whose entries count up from `first`, the
  // k-th code point of `s` standing for first + k (an integral Entry):
  // `bulk(e, p, len)` receives each non-empty stretch that passes through
  // whole, e being the entry of its first character.
  template <class Bulk>
  void feedTextCounting(std::string_view s, Entry first, Bulk&& bulk) {
    feedStretches<true>(s, first, bulk);
  }

  // The walk of both: each character is fed, and after a character that
  // is neither white space nor a clause mark the stretch that cannot wait
  // goes to `bulk` whole.
  template <bool Counting, class Bulk>
  void feedStretches(std::string_view s, Entry e, Bulk&& bulk) {
    auto plain = [](unsigned char b) { return b > 0x20 && b < 0x80; };
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
      const unsigned char b = static_cast<unsigned char>(s[i]);
      if (b >= 0x80) {
        auto dec = base::utf8::DecodeAt(s, i);
        feed(e, dec.rune);
        if constexpr (Counting) ++e;
        i += size_t(dec.size);
        continue;
      }
      feed(e, char32_t(b));
      if constexpr (Counting) ++e;
      ++i;
      if (!plain(b) || isClauseMark(char32_t(b))) continue;
      size_t j = i;
      for (;;) {
        if (j < n && plain(static_cast<unsigned char>(s[j]))) {
          ++j;
        } else if (j + 1 < n && s[j] == ' ' && plain(static_cast<unsigned char>(s[j + 1])) &&
                   !isClauseMark(char32_t(s[j + 1]))) {
          j += 2;
        } else {
          break;
        }
      }
      if constexpr (Counting) {
        if (j > i) bulk(e, s.data() + i, j - i);
        e += Entry(j - i);
      } else {
        bulk(e, s.data() + i, j - i);
      }
      i = j;
    }
  }

  // The end of the text: a waiting mark closes up; a waiting space goes.
  void finish() {
    if (markWaits_) emit_(mark_, markCh_);
    markWaits_ = whiteWaits_ = false;
  }

 private:
  Emit emit_;
  bool any_ = false;
  bool whiteWaits_ = false;
  bool markWaits_ = false;
  Entry white_{};
  Entry mark_{};
  char32_t markCh_ = 0;
};

template <class Entry, class Emit>
Collapser<Entry, Emit> collapser(Emit emit) {
  return Collapser<Entry, Emit>(std::move(emit));
}

WalkContext contextOf(const ParagraphXML& p) {
  if (p.doc) return WalkContext(wdoc(*p.doc).w(), p.doc);
  return WalkContext(xml::Prefixed("w"), nullptr);
}

// Feeds the kept (not deleted) characters of a walk to a collapser, with
// the entry `entry(ch, run, container, child, off, flags, prot, bold)` makes.
template <class C, class MakeEntry>
struct CollapseSink {
  C& c;
  MakeEntry entry;
  void add(char32_t ch, pugi::xml_node run, pugi::xml_node container, pugi::xml_node child, int64_t off, uint8_t flags,
           bool prot, bool bold) {
    if (!(flags & kDel)) c.feed(entry(ch, run, container, child, off, flags, prot, bold), ch);
  }
  void text(std::string_view s, pugi::xml_node run, pugi::xml_node container, pugi::xml_node child, int64_t& off,
            uint8_t flags, bool prot, bool bold) {
    addEach(*this, s, run, container, child, off, flags, prot, bold);
  }
};

template <class C, class MakeEntry>
void feedParagraph(const ParagraphXML& p, C& c, MakeEntry entry) {
  if (p.el) {
    WalkContext ctx = contextOf(p);
    CollapseSink<C, MakeEntry> sink{c, std::move(entry)};
    walkRunes(p.el, ctx, sink);
  }
  c.finish();
}

// Maximal stretches of view positions whose character is protected (or
// bold, with `bold`).
std::vector<Span> spansFrom(const ParagraphXML& p, bool bold) {
  std::vector<Span> out;
  int64_t open = -1;
  int64_t pos = 0;
  auto c = collapser<bool>([&](bool pass, char32_t) {
    if (pass) {
      if (open < 0) open = pos;
    } else if (open >= 0) {
      out.push_back({open, pos});
      open = -1;
    }
    ++pos;
  });
  feedParagraph(
      p, c, [bold](char32_t, pugi::xml_node, pugi::xml_node, pugi::xml_node, int64_t, uint8_t, bool prot, bool isBold) {
        return bold ? isBold : prot;
      });
  if (open >= 0) out.push_back({open, pos});
  return out;
}

}  // namespace

bool closesClauseBefore(char32_t r) {
  switch (r) {
    case U'"':
    case U'\'':
    case U')':
    case U']':
    case U'}':
    case 0x00BB:
    case 0x2019:
    case 0x201D:
      return true;
    default:
      return isWhite(r);
  }
}

std::optional<Span> textMap::rawRange(Span s) const {
  if (s.Start < 0 || s.Start >= s.End || s.End > int64_t(idx.size())) return std::nullopt;
  return Span{idx[size_t(s.Start)], idx[size_t(s.End - 1)] + 1};
}

namespace {

// buildTextMap into `m`, its storage kept, with the view's code points
// and entries only when `full`.
void mapOf(const ParagraphXML& p, bool full, textMap& m) {
  m.text.clear();
  m.runes.clear();
  m.refs.clear();
  m.raw.clear();
  m.idx.clear();
  // Room for a paragraph of ordinary length up front: the writers build a
  // map for every paragraph they change, and growing the arrays a
  // character at a time was most of the cost.
  constexpr size_t kTypical = 512;
  m.raw.reserve(kTypical);
  m.idx.reserve(kTypical);
  m.text.reserve(kTypical);
  if (full) {
    m.refs.reserve(kTypical);
    m.runes.reserve(kTypical);
  }
  // Entries are raw positions: the view copies its entries from raw.
  auto c = collapser<int64_t>([&m, full](int64_t i, char32_t ch) {
    m.idx.push_back(i);
    if (full) {
      m.runes.push_back(ch);
      m.refs.push_back(m.raw[size_t(i)]);
    }
    if (ch < 0x80) {
      m.text.push_back(char(ch));
    } else {
      base::utf8::Append(m.text, ch);
    }
  });
  // A stretch of ASCII characters the collapser passes through whole.
  auto bulk = [&m, full](int64_t first, const char* s, size_t len) {
    for (size_t k = 0; k < len; ++k) m.idx.push_back(first + int64_t(k));
    m.text.append(s, len);
    if (full) {
      for (size_t k = 0; k < len; ++k) {
        m.runes.push_back(char32_t(static_cast<unsigned char>(s[k])));
        m.refs.push_back(m.raw[size_t(first) + k]);
      }
    }
  };
  using C = decltype(c);
  using B = decltype(bulk);
  // Each kept character goes to raw, then to the collapser; the text of a
  // w:t or w:delText goes to raw whole first, so that the collapser can
  // pass its plain stretches through in one piece.
  struct Sink {
    textMap& m;
    C& col;
    B& bulk;
    static runeRef ref(char32_t ch, pugi::xml_node run, pugi::xml_node container, pugi::xml_node child,
                       int64_t off, uint8_t flags, bool prot, bool bold) {
      return runeRef{.ch = ch,
                     .inIns = (flags & kIns) != 0,
                     .inDel = false,
                     .isProtected = prot,
                     .bold = bold,
                     .run = run,
                     .container = container,
                     .child = child,
                     .off = off};
    }
    void add(char32_t ch, pugi::xml_node run, pugi::xml_node container, pugi::xml_node child, int64_t off,
             uint8_t flags, bool prot, bool bold) {
      if (flags & kDel) return;
      m.raw.push_back(ref(ch, run, container, child, off, flags, prot, bold));
      col.feed(int64_t(m.raw.size() - 1), ch);
    }
    void text(std::string_view s, pugi::xml_node run, pugi::xml_node container, pugi::xml_node child, int64_t& off,
              uint8_t flags, bool prot, bool bold) {
      if (flags & kDel) return;
      const int64_t first = int64_t(m.raw.size());
      // Room for the text's characters, growing by doubling so that a
      // paragraph of many short texts is not copied again for each.
      if (m.raw.capacity() - m.raw.size() < s.size()) {
        m.raw.reserve(std::max(2 * m.raw.capacity(), m.raw.size() + s.size()));
      }
      // The entries of one text differ only in the character and offset.
      runeRef e = ref(0, run, container, child, off, flags, prot, bold);
      for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
          e.ch = b;
          ++i;
        } else {
          auto dec = base::utf8::DecodeAt(s, i);
          e.ch = dec.rune;
          i += size_t(dec.size);
        }
        m.raw.push_back(e);
        ++e.off;
      }
      off = e.off;
      col.feedTextCounting(s, first, bulk);
    }
  };
  if (p.el) {
    WalkContext ctx = contextOf(p);
    Sink sink{m, c, bulk};
    walkRunes(p.el, ctx, sink);
  }
  c.finish();
}

}  // namespace

void buildRawMapInto(const ParagraphXML& p, textMap& m) { mapOf(p, false, m); }

textMap buildTextMap(const ParagraphXML& p) {
  textMap m;
  mapOf(p, true, m);
  return m;
}

textMap buildRawMap(const ParagraphXML& p) {
  textMap m;
  mapOf(p, false, m);
  return m;
}

std::string ParagraphXML::Text() const {
  struct None {};
  std::string out;
  out.reserve(128);
  auto c = collapser<None>([&out](None, char32_t ch) {
    if (ch < 0x80) {
      out.push_back(char(ch));
    } else {
      base::utf8::Append(out, ch);
    }
  });
  // The view alone needs no entries, so text goes to the collapser whole.
  using C = decltype(c);
  struct Sink {
    C& col;
    std::string& out;
    void add(char32_t ch, pugi::xml_node, pugi::xml_node, pugi::xml_node, int64_t, uint8_t flags, bool, bool) {
      if (!(flags & kDel)) col.feed(None{}, ch);
    }
    void text(std::string_view s, pugi::xml_node, pugi::xml_node, pugi::xml_node, int64_t&, uint8_t flags, bool,
              bool) {
      if (!(flags & kDel)) col.feedText(s, out);
    }
  };
  if (el) {
    WalkContext ctx = contextOf(*this);
    Sink sink{c, out};
    walkRunes(el, ctx, sink);
  }
  c.finish();
  return out;
}

TextSpans ParagraphXML::TextAndSpans() const {
  TextSpans out;
  out.Text.reserve(128);
  // Entries are the character's kinds; stretches that share them are
  // counted whole.
  constexpr uint8_t kP = 1, kB = 2;
  int64_t pos = 0, openP = -1, openB = -1;
  auto mark = [&](uint8_t e, int64_t len) {
    if (e & kP) {
      if (openP < 0) openP = pos;
    } else if (openP >= 0) {
      out.Protected.push_back({openP, pos});
      openP = -1;
    }
    if (e & kB) {
      if (openB < 0) openB = pos;
    } else if (openB >= 0) {
      out.Bold.push_back({openB, pos});
      openB = -1;
    }
    pos += len;
  };
  auto c = collapser<uint8_t>([&](uint8_t e, char32_t ch) {
    mark(e, 1);
    if (ch < 0x80) {
      out.Text.push_back(char(ch));
    } else {
      base::utf8::Append(out.Text, ch);
    }
  });
  auto bulk = [&](uint8_t e, const char* p, size_t len) {
    if (len == 0) return;
    mark(e, int64_t(len));
    out.Text.append(p, len);
  };
  using C = decltype(c);
  using B = decltype(bulk);
  struct Sink {
    C& col;
    B& bulk;
    static uint8_t kinds(bool prot, bool bold) { return uint8_t((prot ? kP : 0) | (bold ? kB : 0)); }
    void add(char32_t ch, pugi::xml_node, pugi::xml_node, pugi::xml_node, int64_t, uint8_t flags, bool prot,
             bool bold) {
      if (!(flags & kDel)) col.feed(kinds(prot, bold), ch);
    }
    void text(std::string_view s, pugi::xml_node, pugi::xml_node, pugi::xml_node, int64_t&, uint8_t flags, bool prot,
              bool bold) {
      if (!(flags & kDel)) col.feedTextAs(s, kinds(prot, bold), bulk);
    }
  };
  if (el) {
    WalkContext ctx = contextOf(*this);
    Sink sink{c, bulk};
    walkRunes(el, ctx, sink);
  }
  c.finish();
  if (openP >= 0) out.Protected.push_back({openP, pos});
  if (openB >= 0) out.Bold.push_back({openB, pos});
  out.Runes = pos;
  return out;
}

std::vector<Span> ParagraphXML::ProtectedSpans() const { return spansFrom(*this, false); }

std::vector<Span> ParagraphXML::BoldSpans() const { return spansFrom(*this, true); }

Classified ParagraphXML::Kind() const { return ClassifyStyle(Style); }

bool ParagraphXML::HasRevisions() const {
  if (!el) return false;
  const std::string_view prefix = doc ? std::string_view(wdoc(*doc).wPrefix()) : std::string_view("w");
  bool found = false;
  xml::WalkElements(el, [&](pugi::xml_node n) {
    const xml::Local local = xml::LocalUnder(n.name(), prefix);
    if (local.null()) return xml::Walk::enter;
    if (local == "p") return xml::Walk::skip;  // its own revisions are its own
    found = local == "ins" || local == "del" || local == "moveTo" || local == "moveFrom";
    return found ? xml::Walk::stop : xml::Walk::enter;
  });
  return found;
}

}  // namespace docx

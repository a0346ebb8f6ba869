#include "docx/paragraph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "docx/internal/document.h"
#include "docx/internal/mainnames.h"
#include "docx/internal/nodes.h"
#include "docx/internal/symfonts.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/textmap.h"

namespace docx {
namespace {

constexpr char32_t kObject = 0xFFFC;
// Shows only where a line breaks there, so never in the view.
constexpr char32_t kSoftHyphen = 0x00AD;

// Walk flags, inherited by everything below the element that sets them.
constexpr uint8_t kIns = 1;
constexpr uint8_t kDel = 2;
constexpr uint8_t kProt = 4;
// Inside a simple field's result, or (set per character by runRunes) a
// complex field's.
constexpr uint8_t kField = 8;

inline bool isWhite(char32_t r) {
  if (r < 0x80) return r == ' ' || (r >= 0x09 && r <= 0x0D);
  return base::unicode::IsSpace(r);
}

constexpr bool isClauseMark(char32_t r) { return r == '!' || r == ',' || r == '.' || r == ';' || r == '?'; }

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

// What a walk reads with: the document's main prefix, its code styles,
// and the in-place node reads (pugixml's accessors are calls into the
// library, and a walk makes several for every node).
struct WalkContext {
  // `w` outlives the walk: `prefix` views its text.
  WalkContext(const xml::Prefixed& w, const Document* doc)
      : doc(doc),
        prefix(w.prefix()),
        names(prefix),
        anyIsLocal(!prefix.empty() && prefix.find(':') == std::string_view::npos) {}

  const Document* doc;
  std::string_view prefix;
  xml::MainNames names;
  xml::NodeReader read;
  // A name under a prefix without a colon has its first colon right after
  // the prefix, so its local name whatever the prefix is the one under it.
  bool anyIsLocal;
  // Complex fields open at this point of the walk: their characters are
  // field result (or code, which makes no character), and protected.
  int64_t fields = 0;
  // The runs of a paragraph mostly share a character style: the last one
  // and whether it is code spare a pattern match per run.
  std::string lastStyle;
  bool lastCode = false;
  bool haveStyle = false;
  // Inside the base text of a ruby: a ruby within it is read as an object
  // (Word nests none), which bounds the walk's depth.
  bool inRuby = false;
};

// What a run's faces (its w:rFonts w:ascii and w:hAnsi) say: whether
// isMonospaceFont takes them, joined by a blank, and whether both are
// blank. The last pair's answer is remembered: the runs of a document
// mostly name the same faces, and the test lower-cases and allocates. The
// answer depends on the text alone, so keeping it is safe.
struct faceAnswer {
  bool mono = false;
  bool blank = false;
};

faceAnswer facesSay(std::string_view ascii, std::string_view hAnsi) {
  thread_local std::string lastAscii, lastHAnsi, joined;
  thread_local faceAnswer last;
  thread_local bool have = false;
  if (!have || ascii != lastAscii || hAnsi != lastHAnsi) {
    lastAscii.assign(ascii);
    lastHAnsi.assign(hAnsi);
    joined.assign(ascii);
    joined += ' ';
    joined += hAnsi;
    last = {isMonospaceFont(joined), xml::IsBlank(joined)};
    have = true;
  }
  return last;
}

// The properties of a run that protection and boldness read: the first
// w:rFonts, w:rStyle and w:b among its w:rPr's children, found in one pass
// (each as ChildUnder would find it).
struct runProps {
  // Null handles made in place (the library's default constructor is a call).
  pugi::xml_node fonts = xml::NodeOf(nullptr), style = xml::NodeOf(nullptr), b = xml::NodeOf(nullptr);
};

runProps propsOf(pugi::xml_node rPr, const WalkContext& ctx) {
  runProps out;
  const xml::NodeReader& read = ctx.read;
  for (pugi::xml_node c = read.firstChild(rPr); !xml::Null(c); c = read.nextSibling(c)) {
    if (!read.isElement(c)) continue;
    const xml::Local l = ctx.names.local(read.name(c));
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

// The attribute w:`key` of `n`, "" when it has none (AttrUnder, with the
// names read in place).
template <size_t N>
std::string_view attrOf(const WalkContext& ctx, pugi::xml_node n, const char (&key)[N]) {
  const xml::NodeReader& read = ctx.read;
  for (pugi::xml_attribute a = read.firstAttribute(n); !xml::Null(a); a = read.nextAttribute(a)) {
    if (ctx.names.local(read.name(a)) == key) return read.value(a);
  }
  return {};
}

// Protection by the run's own properties: a monospace face protects; a
// face or theme font that is not monospace decides against it before the
// character style is consulted.
bool runIsProtected(const runProps& rp, WalkContext& ctx) {
  if (const pugi::xml_node fonts = rp.fonts; !xml::Null(fonts)) {
    const faceAnswer faces = facesSay(attrOf(ctx, fonts, "ascii"), attrOf(ctx, fonts, "hAnsi"));
    if (faces.mono) return true;
    if (!faces.blank || !attrOf(ctx, fonts, "asciiTheme").empty() || !attrOf(ctx, fonts, "hAnsiTheme").empty()) {
      return false;
    }
  }
  if (const pugi::xml_node style = rp.style; !xml::Null(style)) {
    std::string_view id = attrOf(ctx, style, "val");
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
  if (const pugi::xml_node b = rp.b; !xml::Null(b)) {
    std::string_view v = attrOf(ctx, b, "val");
    return !(v == "0" || v == "off" || v == "false");
  }
  if (const pugi::xml_node style = rp.style; !xml::Null(style)) {
    return containsFold(attrOf(ctx, style, "val"), "strong");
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

// A field character `c` met by the walk: the count of open fields moves,
// and `sink.field(c, opens)`, where the sink has it, hears of the
// outermost field opening or closing. Every field character counts,
// deleted ones too, as the paragraph index counts them.
template <class Sink>
void fieldChar(pugi::xml_node c, WalkContext& ctx, Sink& sink) {
  const std::string_view type = attrOf(ctx, c, "fldCharType");
  if (type == "begin") {
    if (ctx.fields++ == 0) {
      if constexpr (requires { sink.field(c, true); }) sink.field(c, true);
    }
  } else if (type == "end" && ctx.fields > 0) {
    if (--ctx.fields == 0) {
      if constexpr (requires { sink.field(c, false); }) sink.field(c, false);
    }
  }
}

template <class Sink>
void rubyRunes(pugi::xml_node ruby, uint8_t flags, WalkContext& ctx, Sink& sink);

// The entries of one run. `sink.add(ch, run, container, child, off, flags,
// protected, bold)` receives each; `sink.text(s, ..., off, ...)` receives
// the character data of a w:t or w:delText whole (addEach splits it).
template <class Sink>
void runRunes(pugi::xml_node run, pugi::xml_node container, uint8_t runFlags, WalkContext& ctx, Sink& sink) {
  const xml::NodeReader& read = ctx.read;
  const xml::MainNames& names = ctx.names;
  const runProps rp = propsOf(xml::ChildNamed(read, names, run, "rPr"), ctx);
  const bool runProt = (runFlags & kProt) || runIsProtected(rp, ctx);
  const bool bold = runIsBold(rp, ctx);
  for (pugi::xml_node c = read.firstChild(run); !xml::Null(c); c = read.nextSibling(c)) {
    if (!read.isElement(c)) continue;
    const xml::Local local = names.local(read.name(c));
    if (local.null()) continue;
    // A field character may stand between two texts of one run.
    const bool prot = runProt || ctx.fields > 0;
    const uint8_t flags = ctx.fields > 0 ? uint8_t(runFlags | kField) : runFlags;
    if (local == "t" || local == "delText") {
      int64_t off = 0;
      for (pugi::xml_node d = read.firstChild(c); !xml::Null(d); d = read.nextSibling(d)) {
        const pugi::xml_node_type type = read.type(d);
        if (type == pugi::node_comment) continue;
        if (type != pugi::node_pcdata && type != pugi::node_cdata) break;
        sink.text(read.value(d), run, container, c, off, flags, prot, bold);
      }
    } else if (local == "drawing" || local == "object" || local == "pict") {
      sink.add(kObject, run, container, c, 0, flags, true, false);
    } else if (local == "noBreakHyphen") {
      // The hyphen Word prints and keeps on one line with its words.
      sink.add(U'\u2011', run, container, c, 0, flags, prot, bold);
    } else if (local == "softHyphen") {
      // Invisible, as a literal U+00AD is: in the raw characters, so that
      // writes keep it in place, and out of the view.
      sink.add(kSoftHyphen, run, container, c, 0, flags, prot, bold);
    } else if (local == "sym") {
      // A symbol font's character where it has a Unicode one, else an
      // object; a literal either way, since its face is what draws it.
      uint32_t code = 0;
      const std::string_view hex = attrOf(ctx, c, "char");
      bool ok = !hex.empty() && hex.size() <= 6;
      for (char h : hex) {
        int d = -1;
        if (h >= '0' && h <= '9') {
          d = h - '0';
        } else if (h >= 'a' && h <= 'f') {
          d = h - 'a' + 10;
        } else if (h >= 'A' && h <= 'F') {
          d = h - 'A' + 10;
        }
        if (d < 0) ok = false;
        code = code * 16 + uint32_t(d < 0 ? 0 : d);
      }
      const char32_t ch = ok ? SymbolCharacter(attrOf(ctx, c, "font"), code) : 0;
      sink.add(ch ? ch : kObject, run, container, c, 0, flags, true, bold);
    } else if (local == "ruby") {
      rubyRunes(c, flags, ctx, sink);
    } else if (local == "tab" || local == "ptab") {
      // A positional tab is a tab, wherever it aligns to.
      sink.add(U'\t', run, container, c, 0, flags, true, bold);
    } else if (local == "br" || local == "cr") {
      sink.add(U'\n', run, container, c, 0, flags, true, bold);
    } else if (local == "fldChar") {
      fieldChar(c, ctx, sink);
    } else if constexpr (requires { sink.anchor(std::string_view(), c, ctx); }) {
      // A note or comment reference stands between two characters.
      if (!(runFlags & kDel) &&
          (local == "footnoteReference" || local == "endnoteReference" || local == "commentReference")) {
        sink.anchor(std::string_view(local.s), c, ctx);
      }
    }
  }
}

// The elements a walk is inside of, with their flags: kept in place for
// the usual few levels, in the heap only past them.
class frameStack {
 public:
  struct Frame {
    pugi::xml_node_struct* parent;
    pugi::xml_node_struct* next;
    uint8_t flags;
  };

  bool empty() const { return size_ == 0; }
  Frame& back() { return size_ <= kInPlace ? inPlace_[size_ - 1] : more_.back(); }
  void push(const Frame& f) {
    if (size_ < kInPlace) {
      inPlace_[size_] = f;
    } else {
      more_.push_back(f);
    }
    ++size_;
  }
  void pop() {
    if (size_ > kInPlace) more_.pop_back();
    --size_;
  }

 private:
  static constexpr size_t kInPlace = 16;
  Frame inPlace_[kInPlace];
  std::vector<Frame> more_;
  size_t size_ = 0;
};

// The entries of a paragraph in document order, nested paragraphs left
// out. Iterative: a paragraph's content may nest deeply.
template <class Sink>
void walkRunes(pugi::xml_node p, WalkContext& ctx, Sink& sink, uint8_t flags0 = 0) {
  const xml::NodeReader& read = ctx.read;
  const xml::MainNames& names = ctx.names;
  frameStack stack;
  stack.push({xml::Handle(p), xml::Handle(read.firstChild(p)), flags0});
  while (!stack.empty()) {
    frameStack::Frame& f = stack.back();
    const pugi::xml_node n = xml::NodeOf(f.next);
    if (xml::Null(n)) {
      stack.pop();
      continue;
    }
    f.next = xml::Handle(read.nextSibling(n));
    if (!read.isElement(n)) continue;
    const uint8_t flags = f.flags;
    const pugi::xml_node parent = xml::NodeOf(f.parent);
    const char* name = read.name(n);
    const xml::Local local = names.local(name);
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
      } else if (local == "hyperlink") {
        add = kProt;
      } else if (local == "fldSimple") {
        add = kProt | kField;
      }
      if (add) {
        stack.push({xml::Handle(n), xml::Handle(read.firstChild(n)), uint8_t(flags | add)});
        continue;
      }
      if constexpr (requires { sink.anchor(std::string_view(), n, ctx); }) {
        if (local == "bookmarkStart" || local == "bookmarkEnd" || local == "commentRangeStart" ||
            local == "commentRangeEnd") {
          if (!(flags & kDel)) sink.anchor(std::string_view(local.s), n, ctx);
          continue;
        }
      }
    }
    const xml::Local any = !local.null() && ctx.anyIsLocal ? local : xml::AnyLocal(name);
    if (any == "oMath" || any == "oMathPara") {
      sink.add(kObject, n, parent, n, 0, flags, true, false);
      continue;
    }
    stack.push({xml::Handle(n), xml::Handle(read.firstChild(n)), flags});
  }
}

// A ruby inside a run: its base text is read, protected, so that no write
// retypes the ruby and loses its guide; the guide itself (w:rt) is not
// part of the sentence and is left out.
template <class Sink>
void rubyRunes(pugi::xml_node ruby, uint8_t flags, WalkContext& ctx, Sink& sink) {
  const pugi::xml_node base = xml::ChildNamed(ctx.read, ctx.names, ruby, "rubyBase");
  if (xml::Null(base)) return;
  if (ctx.inRuby) {
    sink.add(kObject, ruby, ruby.parent(), ruby, 0, flags, true, false);
    return;
  }
  ctx.inRuby = true;
  walkRunes(base, ctx, sink, uint8_t(flags | kProt));
  ctx.inRuby = false;
}

// A byte that is a printable ASCII character other than the space.
constexpr bool plainByte(unsigned char b) { return b > 0x20 && b < 0x80; }

// Per byte, whether it is plainByte and not a clause mark: what may follow
// a space that passes through.
constexpr auto kWordByte = [] {
  std::array<bool, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = plainByte(static_cast<unsigned char>(b)) && !isClauseMark(char32_t(b));
  return t;
}();
inline bool wordByte(char c) { return kWordByte[static_cast<unsigned char>(c)]; }

// Per byte of the eight in `x` (first byte lowest), its top bit set when
// the byte is plainByte. Exact per byte: no carry crosses into the next.
constexpr uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull, kLows = 0x7F7F7F7F7F7F7F7Full;
inline uint64_t plainBytes(uint64_t x) { return ((x & kLows) + (0x80 - 0x21) * kOnes) & ~x & kTops; }

// The end of the stretch from byte `i` of `s` that white space collapsing
// passes through unchanged: plain bytes, and single spaces each followed
// by a plain byte that is not a clause mark.
size_t passesThrough(std::string_view s, size_t i) {
  const char* p = s.data();
  const size_t n = s.size();
  if constexpr (std::endian::native == std::endian::little) {
    // Words pass eight bytes at a time; each byte that is not plain is
    // looked at alone. A block is read only with a byte after it, which
    // a space at its end needs.
    while (i + 9 <= n) {
      uint64_t x;
      std::memcpy(&x, p + i, 8);
      const uint64_t stop = plainBytes(x) ^ kTops;
      if (stop == 0) {
        i += 8;
        continue;
      }
      i += size_t(std::countr_zero(stop) / 8);
      if (p[i] != ' ' || !wordByte(p[i + 1])) return i;
      i += 2;
    }
  }
  for (;;) {
    if (i < n && plainByte(static_cast<unsigned char>(p[i]))) {
      ++i;
    } else if (i + 1 < n && p[i] == ' ' && wordByte(p[i + 1])) {
      i += 2;
    } else {
      return i;
    }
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
    if (c == kSoftHyphen) return;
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
      if (!plainByte(b) || isClauseMark(char32_t(b))) continue;
      const size_t j = passesThrough(s, i);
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
  static const xml::Prefixed kDefault("w");
  WalkContext ctx(p.doc ? wdoc(*p.doc).w() : kDefault, p.doc);
  ctx.fields = std::max<int64_t>(0, p.openFields);
  return ctx;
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
  if (!xml::Null(p.el)) {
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

// True when every byte of `s` is ASCII.
inline bool isASCII(std::string_view s) {
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// The raw entries of an ASCII text, made as they are read: `first` is its
// entry for the text's first character, and the k-th stands for byte k.
// Random access, so that a vector's range insert sizes once and
// constructs each entry in place.
class asciiEntries {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = runeRef;
  using difference_type = std::ptrdiff_t;
  using pointer = const runeRef*;
  using reference = runeRef;

  asciiEntries(const runeRef& first, const char* text, difference_type k) : first_(first), text_(text), k_(k) {}

  runeRef operator*() const {
    runeRef r = first_;
    r.ch = static_cast<unsigned char>(text_[k_]);
    r.off += k_;
    return r;
  }
  runeRef operator[](difference_type d) const { return *(*this + d); }
  asciiEntries& operator++() { ++k_; return *this; }
  asciiEntries operator++(int) { asciiEntries t = *this; ++k_; return t; }
  asciiEntries& operator--() { --k_; return *this; }
  asciiEntries operator--(int) { asciiEntries t = *this; --k_; return t; }
  asciiEntries& operator+=(difference_type d) { k_ += d; return *this; }
  asciiEntries& operator-=(difference_type d) { k_ -= d; return *this; }
  friend asciiEntries operator+(asciiEntries a, difference_type d) { return a += d; }
  friend asciiEntries operator+(difference_type d, asciiEntries a) { return a += d; }
  friend asciiEntries operator-(asciiEntries a, difference_type d) { return a -= d; }
  friend difference_type operator-(const asciiEntries& a, const asciiEntries& b) { return a.k_ - b.k_; }
  friend bool operator==(const asciiEntries& a, const asciiEntries& b) { return a.k_ == b.k_; }
  friend auto operator<=>(const asciiEntries& a, const asciiEntries& b) { return a.k_ <=> b.k_; }

 private:
  runeRef first_;
  const char* text_;
  difference_type k_;
};

// buildTextMap into `m`, its storage kept, with the view's code points
// and entries only when `full`.
void mapOf(const ParagraphXML& p, bool full, textMap& m) {
  m.text.clear();
  m.runes.clear();
  m.refs.clear();
  m.raw.clear();
  m.idx.clear();
  m.fields.clear();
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
    const size_t at = m.idx.size();
    m.idx.resize(at + len);
    int64_t* idx = m.idx.data() + at;
    for (size_t k = 0; k < len; ++k) idx[k] = first + int64_t(k);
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
      const size_t first = m.raw.size();
      const runeRef e = ref(0, run, container, child, off, flags, prot, bold);
      if (isASCII(s)) {
        // Sized once and each entry made in place.
        m.raw.insert(m.raw.end(), asciiEntries(e, s.data(), 0), asciiEntries(e, s.data(), std::ptrdiff_t(s.size())));
        off += int64_t(s.size());
      } else {
        runeRef r = e;
        for (size_t i = 0; i < s.size();) {
          const unsigned char b = static_cast<unsigned char>(s[i]);
          if (b < 0x80) {
            r.ch = b;
            ++i;
          } else {
            auto dec = base::utf8::DecodeAt(s, i);
            r.ch = dec.rune;
            i += size_t(dec.size);
          }
          m.raw.push_back(r);
          ++r.off;
        }
        off = r.off;
      }
      col.feedTextCounting(s, int64_t(first), bulk);
    }
    // The outermost fields, by the raw characters of their results.
    void field(pugi::xml_node fldChar, bool opens) {
      if (opens) {
        m.fields.push_back({.begin = fldChar, .end = {}, .from = int64_t(m.raw.size()), .to = -1});
      } else if (!m.fields.empty() && m.fields.back().to < 0) {
        m.fields.back().end = fldChar;
        m.fields.back().to = int64_t(m.raw.size());
      }
    }
  };
  if (!xml::Null(p.el)) {
    WalkContext ctx = contextOf(p);
    if (ctx.fields > 0) m.fields.push_back({.begin = {}, .end = {}, .from = 0, .to = -1});
    Sink sink{m, c, bulk};
    walkRunes(p.el, ctx, sink);
  }
  if (!m.fields.empty() && m.fields.back().to < 0) m.fields.back().to = int64_t(m.raw.size());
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
  if (!xml::Null(el)) {
    WalkContext ctx = contextOf(*this);
    Sink sink{c, out};
    walkRunes(el, ctx, sink);
  }
  c.finish();
  return out;
}

TextSpans ParagraphXML::TextAndSpans() const {
  // Built in storage kept from call to call, then copied out at its size:
  // the views of a whole book are kept together, and growing each in
  // steps allocated and copied it several times and left room unused.
  thread_local TextSpans work;
  TextSpans& out = work;
  out.Text.clear();
  out.Protected.clear();
  out.Bold.clear();
  out.FieldResults.clear();
  // Entries are the character's kinds; stretches that share them are
  // counted whole.
  constexpr uint8_t kP = 1, kB = 2, kF = 4;
  int64_t pos = 0, openP = -1, openB = -1, openF = -1;
  auto mark = [&](uint8_t e, int64_t len) {
    if (e & kF) {
      if (openF < 0) openF = pos;
    } else if (openF >= 0) {
      out.FieldResults.push_back({openF, pos});
      openF = -1;
    }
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
  out.Marks.clear();
  // Ranges opened in this paragraph and not yet closed: the mark they
  // become, by the w:id their end names.
  std::vector<std::pair<std::string, Mark>> open;
  // Comments whose range this paragraph opens or closes: their reference
  // adds nothing.
  std::vector<std::string> ranged;
  auto anchor = [&](std::string_view local, pugi::xml_node n, WalkContext& ctx) {
    const std::string id(attrOf(ctx, n, "id"));
    if (local == "footnoteReference" || local == "endnoteReference") {
      out.Marks.push_back({local == "footnoteReference" ? "footnote" : "endnote", id, {pos, pos}});
    } else if (local == "commentReference") {
      if (std::find(ranged.begin(), ranged.end(), id) == ranged.end()) out.Marks.push_back({"comment", id, {pos, pos}});
    } else if (local == "bookmarkStart") {
      const std::string name(attrOf(ctx, n, "name"));
      // Word's cursor position at the last save stands on nothing.
      if (name != "_GoBack") open.push_back({"b" + id, Mark{"bookmark", name, {pos, pos}}});
    } else if (local == "commentRangeStart") {
      ranged.push_back(id);
      open.push_back({"c" + id, Mark{"comment", id, {pos, pos}}});
    } else {
      const bool comment = local == "commentRangeEnd";
      if (comment) ranged.push_back(id);
      const std::string key = (comment ? "c" : "b") + id;
      auto it = std::find_if(open.begin(), open.end(), [&](const auto& o) { return o.first == key; });
      if (it != open.end()) {
        it->second.At.End = pos;
        out.Marks.push_back(std::move(it->second));
        open.erase(it);
      } else if (comment) {
        // Opened in an earlier paragraph: it stands on this one's text up to here.
        out.Marks.push_back({"comment", id, {0, pos}});
      }
      // A bookmark's name is on its start alone; one opened earlier is left
      // to the paragraph that names it.
    }
  };
  using C = decltype(c);
  using B = decltype(bulk);
  using A = decltype(anchor);
  struct Sink {
    C& col;
    B& bulk;
    A& onAnchor;
    void anchor(std::string_view local, pugi::xml_node n, WalkContext& ctx) { onAnchor(local, n, ctx); }
    static uint8_t kinds(uint8_t flags, bool prot, bool bold) {
      return uint8_t((prot ? kP : 0) | (bold ? kB : 0) | ((flags & kField) ? kF : 0));
    }
    void add(char32_t ch, pugi::xml_node, pugi::xml_node, pugi::xml_node, int64_t, uint8_t flags, bool prot,
             bool bold) {
      if (!(flags & kDel)) col.feed(kinds(flags, prot, bold), ch);
    }
    void text(std::string_view s, pugi::xml_node, pugi::xml_node, pugi::xml_node, int64_t&, uint8_t flags, bool prot,
              bool bold) {
      if (!(flags & kDel)) col.feedTextAs(s, kinds(flags, prot, bold), bulk);
    }
  };
  if (!xml::Null(el)) {
    WalkContext ctx = contextOf(*this);
    Sink sink{c, bulk, anchor};
    walkRunes(el, ctx, sink);
  }
  c.finish();
  // A range that runs on into a later paragraph stands on the rest of this one.
  for (auto& [key, m] : open) {
    m.At.End = pos;
    out.Marks.push_back(std::move(m));
  }
  // A range opened where white space waits to be written starts after it;
  // it covers the words, not the spaces around them.
  if (std::any_of(out.Marks.begin(), out.Marks.end(), [](const Mark& m) { return m.At.Start < m.At.End; })) {
    const std::u32string runes = base::utf8::Decode(out.Text);
    for (Mark& m : out.Marks) {
      if (m.At.Start >= m.At.End) continue;
      while (m.At.Start < m.At.End && isWhite(runes[size_t(m.At.Start)])) ++m.At.Start;
      while (m.At.End > m.At.Start && isWhite(runes[size_t(m.At.End - 1)])) --m.At.End;
    }
  }
  std::stable_sort(out.Marks.begin(), out.Marks.end(),
                   [](const Mark& a, const Mark& b) { return a.At.Start < b.At.Start; });
  if (openP >= 0) out.Protected.push_back({openP, pos});
  if (openB >= 0) out.Bold.push_back({openB, pos});
  if (openF >= 0) out.FieldResults.push_back({openF, pos});
  TextSpans view{.Text = out.Text,
                 .Runes = pos,
                 .Protected = out.Protected,
                 .Bold = out.Bold,
                 .FieldResults = out.FieldResults,
                 .Marks = out.Marks};
  // A very long paragraph's room is not kept.
  constexpr size_t kKeep = 1 << 16;
  if (out.Text.capacity() > kKeep) out.Text = std::string();
  if (out.Protected.capacity() + out.Bold.capacity() > kKeep / sizeof(Span)) {
    out.Protected = std::vector<Span>();
    out.Bold = std::vector<Span>();
  }
  return view;
}

std::vector<Span> ParagraphXML::ProtectedSpans() const { return spansFrom(*this, false); }

std::vector<Span> ParagraphXML::BoldSpans() const { return spansFrom(*this, true); }

Classified ParagraphXML::Kind() const { return ClassifyStyle(Style); }

bool ParagraphXML::HasRevisions() const {
  if (xml::Null(el)) return false;
  // Read in place: the document-wide question asks it of every paragraph.
  const xml::NodeReader read;
  const xml::MainNames names(doc ? std::string_view(wdoc(*doc).wPrefix()) : std::string_view("w"));
  pugi::xml_node n = read.firstChild(el);
  while (!xml::Null(n)) {
    bool enter = false;
    if (read.isElement(n)) {
      const xml::Local local = names.local(read.name(n));
      if (local == "ins" || local == "del" || local == "moveTo" || local == "moveFrom") return true;
      enter = !(local == "p");  // a nested paragraph's revisions are its own
    }
    n = read.next(n, el, enter);
  }
  return false;
}

}  // namespace docx

#include "docx/redline.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <cstring>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/document.h"
#include "docx/hunks.h"
#include "docx/internal/shadow.h"
#include "docx/internal/document.h"
#include "docx/internal/mainnames.h"
#include "docx/internal/nodes.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/textmap.h"
#include "docx/formats.h"

namespace docx {

namespace {

// base::utf8::Append, the ASCII case inline: rebuilt runs copy their text
// a character at a time.
inline void appendRune(std::string& s, char32_t r) {
  if (r < 0x80) {
    s.push_back(char(r));
  } else {
    base::utf8::Append(s, r);
  }
}

// Appends the characters [a, b) to `s`, the ASCII ones a byte each
// without a check per byte of room.
void appendText(std::string& s, const runeRef* a, const runeRef* b) {
  const size_t at = s.size();
  s.resize(at + size_t(b - a));
  char* out = s.data() + at;
  for (; a < b && a->ch < 0x80; ++a) *out++ = char(a->ch);
  s.resize(size_t(out - s.data()));
  for (; a < b; ++a) appendRune(s, a->ch);
}

bool isTextChild(const xml::NodeReader& read, pugi::xml_node c) {
  const xml::Local l = xml::AnyLocal(read.name(c));
  return l == "t" || l == "delText";
}

// The qualified names the writers here make, kept for the prefix they
// were made for: a batch makes hundreds of thousands of these nodes.
struct wordNames {
  std::string prefix, r, t, delText, rPr, ins, del, id, author, date;
};

const wordNames& namesFor(const wordDocument& wd) {
  thread_local wordNames k;
  if (k.r.empty() || k.prefix != wd.wPrefix()) {
    const xml::Prefixed& w = wd.w();
    k = wordNames{wd.wPrefix(), w.name("r"), w.name("t"), w.name("delText"), w.name("rPr"), w.name("ins"),
                  w.name("del"), w.name("id"), w.name("author"), w.name("date")};
  }
  return k;
}

// formatRevisionDate of the instant asked for last, kept and lent rather
// than copied: every element of a run carries the same one.
const std::string& revisionDateText(std::chrono::system_clock::time_point t) {
  const auto secs = std::chrono::floor<std::chrono::seconds>(t);
  thread_local std::chrono::sys_seconds lastAt{};
  thread_local std::string last;
  if (last.empty() || secs != lastAt) {
    last = formatRevisionDate(secs);
    lastAt = secs;
  }
  return last;
}

// Where a new node is made: in front of `next` when that is set, else as
// the last child of `parent`; with neither, unplaced.
struct spot {
  pugi::xml_node parent, next;
};

// Puts `n`, made unplaced, at `at`.
void placeAt(spot at, pugi::xml_node n) {
  if (xml::Null(at.parent)) return;
  if (xml::Null(at.next)) {
    at.parent.append_move(n);
  } else {
    at.parent.insert_move_before(n, at.next);
  }
}

// The nodes a batch makes over and over, parsed once into the main tree:
// copies of parsed nodes share the template's names and values, where a
// node made by name allocates its own copy of each. Copies are made in
// `box`, which stands among the removed nodes, until they are placed.
class nodeTemplates {
 public:
  // Parses the templates for `o`'s stamp; false (and every node made by
  // name instead) when the tree does not read back exactly as meant.
  bool prepare(Document& d, const RedlineOptions& o) {
    wordDocument& wd = wdoc(d);
    const wordNames& k = namesFor(wd);
    const std::string& date = revisionDateText(o.Date);
    // The author as setting its text writes it: up to a NUL.
    const xml::Attr stamp[3] = {{k.id, "0"}, {k.author, o.Author.c_str()}, {k.date, date.c_str()}};
    const std::string attrs = xml::AttrsText(stamp);
    const std::string text = "<" + k.ins + attrs + "/><" + k.del + attrs + "/><" + k.r + "/><" + k.t +
                             " xml:space=\"preserve\">x</" + k.t + "><" + k.delText +
                             " xml:space=\"preserve\">x</" + k.delText + ">";
    box_ = wd.doc().NewRemoved(k.r.c_str());
    if (xml::Null(box_) || !box_.append_buffer(text.data(), text.size(), pugi::parse_escapes, pugi::encoding_utf8)) {
      return false;
    }
    ins_ = box_.first_child();
    del_ = ins_.next_sibling();
    run_ = del_.next_sibling();
    t_ = run_.next_sibling();
    delText_ = t_.next_sibling();
    if (!revisionShaped(ins_, k.ins, stamp) || !revisionShaped(del_, k.del, stamp) ||
        !xml::ElementWithExactly(run_, k.r, {}) || run_.first_child() ||
        !textShaped(t_, k.t) || !textShaped(delText_, k.delText) || delText_.next_sibling()) {
      ins_ = del_ = run_ = t_ = delText_ = pugi::xml_node();
      return false;
    }
    return true;
  }

  bool ready() const { return !xml::Null(run_); }

  // A copy of the revision element w:ins (w:del with `del`) with the
  // document's next id, made at `at`.
  pugi::xml_node revision(Document& d, bool del, spot at) const {
    pugi::xml_node n = copyAt(at, del ? del_ : ins_);
    const std::string id = wdoc(d).nextRevisionID();
    n.first_attribute().set_value(id.c_str(), id.size());
    return n;
  }
  // An empty w:r made at `at`.
  pugi::xml_node run(spot at) const { return copyAt(at, run_); }
  // Appends to `r` a w:t (w:delText with `del`) marked to keep its spaces
  // and holding `text`.
  void appendText(pugi::xml_node r, bool del, std::string_view text) const {
    pugi::xml_node t = r.append_copy(del ? delText_ : t_);
    t.first_child().set_value(text.data(), text.size());
  }

 private:
  pugi::xml_node copyAt(spot at, pugi::xml_node proto) const {
    if (xml::Null(at.parent)) return box_.append_copy(proto);
    return xml::Null(at.next) ? at.parent.append_copy(proto) : at.parent.insert_copy_before(proto, at.next);
  }

  static bool revisionShaped(pugi::xml_node n, const std::string& name, std::span<const xml::Attr> stamp) {
    return xml::ElementWithExactly(n, name, stamp) && !n.first_child();
  }
  static bool textShaped(pugi::xml_node n, const std::string& name) {
    static constexpr xml::Attr kPreserve[] = {{"xml:space", "preserve"}};
    if (!xml::ElementWithExactly(n, name, kPreserve)) return false;
    const pugi::xml_node c = n.first_child();
    return !xml::Null(c) && c.type() == pugi::node_pcdata && std::strcmp(c.value(), "x") == 0 &&
           xml::Null(c.next_sibling());
  }

  // Handles are values: copying into the box changes the tree, not them.
  mutable pugi::xml_node box_;
  pugi::xml_node ins_, del_, run_, t_, delText_;
};

// Pieces of a rebuilt run in storage kept from one use to the next: the
// texts keep their buffers.
struct pieceList {
  std::vector<charPiece> items;
  size_t n = 0;

  void clear() { n = 0; }
  bool empty() const { return n == 0; }
  size_t size() const { return n; }
  const charPiece& operator[](size_t i) const { return items[i]; }
  std::span<const charPiece> view() const { return {items.data(), n}; }
  // A new last piece: element `child`, or an empty text for a null one.
  charPiece& add(pugi::xml_node child) {
    if (n == items.size()) items.emplace_back();
    charPiece& p = items[n++];
    p.text.clear();
    p.child = child;
    return p;
  }
};

// piecesFor into `out`.
void collectPieces(const xml::NodeReader& read, std::span<const runeRef> chars, pugi::xml_node run, pieceList& out) {
  out.clear();
  pugi::xml_node textChild;  // the w:t or w:delText of the open text piece
  std::string* open = nullptr;
  for (const runeRef& r : chars) {
    if (!xml::Same(r.run, run)) continue;
    if (open && xml::Same(textChild, r.child)) {
      appendRune(*open, r.ch);
      continue;
    }
    if (isTextChild(read, r.child)) {
      open = &out.add(pugi::xml_node()).text;
      appendRune(*open, r.ch);
      textChild = r.child;
    } else {
      out.add(r.child);
      open = nullptr;
      textChild = pugi::xml_node();
    }
  }
}

// Gives every tracked change in `rpr`, a run's w:rPr just copied, the
// next id of the document's counter: the copy must not share its revision
// id with the run it was copied from.
void freshRevisionIDs(Document& d, const xml::NodeReader& read, pugi::xml_node rpr) {
  wordDocument& wd = wdoc(d);
  const std::string& prefix = wd.wPrefix();
  for (pugi::xml_node c = read.firstChild(rpr); !xml::Null(c); c = read.nextSibling(c)) {
    if (!read.isElement(c)) continue;
    const xml::Local l = xml::LocalUnder(read.name(c), prefix);
    if (!(l == "rPrChange" || l == "ins" || l == "del" || l == "moveFrom" || l == "moveTo")) continue;
    if (pugi::xml_attribute id = xml::FindAttr(c, prefix, "id")) id.set_value(wd.nextRevisionID().c_str());
  }
}

// Appends to `r` a copy of `src`'s w:rPr, when it has one, its tracked
// changes under fresh ids.
void copyProperties(Document& d, const xml::NodeReader& read, pugi::xml_node src, pugi::xml_node r) {
  if (pugi::xml_node rpr = xml::ChildNamed(read, xml::MainNames(wdoc(d).wPrefix()), src, "rPr")) {
    freshRevisionIDs(d, read, r.append_copy(rpr));
  }
}

// The run `buildRun` describes, made from `nodes` when they are ready, at
// `at` (made in place, it spares a move).
pugi::xml_node assembleRun(Document& d, const nodeTemplates* nodes, pugi::xml_node src,
                           std::span<const charPiece> pieces, bool forDeletion, spot at = {}) {
  wordDocument& wd = wdoc(d);
  const wordNames& k = namesFor(wd);
  const xml::NodeReader read;
  const bool copies = nodes && nodes->ready();
  pugi::xml_node r = copies ? nodes->run(at) : wd.doc().NewRemoved(k.r.c_str());
  if (!copies) placeAt(at, r);
  copyProperties(d, read, src, r);
  const char* tName = (forDeletion ? k.delText : k.t).c_str();
  for (const charPiece& p : pieces) {
    if (p.child) {
      r.append_copy(p.child);
      continue;
    }
    if (copies) {
      nodes->appendText(r, forDeletion, p.text);
      continue;
    }
    pugi::xml_node t = r.append_child(tName);
    t.append_attribute("xml:space") = "preserve";
    t.append_child(pugi::node_pcdata).set_value(p.text.data(), p.text.size());
  }
  return r;
}

// A w:r formatted like `src` holding `text` alone, the last child of
// `into`.
void textRun(Document& d, const nodeTemplates* nodes, pugi::xml_node src, std::string_view text, pugi::xml_node into) {
  if (nodes && nodes->ready()) {
    const xml::NodeReader read;
    pugi::xml_node r = nodes->run(spot{into, {}});
    copyProperties(d, read, src, r);
    nodes->appendText(r, false, text);
    return;
  }
  const charPiece piece{std::string(text), {}};
  assembleRun(d, nullptr, src, std::span<const charPiece>(&piece, 1), false, spot{into, {}});
}

pugi::xml_node newRevision(Document& d, const nodeTemplates* nodes, bool del, const RedlineOptions& o, spot at = {}) {
  if (nodes && nodes->ready()) return nodes->revision(d, del, at);
  pugi::xml_node n = revisionElement(d, del ? "del" : "ins", o);
  placeAt(at, n);
  return n;
}

// A stretch [from, to) of raw characters whose runs share one parent.
struct segment {
  pugi::xml_node container;
  int64_t from = 0;
  int64_t to = 0;
};

// A run among raw characters and the position of one of its characters.
struct runAt {
  pugi::xml_node run;
  int64_t at = 0;
};

// Storage one batch reuses from paragraph to paragraph, and the nodes it
// copies.
struct scratch {
  nodeTemplates nodes;
  bool prepared = false;
  std::vector<segment> segs;
  std::vector<runAt> runs;
  pieceList before, after, pieces, rest;
  std::vector<pugi::xml_node> kept, place, kids;
};

void containerSegments(const std::vector<runeRef>& raw, int64_t from, int64_t to, std::vector<segment>& out) {
  out.clear();
  for (int64_t i = from; i < to; ++i) {
    if (out.empty() || !xml::Same(out.back().container, raw[i].container)) {
      out.push_back({raw[i].container, i, i + 1});
    } else {
      out.back().to = i + 1;
    }
  }
}

void distinctRuns(const std::vector<runeRef>& raw, int64_t a, int64_t b, std::vector<runAt>& out) {
  out.clear();
  for (int64_t i = a; i < b; ++i) {
    if (out.empty() || !xml::Same(out.back().run, raw[i].run)) out.push_back({raw[i].run, i});
  }
}

// The position of the first character of the run that holds raw[i]: a
// run's characters stand together in raw, since the map reads a run whole.
int64_t runStart(const std::vector<runeRef>& raw, int64_t i) {
  const pugi::xml_node run = raw[size_t(i)].run;
  while (i > 0 && xml::Same(raw[size_t(i - 1)].run, run)) --i;
  return i;
}

// Which of a run's children that make no character of the view (a note
// reference, a field character, a symbol, a hyphen, a page-break mark) go
// into a rebuilt run.
enum class extras { none, before, after };

// The pieces of `run` among raw[lo, hi), in the run's child order, with
// the run's children that make no character, into `out`: with
// extras::before those standing in front of every character of the run at
// or after `cut`, with extras::after all the others. Such children must
// not be dropped with the run they lived in: losing a note reference or
// half a field would change the document beyond the edit. `start` is the
// position of the run's first character in raw (raw.size() when it has
// none there).
void runPieces(const std::vector<runeRef>& raw, int64_t lo, int64_t hi, pugi::xml_node run, extras which,
               int64_t cut, std::string_view prefix, int64_t start, pieceList& out) {
  const xml::NodeReader read;
  if (which == extras::none) {
    collectPieces(read, std::span<const runeRef>(raw.data() + lo, size_t(hi - lo)), run, out);
    return;
  }
  out.clear();
  // The run's characters stand together in raw, grouped by producing
  // child in the run's child order: one cursor walks them beside the
  // children.
  const int64_t n = int64_t(raw.size());
  int64_t j = start;
  int64_t lastSeen = -1;
  for (pugi::xml_node c = read.firstChild(run); !xml::Null(c); c = read.nextSibling(c)) {
    if (!read.isElement(c)) continue;
    if (j >= n || !xml::Same(raw[size_t(j)].run, run) || !xml::Same(raw[size_t(j)].child, c)) {
      if (xml::NameIs(read.name(c), prefix, "rPr")) continue;
      const bool front = lastSeen < cut;
      if ((which == extras::before) == front) out.add(c);
      continue;
    }
    // The characters of this child are raw[j, g); those inside [lo, hi)
    // make one text piece, or one element piece each. One pass finds the
    // end and takes the characters.
    const runeRef* at = raw.data();
    auto ofChild = [&](int64_t g) { return g < n && xml::Same(at[g].run, run) && xml::Same(at[g].child, c); };
    int64_t g = j + 1;
    while (g < lo && ofChild(g)) ++g;
    if (g >= lo) {  // the child's characters reach lo: those from there up to hi are taken
      const int64_t a = std::max(j, lo);
      int64_t b = a;
      while (b < hi && ofChild(b)) ++b;
      if (a < b) {
        if (isTextChild(read, c)) {
          appendText(out.add(pugi::xml_node()).text, at + a, at + b);
        } else {
          for (int64_t i = a; i < b; ++i) out.add(c);
        }
      }
      g = std::max(g, b);
      // Past `cut` with nothing more to take, the children left make
      // nothing in front of it.
      if (which == extras::before && b == hi && hi >= cut && ofChild(b)) return;
    }
    while (ofChild(g)) ++g;
    lastSeen = std::max(lastSeen, g - 1);
    j = g;
  }
}

// Points raw[start, end), the characters of one run that `pieces` (its
// runPieces with extras::before up to `end`) rebuilt as `rebuilt`, at the
// rebuilt run and its children, so that the map stays true for the
// characters in front of a span just written. False when the pieces do
// not account for every character (the map must then be read again).
bool pointAtRebuilt(std::vector<runeRef>& raw, int64_t start, int64_t end, const pieceList& pieces,
                    pugi::xml_node rebuilt, std::string_view prefix) {
  const xml::NodeReader read;
  pugi::xml_node nc = read.firstChild(rebuilt);
  if (read.isElement(nc) && xml::NameIs(read.name(nc), prefix, "rPr")) nc = read.nextSibling(nc);
  int64_t j = start;
  for (const charPiece& piece : pieces.view()) {
    if (xml::Null(nc)) return false;
    if (j < end) {
      if (xml::Null(piece.child)) {
        const pugi::xml_node old = raw[size_t(j)].child;
        for (; j < end && xml::Same(raw[size_t(j)].child, old); ++j) {
          raw[size_t(j)].child = nc;
          raw[size_t(j)].run = rebuilt;
        }
      } else if (xml::Same(piece.child, raw[size_t(j)].child)) {
        raw[size_t(j)].child = nc;
        raw[size_t(j)].run = rebuilt;
        ++j;
      }
    }
    nc = read.nextSibling(nc);
  }
  return j == end;
}

// Whether `run`'s own properties emphasise its text: bold, italic,
// underline, strike-through, a raised or lowered position, or a character
// style. Text typed beside a word so marked is not part of it.
bool emphasised(pugi::xml_node run) {
  const xml::NodeReader read;
  for (pugi::xml_node c = read.firstChild(run); !xml::Null(c); c = read.nextSibling(c)) {
    if (!read.isElement(c) || xml::AnyLocal(read.name(c)) != "rPr") continue;
    for (pugi::xml_node e = read.firstChild(c); !xml::Null(e); e = read.nextSibling(e)) {
      if (!read.isElement(e)) continue;
      const xml::Local l = xml::AnyLocal(read.name(e));
      if (l == "rStyle") return true;
      const bool onOff = l == "b" || l == "i" || l == "strike" || l == "dstrike";
      if (!onOff && l != "u" && l != "vertAlign") continue;
      std::string_view val;
      for (pugi::xml_attribute a = read.firstAttribute(e); !xml::Null(a); a = read.nextAttribute(a)) {
        if (xml::AnyLocal(read.name(a)) == "val") val = read.value(a);
      }
      if (onOff ? !isOff(val) : l == "u" ? val != "none" : val != "baseline") return true;
    }
    return false;
  }
  return false;
}

// Characters that hold a word together, for matching old and new text
// word by word; every other character is a token of its own.
inline bool wordRune(char32_t r) {
  return base::unicode::IsLetter(r) || base::unicode::IsDigit(r) || base::unicode::IsMark(r);
}

// A token of a text: [at, at + len) of its code points.
struct tokenAt {
  int64_t at = 0, len = 0;
  bool word = false;
};

std::vector<tokenAt> cutTokens(std::u32string_view t) {
  std::vector<tokenAt> out;
  for (int64_t i = 0, n = int64_t(t.size()); i < n;) {
    int64_t j = i + 1;
    const bool word = wordRune(t[size_t(i)]);
    if (word) {
      while (j < n && wordRune(t[size_t(j)])) ++j;
    }
    out.push_back({i, j - i, word});
    i = j;
  }
  return out;
}

// For each token of `nu`, the token of `ou` whose characters it carries
// over, or -1: the tokens the two texts share in order (a longest common
// subsequence), then a token found unchanged elsewhere among the old ones
// left over (moved), then, between two shared tokens, words for words and
// other characters for other characters when the two sides hold as many
// of them (replaced).
std::vector<int64_t> carriedTokens(std::u32string_view ou, const std::vector<tokenAt>& a, std::u32string_view nu,
                                   const std::vector<tokenAt>& b) {
  const int64_t n = int64_t(a.size()), m = int64_t(b.size());
  auto same = [&](int64_t i, int64_t j) {
    return a[size_t(i)].len == b[size_t(j)].len &&
           ou.substr(size_t(a[size_t(i)].at), size_t(a[size_t(i)].len)) ==
               nu.substr(size_t(b[size_t(j)].at), size_t(b[size_t(j)].len));
  };
  std::vector<int64_t> of(size_t(m), -1);
  std::vector<bool> used(size_t(n), false);
  if ((n + 1) * (m + 1) <= (int64_t(1) << 20)) {
    std::vector<int32_t> L(size_t((n + 1) * (m + 1)), 0);
    auto at = [&](int64_t i, int64_t j) -> int32_t& { return L[size_t(i * (m + 1) + j)]; };
    for (int64_t i = n - 1; i >= 0; --i) {
      for (int64_t j = m - 1; j >= 0; --j) {
        at(i, j) = same(i, j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
    for (int64_t i = 0, j = 0; i < n && j < m;) {
      if (same(i, j) && at(i, j) == at(i + 1, j + 1) + 1) {
        of[size_t(j)] = i;
        used[size_t(i)] = true;
        ++i, ++j;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        ++i;
      } else {
        ++j;
      }
    }
  } else {
    // Past a size where the table would be large, the common ends alone.
    int64_t pre = 0;
    while (pre < n && pre < m && same(pre, pre)) {
      of[size_t(pre)] = pre;
      used[size_t(pre)] = true;
      ++pre;
    }
    for (int64_t k = 1; k <= std::min(n, m) - pre && same(n - k, m - k); ++k) {
      of[size_t(m - k)] = n - k;
      used[size_t(n - k)] = true;
    }
  }
  std::vector<bool> shared(of.size());
  for (size_t j = 0; j < of.size(); ++j) shared[j] = of[j] >= 0;
  for (int64_t j = 0; j < m; ++j) {
    if (of[size_t(j)] >= 0) continue;
    for (int64_t i = 0; i < n; ++i) {
      if (!used[size_t(i)] && same(i, j)) {
        of[size_t(j)] = i;
        used[size_t(i)] = true;
        break;
      }
    }
  }
  // Between consecutive shared tokens, the old and new tokens left over.
  int64_t i0 = 0, j0 = 0;
  std::vector<int64_t> olds, news;
  for (int64_t j = 0; j <= m; ++j) {
    if (j < m && !shared[size_t(j)]) continue;
    const int64_t i1 = j < m ? of[size_t(j)] : n;
    for (bool word : {true, false}) {
      olds.clear();
      news.clear();
      for (int64_t i = i0; i < i1; ++i) {
        if (!used[size_t(i)] && a[size_t(i)].word == word) olds.push_back(i);
      }
      for (int64_t k = j0; k < j; ++k) {
        if (of[size_t(k)] < 0 && b[size_t(k)].word == word) news.push_back(k);
      }
      if (olds.size() != news.size()) continue;
      for (size_t k = 0; k < olds.size(); ++k) {
        of[size_t(news[k])] = olds[k];
        used[size_t(olds[k])] = true;
      }
    }
    i0 = i1 + 1;
    j0 = j + 1;
  }
  return of;
}

// Appends to `ins` the runs that carry `repl`, the text that replaces raw
// characters [from, to). Each character keeps the formatting of the old
// character it carries over: unchanged, moved, or replaced word for word
// or mark for mark. A character that is new takes the formatting its
// neighbours share, and where they differ (an italic title and the plain
// text after it) that of the plain text of the edit: `base` when given,
// else the first replaced character that is not emphasised (or the text
// beside the span), else the first replaced character. So punctuation
// moved or added behind an italic, bold or code word stays plain.
void insertionRuns(Document& d, const nodeTemplates* nodes, const std::vector<runeRef>& raw, int64_t from,
                   int64_t to, const std::string& repl, pugi::xml_node ins, pugi::xml_node base = {}) {
  const int64_t n = int64_t(raw.size());
  const xml::Prefixed& w = wdoc(d).w();
  // Every run of the span is a w:r (splice refuses an equation); one
  // beside it may not be.
  auto plainChar = [&](int64_t i) {
    return i >= 0 && i < n && !raw[size_t(i)].isProtected && ((i >= from && i < to) || w.is(raw[size_t(i)].run, "r"));
  };
  // Protected white space (a link's own space, a tab) lends no formatting:
  // what replaces it stands outside what it belonged to.
  auto lends = [&](int64_t i) {
    const runeRef& r = raw[size_t(i)];
    return !(r.isProtected && base::unicode::IsSpace(r.ch));
  };
  const pugi::xml_node first = raw[size_t(from)].run;
  bool oneRun = true;
  for (int64_t i = from + 1; i < to && oneRun; ++i) oneRun = xml::Same(raw[size_t(i)].run, first);
  // The usual case, one plain run: everything takes its formatting.
  if (xml::Null(base) && oneRun && plainChar(from) && !emphasised(first)) {
    textRun(d, nodes, first, repl, ins);
    return;
  }
  pugi::xml_node plain = base, asked;
  for (int64_t i = from; i < to && xml::Null(plain); ++i) {
    const pugi::xml_node run = raw[size_t(i)].run;
    if (xml::Same(run, asked) || !plainChar(i)) continue;
    asked = run;  // a run's characters stand together: each run is asked once
    if (!emphasised(run)) plain = run;
  }
  for (int64_t i : {from - 1, to}) {
    if (xml::Null(plain) && plainChar(i) && !emphasised(raw[size_t(i)].run)) plain = raw[size_t(i)].run;
  }
  if (xml::Null(plain)) plain = first;

  std::u32string ou;
  ou.reserve(size_t(to - from));
  for (int64_t i = from; i < to; ++i) ou.push_back(raw[size_t(i)].ch);
  const std::u32string nu = base::utf8::Decode(repl);
  const std::vector<tokenAt> a = cutTokens(ou), b = cutTokens(nu);
  const std::vector<int64_t> of = carriedTokens(ou, a, nu, b);
  // The run each new character takes its formatting from; null for new.
  std::vector<pugi::xml_node> src(nu.size());
  for (size_t j = 0; j < b.size(); ++j) {
    if (of[j] < 0) continue;
    const tokenAt& o = a[size_t(of[j])];
    for (int64_t k = 0; k < b[j].len; ++k) {
      const int64_t i = from + o.at + std::min(k, o.len - 1);
      src[size_t(b[j].at + k)] = lends(i) ? raw[size_t(i)].run : plain;
    }
  }
  if (std::any_of(src.begin(), src.end(), [](pugi::xml_node r) { return xml::Null(r); })) {
    const pugi::xml_node outLeft = plainChar(from - 1) ? raw[size_t(from - 1)].run : pugi::xml_node();
    const pugi::xml_node outRight = plainChar(to) ? raw[size_t(to)].run : pugi::xml_node();
    std::vector<pugi::xml_node> right(nu.size() + 1);
    right[nu.size()] = outRight;
    for (size_t k = nu.size(); k-- > 0;) right[k] = xml::Null(src[k]) ? right[k + 1] : src[k];
    for (size_t k = 0; k < nu.size(); ++k) {
      if (!xml::Null(src[k])) continue;
      const pugi::xml_node left = k > 0 ? src[k - 1] : outLeft, next = right[k + 1];
      src[k] = !xml::Null(left) && !xml::Null(next) && sameFormatting(left, next) ? left : plain;
    }
  }
  // Consecutive characters formatted alike share a run.
  size_t k = 0;
  std::string text;
  while (k < nu.size()) {
    const pugi::xml_node run = src[k];
    text.clear();
    size_t e = k;
    while (e < nu.size() && (xml::Same(src[e], run) || sameFormatting(src[e], run))) appendRune(text, nu[e++]);
    textRun(d, nodes, run, text, ins);
    k = e;
  }
}

// A copy of insertion `c` for the split of an existing insertion: its name
// and attributes, w:id left out and a fresh one added last.
pugi::xml_node copyInsertion(Document& d, pugi::xml_node c) {
  wordDocument& wd = wdoc(d);
  const std::string& idName = namesFor(wd).id;
  pugi::xml_node n = wd.doc().NewRemoved(c.name());
  for (pugi::xml_attribute a = c.first_attribute(); !xml::Null(a); a = a.next_attribute()) {
    if (idName == a.name()) continue;
    n.append_attribute(a.name()) = a.value();
  }
  n.append_attribute(idName.c_str()) = wd.nextRevisionID().c_str();
  return n;
}

base::Error attachedErr() { return base::Error::New("a run in this paragraph is no longer attached to the document"); }

// Whether `run`, the only run of a span, can itself become the run that
// carries the text behind the span, `after`, rather than a rebuilt copy:
// exactly when turning it into what buildRun(d, run, after, false) makes
// needs no more than dropping children and attributes. So `after` is one
// text piece, read from `t` (the child holding the first character behind
// the span): a w:t whose only child is its text and whose only attribute,
// if any, is xml:space="preserve"; and the run's first rPr, if it has one,
// stands before `t`. The run then keeps its nodes, and a batch that writes
// a change into every paragraph makes a third fewer new ones.
bool canCarryAfter(const Document& d, pugi::xml_node run, pugi::xml_node t, const pieceList& after) {
  if (after.size() != 1 || !xml::Null(after[0].child) || after[0].text.empty()) return false;
  const wordDocument& wd = wdoc(d);
  const xml::NodeReader read;
  if (xml::Null(t) || !xml::Same(read.parent(t), run) || std::strcmp(read.name(t), namesFor(wd).t.c_str()) != 0) {
    return false;
  }
  const pugi::xml_node text = read.firstChild(t);
  if (xml::Null(text) || read.type(text) != pugi::node_pcdata || !xml::Null(read.nextSibling(text))) return false;
  const pugi::xml_attribute a = read.firstAttribute(t);
  if (!xml::Null(a) && (std::strcmp(read.name(a), "xml:space") != 0 || std::strcmp(read.value(a), "preserve") != 0 ||
                        !xml::Null(read.nextAttribute(a)))) {
    return false;
  }
  // The first rPr, if any, stands before `t`.
  bool pastT = false;
  for (pugi::xml_node c = read.firstChild(run); !xml::Null(c); c = read.nextSibling(c)) {
    if (xml::Same(c, t)) {
      pastT = true;
    } else if (read.isElement(c) && xml::NameIs(read.name(c), wd.wPrefix(), "rPr")) {
      return !pastT;
    }
  }
  return true;
}

// Turns `run` into buildRun(d, run, {{text}}, false) in place, for a run
// canCarryAfter accepted: its attributes and every child but its first rPr
// and `t` go, and `t` holds `text`, marked to keep its spaces.
void carryAfter(Document& d, pugi::xml_node run, pugi::xml_node t, const std::string& text) {
  wordDocument& wd = wdoc(d);
  const xml::NodeReader read;
  while (pugi::xml_attribute a = read.firstAttribute(run)) run.remove_attribute(a);
  const pugi::xml_node rpr = xml::ChildNamed(read, xml::MainNames(wd.wPrefix()), run, "rPr");
  for (pugi::xml_node c = read.firstChild(run); !xml::Null(c);) {
    const pugi::xml_node next = read.nextSibling(c);
    if (!xml::Same(c, rpr) && !xml::Same(c, t)) wd.doc().Remove(c);
    c = next;
  }
  if (xml::Null(read.firstAttribute(t))) t.append_attribute("xml:space") = "preserve";
  read.firstChild(t).set_value(text.data(), text.size());
}

// Points every raw[0, end) whose container was `was` at `now`.
void moveContainer(std::vector<runeRef>& raw, int64_t end, pugi::xml_node was, pugi::xml_node now) {
  for (int64_t i = 0; i < end; ++i) {
    if (xml::Same(raw[size_t(i)].container, was)) raw[size_t(i)].container = now;
  }
}

// Writes one segment [a, b) of a span whose raw range is [from, to), and
// keeps raw[0, seg.from) true to the tree: the characters in front of the
// span that this rebuilds or moves are pointed at their new nodes. Sets
// `stale` when it cannot vouch for that.
base::Error spliceSegment(Document& d, const RedlineOptions& o, scratch& sc, std::vector<runeRef>& raw,
                          const segment& seg, int64_t from, int64_t to, pugi::xml_node ins, bool& stale) {
  xml::Tree& tree = wdoc(d).doc();
  const std::string& prefix = wdoc(d).wPrefix();
  const xml::NodeReader read;
  const nodeTemplates* nodes = &sc.nodes;
  const int64_t n = int64_t(raw.size());
  std::vector<runAt>& runs = sc.runs;
  distinctRuns(raw, seg.from, seg.to, runs);
  if (runs.empty()) return base::Errorf("segment %d..%d has no runs", seg.from, seg.to);
  pugi::xml_node firstRun = runs.front().run, lastRun = runs.back().run;
  if (xml::Null(read.parent(firstRun))) return attachedErr();
  auto isSpanRun = [&runs](pugi::xml_node k) {
    return std::any_of(runs.begin(), runs.end(), [k](const runAt& r) { return r.run == k; });
  };

  // The first run's text in front of the span and the last run's behind
  // it, each with the run's other children on its side of the span.
  pieceList& before = sc.before;
  pieceList& after = sc.after;
  before.clear();
  after.clear();
  const int64_t firstStart = runStart(raw, runs.front().at);
  if (seg.from == from) runPieces(raw, 0, from, firstRun, extras::before, from, prefix, firstStart, before);
  // Only a run that also holds the span's start has children in front of
  // the span; every other child of the last run goes behind it.
  if (seg.to == to) {
    const int64_t cut = (seg.from == from && lastRun == firstRun) ? from : -1;
    const int64_t lastStart = runs.size() == 1 ? firstStart : runStart(raw, seg.to - 1);
    runPieces(raw, to, n, lastRun, extras::after, cut, prefix, lastStart, after);
  }

  // The run's parent now, not the one the map saw: writing a later segment
  // may have split an insertion that this segment's runs stood in, moving
  // them into its head copy.
  pugi::xml_node c = read.parent(firstRun);
  const bool inInsertion = wdoc(d).w().is(c, "ins") || wdoc(d).w().is(c, "moveTo");
  // Outside an insertion everything written goes in front of the first
  // run, in order, and is made there.
  const spot here = inInsertion ? spot{} : spot{c, firstRun};
  pugi::xml_node del = newRevision(d, nodes, true, o, here);
  std::vector<pugi::xml_node>& kept = sc.kept;  // runs holding only the other children of runs that go
  kept.clear();
  for (const runAt& ra : runs) {
    const pugi::xml_node r = ra.run;
    runPieces(raw, seg.from, seg.to, r, extras::none, 0, prefix, 0, sc.pieces);
    if (!sc.pieces.empty()) assembleRun(d, nodes, r, sc.pieces.view(), true, spot{del, {}});
    const bool hasAfterRun = seg.to == to && r == lastRun;
    if (hasAfterRun) continue;  // its other children are in `after`
    const int64_t cut = (seg.from == from && r == firstRun) ? from : -1;
    runPieces(raw, 0, 0, r, extras::after, cut, prefix, r == firstRun ? firstStart : ra.at, sc.rest);
    if (!sc.rest.empty()) kept.push_back(assembleRun(d, nodes, r, sc.rest.view(), false, here));
  }

  // The run rebuilt from `before`, with the map's characters in front of
  // the span pointed at it.
  auto beforeRun = [&](spot at) {
    pugi::xml_node b = assembleRun(d, nodes, firstRun, before.view(), false, at);
    if (!pointAtRebuilt(raw, firstStart, from, before, b, prefix)) stale = true;
    return b;
  };

  std::vector<pugi::xml_node>& place = sc.place;
  place.clear();
  if (inInsertion) {
    pugi::xml_node parent = c.parent();
    if (!parent) return base::Error::New("an insertion in this paragraph is no longer attached to the document");
    std::vector<pugi::xml_node>& kids = sc.kids;
    kids.clear();
    for (pugi::xml_node k = read.firstChild(c); !xml::Null(k); k = read.nextSibling(k)) {
      if (read.isElement(k)) kids.push_back(k);
    }
    auto pos = [&](pugi::xml_node r) { return std::find(kids.begin(), kids.end(), r) - kids.begin(); };
    const int64_t ni = pos(firstRun), ci = pos(lastRun);
    if (ni >= int64_t(kids.size()) || ci >= int64_t(kids.size()) || ni > ci) return attachedErr();
    if (ni > 0 || !before.empty()) {
      pugi::xml_node head = copyInsertion(d, c);
      for (int64_t i = 0; i < ni; ++i) head.append_move(kids[i]);
      if (!before.empty()) beforeRun(spot{head, {}});
      place.push_back(head);
      // Everything of the insertion in front of this segment now stands in
      // the head copy.
      moveContainer(raw, seg.from, c, head);
    }
    if (ins) place.push_back(ins);
    pugi::xml_node middle = copyInsertion(d, c);
    bool delPlaced = false;
    for (int64_t i = ni; i <= ci; ++i) {
      if (isSpanRun(kids[i])) {
        if (!delPlaced) {
          middle.append_move(del);
          for (pugi::xml_node k : kept) middle.append_move(k);
          delPlaced = true;
        }
        tree.Remove(kids[i]);
      } else {
        middle.append_move(kids[i]);
      }
    }
    place.push_back(middle);
    if (ci + 1 < int64_t(kids.size()) || !after.empty()) {
      pugi::xml_node tail = copyInsertion(d, c);
      if (!after.empty()) tail.append_move(assembleRun(d, nodes, lastRun, after.view(), false));
      for (size_t i = ci + 1; i < kids.size(); ++i) tail.append_move(kids[i]);
      place.push_back(tail);
    }
    for (pugi::xml_node p : place) parent.insert_move_before(p, c);
    tree.Remove(c);
    return base::Error();
  }

  // A span inside one run leaves that run in place to carry the text
  // behind it, once everything built from its children is built.
  const pugi::xml_node afterText = seg.to == to && to < n && xml::Same(raw[size_t(to)].run, lastRun)
                                       ? raw[size_t(to)].child
                                       : pugi::xml_node();
  const bool carry = runs.size() == 1 && canCarryAfter(d, lastRun, afterText, after);
  // del and the kept runs already stand in front of the first run.
  if (!before.empty()) beforeRun(spot{c, del});
  if (ins) c.insert_move_before(ins, del);
  if (!after.empty() && !carry) assembleRun(d, nodes, lastRun, after.view(), false, here);
  if (carry) {
    carryAfter(d, lastRun, afterText, after[0].text);
    return base::Error();
  }
  for (const runAt& r : runs) tree.Remove(r.run);
  return base::Error();
}

// A paragraph's raw map while its hunks are written from its end towards
// its start. After each hunk the map holds exactly the characters in
// front of it, pointed at the nodes that now carry them, so the next hunk
// (which ends at or before it) is placed without reading the paragraph
// again. `stale` asks for a fresh read.
struct liveMap {
  textMap m;
  bool stale = false;
};

// decomposeEdit of `e` against the view text of `m`.
std::vector<LocatedEdit> hunksOf(const textMap& m, const LocatedEdit& e) {
  const int64_t n = int64_t(m.idx.size());  // the view's code points
  const int64_t start = e.Span.Start, end = e.Span.End;
  if (!(0 <= start && start < end && end <= n)) return {e};
  // An ASCII view counts code points in bytes.
  const std::string_view old = int64_t(m.text.size()) == n
                                   ? std::string_view(m.text).substr(size_t(start), size_t(end - start))
                                   : base::utf8::Slice(m.text, size_t(start), size_t(end));
  return decomposeSpanText(old, e);
}

constexpr char32_t kObjectRune = 0xFFFC;
constexpr std::string_view kObjectUTF8 = "\xEF\xBF\xBC";

inline bool whiteRune(char32_t r) {
  if (r < 0x80) return r == ' ' || (r >= 0x09 && r <= 0x0D);
  return base::unicode::IsSpace(r);
}

pugi::xml_node protectedOuter(const xml::NodeReader& read, std::string_view prefix, pugi::xml_node para,
                              const runeRef& r);
pugi::xml_node holderOf(const xml::NodeReader& read, std::string_view prefix, const ParagraphXML& p,
                        const textMap& m, int64_t i);
pugi::xml_node plainNeighbour(const Document& d, const std::vector<runeRef>& raw, int64_t q, bool after);
base::Error placeOutside(Document& d, const ParagraphXML& p, pugi::xml_node holder, bool after, pugi::xml_node n);

// The start of a write whose raw range starts at `from`, view position
// `s`: before a closing mark the view drops the spaces in front of it
// ("type a .)" reads "type a.)"), and a write that starts at the mark takes
// those spaces too, tracked, so that the paragraph reads as the
// replacement says once the change is accepted. Only plain spaces of the
// text go; a tab or break, or protected white space, stays.
int64_t withHiddenSpace(const textMap& m, int64_t s, int64_t from) {
  if (s <= 0 || size_t(s) >= m.idx.size() + 1) return from;
  const int64_t before = m.idx[size_t(s - 1)];
  if (before + 1 >= from || whiteRune(m.raw[size_t(before)].ch)) return from;
  for (int64_t k = before + 1; k < from; ++k) {
    const runeRef& r = m.raw[size_t(k)];
    if (r.ch != U' ' || r.isProtected) return from;
  }
  return before + 1;
}

// splice on a live map: places `e` by the map's view positions and
// leaves the map holding the characters in front of it. New text goes
// with the first stretch of the span that is not inside a hyperlink or
// simple field; when the span lies wholly inside one (white space at its
// end), beside it, outside, in the formatting of the plain text next to
// it: text added next to protected content is never put inside it.
base::Error spliceLive(const ParagraphXML& p, const RedlineOptions& o, scratch& sc, liveMap& lm,
                       const LocatedEdit& e) {
  Document& d = *p.doc;
  if (lm.stale) {
    buildRawMapInto(p, lm.m);
    lm.stale = false;
  }
  std::optional<Span> r = lm.m.rawRange(e.Span);
  // A span reaching into a hunk already written (edits that overlap)
  // reads the paragraph as it now stands, as a lone splice would.
  if (r && r->End > int64_t(lm.m.raw.size())) {
    buildRawMapInto(p, lm.m);
    r = lm.m.rawRange(e.Span);
  }
  textMap& m = lm.m;
  if (!r) return base::Errorf("span %v does not fall inside this paragraph's text", SpanText(e.Span));
  const int64_t from = withHiddenSpace(m, e.Span.Start, r->Start), to = r->End;
  if (to > int64_t(m.raw.size())) return base::Errorf("span %v runs past the end of this paragraph", SpanText(e.Span));
  if (from >= to) return base::Errorf("span %v maps to no text nodes", SpanText(e.Span));
  const std::string_view prefix = wdoc(d).wPrefix();
  const xml::NodeReader read;
  pugi::xml_node checked;  // a run's characters stand together: each run is looked at once
  for (int64_t i = from; i < to; ++i) {
    const pugi::xml_node run = m.raw[size_t(i)].run;
    if (xml::Same(run, checked)) continue;
    if (!read.isElement(run) || !xml::NameIs(read.name(run), prefix, "r")) {
      return base::Errorf("span %v covers an equation, which is not edited as a tracked change", SpanText(e.Span));
    }
    checked = run;
  }
  if (!sc.prepared) {
    sc.prepared = true;
    sc.nodes.prepare(d, o);
  }
  std::vector<segment>& segs = sc.segs;
  containerSegments(m.raw, from, to, segs);
  pugi::xml_node ins;
  size_t host = 0;
  pugi::xml_node beside;  // the container the new text goes beside, outside
  bool besideAfter = true;
  if (!e.Replace.empty()) {
    auto outerOf = [&](int64_t i) { return holderOf(read, prefix, p, m, i); };
    pugi::xml_node base;
    bool open = false;
    for (size_t i = 0; i < segs.size() && !open; ++i) {
      open = xml::Same(outerOf(segs[i].from), m.raw[size_t(segs[i].from)].run);
      host = i;
    }
    if (open && host > 0) base = m.raw[size_t(segs[host].from)].run;
    // A span that starts on protected white space (a link's or code's own
    // space; a tab or break is protected as itself) writes its text in the
    // plain formatting beside it.
    const char32_t c0 = m.raw[size_t(from)].ch;
    if (open && m.raw[size_t(from)].isProtected && whiteRune(c0) && c0 != U'\t' && c0 != U'\n') {
      for (int64_t i = from; i < to && xml::Null(base); ++i) {
        if (!m.raw[size_t(i)].isProtected) base = m.raw[size_t(i)].run;
      }
      if (xml::Null(base)) base = plainNeighbour(d, m.raw, to - 1, true);
    }
    const pugi::xml_node last = outerOf(to - 1), first = outerOf(from);
    if (!open && xml::Same(first, last) && xml::NameIs(read.name(first), prefix, "hyperlink") &&
        !whiteRune(m.raw[size_t(from)].ch) && !whiteRune(m.raw[size_t(to - 1)].ch)) {
      // A respelling of a link's own words ("Github" to "GitHub") is
      // written in the link: beside it, the link would be left with no
      // text once the change is accepted.
      host = 0;
    } else if (!open) {
      host = 0;
      const int64_t n = int64_t(m.raw.size());
      if (to >= n || !xml::Same(outerOf(to), last)) {
        beside = last;
      } else if (from == 0 || !xml::Same(outerOf(from - 1), first)) {
        beside = first;
        besideAfter = false;
      }
      if (!xml::Null(beside)) base = plainNeighbour(d, m.raw, besideAfter ? to - 1 : from, besideAfter);
    }
    ins = newRevision(d, &sc.nodes, false, o);
    insertionRuns(d, &sc.nodes, m.raw, from, to, e.Replace, ins, base);
  }
  for (size_t i = segs.size(); i-- > 0;) {
    const pugi::xml_node mine = i == host && xml::Null(beside) ? ins : pugi::xml_node();
    if (base::Error err = spliceSegment(d, o, sc, m.raw, segs[i], from, to, mine, lm.stale)) {
      lm.stale = true;
      return err;
    }
  }
  if (!xml::Null(beside)) {
    if (base::Error err = placeOutside(d, p, beside, besideAfter, ins)) {
      lm.stale = true;
      return err;
    }
  }
  m.raw.resize(size_t(from));
  // Field characters a write rebuilt or cut are new nodes: the next write
  // reads them afresh.
  if (!m.fields.empty()) lm.stale = true;
  return base::Error();
}

// ---- Protected content and place marks inside an edit ----
//
// A splice replaces a stretch of the view as a whole. Written that way, a
// picture, an equation, a link, a field result or code inside the stretch
// would be struck and typed again (a picture as a stray U+FFFC), and a note
// reference, bookmark or comment mark between its characters would be left
// behind the whole replacement. So an edit that holds any of these is cut
// into the writes that leave them where they stand: protected content
// found unchanged in the replacement is not touched, the text between is
// written stretch by stretch, and each place mark keeps its place between
// the same characters of both readings.

// One write of a paragraph: a splice of `e`; or, for an insertion (its
// span empty), `e.Replace` put beside protected content at view position
// Span.Start, behind the content that ends there (`after`) or in front of
// the content that starts there.
struct step {
  LocatedEdit e;
  bool insertion = false;
  bool after = false;
};

// The element that stands whole for the protected character `r`: the
// outermost hyperlink, simple field or equation block around it, else its
// run (an equation's own element for an equation).
pugi::xml_node protectedOuter(const xml::NodeReader& read, std::string_view prefix, pugi::xml_node para,
                              const runeRef& r) {
  pugi::xml_node e = r.run;
  for (pugi::xml_node a = read.parent(e); !xml::Null(a) && !xml::Same(a, para); a = read.parent(a)) {
    const char* name = read.name(a);
    if (xml::NameIs(name, prefix, "hyperlink") || xml::NameIs(name, prefix, "fldSimple") ||
        xml::AnyLocal(name) == "oMathPara") {
      e = a;
    }
  }
  return e;
}

// The outermost complex field whose result holds raw[i] of `m`, or null.
const fieldSpan* fieldAt(const textMap& m, int64_t i) {
  auto it = std::upper_bound(m.fields.begin(), m.fields.end(), i,
                             [](int64_t v, const fieldSpan& f) { return v < f.from; });
  if (it == m.fields.begin()) return nullptr;
  --it;
  return i < it->to ? &*it : nullptr;
}

// The element that stands whole for the character raw[i] of `m`, which
// new text goes beside and never into: its protectedOuter, unless it lies
// in the result of a complex field that holds that element (or holds the
// character directly); the field then stands whole, named by its begin
// field character, else by its end one (a field opened in an earlier
// paragraph), else by the paragraph (one that is field result throughout).
pugi::xml_node holderOf(const xml::NodeReader& read, std::string_view prefix, const ParagraphXML& p,
                        const textMap& m, int64_t i) {
  const runeRef& r = m.raw[size_t(i)];
  const pugi::xml_node e = protectedOuter(read, prefix, p.el, r);
  if (!r.isProtected || m.fields.empty()) return e;
  const fieldSpan* f = fieldAt(m, i);
  if (f == nullptr) return e;
  if (!xml::Same(e, r.run) && !xml::Null(f->begin)) {
    // A field inside a link is part of the link.
    for (pugi::xml_node a = read.parent(f->begin); !xml::Null(a) && !xml::Same(a, p.el); a = read.parent(a)) {
      if (xml::Same(a, e)) return e;
    }
  }
  return !xml::Null(f->begin) ? f->begin : !xml::Null(f->end) ? f->end : p.el;
}

// True when anything but runs, run properties, text and the containers
// the text walk passes through stands in document order between `a` and
// `b`, the children that produced two consecutive raw characters: a note
// or comment reference, a bookmark or comment range mark, a field
// character, deleted text, a proofing or page-break mark.
bool markBetween(const xml::NodeReader& read, const xml::MainNames& names, pugi::xml_node para, pugi::xml_node a,
                 pugi::xml_node b) {
  pugi::xml_node n = read.next(a, para, false);
  while (!xml::Null(n) && !xml::Same(n, b)) {
    if (!read.isElement(n)) {
      n = read.next(n, para, false);
      continue;
    }
    const xml::Local l = names.local(read.name(n));
    if (l == "r" || l == "hyperlink" || l == "ins" || l == "moveTo" || l == "fldSimple" || l == "smartTag" ||
        l == "sdt" || l == "sdtContent" || l == "customXml" || l == "dir" || l == "bdo") {
      n = read.next(n, para, true);
      continue;
    }
    if (l == "rPr" || l == "sdtPr" || l == "sdtEndPr" || l == "smartTagPr" || l == "customXmlPr" || l == "t") {
      n = read.next(n, para, false);
      continue;
    }
    return true;
  }
  return false;
}

// The raw positions i in (from, to) with a place mark between raw[i-1]
// and raw[i], ascending, into `out`.
void marksIn(const ParagraphXML& p, const std::vector<runeRef>& raw, int64_t from, int64_t to,
             std::vector<int64_t>& out) {
  out.clear();
  const xml::NodeReader read;
  const xml::MainNames names(wdoc(*p.doc).wPrefix());
  for (int64_t i = from + 1; i < to; ++i) {
    const pugi::xml_node a = raw[size_t(i - 1)].child, b = raw[size_t(i)].child;
    if (xml::Same(a, b)) continue;
    if (markBetween(read, names, p.el, a, b)) out.push_back(i);
  }
}

// Whether raw[from, to) holds protected content that is not white space.
bool holdsProtected(const std::vector<runeRef>& raw, int64_t from, int64_t to) {
  for (int64_t i = from; i < to; ++i) {
    if (raw[size_t(i)].isProtected && !whiteRune(raw[size_t(i)].ch)) return true;
  }
  return false;
}

// For each cut k (0 < k < |g|) of old text `g`, the matching position in
// new text `n`, by a character alignment of the two: text the new side
// adds at a cut goes in front of it, so a mark that follows a changed
// character follows its replacement. Past a size where the table would be
// large, the common head and tail align and a cut in the changed middle
// goes behind all of the new middle.
std::vector<int64_t> alignCuts(std::u32string_view g, std::u32string_view n, const std::vector<int64_t>& cuts) {
  const int64_t a = int64_t(g.size()), b = int64_t(n.size());
  std::vector<int64_t> pos(size_t(a + 1), 0);
  if ((a + 1) * (b + 1) > (int64_t(1) << 20)) {
    int64_t pre = 0;
    while (pre < a && pre < b && g[size_t(pre)] == n[size_t(pre)]) ++pre;
    int64_t suf = 0;
    while (suf < a - pre && suf < b - pre && g[size_t(a - 1 - suf)] == n[size_t(b - 1 - suf)]) ++suf;
    for (int64_t k = 0; k <= a; ++k) {
      pos[size_t(k)] = k <= pre ? k : (a - k <= suf ? b - (a - k) : b - suf);
    }
  } else {
    std::vector<int32_t> L(size_t((a + 1) * (b + 1)), 0);
    auto at = [&](int64_t i, int64_t j) -> int32_t& { return L[size_t(i * (b + 1) + j)]; };
    for (int64_t i = a - 1; i >= 0; --i) {
      for (int64_t j = b - 1; j >= 0; --j) {
        at(i, j) = g[size_t(i)] == n[size_t(j)] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
    int64_t i = 0, j = 0;
    while (i < a) {
      if (j < b && g[size_t(i)] == n[size_t(j)] && at(i, j) == at(i + 1, j + 1) + 1) {
        pos[size_t(i)] = j;
        ++i, ++j;
      } else if (j < b && at(i, j + 1) >= at(i + 1, j)) {
        ++j;
      } else {
        pos[size_t(i)] = j;
        ++i;
      }
    }
    pos[size_t(a)] = b;
  }
  // A cut between words stays between words: one that lands inside a new
  // word (a rewrite shares few characters) moves to the nearer end of it,
  // the earlier on a tie.
  auto edge = [](std::u32string_view t, int64_t k) {
    return k == 0 || k == int64_t(t.size()) || whiteRune(t[size_t(k - 1)]) != whiteRune(t[size_t(k)]);
  };
  std::vector<int64_t> out;
  out.reserve(cuts.size());
  int64_t floor = 0;
  for (int64_t k : cuts) {
    int64_t v = pos[size_t(k)];
    if (edge(g, k) && !edge(n, v)) {
      int64_t lo = v, hi = v;
      while (!edge(n, lo)) --lo;
      while (!edge(n, hi)) ++hi;
      v = (v - lo <= hi - v && lo >= floor) ? lo : hi;
    }
    floor = v;
    out.push_back(v);
  }
  return out;
}

// The paragraph's view as a planner reads it: the map of the paragraph as
// it stands before any write, and its code points, decoded on first need.
struct planView {
  planView(const ParagraphXML& p, const textMap& m) : p(p), m(m) {}

  const ParagraphXML& p;
  const textMap& m;
  std::u32string runes;
  bool decoded = false;
  std::vector<int64_t> marks;

  const std::u32string& view() {
    if (!decoded) {
      runes = base::utf8::Decode(m.text);
      decoded = true;
    }
    return runes;
  }
};

// A write types text, never an object: the character alone would stand
// where no object is.
std::string withoutObjects(std::u32string_view t) {
  std::string out;
  for (char32_t c : t) {
    if (c != kObjectRune) appendRune(out, c);
  }
  return out;
}

// The writes of hunk `h`, cut at the place marks between its characters
// so that each mark stands between the same characters in both readings.
void planAroundMarks(planView& pv, LocatedEdit h, std::vector<step>& out) {
  const textMap& m = pv.m;
  auto whole = [&] {
    if (h.Replace.find(kObjectUTF8) != std::string::npos) h.Replace = withoutObjects(base::utf8::Decode(h.Replace));
    out.push_back({std::move(h), false, false});
  };
  std::optional<Span> r = m.rawRange(h.Span);
  if (!r || r->End > int64_t(m.raw.size())) return whole();
  marksIn(pv.p, m.raw, r->Start, r->End, pv.marks);
  const int64_t s = h.Span.Start, e = h.Span.End;
  std::vector<int64_t> cuts;
  for (int64_t raw : pv.marks) {
    const int64_t v = int64_t(std::lower_bound(m.idx.begin() + s, m.idx.begin() + e, raw) - m.idx.begin());
    if (v > s && v < e && (cuts.empty() || cuts.back() != v - s)) cuts.push_back(v - s);
  }
  if (cuts.empty()) return whole();
  const std::u32string& view = pv.view();
  const std::u32string repl = base::utf8::Decode(h.Replace);
  const std::u32string_view old(view.data() + s, size_t(e - s));
  const std::vector<int64_t> at = alignCuts(old, repl, cuts);
  int64_t po = 0, pn = 0;
  auto piece = [&](int64_t oy, int64_t ny) {
    const std::u32string_view ou = old.substr(size_t(po), size_t(oy - po)), nu(repl.data() + pn, size_t(ny - pn));
    if (ou != nu) out.push_back({{h.ParaIndex, {s + po, s + oy}, withoutObjects(nu)}, false, false});
    po = oy;
    pn = ny;
  };
  for (size_t k = 0; k < cuts.size(); ++k) piece(cuts[k], at[k]);
  piece(e - s, int64_t(repl.size()));
}

// The writes of edit `e`. Protected content in its span that the
// replacement carries through, in order, is left as it is: the text
// between is reduced to hunks stretch by stretch, and text the replacement
// adds right beside the content becomes an insertion beside it. Text not
// found in the replacement is written as text (a rename the gates
// allowed); an object not found stays where it is all the same, since a
// write could only lose it.
void planEdit(planView& pv, const LocatedEdit& e, std::vector<step>& out) {
  const textMap& m = pv.m;
  std::optional<Span> r = m.rawRange(e.Span);
  if (!r || r->End > int64_t(m.raw.size()) || !holdsProtected(m.raw, r->Start, r->End)) {
    for (LocatedEdit& h : hunksOf(m, e)) planAroundMarks(pv, std::move(h), out);
    return;
  }
  const std::u32string& view = pv.view();
  const int64_t s = e.Span.Start, end = e.Span.End;
  const std::string_view prefix = wdoc(*pv.p.doc).wPrefix();
  const xml::NodeReader read;
  const std::u32string repl = base::utf8::Decode(e.Replace);
  auto refAt = [&](int64_t v) -> const runeRef& { return m.raw[size_t(m.idx[size_t(v)])]; };
  auto guarded = [&](int64_t v) { return refAt(v).isProtected && !whiteRune(view[size_t(v)]); };
  auto keyOf = [&](int64_t v) {
    const runeRef& ref = refAt(v);
    return view[size_t(v)] == kObjectRune ? ref.child : holderOf(read, prefix, pv.p, m, m.idx[size_t(v)]);
  };
  // Maximal stretches of one element's protected characters, white space
  // at their ends left out, and where each stands in the replacement.
  struct atom {
    int64_t a, b, na, nb;
  };
  std::vector<atom> atoms;
  int64_t cursor = 0;
  for (int64_t i = s; i < end;) {
    if (!guarded(i)) {
      ++i;
      continue;
    }
    const pugi::xml_node key = keyOf(i);
    int64_t last = i;
    for (int64_t j = i + 1; j < end && refAt(j).isProtected; ++j) {
      if (whiteRune(view[size_t(j)])) continue;
      if (!xml::Same(keyOf(j), key)) break;
      last = j;
    }
    const std::u32string_view text(view.data() + i, size_t(last + 1 - i));
    const size_t found = repl.find(text, size_t(cursor));
    if (found != std::u32string::npos) {
      atoms.push_back({i, last + 1, int64_t(found), int64_t(found + text.size())});
      cursor = int64_t(found + text.size());
    } else if (text.find(kObjectRune) != std::u32string_view::npos) {
      atoms.push_back({i, last + 1, cursor, cursor});
    }
    i = last + 1;
  }
  // The stretches between: old [ox, oy) becomes new [nx, ny).
  auto gap = [&](int64_t ox, int64_t oy, int64_t nx, int64_t ny, bool atomLeft) {
    const std::u32string_view ou(view.data() + ox, size_t(oy - ox)), nu(repl.data() + nx, size_t(ny - nx));
    if (ou == nu) return;
    if (ox == oy) {
      std::string text = withoutObjects(nu);
      if (!text.empty()) out.push_back({{e.ParaIndex, {ox, ox}, std::move(text)}, true, atomLeft});
      return;
    }
    const LocatedEdit sub{e.ParaIndex, {ox, oy}, base::utf8::Encode(std::u32string(nu))};
    for (LocatedEdit& h : decomposeSpanText(base::utf8::Encode(std::u32string(ou)), sub)) {
      planAroundMarks(pv, std::move(h), out);
    }
  };
  int64_t po = s, pn = 0;
  bool left = false;
  for (const atom& t : atoms) {
    gap(po, t.a, pn, t.na, left);
    po = t.b;
    pn = t.nb;
    left = true;
  }
  gap(po, end, pn, int64_t(repl.size()), left);
}

// An insertion beside an object whose run goes on with plain text takes
// in that neighbouring character instead (an insertion cannot stand
// inside the run), and so does one beside a link or code that holds a
// space of its own on that side (the new text would stand beyond the
// space): the character is deleted and written again with the new text,
// outside. Not when another write reaches that character.
void widenInsertions(planView& pv, std::vector<step>& steps) {
  bool any = false;
  for (const step& s : steps) any = any || s.insertion;
  if (!any) return;
  const textMap& m = pv.m;
  const std::u32string& view = pv.view();
  const xml::Prefixed& w = wdoc(*pv.p.doc).w();
  const xml::NodeReader read;
  const int64_t n = int64_t(view.size());
  auto touched = [&](int64_t v, bool asStart) {
    for (const step& s : steps) {
      if (!s.insertion && (asStart ? s.e.Span.Start : s.e.Span.End) == v) return true;
    }
    return false;
  };
  for (step& s : steps) {
    if (!s.insertion) continue;
    const int64_t x = s.e.Span.Start;
    const int64_t atomAt = s.after ? x - 1 : x, plainAt = s.after ? x : x - 1;
    if (atomAt < 0 || atomAt >= n || plainAt < 0 || plainAt >= n) continue;
    const runeRef& atomRef = m.raw[size_t(m.idx[size_t(atomAt)])];
    const runeRef& plain = m.raw[size_t(m.idx[size_t(plainAt)])];
    const bool objectRun = w.is(atomRef.run, "r") && xml::Same(atomRef.run, plain.run) && !plain.isProtected;
    const bool ownSpace = plain.isProtected && whiteRune(view[size_t(plainAt)]) &&
                          xml::Same(holderOf(read, w.prefix(), pv.p, m, m.idx[size_t(atomAt)]),
                                    holderOf(read, w.prefix(), pv.p, m, m.idx[size_t(plainAt)]));
    if (!(objectRun || ownSpace) || touched(x, s.after)) continue;
    std::string ch;
    appendRune(ch, view[size_t(plainAt)]);
    s.e = s.after ? LocatedEdit{s.e.ParaIndex, {x, x + 1}, s.e.Replace + ch}
                  : LocatedEdit{s.e.ParaIndex, {x - 1, x}, ch + s.e.Replace};
    s.insertion = false;
  }
}

// The run of the plain character nearest raw[q], looking first on the
// side away from the protected content (behind it when `after`), for the
// formatting of text put beside that content; null when there is none.
pugi::xml_node plainNeighbour(const Document& d, const std::vector<runeRef>& raw, int64_t q, bool after) {
  const xml::Prefixed& w = wdoc(d).w();
  auto plain = [&](int64_t i) { return !raw[size_t(i)].isProtected && w.is(raw[size_t(i)].run, "r"); };
  const int64_t n = int64_t(raw.size());
  for (int pass = 0; pass < 2; ++pass) {
    const bool forward = (pass == 0) == after;
    if (forward) {
      for (int64_t i = q + 1; i < n; ++i) {
        if (plain(i)) return raw[size_t(i)].run;
      }
    } else {
      for (int64_t i = q - 1; i >= 0; --i) {
        if (plain(i)) return raw[size_t(i)].run;
      }
    }
  }
  return pugi::xml_node();
}

// Writes an insertion step: a w:ins with the text, formatted like the
// nearest plain text, right behind (or in front of) the element that
// holds the protected content, outside it.
base::Error insertLive(const ParagraphXML& p, const RedlineOptions& o, scratch& sc, liveMap& lm, const step& st) {
  Document& d = *p.doc;
  const xml::NodeReader read;
  const std::string& prefix = wdoc(d).wPrefix();
  if (lm.stale) {
    buildRawMapInto(p, lm.m);
    lm.stale = false;
  }
  const int64_t x = st.e.Span.Start;
  const int64_t at = st.after ? x - 1 : x;
  if (at < 0 || at >= int64_t(lm.m.idx.size())) {
    return base::Errorf("span %v does not fall inside this paragraph's text", SpanText(st.e.Span));
  }
  if (lm.m.idx[size_t(at)] >= int64_t(lm.m.raw.size())) buildRawMapInto(p, lm.m);
  textMap& m = lm.m;
  const int64_t q = m.idx[size_t(at)];
  if (q >= int64_t(m.raw.size())) return base::Errorf("span %v runs past the end of this paragraph", SpanText(st.e.Span));
  if (!sc.prepared) {
    sc.prepared = true;
    sc.nodes.prepare(d, o);
  }
  pugi::xml_node ins = newRevision(d, &sc.nodes, false, o);
  textRun(d, &sc.nodes, plainNeighbour(d, m.raw, q, st.after), st.e.Replace, ins);
  if (base::Error err = placeOutside(d, p, holderOf(read, prefix, p, m, q), st.after, ins)) {
    lm.stale = true;
    return err;
  }
  m.raw.resize(size_t(st.after ? q + 1 : q));
  if (!m.fields.empty()) lm.stale = true;
  return base::Error();
}

// Puts `n`, a new w:ins, right behind `e` (in front of it without
// `after`). Inside another insertion, that insertion is cut there so the
// new one stands beside it, not in it; characters in front of the cut keep
// their container.
base::Error placeBeside(Document& d, pugi::xml_node e, bool after, pugi::xml_node n) {
  const xml::NodeReader read;
  const xml::Prefixed& w = wdoc(d).w();
  auto elementSibling = [&](pugi::xml_node k) {
    for (k = after ? read.nextSibling(k) : k.previous_sibling(); !xml::Null(k);
         k = after ? read.nextSibling(k) : k.previous_sibling()) {
      if (read.isElement(k)) return k;
    }
    return pugi::xml_node();
  };
  for (pugi::xml_node c = read.parent(e); w.is(c, "ins") || w.is(c, "moveTo"); c = read.parent(e)) {
    if (xml::Null(read.parent(c))) {
      return base::Error::New("an insertion in this paragraph is no longer attached to the document");
    }
    const pugi::xml_node beyond = elementSibling(e);
    if (xml::Null(beyond)) {
      e = c;
      continue;
    }
    // The copy takes everything from the cut on.
    pugi::xml_node copy = copyInsertion(d, c);
    c.parent().insert_move_after(copy, c);
    for (pugi::xml_node k = after ? beyond : e; !xml::Null(k);) {
      const pugi::xml_node next = k.next_sibling();
      copy.append_move(k);
      k = next;
    }
    e = after ? c : copy;
  }
  if (xml::Null(read.parent(e))) return attachedErr();
  if (after) {
    e.parent().insert_move_after(n, e);
  } else {
    e.parent().insert_move_before(n, e);
  }
  return base::Error();
}

// The field character that closes the field `begin` opens, in the
// paragraph `para`; null when the field runs on past it.
pugi::xml_node closingFieldChar(const xml::Prefixed& w, pugi::xml_node para, pugi::xml_node begin) {
  int64_t open = 0;
  for (pugi::xml_node n = begin; !xml::Null(n);) {
    if (n.type() == pugi::node_element && w.is(n, "p") && !xml::Same(n, para)) {
      n = xml::Next(n, para, false);
      continue;
    }
    if (n.type() == pugi::node_element && w.is(n, "fldChar")) {
      const std::string_view type = w.attr(n, "fldCharType");
      if (type == "begin") {
        ++open;
      } else if (type == "end" && --open == 0) {
        return n;
      }
    }
    n = xml::Next(n, para);
  }
  return pugi::xml_node();
}

// The run of field character `mark`, cut so that nothing of it stands
// beyond `mark` on the side new text goes (behind it with `after`): a run
// may hold text and a field character both.
pugi::xml_node runEndingAt(Document& d, pugi::xml_node mark, bool after) {
  const xml::Prefixed& w = wdoc(d).w();
  pugi::xml_node run = mark.parent();
  bool beyond = false;
  for (pugi::xml_node k = after ? mark.next_sibling() : mark.previous_sibling(); k && !beyond;
       k = after ? k.next_sibling() : k.previous_sibling()) {
    beyond = k.type() == pugi::node_element && !w.is(k, "rPr");
  }
  if (!beyond || !w.is(run, "r") || !run.parent()) return run;
  // The part from the cut on moves into a run of the same formatting.
  pugi::xml_node rest = buildRun(d, run, {}, false);
  run.parent().insert_move_after(rest, run);
  for (pugi::xml_node k = after ? mark.next_sibling() : mark; k;) {
    const pugi::xml_node next = k.next_sibling();
    rest.append_move(k);
    k = next;
  }
  return after ? run : rest;
}

// placeBeside for what holderOf names: beside a complex field, behind the
// run of its end field character or in front of the run of its begin one,
// so that the new text stands outside the result Word rebuilds. A field
// that runs past this paragraph's edge on that side leaves no place
// outside it here; the text goes at the paragraph's edge.
base::Error placeOutside(Document& d, const ParagraphXML& p, pugi::xml_node holder, bool after, pugi::xml_node n) {
  const xml::Prefixed& w = wdoc(d).w();
  const bool field = w.is(holder, "fldChar");
  if (!field && !xml::Same(holder, p.el)) return placeBeside(d, holder, after, n);
  pugi::xml_node mark;
  if (field) {
    const bool begins = w.attr(holder, "fldCharType") == "begin";
    mark = begins ? (after ? closingFieldChar(w, p.el, holder) : holder) : (after ? holder : pugi::xml_node());
  }
  if (!xml::Null(mark)) return placeBeside(d, runEndingAt(d, mark, after), after, n);
  pugi::xml_node para = p.el;
  if (after) {
    para.append_move(n);
  } else if (pugi::xml_node ppr = w.child(para, "pPr")) {
    para.insert_move_after(n, ppr);
  } else {
    para.prepend_move(n);
  }
  return base::Error();
}

}  // namespace

RedlineOptions withDefaults(RedlineOptions o) {
  if (o.Author.empty()) o.Author = std::string(kDefaultAuthor);
  if (o.Date == std::chrono::system_clock::time_point{}) {
    o.Date = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  }
  return o;
}

std::string formatRevisionDate(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(t);
  // A run stamps every element it writes with one instant: the text of
  // the last one asked for is kept.
  thread_local sys_seconds lastAt{};
  thread_local std::string last;
  if (!last.empty() && secs == lastAt) return last;
  const auto days = floor<std::chrono::days>(secs);
  const year_month_day ymd{days};
  const int64_t sod = (secs - days).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), int(sod / 3600), int(sod / 60 % 60), int(sod % 60));
  lastAt = secs;
  last = buf;
  return last;
}

pugi::xml_node newElement(xml::Tree& tree, std::string_view qualified) {
  return tree.NewRemoved(std::string(qualified).c_str());
}

pugi::xml_node revisionElement(Document& d, std::string_view tag, const RedlineOptions& o, xml::Tree* tree) {
  wordDocument& wd = wdoc(d);
  const wordNames& k = namesFor(wd);
  xml::Tree& t = tree ? *tree : wd.doc();
  pugi::xml_node n = tag == "ins"   ? t.NewRemoved(k.ins.c_str())
                     : tag == "del" ? t.NewRemoved(k.del.c_str())
                                    : t.NewRemoved(wd.w().name(tag).c_str());
  n.append_attribute(k.id.c_str()) = wd.nextRevisionID().c_str();
  n.append_attribute(k.author.c_str()) = o.Author.c_str();
  n.append_attribute(k.date.c_str()) = revisionDateText(o.Date).c_str();
  return n;
}

bool sameFormatting(pugi::xml_node a, pugi::xml_node b) {
  if (xml::Same(a, b)) return true;
  auto rprOf = [](pugi::xml_node run) {
    for (pugi::xml_node c = run.first_child(); !xml::Null(c); c = c.next_sibling()) {
      if (c.type() == pugi::node_element && xml::LocalName(c) == "rPr") return c;
    }
    return pugi::xml_node();
  };
  const pugi::xml_node ra = rprOf(a), rb = rprOf(b);
  if (xml::Null(ra) || xml::Null(rb)) return xml::Null(ra) == xml::Null(rb);
  auto eq = [](const char* x, const char* y) { return x == y || std::strcmp(x, y) == 0; };
  pugi::xml_node x = ra, y = rb;
  for (;;) {
    if (x.type() != y.type() || !eq(x.name(), y.name()) || !eq(x.value(), y.value())) return false;
    pugi::xml_attribute p = x.first_attribute(), q = y.first_attribute();
    for (; !xml::Null(p) && !xml::Null(q); p = p.next_attribute(), q = q.next_attribute()) {
      if (!eq(p.name(), q.name()) || !eq(p.value(), q.value())) return false;
    }
    if (!xml::Null(p) || !xml::Null(q)) return false;
    const pugi::xml_node cx = x.first_child(), cy = y.first_child();
    if (xml::Null(cx) != xml::Null(cy)) return false;
    if (!xml::Null(cx)) {
      x = cx;
      y = cy;
      continue;
    }
    // Up to the nearest ancestor with a next sibling, in step.
    for (;;) {
      if (xml::Same(x, ra)) return true;
      const pugi::xml_node nx = x.next_sibling(), ny = y.next_sibling();
      if (xml::Null(nx) != xml::Null(ny)) return false;
      if (!xml::Null(nx)) {
        x = nx;
        y = ny;
        break;
      }
      x = x.parent();
      y = y.parent();
    }
  }
}

std::vector<charPiece> piecesFor(std::span<const runeRef> chars, pugi::xml_node run) {
  pieceList out;
  collectPieces(xml::NodeReader(), chars, run, out);
  out.items.resize(out.n);
  return std::move(out.items);
}

pugi::xml_node buildRun(Document& d, pugi::xml_node src, const std::vector<charPiece>& pieces, bool forDeletion) {
  return assembleRun(d, nullptr, src, pieces, forDeletion);
}

base::Error splice(const ParagraphXML& p, const RedlineOptions& o, const LocatedEdit& e) {
  liveMap lm{buildRawMap(p)};
  // One change makes too few nodes to repay parsing templates.
  scratch sc;
  sc.prepared = true;
  return spliceLive(p, o, sc, lm, e);
}

base::Error ApplyEdits(Document& d, const std::vector<LocatedEdit>& named, RedlineOptions o) {
  if (named.empty()) return base::Error();
  if (d.HasStructuralRevisions()) return base::Error::New(std::string(kStructuralRevisionsMessage));
  o = withDefaults(std::move(o));
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  // A text box's fallback copy is written through the copy Word shows.
  std::vector<LocatedEdit> shown;
  const bool shadows = hasShadows(d);
  if (shadows) shown = onShownCopies(d, named, [](LocatedEdit& e) -> int64_t& { return e.ParaIndex; });
  const std::vector<LocatedEdit>& edits = shadows ? shown : named;
  std::vector<const LocatedEdit*> order;
  order.reserve(edits.size());
  for (const LocatedEdit& e : edits) {
    if (e.ParaIndex < 0 || e.ParaIndex >= int64_t(paras.size())) {
      return base::Errorf("edit names paragraph %d, which this document does not have", e.ParaIndex);
    }
    order.push_back(&e);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const LocatedEdit* a, const LocatedEdit* b) { return a->ParaIndex < b->ParaIndex; });
  std::vector<step> steps;
  liveMap lm;
  scratch sc;
  for (size_t i = 0; i < order.size();) {
    const int64_t pid = order[i]->ParaIndex;
    const ParagraphXML& p = paras[size_t(pid)];
    // One read of the paragraph serves its text, for the hunks, and the
    // placing of every hunk.
    buildRawMapInto(p, lm.m);
    lm.stale = false;
    steps.clear();
    planView pv{p, lm.m};
    for (; i < order.size() && order[i]->ParaIndex == pid; ++i) planEdit(pv, *order[i], steps);
    widenInsertions(pv, steps);
    // From the end of the paragraph towards its start; at one position a
    // splice goes before an insertion in front of it.
    std::stable_sort(steps.begin(), steps.end(), [](const step& a, const step& b) {
      if (a.e.Span.Start != b.e.Span.Start) return a.e.Span.Start > b.e.Span.Start;
      return !a.insertion && b.insertion;
    });
    for (const step& st : steps) {
      base::Error err = st.insertion ? insertLive(p, o, sc, lm, st) : spliceLive(p, o, sc, lm, st.e);
      if (err) return base::Errorf("paragraph %d: %w", pid, err);
    }
  }
  if (shadows) {
    std::vector<int64_t> pids;
    for (const LocatedEdit* e : order) pids.push_back(e->ParaIndex);
    syncShadows(d, pids);
  }
  return base::Error();
}

}  // namespace docx

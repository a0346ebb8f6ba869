#include "docx/spacing.h"

#include <algorithm>
#include <map>
#include <span>
#include <string_view>

#include "base/utf8.h"
#include "docx/classify.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/internal/document.h"
#include "docx/internal/styles.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

// Elements that end a text group, whatever their prefix, and whether the
// text view reads them as white space.
struct boundary {
  std::string_view local;
  bool open;
};
constexpr boundary kBoundaries[] = {
    {"br", true},           {"tab", true},         {"ptab", true},        {"sym", false},
    {"pict", false},        {"oMath", false},      {"object", false},     {"drawing", false},
    {"fldSimple", false},   {"instrText", false},  {"oMathPara", false},  {"softHyphen", false},
    {"noBreakHyphen", false}, {"p", false},
};

const boundary* boundaryOf(pugi::xml_node n) {
  std::string_view local = xml::LocalName(n);
  for (const boundary& b : kBoundaries) {
    if (b.local == local) return &b;
  }
  return nullptr;
}

// A run of inline code: a code character style or a monospace face.
bool isCodeRun(const wordDocument& wd, pugi::xml_node run) {
  const xml::Prefixed& w = wd.w();
  pugi::xml_node rPr = w.child(run, "rPr");
  if (!rPr) return false;
  if (pugi::xml_node st = w.child(rPr, "rStyle")) {
    const std::string id(w.attr(st, "val"));
    if (wd.isCodeStyle(id) || IsCodeStyleName(id)) return true;
  }
  pugi::xml_node fonts = w.child(rPr, "rFonts");
  if (!fonts) return false;
  std::string faces(w.attr(fonts, "ascii"));
  faces += ' ';
  faces += w.attr(fonts, "hAnsi");
  return isMonospaceFont(faces);
}

// The leading character data of a w:t: the node holding it, or null.
pugi::xml_node textNode(pugi::xml_node t) {
  pugi::xml_node c = t.first_child();
  return c && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) ? c : pugi::xml_node();
}

std::string textOf(pugi::xml_node t) {
  pugi::xml_node c = textNode(t);
  return c ? std::string(c.value()) : std::string();
}

// Whether the "." at `i` belongs to a spaced run of periods (". . ."): the
// nearest character other than a space on either side, across at least one
// space, is a period.
bool inSpacedPeriods(const std::u32string& s, size_t i) {
  size_t a = i;
  while (a > 0 && s[a - 1] == U' ') --a;
  if (a < i && a > 0 && s[a - 1] == U'.') return true;
  size_t b = i + 1;
  while (b < s.size() && s[b] == U' ') ++b;
  return b > i + 1 && b < s.size() && s[b] == U'.';
}

// base::utf8::Decode with ASCII passed straight through: the text is
// mostly ASCII, and this runs over every group that may change.
std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    auto dec = base::utf8::DecodeAt(s, i);
    out.push_back(dec.rune);
    i += size_t(dec.size);
  }
  return out;
}

bool isMark(char32_t r) { return r == '!' || r == ',' || r == '.' || r == ';' || r == '?'; }

// Whether the group holds a space followed by a space or a mark, the only
// places collapseSpaces closes up. Both are ASCII, so the bytes tell: most
// groups have none and are passed over without decoding.
bool mayCollapse(const pugi::xml_node* begin, const pugi::xml_node* end) {
  bool space = false;
  for (const pugi::xml_node* it = begin; it != end; ++it) {
    const pugi::xml_node t = *it;
    pugi::xml_node c = textNode(t);
    if (!c) continue;
    for (const char* b = c.value(); *b; ++b) {
      const char ch = *b;
      if (space && (ch == ' ' || isMark(char32_t(ch)))) return true;
      space = ch == ' ';
    }
  }
  return false;
}

std::string window(const std::u32string& s, int64_t start, int64_t end) {
  std::string out;
  if (start > 0) out += "\u2026";
  out += base::utf8::Encode(std::u32string_view(s).substr(size_t(start), size_t(end - start)));
  if (end < int64_t(s.size())) out += "\u2026";
  return out;
}

}  // namespace

std::vector<textGroup> textGroups(const Document& d, const ParagraphXML& p) {
  const wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  std::vector<textGroup> out;
  textGroup cur;
  auto close = [&](bool open) {
    cur.endsOpen = open;
    if (!cur.texts.empty()) out.push_back(std::move(cur));
    cur = textGroup();
  };
  for (pugi::xml_node n = xml::Next(p.el, p.el); n;) {
    if (n.type() != pugi::node_element) {
      n = xml::Next(n, p.el);
      continue;
    }
    if (w.is(n, "t")) {
      cur.texts.push_back(n);
      n = xml::Next(n, p.el, false);
      continue;
    }
    if (const boundary* b = boundaryOf(n)) {
      close(b->open);
      n = xml::Next(n, p.el, false);
      continue;
    }
    if (w.is(n, "r") && isCodeRun(wd, n)) {
      // Inline code keeps its text; what it touches is judged apart.
      close(false);
      n = xml::Next(n, p.el, false);
      continue;
    }
    n = xml::Next(n, p.el);
  }
  close(true);
  return out;
}

std::vector<std::string> collapseSpaces(const std::vector<std::string>& texts, bool endsOpen, int64_t& removed) {
  std::u32string s;
  std::vector<size_t> from;
  for (size_t i = 0; i < texts.size(); ++i) {
    for (char32_t r : decode(texts[i])) {
      s.push_back(r);
      from.push_back(i);
    }
  }
  const size_t n = s.size();
  std::vector<bool> drop(n, false);
  removed = 0;
  for (size_t j = 0; j + 1 < n; ++j) {
    if (s[j] != U' ') continue;
    const char32_t next = s[j + 1];
    bool mark = false;
    if (next == U' ') {
      mark = true;
    } else if (isMark(next)) {
      const bool last = j + 2 == n;
      mark = last ? endsOpen : closesClauseBefore(s[j + 2]);
      // A spaced ellipsis (". . .") keeps its spaces.
      if (mark && next == U'.' && inSpacedPeriods(s, j + 1)) mark = false;
    }
    if (mark) {
      drop[j] = true;
      ++removed;
    }
  }
  if (removed == 0) return texts;
  std::vector<std::string> out(texts.size());
  for (size_t j = 0; j < n; ++j) {
    if (!drop[j]) base::utf8::Append(out[from[j]], s[j]);
  }
  return out;
}

void spacingWindow(const std::string& before, const std::string& after, std::string& beforeOut,
                   std::string& afterOut) {
  const std::u32string b = decode(before), a = decode(after);
  int64_t i = 0;
  while (i < int64_t(b.size()) && i < int64_t(a.size()) && b[size_t(i)] == a[size_t(i)]) ++i;
  const int64_t start = std::max<int64_t>(0, i - 40);
  beforeOut = window(b, start, std::min<int64_t>(int64_t(b.size()), i + 40));
  afterOut = window(a, std::min<int64_t>(start, int64_t(a.size())), std::min<int64_t>(int64_t(a.size()), i + 40));
}

namespace {

// What the walk over a whole document remembers between runs and
// paragraphs: styles and faces repeat, and the code tests behind them
// match patterns, lower-case and allocate.
class codeAnswers {
 public:
  explicit codeAnswers(const wordDocument& wd) : wd_(wd) {}

  // isCodeRun, remembered by character style and by face pair.
  bool run(pugi::xml_node run) {
    const xml::Prefixed& w = wd_.w();
    pugi::xml_node rPr = xml::ChildW(w, run, "rPr");
    if (xml::Null(rPr)) return false;
    // The first w:rStyle and w:rFonts, from one pass.
    pugi::xml_node style, fonts;
    const std::string_view prefix = w.prefix();
    for (pugi::xml_node e = rPr.first_child(); e; e = e.next_sibling()) {
      if (e.type() != pugi::node_element) continue;
      const xml::Local local = xml::LocalUnder(e.name(), prefix);
      if (!style && local == "rStyle") style = e;
      if (!fonts && local == "rFonts") fonts = e;
    }
    if (!xml::Null(style)) {
      const std::string_view id = xml::AttrW(w, style, "val");
      // Neighbouring runs mostly share their style: the last answer first.
      if (!haveLast_ || id != lastStyle_) {
        auto it = styles_.find(id);
        if (it == styles_.end()) {
          const std::string key(id);
          it = styles_.emplace(key, wd_.isCodeStyle(key) || IsCodeStyleName(key)).first;
        }
        lastStyle_ = it->first;
        lastCode_ = it->second;
        haveLast_ = true;
      }
      if (lastCode_) return true;
    }
    if (xml::Null(fonts)) return false;
    key_.assign(xml::AttrW(w, fonts, "ascii"));
    key_ += ' ';
    key_ += xml::AttrW(w, fonts, "hAnsi");
    auto it = faces_.find(key_);
    if (it == faces_.end()) it = faces_.emplace(key_, isMonospaceFont(key_)).first;
    return it->second;
  }

  // Whether a paragraph style names code (IsCodeStyleName).
  bool paragraphStyle(const std::string& style) {
    auto it = paragraphStyles_.find(style);
    if (it == paragraphStyles_.end()) it = paragraphStyles_.emplace(style, IsCodeStyleName(style)).first;
    return it->second;
  }

 private:
  const wordDocument& wd_;
  std::map<std::string, bool, std::less<>> styles_, faces_, paragraphStyles_;
  std::string key_;
  std::string_view lastStyle_;  // a key of styles_, which keeps its keys in place
  bool lastCode_ = false, haveLast_ = false;
};

// What an element is to the walk below.
enum class role { other, paragraph, revision, text, run, openBoundary, closedBoundary };

// The role of local name `local` (`own` when written with the main
// prefix; other prefixes only ever make a boundary), as kBoundaries and
// HasRevisions decide it, by its first letter first: the walk meets every
// element of a book.
inline role roleOf(xml::Local local, bool own) {
  // Kept in step with kBoundaries: "br", "tab" and "ptab" end a group
  // open, the other boundaries closed.
  switch (local.s[0]) {
    case 'b':
      return local == "br" ? role::openBoundary : role::other;
    case 'd':
      if (own && local == "del") return role::revision;
      return local == "drawing" ? role::closedBoundary : role::other;
    case 'f':
      return local == "fldSimple" ? role::closedBoundary : role::other;
    case 'i':
      if (own && local == "ins") return role::revision;
      return local == "instrText" ? role::closedBoundary : role::other;
    case 'm':
      return own && (local == "moveTo" || local == "moveFrom") ? role::revision : role::other;
    case 'n':
      return local == "noBreakHyphen" ? role::closedBoundary : role::other;
    case 'o':
      return local == "oMath" || local == "oMathPara" || local == "object" ? role::closedBoundary : role::other;
    case 'p':
      if (local == "p") return own ? role::paragraph : role::closedBoundary;
      if (local == "ptab") return role::openBoundary;
      return local == "pict" ? role::closedBoundary : role::other;
    case 'r':
      return own && local == "r" ? role::run : role::other;
    case 's':
      return local == "sym" || local == "softHyphen" ? role::closedBoundary : role::other;
    case 't':
      if (own && local == "t") return role::text;
      return local == "tab" ? role::openBoundary : role::other;
    default:
      return role::other;
  }
}

// The text groups of one paragraph, gathered flat: texts[starts[g]] up to
// texts[starts[g + 1]] is group g.
struct flatGroups {
  std::vector<pugi::xml_node> texts;
  std::vector<size_t> starts;
  std::vector<char> endsOpen;
  // A collected w:t of a (non-code) run holds text that is not blank, so
  // the paragraph cannot count as monospaced.
  bool plainText = false;

  void clear() {
    texts.clear();
    starts.clear();
    endsOpen.clear();
    plainText = false;
  }
  size_t size() const { return starts.size(); }
};

// textGroups and ParagraphXML::HasRevisions from one walk of `p`: false
// when the paragraph holds a tracked insertion, deletion or move (its
// groups are then incomplete). Elements that end a group are still walked,
// without gathering text, for the revisions inside them.
bool gatherGroups(const xml::Prefixed& w, codeAnswers& code, pugi::xml_node p, flatGroups& g) {
  g.clear();
  const std::string_view prefix = w.prefix();
  size_t open = 0;  // first text of the group being gathered
  auto close = [&](bool endsOpen) {
    if (g.texts.size() > open) {
      g.starts.push_back(open);
      g.endsOpen.push_back(endsOpen);
    }
    open = g.texts.size();
  };
  pugi::xml_node quiet;  // the subtree being walked for revisions only
  pugi::xml_node n = p.first_child();
  while (!xml::Null(n)) {
    bool enter = false;  // only elements have children
    if (n.type() == pugi::node_element) {
      enter = true;
      const char* name = n.name();
      xml::Local local = xml::LocalUnder(name, prefix);
      const bool own = !local.null();
      if (!own) local = xml::AnyLocal(name);
      const bool loud = xml::Null(quiet);
      const role r = roleOf(local, own);
      switch (r) {
        case role::paragraph:
          if (loud) close(false);
          enter = false;  // a nested paragraph's revisions are its own
          break;
        case role::revision:
          return false;
        case role::text:
          if (!loud) break;
          g.texts.push_back(n);
          if (!g.plainText) {
            pugi::xml_node c = n.first_child();
            g.plainText = c && c.type() == pugi::node_pcdata && xml::IsW(w, n.parent(), "r") &&
                          !xml::IsBlank(c.value());
          }
          quiet = n;
          break;
        case role::openBoundary:
        case role::closedBoundary:
          if (!loud) break;
          close(r == role::openBoundary);
          quiet = n;
          break;
        case role::run:
          if (!loud || !code.run(n)) break;
          // Inline code keeps its text; what it touches is judged apart.
          close(false);
          quiet = n;
          break;
        case role::other:
          break;
      }
    }
    pugi::xml_node next = enter ? n.first_child() : pugi::xml_node();
    while (xml::Null(next) && !xml::Same(n, p)) {
      if (xml::Same(n, quiet)) quiet = pugi::xml_node();
      next = n.next_sibling();
      if (xml::Null(next)) n = n.parent();
    }
    n = next;
  }
  close(true);
  return true;
}

// Whether `s` is well-formed UTF-8, as base::utf8 reads it.
bool wellFormed(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
    if (!d.valid) return false;
    i += size_t(d.size);
  }
  return true;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte `count` code points after (or before) byte `at` of well-formed
// `s`, stopping at its ends; `moved` gets the code points actually passed.
size_t forward(std::string_view s, size_t at, int64_t count, int64_t& moved) {
  moved = 0;
  while (moved < count && at < s.size()) {
    ++at;
    while (at < s.size() && continuation(s[at])) ++at;
    ++moved;
  }
  return at;
}
size_t backward(std::string_view s, size_t at, int64_t count) {
  for (int64_t k = 0; k < count && at > 0; ++k) {
    --at;
    while (at > 0 && continuation(s[at])) --at;
  }
  return at;
}

// spacingWindow for well-formed text, on bytes: the same windows without
// decoding both texts whole.
void spacingWindowBytes(std::string_view b, std::string_view a, std::string& beforeOut, std::string& afterOut) {
  size_t k = 0;
  while (k < b.size() && k < a.size() && b[k] == a[k]) ++k;
  // Both texts are well-formed and agree up to k, so k's code point
  // starts at the same byte in both.
  while (k > 0 && k < b.size() && continuation(b[k])) --k;
  const size_t start = backward(b, k, 40);
  int64_t moved = 0;
  const size_t endB = forward(b, k, 40, moved);
  const size_t endA = forward(a, k, 40, moved);
  auto window = [](std::string_view s, size_t from, size_t to, std::string& out) {
    out.clear();
    if (from > 0) out += "\u2026";
    out.append(s.substr(from, to - from));
    if (to < s.size()) out += "\u2026";
  };
  window(b, start, endB, beforeOut);
  window(a, std::min(start, a.size()), endA, afterOut);
}

// collapseSpaces for well-formed text, on bytes (the spaces and marks it
// looks for are ASCII): `joined` is the group's text, `ends` the byte where
// each piece ends; `drop` gets the bytes to remove. Returns how many.
int64_t collapseBytes(std::string_view s, bool endsOpen, std::vector<char>& drop) {
  const size_t n = s.size();
  drop.assign(n, 0);
  int64_t removed = 0;
  auto spacedPeriod = [&](size_t i) {
    size_t a = i;
    while (a > 0 && s[a - 1] == ' ') --a;
    if (a < i && a > 0 && s[a - 1] == '.') return true;
    size_t b = i + 1;
    while (b < n && s[b] == ' ') ++b;
    return b > i + 1 && b < n && s[b] == '.';
  };
  for (size_t j = 0; j + 1 < n; ++j) {
    if (s[j] != ' ') continue;
    const char next = s[j + 1];
    bool mark = false;
    if (next == ' ') {
      mark = true;
    } else if (isMark(char32_t(next))) {
      mark = j + 2 == n ? endsOpen : closesClauseBefore(base::utf8::DecodeAt(s, j + 2).rune);
      if (mark && next == '.' && spacedPeriod(j + 1)) mark = false;
    }
    if (mark) {
      drop[j] = 1;
      ++removed;
    }
  }
  return removed;
}

}  // namespace

std::vector<SpacingFix> NormalizeSpacing(Document& d) {
  std::vector<SpacingFix> fixes;
  const wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  codeAnswers code(wd);
  flatGroups g;
  std::string joined, after;
  std::vector<size_t> ends;
  std::vector<char> drop;
  for (const ParagraphXML& p : d.BodyParagraphs()) {
    if (!p.Style.empty() && code.paragraphStyle(p.Style)) continue;
    if (!p.el || !gatherGroups(w, code, p.el, g)) continue;
    // The monospace walk is dearer than the byte scan, so it waits for a
    // group that would change, and a paragraph with plain text needs none.
    bool monoAsked = false;
    for (size_t k = 0; k < g.size(); ++k) {
      const size_t from = g.starts[k], to = k + 1 < g.size() ? g.starts[k + 1] : g.texts.size();
      const pugi::xml_node* const first = g.texts.data() + from;
      const std::span<const pugi::xml_node> texts(first, to - from);
      if (!mayCollapse(first, first + texts.size())) continue;
      if (!monoAsked) {
        monoAsked = true;
        if (!g.plainText && paragraphIsMonospaced(d, p)) break;
      }
      joined.clear();
      ends.clear();
      for (pugi::xml_node t : texts) {
        if (pugi::xml_node c = textNode(t)) joined += c.value();
        ends.push_back(joined.size());
      }
      if (!wellFormed(joined)) {
        // Ill-formed bytes (not from a parsed part) take the code point
        // path, which writes them as it always did.
        std::vector<std::string> pieces;
        for (pugi::xml_node t : texts) pieces.push_back(textOf(t));
        int64_t removed = 0;
        std::vector<std::string> now = collapseSpaces(pieces, g.endsOpen[k] != 0, removed);
        if (removed == 0) continue;
        std::string joinedBefore, joinedAfter;
        for (size_t i = 0; i < pieces.size(); ++i) {
          joinedBefore += pieces[i];
          joinedAfter += now[i];
          if (now[i] != pieces[i]) textNode(texts[i]).set_value(now[i].c_str());
        }
        SpacingFix f{p.Index, removed, "", ""};
        spacingWindow(joinedBefore, joinedAfter, f.Before, f.After);
        fixes.push_back(std::move(f));
        continue;
      }
      const int64_t removed = collapseBytes(joined, g.endsOpen[k] != 0, drop);
      if (removed == 0) continue;
      after.clear();
      size_t begin = 0;
      for (size_t i = 0; i < texts.size(); ++i) {
        const size_t mark = after.size();
        bool changed = false;
        for (size_t j = begin; j < ends[i]; ++j) {
          if (drop[j]) {
            changed = true;
          } else {
            after += joined[j];
          }
        }
        if (changed) textNode(texts[i]).set_value(after.c_str() + mark, after.size() - mark);
        begin = ends[i];
      }
      SpacingFix f{p.Index, removed, "", ""};
      spacingWindowBytes(joined, after, f.Before, f.After);
      fixes.push_back(std::move(f));
    }
  }
  return fixes;
}

}  // namespace docx

#include "docx/spacing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/classify.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/internal/document.h"
#include "docx/internal/mainnames.h"
#include "docx/internal/nodes.h"
#include "docx/internal/styles.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

// Elements that end a text group, whatever their prefix, and whether the
// text ends there: a picture ends it, while a break or a tab is white space
// after it and the others are text of their own.
struct boundary {
  std::string_view local;
  bool endsText;
};
constexpr boundary kBoundaries[] = {
    {"br", false},          {"tab", false},        {"ptab", false},       {"sym", false},
    {"pict", true},         {"oMath", false},      {"object", true},      {"drawing", true},
    {"fldSimple", false},   {"instrText", false},  {"oMathPara", false},  {"softHyphen", false},
    {"noBreakHyphen", false}, {"p", false},
    // A note mark stands in the line as a character the text view leaves out.
    {"footnoteReference", false}, {"endnoteReference", false},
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

// Keeps back, of `drop` (ascending positions of spaces in `s` that the text
// alone would remove), those in a run of three or more spaces, and in a
// table cell (`cell`) every one: such spaces align and lay out more often
// than they slip, and rejecting in Word could not bring them back. Each
// run that kept one back goes to `held` as [from, to) in `s`.
template <class Text>
void holdBack(const Text& s, bool cell, std::vector<size_t>& drop, std::vector<std::pair<size_t, size_t>>& held) {
  size_t kept = 0, from = 0, to = 0;  // [from, to): the run of the last drop
  bool heldRun = false;
  for (const size_t j : drop) {
    if (j >= to) {
      from = j;
      while (from > 0 && s[from - 1] == ' ') --from;
      to = j + 1;
      while (to < s.size() && s[to] == ' ') ++to;
      heldRun = cell || to - from >= 3;
      if (heldRun) held.emplace_back(from, to);
    }
    if (!heldRun) drop[kept++] = j;
  }
  drop.resize(kept);
}

// Whether a mark after a space may be closed up onto `r`, the nearest
// character before that space other than white space: the end of a word,
// a number or a quotation. After anything else ("[ !", "&& ;", ", .") the
// mark is likelier a symbol being written about than a stray space.
bool endsWord(char32_t r) {
  return base::unicode::IsLetter(r) || base::unicode::IsDigit(r) || base::unicode::IsMark(r) ||
         (closesClauseBefore(r) && !base::unicode::IsSpace(r));
}

// How a field character of type `type` (its w:fldCharType) changes the
// number of complex fields open: +1, -1 or 0.
int fieldStep(std::string_view type) { return type == "begin" ? 1 : type == "end" ? -1 : 0; }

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
  // Complex fields open: their codes and results are not text to repair,
  // and a result may have begun in an earlier paragraph.
  int64_t fields = std::max<int64_t>(0, p.openFields);
  auto close = [&](bool endsText) {
    cur.endsText = endsText;
    if (!cur.texts.empty()) out.push_back(std::move(cur));
    cur = textGroup();
  };
  auto field = [&](pugi::xml_node c) {
    const int step = fieldStep(w.attr(c, "fldCharType"));
    if (step > 0 && fields == 0) close(false);
    fields = std::max<int64_t>(0, fields + step);
  };
  // The field characters inside an element the walk does not enter.
  auto fieldsIn = [&](pugi::xml_node e) {
    for (pugi::xml_node c = xml::Next(e, e); c;) {
      if (c.type() == pugi::node_element && w.is(c, "p")) {
        c = xml::Next(c, e, false);
        continue;
      }
      if (c.type() == pugi::node_element && w.is(c, "fldChar")) field(c);
      c = xml::Next(c, e);
    }
  };
  for (pugi::xml_node n = xml::Next(p.el, p.el); n;) {
    if (n.type() != pugi::node_element) {
      n = xml::Next(n, p.el);
      continue;
    }
    if (w.is(n, "t")) {
      if (fields == 0) cur.texts.push_back(n);
      n = xml::Next(n, p.el, false);
      continue;
    }
    if (w.is(n, "fldChar")) field(n);
    const boundary* b = boundaryOf(n);
    // Inline code and links keep their text; what they touch is judged apart.
    if (b || w.is(n, "hyperlink") || (w.is(n, "r") && isCodeRun(wd, n))) {
      close(b && b->endsText);
      if (!w.is(n, "p")) fieldsIn(n);
      n = xml::Next(n, p.el, false);
      continue;
    }
    n = xml::Next(n, p.el);
  }
  close(true);
  return out;
}

std::vector<std::string> collapseSpaces(const std::vector<std::string>& texts, bool endsText, int64_t& removed,
                                        const std::vector<bool>& plain, bool cell, std::vector<heldSpaces>* held) {
  std::u32string s;
  std::vector<size_t> from;
  for (size_t i = 0; i < texts.size(); ++i) {
    for (char32_t r : decode(texts[i])) {
      s.push_back(r);
      from.push_back(i);
    }
  }
  const size_t n = s.size();
  auto ordinary = [&](size_t at) { return plain.empty() || plain[from[at]]; };
  std::vector<size_t> drop;
  for (size_t j = 0; j + 1 < n; ++j) {
    if (s[j] != U' ') continue;
    const char32_t next = s[j + 1];
    bool mark = false;
    if (!ordinary(j) || !ordinary(j + 1)) {
      // Text set apart by its formatting keeps its spaces, and so does the
      // text beside it.
    } else if (next == U' ') {
      mark = true;
    } else if (isMark(next)) {
      // Only where the text ends: before a closing bracket or quotation
      // the mark may be the literal being written about ("(type ?)").
      mark = j + 2 == n && endsText;
      if (mark) {
        size_t k = j;
        while (k > 0 && base::unicode::IsSpace(s[k - 1])) --k;
        mark = k > 0 && endsWord(s[k - 1]) && ordinary(k - 1);
      }
      // A spaced ellipsis (". . .") keeps its spaces.
      if (mark && next == U'.' && inSpacedPeriods(s, j + 1)) mark = false;
    }
    if (mark) drop.push_back(j);
  }
  std::vector<std::pair<size_t, size_t>> runs;
  holdBack(s, cell, drop, runs);
  if (held) {
    for (const auto& [a, b] : runs) held->push_back({int64_t(a), int64_t(b)});
  }
  removed = int64_t(drop.size());
  if (removed == 0) return texts;
  std::vector<std::string> out(texts.size());
  size_t next = 0;
  for (size_t j = 0; j < n; ++j) {
    if (next < drop.size() && drop[next] == j) {
      ++next;
      continue;
    }
    base::utf8::Append(out[from[j]], s[j]);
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

using xml::NodeOf;

// An answer remembered by its key, the last key asked answered first:
// neighbouring runs mostly share their styles and faces, and the tests
// behind them match patterns, lower-case and allocate.
class memo {
 public:
  template <class Test>
  bool get(std::string_view key, Test&& test) {
    if (last_ && last_->first == key) return last_->second;
    auto it = answers_.find(key);
    if (it == answers_.end()) it = answers_.emplace(std::string(key), test(std::string(key))).first;
    last_ = &*it;  // map entries stay in place
    return it->second;
  }

 private:
  std::map<std::string, bool, std::less<>> answers_;
  const std::pair<const std::string, bool>* last_ = nullptr;
};

// What the walk over a whole document remembers between runs and
// paragraphs.
class codeAnswers {
 public:
  explicit codeAnswers(const wordDocument& wd) : wd_(wd), names_(wd.w().prefix()) {}

  // isCodeRun: a code character style or a monospace face, by the run's
  // first w:rPr and its first w:rStyle and w:rFonts. Either makes the run
  // code, so the first that does ends the look.
  bool run(pugi::xml_node run) {
    const pugi::xml_node rPr = xml::ChildNamed(read_, names_, run, "rPr");
    if (xml::Null(rPr)) return false;
    bool style = false, fonts = false;  // the first of each was judged
    for (pugi::xml_node e = read_.firstChild(rPr); !xml::Null(e); e = read_.nextSibling(e)) {
      const xml::Local local = names_.local(read_.name(e));
      if (!style && local == "rStyle") {
        if (!read_.isElement(e)) continue;
        style = true;
        if (styleIsCode(read_.attrUnder(e, names_.prefix(), "val"))) return true;
      } else if (!fonts && local == "rFonts") {
        if (!read_.isElement(e)) continue;
        fonts = true;
        if (facesAreCode(e)) return true;
      } else {
        continue;
      }
      if (style && fonts) return false;
    }
    return false;
  }

  // Whether a paragraph style names code (IsCodeStyleName).
  bool paragraphStyle(const std::string& style) {
    return paragraphStyles_.get(style, [](const std::string& id) { return IsCodeStyleName(id); });
  }

 private:
  bool styleIsCode(std::string_view id) {
    return styles_.get(id, [this](const std::string& key) { return wd_.isCodeStyle(key) || IsCodeStyleName(key); });
  }
  bool facesAreCode(pugi::xml_node fonts) {
    key_.assign(read_.attrUnder(fonts, names_.prefix(), "ascii"));
    key_ += ' ';
    key_ += read_.attrUnder(fonts, names_.prefix(), "hAnsi");
    return faces_.get(key_, [](const std::string& faces) { return isMonospaceFont(faces); });
  }

  const wordDocument& wd_;
  xml::MainNames names_;
  const xml::NodeReader read_;
  memo styles_, faces_, paragraphStyles_;
  std::string key_;
};

// What an element is to the walk below.
enum class role { other, paragraph, revision, text, run, field, textEnd, closedBoundary };

// The role of local name `local` (`own` when written with the main
// prefix; other prefixes only ever make a boundary), as kBoundaries and
// HasRevisions decide it, by its first letter first: the walk meets every
// element of a book.
inline role roleOf(xml::Local local, bool own) {
  // Kept in step with kBoundaries: "pict", "object" and "drawing" end the
  // text, the other boundaries only the group; a link ends it as code does.
  switch (local.s[0]) {
    case 'b':
      return local == "br" ? role::closedBoundary : role::other;
    case 'd':
      if (own && local == "del") return role::revision;
      return local == "drawing" ? role::textEnd : role::other;
    case 'e':
      return local == "endnoteReference" ? role::closedBoundary : role::other;
    case 'f':
      if (own && local == "fldChar") return role::field;
      return local == "fldSimple" || local == "footnoteReference" ? role::closedBoundary : role::other;
    case 'h':
      return own && local == "hyperlink" ? role::closedBoundary : role::other;
    case 'i':
      if (own && local == "ins") return role::revision;
      return local == "instrText" ? role::closedBoundary : role::other;
    case 'm':
      return own && (local == "moveTo" || local == "moveFrom") ? role::revision : role::other;
    case 'n':
      return local == "noBreakHyphen" ? role::closedBoundary : role::other;
    case 'o':
      if (local == "object") return role::textEnd;
      return local == "oMath" || local == "oMathPara" ? role::closedBoundary : role::other;
    case 'p':
      if (local == "p") return own ? role::paragraph : role::closedBoundary;
      if (local == "ptab") return role::closedBoundary;
      return local == "pict" ? role::textEnd : role::other;
    case 'r':
      return own && local == "r" ? role::run : role::other;
    case 's':
      return local == "sym" || local == "softHyphen" ? role::closedBoundary : role::other;
    case 't':
      if (own && local == "t") return role::text;
      return local == "tab" ? role::closedBoundary : role::other;
    default:
      return role::other;
  }
}

// One w:t of a text group: its leading character data, text or CDATA
// (null when it has none), and that data's bytes, read once.
struct piece {
  pugi::xml_node data;
  const char* value;
  pugi::xml_node run;  // the w:r holding the w:t, or null
};

// The text groups of one paragraph, gathered flat: pieces[starts[g]] up to
// pieces[starts[g + 1]] is group g.
struct flatGroups {
  std::vector<piece> pieces;
  std::vector<size_t> starts;
  std::vector<char> endsText;
  // A collected w:t of a (non-code) run holds text that is not blank, so
  // the paragraph cannot count as monospaced.
  bool plainText = false;

  void clear() {
    pieces.clear();
    starts.clear();
    endsText.clear();
    plainText = false;
  }
  size_t size() const { return starts.size(); }
};

// One level of the walk below: the element entered, and the sibling to
// go on with once its children are done.
struct walkFrame {
  pugi::xml_node element, resume;
};

// textGroups and ParagraphXML::HasRevisions from one walk of `p`, in
// which `openFields` complex fields are open at the start: false when the
// paragraph holds a tracked insertion, deletion or move (its groups are
// then incomplete). Elements that end a group are still walked,
// without gathering text, for the revisions inside them. Every node costs
// one call for its name and one for its next sibling, an element one more
// for its first child; its type is asked only where its name matters, and
// an explicit stack stands for the parent links.
bool gatherGroups(const xml::Prefixed& w, const xml::NodeReader& read, codeAnswers& code, pugi::xml_node p,
                  int64_t openFields, flatGroups& g, std::vector<walkFrame>& stack) {
  g.clear();
  stack.clear();
  stack.reserve(16);
  const xml::MainNames names(w.prefix());
  constexpr size_t kLoud = size_t(-1);
  size_t quiet = kLoud;  // the depth of the subtree being walked for revisions only
  size_t open = 0;       // first piece of the group being gathered
  // Complex fields open: their codes and results are not text to repair,
  // and a result may have begun in an earlier paragraph (a generated
  // contents list or bibliography).
  int64_t fields = std::max<int64_t>(0, openFields);
  auto close = [&](bool endsText) {
    if (g.pieces.size() > open) {
      g.starts.push_back(open);
      g.endsText.push_back(endsText);
    }
    open = g.pieces.size();
  };
  pugi::xml_node n = read.firstChild(p);
  for (;;) {
    // Leaving a finished level: its element's next sibling is next, and
    // leaving the quiet element ends the quiet.
    while (xml::Null(n)) {
      if (stack.empty()) {
        close(true);
        return true;
      }
      n = stack.back().resume;
      stack.pop_back();
      if (quiet == stack.size()) quiet = kLoud;
    }
    const size_t depth = stack.size();
    const char* name = read.name(n);
    pugi::xml_node first = NodeOf(nullptr);  // the children to enter, when any
    bool fetched = false;                    // `first` was read already
    bool enter = *name != '\0';  // character data and comments have neither name nor children
    if (enter) {
      xml::Local local = names.local(name);
      const bool own = !local.null();
      if (!own) local = xml::AnyLocal(name);
      const role r = roleOf(local, own);
      // A processing instruction has a name too, and no children.
      if (r != role::other && read.isElement(n)) {
        const bool loud = quiet == kLoud;
        switch (r) {
          case role::paragraph:
            if (loud) close(false);
            enter = false;  // a nested paragraph's revisions are its own
            break;
          case role::revision:
            return false;
          case role::text:
            if (!loud) break;
            if (fields > 0) {
              quiet = depth;
              break;
            }
            {
              first = read.firstChild(n);
              fetched = true;
              const pugi::xml_node_type type = read.type(first);
              const bool data = type == pugi::node_pcdata || type == pugi::node_cdata;
              const pugi::xml_node parent = depth == 0 ? p : stack.back().element;
              const bool inRun = read.isElement(parent) && xml::NameIs(read.name(parent), w.prefix(), "r");
              g.pieces.push_back(
                  {data ? first : NodeOf(nullptr), data ? read.value(first) : nullptr, inRun ? parent : NodeOf(nullptr)});
              // Character data alone needs no visit: it holds no elements.
              if (data && xml::Null(read.nextSibling(first))) enter = false;
              if (!g.plainText && type == pugi::node_pcdata) g.plainText = inRun && !xml::IsBlank(g.pieces.back().value);
            }
            quiet = depth;
            break;
          case role::field: {
            // Counted loud or quiet: a field may open inside code or a link
            // and close outside it.
            const int step = fieldStep(read.attrUnder(n, w.prefix(), "fldCharType"));
            if (step > 0 && fields == 0) close(false);
            fields = std::max<int64_t>(0, fields + step);
            break;
          }
          case role::textEnd:
          case role::closedBoundary:
            if (!loud) break;
            close(r == role::textEnd);
            quiet = depth;
            break;
          case role::run:
            if (!loud || !code.run(n)) break;
            // Inline code keeps its text; what it touches is judged apart.
            close(false);
            quiet = depth;
            break;
          case role::other:
            break;
        }
      }
    }
    if (enter && !fetched) first = read.firstChild(n);
    const pugi::xml_node next = read.nextSibling(n);
    if (enter && !xml::Null(first)) {
      stack.push_back({n, next});
      n = first;
      continue;
    }
    if (quiet == depth) quiet = kLoud;
    n = next;
  }
}

// The run properties that show on the page, and so can set a run's text
// apart from the text around it: the character style, the Latin faces,
// bold, italics, capitals, small capitals, strikes, outline, shadow,
// emboss, imprint, hidden text (the toggles, off with a w:val of "0",
// "false" or "off", as if absent), colour, character spacing, width,
// size, highlight, underline, effects, borders, shading, raised or
// lowered text and emphasis marks. Language, proofing, kerning and the
// complex-script twins do not show.
enum class shown { no, property, toggle };

// What a run property is to the look, told apart by its first letter:
// every property of every run that may change is asked.
shown shownAs(const xml::Local& l) {
  switch (l.s[0]) {
    case 'b':
      return l == "b" ? shown::toggle : l == "bdr" ? shown::property : shown::no;
    case 'c':
      return l == "caps" ? shown::toggle : l == "color" ? shown::property : shown::no;
    case 'd':
      return l == "dstrike" ? shown::toggle : shown::no;
    case 'e':
      if (l == "emboss") return shown::toggle;
      return l == "effect" || l == "em" ? shown::property : shown::no;
    case 'h':
      return l == "highlight" ? shown::property : shown::no;
    case 'i':
      return l == "i" || l == "imprint" ? shown::toggle : shown::no;
    case 'o':
      return l == "outline" ? shown::toggle : shown::no;
    case 'p':
      return l == "position" ? shown::property : shown::no;
    case 'r':
      return l == "rStyle" || l == "rFonts" ? shown::property : shown::no;
    case 's':
      if (l == "smallCaps" || l == "strike" || l == "shadow") return shown::toggle;
      return l == "spacing" || l == "sz" || l == "shd" ? shown::property : shown::no;
    case 'u':
      return l == "u" ? shown::property : shown::no;
    case 'v':
      if (l == "vanish") return shown::toggle;
      return l == "vertAlign" ? shown::property : shown::no;
    case 'w':
      return l == "w" ? shown::property : shown::no;
    default:
      return shown::no;
  }
}

// A 64-bit FNV-1a step over `s`, from `h`.
uint64_t fnv(uint64_t h, std::string_view s) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

// The shown formatting of `run` (its first w:rPr) as a number, equal for
// runs that look alike whatever the order of their properties (each
// property is hashed apart and the hashes added); 0 for none. Runs are
// compared by it alone, so it allocates nothing, and it reads the tree in
// place: it runs over every run of a paragraph that may change.
uint64_t lookOf(const xml::NodeReader& read, const xml::MainNames& names, pugi::xml_node run) {
  uint64_t sum = 0;
  const pugi::xml_node rPr = xml::ChildNamed(read, names, run, "rPr");
  if (xml::Null(rPr)) return sum;
  for (pugi::xml_node e = read.firstChild(rPr); !xml::Null(e); e = read.nextSibling(e)) {
    if (!read.isElement(e)) continue;
    const xml::Local local = names.local(read.name(e));
    if (local.null()) continue;
    const shown kind = shownAs(local);
    if (kind == shown::no) continue;
    const std::string_view name(local.s);
    uint64_t h = fnv(0xcbf29ce484222325ULL, name);
    if (kind == shown::toggle) {
      const std::string_view val = read.attrUnder(e, names.prefix(), "val");
      if (val == "0" || val == "false" || val == "off") continue;
    } else {
      for (pugi::xml_attribute a = read.firstAttribute(e); !xml::Null(a); a = read.nextAttribute(a)) {
        const xml::Local key = names.local(read.name(a));
        if (key.null()) continue;
        const std::string_view k(key.s);
        // Of the faces only the Latin ones: the text repaired is Latin.
        if (name == "rFonts" && k != "ascii" && k != "hAnsi" && k != "asciiTheme" && k != "hAnsiTheme") continue;
        h = fnv(fnv(fnv(h, " "), k), "=");
        h = fnv(h, read.value(a));
      }
    }
    // Mixed before adding, so that sums of different properties differ.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    sum += h;
  }
  return sum;
}

// Run formatting that draws on a space, one bit per property: an
// underline, a strike, a double strike, a highlight, a real shading fill, a
// border or a text effect. Spaces in it are the drawing (the rule of a
// signature line, a struck gap, a filled blank), not spacing.
struct drawn {
  uint8_t set = 0, on = 0;
  // These properties over `under`: each as the nearer that sets it says.
  drawn over(drawn under) const { return {uint8_t(set | under.set), uint8_t(on | (under.on & ~set))}; }
};

// What the first of each such property in `rPr` says.
drawn drawnBy(const xml::Prefixed& w, pugi::xml_node rPr) {
  static constexpr std::string_view kNames[] = {"u", "strike", "dstrike", "highlight", "shd", "bdr", "effect"};
  drawn out;
  for (pugi::xml_node e = rPr.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    for (size_t k = 0; k < std::size(kNames); ++k) {
      const uint8_t bit = uint8_t(1u << k);
      if (!w.is(e, kNames[k]) || (out.set & bit)) continue;
      out.set |= bit;
      const std::string_view val = w.attr(e, "val");
      bool on = false;
      if (k == 1 || k == 2) {
        on = !(val == "0" || val == "false" || val == "off");
      } else if (k == 4) {
        on = isRealFill(w.attr(e, "fill"));
      } else if (k == 0) {
        // An underline of no stated kind is drawn; one of words alone passes spaces by.
        on = val != "none" && val != "words";
      } else {
        on = !val.empty() && val != "none" && val != "nil";
      }
      if (on) out.on |= bit;
    }
  }
  return out;
}

// What the styles of the document draw on a space, each through its
// w:basedOn chain (a chain that loops ends where it comes round).
class drawnStyles {
 public:
  explicit drawnStyles(Document& d) {
    const xml::Tree* tree = readStylesTree(d, own_);
    const pugi::xml_node root = tree ? tree->Root() : pugi::xml_node();
    if (!root) return;
    w_ = xml::Prefixed(xml::MainPrefix(root));
    for (pugi::xml_node st = root.first_child(); st; st = st.next_sibling()) {
      if (!w_.is(st, "style")) continue;
      const std::string id(w_.attr(st, "styleId"));
      if (id.empty()) continue;
      styles_[id] = st;
      const std::string_view type = w_.attr(st, "type"), isDefault = w_.attr(st, "default");
      if (defaultParagraph_.empty() && (type.empty() || type == "paragraph") &&
          (isDefault == "1" || isDefault == "true" || isDefault == "on")) {
        defaultParagraph_ = id;
      }
    }
  }

  // A paragraph style; an empty id, or one the sheet lacks, is the default
  // paragraph style, as Word reads it.
  drawn paragraph(const std::string& id) {
    return style(id.empty() || !styles_.count(id) ? defaultParagraph_ : id);
  }
  drawn style(const std::string& id) {
    if (id.empty()) return {};
    if (auto it = memo_.find(id); it != memo_.end()) return it->second;
    std::vector<pugi::xml_node> chain;  // nearest first
    std::set<std::string, std::less<>> seen;
    for (auto it = styles_.find(id); it != styles_.end() && seen.insert(it->first).second;
         it = styles_.find(w_.attr(w_.child(it->second, "basedOn"), "val"))) {
      chain.push_back(it->second);
    }
    drawn out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) out = drawnBy(w_, w_.child(*it, "rPr")).over(out);
    return memo_[id] = out;
  }

 private:
  std::optional<xml::Tree> own_;
  xml::Prefixed w_;
  std::map<std::string, pugi::xml_node, std::less<>> styles_;
  std::map<std::string, drawn, std::less<>> memo_;
  std::string defaultParagraph_;
};

// Whether the spaces of `run`, in a paragraph whose style draws `under`,
// draw something.
bool drawsOnSpaces(const xml::Prefixed& w, drawnStyles& sheet, drawn under, pugi::xml_node run) {
  const pugi::xml_node rPr = xml::Null(run) ? pugi::xml_node() : w.child(run, "rPr");
  drawn d = under;
  if (rPr) d = drawnBy(w, rPr).over(sheet.style(std::string(w.attr(w.child(rPr, "rStyle"), "val"))).over(under));
  return d.on != 0;
}

// Whether each piece of `g` is in the paragraph's ordinary formatting: the
// shown formatting that the most of its gathered text carries (the first
// met of equals), drawing nothing on its spaces. The rest is set apart by
// its formatting, a bold or monospaced mark among plain text or an
// underlined blank, and the repair leaves it, and the spaces beside it,
// alone.
void ordinaryPieces(const xml::NodeReader& read, const xml::MainNames& names, const flatGroups& g, std::vector<char>& plain,
                    std::vector<std::pair<uint64_t, int64_t>>& looks, std::vector<uint64_t>& lookOfPiece,
                    const xml::Prefixed& w, drawnStyles& sheet, drawn paragraphDraws) {
  looks.clear();  // each look met and the code points in it, in order met
  lookOfPiece.resize(g.pieces.size());
  pugi::xml_node_struct* last = nullptr;
  uint64_t look = 0;
  for (size_t i = 0; i < g.pieces.size(); ++i) {
    const piece& pc = g.pieces[i];
    if (i == 0 || xml::Handle(pc.run) != last) {
      look = lookOf(read, names, pc.run);
      last = xml::Handle(pc.run);
    }
    lookOfPiece[i] = look;
    const int64_t points = pc.value ? int64_t(std::strlen(pc.value)) : 0;  // bytes weigh well enough
    auto it = std::find_if(looks.begin(), looks.end(), [&](const auto& l) { return l.first == look; });
    if (it == looks.end()) {
      looks.emplace_back(look, points);
    } else {
      it->second += points;
    }
  }
  uint64_t ordinary = 0;
  int64_t most = -1;
  for (const auto& [l, points] : looks) {
    if (points > most) most = points, ordinary = l;
  }
  plain.resize(g.pieces.size());
  bool draws = false;
  last = nullptr;
  for (size_t i = 0; i < g.pieces.size(); ++i) {
    const piece& pc = g.pieces[i];
    if (i == 0 || xml::Handle(pc.run) != last) {
      draws = drawsOnSpaces(w, sheet, paragraphDraws, pc.run);
      last = xml::Handle(pc.run);
    }
    plain[i] = lookOfPiece[i] == ordinary && !draws;
  }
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

// Whether s[from, to) is all ASCII, where bytes and code points agree.
bool asciiBetween(std::string_view s, size_t from, size_t to) {
  unsigned char any = 0;
  for (size_t i = from; i < to; ++i) any |= static_cast<unsigned char>(s[i]);
  return any < 0x80;
}

// The byte `count` code points after (or before) byte `at` of well-formed
// `s`, stopping at its ends; `moved` gets the code points actually passed.
size_t forward(std::string_view s, size_t at, int64_t count, int64_t& moved) {
  const size_t end = std::min(s.size(), at + size_t(count));
  if (asciiBetween(s, at, end)) {
    moved = int64_t(end - at);
    return end;
  }
  moved = 0;
  while (moved < count && at < s.size()) {
    ++at;
    while (at < s.size() && continuation(s[at])) ++at;
    ++moved;
  }
  return at;
}
size_t backward(std::string_view s, size_t at, int64_t count) {
  const size_t start = at > size_t(count) ? at - size_t(count) : 0;
  if (asciiBetween(s, start, at)) return start;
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
    out.reserve(to - from + 6);  // the text and two ellipses, in one allocation
    if (from > 0) out += "\u2026";
    out.append(s.substr(from, to - from));
    if (to < s.size()) out += "\u2026";
  };
  window(b, start, endB, beforeOut);
  window(a, std::min(start, a.size()), endA, afterOut);
}

// Whether a space before `c` may be closed up: `c` is a space or a mark.
bool closesUp(char c) { return c == ' ' || isMark(char32_t(c)); }

// Whether `s` (`n` bytes) holds a space followed by a space or a mark.
// Sixteen pairs are screened at a time: most text has none, and this
// reads every byte of a book.
bool holdsClosingPair(const char* s, size_t n) {
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 17 <= n; i += 16) {
    bytes16 a, b;
    std::memcpy(&a, s + i, 16);
    std::memcpy(&b, s + i + 1, 16);
    const auto hit = (a == ' ') & ((b == ' ') | (b == '!') | (b == ',') | (b == '.') | (b == ';') | (b == '?'));
    uint64_t halves[2];
    std::memcpy(halves, &hit, 16);
    if ((halves[0] | halves[1]) != 0) return true;
  }
  for (; i + 1 < n; ++i) {
    if (s[i] == ' ' && closesUp(s[i + 1])) return true;
  }
  return false;
}

// Whether the group holds a space followed by a space or a mark, the only
// places collapseSpaces closes up. Both are ASCII, so the bytes tell: most
// groups have none and are passed over without decoding.
bool mayCollapse(std::span<const piece> pieces) {
  bool space = false;  // the text so far ends in a space
  for (const piece& pc : pieces) {
    if (!pc.value) continue;
    const size_t n = std::strlen(pc.value);
    if (n == 0) continue;
    if (space && closesUp(pc.value[0])) return true;
    if (holdsClosingPair(pc.value, n)) return true;
    space = pc.value[n - 1] == ' ';
  }
  return false;
}

// Whether the nearest character before byte `at` of well-formed `s` other
// than white space ends a word (endsWord); `where` gets its first byte.
bool afterWord(std::string_view s, size_t at, size_t& where) {
  while (at > 0) {
    size_t from = at - 1;
    while (from > 0 && continuation(s[from])) --from;
    const char32_t r = base::utf8::DecodeAt(s, from).rune;
    where = from;
    if (!base::unicode::IsSpace(r)) return endsWord(r);
    at = from;
  }
  return false;
}

// collapseSpaces for well-formed text, on bytes (the spaces and marks it
// looks for are ASCII): `s` is the group's text, `ends` the end of each
// piece in it and `plain` whether each is in the paragraph's ordinary
// formatting; `drop` gets the bytes to remove, in order. Returns how many.
int64_t collapseBytes(std::string_view s, bool endsText, const std::vector<size_t>& ends, const std::vector<char>& plain,
                      std::vector<size_t>& drop) {
  const size_t n = s.size();
  drop.clear();
  // An empty `plain`: all of it is ordinary.
  auto ordinary = [&](size_t at) {
    if (plain.empty()) return true;
    const size_t i = size_t(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
    return i < plain.size() && plain[i] != 0;
  };
  auto spacedPeriod = [&](size_t i) {
    size_t a = i;
    while (a > 0 && s[a - 1] == ' ') --a;
    if (a < i && a > 0 && s[a - 1] == '.') return true;
    size_t b = i + 1;
    while (b < n && s[b] == ' ') ++b;
    return b > i + 1 && b < n && s[b] == '.';
  };
  for (size_t j = 0; j + 1 < n; ++j) {
    // The next space that has a character after it.
    const void* at = std::memchr(s.data() + j, ' ', n - 1 - j);
    if (!at) break;
    j = size_t(static_cast<const char*>(at) - s.data());
    const char next = s[j + 1];
    bool mark = false;
    if (next == ' ') {
      mark = ordinary(j) && ordinary(j + 1);
    } else if (isMark(char32_t(next))) {
      mark = j + 2 == n && endsText && ordinary(j) && ordinary(j + 1);
      size_t word = 0;
      if (mark) mark = afterWord(s, j, word) && ordinary(word);
      if (mark && next == '.' && spacedPeriod(j + 1)) mark = false;
    }
    if (mark) drop.push_back(j);
  }
  return int64_t(drop.size());
}

// The bytes of `drop` (collapseBytes with all text ordinary) that
// collapseBytes would drop given `plain`: its tests of the formatting only
// narrow what the text alone allows, so they can be asked of its answer.
// Returns how many are left.
int64_t keepOrdinary(std::string_view s, const std::vector<size_t>& ends, const std::vector<char>& plain,
                     std::vector<size_t>& drop) {
  auto ordinary = [&](size_t at) {
    const size_t i = size_t(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
    return i < plain.size() && plain[i] != 0;
  };
  size_t kept = 0;
  for (const size_t j : drop) {
    bool keep = ordinary(j) && ordinary(j + 1);
    size_t word = 0;
    if (keep && s[j + 1] != ' ') keep = afterWord(s, j, word) && ordinary(word);
    if (keep) drop[kept++] = j;
  }
  drop.resize(kept);
  return int64_t(kept);
}

}  // namespace

SpacingResult NormalizeSpacing(Document& d, std::span<const int64_t> passOver) {
  SpacingResult out;
  std::vector<SpacingFix>& fixes = out.Fixes;
  const wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  codeAnswers code(wd);
  const xml::NodeReader read;
  flatGroups g;
  std::vector<walkFrame> stack;
  std::string joined, after;
  std::vector<size_t> ends, drop;
  std::vector<char> plain, groupPlain;
  std::vector<std::pair<uint64_t, int64_t>> looks;
  std::vector<uint64_t> lookOfPiece;
  // A paragraph style may set its lines in a monospace face, whatever it
  // is called: those are code lines, their spaces the author's.
  const MonospacedStyles monoStyles = MonospacedParagraphStyles(d);
  std::string lastStyle;  // neighbouring paragraphs mostly share a style
  bool lastMono = false, haveLast = false;
  auto styleMono = [&](const std::string& style) {
    if (!haveLast || style != lastStyle) {
      lastStyle = style;
      lastMono = monoStyles.Monospaced(style);
      haveLast = true;
    }
    return lastMono;
  };
  const xml::MainNames names(w.prefix());
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  std::vector<char> skip(paras.size(), 0);
  for (const int64_t pid : passOver) {
    if (pid >= 0 && size_t(pid) < skip.size()) skip[size_t(pid)] = 1;
  }
  std::optional<drawnStyles> sheet;  // read on the first paragraph whose looks are read
  std::vector<std::pair<size_t, size_t>> held;
  auto leave = [&](int64_t pid, bool cell, int64_t spaces, std::string text) {
    out.Left.push_back({pid, spaces, cell ? "table" : "layout", std::move(text)});
  };
  for (size_t i = 0; i < paras.size(); ++i) {
    if (i + xml::kNodesAhead < paras.size()) xml::PrefetchNodes(paras[i + xml::kNodesAhead].el);
    if (i + xml::kTextAhead < paras.size()) xml::PrefetchText(read, paras[i + xml::kTextAhead].el);
    const ParagraphXML& p = paras[i];
    if (p.Index >= 0 && size_t(p.Index) < skip.size() && skip[size_t(p.Index)]) continue;
    if (!p.Style.empty() && code.paragraphStyle(p.Style)) continue;
    if (styleMono(p.Style)) continue;
    if (xml::Null(p.el) || !gatherGroups(w, read, code, p.el, p.openFields, g, stack)) continue;
    // The monospace walk is dearer than the byte scan, so it waits for a
    // group that would change, and a paragraph with plain text needs none.
    // The looks of its runs wait likewise, for a group that would change
    // were all its text ordinary; when they are all one, it is.
    bool monoAsked = false, looksRead = false, allPlain = false;
    const bool cell = p.Cell.has_value();
    for (size_t k = 0; k < g.size(); ++k) {
      const size_t from = g.starts[k], to = k + 1 < g.size() ? g.starts[k + 1] : g.pieces.size();
      const std::span<const piece> pieces(g.pieces.data() + from, to - from);
      if (!mayCollapse(pieces)) continue;
      if (!monoAsked) {
        monoAsked = true;
        if (!g.plainText && paragraphIsMonospaced(d, p)) break;
      }
      joined.clear();
      ends.clear();
      for (const piece& pc : pieces) {
        if (pc.value) joined += pc.value;
        ends.push_back(joined.size());
      }
      auto readLooks = [&] {
        if (looksRead) return;
        looksRead = true;
        if (!sheet) sheet.emplace(d);
        ordinaryPieces(read, names, g, plain, looks, lookOfPiece, w, *sheet, sheet->paragraph(p.Style));
        allPlain = std::all_of(plain.begin(), plain.end(), [](char c) { return c != 0; });
      };
      if (!wellFormed(joined)) {
        readLooks();
        groupPlain.assign(plain.begin() + std::ptrdiff_t(from), plain.begin() + std::ptrdiff_t(to));
        // Ill-formed bytes (not from a parsed part) take the code point
        // path, which writes them as it always did.
        std::vector<std::string> texts;
        for (const piece& pc : pieces) texts.push_back(pc.value ? std::string(pc.value) : std::string());
        int64_t removed = 0;
        std::vector<heldSpaces> kept;
        std::vector<std::string> now = collapseSpaces(texts, g.endsText[k] != 0, removed,
                                                      std::vector<bool>(groupPlain.begin(), groupPlain.end()), cell, &kept);
        if (!kept.empty()) {
          std::u32string text;  // as collapseSpaces reads it
          for (const std::string& t : texts) text += decode(t);
          for (const heldSpaces& h : kept) {
            const int64_t from = std::max<int64_t>(0, h.From - 40), to = std::min<int64_t>(int64_t(text.size()), h.To + 40);
            leave(p.Index, cell, h.To - h.From, window(text, from, to));
          }
        }
        if (removed == 0) continue;
        std::string joinedBefore, joinedAfter;
        for (size_t i = 0; i < texts.size(); ++i) {
          joinedBefore += texts[i];
          joinedAfter += now[i];
          if (now[i] == texts[i]) continue;
          pugi::xml_node data = pieces[i].data;
          data.set_value(now[i].c_str());
        }
        SpacingFix f{p.Index, removed, "", ""};
        spacingWindow(joinedBefore, joinedAfter, f.Before, f.After);
        fixes.push_back(std::move(f));
        continue;
      }
      groupPlain.clear();
      int64_t removed = collapseBytes(joined, g.endsText[k] != 0, ends, groupPlain, drop);
      if (removed == 0) continue;
      readLooks();
      if (!allPlain) {
        groupPlain.assign(plain.begin() + std::ptrdiff_t(from), plain.begin() + std::ptrdiff_t(to));
        removed = keepOrdinary(joined, ends, groupPlain, drop);
        if (removed == 0) continue;
      }
      held.clear();
      holdBack(std::string_view(joined), cell, drop, held);
      for (const auto& [a, b] : held) {
        int64_t moved = 0;
        const size_t start = backward(joined, a, 40), end = forward(joined, b, 40, moved);
        std::string text;
        if (start > 0) text += "\u2026";
        text.append(joined, start, end - start);
        if (end < joined.size()) text += "\u2026";
        leave(p.Index, cell, int64_t(b - a), std::move(text));
      }
      removed = int64_t(drop.size());
      if (removed == 0) continue;
      // The text after, piece by piece: the stretches between dropped
      // bytes, and a new value for each piece that lost some.
      after.clear();
      size_t begin = 0, next = 0;
      for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t mark = after.size();
        bool changed = false;
        size_t at = begin;
        while (next < drop.size() && drop[next] < ends[i]) {
          after.append(joined, at, drop[next] - at);
          at = drop[next++] + 1;
          changed = true;
        }
        after.append(joined, at, ends[i] - at);
        if (changed) {
          pugi::xml_node data = pieces[i].data;
          data.set_value(after.c_str() + mark, after.size() - mark);
        }
        begin = ends[i];
      }
      SpacingFix f{p.Index, removed, "", ""};
      spacingWindowBytes(joined, after, f.Before, f.After);
      fixes.push_back(std::move(f));
    }
  }
  return out;
}

}  // namespace docx

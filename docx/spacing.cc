#include "docx/spacing.h"

#include <algorithm>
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
bool mayCollapse(const std::vector<pugi::xml_node>& texts) {
  bool space = false;
  for (pugi::xml_node t : texts) {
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

std::vector<SpacingFix> NormalizeSpacing(Document& d) {
  std::vector<SpacingFix> fixes;
  for (const ParagraphXML& p : d.BodyParagraphs()) {
    if (!p.Style.empty() && IsCodeStyleName(p.Style)) continue;
    if (p.HasRevisions()) continue;
    std::vector<textGroup> groups = textGroups(d, p);
    // The monospace walk is dearer than the byte scan, so it waits for a
    // group that would change.
    if (std::none_of(groups.begin(), groups.end(), [](const textGroup& g) { return mayCollapse(g.texts); }) ||
        paragraphIsMonospaced(d, p)) {
      continue;
    }
    for (const textGroup& g : groups) {
      if (!mayCollapse(g.texts)) continue;
      std::vector<std::string> texts;
      texts.reserve(g.texts.size());
      for (pugi::xml_node t : g.texts) texts.push_back(textOf(t));
      int64_t removed = 0;
      std::vector<std::string> now = collapseSpaces(texts, g.endsOpen, removed);
      if (removed == 0) continue;
      std::string joinedBefore, joinedAfter;
      for (size_t i = 0; i < texts.size(); ++i) {
        joinedBefore += texts[i];
        joinedAfter += now[i];
        if (now[i] != texts[i]) textNode(g.texts[i]).set_value(now[i].c_str());
      }
      SpacingFix f{p.Index, removed, "", ""};
      spacingWindow(joinedBefore, joinedAfter, f.Before, f.After);
      fixes.push_back(std::move(f));
    }
  }
  return fixes;
}

}  // namespace docx

#include "docx/geometry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "docx/document.h"
#include "docx/housestyles.h"
#include "docx/proporder.h"
#include "docx/internal/comments.h"
#include "docx/internal/document.h"
#include "docx/internal/history.h"
#include "docx/internal/mainnames.h"
#include "docx/internal/nodes.h"
#include "docx/internal/styles.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

constexpr const char* kSettingsPart = "word/settings.xml";
constexpr const char* kWordCompatURI = "http://schemas.microsoft.com/office/word";

bool isRecord(xml::Local local) {
  return local == "sectPrChange" || local == "pPrChange" || local == "rPrChange";
}

// The sections in force by a walk of the whole body: the body's w:sectPr
// and every w:pPr/w:sectPr below the body, no change record (whose
// contents are earlier values) among their ancestors.
std::vector<pugi::xml_node> walkSections(const wordDocument& wd) {
  const xml::Prefixed& w = wd.w();
  std::vector<pugi::xml_node> out;
  pugi::xml_node body = wd.body();
  const std::string_view prefix = w.prefix();
  for (pugi::xml_node n = xml::Next(body, body); n;) {
    // One name split per element: this walks the whole body.
    const xml::Local local =
        n.type() == pugi::node_element ? xml::LocalUnder(n.name(), prefix) : xml::Local{};
    if (isRecord(local)) {
      n = xml::Next(n, body, false);
      continue;
    }
    if (local == "sectPr" && (n.parent() == body || w.is(n.parent(), "pPr"))) out.push_back(n);
    n = xml::Next(n, body);
  }
  return out;
}

// The same sections from the body's children and the paragraph index,
// without walking every run of a book: the body's w:sectPr children in
// their places, and the sections of each indexed paragraph's w:pPr (its
// first, which the schema puts first: a paragraph's other children are
// not read, as each costs a cache miss). The full walk decides when the
// index and the tree part ways (a paragraph the index has and the body
// does not).
std::vector<pugi::xml_node> sectionsInForce(const wordDocument& wd) {
  const xml::Prefixed& w = wd.w();
  const std::string_view prefix = w.prefix();
  const pugi::xml_node body = wd.body();
  const std::vector<ParagraphXML>& paras = wd.BodyParagraphs();
  std::vector<pugi::xml_node> out;
  const xml::NodeReader read;
  // The body child holding `p`, and whether a change record holds it.
  // Handles are compared and nodes read in place: each is a call into
  // the library otherwise, and this climbs from every paragraph.
  auto place = [&](pugi::xml_node p, bool& recorded) {
    recorded = false;
    pugi::xml_node n = p;
    while (!xml::Null(n)) {
      const pugi::xml_node up = read.parent(n);
      if (xml::Same(up, body)) break;
      n = up;
      if (!xml::Null(n) && read.isElement(n) && isRecord(xml::LocalUnder(read.name(n), prefix))) recorded = true;
    }
    return n;
  };
  size_t next = 0;
  bool recorded = false;
  pugi::xml_node top = next < paras.size() ? place(paras[next].el, recorded) : pugi::xml_node();
  auto is = [&](pugi::xml_node n, std::string_view local) {
    return read.isElement(n) && xml::NameIs(read.name(n), prefix, local);
  };
  for (pugi::xml_node c = read.firstChild(body); !xml::Null(c); c = read.nextSibling(c)) {
    if (!read.isElement(c)) continue;
    if (is(c, "sectPr")) out.push_back(c);
    while (next < paras.size() && xml::Same(top, c)) {
      const pugi::xml_node p = paras[next].el;
      if (!recorded) {
        pugi::xml_node pPr = read.firstChild(p);
        while (!xml::Null(pPr) && !is(pPr, "pPr")) pPr = read.nextSibling(pPr);
        for (pugi::xml_node s = read.firstChild(pPr); !xml::Null(s); s = read.nextSibling(s)) {
          if (is(s, "sectPr")) out.push_back(s);
        }
      }
      ++next;
      if (next + xml::kNodesAhead < paras.size()) xml::PrefetchNodes(paras[next + xml::kNodesAhead].el, 4);
      if (next + xml::kTextAhead < paras.size()) xml::PrefetchText(read, paras[next + xml::kTextAhead].el, 1);
      top = next < paras.size() ? place(paras[next].el, recorded) : pugi::xml_node();
    }
  }
  if (next != paras.size()) return walkSections(wd);
  return out;
}

// The pid of the last indexed paragraph of the section that `sect` ends:
// the paragraph whose properties hold it, or, for a section of the body's
// own, the last indexed paragraph before it. -1 when there is none. `pids`
// (paragraph element to pid) is filled on the first call.
int64_t lastParagraphOf(const wordDocument& wd, pugi::xml_node sect,
                        std::unordered_map<const void*, int64_t>& pids) {
  const xml::Prefixed& w = wd.w();
  if (pids.empty()) {
    const std::vector<ParagraphXML>& paras = wd.BodyParagraphs();
    pids.reserve(paras.size());
    for (const ParagraphXML& p : paras) pids.emplace(p.el.internal_object(), p.Index);
  }
  if (w.is(sect.parent(), "pPr")) {
    auto it = pids.find(sect.parent().parent().internal_object());
    return it == pids.end() ? -1 : it->second;
  }
  for (pugi::xml_node n = sect.previous_sibling(); n; n = n.previous_sibling()) {
    int64_t last = -1;
    if (auto it = pids.find(n.internal_object()); it != pids.end()) last = it->second;
    for (pugi::xml_node c = xml::Next(n, n); c; c = xml::Next(c, n)) {
      if (auto it = pids.find(c.internal_object()); it != pids.end()) last = std::max(last, it->second);
    }
    if (last >= 0) return last;
  }
  return -1;
}

// Sets attribute w:`key` of `e` to `value`, after its other attributes.
void resetAttr(const xml::Prefixed& w, pugi::xml_node e, std::string_view key, const std::string& value) {
  e.remove_attribute(w.name(key).c_str());
  e.append_attribute(w.name(key).c_str()) = value.c_str();
}

// A length in twentieths of a point written as a whole decimal number,
// or nothing.
std::optional<int64_t> twips(std::string_view s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The width of a section's text column: the page's width less its left,
// right and gutter margins; nothing when one of them is not a number.
std::optional<int64_t> textWidth(std::string_view page, std::string_view left, std::string_view right,
                                 std::string_view gutter) {
  auto w = twips(page), l = twips(left), r = twips(right);
  auto g = gutter.empty() ? std::optional<int64_t>(0) : twips(gutter);
  if (!w || !l || !r || !g) return std::nullopt;
  return *w - *l - *r - *g;
}

// Whether paragraph `p` stands in a table cell or a text box, whose
// columns are not the page's.
bool inFrame(const xml::Prefixed& w, pugi::xml_node p, pugi::xml_node body) {
  for (pugi::xml_node n = p.parent(); n && n != body; n = n.parent()) {
    if (xml::LocalName(n) == "txbxContent" || w.is(n, "tc")) return true;
  }
  return false;
}

// One section in force: its last indexed paragraph, and when the house
// page narrowed its text column, the widths before and after.
struct sectionSpan {
  pugi::xml_node sect;
  int64_t lastPid = -1;
  int64_t was = 0, now = 0;  // equal unless narrowed
};

// The tab stops a paragraph style sets, through the styles it is based
// on (the base's first), by position: a clearing stop of a later style
// takes an earlier one away.
using stopsByPos = std::map<int64_t, pugi::xml_node>;
void addStops(const xml::Prefixed& w, pugi::xml_node tabs, stopsByPos& out) {
  for (pugi::xml_node t = tabs.first_child(); t; t = t.next_sibling()) {
    if (!w.is(t, "tab")) continue;
    auto pos = twips(w.attr(t, "pos"));
    if (!pos) continue;
    if (w.attr(t, "val") == "clear") {
      out.erase(*pos);
    } else {
      out[*pos] = t;
    }
  }
}

// The stops style `id` of the style sheet `root` gives a paragraph, the
// sheet read with its own prefix.
stopsByPos styleStops(pugi::xml_node root, std::string id) {
  stopsByPos out;
  if (!root) return out;
  const xml::Prefixed w(xml::MainPrefix(root));
  std::vector<pugi::xml_node> chain;
  for (int depth = 0; depth < 32 && !id.empty(); ++depth) {
    pugi::xml_node style;
    for (pugi::xml_node s = root.first_child(); s && !style; s = s.next_sibling()) {
      if (w.is(s, "style") && w.attr(s, "styleId") == id && w.attr(s, "type") != "character") style = s;
    }
    if (!style || std::find(chain.begin(), chain.end(), style) != chain.end()) break;
    chain.push_back(style);
    id = std::string(w.attr(w.child(style, "basedOn"), "val"));
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) addStops(w, w.child(w.child(*it, "pPr"), "tabs"), out);
  return out;
}

// The stops of a paragraph that a column narrowed from `was` to `now` puts
// past the right margin (they stood at or within it before): its own, and
// those its style gives it that it does not clear, by position.
stopsByPos strandedStops(const xml::Prefixed& w, pugi::xml_node pPr, const stopsByPos& inherited, int64_t was,
                         int64_t now) {
  stopsByPos all = inherited;
  addStops(w, w.child(pPr, "tabs"), all);
  stopsByPos out;
  for (const auto& [pos, t] : all) {
    if (pos > now && pos <= was) out.emplace(pos, t);
  }
  return out;
}

// Moves the stops `stranded` of the paragraph whose properties are `pPr`
// to the right margin `now`, as a tracked paragraph-property change: the
// one that stood furthest right stays, moved, and the others go (a stop
// the style gives is cleared in the paragraph's own stops and, when it is
// the one that stays, set anew at the margin).
void moveStops(Document& d, const xml::Prefixed& w, pugi::xml_node pPr, const stopsByPos& stranded, int64_t now,
               const RedlineOptions& o) {
  pugi::xml_node change = beginPropertyChange(d, pPr, "pPrChange", o, {"rPr", "sectPr"});
  xml::Tree& tree = wdoc(d).doc();
  pugi::xml_node tabs = w.child(pPr, "tabs");
  if (!tabs) tabs = insertParagraphProperty(w, pPr, "tabs");
  auto own = [&](pugi::xml_node t) { return t.parent() == tabs; };
  const auto keeper = std::prev(stranded.end());
  for (auto it = stranded.begin(); it != stranded.end(); ++it) {
    pugi::xml_node t = it->second;
    if (!own(t)) {
      pugi::xml_node clear = tabs.append_child(w.name("tab").c_str());
      clear.append_attribute(w.name("val").c_str()) = "clear";
      clear.append_attribute(w.name("pos").c_str()) = std::to_string(it->first).c_str();
      if (it != keeper) continue;
      // Written with the main part's prefix, whatever the style sheet's.
      pugi::xml_node copy = tabs.append_child(w.name("tab").c_str());
      for (pugi::xml_attribute a = t.first_attribute(); a; a = a.next_attribute()) {
        copy.append_attribute(w.name(xml::SplitName(a.name()).local).c_str()) = a.value();
      }
      t = copy;
    } else if (it != keeper) {
      tree.Remove(t);
      continue;
    }
    resetAttr(w, t, "pos", std::to_string(now));
  }
  // Word keeps a paragraph's stops in the order of their positions.
  std::vector<std::pair<int64_t, pugi::xml_node>> order;
  for (pugi::xml_node t = tabs.first_child(); t; t = t.next_sibling()) {
    if (t.type() == pugi::node_element) order.emplace_back(twips(w.attr(t, "pos")).value_or(0), t);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [pos, t] : order) tabs.append_move(t);
  pPr.append_move(change);
}

// The stranded stops of the paragraphs of the narrowed sections that
// stand in the page's own column moved to the margin; a paragraph with
// another author's pending property change keeps its stops and is listed
// in r.TabsKept.
void fitSectionTabs(Document& d, wordDocument& wd, std::vector<sectionSpan>& spans,
                    std::unordered_map<const void*, int64_t>& pids, const RedlineOptions& o, GeometryResult& r) {
  if (std::none_of(spans.begin(), spans.end(), [](const sectionSpan& s) { return s.now < s.was; })) return;
  for (sectionSpan& s : spans) s.lastPid = lastParagraphOf(wd, s.sect, pids);
  const xml::Prefixed& w = wd.w();
  std::optional<xml::Tree> own;
  const xml::Tree* sheet = readStylesTree(d, own);
  const pugi::xml_node root = sheet ? sheet->Root() : pugi::xml_node();
  const std::string fallback = root ? defaultParagraphStyle(xml::Prefixed(xml::MainPrefix(root)), root) : "";
  std::map<std::string, stopsByPos> byStyle;  // each style's stops, read once
  size_t at = 0;
  for (const ParagraphXML& p : wd.BodyParagraphs()) {
    while (at < spans.size() && spans[at].lastPid < p.Index) ++at;
    if (at == spans.size()) break;
    const sectionSpan& s = spans[at];
    if (s.now >= s.was || p.Cell || inFrame(w, p.el, wd.body())) continue;
    const std::string style = p.Style.empty() ? fallback : p.Style;
    auto inherited = byStyle.find(style);
    if (inherited == byStyle.end()) inherited = byStyle.emplace(style, styleStops(root, style)).first;
    pugi::xml_node pPr = w.child(p.el, "pPr");
    if (!w.child(pPr, "tabs") && inherited->second.empty()) continue;
    const stopsByPos stranded = strandedStops(w, pPr, inherited->second, s.was, s.now);
    if (stranded.empty()) continue;
    if (foreignRecord(w, pPr, "pPrChange", o.Author)) {
      r.TabsKept.push_back(p.Index);
      continue;
    }
    if (!pPr) pPr = pugi::xml_node(p.el).prepend_child(w.name("pPr").c_str());
    moveStops(d, w, pPr, stranded, s.now, o);
    r.TabsMoved.push_back(p.Index);
  }
}

}  // namespace

GeometryResult NormalizeSectionGeometry(Document& d, RedlineOptions o, const SectionGeometry& g) {
  o = withDefaults(std::move(o));
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  GeometryResult r;
  std::unordered_map<const void*, int64_t> pids;  // for naming a kept section
  int64_t number = 0;
  std::vector<sectionSpan> spans;
  for (pugi::xml_node sect : sectionsInForce(wd)) {
    ++number;
    sectionSpan& span = spans.emplace_back();
    span.sect = sect;
    pugi::xml_node pgSz = w.child(sect, "pgSz");
    pugi::xml_node pgMar = w.child(sect, "pgMar");
    if (!pgSz || !pgMar) continue;
    // The size alone decides: a house-size page keeps whatever orientation
    // it is flagged with, and a page given the house size loses its flag,
    // which Word would otherwise read against the new width and height.
    const std::string& width = g.PageWidth;
    const std::string& height = g.PageHeight;
    const std::array<std::pair<std::string_view, const std::string*>, 7> margins = {{{"top", &g.MarginTop},
                                                                                     {"right", &g.MarginRight},
                                                                                     {"bottom", &g.MarginBottom},
                                                                                     {"left", &g.MarginLeft},
                                                                                     {"header", &g.MarginHeader},
                                                                                     {"footer", &g.MarginFooter},
                                                                                     {"gutter", &g.MarginGutter}}};
    bool conforms = w.attr(pgSz, "w") == width && w.attr(pgSz, "h") == height;
    for (const auto& [key, value] : margins) conforms = conforms && w.attr(pgMar, key) == *value;
    if (conforms) continue;
    if (foreignRecord(w, sect, "sectPrChange", o.Author)) {
      ++r.Skipped;
      r.Kept.push_back({number, lastParagraphOf(wd, sect, pids), std::string(w.attr(w.child(sect, "sectPrChange"), "author"))});
      continue;
    }
    const auto was = textWidth(w.attr(pgSz, "w"), w.attr(pgMar, "left"), w.attr(pgMar, "right"),
                               w.attr(pgMar, "gutter"));
    const auto now = textWidth(width, g.MarginLeft, g.MarginRight, g.MarginGutter);
    if (was && now && *now > 0 && *now < *was) {
      span.was = *was;
      span.now = *now;
    }
    pugi::xml_node change =
        beginPropertyChange(d, sect, "sectPrChange", o, {"headerReference", "footerReference"});
    // The paper code names a paper size: kept beside another size, it
    // would tell the printer one paper and the page another.
    if (w.attr(pgSz, "w") != width || w.attr(pgSz, "h") != height) pgSz.remove_attribute(w.name("code").c_str());
    resetAttr(w, pgSz, "w", width);
    resetAttr(w, pgSz, "h", height);
    pgSz.remove_attribute(w.name("orient").c_str());
    for (const auto& [key, value] : margins) resetAttr(w, pgMar, key, *value);
    sect.append_move(change);
    ++r.Changed;
  }
  fitSectionTabs(d, wd, spans, pids, o, r);
  return r;
}

base::Result<bool> EnsureModernCompatibility(Document& d) {
  auto got = wdoc(d).editPart(kSettingsPart);
  if (!got.ok()) return got.error();
  if (!*got) return false;
  pugi::xml_node root = (*got)->Root();
  const xml::Prefixed w(ownMainPrefix(root, false));
  pugi::xml_node compat = w.child(root, "compat");
  bool changed = false;
  if (!compat) {
    ownMainPrefix(root, true);
    compat = insertSettingsChild(w, root, "compat");
    changed = true;
  }
  for (pugi::xml_node c = compat.first_child(); c; c = c.next_sibling()) {
    if (!w.is(c, "compatSetting") || w.attr(c, "name") != "compatibilityMode") continue;
    // Compared as text, byte by byte, as the setting is written: "9" and
    // "16" are not below "15", while "100" and "" are.
    if (w.attr(c, "val") >= std::string_view(kModernCompatibilityModeText)) return changed;
    ownMainPrefix(root, true);
    resetAttr(w, c, "val", kModernCompatibilityModeText);
    return true;
  }
  ownMainPrefix(root, true);
  pugi::xml_node s = compat.append_child(w.name("compatSetting").c_str());
  s.append_attribute(w.name("name").c_str()) = "compatibilityMode";
  s.append_attribute(w.name("uri").c_str()) = kWordCompatURI;
  s.append_attribute(w.name("val").c_str()) = kModernCompatibilityModeText;
  return true;
}

}  // namespace docx

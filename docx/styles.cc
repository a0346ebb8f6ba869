#include "docx/styles.h"

#include <optional>
#include <set>
#include <unordered_map>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/classify.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/numbering.h"
#include "docx/internal/package.h"
#include "docx/internal/styles.h"

namespace docx {
namespace {

constexpr const char* kStylesPart = "word/styles.xml";

// The text of a run as both paragraph tests read it, into `out`: its
// direct w:t children, each by its leading character data (comments passed
// over, the text stopping at any other token). w:delText is no run text.
void runTextOf(const xml::Prefixed& w, pugi::xml_node run, std::string& out) {
  out.clear();
  for (pugi::xml_node t = run.first_child(); t; t = t.next_sibling()) {
    if (!xml::IsW(w, t, "t")) continue;
    for (pugi::xml_node c = t.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_pcdata) {
        out += c.value();
      } else if (c.type() != pugi::node_comment) {
        break;
      }
    }
  }
}

// Calls f on every w:r below the paragraph element, in document order, until
// f returns false.
template <typename F>
void forEachRun(const xml::Prefixed& w, pugi::xml_node p, F f) {
  for (pugi::xml_node n = xml::Next(p, p); n; n = xml::Next(n, p)) {
    if (xml::IsW(w, n, "r") && !f(n)) return;
  }
}

}  // namespace

bool isRealFill(std::string_view fill) { return !fill.empty() && fill != "auto" && fill != "FFFFFF"; }

const xml::Tree* readStylesTree(Document& d, std::optional<xml::Tree>& own) {
  // The sheet Open parsed serves while nobody has registered it.
  return wdoc(d).lookTree(kStylesPart, own);
}

base::Result<xml::Tree*> stylesDoc(Document& d) {
  wordDocument& wd = wdoc(d);
  if (xml::Tree* t = wd.parsedPart(kStylesPart)) return t;
  // Open parsed the sheet already, to find the code styles.
  auto tree = wd.storedTree(kStylesPart);
  if (!tree.ok()) return base::Errorf("parsing %s: %w", kStylesPart, tree.error());
  if (!*tree) return static_cast<xml::Tree*>(nullptr);
  return &wd.addPart(kStylesPart, std::move(**tree));
}

base::Result<xml::Tree*> createStylesDoc(Document& d) {
  static constexpr partDeclaration kStylesDeclaration{
      "/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml",
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles", "styles.xml"};
  // Declared first: a declaration that fails leaves no sheet behind.
  if (base::Error err = declarePart(d, kStylesDeclaration)) return err;
  return &wdoc(d).newPart(kStylesPart, "styles");
}

std::string defaultParagraphStyle(const xml::Prefixed& w, pugi::xml_node root) {
  for (pugi::xml_node s = root.first_child(); s; s = s.next_sibling()) {
    if (!w.is(s, "style")) continue;
    const std::string_view type = w.attr(s, "type");
    if (!type.empty() && type != "paragraph") continue;
    const std::string_view id = w.attr(s, "styleId"), isDefault = w.attr(s, "default");
    if (!id.empty() && (isDefault == "1" || isDefault == "true" || isDefault == "on")) return std::string(id);
  }
  return {};
}

base::Result<std::map<std::string, StyleDef>> StyleDefs(Document& d) {
  auto tree = stylesDoc(d);
  if (!tree.ok()) return tree.error();
  std::map<std::string, StyleDef> defs;
  if (*tree == nullptr) return defs;
  pugi::xml_node root = (*tree)->Root();
  if (!root) return defs;
  // The style sheet binds the main namespace to a prefix of its own, which
  // need not be the main document's.
  const xml::Prefixed w(xml::MainPrefix(root));
  for (pugi::xml_node s = root.first_child(); s; s = s.next_sibling()) {
    if (!w.is(s, "style")) continue;
    std::string_view type = w.attr(s, "type");
    if (!type.empty() && type != "paragraph") continue;
    std::string id(w.attr(s, "styleId"));
    if (id.empty()) continue;
    StyleDef def{id, id, ""};
    if (std::string_view name = w.attr(w.child(s, "name"), "val"); !name.empty()) def.Name = name;
    if (pugi::xml_node based = w.child(s, "basedOn")) def.BasedOn = w.attr(based, "val");
    defs[id] = std::move(def);
  }
  return defs;
}

MonospacedStyles MonospacedParagraphStyles(Document& d) {
  MonospacedStyles out;
  std::optional<xml::Tree> own;
  const xml::Tree* tree = readStylesTree(d, own);
  if (!tree) return out;
  const pugi::xml_node root = tree->Root();
  if (!root) return out;
  const xml::Prefixed w(xml::MainPrefix(root));
  // What a w:rPr says of the face: nothing (no w:rFonts with a face or a
  // theme font), or monospace or not.
  auto faceOf = [&](pugi::xml_node rPr) -> std::optional<bool> {
    pugi::xml_node fonts = w.child(rPr, "rFonts");
    if (!fonts) return std::nullopt;
    const std::string_view ascii = w.attr(fonts, "ascii"), hAnsi = w.attr(fonts, "hAnsi");
    const bool theme = !w.attr(fonts, "asciiTheme").empty() || !w.attr(fonts, "hAnsiTheme").empty();
    if (ascii.empty() && hAnsi.empty() && !theme) return std::nullopt;
    if (theme) return false;
    return isMonospaceFont(std::string(ascii) + " " + std::string(hAnsi));
  };
  bool defaults = false;
  if (auto f = faceOf(w.child(w.child(w.child(root, "docDefaults"), "rPrDefault"), "rPr"))) defaults = *f;
  // Paragraph styles by id (a later one wins, as in StyleDefs).
  std::map<std::string, pugi::xml_node, std::less<>> styles;
  for (pugi::xml_node s = root.first_child(); s; s = s.next_sibling()) {
    if (!w.is(s, "style")) continue;
    const std::string_view type = w.attr(s, "type");
    if (!type.empty() && type != "paragraph") continue;
    const std::string id(w.attr(s, "styleId"));
    if (id.empty()) continue;
    styles[id] = s;
  }
  const std::string defaultID = defaultParagraphStyle(w, root);
  for (const auto& [id, node] : styles) {
    out.known_.insert(id);
    std::set<std::string_view> seen;  // a chain that loops ends where it comes round
    std::optional<bool> face;
    for (pugi::xml_node s = node; s && !face && seen.insert(w.attr(s, "styleId")).second;) {
      face = faceOf(w.child(s, "rPr"));
      auto next = styles.find(w.attr(w.child(s, "basedOn"), "val"));
      s = next == styles.end() ? pugi::xml_node() : next->second;
    }
    if (face.value_or(defaults)) out.ids_.insert(id);
  }
  out.default_ = defaultID.empty() ? defaults : out.ids_.count(defaultID) > 0;
  return out;
}

namespace {

// What the monospace test remembers between runs: the runs of a document
// mostly share their faces and character style, so the last answer for
// each spares a set lookup and a font match per run.
struct MonoCache {
  std::string text, joined, lastJoined, lastStyle;
  bool haveJoined = false, lastMono = false, haveStyle = false, lastCode = false;
};

// A run of text counts as monospaced through a code character style or a
// monospace face.
bool runMonospaced(const Document& d, const xml::Prefixed& w, pugi::xml_node rPr, MonoCache& c) {
  if (!rPr) return false;
  if (pugi::xml_node rStyle = xml::ChildW(w, rPr, "rStyle")) {
    std::string_view id = xml::AttrW(w, rStyle, "val");
    if (!c.haveStyle || id != c.lastStyle) {
      c.lastStyle.assign(id);
      c.lastCode = wdoc(d).isCodeStyle(c.lastStyle);
      c.haveStyle = true;
    }
    if (c.lastCode) return true;
  }
  pugi::xml_node fonts = xml::ChildW(w, rPr, "rFonts");
  if (!fonts) return false;
  c.joined.assign(xml::AttrW(w, fonts, "ascii"));
  c.joined += ' ';
  c.joined += xml::AttrW(w, fonts, "hAnsi");
  if (!c.haveJoined || c.joined != c.lastJoined) {
    c.lastJoined = c.joined;
    c.lastMono = isMonospaceFont(c.joined);
    c.haveJoined = true;
  }
  return c.lastMono;
}

// paragraphIsMonospaced and whether a w:drawing or w:pict lies below the
// paragraph, from one walk that stops once both are known (once the first
// is, without `drawingToo`).
struct MonoDrawing {
  bool monospaced = false;
  bool drawing = false;
};

MonoDrawing monoAndDrawing(const Document& d, pugi::xml_node p, MonoCache& c, bool drawingToo = true) {
  const xml::Prefixed& w = wdoc(d).w();
  const std::string_view prefix = w.prefix();
  MonoDrawing out;
  if (!p) return out;
  bool counted = false, all = true;  // `all` false: the monospace test is decided
  // xml::Next's document order; only elements have children to enter.
  pugi::xml_node n = p.first_child();
  while (n) {
    const bool element = n.type() == pugi::node_element;
    if (element) {
      const xml::Local local = xml::LocalUnder(n.name(), prefix);
      if (local.null()) {
      } else if (!out.drawing && (local == "drawing" || local == "pict")) {
        out.drawing = true;
        if (!all) break;
      } else if (all && local == "r") {
        runTextOf(w, n, c.text);
        if (!xml::IsBlank(c.text)) {
          counted = true;
          all = runMonospaced(d, w, xml::ChildW(w, n, "rPr"), c);
          if (!all && (out.drawing || !drawingToo)) break;
        }
      }
      if (pugi::xml_node child = n.first_child()) {
        n = child;
        continue;
      }
    }
    while (n && n != p) {
      if (pugi::xml_node s = n.next_sibling()) {
        n = s;
        break;
      }
      n = n.parent();
    }
    if (n == p) break;
  }
  out.monospaced = counted && all;
  return out;
}

}  // namespace

bool paragraphIsMonospaced(const Document& d, const ParagraphXML& p) {
  MonoCache c;
  return monoAndDrawing(d, p.el, c, false).monospaced;
}

bool paragraphIsShaded(const Document& d, const ParagraphXML& p) {
  const xml::Prefixed& w = wdoc(d).w();
  if (isRealFill(xml::AttrW(w, xml::ChildW(w, xml::ChildW(w, p.el, "pPr"), "shd"), "fill"))) return true;
  std::string text;
  bool counted = false, all = true;
  forEachRun(w, p.el, [&](pugi::xml_node r) {
    runTextOf(w, r, text);
    if (text.empty()) return true;
    counted = true;
    pugi::xml_node shd = xml::ChildW(w, xml::ChildW(w, r, "rPr"), "shd");
    all = shd && isRealFill(xml::AttrW(w, shd, "fill"));
    return all;
  });
  return counted && all;
}

base::Result<std::vector<ParagraphFacts>> Facts(Document& d) { return Facts(d, FactsOptions{}); }

base::Result<std::vector<ParagraphFacts>> Facts(Document& d, FactsOptions opts) {
  auto defs = StyleDefs(d);
  if (!defs.ok()) return defs.error();
  numberFormats formats(d);
  std::optional<MonospacedStyles> ownMono;
  const MonospacedStyles& monoStyles = opts.Mono ? *opts.Mono : ownMono.emplace(MonospacedParagraphStyles(d));
  const xml::Prefixed& w = wdoc(d).w();

  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  const bool haveTexts = opts.Texts.size() == paras.size();
  const bool haveWalk = opts.Walk.size() == paras.size();
  MonoCache mono;
  std::unordered_map<const void*, int64_t> tables;  // w:tbl element -> its number
  std::vector<ParagraphFacts> out;
  out.reserve(paras.size());
  for (size_t i = 0; i < paras.size(); ++i) {
    const ParagraphXML& p = paras[i];
    ParagraphFacts f;
    f.Pid = p.Index;
    f.Style = p.Style;
    f.Text = haveTexts ? std::move(opts.Texts[i]) : p.Text();
    if (!f.Style.empty()) {
      if (auto it = defs->find(f.Style); it != defs->end()) f.StyleName = it->second.Name;
    }
    pugi::xml_node pPr = xml::ChildW(w, p.el, "pPr");
    pugi::xml_node numPr = xml::ChildW(w, pPr, "numPr");
    // numId 0 is how Word switches a paragraph's numbering off: not a list item.
    if (numPr && xml::AttrW(w, xml::ChildW(w, numPr, "numId"), "val") != "0") {
      f.Bulleted = true;
      if (auto ref = numPrReference(w, pPr)) f.Numbered = formats.numbered(*ref);
    }
    if (!haveWalk || opts.Walk[i]) {
      const MonoDrawing md = monoAndDrawing(d, p.el, mono);
      f.HasDrawing = md.drawing;
      f.Monospaced = md.monospaced;
    }
    // Code lines in a style of their own, set in a monospace face.
    if (!f.Monospaced) f.Monospaced = monoStyles.CodeLines(f.Style);
    if (opts.Shaded) f.Shaded = paragraphIsShaded(d, p);
    if (p.Cell) {
      pugi::xml_node tbl = p.el.parent();
      while (tbl && !w.is(tbl, "tbl")) tbl = tbl.parent();
      if (tbl) f.Table = tables.emplace(tbl.internal_object(), int64_t(tables.size()) + 1).first->second;
    }
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace docx

#include "docx/styles.h"

#include <optional>
#include <set>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/classify.h"
#include "docx/document.h"

namespace docx {
namespace {

constexpr const char* kStylesPart = "word/styles.xml";
constexpr const char* kNumberingPart = "word/numbering.xml";

// The text of a run as both paragraph tests read it: its direct w:t
// children, each by its leading character data (comments passed over, the
// text stopping at any other token). w:delText is no run text.
std::string runTextOf(const xml::Prefixed& w, pugi::xml_node run) {
  std::string out;
  for (pugi::xml_node t = run.first_child(); t; t = t.next_sibling()) {
    if (!w.is(t, "t")) continue;
    for (pugi::xml_node c = t.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_pcdata) {
        out += c.value();
      } else if (c.type() != pugi::node_comment) {
        break;
      }
    }
  }
  return out;
}

bool isBlank(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto d = base::utf8::DecodeAt(s, i);
    if (!d.valid || !base::unicode::IsSpace(d.rune)) return false;
    i += size_t(d.size);
  }
  return true;
}

bool isRealFill(std::string_view fill) { return !fill.empty() && fill != "auto" && fill != "FFFFFF"; }

// Calls f on every w:r below the paragraph element, in document order, until
// f returns false.
template <typename F>
void forEachRun(const xml::Prefixed& w, pugi::xml_node p, F f) {
  for (pugi::xml_node n = xml::Next(p, p); n; n = xml::Next(n, p)) {
    if (w.is(n, "r") && !f(n)) return;
  }
}

// The numbering part as the run has it: the registered tree when some
// operation parsed or created it, else a private parse of the stored bytes
// that is not registered (reading facts alone leaves the part untouched on
// Save). A part that is missing, does not parse or has no root gives none.
class Numbering {
 public:
  explicit Numbering(Document& d) : d_(d) {}

  // The root of the numbering part and its prefix, loaded on first use.
  pugi::xml_node root() {
    if (!loaded_) load();
    return root_;
  }
  const std::string& prefix() const { return prefix_; }

 private:
  void load() {
    loaded_ = true;
    const xml::Tree* tree = d_.parsedPart(kNumberingPart);
    if (!tree) {
      const std::string* data = d_.partData(kNumberingPart);
      if (!data) return;
      auto parsed = xml::Parse(*data);
      if (!parsed.ok()) return;
      own_ = std::move(parsed).value();
      tree = &*own_;
    }
    root_ = tree->Root();
    if (root_) prefix_ = xml::MainPrefix(root_);
  }

  Document& d_;
  bool loaded_ = false;
  std::optional<xml::Tree> own_;
  pugi::xml_node root_;
  std::string prefix_ = "w";
};

// The first child of `parent` named prefix:local whose attribute prefix:key
// is `value`.
pugi::xml_node childWith(pugi::xml_node parent, std::string_view prefix, std::string_view local,
                         std::string_view key, std::string_view value) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (xml::Is(c, prefix, local) && std::string_view(xml::FindAttr(c, prefix, key).value()) == value) return c;
  }
  return {};
}

// The number format of a list level element: its n:numFmt's n:val, decimal
// when the level names none (the format Word then numbers with).
std::string levelFormat(pugi::xml_node lvl, std::string_view n) {
  std::string fmt = xml::FindAttr(xml::Child(lvl, n, "numFmt"), n, "val").value();
  return fmt.empty() ? "decimal" : fmt;
}

// The number format that numbering instance `numID` gives list level
// `ilvl`, or empty when the numbering does not say: a level override of the
// instance first, then its definition, following a definition that links to
// a numbering style through that style's own instance (each instance tried
// once, so a loop of links ends).
std::string numberFormat(Numbering& numbering, pugi::xml_node styles, const xml::Prefixed& w, std::string numID,
                         const std::string& ilvl) {
  pugi::xml_node root = numbering.root();
  if (!root) return {};
  const std::string& n = numbering.prefix();
  std::set<std::string> seen;
  while (!numID.empty() && numID != "0" && seen.insert(numID).second) {
    pugi::xml_node num = childWith(root, n, "num", "numId", numID);
    if (!num) return {};
    for (pugi::xml_node o = num.first_child(); o; o = o.next_sibling()) {
      if (!xml::Is(o, n, "lvlOverride")) continue;
      std::string_view oilvl = xml::FindAttr(o, n, "ilvl").value();
      if ((oilvl.empty() ? "0" : oilvl) != ilvl) continue;
      if (pugi::xml_node lvl = xml::Child(o, n, "lvl")) return levelFormat(lvl, n);
    }
    std::string_view abstractID = xml::FindAttr(xml::Child(num, n, "abstractNumId"), n, "val").value();
    pugi::xml_node abstract = childWith(root, n, "abstractNum", "abstractNumId", abstractID);
    if (!abstract) return {};
    if (pugi::xml_node lvl = childWith(abstract, n, "lvl", "ilvl", ilvl)) return levelFormat(lvl, n);
    // A definition that takes its levels from a numbering style.
    std::string_view link = xml::FindAttr(xml::Child(abstract, n, "numStyleLink"), n, "val").value();
    if (link.empty() || !styles) return {};
    pugi::xml_node style = childWith(styles, w.prefix(), "style", "styleId", link);
    numID = std::string(w.attr(w.child(w.child(w.child(style, "pPr"), "numPr"), "numId"), "val"));
  }
  return {};
}

// Whether Word numbers (rather than bullets) a paragraph through the w:numPr
// of its own properties.
bool numberedByOwnNumPr(Numbering& numbering, pugi::xml_node styles, const xml::Prefixed& w, pugi::xml_node numPr) {
  std::string numID(w.attr(w.child(numPr, "numId"), "val"));
  if (numID.empty() || numID == "0") return false;  // "0" switches numbering off
  std::string ilvl(w.attr(w.child(numPr, "ilvl"), "val"));
  if (ilvl.empty()) ilvl = "0";
  const std::string fmt = numberFormat(numbering, styles, w, numID, ilvl);
  return !fmt.empty() && fmt != "bullet" && fmt != "none";
}

}  // namespace

base::Result<xml::Tree*> stylesDoc(Document& d) {
  if (xml::Tree* t = d.parsedPart(kStylesPart)) return t;
  const std::string* data = d.partData(kStylesPart);
  if (!data) return static_cast<xml::Tree*>(nullptr);
  auto tree = xml::Parse(*data);
  if (!tree.ok()) return base::Errorf("parsing %s: %w", kStylesPart, tree.error());
  return &d.addPart(kStylesPart, std::move(tree).value());
}

base::Result<std::map<std::string, StyleDef>> StyleDefs(Document& d) {
  auto tree = stylesDoc(d);
  if (!tree.ok()) return tree.error();
  std::map<std::string, StyleDef> defs;
  if (*tree == nullptr) return defs;
  pugi::xml_node root = (*tree)->Root();
  if (!root) return defs;
  const xml::Prefixed& w = d.w();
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

bool paragraphIsMonospaced(const Document& d, const ParagraphXML& p) {
  const xml::Prefixed& w = d.w();
  // A run of text counts as monospaced through a code character style or a
  // monospace face.
  auto monospaced = [&](pugi::xml_node rPr) {
    if (!rPr) return false;
    pugi::xml_node rStyle = w.child(rPr, "rStyle");
    if (rStyle && d.isCodeStyle(std::string(w.attr(rStyle, "val")))) return true;
    pugi::xml_node fonts = w.child(rPr, "rFonts");
    if (!fonts) return false;
    std::string joined(w.attr(fonts, "ascii"));
    joined += ' ';
    joined += w.attr(fonts, "hAnsi");
    return isMonospaceFont(joined);
  };
  bool counted = false, all = true;
  forEachRun(w, p.el, [&](pugi::xml_node r) {
    if (isBlank(runTextOf(w, r))) return true;
    counted = true;
    all = monospaced(w.child(r, "rPr"));
    return all;
  });
  return counted && all;
}

bool paragraphIsShaded(const Document& d, const ParagraphXML& p) {
  const xml::Prefixed& w = d.w();
  if (isRealFill(w.attr(w.child(w.child(p.el, "pPr"), "shd"), "fill"))) return true;
  bool counted = false, all = true;
  forEachRun(w, p.el, [&](pugi::xml_node r) {
    if (runTextOf(w, r).empty()) return true;
    counted = true;
    pugi::xml_node shd = w.child(w.child(r, "rPr"), "shd");
    all = shd && isRealFill(w.attr(shd, "fill"));
    return all;
  });
  return counted && all;
}

base::Result<std::vector<ParagraphFacts>> Facts(Document& d) {
  auto defs = StyleDefs(d);
  if (!defs.ok()) return defs.error();
  // StyleDefs has loaded the style sheet; a numbering style link is
  // followed through it.
  pugi::xml_node styles;
  if (xml::Tree* t = d.parsedPart(kStylesPart)) styles = t->Root();
  Numbering numbering(d);
  const xml::Prefixed& w = d.w();

  std::vector<ParagraphFacts> out;
  out.reserve(d.BodyParagraphs().size());
  for (const ParagraphXML& p : d.BodyParagraphs()) {
    ParagraphFacts f;
    f.Pid = p.Index;
    f.Style = p.Style;
    f.Text = p.Text();
    if (!f.Style.empty()) {
      if (auto it = defs->find(f.Style); it != defs->end()) f.StyleName = it->second.Name;
    }
    pugi::xml_node numPr = w.child(w.child(p.el, "pPr"), "numPr");
    // numId 0 is how Word switches a paragraph's numbering off: not a list item.
    if (numPr && w.attr(w.child(numPr, "numId"), "val") != "0") {
      f.Bulleted = true;
      f.Numbered = numberedByOwnNumPr(numbering, styles, w, numPr);
    }
    for (pugi::xml_node n = xml::Next(p.el, p.el); n; n = xml::Next(n, p.el)) {
      if (w.is(n, "drawing") || w.is(n, "pict")) {
        f.HasDrawing = true;
        break;
      }
    }
    f.Monospaced = paragraphIsMonospaced(d, p);
    f.Shaded = paragraphIsShaded(d, p);
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace docx

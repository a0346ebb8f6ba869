#include "docx/listlevels.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/internal/numbering.h"
#include "docx/internal/styles.h"
#include "docx/paragraph.h"
#include "docx/xml.h"

namespace docx {

namespace {

constexpr std::string_view kStylesPart = "word/styles.xml";

// The level a w:numPr names, or none when it has no w:ilvl. A value out of
// range reads as 0, as Word draws it.
std::optional<int64_t> levelOf(const xml::Prefixed& w, pugi::xml_node numPr) {
  pugi::xml_node ilvl = w.child(numPr, "ilvl");
  if (!ilvl) return std::nullopt;
  const std::string_view v = w.attr(ilvl, "val");
  if (v.size() != 1 || v[0] < '0' || v[0] > '8') return 0;
  return v[0] - '0';
}

// The instance a w:numPr names, or none when its w:numId names none ("0"
// names the switch that turns numbering off).
std::optional<std::string> instanceOf(const xml::Prefixed& w, pugi::xml_node numPr) {
  const std::string_view v = w.attr(w.child(numPr, "numId"), "val");
  if (v.empty()) return std::nullopt;
  return std::string(v);
}

// The styles' own levels and instances and what each is based on, read
// once.
class styleLevels {
 public:
  explicit styleLevels(wordDocument& d) : d_(d) {}

  int64_t of(const std::string& style) {
    const entry* e = first(style, [](const entry& e) { return e.level.has_value(); });
    return e ? *e->level : 0;
  }

  // The instance the style's chain numbers with; "0" or none: none.
  std::optional<std::string> instance(const std::string& style) {
    const entry* e = first(style, [](const entry& e) { return e.numID.has_value(); });
    return e ? e->numID : std::nullopt;
  }

 private:
  struct entry {
    std::optional<int64_t> level;
    std::optional<std::string> numID;
    std::string basedOn;
  };

  // The first style of the chain from `style` that `has` accepts.
  template <typename F>
  const entry* first(const std::string& style, F has) {
    if (!loaded_) load();
    std::set<std::string> seen;  // a loop of w:basedOn ends
    // No style, or one the sheet lacks: the default paragraph style.
    const std::string& from = style.empty() || !styles_.count(style) ? default_ : style;
    for (std::string id = from; !id.empty() && seen.insert(id).second;) {
      auto it = styles_.find(id);
      if (it == styles_.end()) break;
      if (has(it->second)) return &it->second;
      id = it->second.basedOn;
    }
    return nullptr;
  }

  void load() {
    loaded_ = true;
    std::optional<xml::Tree> own;
    const xml::Tree* tree = wdoc(d_).lookTree(kStylesPart, own);
    if (!tree) return;
    pugi::xml_node root = tree->Root();
    const xml::Prefixed w(xml::MainPrefix(root));
    default_ = defaultParagraphStyle(w, root);
    for (pugi::xml_node s = root.first_child(); s; s = s.next_sibling()) {
      if (!w.is(s, "style")) continue;
      std::string id(w.attr(s, "styleId"));
      if (id.empty()) continue;
      entry e;
      const pugi::xml_node numPr = w.child(w.child(s, "pPr"), "numPr");
      e.level = levelOf(w, numPr);
      e.numID = instanceOf(w, numPr);
      e.basedOn = std::string(w.attr(w.child(s, "basedOn"), "val"));
      styles_[id] = std::move(e);
    }
  }

  wordDocument& d_;
  bool loaded_ = false;
  std::map<std::string, entry> styles_;
  std::string default_;
};

}  // namespace

std::vector<int64_t> ListLevels(Document& d, const std::vector<bool>& want) {
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  const bool all = want.size() != paras.size();
  const xml::Prefixed& w = wdoc(d).w();
  styleLevels styles(wdoc(d));
  std::vector<int64_t> out(paras.size(), 0);
  for (size_t i = 0; i < paras.size(); ++i) {
    if (!all && !want[i]) continue;
    const ParagraphXML& p = paras[i];
    if (std::optional<int64_t> own = levelOf(w, w.child(w.child(p.el, "pPr"), "numPr"))) {
      out[i] = *own;
    } else {
      out[i] = styles.of(p.Style);
    }
  }
  return out;
}

std::vector<ListItem> ListItems(Document& d, const std::vector<bool>& want) {
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  const bool all = want.size() != paras.size();
  const xml::Prefixed& w = wdoc(d).w();
  styleLevels styles(wdoc(d));
  numberFormats formats(d);
  // A book has a few dozen styles over thousands of paragraphs.
  struct styleNumbering {
    std::optional<std::string> instance;
    int64_t level = 0;
  };
  std::map<std::string, styleNumbering, std::less<>> byStyle;
  auto ofStyle = [&](const std::string& style) -> const styleNumbering& {
    auto it = byStyle.find(style);
    if (it == byStyle.end()) it = byStyle.emplace(style, styleNumbering{styles.instance(style), styles.of(style)}).first;
    return it->second;
  };
  std::vector<ListItem> out(paras.size());
  for (size_t i = 0; i < paras.size(); ++i) {
    if (!all && !want[i]) continue;
    const ParagraphXML& p = paras[i];
    const pugi::xml_node numPr = w.child(w.child(p.el, "pPr"), "numPr");
    std::optional<std::string> instance = instanceOf(w, numPr);
    std::optional<int64_t> level = levelOf(w, numPr);
    if (!instance || !level) {
      const styleNumbering& s = ofStyle(p.Style);
      if (!instance) instance = s.instance;
      if (!level) level = s.level;
    }
    if (!instance || *instance == "0") continue;
    if (!level) level = 0;
    const std::string& fmt = formats.of({*instance, std::to_string(*level)});
    if (fmt == "none") out[i].Blank = true;
    if (fmt.empty() || fmt == "none") continue;
    out[i] = {fmt == "bullet" ? "bullet" : "number", *level};
  }
  return out;
}

}  // namespace docx

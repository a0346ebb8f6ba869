#include "docx/listlevels.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "docx/document.h"
#include "docx/internal/document.h"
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

// The styles' own levels and what each is based on, read once.
class styleLevels {
 public:
  explicit styleLevels(wordDocument& d) : d_(d) {}

  int64_t of(const std::string& style) {
    if (!loaded_) load();
    std::set<std::string> seen;  // a loop of w:basedOn ends
    for (std::string id = style; !id.empty() && seen.insert(id).second;) {
      auto it = styles_.find(id);
      if (it == styles_.end()) break;
      if (it->second.level) return *it->second.level;
      id = it->second.basedOn;
    }
    return 0;
  }

 private:
  struct entry {
    std::optional<int64_t> level;
    std::string basedOn;
  };

  void load() {
    loaded_ = true;
    std::optional<xml::Tree> own;
    const xml::Tree* tree = wdoc(d_).parsedPart(kStylesPart);
    if (!tree) {
      const std::string* data = wdoc(d_).partData(kStylesPart);
      if (!data) return;
      auto parsed = xml::Parse(*data);
      if (!parsed.ok()) return;
      own = std::move(parsed).value();
      tree = &*own;
    }
    const xml::Prefixed& w = wdoc(d_).w();
    pugi::xml_node root = tree->Root();
    for (pugi::xml_node s = root.first_child(); s; s = s.next_sibling()) {
      if (!w.is(s, "style")) continue;
      std::string id(w.attr(s, "styleId"));
      if (id.empty()) continue;
      entry e;
      e.level = levelOf(w, w.child(w.child(s, "pPr"), "numPr"));
      e.basedOn = std::string(w.attr(w.child(s, "basedOn"), "val"));
      styles_[id] = std::move(e);
    }
  }

  wordDocument& d_;
  bool loaded_ = false;
  std::map<std::string, entry> styles_;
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
    } else if (!p.Style.empty()) {
      out[i] = styles.of(p.Style);
    }
  }
  return out;
}

}  // namespace docx

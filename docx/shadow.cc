#include "docx/internal/shadow.h"

#include <string_view>
#include <unordered_map>

#include "docx/internal/document.h"

namespace docx {

namespace {

std::string_view localName(pugi::xml_node n) {
  std::string_view name = n.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The first child element of `ac` that is a choice branch.
pugi::xml_node firstChoice(pugi::xml_node ac) {
  for (pugi::xml_node c = ac.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && localName(c) == "Choice") return c;
  }
  return {};
}

// The tracked changes whose ids a copy must not share with the original:
// every revision the writers make or meet.
bool isRevision(std::string_view local) {
  static constexpr std::string_view kRevisions[] = {
      "ins",         "del",        "moveFrom",    "moveTo",      "rPrChange",       "pPrChange",
      "sectPrChange", "tblPrChange", "trPrChange", "tcPrChange", "tblGridChange",  "numberingChange",
      "cellIns",     "cellDel",    "cellMerge",   "moveFromRangeStart", "moveToRangeStart"};
  for (std::string_view r : kRevisions) {
    if (local == r) return true;
  }
  return false;
}

}  // namespace

void markShadows(std::vector<ParagraphXML>& paras) {
  struct Branches {
    std::vector<size_t> choice, fallback;
  };
  std::vector<Branches> groups;
  std::unordered_map<const void*, size_t> groupOf;
  for (size_t i = 0; i < paras.size(); ++i) {
    ParagraphXML& p = paras[i];
    p.ShadowOf = p.Shadow = -1;
    pugi::xml_node branch = p.el;
    pugi::xml_node a = p.el.parent();
    for (; a && a.type() == pugi::node_element; branch = a, a = a.parent()) {
      if (localName(a) == "AlternateContent") break;
    }
    if (!a || a.type() != pugi::node_element) continue;
    const bool fallback = localName(branch) == "Fallback";
    if (!fallback && branch != firstChoice(a)) continue;
    auto [it, added] = groupOf.try_emplace(a.internal_object(), groups.size());
    if (added) groups.emplace_back();
    Branches& g = groups[it->second];
    (fallback ? g.fallback : g.choice).push_back(i);
  }
  for (const Branches& g : groups) {
    if (g.choice.size() != g.fallback.size()) continue;
    for (size_t k = 0; k < g.choice.size(); ++k) {
      ParagraphXML& shown = paras[g.choice[k]];
      ParagraphXML& shadow = paras[g.fallback[k]];
      if (shown.Text() != shadow.Text()) continue;
      shadow.ShadowOf = shown.Index;
      shown.Shadow = shadow.Index;
    }
  }
}

bool hasShadows(const Document& d) {
  for (const ParagraphXML& p : d.BodyParagraphs()) {
    if (p.Shadow >= 0) return true;
  }
  return false;
}

void syncShadows(Document& d, const std::vector<int64_t>& pids) {
  wordDocument& wd = wdoc(d);
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  const std::string idKey = wd.wPrefix() + ":id";
  bool synced = false;
  std::vector<int64_t> done;
  for (int64_t pid : pids) {
    if (pid < 0 || pid >= int64_t(paras.size())) continue;
    const int64_t to = paras[size_t(pid)].Shadow;
    if (to < 0 || std::find(done.begin(), done.end(), pid) != done.end()) continue;
    done.push_back(pid);
    pugi::xml_node from = paras[size_t(pid)].el;
    pugi::xml_node copy = paras[size_t(to)].el;
    while (copy.first_child()) copy.remove_child(copy.first_child());
    for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling()) copy.append_copy(c);
    for (pugi::xml_node n = copy.first_child(); n;) {
      if (n.type() == pugi::node_element && isRevision(localName(n))) {
        if (pugi::xml_attribute id = n.attribute(idKey.c_str())) id.set_value(wd.nextRevisionID().c_str());
      }
      // Depth first through the copy's subtree.
      if (n.first_child()) {
        n = n.first_child();
        continue;
      }
      while (n && n != copy && !n.next_sibling()) n = n.parent();
      if (!n || n == copy) break;
      n = n.next_sibling();
    }
    synced = true;
  }
  // The copy's nested paragraphs are new nodes.
  if (synced) wd.indexParagraphs();
}

}  // namespace docx

#include "docx/internal/shadow.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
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
      "cellIns",     "cellDel",    "cellMerge"};
  for (std::string_view r : kRevisions) {
    if (local == r) return true;
  }
  return false;
}

// Range markers, whose start and end share one id: a copy's pair takes a
// fresh id together. Ids are unique across every part, bookmarks' too.
bool isRangeMark(std::string_view local, bool& start) {
  start = local == "bookmarkStart" || local == "moveFromRangeStart" || local == "moveToRangeStart";
  return start || local == "bookmarkEnd" || local == "moveFromRangeEnd" || local == "moveToRangeEnd";
}

// The family a range marker belongs to, so that a bookmark and a move
// range that happen to share an id are told apart.
std::string_view rangeFamily(std::string_view local) {
  if (local.starts_with("bookmark")) return "bookmark";
  if (local.starts_with("moveFrom")) return "moveFrom";
  return "moveTo";
}

// Removes from the subtree of `box` each range marker whose partner (the
// other half of its family and id, `idKey` naming the id) is not in it.
void dropUnpairedRanges(pugi::xml_node box, const std::string& idKey) {
  struct halves {
    std::vector<pugi::xml_node> starts, ends;
  };
  std::map<std::pair<std::string, std::string>, halves> found;
  for (pugi::xml_node n = box.first_child(); n;) {
    bool start = false;
    if (n.type() == pugi::node_element && isRangeMark(localName(n), start)) {
      halves& h = found[{std::string(rangeFamily(localName(n))), n.attribute(idKey.c_str()).value()}];
      (start ? h.starts : h.ends).push_back(n);
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != box && !n.next_sibling()) n = n.parent();
    if (!n || n == box) break;
    n = n.next_sibling();
  }
  for (auto& [key, h] : found) {
    if (!h.starts.empty() && !h.ends.empty()) continue;
    for (pugi::xml_node n : h.starts) n.parent().remove_child(n);
    for (pugi::xml_node n : h.ends) n.parent().remove_child(n);
  }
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
  // The fresh id of each range id met in the copies, by family, so that
  // a range's two halves keep one id.
  std::map<std::pair<std::string, std::string>, std::string> fresh;
  // The fallback text boxes rebuilt.
  std::vector<pugi::xml_node> boxes;
  for (int64_t pid : pids) {
    if (pid < 0 || pid >= int64_t(paras.size())) continue;
    const int64_t to = paras[size_t(pid)].Shadow;
    if (to < 0 || std::find(done.begin(), done.end(), pid) != done.end()) continue;
    done.push_back(pid);
    pugi::xml_node from = paras[size_t(pid)].el;
    pugi::xml_node copy = paras[size_t(to)].el;
    pugi::xml_node box = copy.parent();
    while (box.parent() && box.parent().type() == pugi::node_element && localName(box) != "txbxContent") {
      box = box.parent();
    }
    if (localName(box) != "txbxContent") box = copy.parent();
    if (std::find(boxes.begin(), boxes.end(), box) == boxes.end()) boxes.push_back(box);
    while (copy.first_child()) copy.remove_child(copy.first_child());
    for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling()) copy.append_copy(c);
    for (pugi::xml_node n = copy.first_child(); n;) {
      bool start = false;
      if (n.type() == pugi::node_element && isRevision(localName(n))) {
        if (pugi::xml_attribute id = n.attribute(idKey.c_str())) id.set_value(wd.nextRevisionID().c_str());
      } else if (n.type() == pugi::node_element && isRangeMark(localName(n), start)) {
        if (pugi::xml_attribute id = n.attribute(idKey.c_str())) {
          std::string& given = fresh[{std::string(rangeFamily(localName(n))), id.value()}];
          if (given.empty()) given = wd.nextRevisionID();
          id.set_value(given.c_str());
        }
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
  // A text box is a story of its own, so no range leaves it. A half whose
  // partner was not copied (or was copied over) would leave a range in
  // the fallback that never closes or never opens: it goes from the
  // fallback, and the shown copy keeps the range.
  for (pugi::xml_node box : boxes) dropUnpairedRanges(box, idKey);
  // The copy's nested paragraphs are new nodes.
  if (synced) wd.indexParagraphs();
}

}  // namespace docx

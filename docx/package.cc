#include "docx/internal/package.h"

#include <cstdint>
#include <limits>
#include <set>

#include "docx/internal/comments.h"
#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

constexpr std::string_view kTypesPart = "[Content_Types].xml";
constexpr std::string_view kRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";

// The element name `local` with the prefix `root` is written with, so a
// part that prefixes its elements keeps doing so.
std::string likeRoot(pugi::xml_node root, std::string_view local) {
  std::string_view prefix = xml::SplitName(root.name()).prefix;
  if (prefix.empty()) return std::string(local);
  return std::string(prefix) + ":" + std::string(local);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string freeRelationshipID(pugi::xml_node rels) {
  std::set<std::string, std::less<>> taken;
  int64_t largest = 0;
  for (pugi::xml_node c = rels.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || xml::LocalName(c) != "Relationship") continue;
    std::string_view id = xml::AnyAttr(c, "Id");
    taken.emplace(id);
    int64_t n = 0;
    // parseDecimalID refuses what does not fit 64 bits.
    if (id.size() > 3 && parseDecimalID(id.substr(3), n) && n > largest) largest = n;
  }
  // Past the largest number there is no room: count up from 1 instead.
  int64_t next = largest < std::numeric_limits<int64_t>::max() ? largest + 1 : 1;
  std::string candidate = "rId" + std::to_string(next);
  while (taken.count(candidate)) {
    next = next < std::numeric_limits<int64_t>::max() ? next + 1 : 1;
    candidate = "rId" + std::to_string(next);
  }
  return candidate;
}

base::Error declarePart(Document& d, const partDeclaration& decl) {
  wordDocument& wd = wdoc(d);
  auto types = wd.editPart(kTypesPart);
  if (!types.ok()) return types.error();
  // The part as the package holds it (a "word/comments1.xml" the
  // relationships name, a "word/Comments.xml"); part names in the content
  // types compare without regard to case.
  std::string_view usual = decl.partName;
  if (usual.starts_with('/')) usual.remove_prefix(1);
  const std::string held = wd.partName(usual);
  const std::string partName = "/" + held;
  if (*types) {
    pugi::xml_node root = (*types)->Root();
    bool found = false;
    for (pugi::xml_node c = root.first_child(); c && !found; c = c.next_sibling()) {
      found = c.type() == pugi::node_element && xml::LocalName(c) == "Override" &&
              sameIgnoringCase(xml::AnyAttr(c, "PartName"), partName);
    }
    if (!found) {
      pugi::xml_node o = root.append_child(likeRoot(root, "Override").c_str());
      o.append_attribute("PartName") = partName.c_str();
      o.append_attribute("ContentType") = std::string(decl.contentType).c_str();
    }
  }
  const std::string relsName = wd.mainRelsName();
  auto got = wd.editPart(relsName);
  if (!got.ok()) return got.error();
  xml::Tree* rels = *got;
  if (!rels) {
    xml::Tree t = xml::NewPart("Relationships");
    t.Root().append_attribute("xmlns") = std::string(kRelationshipsNamespace).c_str();
    rels = &wd.addPart(relsName, std::move(t));
  }
  pugi::xml_node root = rels->Root();
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && xml::LocalName(c) == "Relationship" &&
        xml::AnyAttr(c, "Type") == decl.relType)
      return {};
  }
  const std::string id = freeRelationshipID(root);
  pugi::xml_node r = root.append_child(likeRoot(root, "Relationship").c_str());
  r.append_attribute("Id") = id.c_str();
  r.append_attribute("Type") = std::string(decl.relType).c_str();
  // The target is taken from the main part, wherever the package keeps it.
  r.append_attribute("Target") = wd.targetFromMain(held).c_str();
  return {};
}

}  // namespace docx

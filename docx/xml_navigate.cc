/*
 * Walks pugixml trees and matches names by the prefix as it is written, without resolving
 * namespaces. MainPrefix reads from a part's root which prefix stands for the main namespace; a
 * Prefixed built from it then looks up names under that prefix.
 */
#include <cstring>
#include <string>
#include <string_view>

#include "docx/internal/vocabulary.h"
#include "docx/xml.h"

namespace docx::xml {

// Goes to the first child, else the next sibling, else the next sibling of the nearest ancestor
// below `scope`. With `enter` false the subtree of `node` is skipped; starting at `scope` itself
// then ends the walk at once.
pugi::xml_node Next(pugi::xml_node node, pugi::xml_node scope, bool enter) {
  if (!node) return {};
  if (enter && node.first_child()) return node.first_child();
  while (node && node != scope) {
    if (pugi::xml_node s = node.next_sibling()) return s;
    node = node.parent();
  }
  return {};
}

QName SplitName(std::string_view qualified) {
  size_t colon = qualified.find(':');
  if (colon == std::string_view::npos) return {{}, qualified};
  return {qualified.substr(0, colon), qualified.substr(colon + 1)};
}

bool Is(pugi::xml_node node, std::string_view prefix, std::string_view local) {
  return node.type() == pugi::node_element && NameIs(node.name(), prefix, local);
}

pugi::xml_attribute FindAttr(pugi::xml_node node, std::string_view prefix, std::string_view key) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (NameIs(a.name(), prefix, key)) return a;
  }
  return {};
}

pugi::xml_node Child(pugi::xml_node node, std::string_view prefix, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (Is(c, prefix, local)) return c;
  }
  return {};
}

std::string MainPrefix(pugi::xml_node root) {
  for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    // A default `xmlns=` declaration carries no prefix, so it is passed over.
    if (name.size() > 6 && name.substr(0, 6) == "xmlns:" && a.value() == kMainNamespace) {
      return std::string(name.substr(6));
    }
  }
  return "w";
}

// A missing attribute and an empty one both give an empty view.
std::string_view Prefixed::attr(pugi::xml_node node, std::string_view key) const {
  return FindAttr(node, prefix_, key).value();
}

std::string Prefixed::name(std::string_view local) const {
  if (prefix_.empty()) return std::string(local);
  std::string s;
  s.reserve(prefix_.size() + 1 + local.size());
  s += prefix_;
  s += ':';
  s += local;
  return s;
}

}  // namespace docx::xml

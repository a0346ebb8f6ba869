/*
 * Checks NodeReader, built with true, against pugixml's own accessors on a small document, and
 * reports whether the two agree on every node and attribute.
 */
#include "docx/internal/nodes.h"

#include <string_view>

#include "docx/internal/xml_memory.h"

namespace docx::xml {

bool DirectNodeReads() {
  // Worked out on the first call and kept; C++ runs the initializer of a local static once, even
  // with several threads.
  static const bool matches = [] {
    // The tree takes its memory as every tree does.
    UseTreeMemory();
    pugi::xml_document doc;
    constexpr std::string_view kText =
        "<?xml version=\"1.0\"?><!DOCTYPE a><a x=\"1\" y=\"2\"><!--c--><?p q?><b z=\"3\">t<![CDATA[d]]></b><c/>"
        "<d>e</d></a>";
    // parse_full keeps the declaration, doctype, comment and processing instruction, which pugixml
    // drops by default; without them the final count would fall short.
    if (!doc.load_buffer(kText.data(), kText.size(), pugi::parse_full)) return false;
    // A name and a value set after parsing are held apart from the text.
    pugi::xml_node made = doc.document_element().append_child("made");
    made.append_attribute("k") = "v";
    made.append_child(pugi::node_pcdata).set_value("w");
    const NodeReader direct(true);
    auto sameNode = [](pugi::xml_node a, pugi::xml_node b) { return Handle(a) == Handle(b); };
    // Equal addresses show that both read the same memory. For empty text the addresses may
    // differ, so emptiness on both sides is enough.
    auto sameText = [](const char* api, const char* read) { return api == read || (*api == '\0' && *read == '\0'); };
    // The 14 nodes are the document, declaration, doctype, a, comment, instruction, b with its
    // text and CDATA, c, d with its text, and made with its text. The 5 attributes are version, x,
    // y, z and k.
    int nodes = 0, attributes = 0;
    // Every node, the document included, by an explicit walk.
    for (pugi::xml_node n = doc; !Null(n);) {
      ++nodes;
      if (direct.type(n) != n.type() || !sameText(n.name(), direct.name(n)) || !sameText(n.value(), direct.value(n)) ||
          !sameNode(direct.parent(n), n.parent()) || !sameNode(direct.firstChild(n), n.first_child()) ||
          !sameNode(direct.nextSibling(n), n.next_sibling()) ||
          std::bit_cast<void*>(direct.firstAttribute(n)) != std::bit_cast<void*>(n.first_attribute())) {
        return false;
      }
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        ++attributes;
        if (!sameText(a.name(), direct.name(a)) || !sameText(a.value(), direct.value(a)) ||
            std::bit_cast<void*>(direct.nextAttribute(a)) != std::bit_cast<void*>(a.next_attribute())) {
          return false;
        }
      }
      if (pugi::xml_node c = n.first_child()) {
        n = c;
        continue;
      }
      while (!Null(n) && !n.next_sibling()) n = n.parent();
      if (!Null(n)) n = n.next_sibling();
    }
    // The declaration's pseudo-attributes count too.
    return nodes == 14 && attributes == 5;
  }();
  return matches;
}

}  // namespace docx::xml

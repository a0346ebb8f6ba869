// Test helper: checks that property elements stand in their schema order,
// as Word requires, in a serialised part. For tests only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "docx/proporder.h"
#include "docx/xml.h"

namespace docx::testdoc {

// The first element of `partXML` (parsed with the prefix `prefix`) whose
// children of a checked kind (run, paragraph and section properties,
// styles, font entries, the settings) stand out of schema order, and the
// child that stands too early, as "parent: child after other"; empty when
// all are in order. A section record's before-image holding a header or
// footer reference is reported too.
inline std::string SchemaOrderFault(const std::string& partXML, const std::string& prefix = "w") {
  pugi::xml_document doc;
  if (!doc.load_string(partXML.c_str())) return "does not parse";
  const xml::Prefixed w(prefix);
  constexpr std::string_view kinds[] = {"rPr", "pPr", "style", "font", "settings", "sectPr"};
  for (pugi::xml_node n = doc.first_child(); n; n = xml::Next(n, doc)) {
    if (n.type() != pugi::node_element) continue;
    for (std::string_view k : kinds) {
      if (!w.is(n, k)) continue;
      size_t last = 0;
      std::string lastName;
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        // Elements of other vocabularies (m:mathPr, extensions) are not ranked here.
        if (c.type() != pugi::node_element || xml::SplitName(c.name()).prefix != prefix) continue;
        const size_t rank = schemaRank(w, k, c);
        if (rank < last) return std::string(n.name()) + ": " + c.name() + " after " + lastName;
        last = rank;
        lastName = c.name();
      }
      if (k == "sectPr" && w.is(n.parent(), "sectPrChange")) {
        if (w.child(n, "headerReference") || w.child(n, "footerReference") || w.child(n, "sectPrChange"))
          return "a section record holds a reference";
      }
    }
  }
  return {};
}

}  // namespace docx::testdoc

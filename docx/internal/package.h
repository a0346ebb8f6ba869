// The package's declarations of its parts: content types and the main
// document's relationships.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "base/error.h"

namespace docx {

class Document;

// A relationship id that no Relationship child of `rels` (the root of a
// relationships part) holds: "rId" and one more than the largest number
// written after the first three characters of an Id. An Id whose rest is
// not a decimal integer that fits 64 bits counts as non-numeric; the
// candidate is raised while some Id already holds it, so the id returned is
// always free.
std::string freeRelationshipID(pugi::xml_node rels);

// What declares one part of the package.
struct partDeclaration {
  std::string_view partName;     // "/word/fontTable.xml"
  std::string_view contentType;  // its Override's ContentType
  std::string_view relType;      // its Relationship's Type
  std::string_view target;       // its Relationship's Target beside a main part in word/
};

// Declares a part: an Override in "[Content_Types].xml" unless one names
// the part (nothing without that part), and a Relationship in the main
// document part's relationships ("word/_rels/document.xml.rels" beside
// "word/document.xml") unless one has the type, its Target taken from the
// main part to `partName`; a missing relationships part is created. Repeating it changes nothing. Errors: the
// parse failures of those parts ("parsing %s: %w", "%s has no root
// element").
base::Error declarePart(Document& d, const partDeclaration& decl);

}  // namespace docx

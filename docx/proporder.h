// The order property elements must stand in.
//
// Word refuses a document whose w:rPr or w:pPr children are out of their
// schema order ("unreadable content"), so writers that add a property
// insert it at its place rather than at the front or the end.
#pragma once

#include <string_view>

#include <pugixml.hpp>

#include "docx/xml.h"

namespace docx {

// Inserts a new, empty element `local` (with the main prefix) into the run
// properties `rPr` before the first child that must follow it, and returns
// it.
pugi::xml_node insertRunProperty(const xml::Prefixed& w, pugi::xml_node rPr, std::string_view local);

// The same for paragraph properties `pPr`.
pugi::xml_node insertParagraphProperty(const xml::Prefixed& w, pugi::xml_node pPr,
                                       std::string_view local);

}  // namespace docx

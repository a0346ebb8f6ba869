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

// The same for the children of a style definition (w:style): w:basedOn
// after w:name and w:aliases, w:pPr and w:rPr before the table-style parts.
pugi::xml_node insertStyleChild(const xml::Prefixed& w, pugi::xml_node style, std::string_view local);

// The same for the children of a font-table entry (w:font): w:altName
// first, w:family before w:notTrueType, w:pitch, w:sig and the embeddings.
pugi::xml_node insertFontChild(const xml::Prefixed& w, pugi::xml_node font, std::string_view local);

// The same for the children of the settings root (w:settings): w:compat
// before w:docVars, w:rsids, m:mathPr, w:themeFontLang and the rest. An
// element of another prefix (m:mathPr, the extension elements Word writes
// last) counts as one that follows.
pugi::xml_node insertSettingsChild(const xml::Prefixed& w, pugi::xml_node settings, std::string_view local);

// The schema rank of `e` among the children of `parent_local` ("rPr",
// "pPr", "style", "font", "settings", "sectPr"): its place in the sequence,
// or the sequence's length for an element it does not name. For tests and
// checks of what writers produced.
size_t schemaRank(const xml::Prefixed& w, std::string_view parent_local, pugi::xml_node e);

}  // namespace docx

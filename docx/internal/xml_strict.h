// The strict half of reading XML: what pugixml leaves unchecked.
#pragma once

#include <pugixml.hpp>

#include "base/error.h"
#include "docx/internal/xml_source.h"

namespace docx::xml {

// Checks the tree pugixml parsed from `src` (in fragment mode, with its
// own escape and line-end handling off) against XML 1.0 and decodes its
// references in place: at most one root element and no text outside it,
// the XML declaration first and well-formed, one document type
// declaration before the root, comments without "--", no "]]>" in text,
// no "<" in attribute values, no repeated attribute, nesting within
// kMaxDepth, every "&" a predefined entity or a character reference of an
// XML character; CDATA sections become plain text. Causes name the line
// as xml::Parse documents them.
base::Error CheckStrict(const Source& src, pugi::xml_node top);

}  // namespace docx::xml

// The pieces Serialize writes one string with, open to the component's
// tests, which need to place a string where no tree would put it (flush
// against an unmapped page, say).
#pragma once

#include <string>

namespace docx::xml {

// How a string is written: as character data, as an attribute value, or
// as an element or attribute name (copied as it is, up to the NUL).
enum class StringRole { text, attribute, name };

// What Serialize writes for the NUL-terminated `s` in the role `role` (see
// Serialize for the escaping). Reads `s` up to its NUL and never past it.
std::string SerializeString(const char* s, StringRole role);

}  // namespace docx::xml

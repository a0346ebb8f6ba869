// Style-name classification: the block kind a paragraph style's id or name
// suggests, code style names and monospace font lists.
//
// Documents arrive with whatever styles their authors used; these fixed,
// case-insensitive patterns read "Heading 2", "TableCaption" or "Source Code"
// into the few kinds the rest of the system works with.
#pragma once

#include <string>
#include <string_view>

namespace docx {

// A block kind: "heading", "caption", "figure", "code", "table", "numbered",
// "bullet", "infobox" or "body".
using Kind = std::string;

// The list kind of a style change or list split: "bullet", "number" or
// empty (no list). Writers compare it with "bullet" only: any other
// non-empty value makes a numbered list.
using ListKind = std::string;

struct Classified {
  Kind kind;
  int level = 0;  // 1 to 6 for "heading", else 0
  bool operator==(const Classified&) const = default;
};

// The kind of a style id or name. The first pattern that matches decides,
// in the order heading, caption, figure, code, table, numbered, bullet,
// infobox; an empty or blank name, or one nothing matches, is "body".
Classified ClassifyStyle(std::string_view name);

// True when the name reads as a code style ("CodeChar", "SourceText",
// "literal").
bool IsCodeStyleName(std::string_view name);

// True when `fonts` (one face name, or several joined with spaces) names a
// monospace face.
bool isMonospaceFont(std::string_view fonts);

// The first digit 1 to 6 in the name; without one, 1 for a name holding
// "title" and 2 otherwise.
int headingLevel(std::string_view name);

}  // namespace docx

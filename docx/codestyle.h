// The character style that marks inline code.
//
//   auto id = docx::EnsureCodeCharacterStyle(*doc);
//   if (!id.ok()) return id.error();  // a style sheet that does not parse
//   ...FormatChange{.CodeStyle = *id, ...}...
//
// A run-format change that makes text code gives its runs a w:rStyle; this
// finds the style for it, or adds one. Adding a style is not a tracked
// change: Word does not track style definitions. Names inside the style
// sheet are matched and written with the main document's prefix
// (wordDocument::wPrefix), as everywhere in the style sheet.
#pragma once

#include <string>

#include "base/error.h"

namespace docx {

class Document;

// The id of the document's code character style. Walks the elements of the
// style sheet's root in order and takes those whose local name is "style"
// (whatever their prefix), whose w:type is "character" and whose w:styleId
// is not empty; returns the first whose id IsCodeStyleName reads as code
// ("CodeChar", "SourceText", any case), or whose w:rPr/w:rFonts names a
// face that isMonospaceFont accepts (w:ascii, a blank, w:hAnsi). A
// paragraph style never qualifies, whatever its name.
//
// When none qualifies, appends to the root a w:style with w:type
// "character" and w:styleId "CodeChar", holding w:name "Code Char" and a
// w:rPr whose w:rFonts sets w:ascii, w:hAnsi and w:cs to "Consolas", and
// returns "CodeChar"; a second call finds it, so the style is added once.
// The style sheet is registered with the Document (see stylesDoc), so Save
// writes it back.
//
// A package without a style sheet gets one (createStylesDoc: the part, its
// content type and its relationship beside the main part) holding the new
// style.
//
// Errors, with nothing changed: "this document has no word/styles.xml, so a
// character style cannot be installed" when its style sheet has no root
// element; the style sheet's parse failure ("parsing word/styles.xml: %w")
// as stylesDoc reports it; the declaration's parse failures.
base::Result<std::string> EnsureCodeCharacterStyle(Document& d);

}  // namespace docx

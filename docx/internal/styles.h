// The style sheet's pieces shared with the rest of the Word layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "docx/styles.h"
#include "docx/xml.h"

namespace docx {

// The style sheet's tree, parsed once per run and registered with the
// Document (so the same tree comes back on every call and Save writes it).
// A null pointer, with no error, when the package has no
// "word/styles.xml". Unlike editPart, a part that parses but has no root
// element is registered all the same; callers treat a missing root like a
// missing part. Error: "parsing word/styles.xml: %w", and nothing is
// registered.
base::Result<xml::Tree*> stylesDoc(Document& d);

// Creates the style sheet of a package that has none: an empty w:styles
// registered as "word/styles.xml", declared in "[Content_Types].xml" (when
// the package has one) and in the main document part's relationships.
// Errors: the parse failures of those two parts.
base::Result<xml::Tree*> createStylesDoc(Document& d);

// The style sheet's tree for reading only: the run's registered tree, else
// the one Open parsed, else one parsed from the stored bytes into `own`;
// null without a sheet that parses. Registers nothing, so a reader that
// only looks leaves the part's bytes as they came.
const xml::Tree* readStylesTree(Document& d, std::optional<xml::Tree>& own);

// A real fill: a w:fill other than "", "auto" and "FFFFFF", compared
// exactly ("ffffff" is a real fill).
bool isRealFill(std::string_view fill);

// The id of the style sheet's default paragraph style (the first
// paragraph style whose w:default is "1", "true" or "on"), which Word gives
// every paragraph without a w:pStyle or with one the sheet lacks; empty
// when the sheet names none. `w` is the sheet's own prefix.
std::string defaultParagraphStyle(const xml::Prefixed& w, pugi::xml_node root);

// True when the paragraph's text is all monospaced: every w:r anywhere below
// it (hyperlinks, fields, insertions, nested paragraphs included) whose
// text (its direct w:t children) is not blank has a w:rPr with either a
// w:rStyle that is one of the document's code styles, or a w:rFonts whose
// w:ascii and w:hAnsi, joined by a blank, isMonospaceFont accepts; and at
// least one such run exists.
bool paragraphIsMonospaced(const Document& d, const ParagraphXML& p);

// True when the paragraph's w:pPr/w:shd has a real fill, or else when every
// w:r below it whose text is not empty (white space counts as text) has a
// w:rPr/w:shd with a real fill, and at least one such run exists. A real
// fill is a w:fill other than "", "auto" and "FFFFFF", compared exactly
// ("ffffff" is a real fill).
bool paragraphIsShaded(const Document& d, const ParagraphXML& p);

}  // namespace docx

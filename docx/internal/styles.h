// The style sheet's pieces shared with the rest of the Word layer.
#pragma once

#include <set>
#include <string>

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

// True when the paragraph's text is all monospaced: every w:r anywhere below
// it (hyperlinks, fields, insertions, nested paragraphs included) whose
// text (its direct w:t children) is not blank has a w:rPr with either a
// w:rStyle that is one of the document's code styles, or a w:rFonts whose
// w:ascii and w:hAnsi, joined by a blank, isMonospaceFont accepts; and at
// least one such run exists.
bool paragraphIsMonospaced(const Document& d, const ParagraphXML& p);

// The paragraph styles whose font is a monospace face: the first
// w:rFonts with a face or theme font met in the style's own w:rPr, then
// its w:basedOn's and so on up the chain, and else in the document
// defaults (w:docDefaults/w:rPrDefault), names a face that isMonospaceFont
// accepts (w:ascii, a blank, w:hAnsi) and no theme font. Read from the
// run's tree of the style sheet when there is one, else from the stored
// bytes (nothing is registered); empty without a readable sheet.
class monospacedStyles {
 public:
  // Whether a paragraph of style id `style` is set in a monospace face by
  // its style: an empty id, or one the sheet lacks, stands for the
  // default paragraph style, as Word reads it.
  bool monospaced(const std::string& style) const {
    if (style.empty() || !known_.count(style)) return default_;
    return ids_.count(style) > 0;
  }

 private:
  friend monospacedStyles monospacedParagraphStyles(Document& d);
  std::set<std::string, std::less<>> ids_, known_;
  bool default_ = false;
};
monospacedStyles monospacedParagraphStyles(Document& d);

// True when the paragraph's w:pPr/w:shd has a real fill, or else when every
// w:r below it whose text is not empty (white space counts as text) has a
// w:rPr/w:shd with a real fill, and at least one such run exists. A real
// fill is a w:fill other than "", "auto" and "FFFFFF", compared exactly
// ("ffffff" is a real fill).
bool paragraphIsShaded(const Document& d, const ParagraphXML& p);

}  // namespace docx

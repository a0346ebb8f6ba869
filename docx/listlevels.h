// The list level Word draws each body paragraph at.
//
//   std::vector<int64_t> levels = docx::ListLevels(*doc, wanted);
//
// A paragraph's level is the w:val of the w:ilvl in its own w:pPr/w:numPr;
// without one, that of the first style in the chain of its w:pStyle and
// their w:basedOn whose w:pPr/w:numPr holds a w:ilvl; without either, 0.
// A value that is not a whole number from 0 to 8 reads as 0.
#pragma once

#include <cstdint>
#include <vector>

namespace docx {

class Document;

// One level per indexed paragraph, in pid order. Only paragraphs whose
// `want` flag is set are looked at (the others get 0; a `want` of another
// length than the paragraph index wants every paragraph). The style sheet
// is read only when a wanted paragraph has a style and no level of its
// own, and is read without registering it with the document, so a run
// that only extracts saves its package as it was stored. A style sheet
// that is missing or does not parse gives no style levels. Never fails.
std::vector<int64_t> ListLevels(Document& d, const std::vector<bool>& want);

}  // namespace docx

// The list level Word draws each body paragraph at, and whether Word
// bullets or numbers it.
//
//   std::vector<int64_t> levels = docx::ListLevels(*doc, wanted);
//   std::vector<docx::ListItem> items = docx::ListItems(*doc, {});
//   if (items[pid].Kind == "bullet") ...a bulleted item at items[pid].Level...
//
// A paragraph's level is the w:val of the w:ilvl in its own w:pPr/w:numPr;
// without one, that of the first style in the chain of its w:pStyle and
// their w:basedOn whose w:pPr/w:numPr holds a w:ilvl; without either, 0.
// A paragraph without a w:pStyle, or with one the style sheet lacks, is in
// the sheet's default paragraph style, as Word reads it.
// A value that is not a whole number from 0 to 8 reads as 0.
#pragma once

#include <cstdint>
#include <vector>

#include "docx/classify.h"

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

// How Word lists one paragraph.
struct ListItem {
  // "bullet" or "number" when Word bullets or numbers the paragraph,
  // empty when it does neither.
  ListKind Kind;
  int64_t Level = 0;  // the level it is drawn at, as ListLevels reads it; 0 when not listed
  // Word lists it on a level that draws nothing (format "none", or a
  // blank level text): it continues an item without being one. Kind is
  // empty then.
  bool Blank = false;
  bool operator==(const ListItem&) const = default;
};

// One item per indexed paragraph, in pid order; `want` as for ListLevels.
// Word lists a paragraph through the w:numId of its own w:pPr/w:numPr, or,
// when that names none, of the first style in the chain of its w:pStyle
// and their w:basedOn whose w:numPr names one (the default paragraph style
// standing for a missing or unknown w:pStyle); a w:numId of "0" (on the
// paragraph or on a style) switches the numbering off. The level's number
// format, read from the numbering part (a level override of the instance
// first), says which: "bullet" bullets; "none", a blank level text without
// a picture bullet and a level the numbering part does not define list
// nothing; any other format (or none named) numbers. The numbering part and the style sheet are read as ListLevels
// reads the style sheet, without registering them. Never fails.
std::vector<ListItem> ListItems(Document& d, const std::vector<bool>& want);

}  // namespace docx

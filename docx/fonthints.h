// Fallback faces for the house typefaces, in the font table.
//
//   if (auto err = docx::EnsureFontHints(*doc, {{"Crimson Pro", "Georgia", "roman"}})) return err;
//
// A machine without a house face renders the entry's alternative name, so
// a delivered document falls back the same way everywhere. Word does not
// track the font table; the change is untracked.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace docx {

class Document;

// One typeface and what to fall back to.
struct FontHint {
  std::string FontName;  // matched exactly against a font entry's w:name
  std::string AltName;   // written as w:altName; empty: none
  std::string Family;    // written as w:family ("roman", "swiss", "modern"...); empty: none
};

// For each hint in order: finds the first font entry named FontName (adds
// one at the end of the table when there is none), and gives it a w:altName
// and a w:family where it has none, each at its schema place (w:altName
// first, w:family before w:notTrueType, w:pitch, w:sig and the
// embeddings). An entry's own alternative name or family is kept, whatever
// its value. Elements are matched and written with the font table's own
// prefix for the main namespace.
//
// A package without "word/fontTable.xml" gets one (root w:fonts declaring
// the prefix), declared by an Override in "[Content_Types].xml" (when that
// part exists) and a relationship with a free id in the main document's
// relationships (that part created when missing). Running it twice adds
// nothing. Errors: the parse failures of the parts it reads ("parsing %s:
// %w", "%s has no root element"); what was made before stays.
base::Error EnsureFontHints(Document& d, const std::vector<FontHint>& hints);

}  // namespace docx

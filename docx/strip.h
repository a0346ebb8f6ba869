// Stripping direct formatting, as tracked changes, so that house styles
// decide the look of restyled paragraphs.
//
//   auto strips = docx::StripFurnitureFormatting(*doc, headingPids, stamp);
//   auto font = docx::StripDominantDirectFont(*doc, restyledPids, stamp);  // none below 80%
//   int64_t hand = docx::StripParagraphHand(*doc, restyledPids, stamp);
//
// Run properties go with a w:rPrChange on the run. Paragraph layout (w:jc,
// w:spacing, w:ind, w:shd, w:pBdr) goes only where the paragraph already
// carries a w:pPrChange of the stamp's own author, whose record holds the
// layout as it was; no second record is written. A run with another
// author's pending w:rPrChange is left alone and counted as skipped; one of
// the stamp's own author keeps its record's original properties. Symbol
// faces (Symbol, Wingdings ...) keep their w:rFonts, whose glyphs would
// otherwise become other characters, and only the Latin faces of a
// w:rFonts go (w:ascii, w:hAnsi and their theme forms): w:eastAsia, w:cs
// and w:hint stay. Each pass completes the stamp's defaults first, names
// every paragraph once however often it is listed, and passes over pids
// the document does not have. None fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "docx/redline.h"

namespace docx {

class Document;

// What came off one furniture paragraph.
struct FurnitureStrip {
  int64_t Pid = 0;
  // "paragraph jc", "run sz", ...: the removed elements (a run group by its
  // first name), paragraph entries first, each in table order.
  std::vector<std::string> Properties;
  int64_t Runs = 0;     // runs that received a change record
  int64_t Skipped = 0;  // visible runs left alone for another author's pending change
  bool operator==(const FurnitureStrip&) const = default;
};

// Removes hand layout (see above) and every run-property group that all
// the paragraph's visible runs carry: color; sz and szCs; rFonts (not when
// a visible run is monospaced); highlight; shd (a real fill); u; b and bCs;
// i and iCs. A property switched off ("0", "off", "false", "auto", "none")
// is not carried. One record per paragraph that lost something, in pid
// order of the list.
std::vector<FurnitureStrip> StripFurnitureFormatting(Document& d, const std::vector<int64_t>& pids,
                                                     RedlineOptions o);

// The dominant direct face that came off.
struct DominantFontStrip {
  std::string Face;     // the w:ascii face
  std::string Size;     // the commonest w:sz among the candidates; may be empty
  int64_t Runs = 0;     // runs that received a change record
  int64_t Skipped = 0;  // candidate runs left alone for another author's pending change
  bool operator==(const DominantFontStrip&) const = default;
};

// When one w:ascii face covers at least 80% of the candidate runs (visible
// runs with a direct face that is neither monospaced nor a symbol face),
// removes it from them, and their w:sz and w:szCs where the size is the
// commonest one. None when nothing came off.
std::optional<DominantFontStrip> StripDominantDirectFont(Document& d, const std::vector<int64_t>& pids,
                                                         RedlineOptions o);

// Removes hand layout from each paragraph (see above); returns how many
// lost some. Runs are not touched.
int64_t StripParagraphHand(Document& d, const std::vector<int64_t>& pids, RedlineOptions o);

// ---- Internal to the Word layer ----

// True for the symbol faces, compared in lower case.
bool isSymbolFont(std::string_view face);

}  // namespace docx

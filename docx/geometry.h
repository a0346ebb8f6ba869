// The house page (size and margins of every section) and the current
// compatibility mode.
//
//   int64_t changed = docx::NormalizeSectionGeometry(*doc, {.Author = "Copyedit"}, houseGeometry);
//   auto switched = docx::EnsureModernCompatibility(*doc);  // untracked
//
// The page is a tracked section-property change: Word shows it, and
// rejecting it gives back the author's page. The compatibility mode is a
// setting Word does not track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "docx/redline.h"

namespace docx {

class Document;

// The house page, each value in decimal twentieths of a point, compared and
// written as text: PageWidth and PageHeight are w:pgSz's w:w and w:h (for
// a portrait page), the margins w:pgMar's w:top, w:right, w:bottom, w:left,
// w:header, w:footer and w:gutter.
struct SectionGeometry {
  std::string PageWidth, PageHeight;
  std::string MarginTop, MarginRight, MarginBottom, MarginLeft;
  std::string MarginHeader, MarginFooter, MarginGutter;
};

// A section left as it was because another author's change to it is
// pending.
struct KeptSection {
  int64_t Number = 0;    // its place among the sections in force, from 1
  int64_t LastPid = -1;  // the pid of its last indexed paragraph; -1 when none comes before its end
  std::string Author;    // the pending change's author
  bool operator==(const KeptSection&) const = default;
};

// What NormalizeSectionGeometry did.
struct GeometryResult {
  int64_t Changed = 0;  // sections given the house page
  int64_t Skipped = 0;  // sections left alone for another author's pending section change
  std::vector<KeptSection> Kept;  // those sections, in document order
  // Paragraphs of a section whose text column the house page narrowed
  // (outside table cells and text boxes) with tab stops, their own or
  // their style's, that stood within the old right margin and past the new
  // one (a contents page's right-aligned page numbers): their stops were
  // moved to the new margin, as a tracked paragraph-property change (a
  // style's stop is cleared in the paragraph and set anew). Of several
  // that meet there, the one that stood furthest right stays; stops past
  // the old margin already are the author's and stay.
  std::vector<int64_t> TabsMoved;
  // Such paragraphs left as they were for another author's pending
  // paragraph-property change.
  std::vector<int64_t> TabsKept;
};

// Gives every section in force the house page: the body's own w:sectPr and
// each one in a paragraph's w:pPr (its first), at any depth, but none
// inside a change record (those hold earlier values). A section without w:pgSz or w:pgMar
// is left alone. Orientation plays no part in the comparison: a section
// of the house size conforms whatever its w:orient, and one that is given
// the house size loses its w:orient, and its paper code (w:code) when its
// size changes. A section that differs gets a w:sectPrChange stamped with `o` (defaults
// applied) holding its properties as they stood, without header and footer
// references (the schema allows none there); an earlier record of the
// stamp's own author (or none) keeps its original properties, one of
// another author leaves the section alone (counted in Skipped and listed in
// Kept), so that rejecting it gives back that author's original. Never
// fails.
GeometryResult NormalizeSectionGeometry(Document& d, RedlineOptions o, const SectionGeometry& g);

// The compatibility mode Word reads as current, as the setting writes it.
inline constexpr const char* kModernCompatibilityModeText = "15";

// Makes the settings part's compatibilityMode current: a w:compat is
// added at its schema place when missing (before w:docVars, w:rsids,
// m:mathPr and the later settings), a compatSetting is added to it when
// missing, and a mode that is missing or lower than "15" becomes "15".
// Compared as text, byte by byte: "14", "100" and "" become "15", while
// "15", "16" and "9" stay.
// Returns whether anything changed; false without a settings part. The
// settings part is matched with its own prefix for the main namespace.
// Errors: its parse failures ("parsing word/settings.xml: %w",
// "word/settings.xml has no root element"), with false.
base::Result<bool> EnsureModernCompatibility(Document& d);

}  // namespace docx

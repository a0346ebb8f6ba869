// Placed changes that the command line and the edit writer hand to the
// Word layer's writers.
#pragma once

#include <cstdint>
#include <string>

namespace docx {

// A half-open range [Start, End) of code points of a paragraph's text view.
struct Span {
  int64_t Start = 0;
  int64_t End = 0;
  int64_t Len() const { return End - Start; }
  bool operator==(const Span&) const = default;
};

// One replacement placed in the document: paragraph `ParaIndex` (its pid),
// the code points `Span` of its text view, and the new text.
struct LocatedEdit {
  int64_t ParaIndex = 0;
  docx::Span Span;
  std::string Replace;
  bool operator==(const LocatedEdit&) const = default;
};

// One run-format change placed in the document: the runs under the code
// points `Span` of paragraph `Pid`'s text view. A change does one thing:
// a non-empty CodeStyle wins over everything else, then AddItalic, then
// the removals (either or both).
struct FormatChange {
  int64_t Pid = 0;
  docx::Span Span;
  bool RemoveBold = false;    // switch bold off: drop w:b and w:bCs
  bool RemoveItalic = false;  // switch italic off: drop w:i and w:iCs
  std::string CodeStyle;      // a character style id to set as w:rStyle; empty for none
  bool AddItalic = false;     // switch italic on
  bool operator==(const FormatChange&) const = default;
};

// One paragraph restyle: paragraph `Pid` takes paragraph style `StyleID`
// (empty removes its style reference) and joins the list `List`
// ("bullet", "number"). With `List` empty it leaves the lists as
// planListNumbering says (bullets go, numbers stay); with `KeepNumbering`
// as well it stays listed as Word lists it now, bullets included (a
// bulleted code line or heading restyled to the house code or heading
// style).
struct StyleChange {
  int64_t Pid = 0;
  std::string StyleID;
  std::string List;  // a ListKind
  bool KeepNumbering = false;
  bool operator==(const StyleChange&) const = default;
};

// One comment placed in the document: paragraph `ParaIndex` (its pid),
// the code points `Span` of its text view it is anchored on, and its text
// (each line feed starts a new comment paragraph).
struct LocatedComment {
  int64_t ParaIndex = 0;
  docx::Span Span;
  std::string Text;
  bool operator==(const LocatedComment&) const = default;
};

}  // namespace docx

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

}  // namespace docx

// Edit hunks: reducing one replacement to the smallest word-level changes.
//
// Written whole, a one-word change inside a long quotation would show in
// Word as the whole quotation struck through and typed again. decomposeEdit
// cuts an edit into hunks so the tracked changes show only what changed;
// when the two texts share too little (under 30 percent of the old text
// kept) the edit is written whole.
//
// Pure computation on texts; positions are code points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx/edit_types.h"

namespace docx {

// One change of a diff: old code points [from, to) become `repl`.
struct hunk {
  int64_t from = 0;
  int64_t to = 0;
  std::string repl;
  bool operator==(const hunk&) const = default;
};

// The hunks of `edit` against its paragraph's text view `text`: a non-empty
// list of edits of the same pid, in ascending order of start, inside the
// edit's span and not touching each other. The edit itself when its span is
// not inside the text, its replacement equals the old text, or the texts
// share too little.
std::vector<LocatedEdit> decomposeEdit(std::string_view text, const LocatedEdit& edit);

// decomposeEdit for an edit whose span lies inside its paragraph's text,
// given the text under the span (`old`), for callers that have it without
// counting through the paragraph.
std::vector<LocatedEdit> decomposeSpanText(std::string_view old, const LocatedEdit& edit);

// Narrows hunk `h`, whose span holds `old`, by the characters its two
// sides share at either end, cut back to the nearest place outside a word
// on both sides and never to an empty span: a change of the punctuation
// behind a word ("merge”." to "merge.”") writes only the punctuation, and
// the word keeps its own run. A one-word change stays whole.
void trimHunk(std::string_view old, LocatedEdit& h);

// The word-level hunks turning `oldText` into `newText`, or nothing when the
// edit should be written whole. Tokens are maximal runs of U+0020 or of
// anything else; equal stretches of two code points or fewer between changes
// are absorbed; a pure insertion is widened by one neighbouring code point.
//
// The token table is quadratic; past kMaxTableCells the diff falls back to
// one hunk over the changed middle (what lies between the common leading
// and trailing tokens), so a rewrite of a very long paragraph costs linear
// memory.
std::optional<std::vector<hunk>> diffHunks(std::string_view oldText, std::string_view newText);

// Cells of the longest-common-subsequence table above which diffHunks stops
// building it.
inline constexpr int64_t kMaxTableCells = int64_t(1) << 22;

// The longest-common-subsequence table of two token lists: (n+1) rows of
// (m+1) lengths, L[i][j] for a[i:] and b[j:], stored row by row.
std::vector<int32_t> lcsTable(const std::vector<std::u32string>& a,
                              const std::vector<std::u32string>& b);

}  // namespace docx

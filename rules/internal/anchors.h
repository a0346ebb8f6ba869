// Anchors of many findings at once.
//
// A finding's anchor names its widened text and which of that text's
// non-overlapping occurrences in the paragraph it is, so each anchor needs
// every occurrence of its text. Found one finding at a time that is a scan
// of the paragraph per finding: quadratic in a long paragraph full of
// findings. Here the findings of one paragraph share one pass: a
// multi-pattern automaton over the distinct anchor texts when the
// paragraph is long, plain scans when it is short.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "chapter/chapter.h"
#include "rules/rule.h"

namespace rules {

// The span widened to whole words, as [a, b): false for an invalid span or
// one that widens to white space only. A stretch of one code point takes
// in what follows until it holds a letter or digit (else the word before),
// and one that reaches into a protected piece takes that piece in whole, so
// the anchor is a quotation an edit can use. `protectedRuns` is what
// protectedRuns gives for the paragraph.
bool anchorSpan(std::u32string_view runes, const chapter::Span& s, size_t& a, size_t& b,
                const std::vector<chapter::Span>& protectedRuns = {});

// A paragraph's protected spans of its `n` code points as anchorSpan reads
// them: inside the text, sorted, the overlapping ones joined.
std::vector<chapter::Span> protectedRuns(const std::vector<chapter::Span>& spans, size_t n);

// For each needle, the starts of its non-overlapping occurrences in `hay`
// counted left to right (each search resumes after the previous
// occurrence's end). Empty needles have none. `automaton` picks the
// one-pass multi-pattern search over the plain scan per needle; both give
// the same answer.
std::vector<std::vector<size_t>> occurrences(std::u32string_view hay,
                                             const std::vector<std::u32string_view>& needles, bool automaton);

// Sets the Anchor of every finding in `ds`, all on the paragraph whose code
// points are `runes`, to what anchorFor would give it.
void resolveAnchors(std::u32string_view runes, const std::vector<Diagnostic*>& ds,
                    const std::vector<chapter::Span>& protectedSpans = {});

}  // namespace rules

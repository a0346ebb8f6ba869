// The counters behind Measure, and the explanation of a flag. Internal to
// the component: its files and tests include it, nothing outside does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace voice {

// What Measure counts, all in one pass over a text: its words and
// sentences, its "!" and "?", and the non-overlapping leftmost-first
// matches of the five word patterns (contraction, "we", "you", hedge,
// passive) as the regex syntax would find them.
struct Counts {
  int64_t Words = 0;
  int64_t Sentences = 0;
  int64_t Exclamations = 0;
  int64_t Questions = 0;
  int64_t Contractions = 0;
  int64_t We = 0;
  int64_t You = 0;
  int64_t Hedges = 0;
  int64_t Passives = 0;
  bool operator==(const Counts&) const = default;
};

// The counts of `text`; linear in its length (an ill-formed byte is
// U+FFFD, and never a word character).
Counts count(std::string_view text);

// Words of `text` as Measure counts them (an ill-formed byte is U+FFFD).
int64_t countWords(std::string_view text);

// Sentences of `text` as Measure counts them.
int64_t countSentences(std::string_view text);

// The sentence of a flag on `metric`: the direction ("fell" when observed
// is below expected, else "rose") and the two changes as percentages, in
// the metric's own template. `tolerance` is carried for the callers'
// symmetry; no sentence uses it.
std::string explain(std::string_view metric, double observed, double expected, double tolerance);

}  // namespace voice

// The counters behind Measure, and the explanation of a flag. Internal to
// the component: its files and tests include it, nothing outside does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace voice {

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

// The text helpers behind scoring, statistics and baselines. Internal to
// the component: its files and tests include it, nothing outside does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/corpus.h"

namespace corpus {

// Token F1 of candidate `c` against reference `r`: both lower-cased and
// split at white space; 1 when both have no token, 0 when one has none or
// they share none; else 2PQ / (Q + P) over the multiset overlap.
double tokenF1(std::string_view c, std::string_view r);

// True when a containment test can judge a fix: the ASCII letters and
// digits of `find` and of `replace`, in order, differ (case counts).
bool comparable(std::string_view find, std::string_view replace);

// The group key of a pair: its Product, else "docx-%d" of its Docx.
std::string group(const Pair& p);

// Runs of characters other than white space in `s`.
int64_t countFields(std::string_view s);

// `v` to two decimals: times 100, the nearest integer with halves away from
// zero, divided by 100; a result of -0 is +0.
double twoDecimals(double v);

}  // namespace corpus

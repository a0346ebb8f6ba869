// Headline casing: whether a heading or caption capitalizes its
// significant words. The chapter-title and sentence-case modes of the
// capitalization kind judge headings with it, and so may any check of
// headings or captions.
//
//   casingCount c = rules::headlineCasing("Working with data pipelines", proper);
//   // c.candidates 1 ("data"), c.capitalized 0: stopped at "data"
//   bool ok = rules::isHeadlineCase("Working With Data Pipelines", proper);  // true
//
// A text is split at white space. Its first word never counts (a sentence
// capitalizes it too); of the rest, a word counts when, trimmed of
// ".,:;!?\"'()", it is made only of letters, is not a minor word of a
// headline (articles, short conjunctions and prepositions: "and", "of",
// "with", ...) and is not one of the `proper` words (lower case; their
// casing is the vocabulary's business).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

namespace rules {

// The counted words of a text and how many of them are capitalized.
struct casingCount {
  int candidates = 0;
  int capitalized = 0;
};

// True when `lower` (lower case) is a word a headline leaves in lower case.
bool isHeadlineMinorWord(std::string_view lower);

// True when `text` has at least `n` words split at white space.
bool hasWords(std::string_view text, size_t n);

// The counted words of `text`; nothing for a text of fewer than three
// words. Counting stops at the first counted word in lower case: the
// callers ask only whether there are candidates and whether all are
// capitalized, which a stopped count still answers.
casingCount headlineCasing(std::string_view text, const std::unordered_set<std::string>& proper);

// True when every counted word of `text` is capitalized, or none counts
// (the test of a chapter title).
bool isHeadlineCase(std::string_view text, const std::unordered_set<std::string>& proper);

// True when at least two words count and every one is capitalized: a text
// that reads as headline case where sentence case is wanted.
bool readsAsHeadlineCase(std::string_view text, const std::unordered_set<std::string>& proper);

}  // namespace rules

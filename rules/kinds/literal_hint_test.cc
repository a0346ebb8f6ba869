// The literal hints only ever skip texts their pattern finds nothing in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/regex.h"
#include "rules/internal/kinds.h"
#include "rules/internal/kindtest.h"
#include "rules/match.h"

namespace rules {
namespace {

TEST(LiteralHint, NeverSkipsATextThePatternMatches) {
  const std::vector<std::string> entries = {
      "such as", "can't", "don\u2019t", "Kubernetes", "ask", "s", "o'clock", "caf\u00e9", "na\u00efve",
      "well-known", "e-mail", "10 percent", "Stra\u00dfe", "it's", "KISS", "x"};
  const char* const pieces[] = {"such", "as",   "SUCH", "As",      " ",       "can",  "'",     "\u2019",
                                "t",    "don",  "DON",  "kubernetes", "\u212Aubernetes", "a\u017Fk", "ASK", "s",
                                "o",    "clock", "CAF\u00c9", "caf\u00e9", "NA\u00cfVE", "well", "-", "known",
                                "e",    "mail", "10",   "percent", "STRASSE", "stra\u00dfe", "STRA\u1E9EE", "It",
                                "kiss", "\u212A", "\u017F", "X",    ".",       ",",    "\xff"};
  unsigned seed = 31;
  for (const std::string& entry : entries) {
    for (bool ignoreCase : {false, true}) {
      const literalHint hint = literalHint::ofEntry(entry, ignoreCase);
      const base::Regex re = base::Regex::MustCompile(withCase(ignoreCase, wordPattern(entry)));
      int skipped = 0;
      for (int round = 0; round < 4000; ++round) {
        const std::string text = kindtest::piecesText(seed, pieces);
        if (hint.mayMatch(text)) continue;
        ++skipped;
        ASSERT_FALSE(re.Match(text)) << entry << (ignoreCase ? " (?i)" : "") << " skipped " << text;
      }
      EXPECT_GT(skipped, 0) << entry;
    }
  }
}

TEST(LiteralHint, WhatEachEntryHolds) {
  EXPECT_TRUE(literalHint::ofEntry("such as", true).mayMatch("Such As"));
  EXPECT_FALSE(literalHint::ofEntry("such as", false).mayMatch("Such As"));
  EXPECT_TRUE(literalHint::ofEntry("don't", false).mayMatch("I don\u2019t"));
  EXPECT_TRUE(literalHint::ofEntry("ask", true).mayMatch("a\u017Fk"));  // the long s folds to s
  EXPECT_FALSE(literalHint::ofEntry("(?i)such", true).any());           // a pattern has no hint
  EXPECT_TRUE(literalHint::ofEntry("(?i)such", true).mayMatch("anything"));
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

// Patterns as rule files write them: the hint read from each never skips a
// text the pattern matches, over texts made of the pattern's own pieces.
TEST(LiteralHint, PatternHintsNeverSkipAMatch) {
  const std::vector<std::string> patterns = {
      "\\bdue to the fact that\\b", "(?i)\\bin order to\\b", "colou?r", "ab*c", "x{0}yz", "x{00}yz", "(ab)?cd",
      "[Tt]he (?:data|datum) is", "\\.{2,}", "e\\.g\\.", "\\d+ ?GB\\b", "(?i)kiss", "na\u00efve\\b",
      "(?i)CAF\u00c9", "a|b", "foo(?i)bar", "\\Qa.b\\E", "\\x41BC", "\\101BC", "(?P<n>ab)c+d", "[]a]bc",
      "\\pLxy", "\\p{Greek}ab", "q{2,3}rs", "(?i:ab)cd",
  };
  const char* const pieces[] = {"due", " to", " the", " fact", " that", "in", " order", "colour", "color",
                                "ac", "abc", "abbc", "yz", "xyz", "cd", "abcd", "The", "the", " data", " is",
                                "..", ".", "e.g.", "10", " ", "GB", "KISS", "\u212Aiss", "ki\u017Fs", "na\u00efve",
                                "caf\u00e9", "CAF\u00c9", "a", "b", "foobar", "fooBAR", "a.b", "ABC", "abccd",
                                "]bc", "\u03b1xy", "qqrs", "qrs", "ABcd", "x", "c", "d"};
  kindtest::expectHintsNeverSkipAMatch(patterns, pieces, 99u);
  EXPECT_TRUE(literalHint::ofPattern("\\bdue to the fact that\\b", false).any());
  EXPECT_FALSE(literalHint::ofPattern("a|b", false).any());
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

// Folded, a hint keeps the dashes, quotation marks and ellipsis that no
// folding touches, so "says “" no longer lets every "says " through; it
// still never skips a text the pattern matches.
TEST(LiteralHint, FoldedHintsKeepCaselessMarks) {
  EXPECT_EQ(hintText("Reads \u201c", true), "reads \u201c");
  EXPECT_EQ(hintText("Caf\u00e9 \u2014X", true), " \u2014x");
  EXPECT_EQ(hintText("na\u00efve\u2026", true), "ve\u2026");
  const std::vector<std::string> patterns = {"reads \u201c[^\u201d]*\u201d", "\\bwait\u2014no", "x\u2026y",
                                             "caf\u00e9 \u201c", "\\b(?:says|said) (\u201c[^\u201d]*[.?!]\u201d)"};
  const char* const pieces[] = {"reads", "READS", " ", "\u201c", "\u201d", "wait", "WAIT", "\u2014", "-",
                                "no",    "NO",    "x", "X",      "\u2026", "...",   "y",    "caf\u00e9",
                                "CAF\u00c9", "says", "SAID", ".", "?", "q"};
  kindtest::expectHintsNeverSkipAMatch(patterns, pieces, 17u);
  EXPECT_FALSE(literalHint::ofPattern("reads \u201c", true).mayMatch("He reads on."));
  EXPECT_TRUE(literalHint::ofPattern("reads \u201c", true).mayMatch("He READS \u201cit\u201d."));
}

}  // namespace
}  // namespace rules

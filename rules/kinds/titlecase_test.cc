/*
 * Runs each sample text through the casing count and both headline answers, so a row shows where
 * the two answers part as well as what was counted. The second test covers the word splitter's
 * limits and the exact lookup of minor words.
 */
#include "rules/internal/titlecase.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace rules {
namespace {

TEST(TitleCaseTest, CountsTheSignificantWordsAfterTheFirst) {
  // Keys are lower case because words are lowered before the lookup; that is how "MongoDB" is left
  // out.
  const std::unordered_set<std::string> proper = {"mongodb", "new york"};
  struct row {
    const char* name;
    std::string text;
    int candidates, capitalized;
    bool headline, readsAsHeadline;
  };
  // A text of fewer than three words gives zero candidates, which is headline case but does not
  // read as it.
  const std::vector<row> rows = {
      {"every significant word capitalized", "Working With Data Pipelines", 2, 2, true, true},
      {"counting stops at the first lower-case word", "Working with data Pipelines", 1, 0, false, false},
      {"the first word never counts", "working Big Data", 2, 2, true, true},
      {"minor words are left out", "The Art of the Deal", 2, 2, true, true},
      {"one candidate is headline case but does not read as it", "Working with Data", 1, 1, true,
       false},
      {"proper words are left out, in any case", "Working with MongoDB", 0, 0, true, false},
      {"punctuation around a word is trimmed", "Working (Big) \"Data,\" Pipelines!", 3, 3, true,
       true},
      {"words with digits or inner marks are not letters only", "Using v2 and e-mail Well", 1, 1,
       true, false},
      {"fewer than three words count nothing", "Two words", 0, 0, true, false},
      {"any white space separates words", "Working\u00a0with\tdata", 1, 0, false, false},
      {"an upper-case letter outside ASCII", "Working Great \u00c9tudes", 2, 2, true, true},
  };
  for (const row& r : rows) {
    casingCount c = headlineCasing(r.text, proper);
    EXPECT_EQ(c.candidates, r.candidates) << r.name;
    EXPECT_EQ(c.capitalized, r.capitalized) << r.name;
    EXPECT_EQ(isHeadlineCase(r.text, proper), r.headline) << r.name;
    EXPECT_EQ(readsAsHeadlineCase(r.text, proper), r.readsAsHeadline) << r.name;
  }
}

TEST(TitleCaseTest, WordsAndMinorWords) {
  EXPECT_TRUE(hasWords("one two three", 3));
  // Repeated and trailing spaces make no empty words, so this counts two.
  EXPECT_FALSE(hasWords("one  two ", 3));
  // Zero words satisfy a demand for zero.
  EXPECT_TRUE(hasWords("", 0));
  EXPECT_FALSE(hasWords("   ", 1));
  for (const char* w : {"a", "and", "of", "with", "via", "yet"}) EXPECT_TRUE(isHeadlineMinorWord(w)) << w;
  // "With" fails because the lookup does not lower its argument; the caller must.
  for (const char* w : {"With", "about", "through", "is"}) EXPECT_FALSE(isHeadlineMinorWord(w)) << w;
}

}  // namespace
}  // namespace rules

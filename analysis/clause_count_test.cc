#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/internal/checktest.h"

namespace analysis {
namespace {

using checktest::spansOf;

// A sentence of `plain` words and then `marked` clause markers ("and", each
// one word), ending with a period.
std::string sentenceOf(int plain, int marked) {
  std::string s = "Words";
  for (int i = 1; i < plain; ++i) s += " word";
  for (int i = 0; i < marked; ++i) s += " and";
  return s + ".";
}

TEST(ClauseCount, LengthAndMarkers) {
  const struct {
    int plain, marked;
    bool flagged;
  } rows[] = {
      {45, 0, true},  {44, 0, false},  // 45 words whatever the markers
      {26, 4, true},  {25, 4, false},  // 30 words with four markers
      {27, 3, false},
  };
  for (const auto& r : rows) {
    const std::string text = sentenceOf(r.plain, r.marked);
    spans got = spansOf(checkClauseCount, text);
    EXPECT_EQ(got.size(), r.flagged ? 1u : 0u) << text;
    if (r.flagged && got.size() == 1) {
      EXPECT_EQ(got[0], (chapter::Span{0, static_cast<int64_t>(text.size())})) << text;
    }
  }
}

TEST(ClauseCount, WhatCounts) {
  // Commas and semicolons mark as well; "which," counts twice.
  std::string text = "Words";
  for (int i = 1; i < 27; ++i) text += " word";
  EXPECT_EQ(spansOf(checkClauseCount, text + " which, and x;"), (spans{{0, 5 * 27 + 14}}));
  EXPECT_EQ(spansOf(checkClauseCount, text + " which and x;"), spans{});
  // Words are counted as the text reads: "e.g." is two, a dash none.
  std::string words44 = "Words";
  for (int i = 1; i < 44; ++i) words44 += " word";
  EXPECT_EQ(spansOf(checkClauseCount, words44 + " \u2014 end."), (spans{{0, 5 * 44 + 7}}));
  EXPECT_EQ(spansOf(checkClauseCount, words44 + " \u2014."), spans{});
  EXPECT_EQ(spansOf(checkClauseCount, words44.substr(0, words44.size() - 5) + " e.g. x").size(), 1u);
  // The span is the second sentence's own.
  const std::string two = "Short one. " + sentenceOf(45, 0);
  EXPECT_EQ(spansOf(checkClauseCount, two), (spans{{11, static_cast<int64_t>(two.size())}}));
}

// A sentence that ends its list with "etc." ends there: the span does not
// run on into the next one, which is judged alone.
TEST(ClauseCount, StopsAtASentenceEndingInEtc) {
  std::string first = "Words";
  for (int i = 1; i < 40; ++i) first += " word,";
  first += " etc.";
  const std::string text = first + " It is also possible to browse them.";
  EXPECT_EQ(checktest::found(checkClauseCount, text), std::vector<std::string>{first});
  const std::string runOn = first.substr(0, first.size() - 5) + " etc. and it is also possible to browse them.";
  EXPECT_EQ(checktest::found(checkClauseCount, runOn), std::vector<std::string>{runOn});
}

}  // namespace
}  // namespace analysis

#include "chapter/sentence_end.h"

#include <gtest/gtest.h>

#include <string>

namespace chapter {
namespace {

TEST(EndsWithAbbreviation, Table) {
  struct row {
    std::string text;
    bool want;
  };
  const row rows[] = {
      // The fixed list, compared as written.
      {"Tools, paper, etc.", true},
      {"Made by Acme Inc.", true},
      {"Acme Ltd.", true},
      {"Smith & Co.", true},
      {"Cats vs.", true},
      {"Seen by Dr.", true},
      {"Ask Mr.", true},
      {"Ask Ms.", true},
      {"Martin Luther King Jr.", true},
      {"Main St.", true},
      {"Item No.", true},
      {"Compare Fig.", true},
      {"Smith et al.", true},
      // Initials and runs of initials, in any case past the first letter.
      {"Born in the U.S.", true},
      {"Made in the U.K.", true},
      {"Some tools, e.g.", true},
      {"That is, i.e.", true},
      {"At 5 p.m.", true},
      {"John J.", true},
      {"The A.B.C.", true},
      {"Said \u00C9.", true},
      // Trailing space and closing marks after the final period.
      {"Acme Inc.  ", true},
      {"(and so on, etc.)", true},
      {"the U.S.,", true},
      {"(e.g.", true},
      // Not abbreviations.
      {"The end.", false},
      {"The end.)", false},
      {"A sentence.", false},
      {"Tools, etc", false},
      {"option a.", false},     // a lower-case single letter is not an initial
      {"ETC.", false},          // the list compares as written
      {"inc.", false},
      {"Dr", false},
      {"", false},
      {"   ", false},
      {".", false},
      {"...", false},
      {"Version 2.0.", false},
      {"AB.", false},
  };
  for (const row& r : rows) EXPECT_EQ(EndsWithAbbreviation(r.text), r.want) << "\"" << r.text << "\"";
}

TEST(FullStopEndsSentence, AfterEachKindOfWord) {
  const struct {
    const char* token;
    bool beforeOpener, beforeLower;
  } cases[] = {
      {"end.", true, true},     {"Prof.", false, false}, {"prof.", true, true},   {"(e.g.", false, false},
      {"I.E.", false, false},   {"J.", false, false},    {"j.", true, true},      {"No.", false, false},
      {"etc.)", true, false},   {"Ltd.\u201D", true, false}, {"a.m.", true, false}, {"/etc.", true, true},
      {"2.4.1.", true, true},   {"end!", true, true},    {"end", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FullStopEndsSentence(c.token, true), c.beforeOpener) << c.token;
    EXPECT_EQ(FullStopEndsSentence(c.token, false), c.beforeLower) << c.token;
  }
  EXPECT_TRUE(OpensSentence("\u201CThe"));
  EXPECT_TRUE(OpensSentence("(2019)"));
  EXPECT_FALSE(OpensSentence("and"));
  EXPECT_FALSE(OpensSentence("\u00c9t\u00e9"));  // ASCII capitals only, as the advisory splitter reads
}

}  // namespace
}  // namespace chapter

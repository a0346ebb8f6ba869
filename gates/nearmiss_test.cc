/*
 * Checks the refusal sentence word for word and the search beneath it on its own. The first test
 * asks for the detail directly, then sends the same quotation through gates::Run and expects the
 * identical sentence from the find_missing check, so the two cannot drift apart. The second test
 * calls FindNear on small texts, where the position and the stated difference can be counted by
 * hand.
 */
#include "gates/nearmiss.h"

#include <gtest/gtest.h>

#include <string>

#include "chapter/testing.h"
#include "gates/gates.h"

namespace gates {
namespace {

// Paragraphs 0 to 4, with curly and straight quotes and capitals.
chapter::Chapter Chapter() {
  // The position in this list is the pid the cases use, so a paragraph added anywhere but at the
  // end shifts their numbers. "the logs" stands in the last one alone, which lets the same words
  // be a neighbour's text for pid 3 and too far off for pid 0.
  return chapter::testchapter::Prose({
      "Setup comes first.",
      "You won\u2019t need the \u201cdry run\u201d flag.",
      "Run make all twice.",
      "The \"Build\" step writes the files.",
      "Check the logs afterwards.",
  });
}

TEST(MissingFindDetail, SaysWhereTheTextIs) {
  const chapter::Chapter ch = Chapter();
  struct Case {
    std::string name;
    int64_t pid;
    std::string find;
    // The whole sentence. The quotation is shown escaped, so a straight quote mark inside it
    // appears with a backslash, while a curly one stands as it is.
    std::string want;
  } cases[] = {
      {"straight apostrophe for a curly one", 1, "won't",
       "\"won't\" does not appear in paragraph 1; it has \"won\u2019t\", with curly quote marks where the "
       "quotation has straight ones: quote the paragraph exactly"},
      {"curly quotes for straight ones", 3, "\u201cBuild\u201d",
       "\"\u201cBuild\u201d\" does not appear in paragraph 3; it has \"\\\"Build\\\"\", with straight quote marks "
       "where the quotation has curly ones: quote the paragraph exactly"},
      {"straight double quotes, another case", 1, "the \"Dry Run\" flag",
       "\"the \\\"Dry Run\\\" flag\" does not appear in paragraph 1; it has \"the \u201cdry run\u201d flag\", with "
       "curly quote marks where the quotation has straight ones and other letter case: quote the paragraph "
       "exactly"},
      {"another case", 3, "the \"build\" step",
       "\"the \\\"build\\\" step\" does not appear in paragraph 3; it has \"The \\\"Build\\\" step\", with other "
       "letter case: quote the paragraph exactly"},
      {"a space the paragraph does not have", 4, "after wards",
       "\"after wards\" does not appear in paragraph 4; it has \"afterwards\", with other spacing: quote the "
       "paragraph exactly"},
      {"the paragraph before holds it", 2, "won\u2019t need",
       "\"won\u2019t need\" does not appear in paragraph 2; paragraph 1 holds it: set \"pid\" to 1"},
      {"the paragraph after holds it", 3, "the logs",
       "\"the logs\" does not appear in paragraph 3; paragraph 4 holds it: set \"pid\" to 4"},
      {"the paragraph after nearly holds it", 0, "YOU WON'T",
       "\"YOU WON'T\" does not appear in paragraph 0; paragraph 1 has \"You won\u2019t\", with curly quote marks "
       "where the quotation has straight ones and other letter case: set \"pid\" to 1 and quote it exactly"},
      // Two paragraphs away is not near: the text could be anywhere.
      {"further off", 0, "the logs", "\"the logs\" does not appear in paragraph 0; quote the paragraph exactly"},
      {"nowhere", 2, "make install", "\"make install\" does not appear in paragraph 2; quote the paragraph exactly"},
      // The first paragraph has no paragraph before it, the last none after.
      {"no paragraph before", 0, "nothing", "\"nothing\" does not appear in paragraph 0; quote the paragraph exactly"},
      {"no paragraph after", 4, "nothing", "\"nothing\" does not appear in paragraph 4; quote the paragraph exactly"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MissingFindDetail(ch, c.pid, c.find), c.want) << c.name;
    // The gates refuse the edit with the same sentence.
    const Verdict v = gates::Run(ch, {.Pid = c.pid, .Find = c.find, .Replace = "x"});
    // Without this flag a verdict that holds no find_missing check would pass unnoticed, since the
    // loop would compare nothing.
    bool seen = false;
    for (const CheckResult& r : v.Checks) {
      // Other checks may also have a say on this edit; their results are not this test's concern.
      if (r.Name != "find_missing") continue;
      seen = true;
      EXPECT_FALSE(r.Pass) << c.name;
      EXPECT_EQ(r.Detail, c.want) << c.name;
    }
    EXPECT_TRUE(seen) << c.name;
  }
}

TEST(FindNear, PlacesTheParagraphsOwnText) {
  struct Case {
    std::string name;
    std::string text;
    std::string quotation;
    // Counted in code points of the unfolded text. In "Tea, tea" a search from 1 has lost the
    // first "T", so it folds to "ea,tea" and matches at 3, which leads back to 5 in the text.
    int64_t from;
    bool found;
    // Start is in code points too: in "été Won't" the match is at 4, where a count of UTF-8 bytes
    // would give 6.
    NearQuote want;
  } cases[] = {
      {"exact", "a b c", "b c", 0, true, {"b c", 2, ""}},
      {"spaces inside brackets", "see ( below ) now", "(below)", 0, true, {"( below )", 4, "other spacing"}},
      {"a space left out", "make all now", "makeall", 0, true, {"make all", 0, "other spacing"}},
      {"prime for an apostrophe", "the 5\u2032 mark", "5'", 0, true,
       {"5\u2032", 4, "curly quote marks where the quotation has straight ones"}},
      {"a search from a position passes earlier text", "Tea, tea", "TEA", 1, true, {"tea", 5, "other letter case"}},
      {"code points, not bytes", "\u00e9t\u00e9 Won't", "won't", 0, true, {"Won't", 4, "other letter case"}},
      {"not near", "abc", "abd", 0, false, {}},
      {"white space alone", "a b", " \t", 0, false, {}},
  };
  for (const Case& c : cases) {
    const std::optional<NearQuote> got = FindNear(c.text, c.quotation, c.from);
    // An ASSERT, because the lines below read through the optional; a mismatch here ends the test
    // and leaves the later rows unrun.
    ASSERT_EQ(got.has_value(), c.found) << c.name;
    // Nothing was found and nothing was expected, so there is no match to compare.
    if (!got) continue;
    EXPECT_EQ(got->Text, c.want.Text) << c.name;
    EXPECT_EQ(got->Start, c.want.Start) << c.name;
    EXPECT_EQ(got->Differs, c.want.Differs) << c.name;
  }
}

}  // namespace
}  // namespace gates

/*
 * Tests the rule against opening a sentence on "And" or "But". Paragraphs go through the rule and
 * come back as lines with paragraph number, span, found text and suggested text, so one comparison
 * covers both the place and the repair. The cases cover the plain repair, next words that keep
 * their case as code, exempt paragraphs, and a chapter with two findings in one paragraph.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::findings;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.words.conjunction-opener";

TEST(ConjunctionOpenerTest, AndGoesButBecomesHowever) {
  struct row {
    std::string text;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"And then we run it.", {"0 [0,8) suggest And then=>Then"}},
      {"But the cache fails.", {"0 [0,7) suggest But the=>However, the"}},
      {"But, the cache fails.", {"0 [0,8) suggest But, the=>However, the"}},
      {"It runs. And it\u2019s fast.", {"0 [9,17) suggest And it\u2019s=>It\u2019s"}},
      {"Caf\u00E9 first. But we wait.", {"0 [12,18) suggest But we=>However, we"}},
      {"And so on.", {}},
      {"But sometimes it fails.", {}},
      {"And some more.", {}},
      {"and then we run it.", {}},
      {"He said \"And then it broke.\"", {}},
      {"He said \u201CAnd then it broke.\u201D", {}},
      {"Andrew runs it.", {}},
      {"And 3 more.", {}},
      // A code word after the conjunction keeps its case.
      {"It fails. And getName returns null.", {"0 [10,21) suggest And getName=>getName"}},
      {"And make_all builds it.", {"0 [0,8) suggest And make=>make"}},
      {"And config.yaml holds it.", {"0 [0,10) suggest And config=>config"}},
      {"And x86 machines run it.", {"0 [0,5) suggest And x=>x"}},
      {"And ls -l lists them.", {"0 [0,6) suggest And ls=>ls"}},
      {"And iPhone users see it.", {"0 [0,10) suggest And iPhone=>iPhone"}},
      {"And make sure it runs.", {"0 [0,8) suggest And make=>Make"}},
      {"And well - it works.", {"0 [0,8) suggest And well=>Well"}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, {tagged("P", r.text)}), r.want) << r.text;
}

TEST(ConjunctionOpenerTest, CodeAfterTheConjunctionKeepsItsCase) {
  // Inline code after the conjunction: the finding stays, and its
  // suggestion keeps the code as written.
  P npm = tagged("P", "And npm installs it. But npm fails.");
  // Only the two npm words are protected, not the conjunctions before them.
  npm.prot = {{4, 7}, {25, 28}};
  EXPECT_EQ(findings(kID, {npm}), (std::vector<std::string>{"0 [0,7) suggest And npm=>npm",
                                                           "0 [21,28) suggest But npm=>However, npm"}));
  // The conjunction in code is no conjunction.
  P code = tagged("P", "And npm installs it.");
  // This range takes in the conjunction as well, which silences the finding.
  code.prot = {{0, 7}};
  EXPECT_EQ(findings(kID, {code}), std::vector<std::string>{});
}

TEST(ConjunctionOpenerTest, ExemptParagraphs) {
  const std::string t = "And then we run it.";
  P cell = tagged("P", t);
  cell.cell = chapter::Cell{1, 1, false};
  P code = tagged("P", t);
  // Protecting the three letters of "And" is enough; the word after it need not be code.
  code.prot = {{0, 3}};
  for (const P& p : {tagged("H2", t), tagged("CAPTION", t), codedtest::item(t), cell, code}) {
    EXPECT_EQ(findings(kID, {p}), std::vector<std::string>{}) << p.tag;
  }
  // The same sentence in a box is reported, so the silence above comes from the tags, the list
  // item, the cell and the code.
  EXPECT_EQ(findings(kID, {tagged("INFOBOX", t)}).size(), 1u);
}

TEST(ConjunctionOpenerTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "And Then"),
      tagged("P", "The cache warms. But it cools again. And then it warms."),
  }));
  // The heading also opens with "And" but adds no line, and the two findings follow the order of
  // the text.
  EXPECT_EQ(codedtest::describeAll(got, true),
            (std::vector<std::string>{"1 [17,23) advice suggest But it=>However, it",
                                      "1 [37,45) advice suggest And then=>Then"}));
}

}  // namespace
}  // namespace rules

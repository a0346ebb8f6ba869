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
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, {tagged("P", r.text)}), r.want) << r.text;
}

TEST(ConjunctionOpenerTest, ExemptParagraphs) {
  const std::string t = "And then we run it.";
  P cell = tagged("P", t);
  cell.cell = chapter::Cell{1, 1, false};
  P code = tagged("P", t);
  code.prot = {{0, 3}};
  for (const P& p : {tagged("H2", t), tagged("CAPTION", t), codedtest::item(t), cell, code}) {
    EXPECT_EQ(findings(kID, {p}), std::vector<std::string>{}) << p.tag;
  }
  EXPECT_EQ(findings(kID, {tagged("INFOBOX", t)}).size(), 1u);
}

TEST(ConjunctionOpenerTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "And Then"),
      tagged("P", "The cache warms. But it cools again. And then it warms."),
  }));
  EXPECT_EQ(codedtest::describeAll(got, true),
            (std::vector<std::string>{"1 [17,23) advice suggest But it=>However, it",
                                      "1 [37,45) advice suggest And then=>Then"}));
}

}  // namespace
}  // namespace rules

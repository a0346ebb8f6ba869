#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::findings;
using codedtest::item;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.bullet-punctuation";

TEST(BulletPunctuationTest, TheMinorityIsReported) {
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  const std::vector<row> rows = {
      {"consistent with", {item("Run it."), item("Stop it.")}, {}},
      {"consistent without", {item("Run it"), item("Stop it")}, {}},
      {"tie adds the period", {item("Run it."), item("Stop it")}, {"1 [5,7) fix it=>it."}},
      {"majority without removes", {item("Run the tests."), item("Build"), item("Ship")},
       {"0 [8,14) fix tests.=>tests"}},
      {"question mark gets no fix", {item("Run it."), item("Stop it."), item("Why?")}, {"2 [0,4)"}},
      {"closing bracket gets no fix", {item("Run it."), item("Stop it."), item("See (below)")}, {"2 [0,11)"}},
      {"etc.). gets no fix", {item("Apples, pears (etc.)."), item("Build"), item("Ship")}, {"0 [0,21)"}},
      // The abbreviation's period stays: reported, never fixed.
      {"etc. keeps its period", {item("Apples, pears, etc."), item("Build"), item("Ship")}, {"0 [0,19)"}},
      {"initialism keeps its period", {item("Made in the U.S."), item("Build"), item("Ship")}, {"0 [0,16)"}},
      {"two sentences get no fix", {item("Install it. Then run it."), item("Build"), item("Ship")}, {"0 [0,24)"}},
      // One sentence set as a list: its closing period is right.
      {"series closed by its period",
       {item("missing values;"), item("duplicate rows;"), item("dates in two formats.")},
       {}},
      {"series closed after commas", {item("red,"), item("green,"), item("and blue.")}, {}},
      {"a period mid-series is still the minority",
       {item("missing values;"), item("duplicate rows."), item("dates;"), item("times")},
       {"1 [10,15) fix rows.=>rows"}},
      {"prose splits the list", {item("Run it."), tagged("P", "Then:"), item("Stop it")}, {}},
      {"levels are separate lists",
       {item("Run it."), item("first step", 1), item("second step", 1), item("Stop it.")},
       {}},
      {"a nested level is judged on its own",
       {item("Run it."), item("first step.", 1), item("second step", 1), item("third step", 1), item("Stop it.")},
       {"1 [6,11) fix step.=>step"}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

TEST(BulletPunctuationTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Setup"),
      tagged("P", "Do these things:"),
      item("Install the tool."),
      item("Configure it"),
      item("Run it."),
      tagged("P", "And then these:"),
      item("lint", 0, true),
      item("test", 0, true),
  }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Pid, 3);
  EXPECT_EQ(got[0].Span, (chapter::Span{10, 12}));
  ASSERT_TRUE(got[0].Fix);  // autofix: the run keeps the fix
  EXPECT_EQ(got[0].Fix->Find, "it");
  EXPECT_EQ(got[0].Fix->Replace, "it.");
  EXPECT_FALSE(got[0].Suggest);
  EXPECT_EQ(got[0].Severity, "warning");
}

}  // namespace
}  // namespace rules

#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::figure;
using codedtest::findings;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.figure-captioned";

P prose(std::string t) { return tagged("P", std::move(t)); }
P caption() { return tagged("CAPTION", "Figure 1.1: Stages"); }

TEST(FigureCaptionedTest, WhereACaptionCounts) {
  P opensWithCode = prose("run() starts it.");
  opensWithCode.prot = {{0, 5}};
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  const std::vector<row> rows = {
      {"caption after", {prose("Look."), figure(), caption()}, {}},
      {"caption two after", {prose("Look."), figure(), prose("More."), caption()}, {}},
      {"caption three after", {prose("Look."), figure(), prose("More."), prose("Again."), caption()}, {"0 [0,5)"}},
      {"caption right above", {prose("Look."), caption(), figure()}, {}},
      {"caption two above", {prose("Look."), caption(), prose("More."), figure()}, {"2 [0,5)"}},
      {"caption-shaped prose after", {prose("Look."), figure(), prose("Figure 1.1: Stages")}, {}},
      {"marks before the caption number", {prose("Look."), figure(), prose("\u2022 3.1: Stages")}, {}},
      {"two pictures, one caption", {prose("Look."), figure(), figure(), caption()}, {}},
      {"anchor skips prose opening with code", {prose("Look."), opensWithCode, figure(), prose("After.")},
       {"0 [0,5)"}},
      {"anchor after when nothing before", {figure(), prose("After."), prose("More."), prose("Again.")},
       {"1 [0,6)"}},
      // A picture-only paragraph has no text but is there: the caption two
      // paragraphs on belongs to the second image, not the first.
      {"the next image's caption is not this one's",
       {prose("Look."), figure(), prose("Between."), figure(), caption()},
       {"0 [0,5)"}},
      {"a caption above the previous image is not this one's",
       {prose("Look."), caption(), figure(), prose("Between."), figure()},
       {"3 [0,8)"}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

TEST(FigureCaptionedTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Stages"),
      prose("The pipeline has three stages."),
      figure(),
      caption(),
      prose("The second stage is slow."),
      figure(),
      tagged("H2", "Next"),
  }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(codedtest::describe(got[0], true), "4 [0,25) warning");
  EXPECT_EQ(got[0].Why, "Caption asks are 3.0% of all mined editor comments.");
}

}  // namespace
}  // namespace rules

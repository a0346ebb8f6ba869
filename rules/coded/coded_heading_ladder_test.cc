#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.heading-ladder";

std::vector<P> headings(const std::vector<std::string>& tags) {
  std::vector<P> ps;
  for (const std::string& t : tags) ps.push_back(tagged(t, t == "P" ? "Text." : "Head"));
  return ps;
}

TEST(HeadingLadderTest, OneStepDownAtATime) {
  struct row {
    std::vector<std::string> tags;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {{"H1", "H3"}, {"1 [0,4)"}},
      {{"H1", "H2", "H4"}, {"2 [0,4)"}},
      {{"H4", "H2", "H3"}, {}},
      {{"H3"}, {}},
      {{"H3", "H5"}, {"1 [0,4)"}},
      {{"H1", "P", "H2", "P", "H3"}, {}},
      {{"H1", "P", "H3", "H4", "H6"}, {"2 [0,4)", "4 [0,4)"}},
  };
  for (const row& r : rows) EXPECT_EQ(codedtest::findings(kID, headings(r.tags)), r.want) << r.tags.size();
}

// Empty headings still set the level, though they are never reported.
TEST(HeadingLadderTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Caching"),
      tagged("H2", ""),
      tagged("H3", "Memory"),
      tagged("H1", "Costs"),
      tagged("H4", ""),
      tagged("H5", "Deep"),
      tagged("H3", "Time"),
  }));
  EXPECT_EQ(codedtest::describeAll(got, true), (std::vector<std::string>{}));
  got = codedtest::run(kID, codedtest::chapterOf({tagged("H1", "Caching"), tagged("P", "Text."), tagged("H3", "Memory")}));
  EXPECT_EQ(codedtest::describeAll(got, true), (std::vector<std::string>{"2 [0,6) warning"}));
}

}  // namespace
}  // namespace rules

/*
 * Runs the semicolon-density rule on single paragraphs and on a short chapter. The table checks
 * where the finding sits and how many semicolons it counts; the chapter test checks the full
 * message, the severity and that no fix is suggested.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.mech.semicolon-density";

std::vector<std::string> found(std::vector<P> ps) {
  std::vector<std::string> out;
  for (const Diagnostic& d : codedtest::run(kID, codedtest::chapterOf(ps))) {
    // Keeps only the count at the end of the message, from its last bracket on. A message without
    // a bracket would make substr throw.
    out.push_back(codedtest::describe(d) + " " + d.Message.substr(d.Message.rfind('(')));
  }
  return out;
}

TEST(SemicolonDensityTest, OneSemicolonPerParagraph) {
  P code = tagged("P", "Run a; then `b; c` to end.");
  // Covers the backticked text with both backticks, so the semicolon at 14 is left out and only
  // the one at 5 counts.
  code.prot = {{12, 18}};
  struct row {
    std::string name;
    P p;
    std::vector<std::string> want;
  };
  // In "A; b; c; d." the semicolons are at 1, 4 and 7: the span marks the second, the count covers
  // all three.
  const std::vector<row> rows = {
      {"one", tagged("P", "It runs; it stops."), {}},
      {"two", tagged("P", "It runs; it stops; it ends."), {"0 [17,18) (2 in this paragraph)"}},
      {"three", tagged("P", "A; b; c; d."), {"0 [4,5) (3 in this paragraph)"}},
      {"complex series", tagged("P", "red, 92%; green, 90%; blue, 89%"), {}},
      {"not complex enough", tagged("P", "red, 92%; green; blue"), {"0 [15,16) (2 in this paragraph)"}},
      {"inside code not counted", code, {}},
      {"headings are judged", tagged("H2", "A; b; c"), {"0 [4,5) (2 in this paragraph)"}},
      {"listings are not", codedtest::code("a; b; c"), {}},
      {"code points", tagged("P", "Caf\u00E9; na\u00EFve; done."), {"0 [11,12) (2 in this paragraph)"}},
  };
  for (const row& r : rows) EXPECT_EQ(found({r.p}), r.want) << r.name;
}

TEST(SemicolonDensityTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("P", "It runs; it stops."),
      tagged("P", "It runs; it stops; it ends; it starts."),
  }));
  // Stops the test here on a wrong count, before got[0] is read.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Pid, 1);
  EXPECT_EQ(got[0].Severity, "advice");
  EXPECT_EQ(got[0].Message,
            "More than one semicolon in a paragraph. Let the extra ones be full stops, and keep the semicolon for "
            "the pair that earns it. (3 in this paragraph)");
  EXPECT_FALSE(got[0].Suggest);
}

}  // namespace
}  // namespace rules

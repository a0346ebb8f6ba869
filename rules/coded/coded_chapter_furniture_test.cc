/*
 * Checks a rule that wants an opening phrase near the start of a chapter and a Summary heading
 * somewhere in it. Chapters are built from tagged paragraphs, run through the rule, and flattened
 * to strings that join position and message. One table covers the combinations of present and
 * missing parts along with the reach of the opening search, and a separate test looks at severity
 * and paragraph number.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.chapter-furniture";

// Appends Message to the described position because the wording alone tells which part is missing;
// the span is the same either way.
std::vector<std::string> messages(const std::vector<P>& ps) {
  std::vector<std::string> out;
  for (const Diagnostic& d : codedtest::run(kID, codedtest::chapterOf(ps))) {
    out.push_back(codedtest::describe(d) + " " + d.Message);
  }
  return out;
}

// The opening lands at index before, counted from zero, so 40 makes it the 41st paragraph. The
// Summary heading is added so that the opening's position alone decides the result.
std::vector<P> padded(size_t before, P opening) {
  std::vector<P> ps;
  for (size_t i = 0; i < before; ++i) ps.push_back(tagged("P", "Filler."));
  ps.push_back(std::move(opening));
  ps.push_back(tagged("H2", "Summary"));
  return ps;
}

TEST(ChapterFurnitureTest, OpeningAndSummary) {
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  // Expected spans cover the first paragraph with text, not the gap: the late opening is reported
  // on "Filler." as [0,7), and in the "neither" row the empty paragraph 0 is passed over for
  // paragraph 1.
  const std::vector<row> rows = {
      {"both", {tagged("P", "In this chapter, you'll learn it."), tagged("H2", "SUMMARY")}, {}},
      {"by the end", {tagged("P", "By the end of this chapter you know."), tagged("H3", " summary ")}, {}},
      {"no summary",
       {tagged("P", "In this chapter we go."), tagged("H2", "Summary and next steps")},
       {"0 [0,22) This chapter is missing a Summary section."}},
      {"no opening",
       {tagged("H1", "Title"), tagged("P", "Text."), tagged("H2", "Summary")},
       {"0 [0,5) This chapter is missing an opening that says what the chapter covers."}},
      {"neither",
       {tagged("P", ""), tagged("P", "Text.")},
       {"1 [0,5) This chapter is missing an opening that says what the chapter covers and a Summary section."}},
      {"summary must be a heading",
       {tagged("P", "In this chapter."), tagged("P", "Summary")},
       {"0 [0,16) This chapter is missing a Summary section."}},
      {"41st paragraph opens", padded(40, tagged("P", "In this chapter.")), {}},
      {"42nd paragraph is too late", padded(41, tagged("P", "In this chapter.")),
       {"0 [0,7) This chapter is missing an opening that says what the chapter covers."}},
      {"no text at all", {tagged("P", "")}, {}},
  };
  for (const row& r : rows) EXPECT_EQ(messages(r.ps), r.want) << r.name;
}

TEST(ChapterFurnitureTest, ChapterFindingIsAdvice) {
  // Both parts are missing here, yet one diagnostic is expected, placed on the title because it is
  // the first text.
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({tagged("H1", "Caching"), tagged("P", "Caches help.")}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Severity, "advice");
  EXPECT_EQ(got[0].Pid, 0);
}

}  // namespace
}  // namespace rules

/*
 * Checks which repeated sentences are reported, at what span and with which message, by running
 * the rule over chapters built in code. The first table varies distance, length, wording and
 * headings around one eight-word sentence, and the last test follows which earlier copy a repeat
 * is compared with.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.mech.duplicate-sentence";
// Sits exactly on the eight-word limit, so the table's variant without "single" is too short to be
// compared.
const std::string kEight = "The copyeditor reads every single page with care.";  // 8 words, 49 code points

// Puts a at index 0 and b at index gap, with gap - 1 fillers between them, so a gap of 1 makes
// them neighbours. The one-word filler is too short to be compared and adds no findings.
std::vector<P> withGap(int gap, const std::string& a, const std::string& b) {
  std::vector<P> ps = {tagged("P", a)};
  for (int i = 1; i < gap; ++i) ps.push_back(tagged("P", "Filler."));
  ps.push_back(tagged("P", b));
  return ps;
}

TEST(DuplicateSentenceTest, Meta) {
  Meta m = codedtest::metaOf(kID);
  EXPECT_EQ(m.Type, "document");
  EXPECT_EQ(m.Severity, "warning");
  EXPECT_EQ(m.Scope, "zoror");
  EXPECT_FALSE(m.Autofix);
  EXPECT_EQ(m.Message, "This sentence repeats one nearby. Keep one of them.");
  EXPECT_EQ(m.StyleRef, "STYLE_ANALYSIS \u00A76 Paragraph construction");
}

TEST(DuplicateSentenceTest, RepeatsWithinTwelveParagraphs) {
  struct row {
    const char* name;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  // Gaps of 12 and 13 fall on either side of the distance limit. The altered copy has a comma and
  // a semicolon more, and its span follows the text as written: 51 code points, not 49. Within one
  // paragraph the second copy starts at 50, after 49 code points and a blank.
  const row rows[] = {
      {"twelve paragraphs on", withGap(12, kEight, kEight), {"12 [0,49)"}},
      {"thirteen paragraphs on", withGap(13, kEight, kEight), {}},
      {"seven words", withGap(2, "The copyeditor reads every page with care.", "The copyeditor reads every page with care."),
       {}},
      {"case and punctuation differ", withGap(1, kEight, "the copyeditor reads, every single page; with care!"),
       {"1 [0,51)"}},
      {"same paragraph, trailing blank included", {tagged("P", kEight + " " + kEight)}, {"0 [50,99)"}},
      {"headings are not compared", {tagged("H2", kEight), tagged("P", kEight)}, {}},
      // Sibling entries under their own headings repeat stock sentences.
      {"another section",
       {tagged("H3", "--force"), tagged("P", kEight), tagged("H3", "--quiet"), tagged("P", kEight)},
       {}},
      {"one section", {tagged("H3", "--force"), tagged("P", kEight), tagged("P", kEight)}, {"2 [0,49)"}},
  };
  for (const row& r : rows) {
    std::vector<std::string> got;
    for (const Diagnostic& d : codedtest::run(kID, codedtest::chapterOf(r.paras))) {
      EXPECT_FALSE(d.Fix || d.Suggest);
      got.push_back(codedtest::describe(d));
    }
    EXPECT_EQ(got, r.want) << r.name;
  }
}

TEST(DuplicateSentenceTest, MessagesAndTheCopyComparedWith) {
  // The copy thirteen paragraphs on takes the first one's place; the one
  // after it is compared with that copy.
  std::vector<P> ps = withGap(13, kEight, kEight);
  // Copies now stand in paragraphs 0, 13 and 14, and twice in 15; the last three are the findings.
  ps.push_back(tagged("P", kEight));
  ps.push_back(tagged("P", kEight + " " + kEight));
  std::vector<Diagnostic> ds = codedtest::run(kID, codedtest::chapterOf(ps));
  ASSERT_EQ(ds.size(), 3u);
  EXPECT_EQ(ds[0].Pid, 14);
  EXPECT_EQ(ds[0].Message, "This sentence repeats one earlier in paragraph 13. Keep one of them.");
  EXPECT_EQ(ds[1].Pid, 15);
  // One more than the sentence's 49 code points, because the span takes in the blank before the
  // next sentence.
  EXPECT_EQ(ds[1].Span, (chapter::Span{0, 50}));
  // Still compared with paragraph 13: the first sentence of 15 was reported and so not stored, or
  // this message would speak of the same paragraph.
  EXPECT_EQ(ds[2].Message, "This sentence repeats one earlier in paragraph 13. Keep one of them.");
  // Here the first sentence is new and gets stored, so the second meets its own paragraph's pid.
  std::vector<Diagnostic> same = codedtest::run(kID, codedtest::chapterOf({tagged("P", kEight + " " + kEight)}));
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].Message, "This sentence repeats one in the same paragraph. Keep one of them.");
}

}  // namespace
}  // namespace rules

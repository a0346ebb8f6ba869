/*
 * Checks the fix planner from the outside: each test builds a small chapter, hands Plan findings
 * written by hand, and compares the edits that come back. The spans are counted in code points
 * from the paragraph texts, so changing a text means counting its spans again. The cases cover
 * findings dropped before the gates, edits the gates refuse, and quotations that Plan trims or
 * widens.
 */
#include "autofix/autofix.h"

#include <gtest/gtest.h>

#include "chapter/testing.h"

namespace autofix {
namespace {

// Paragraphs given as (tag, text), pids 0, 1, 2, ...
const auto& chapterOf = chapter::testchapter::Tagged;

// Builds a finding whose span is half open, [start, end). Plan compares find with the text under
// that span, so a miscounted offset shows up as a missing edit, not as an error.
rules::Diagnostic fix(int64_t pid, int64_t start, int64_t end, std::string find, std::string replace,
                      std::string rule = "tovrel.mech.x") {
  rules::Diagnostic d;
  d.Pid = pid;
  d.Span = {start, end};
  d.RuleID = std::move(rule);
  d.Fix = rules::Fix{std::move(find), std::move(replace)};
  return d;
}

TEST(Plan, TurnsFixesIntoGatedEdits) {
  // In the first text "teh" starts at 7, 16 and 28, so the span [16, 19) is occurrence 2 of 3. A
  // quotation that occurs once gets occurrence 0, not 1.
  const auto ch = chapterOf({{"P", "We saw teh cat, teh dog and teh bird."},
                             {"H2", "A short heading here"},
                             {"P", "aaa is a word."},
                             {"P", "Only one teh here."}});
  struct Case {
    std::string name;
    rules::Diagnostic finding;
    bool planned;
    int64_t occurrence;
  };
  // Moves the replacement from Fix to Suggest. Plan reads Fix alone, so this finding must yield
  // nothing although its span and text are right.
  rules::Diagnostic suggestOnly = fix(0, 7, 10, "teh", "the");
  suggestOnly.Suggest = suggestOnly.Fix;
  suggestOnly.Fix.reset();
  const Case cases[] = {
      {"second of three", fix(0, 16, 19, "teh", "the"), true, 2},
      {"only occurrence", fix(3, 9, 12, "teh", "the"), true, 0},
      {"suggestion only", suggestOnly, false, 0},
      {"pid the chapter lacks", fix(9, 0, 3, "teh", "the"), false, 0},
      {"find is not the text under the span", fix(0, 7, 10, "tha", "the"), false, 0},
      {"span outside the text", fix(0, 90, 93, "teh", "the"), false, 0},
      // The non-overlapping count places "aa" at [0, 2), not at the span.
      {"overlapping occurrence", fix(2, 1, 3, "aa", "bb"), false, 0},
      {"deletion in a heading", fix(1, 0, 2, "A ", ""), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = Plan(ch, {c.finding});
    ASSERT_EQ(plan.size(), c.planned ? 1u : 0u);
    if (!c.planned) continue;
    const chapter::Edit& e = plan[0];
    EXPECT_EQ(e.Pid, c.finding.Pid);
    // Holds because the planned cases here share no white space at their ends and quote a whole
    // word, so Plan neither trims nor widens them.
    EXPECT_EQ(e.Find, c.finding.Fix->Find);
    EXPECT_EQ(e.Replace, c.finding.Fix->Replace);
    EXPECT_EQ(e.Occurrence, c.occurrence);
    EXPECT_EQ(e.Category, "mechanics");
    EXPECT_EQ(e.Rule, c.finding.RuleID);
    EXPECT_TRUE(e.Note.empty() && e.Intent.empty() && e.Comment.empty());
  }
}

// Spans count code points while the plan works on the text's bytes: fixes
// after letters beyond ASCII, around a no-break space and after an
// ill-formed byte (read as U+FFFD, as decoding reads it) land where they
// stand.
TEST(Plan, PlacesFixesInTextBeyondASCII) {
  // Code points and bytes part ways here: the second "teh" of the first text is at code point 15
  // but at byte 17, as each accented letter before it takes two bytes.
  const auto ch = chapterOf({{"P", "Caf\u00e9 teh na\u00efve teh."},
                             {"P", "We saw\u00a0teh cat."},
                             {"P", "It is na\u00efve?. Yes."},
                             {"P", "Bad \xff byte, teh end and teh rest."}});
  struct Case {
    std::string name;
    rules::Diagnostic finding;
    std::string find, replace;
    int64_t occurrence;
  };
  const Case cases[] = {
      {"second of two after accented letters", fix(0, 15, 18, "teh", "the"), "teh", "the", 2},
      {"shared no-break space trimmed", fix(1, 6, 10, "\u00a0teh", "\u00a0the"), "teh", "the", 0},
      {"lone mark widened over an accented word", fix(2, 11, 13, "?.", "?"), "na\u00efve?.", "na\u00efve?", 0},
      {"after an ill-formed byte", fix(3, 24, 27, "teh", "the"), "teh", "the", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = Plan(ch, {c.finding});
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].Find, c.find);
    EXPECT_EQ(plan[0].Replace, c.replace);
    EXPECT_EQ(plan[0].Occurrence, c.occurrence);
    // The quotation is found where the finding stands.
    auto span = ch.Locate(plan[0]);
    ASSERT_TRUE(span.ok());
    // Widening may move the start left: "?." at 11 grows over the five letters before it and
    // starts at 6, within the allowance of 6. The end does not move right in these cases.
    EXPECT_GE(span->Start, c.finding.Span.Start - 6);
    EXPECT_LE(span->End, c.finding.Span.End);
  }
}

TEST(Plan, OfOverlappingFixesTheEarlierWins) {
  const auto ch = chapterOf({{"P", "The colour of the colours is fine."}});
  // Both spans start at 4 and both quotations are found, so each becomes a planned edit and the
  // overlap is settled in the gates. The order of the findings decides, not the length of the
  // span.
  auto plan = Plan(ch, {fix(0, 4, 10, "colour", "color", "a.b.first"),
                        fix(0, 4, 13, "colour of", "color of", "a.b.second")});
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].Rule, "a.b.first");
  // The same inputs give the same plan.
  EXPECT_EQ(Plan(ch, {fix(0, 4, 10, "colour", "color", "a.b.first"),
                      fix(0, 4, 13, "colour of", "color of", "a.b.second")}),
            plan);
  EXPECT_TRUE(Plan(ch, {}).empty());
}

}  // namespace
}  // namespace autofix

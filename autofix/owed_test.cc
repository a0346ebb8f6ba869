#include "autofix/owed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autofix/autofix.h"
#include "autofix/internal/testing.h"
#include "chapter/extract.h"
#include "chapter/testing.h"
#include "docx/testing.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace autofix {
namespace {

using chapter::Span;

chapter::Edit edit(int64_t pid, std::string find, std::string replace, std::string rule = "") {
  chapter::Edit e;
  e.Pid = pid, e.Find = std::move(find), e.Replace = std::move(replace), e.Rule = std::move(rule);
  if (!e.Rule.empty()) e.Category = "mechanics";
  return e;
}

using testing::builtinSet;

chapter::Chapter chapterOf(const std::vector<std::string>& texts) { return testing::extractedChapter(texts); }

std::vector<std::string> finds(const std::vector<chapter::Edit>& edits) {
  std::vector<std::string> out;
  for (const chapter::Edit& e : edits) out.push_back(std::to_string(e.Pid) + ":" + e.Find);
  return out;
}

TEST(NewMechanical, OnlyPassingEditsThatOverlapSupersede) {
  const chapter::Chapter ch = chapterOf({"The colour of the centre is grey.", "The colour of the centre is grey."});
  const std::vector<chapter::Edit> planned = {edit(0, "colour", "color", "r"), edit(0, "centre", "center", "r"),
                                              edit(0, "grey", "gray", "r"), edit(1, "colour", "color", "r"),
                                              edit(0, "nowhere", "x", "r")};
  struct Case {
    std::string name;
    std::vector<chapter::Edit> user;
    int64_t budget;
    std::vector<std::string> superseded;
  } cases[] = {
      {"overlap", {edit(0, "colour of the", "hue of the")}, 0, {"0:colour"}},
      // "The " ends where "colour" starts; "is " starts where "centre " ends.
      {"touching spans", {edit(0, "The", "A"), edit(0, "is", "looks")}, 0, {}},
      {"other paragraph, same offsets", {edit(1, "colour", "hue")}, 0, {"1:colour"}},
      {"a quotation that does not occur", {edit(0, "absent", "x"), edit(0, "grey", "silver")}, 0, {"0:grey"}},
      // The gates refuse a no-op: it is not written, so it covers nothing.
      {"refused by the gates", {edit(0, "centre", "centre")}, 0, {}},
      {"refused by the budget", {edit(0, "grey", "silver"), edit(0, "colour", "hue")}, 1, {"0:grey"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Division d = NewMechanical(ch, c.user, planned, c.budget);
    EXPECT_EQ(finds(d.Superseded), c.superseded);
    EXPECT_EQ(d.Retained.size() + d.Superseded.size(), planned.size());
  }
}

TEST(ShiftSpans, MovesCutsAndGrows) {
  struct Case {
    std::vector<Span> in;
    int64_t start, end, len;
    std::vector<Span> out;
  } cases[] = {
      {{{5, 9}, {9, 12}, {0, 3}}, 3, 7, 2, {{3, 7}, {7, 10}, {0, 3}}},
      {{{0, 3}}, 3, 5, 0, {{0, 3}}},          // ends where the edit starts
      {{{5, 8}}, 3, 5, 4, {{7, 10}}},         // starts where the edit ends
      {{{4, 6}}, 3, 8, 1, {{3, 4}}},          // inside a shortening edit
  };
  for (const Case& c : cases) EXPECT_EQ(ShiftSpans(c.in, c.start, c.end, c.len), c.out);
}

TEST(SimulateEdits, MovesEverySpanKindAndKeepsThemInsideTheText) {
  chapter::Chapter ch = chapter::testchapter::Prose({"aaaa bbbb cccc dddd", "untouched"});
  chapter::Paragraph& p = ch.Paragraphs[0];
  p.Protected = {{15, 19}};
  p.CodeShaped = {{10, 14}, {15, 19}};
  p.Bold = {{0, 4}, {5, 9}, {12, 19}};
  ch.Paragraphs[1].Bold = {{0, 9}};
  const chapter::Chapter original = ch;

  // "bbbb cccc" (5..14) becomes "x"; the later overlapping edit is skipped
  // as the gates skip it, and "aaaa" goes too.
  const chapter::Chapter sim =
      SimulateEdits(ch, {edit(0, "bbbb cccc", "x"), edit(0, "cccc dddd", "y"), edit(0, "aaaa", "")});
  EXPECT_EQ(ch, original);
  const chapter::Paragraph& q = sim.Paragraphs[0];
  EXPECT_EQ(q.Text, " x dddd");
  EXPECT_EQ(q.Protected, (std::vector<Span>{{3, 7}}));
  // [10,14) shrank onto the replacement "x"; [15,19) moved with "dddd".
  EXPECT_EQ(q.CodeShaped, (std::vector<Span>{{1, 2}, {3, 7}}));
  // Bold [0,4) vanished with its text, [5,9) and [12,19) covered "x" and
  // its tail, sorted and joined.
  EXPECT_EQ(q.Bold, (std::vector<Span>{{1, 7}}));
  for (const chapter::Paragraph& r : sim.Paragraphs) {
    const int64_t n = static_cast<int64_t>(r.Runes().size());
    for (const auto* list : {&r.Protected, &r.CodeShaped, &r.Bold}) {
      for (const Span& s : *list) {
        EXPECT_TRUE(0 <= s.Start && s.Start < s.End && s.End <= n) << r.Pid;
      }
    }
  }
  EXPECT_EQ(sim.Paragraphs[1], original.Paragraphs[1]);
  EXPECT_EQ(sim.SourceSHA256, original.SourceSHA256);
}

// Left where it was, the bold span would lie past the shortened text.
TEST(SimulateEdits, ABoldSpanUnderAShorteningEditMovesWithIt) {
  chapter::Chapter ch = chapter::testchapter::Prose({"one two three"});
  ch.Paragraphs[0].Bold = {{8, 13}};
  const chapter::Chapter sim = SimulateEdits(ch, {edit(0, "two three", "2")});
  EXPECT_EQ(sim.Paragraphs[0].Text, "one 2");
  EXPECT_EQ(sim.Paragraphs[0].Bold, (std::vector<Span>{{4, 5}}));
}

// Left where they were, the marks would stand on other words of the copy,
// and a gate judging an edit on it would misjudge what the edit strands.
TEST(SimulateEdits, MarksMoveWithTheTextAndAPointStaysAPoint) {
  chapter::Chapter ch = chapter::testchapter::Prose({"one two three four"});
  ch.Paragraphs[0].Marks = {{"footnote", "1", {3, 3}},   // before the edit
                            {"footnote", "2", {6, 6}},   // inside "two three"
                            {"comment", "0", {8, 18}},   // over the edit's end
                            {"bookmark", "b", {14, 18}}};  // after it
  const chapter::Chapter sim = SimulateEdits(ch, {edit(0, "two three", "2")});
  ASSERT_EQ(sim.Paragraphs[0].Text, "one 2 four");
  EXPECT_EQ(sim.Paragraphs[0].Marks, (std::vector<chapter::Mark>{{"footnote", "1", {3, 3}},
                                                                  {"footnote", "2", {5, 5}},
                                                                  {"comment", "0", {4, 10}},
                                                                  {"bookmark", "b", {6, 10}}}));
}

TEST(UnresolvedSupersessions, AnEditThatKeepsTheDefectOwesTheFix) {
  const chapter::Chapter ch = chapterOf({"The colour of the centre is grey.", "Nothing to see here."});
  const rules::Set& set = builtinSet();
  const std::vector<chapter::Edit> planned = Plan(ch, set.Run(ch));
  ASSERT_GE(planned.size(), 3u);

  struct Case {
    std::string name;
    std::vector<chapter::Edit> user;
    std::vector<std::string> owed;  // "pid:find->replace"
  } cases[] = {
      // Two fixes of one rule superseded, the defect kept: one owed line,
      // quoting the text as the edit leaves it.
      {"defect kept", {edit(0, "colour of the centre", "colour of the middle")}, {"0:colour->color"}},
      {"defect repaired", {edit(0, "colour of the centre", "color of the middle")}, {}},
      // The identity is paragraph and rule: the rule firing elsewhere in
      // the paragraph after the batch is owed too.
      {"rule fires elsewhere", {edit(0, "centre", "center, like the colour")}, {"0:colour->color"}},
      // A refused edit covers nothing: its fix stays in the batch.
      {"refused edit", {edit(0, "centre", "centre")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Division d = NewMechanical(ch, c.user, planned, 0);
    std::vector<chapter::Edit> batch = c.user;
    batch.insert(batch.end(), d.Retained.begin(), d.Retained.end());
    const std::vector<chapter::Edit> owed = UnresolvedSupersessions(ch, set, batch, d.Superseded, 0);
    std::vector<std::string> got;
    for (const chapter::Edit& f : owed) got.push_back(std::to_string(f.Pid) + ":" + f.Find + "->" + f.Replace);
    EXPECT_EQ(got, c.owed);
  }
  EXPECT_TRUE(UnresolvedSupersessions(ch, set, planned, {}, 0).empty());
}

TEST(DescribeOwedFixes, OneQuotedLinePerFix) {
  EXPECT_EQ(DescribeOwedFixes({edit(3, "say \"hi\"\t", "x", "tovrel.r")}), "  pid 3 tovrel.r: \"say \\\"hi\\\"\\t\" -> \"x\"");
  EXPECT_EQ(DescribeOwedFixes({edit(1, "a", "b", "r1"), edit(2, "c", "d", "r2")}),
            "  pid 1 r1: \"a\" -> \"b\"\n  pid 2 r2: \"c\" -> \"d\"");
  EXPECT_EQ(DescribeOwedFixes({}), "");
}

}  // namespace
}  // namespace autofix

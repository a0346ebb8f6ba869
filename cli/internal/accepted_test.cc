#include "cli/internal/accepted.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cli {
namespace {

// The document as the user extracted it had seven paragraphs: 1 was
// joined to 2, whose quotation "Use the tool" both hold; 3 stood in a
// deleted row; 4 ("Stop.") was joined to 5 ("Go on."), and once they touch
// the space before its full stop stays ("Stop .Go on."). Accepted, four
// remain.
std::vector<docx::PidPlace> pidMap() {
  return {
      {.Pid = 0},
      {.Pid = 1, .Own = false, .Joined = true, .Within = {0, 18}, .Text = "Use the tool here."},
      {.Pid = 1, .Joined = true, .Within = {19, 38}, .Text = "Use the tool there."},
      {.Pid = -1},
      {.Pid = 2, .Own = false, .Joined = true, .Within = {0, 6}, .Text = "Stop."},
      {.Pid = 2, .Joined = true, .Within = {6, 12}, .Text = "Go on."},
      {.Pid = 3},
  };
}

chapter::Chapter accepted() {
  chapter::Chapter ch;
  const char* texts[] = {"Intro.", "Use the tool here. Use the tool there.", "Stop .Go on.", "End."};
  for (int64_t i = 0; i < 4; ++i) ch.Paragraphs.push_back({.Pid = i, .Tag = "P", .Text = texts[i], .Editable = true});
  return ch;
}

TEST(MapThroughAcceptance, EachRecordGoesToThePartOfItsParagraph) {
  struct Case {
    const char* name;
    chapter::Edit edit;
    int64_t pid = 0, occurrence = 0;  // where it goes
    std::string reason;               // or why it cannot
  };
  const Case cases[] = {
      {"the second twin", {.Pid = 2, .Find = "Use the tool", .Replace = "x"}, 1, 2},
      {"the first twin", {.Pid = 1, .Find = "Use the tool", .Replace = "x"}, 1, 1},
      {"a paragraph renumbered", {.Pid = 6, .Find = "End", .Replace = "x"}, 3, 0},
      {"a pid the document never had", {.Pid = 9, .Find = "x", .Replace = "y"}, 9, 0},
      {"a paragraph of a deleted row", {.Pid = 3, .Find = "x", .Replace = "y"}, 0, 0, "paragraph_removed"},
      {"a quotation the junction changed", {.Pid = 4, .Find = "Stop.", .Replace = "Halt."}, 0, 0, "paragraph_merged"},
      {"a quotation of the other part", {.Pid = 1, .Find = "there", .Replace = "x"}, 0, 0, "find_missing"},
      {"an occurrence past its part's matches",
       {.Pid = 2, .Find = "tool", .Replace = "x", .Occurrence = 2}, 0, 0, "find_ambiguous"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chapter::EditList list;
    list.Edits = {c.edit};
    const acceptedList m = mapThroughAcceptance(list, pidMap(), accepted());
    if (!c.reason.empty()) {
      ASSERT_EQ(m.edits.size(), 1u);
      EXPECT_EQ(m.edits[0].reason, c.reason);
      EXPECT_TRUE(m.list.Edits.empty());
      // A sentence that names the paragraph names it as the user numbered
      // it (the locator's sentence for an occurrence names none).
      if (c.reason != "find_ambiguous") {
        EXPECT_NE(m.edits[0].detail.find("paragraph " + std::to_string(c.edit.Pid)), std::string::npos)
            << m.edits[0].detail;
      }
      continue;
    }
    ASSERT_EQ(m.list.Edits.size(), 1u) << (m.edits.empty() ? "" : m.edits[0].detail);
    EXPECT_EQ(m.list.Edits[0].Pid, c.pid);
    EXPECT_EQ(m.list.Edits[0].Occurrence, c.occurrence);
    EXPECT_EQ(m.list.Edits[0].Find, c.edit.Find);
  }
}

// A style goes to the paragraph that keeps its properties, and a split
// needs its paragraph whole.
TEST(MapThroughAcceptance, StylesAndSplits) {
  chapter::EditList list;
  list.Styles = {{.Pid = 1, .Style = "P - Regular"}, {.Pid = 2, .Style = "P - Regular"}, {.Pid = 6, .Style = "x"}};
  list.Splits = {{.Pid = 5, .Items = {"Go", "on"}}, {.Pid = 0, .Items = {"a", "b"}}, {.Pid = 3, .Items = {"a", "b"}}};
  const acceptedList m = mapThroughAcceptance(list, pidMap(), accepted());
  ASSERT_EQ(m.styles.size(), 1u);
  EXPECT_EQ(m.styles[0].index, 0u);
  EXPECT_EQ(m.styles[0].reason, "paragraph_merged");
  ASSERT_EQ(m.list.Styles.size(), 2u);
  EXPECT_EQ(m.list.Styles[0].Pid, 1);
  EXPECT_EQ(m.list.Styles[1].Pid, 3);
  std::vector<std::pair<size_t, std::string>> refused;
  for (const unplaced& u : m.splits) refused.emplace_back(u.index, u.reason);
  EXPECT_EQ(refused, (std::vector<std::pair<size_t, std::string>>{{0, "paragraph_merged"}, {2, "paragraph_removed"}}));
  ASSERT_EQ(m.list.Splits.size(), 1u);
  EXPECT_EQ(m.list.Splits[0].Pid, 0);
}

// Refusals come back as the records were written, in their order, with
// the paragraph numbers of their sentences in the user's numbering.
TEST(MapThroughAcceptance, RefusalsComeBackAsWritten) {
  chapter::EditList list;
  list.Edits = {{.Pid = 3, .Find = "x", .Replace = "y"},
                {.Pid = 2, .Find = "Use the tool", .Replace = "Use the device"},
                {.Pid = 6, .Find = "End", .Replace = "Close"}};
  const acceptedList m = mapThroughAcceptance(list, pidMap(), accepted());
  ASSERT_EQ(m.list.Edits.size(), 2u);
  const chapter::Edit fix{.Pid = 0, .Find = "Intro", .Replace = "Opening", .Rule = "a.rule"};
  const std::vector<edit::Rejection> writer = {
      {m.list.Edits[1], "overlap", "this edit covers text an earlier edit in paragraph 3 already changes"},
      {m.list.Edits[0], "find_missing", "\"paragraph 1\" does not appear in paragraph 1; quote the paragraph exactly"},
      {fix, "budget_exceeded", "this is applicable edit 2 of a 1-edit budget"},
  };
  const std::vector<edit::Rejection> got = m.userEdits(writer);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].Edit, list.Edits[0]);
  EXPECT_EQ(got[0].Reason, "paragraph_removed");
  EXPECT_EQ(got[1].Edit, list.Edits[1]);
  EXPECT_EQ(got[1].Detail, "\"paragraph 1\" does not appear in paragraph 2; quote the paragraph exactly");
  EXPECT_EQ(got[2].Edit, list.Edits[2]);
  EXPECT_EQ(got[2].Detail, "this edit covers text an earlier edit in paragraph 6 already changes");
  // A planned fix is no record of the list: it comes last, as it was.
  EXPECT_EQ(got[3], writer[2]);

  // Another paragraph named in a sentence: by its one source, and a merged
  // one as it is.
  EXPECT_EQ(m.userDetail("repeats the one on paragraph 3; see paragraph 1", 0, 0),
            "repeats the one on paragraph 6; see paragraph 1");

  std::vector<gates::Verdict> verdicts(2);
  verdicts[0].Edit = m.list.Edits[0];
  verdicts[0].Pass = true;
  verdicts[1].Edit = m.list.Edits[1];
  verdicts[1].Checks = {{"code_paragraph", false, "paragraph 3 is not editable prose"}};
  const std::vector<gates::Verdict> back = m.userVerdicts(verdicts);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].Edit, list.Edits[0]);
  EXPECT_FALSE(back[0].Pass);
  ASSERT_EQ(back[0].Checks.size(), 1u);
  EXPECT_EQ(back[0].Checks[0].Name, "paragraph_removed");
  EXPECT_EQ(back[1].Edit, list.Edits[1]);
  EXPECT_TRUE(back[1].Pass);
  EXPECT_EQ(back[2].Checks[0].Detail, "paragraph 6 is not editable prose");
}

}  // namespace
}  // namespace cli

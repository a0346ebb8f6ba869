/*
 * These tests pin down how LocateSplits turns a request to break a prose paragraph into list
 * items, either into a placement (item starts plus the separators to delete) or into a refusal
 * with a reason and detail. Each test builds a small chapter in memory, passes requests with a
 * style resolver, and compares the two result lists. Together they also fix the order of the
 * checks: the paragraph itself comes before its items, protected text before the style, and a
 * collision with an earlier split last. No document is written here.
 */
#include <gtest/gtest.h>

#include "edit/edit.h"

namespace edit {
namespace {

// Gives a paragraph that passes the paragraph checks, so a test can spoil one property at a time.
// Callers append it at the position equal to `pid`.
chapter::Paragraph prose(int64_t pid, std::string text) {
  chapter::Paragraph p;
  p.Pid = pid;
  p.Tag = "P";
  p.Text = std::move(text);
  p.Editable = true;
  return p;
}

// Accepts whatever style is asked for, so a refusal seen with this resolver comes from the
// paragraph or its items. The bool says whether the style was resolved.
SplitResolver found() {
  return [](const chapter::Split&) { return std::pair<std::string, bool>{"LBullets", true}; };
}

struct Case {
  std::string name;
  std::string text;
  // Looked up in order, each after the end of the one before: in "Pick: tea, coffee", asking for
  // "coffee" then "tea" fails on "tea", which occurs only earlier.
  std::vector<std::string> items;
  std::string reason;  // empty: placed
  // Compared only when not empty, so a refusal case may leave the wording unchecked.
  std::string detail;
  std::vector<int64_t> starts;
  // Half-open spans to delete. The first covers the spaces between colon and first item and is
  // absent when there are none, so a placed case has either as many spans as items or one fewer.
  std::vector<docx::Span> seps;
};

TEST(LocateSplits, PlacesOrRefusesEachRequest) {
  // In the first case the colon is at 8 and "eggs" fills 10 to 14. That gives {9, 10} for the
  // space after the colon, {14, 16} for ", " and {20, 26} for ", and ". The final full stop is
  // accepted as a tail and gets no span, whereas " etc." is refused.
  const std::vector<Case> cases = {
      {"WorkedExample", "You need: eggs, milk, and flour.", {"eggs", "milk", "flour"}, "", "", {10, 16, 26},
       {{9, 10}, {14, 16}, {20, 26}}},
      {"TouchingItemsRecordEmptySeparator", "Grades: AB.", {"A", "B"}, "", "", {8, 9}, {{7, 8}, {9, 9}}},
      {"NoSpaceAfterColon", "Grades:A, B", {"A", "B"}, "", "", {7, 10}, {{8, 10}}},
      // The lead-in is trimmed of any white space; only U+0020 spaces
      // before the first item are deleted.
      {"NoBreakSpaceAfterColon", "Grades:\u00a0A, B", {"A", "B"}, "", "", {8, 11}, {{9, 11}}},
      {"OrPasses", "Pick: tea, or coffee!", {"tea", "coffee"}, "", "", {6, 14}, {{5, 6}, {9, 14}}},
      {"SemicolonPasses", "Pick: tea; coffee", {"tea", "coffee"}, "", "", {6, 11}, {{5, 6}, {9, 11}}},
      {"AndOrRefused", "Pick: tea and/or coffee", {"tea", "coffee"}, "split_residue",
       "between items 1 and 2 the paragraph says \" and/or \", which is prose, not a separator; a split may only "
       "delete commas and conjunctions",
       {}, {}},
      {"ThenRefused", "Pick: tea, then coffee", {"tea", "coffee"}, "split_residue", "", {}, {}},
      {"CapitalAndRefused", "Pick: tea And coffee", {"tea", "coffee"}, "split_residue", "", {}, {}},
      {"EtcTailRefused", "Pick: tea, coffee etc.", {"tea", "coffee"}, "split_residue",
       "after the last item the paragraph says \" etc.\"; quote through the end of the series", {}, {}},
      {"FirstItemInLeadIn", "tea: tea, coffee", {"tea", "coffee"}, "split_lead",
       "the text before the first item must be a lead-in ending with a colon; found \"\"", {}, {}},
      {"LeadWithoutColon", "Pick tea, coffee", {"tea", "coffee"}, "split_lead",
       "the text before the first item must be a lead-in ending with a colon; found \"Pick\"", {}, {}},
      // A long lead-in is shown by its end, where the colon is missing.
      {"LongLeadShowsItsEnd",
       "Before the build can start on a fresh machine, the following should be installed tea, coffee",
       {"tea", "coffee"}, "split_lead",
       "the text before the first item must be a lead-in ending with a colon; found \"\u2026a fresh machine, the "
       "following should be installed\"",
       {}, {}},
      {"ItemNearlyQuoted", "Pick: tea, Coffee", {"tea", "coffee"}, "find_missing",
       "item 2 (\"coffee\") does not appear in paragraph 0 after the previous item; it has \"Coffee\", with other "
       "letter case: quote the paragraph exactly and in order",
       {}, {}},
      {"ItemMissing", "Pick: tea, coffee", {"coffee", "tea"}, "find_missing",
       "item 2 (\"tea\") does not appear in paragraph 0 after the previous item; quote the paragraph exactly and in "
       "order",
       {}, {}},
      {"EmptyItem", "Pick: tea, coffee", {"tea", "  "}, "find_missing", "item 2 quotes no text", {}, {}},
      {"OneItemEvenIfMissing", "Pick: tea", {"nothing"}, "split_scope",
       "a split needs at least two items; one item is a sentence, not a list", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chapter::Chapter ch;
    ch.Paragraphs.push_back(prose(0, c.text));
    chapter::Split s{.Pid = 0, .Items = c.items, .Style = "", .Note = ""};
    SplitPlacement got = LocateSplits(ch, {s}, found());
    // One request must end in exactly one of the two lists. This also makes reading Rejected[0] in
    // the next failure message valid, since an empty Located then implies one rejection.
    ASSERT_EQ(got.Located.size() + got.Rejected.size(), 1u);
    if (c.reason.empty()) {
      ASSERT_EQ(got.Located.size(), 1u) << got.Rejected[0].Reason << ": " << got.Rejected[0].Detail;
      EXPECT_EQ(got.Located[0].ItemStarts, c.starts);
      EXPECT_EQ(got.Located[0].Separators, c.seps);
      EXPECT_EQ(got.Located[0].StyleID, "LBullets");
      // LocateSplits leaves the list kind unset; runBatch fills it in from the resolved style
      // before writing.
      EXPECT_TRUE(got.Located[0].List.empty());
    } else {
      ASSERT_EQ(got.Rejected.size(), 1u);
      EXPECT_EQ(got.Rejected[0].Reason, c.reason);
      if (!c.detail.empty()) {
        EXPECT_EQ(got.Rejected[0].Detail, c.detail);
      }
      // The refusal hands back the request unchanged, so a caller can match it to what was asked.
      EXPECT_EQ(got.Rejected[0].Split, s);
    }
  }
}

TEST(LocateSplits, RefusesParagraphsBeforeLookingAtItems) {
  chapter::Chapter ch;
  ch.Paragraphs.push_back(prose(0, "Head: a, b"));
  ch.Paragraphs[0].Tag = "H2";
  ch.Paragraphs.push_back(prose(1, "Cell: a, b"));
  // Tag and Editable still describe ordinary prose here, so being in a table cell is enough for
  // the refusal.
  ch.Paragraphs[1].Cell = chapter::Cell{1, 1, false};
  ch.Paragraphs.push_back(prose(2, "Item: a, b"));
  // A default ListInfo suffices: its presence marks the list item, not its contents.
  ch.Paragraphs[2].List = chapter::ListInfo{};
  ch.Paragraphs.push_back(prose(3, "Code: a, b"));
  ch.Paragraphs[3].Editable = false;
  std::vector<chapter::Split> reqs;
  // Neither "zz" nor "yy" occurs in any paragraph, so checking items first would give
  // "find_missing" instead. Pid 7 lies past the four paragraphs. Refusals are expected in request
  // order.
  for (int64_t pid : {0, 1, 2, 3, 7}) reqs.push_back({.Pid = pid, .Items = {"zz", "yy"}, .Style = "", .Note = ""});
  SplitPlacement got = LocateSplits(ch, reqs, found());
  ASSERT_EQ(got.Rejected.size(), 5u);
  EXPECT_EQ(got.Rejected[0].Reason, "code_paragraph");
  EXPECT_EQ(got.Rejected[0].Detail, "paragraph 0 is not editable prose; only a prose paragraph can become a list");
  EXPECT_EQ(got.Rejected[1].Reason, "code_paragraph");
  EXPECT_EQ(got.Rejected[2].Reason, "already_list");
  EXPECT_EQ(got.Rejected[2].Detail, "paragraph 2 is already a list item");
  EXPECT_EQ(got.Rejected[3].Reason, "code_paragraph");
  EXPECT_EQ(got.Rejected[4].Reason, "pid_range");
  EXPECT_EQ(got.Rejected[4].Detail, "this chapter has no paragraph 7");
}

TEST(LocateSplits, ProtectedAndUnknownStyle) {
  chapter::Chapter ch;
  ch.Paragraphs.push_back(prose(0, "Pick: tea, coffee"));
  // The separator is {9, 11}, so the two spans share only offset 10; partial overlap is enough to
  // refuse.
  ch.Paragraphs[0].Protected = {{10, 12}};  // " c": overlaps the separator ", "
  ch.Paragraphs.push_back(prose(1, "Pick: tea, coffee"));
  std::vector<chapter::Split> reqs = {
      {.Pid = 0, .Items = {"tea", "coffee"}, .Style = "", .Note = ""},
      {.Pid = 1, .Items = {"tea", "coffee"}, .Style = "", .Note = ""},
  };
  // Resolves no style, so paragraph 0 has two faults. Its "protected_span" result shows that
  // protection is checked before the style.
  SplitResolver none = [](const chapter::Split&) { return std::pair<std::string, bool>{"", false}; };
  SplitPlacement got = LocateSplits(ch, reqs, none);
  EXPECT_TRUE(got.Located.empty());
  ASSERT_EQ(got.Rejected.size(), 2u);
  EXPECT_EQ(got.Rejected[0].Reason, "protected_span");
  EXPECT_EQ(got.Rejected[1].Reason, "unknown_style");
  EXPECT_EQ(got.Rejected[1].Detail,
            "style \"\" is not a house style, its display name, or an alias the catalog knows");
}

// A second request on a paragraph already placed: its own fault first, and
// "split_collision" only for a request that could otherwise be placed.
TEST(LocateSplits, SecondSplitOfAParagraph) {
  struct Second {
    std::string name;
    std::vector<std::string> items;
    std::string style;
    std::string reason;
  };
  // "NoLeadIn" finds "Pick" at offset 0, which leaves no text before the first item to end in a
  // colon.
  const std::vector<Second> cases = {
      {"OneItemEvenIfMissing", {"nothing"}, "", "split_scope"},
      {"OneItem", {"tea"}, "", "split_scope"},
      {"MissingItem", {"tea", "milk"}, "", "find_missing"},
      {"EmptyItem", {"tea", " "}, "", "find_missing"},
      {"NoLeadIn", {"Pick", "coffee"}, "", "split_lead"},
      {"UnknownStyle", {"tea", "coffee"}, "nope", "unknown_style"},
      {"Placeable", {"tea", "coffee"}, "", "split_collision"},
  };
  for (const Second& c : cases) {
    SCOPED_TRACE(c.name);
    chapter::Chapter ch;
    ch.Paragraphs.push_back(prose(0, "Pick: tea, coffee"));
    const chapter::Split first{.Pid = 0, .Items = {"tea", "coffee"}, .Style = "", .Note = ""};
    // The note is the only difference from `first` in the "Placeable" case, so the comparison of
    // the rejected split below proves that the later request was the one refused.
    const chapter::Split second{.Pid = 0, .Items = c.items, .Style = c.style, .Note = "again"};
    // Only an empty style resolves, so "nope" fails while the first request is still placed.
    SplitResolver resolve = [](const chapter::Split& s) {
      return std::pair<std::string, bool>{"LBullets", s.Style.empty()};
    };
    SplitPlacement got = LocateSplits(ch, {first, second}, resolve);
    ASSERT_EQ(got.Located.size(), 1u);
    EXPECT_EQ(got.Located[0].ParaIndex, 0);
    ASSERT_EQ(got.Rejected.size(), 1u);
    EXPECT_EQ(got.Rejected[0].Reason, c.reason) << got.Rejected[0].Detail;
    EXPECT_EQ(got.Rejected[0].Split, second);
  }
  // A refused first request places nothing, so the second is placed.
  chapter::Chapter ch;
  ch.Paragraphs.push_back(prose(0, "Pick: tea, coffee"));
  SplitPlacement got = LocateSplits(ch,
                                    {{.Pid = 0, .Items = {"tea"}, .Style = "", .Note = ""},
                                     {.Pid = 0, .Items = {"tea", "coffee"}, .Style = "", .Note = ""}},
                                    found());
  ASSERT_EQ(got.Located.size(), 1u);
  ASSERT_EQ(got.Rejected.size(), 1u);
  EXPECT_EQ(got.Rejected[0].Reason, "split_scope");
}

TEST(LocateSplits, LongQuotesAreCut) {
  chapter::Chapter ch;
  // Between the items stand 60 x's and a space, which is residue and not a separator.
  ch.Paragraphs.push_back(prose(0, "Pick: a" + std::string(60, 'x') + " b"));
  SplitPlacement got = LocateSplits(ch, {{.Pid = 0, .Items = {"a", "b"}, .Style = "", .Note = ""}}, found());
  ASSERT_EQ(got.Rejected.size(), 1u);
  // The quote keeps the first 50 characters and then an ellipsis. An overlong lead-in is cut the
  // other way, keeping its last 50.
  EXPECT_NE(got.Rejected[0].Detail.find("\"" + std::string(50, 'x') + "\u2026\""), std::string::npos)
      << got.Rejected[0].Detail;
}

}  // namespace
}  // namespace edit

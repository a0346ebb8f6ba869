/*
 * Checks how paragraphs are grouped into lists, how a final period is added to or taken off an
 * item, which texts look like captions, and how a paragraph finds its neighbours and a place to
 * anchor a finding. Most tests walk a table of rows and print the row's name, text or index on
 * failure. Chapters are built from short paragraph lists, and expected results refer to paragraphs
 * by their position in that list, so inserting one shifts the numbers after it.
 */
#include "rules/internal/blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::chapterOf;
using codedtest::item;
using codedtest::P;
using codedtest::tagged;

// A run is kept only when it has two or more items. That is why in the nested case neither "a" nor
// "b" is reported: the change of level closes each as a single item, leaving {1, 2}. Empty
// paragraphs are passed over without closing a run, but their positions still count.
TEST(ListRunsTest, GroupsByStyleLevelOrderAndCell) {
  P other = item("Other style");
  other.style = "ListBullet2";
  P inCell = item("In a cell");
  inCell.cell = chapter::Cell{1, 1, false};
  P inCell2 = item("Next cell");
  inCell2.cell = chapter::Cell{1, 2, false};
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::vector<size_t>> want;
  };
  const std::vector<row> rows = {
      {"one list", {item("a"), item("b"), item("c")}, {{0, 1, 2}}},
      {"empty paragraph joins", {item("a"), tagged("P", ""), item("b")}, {{0, 2}}},
      {"prose splits", {item("a"), item("b"), tagged("P", "Text."), item("c"), item("d")}, {{0, 1}, {3, 4}}},
      {"single items are no run", {item("a"), tagged("P", "Text."), item("b")}, {}},
      {"nested items apart from parents",
       {item("a"), item("a1", 1), item("a2", 1), item("b")},
       {{1, 2}}},
      {"ordered apart", {item("a"), item("b", 0, true), item("c", 0, true)}, {{1, 2}}},
      {"style apart", {item("a"), other, item("b")}, {}},
      {"cell change closes", {item("a"), inCell, inCell2}, {}},
      {"empty items pass", {item("a"), item(""), item("b")}, {{0, 2}}},
      // An item that goes on after its code line continues its sentence.
      {"an item continued after code",
       {item("Run it:"), tagged("CODE", "make"), item("to build it."), item("Then test it.")},
       {{0, 3}}},
      {"code between items closes the run",
       {item("Run it:"), item("Build:"), tagged("CODE", "make"), item("Then test it."), item("Ship it.")},
       {{0, 1}, {3, 4}}},
  };
  for (const row& r : rows) EXPECT_EQ(listRuns(chapterOf(r.ps)), r.want) << r.name;
}

// Offsets are code points, not bytes, with the end exclusive: "crème." spans 5 to 11 although its
// accented letter takes two bytes in UTF-8. When adding, the span covers the last word alone; when
// removing, it takes in the period too, as in "tests." from 8 to 14.
TEST(ListPeriodFixTest, AddsAndRemovesOnTheLastWord) {
  struct row {
    std::string text;
    bool add;
    bool ok;
    int64_t start, end;
    std::string find, replace;
  };
  // Where ok is false the remaining columns are never compared. "And so on..." is refused because
  // another period, not a word character, stands before the last one.
  const row rows[] = {
      {"Run the tests", true, true, 8, 13, "tests", "tests."},
      {"Run the tests  ", true, true, 8, 13, "tests", "tests."},
      {"Run the tests.", false, true, 8, 14, "tests.", "tests"},
      {"Use $PATH_2", true, true, 4, 11, "$PATH_2", "$PATH_2."},
      {"Is it done?", true, false, 0, 0, "", ""},
      {"Options:", true, false, 0, 0, "", ""},
      {"See (below)", true, false, 0, 0, "", ""},
      {"And so on\u2026", true, false, 0, 0, "", ""},
      {"And so on...", false, false, 0, 0, "", ""},
      {"Is it done?.", false, false, 0, 0, "", ""},
      {"Apples, pears (etc.).", false, false, 0, 0, "", ""},
      {"", true, false, 0, 0, "", ""},
      {".", false, false, 0, 0, "", ""},
      // The period of an abbreviation or an initialism stays.
      {"Apples, pears, etc.", false, false, 0, 0, "", ""},
      {"Made in the U.S.", false, false, 0, 0, "", ""},
      {"Acme Inc.", false, false, 0, 0, "", ""},
      {"Languages, e.g.", false, false, 0, 0, "", ""},
      // Taking the last stop off a two-sentence item would leave the first.
      {"Install it. Then run it.", false, false, 0, 0, "", ""},
      {"Is it done? Check it.", false, false, 0, 0, "", ""},
      // An abbreviation inside is no sentence end.
      {"Use a tool, e.g. the linter.", false, true, 21, 28, "linter.", "linter"},
      {"Version 2.0 works.", false, true, 12, 18, "works.", "works"},
      {"Caf\u00E9 cr\u00E8me.", false, true, 5, 11, "cr\u00E8me.", "cr\u00E8me"},
  };
  for (const row& r : rows) {
    std::optional<periodFix> f = listPeriodFix(r.text, r.add);
    ASSERT_EQ(f.has_value(), r.ok) << r.text;
    if (!f) continue;
    EXPECT_EQ(f->start, r.start) << r.text;
    EXPECT_EQ(f->end, r.end) << r.text;
    EXPECT_EQ(f->fix.Find, r.find) << r.text;
    EXPECT_EQ(f->fix.Replace, r.replace) << r.text;
  }
}

TEST(LooksLikeCaptionTest, CaptionShapes) {
  struct row {
    std::string text;
    bool want;
  };
  const row rows[] = {
      {"Figure 3.1: The pipeline", true}, {"Table 2.4 \u2013 Results", true}, {"Listing 5.2 - Setup", true},
      {"3.1: Overview", true},            {"\uFFFC Figure 1.2: Map", true},   {"figure 7.1: lower case", true}, {"Figure 7: no number pair", false},
      {"Figure 3 shows the pipeline", false}, {"The figure 3.1: no", false}, {"Figure: untitled", false},
      {"\t\uFFFC 4.2 \u2014 x \uFFFC\t", true}, {"\uFFFC\uFFFC ", false}, {"", false}, {"4.2\uFFFC:", false},
  };
  for (const row& r : rows) EXPECT_EQ(looksLikeCaption(r.text), r.want) << r.text;
}

TEST(BlockViewTest, AnchorNearPrefersSelfThenBeforeThenAfter) {
  P code = codedtest::code("x = 1");
  P opensWithCode = tagged("P", "foo() runs.");
  // Protected text starting at 0 leaves no free text before it, so the anchor length is 0 and this
  // paragraph cannot hold an anchor.
  opensWithCode.prot = {{0, 5}};
  chapter::Chapter ch = chapterOf({
      tagged("H1", "Title"),     // 0: a heading never anchors
      tagged("P", "After."),     // 1
      code,                      // 2: not editable
      tagged("P", ""),           // 3: empty
      opensWithCode,             // 4: anchor length 0
      tagged("P", "Last one."),  // 5
  });
  blockView v(ch);
  struct row {
    size_t j;
    int64_t pid, end;
  };
  // Paragraph 0 has nothing before it and falls forward to 1, while 2, 3 and 4 look back to 1 even
  // though 5 is nearer to 4. The end is the anchor paragraph's length: 6 for "After.", 9 for "Last
  // one.".
  const row rows[] = {{0, 1, 6}, {1, 1, 6}, {2, 1, 6}, {3, 1, 6}, {4, 1, 6}, {5, 5, 9}};
  for (const row& r : rows) {
    std::optional<Diagnostic> d = v.anchorNear(r.j);
    ASSERT_TRUE(d) << r.j;
    EXPECT_EQ(d->Pid, r.pid) << r.j;
    EXPECT_EQ(d->Span, (chapter::Span{0, r.end})) << r.j;
  }
  // With only a heading and code there is no paragraph to anchor on in either direction, so the
  // result is empty.
  EXPECT_FALSE(blockView(chapterOf({tagged("H1", "Only"), code})).anchorNear(0));
}

// The figure at 2 counts as present but not as text, so from 0 the next present paragraph is 2 and
// the next non-empty one is 3. A paragraph is never its own neighbour, and kNone marks the
// chapter's ends.
TEST(BlockViewTest, NeighboursPassOverEmptyButNotPictures) {
  chapter::Chapter ch = chapterOf({tagged("P", "A."), tagged("P", ""), codedtest::figure(), tagged("P", "B.")});
  blockView v(ch);
  EXPECT_EQ(v.nextNonEmpty(0), 3u);
  EXPECT_EQ(v.nextPresent(0), 2u);
  EXPECT_EQ(v.prevPresent(3), 2u);
  EXPECT_EQ(v.prevNonEmpty(3), 0u);
  EXPECT_EQ(v.prevNonEmpty(0), kNone);
  EXPECT_EQ(v.nextPresent(3), kNone);
  EXPECT_TRUE(v.isFigure(2));
  EXPECT_FALSE(v.isFigure(0));
}

}  // namespace
}  // namespace rules

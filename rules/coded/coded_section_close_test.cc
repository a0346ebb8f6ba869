/*
 * Builds small chapters paragraph by paragraph, runs the section-close rule on them by its id and
 * compares the findings as text. A finding reads as the paragraph's index, counted from 0, then
 * the half-open span of characters it covers. One test is a table of section endings, one varies
 * how much of a closing list is protected text, and the last runs a longer chapter and adds the
 * severity.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::code;
using codedtest::figure;
using codedtest::findings;
using codedtest::item;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.section-close";

TEST(SectionCloseTest, SectionsThatStopDead) {
  // The cell is not editable, so the finding for the row that uses it lands on "See:" before it.
  P tableCell = tagged("P", "cell");
  tableCell.style = "TableGrid";
  tableCell.editable = false;
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  // The rule compares the section's level with the next heading's: 2 against 3 goes on into a
  // subsection, 2 against 2 or 1 ends the section. The chapter's end counts as level 0, and so
  // does text before the first heading. That is why a leading list before an H2 is passed over (0
  // against 2), while a chapter without headings is judged (0 against 0).
  const std::vector<row> rows = {
      {"list before a same-level heading",
       {tagged("H2", "A"), tagged("P", "Intro:"), item("One"), item("Two"), tagged("H2", "B"), tagged("P", "Text.")},
       {"3 [0,3)"}},
      {"list before a higher heading",
       {tagged("H2", "A"), tagged("P", "Intro:"), item("One"), tagged("H1", "B")},
       {"2 [0,3)"}},
      {"list before a deeper heading is not judged",
       {tagged("H2", "A"), tagged("P", "Intro:"), item("One"), tagged("H3", "B"), tagged("P", "Text.")},
       {}},
      {"closing sentence", {tagged("H2", "A"), item("One"), tagged("P", "So it goes."), tagged("H2", "B")}, {}},
      {"code at the end is anchored before it",
       {tagged("H2", "A"), tagged("P", "Run:"), code("make")},
       {"1 [0,4)"}},
      {"a picture at the end counts though empty",
       {tagged("H2", "A"), tagged("P", "Look:"), figure(), tagged("P", ""), tagged("H2", "B")},
       {"1 [0,5)"}},
      {"a table at the end", {tagged("H2", "A"), tagged("P", "See:"), tableCell}, {"1 [0,4)"}},
      {"a caption at the end", {tagged("H2", "A"), tagged("CAPTION", "Figure 1.1: X")}, {"1 [0,13)"}},
      {"reference section", {tagged("H2", "Further reading"), item("One"), item("Two")}, {}},
      {"empty section", {tagged("H2", "A"), tagged("H2", "B")}, {}},
      {"content before the first heading is not judged", {item("One"), tagged("H2", "A"), tagged("P", "Text.")}, {}},
      {"a chapter without headings is judged at its end", {tagged("P", "Intro:"), item("One")}, {"1 [0,3)"}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

// A section that ends on a list of bare links ends on a page's menu (or a
// list of references): the prose before it closed the section. A list with
// one item of plain words is content again.
TEST(SectionCloseTest, AMenuOfLinksIsNoContent) {
  // Protects the first n characters of the item; it is a bare link only when n covers the whole
  // text.
  auto link = [](std::string t, int64_t n) {
    P p = item(std::move(t));
    p.prot = {{0, n}};
    return p;
  };
  EXPECT_EQ(findings(kID, {tagged("H2", "A"), tagged("P", "So it ends."), link("Prev", 4), link("Up", 2),
                           link("Next page", 9), tagged("H2", "B")}),
            (std::vector<std::string>{}));
  // Only "Next" of "Next page" is protected, so the list is content. The finding passes over the
  // partly or wholly protected items and lands on the prose, paragraph 1.
  EXPECT_EQ(findings(kID, {tagged("H2", "A"), tagged("P", "So it ends."), link("Prev", 4), link("Up", 2),
                           link("Next page", 4), tagged("H2", "B")}),
            (std::vector<std::string>{"1 [0,11)"}));
  EXPECT_EQ(findings(kID, {tagged("H2", "A"), tagged("P", "Do this:"), item("Plain step"), link("Prev", 4)}),
            (std::vector<std::string>{"2 [0,10)"}));
}

TEST(SectionCloseTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Caching"),
      tagged("P", "Caches keep answers."),
      tagged("H2", "Kinds"),
      tagged("P", "There are two kinds:"),
      item("Memory"),
      item("Disk"),
      tagged("H2", "Questions"),
      item("Why cache?"),
      tagged("H2", "Costs"),
      tagged("P", "Measure first:"),
      code("time make"),
  }));
  // "Disk" (5) ends Kinds, and the listing that ends Costs is reported on "Measure first:" (9).
  // Questions also ends on a list but is exempt by its heading.
  EXPECT_EQ(codedtest::describeAll(got, true), (std::vector<std::string>{"5 [0,4) advice", "9 [0,14) advice"}));
}

}  // namespace
}  // namespace rules

/*
 * Tests the rule that reports an open compound where the chapter mostly hyphenates it. Each case
 * sets up the convention with a run of identical hyphenated paragraphs, adds the open forms under
 * test and compares the findings. The cases sit on either side of the rule's two limits, at least
 * four hyphenated uses and three for each open one.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.consist.compound-usage";

// Each of the n copies adds one hyphenated use. They come first, so the paragraphs in rest are
// numbered from n, which is why findings after four copies begin with "4".
std::vector<P> hyphened(int n, std::vector<P> rest) {
  std::vector<P> ps(size_t(n), tagged("P", "We stream real-time feeds."));
  ps.insert(ps.end(), rest.begin(), rest.end());
  return ps;
}

TEST(CompoundUsageTest, Meta) {
  Meta m = codedtest::metaOf(kID);
  EXPECT_EQ(m.Type, "document");
  EXPECT_EQ(m.Severity, "warning");
  EXPECT_EQ(m.Scope, "zoror");
  EXPECT_FALSE(m.Autofix);
  EXPECT_EQ(m.Message, "This document hyphenates this compound almost everywhere else.");
  EXPECT_EQ(m.StyleRef, "Copyedited corpus, hyphenation family");
  EXPECT_EQ(m.Why,
            "The document's own dominant form wins: an open compound whose hyphenated twin dominates the same "
            "document is a consistency slip.");
}

TEST(CompoundUsageTest, OpenFormsAgainstTheHyphenatedConvention) {
  struct row {
    const char* name;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  // The ratio row fails on 4 against 3 * 2 = 6, and six to two just meets it. In the heading row
  // four hyphenated uses are written, but three stand in the heading, so only one counts.
  const row rows[] = {
      {"attributive open form", hyphened(4, {tagged("P", "Use real time data now.")}),
       {"4 [4,13) suggest real time=>real-time"}},
      {"keeps the writer's case", hyphened(4, {tagged("P", "Real Time data flows.")}),
       {"4 [0,9) suggest Real Time=>Real-Time"}},
      {"a stop word follows", hyphened(4, {tagged("P", "It runs in real time and fast.")}), {}},
      {"at the end of a sentence", hyphened(4, {tagged("P", "It runs in real time.")}), {}},
      {"three hyphenated uses are too few", hyphened(3, {tagged("P", "Use real time data now.")}), {}},
      {"two open uses break the ratio",
       hyphened(4, {tagged("P", "Use real time data now."), tagged("P", "Use real time data now.")}), {}},
      {"six to two keeps it", hyphened(6, {tagged("P", "Use real time data, then real time feeds.")}),
       {"6 [4,13) suggest real time=>real-time", "6 [25,34) suggest real time=>real-time"}},
      {"never open source",
       {tagged("P", "open-source open-source open-source open-source"), tagged("P", "Use open source code.")}, {}},
      {"headings neither count nor report",
       {tagged("H2", "Real-time real-time real-time"), tagged("P", "We stream real-time feeds."),
        tagged("P", "Use real time data now.")},
       {}},
      {"double blanks are not one compound", hyphened(4, {tagged("P", "Use real  time data now.")}), {}},
  };
  for (const row& r : rows) EXPECT_EQ(codedtest::findings(kID, r.paras), r.want) << r.name;
}

// Open uses count without overlap, the way a text search counts them.
TEST(CompoundUsageTest, MessageCountsBothForms) {
  std::vector<P> ps = hyphened(6, {tagged("P", "Use real time data now."), tagged("P", "As real time real time goes.")});
  std::vector<Diagnostic> ds = codedtest::run(kID, codedtest::chapterOf(ps));
  // Three findings against a count of two: the repeated pair in the last paragraph counts once,
  // because its halves share a blank, yet both places are reported.
  ASSERT_EQ(ds.size(), 3u);
  EXPECT_EQ(ds[0].Pid, 6);
  EXPECT_EQ(ds[0].Message,
            "this document writes \"real-time\" 6 times and \"real time\" 2 times; the hyphen is its own convention");
}

TEST(CompoundUsageTest, TableCellsCountButAreNotReported) {
  P cell = tagged("P", "Use real time data now.");
  cell.cell = chapter::Cell{1, 1, false};
  // Four to one satisfies the ratio, so the empty result is due to the cell alone.
  EXPECT_TRUE(codedtest::findings(kID, hyphened(4, {cell})).empty());
}

}  // namespace
}  // namespace rules

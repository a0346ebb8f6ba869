/*
 * Feeds short runs of headings and paragraphs to the section-intro rule and compares its findings
 * as text: paragraph index from 0, then the half-open span, which covers the whole heading. A
 * table isolates one pair of headings at a time, and a fuller chapter checks several sections
 * together with the severity.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::findings;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.section-intro";

TEST(SectionIntroTest, HeadingStraightIntoADeeperOne) {
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  // In the second row the blank paragraph is skipped and a jump from H2 to H4 still counts as
  // deeper.
  const std::vector<row> rows = {
      {"H2 then H3", {tagged("H2", "Kinds"), tagged("H3", "Memory"), tagged("P", "Text.")}, {"0 [0,5)"}},
      {"empty paragraphs between", {tagged("H2", "Kinds"), tagged("P", ""), tagged("H4", "Memory")}, {"0 [0,5)"}},
      {"H2 then H2", {tagged("H2", "Kinds"), tagged("H2", "Costs")}, {}},
      {"H3 then H2", {tagged("H3", "Kinds"), tagged("H2", "Costs")}, {}},
      {"prose between", {tagged("H2", "Kinds"), tagged("P", "Two."), tagged("H3", "Memory")}, {}},
      {"last heading", {tagged("P", "Text."), tagged("H2", "End")}, {}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

TEST(SectionIntroTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Caching"),
      tagged("H2", "Kinds"),
      tagged("P", "Two kinds."),
      tagged("H3", "Memory"),
      tagged("H2", "Costs"),
      tagged("H3", "Time"),
  }));
  // Caching (0) runs into an H2 and Costs (4) into an H3; Kinds (1) has prose first, so it is not
  // reported.
  EXPECT_EQ(codedtest::describeAll(got, true), (std::vector<std::string>{"0 [0,7) advice", "4 [0,5) advice"}));
}

}  // namespace
}  // namespace rules

/*
 * Runs the subhead rule over small chapters and compares its findings as text. A finding reads as
 * the paragraph's number, counted from 0, and a half-open character range, so "1 [0,4)" is the
 * word "This" opening the paragraph after the heading. The cases cover the wording that counts,
 * then which paragraph is examined, then a chapter with several headings.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::findings;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "cmos.advice.subhead-referent";

TEST(SubheadReferentTest, PronounOpenings) {
  struct row {
    std::string text;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"This reduces latency.", {"1 [0,4)"}},
      {"These matter.", {"1 [0,5)"}},
      {"It works.", {"1 [0,2)"}},
      {"This chapter covers caching.", {}},
      {"This section shows it.", {}},
      {"These sections follow.", {"1 [0,5)"}},
      {"This", {}},
      {"Caching reduces latency.", {}},
      {"this reduces latency.", {}},
      {"Items are listed.", {}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(findings(kID, {tagged("H2", "Caching"), tagged("P", r.text)}), r.want) << r.text;
  }
}

TEST(SubheadReferentTest, OnlyTheFirstProseParagraph) {
  // The empty paragraph 1 is stepped over, so the finding lands on paragraph 2.
  EXPECT_EQ(findings(kID, {tagged("H2", "Caching"), tagged("P", ""), tagged("P", "This works.")}),
            std::vector<std::string>{"2 [0,4)"});
  EXPECT_EQ(findings(kID, {tagged("H2", "Caching"), tagged("P", "Caches."), tagged("P", "This works.")}),
            std::vector<std::string>{});
  EXPECT_EQ(findings(kID, {tagged("H2", "Caching"), codedtest::item("This works.")}), std::vector<std::string>{});
  EXPECT_EQ(findings(kID, {tagged("H2", "Caching"), tagged("INFOBOX", "This works.")}), std::vector<std::string>{});
  // With no heading before it, the pronoun is left alone.
  EXPECT_EQ(findings(kID, {tagged("P", "This works.")}), std::vector<std::string>{});
}

TEST(SubheadReferentTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Caching"),
      tagged("P", "This chapter covers caches."),
      tagged("H2", "Memory"),
      tagged("P", "It is fast."),
      tagged("H2", "Disk"),
      tagged("P", "Disk caches are slower."),
  }));
  // Of three headings, one yields a finding: "This chapter" is exempt and "Disk caches" names its
  // subject.
  EXPECT_EQ(codedtest::describeAll(got, true), (std::vector<std::string>{"3 [0,2) advice"}));
}

}  // namespace
}  // namespace rules

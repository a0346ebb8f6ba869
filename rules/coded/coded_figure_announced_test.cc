#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::code;
using codedtest::figure;
using codedtest::findings;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.figure-announced";

P prose(std::string t) { return tagged("P", std::move(t)); }
P caption(std::string t = "Figure 1.1: The pipeline") { return tagged("CAPTION", std::move(t)); }

TEST(FigureAnnouncedTest, WhatAnnouncesACaption) {
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;  // findings on the last paragraph, the caption
  };
  const std::vector<row> rows = {
      {"lead-in colon", {prose("The stages run as follows:"), caption()}, {}},
      {"colon through a picture", {prose("It looks like this:"), figure(), caption()}, {}},
      {"colon through a captioned picture with text", {prose("It looks like this:"), figure("Diagram"), caption()}, {}},
      {"colon through an empty paragraph and code",
       {prose("Run this:"), prose(""), code("make all"), caption()},
       {}},
      {"colon through prose", {prose("It looks like this:"), prose("It has stages."), caption()}, {"2 [0,24)"}},
      {"pattern through prose", {prose("The following diagram shows it."), prose("More."), caption()}, {}},
      {"thing first", {prose("The table below lists them."), caption()}, {}},
      {"numbered reference", {prose("As Figure 1.1 shows, it works."), caption()}, {}},
      {"third paragraph back",
       {prose("As the following diagram shows, it runs."), prose("A."), prose("B."), caption()},
       {}},
      {"fourth paragraph back",
       {prose("As the following diagram shows, it runs."), prose("A."), prose("B."), prose("C."), caption()},
       {"4 [0,24)"}},
      {"empty paragraphs are not counted",
       {prose("As the following diagram shows, it runs."), prose(""), prose("A."), prose(""), prose("B."), caption()},
       {}},
      {"an earlier caption ends the search",
       {prose("The following figures show it:"), caption("Figure 1.1: One"), caption("Figure 1.2: Two")},
       {"2 [0,15)"}},
      {"nothing before", {caption()}, {"0 [0,24)"}},
      {"plain prose", {prose("It has stages."), caption()}, {"1 [0,24)"}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

TEST(FigureAnnouncedTest, OnlyNonEmptyCaptionsAreJudged) {
  EXPECT_EQ(findings(kID, {prose("Text."), tagged("CAPTION", "")}), std::vector<std::string>{});
  // A caption-shaped body paragraph is not a caption here.
  EXPECT_EQ(findings(kID, {prose("Text."), prose("Figure 1.1: Body")}), std::vector<std::string>{});
}

TEST(FigureAnnouncedTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Pipelines"),
      prose("The following figure shows the stages."),
      figure(),
      caption("Figure 1.1: Stages"),
      prose("Each stage hands its output on."),
      figure(),
      caption("Figure 1.2: Hand-off"),
      prose("That is all."),
      caption("Table 1.1: Timings"),
  }));
  std::vector<std::string> pids;
  for (const Diagnostic& d : got) {
    EXPECT_EQ(d.Severity, "warning");
    EXPECT_EQ(d.Why, "Every figure and table is introduced by the sentence before it.");
    pids.push_back(codedtest::describe(d));
  }
  // 6 is announced by nothing within reach (3 is a caption and stops the
  // search); 8 likewise.
  EXPECT_EQ(pids, (std::vector<std::string>{"6 [0,20)", "8 [0,18)"}));
}

}  // namespace
}  // namespace rules

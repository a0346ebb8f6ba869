#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::findings;
using codedtest::item;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.list-lead-in";

TEST(ListLeadInTest, WhatIntroducesAList) {
  P codeFirst = item("npm test runs it");
  codeFirst.prot = {{0, 8}};
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  P allCode = item("make");
  allCode.prot = {{0, 4}};
  const std::vector<row> rows = {
      {"after a heading", {tagged("H2", "Setup"), item("One"), item("Two")}, {"1 [0,3) warning"}},
      {"opening the chapter", {item("One"), item("Two")}, {"0 [0,3) warning"}},
      {"after a colon", {tagged("P", "The steps are as follows:"), item("One"), item("Two")}, {}},
      {"after an announcement", {tagged("P", "These options matter most."), item("One"), item("Two")}, {}},
      {"after following", {tagged("P", "The following code runs."), item("One"), item("Two")}, {}},
      {"after a plain sentence", {tagged("P", "It works."), item("One"), item("Two")}, {"1 [0,3) advice"}},
      {"ends on the following", {tagged("P", "Each entry means the following."), item("One"), item("Two")}, {}},
      {"after code", {codedtest::code("make"), item("One"), item("Two")}, {}},
      {"after a note box", {tagged("INFOBOX", "Note."), item("One"), item("Two")}, {}},
      {"after a caption", {tagged("CAPTION", "Figure 1: X"), item("One"), item("Two")}, {}},
      {"after a figure with text", {codedtest::figure("Chart"), item("One"), item("Two")}, {}},
      {"after another list", {item("One", 0, true), item("Two", 0, true), item("a"), item("b")}, {"0 [0,3) warning"}},
      {"empty paragraphs passed over", {tagged("H2", "Setup"), tagged("P", ""), item("One"), item("Two")},
       {"2 [0,3) warning"}},
      // A first item that opens on code moves the finding to the lead-in's
      // last word, or else to the item's first word clear of code.
      {"code first, after a heading", {tagged("H2", "Setup"), codeFirst, item("Two")}, {"0 [0,5) warning"}},
      {"code first, after prose", {tagged("P", "It works (mostly)."), codeFirst, item("Two")},
       {"0 [10,16) advice"}},
      {"code first, opening the chapter", {codeFirst, item("Two")}, {"0 [9,13) warning"}},
      {"nothing clear of code", {allCode, item("Two")}, {}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps, true), r.want) << r.name;
}

// A list of bare links is a page's menu: no lead-in is asked for; one
// item of plain words makes it a list again.
TEST(ListLeadInTest, AMenuOfLinksIsNoList) {
  P prev = item("Prev"), up = item("Up"), home = item("Home");
  prev.prot = {{0, 4}};
  up.prot = {{0, 2}};
  home.prot = {{0, 4}};
  EXPECT_EQ(findings(kID, {tagged("P", "It ends here."), prev, up, home}), (std::vector<std::string>{}));
  EXPECT_EQ(findings(kID, {tagged("P", "It ends here."), prev, up, item("Home page")}),
            (std::vector<std::string>{"0 [8,12)"}));
}

TEST(ListLeadInTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Tools"),
      item("Editor"),
      item("Shell"),
      tagged("P", "You also need these tools:"),
      item("Compiler"),
      item("Linker"),
      tagged("P", "Keep them current."),
      item("Weekly", 0, true),
      item("Monthly", 0, true),
  }));
  EXPECT_EQ(codedtest::describeAll(got, true), (std::vector<std::string>{"1 [0,6) warning", "7 [0,6) advice"}));
}

}  // namespace
}  // namespace rules

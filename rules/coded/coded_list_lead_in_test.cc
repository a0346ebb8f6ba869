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
      // "The following" anywhere in the paragraph, or a closing
      // "following" and its noun, announces the list.
      {"the following mid-sentence",
       {tagged("P", "Use one character of each of the following sets according to the manual."), item("One"),
        item("Two")},
       {}},
      {"following and its noun at the end",
       {tagged("P", "You need to make following actions."), item("One"), item("Two")}, {}},
      {"following as a preposition",
       {tagged("P", "Following the upgrade, reboot."), item("One"), item("Two")}, {"1 [0,3) advice"}},
      // A lead-in line that a converted page set as a heading still leads
      // in by its colon; a heading without one does not.
      {"a lead-in set as a heading", {tagged("H4", "Among its features are:"), item("One"), item("Two")}, {}},
      {"a lead-in in prose", {tagged("P", "Among its features are:"), item("One"), item("Two")}, {}},
      {"a heading without a colon", {tagged("H4", "Among its features"), item("One"), item("Two")},
       {"1 [0,3) warning"}},
      {"a sentence without a colon", {tagged("P", "Among its features are two."), item("One"), item("Two")},
       {"1 [0,3) advice"}},
      // An item's sentence that runs on through a listing, in lower case:
      // the list after it resumes the item's list.
      {"a sentence run on through a listing",
       {item("Run a command like:"), codedtest::code("ANALYZE m;"), tagged("P", "will only process the root table."),
        item("One"), item("Two")},
       {}},
      {"a new sentence after a listing",
       {item("Run a command like:"), codedtest::code("ANALYZE m;"), tagged("P", "It only processes the root."),
        item("One"), item("Two")},
       {"3 [0,3) advice"}},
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
  // Separators between the links keep it a menu.
  P next = item("next |"), index = item("index"), more = item("next page");
  next.prot = {{0, 4}};
  index.prot = {{0, 5}};
  more.prot = {{0, 4}};
  EXPECT_EQ(findings(kID, {tagged("H3", "Navigation"), index, next}), (std::vector<std::string>{}));
  EXPECT_EQ(findings(kID, {tagged("H3", "Navigation"), index, more}), (std::vector<std::string>{"0 [0,10)"}));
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

#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::code;
using codedtest::findings;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.code-lead-in";

TEST(CodeLeadInTest, WhatIntroducesAListing) {
  P codeInLead = tagged("P", "Call run() here");
  codeInLead.prot = {{5, 10}};
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  const std::vector<row> rows = {
      {"after a colon", {tagged("P", "Run this:"), code("make")}, {}},
      {"after an announcement", {tagged("P", "The following script builds it."), code("make")}, {}},
      {"as follows", {tagged("P", "The build goes as follows, with one command."), code("make")}, {}},
      {"after plain prose", {tagged("P", "It builds."), code("make")}, {"0 [0,10)"}},
      {"anchored up to code", {codeInLead, code("make")}, {"0 [0,5)"}},
      {"second listing", {tagged("P", "Run this:"), code("make"), code("make test")}, {}},
      {"after a numbered step", {codedtest::item("Build it", 0, true), code("make")}, {}},
      {"after a note box", {tagged("INFOBOX", "Tip."), code("make")}, {}},
      {"opening the chapter", {code("make")}, {}},
      {"empty listing", {tagged("P", "It builds."), code("")}, {}},
      // A lead-in that ends on what it announces, or names the example.
      {"contains the following", {tagged("P", "The file contains the following."), code("a:b")}, {}},
      {"names the example", {tagged("P", "It builds. The next example shows two ways."), code("make")}, {}},
      {"names the listing", {tagged("P", "Look at an integer in Listing 4-2."), code("let x = 5;")}, {}},
      // The sentence runs on through the listing into the next paragraph.
      {"runs on", {tagged("P", "A call of the form"), code("f(x)"), tagged("P", "returns the square.")}, {}},
      {"no run-on after a full stop",
       {tagged("P", "It builds."), code("make"), tagged("P", "then it stops.")}, {"0 [0,10)"}},
      {"a fragment before a new sentence",
       {tagged("P", "A call of the form"), code("f(x)"), tagged("P", "Returns the square.")}, {"0 [0,18)"}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

TEST(CodeLeadInTest, AHeadingGetsItsOwnMessage) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({tagged("H2", "Build"), code("make")}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Pid, 0);
  EXPECT_EQ(got[0].Span, (chapter::Span{0, 5}));
  EXPECT_EQ(got[0].Message,
            "This section opens on a code listing with no prose at all. Give the reader a sentence saying what the "
            "listing is and why it is here.");
  EXPECT_EQ(got[0].Severity, "advice");
}

TEST(CodeLeadInTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Build"),
      tagged("P", "Build with this command:"),
      code("make"),
      tagged("P", "It writes the binary."),
      code("ls bin"),
      code("ls lib"),
  }));
  EXPECT_EQ(codedtest::describeAll(got), (std::vector<std::string>{"3 [0,21)"}));
  EXPECT_EQ(got[0].Message,
            "This code listing has no lead-in. Say what it does in the sentence before it, ending with a colon.");
}

}  // namespace
}  // namespace rules

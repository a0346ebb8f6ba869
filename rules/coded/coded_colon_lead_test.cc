/*
 * Checks the rule that the words before a colon must stand as a sentence. A helper runs the rule
 * over paragraphs built in place and turns each finding into one line of text, which the tests
 * compare with the lines they expect. Single leads come first, then paragraphs and leads the rule
 * passes over, and last a small chapter whose finding is read field by field.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.mech.colon-lead";
constexpr std::string_view kMessage =
    "The words before a colon have to stand as a sentence on their own. Give this one a subject and a verb.";

// Puts all of ps into one chapter and returns one string per finding, in the order the rule gave
// them. The fixed message shrinks to "..." only when it matches in full from the start, so a
// change in its wording leaves the long text in place and fails the rows that expect a finding.
std::vector<std::string> found(std::vector<P> ps) {
  std::vector<std::string> out;
  for (const Diagnostic& d : codedtest::run(kID, codedtest::chapterOf(ps))) {
    std::string m = d.Message;
    if (m.starts_with(kMessage)) m = "..." + m.substr(kMessage.size());
    out.push_back(codedtest::describe(d) + " " + m);
  }
  return out;
}

TEST(ColonLeadTest, TheLeadMustStandAsASentence) {
  struct row {
    std::string text;
    std::vector<std::string> want;
  };
  // Spans take in the colon while the quoted lead leaves it out: "Main options" has 12 characters
  // and gives [0,13). The colon inside 10:30 does not end a lead, so that row reaches to 26. In
  // the last row the span still covers all 76 characters and the colon, but the quoted words are
  // cut after 60 and closed with an ellipsis.
  const row rows[] = {
      {"Colors of the rainbow: red, blue, and yellow.", {"0 [0,22) ... (found \"Colors of the rainbow\")"}},
      {"The rainbow includes these colors: red, blue, and yellow.", {}},
      {"Prerequisites: a compiler, a shell, and a terminal.", {}},
      {"Main options:", {"0 [0,13) ... (found \"Main options\")"}},
      {"Note the following: this is one item.", {}},
      {"Then install the package: a, b, c.", {}},
      {"In this example, run the script: a, b, c.", {}},
      {"Three main parts: a, b, c.", {}},
      {"Let's see the parts: a, b, c.", {}},
      {"Let\u2019s see the parts: a, b, c.", {}},
      {"Our guests from abroad: Ann, Bo, Cy.", {}},
      {"Time: 10:30: setup, build, run.", {"0 [0,5) ... (found \"Time\")"}},
      {"Parts of the kit: one.", {}},
      // A caption's label and number, and a short capitalized label before
      // a sentence, run in; the same words before a series do not.
      {"Figure 4-2: Representation in memory of s2, its pointer, length, and capacity.", {}},
      {"Listing 3.1: The loop, its guard, and its body.", {}},
      {"Figure parts: a, b, and c.", {"0 [0,13) ... (found \"Figure parts\")"}},
      {"Nota Bene: In this rule, \"application\" means the code, the library, or the tool.", {}},
      {"Nota bene: in this rule, a, b, and c.", {"0 [0,10) ... (found \"Nota bene\")"}},
      {"Main Options: verbose, quiet, and debug.", {"0 [0,13) ... (found \"Main Options\")"}},
      {"At 10:30 the box of a man: a, b, c.", {"0 [0,26) ... (found \"At 10:30 the box of a man\")"}},
      {"The kind of a cache in the memory of a large machine at the back of the room: a, b, c.",
       {"0 [0,77) ... (found \"The kind of a cache in the memory of a large machine at the \u2026\")"}},
  };
  for (const row& r : rows) EXPECT_EQ(found({tagged("P", r.text)}), r.want) << r.text;
}

TEST(ColonLeadTest, ExemptParagraphsAndLeads) {
  const std::string bad = "Colors of the rainbow: red, blue, and yellow.";
  P bold = tagged("P", bad);
  bold.bold = {{0, 21}};
  P boldColon = tagged("P", bad);
  // The bold above stops before the colon, at 21; this one takes the colon in. Both must exempt
  // the lead.
  boldColon.bold = {{0, 22}};
  P code = tagged("P", "Use my_var of the rainbow: red, blue, and yellow.");
  code.prot = {{4, 10}};
  P cell = tagged("P", bad);
  cell.cell = chapter::Cell{1, 1, false};
  const std::vector<P> exempt = {tagged("H2", bad), tagged("CAPTION", bad), codedtest::item(bad), cell, bold,
                                 boldColon, code, tagged("P", "Figure 1.1: red, blue, and yellow.")};
  // Each paragraph gets a chapter to itself, so no neighbour can be the cause of the silence.
  for (const P& p : exempt) EXPECT_EQ(found({p}), std::vector<std::string>{}) << p.tag << " " << p.text;
  EXPECT_EQ(found({tagged("INFOBOX", bad)}).size(), 1u);
  // The terms of a definition list, a number or a run of short terms.
  EXPECT_EQ(found({tagged("P", "100-199: informational, provisional, and rare.")}), std::vector<std::string>{});
  EXPECT_EQ(found({tagged("P", "8080: the proxy, the cache, and the web.")}), std::vector<std::string>{});
  EXPECT_EQ(found({tagged("P", "Debug level: trace, info, and warn."), tagged("P", "Log file: one per day, per host, kept.")}),
            std::vector<std::string>{});
  // An ordinary sentence after the lead does not exempt it, unlike the two neighbouring terms
  // above.
  EXPECT_EQ(found({tagged("P", bad), tagged("P", "It runs well.")}).size(), 1u);
}

TEST(ColonLeadTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Setup"),
      tagged("P", "You need three tools: a compiler, a shell, and a terminal."),
      tagged("P", "Tools for the build:"),
  }));
  ASSERT_EQ(got.size(), 1u);
  // Paragraphs count from 0 with the heading included, so 2 is the build line; "You need three
  // tools" has its subject and verb and passes.
  EXPECT_EQ(got[0].Pid, 2);
  EXPECT_EQ(got[0].Severity, "warning");
  EXPECT_EQ(got[0].Why,
            "House style allows a colon to introduce a list only where what precedes it is a complete sentence.");
}

}  // namespace
}  // namespace rules

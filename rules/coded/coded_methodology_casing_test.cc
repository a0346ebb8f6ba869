/*
 * Checks the methodology-casing rule's metadata and its findings, both with the chapter's own vote
 * and with a casing fixed for the book. The table rows go through a helper that sets the book
 * option, where an empty string stands for no decision. Paragraph numbers in the expected text
 * follow the order in which a row lists its paragraphs, from zero.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "cmos.consist.methodology-casing";

std::vector<std::string> withBook(const std::string& book, const std::vector<P>& ps) {
  return codedtest::findingsWithOption(kID, "book-methodology-casing", book, ps);
}

TEST(MethodologyCasingTest, Meta) {
  Meta m = codedtest::metaOf(kID);
  EXPECT_EQ(m.Type, "document");
  EXPECT_EQ(m.Severity, "warning");
  EXPECT_EQ(m.Scope, "zoror");
  EXPECT_FALSE(m.Autofix);
  EXPECT_EQ(m.Message, "This methodology name is cased both ways in the chapter. Pick one treatment and hold it.");
  EXPECT_EQ(m.StyleRef, "CMOS 17 \u00A78.79");
  // Two capitals and one lower-case form are the smallest mix that yields a diagnostic, which is
  // needed here to read its Why.
  std::vector<Diagnostic> ds =
      codedtest::run(kID, codedtest::chapterOf({tagged("P", "We use Agile and Agile and agile too.")}));
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0].Why,
            "Chicago capitalizes a school of thought consistently through a work or lowercases it throughout, but "
            "never mixes.");
}

TEST(MethodologyCasingTest, MinorityOrTheBookDecision) {
  const P caps = tagged("P", "We use Agile here.");  // term at [7,12)
  const P lower = tagged("P", "We use agile here.");
  struct row {
    const char* name;
    std::string book;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  // Rows sit at the edges of the vote. Two "Agile wins." openings add nothing to one vote each
  // way, so the total stays at two, below the three required. In the "lean" row the verbs drop
  // out, leaving two "Lean" against one "lean" at [39,43); counting the verbs would turn the
  // majority round.
  const row rows[] = {
      {"two to one", "", {caps, caps, lower}, {"2 [7,12) suggest agile=>Agile"}},
      {"two and two go lower case", "", {caps, lower, caps, lower},
       {"0 [7,12) suggest Agile=>agile", "2 [7,12) suggest Agile=>agile"}},
      {"one and one", "", {caps, lower}, {}},
      {"a sentence start neither counts nor is reported", "",
       {caps, lower, tagged("P", "Agile wins."), tagged("P", "Agile wins.")}, {}},
      {"a list start", "", {caps, lower, codedtest::item("Agile teams")}, {}},
      {"the verb lean", "",
       {tagged("P", "We lean on it, lean into it, lean towards it, lean heavily, and Lean only."),
        tagged("P", "The Lean startups and the Lean way and lean ideas.")},
       {"1 [39,43) suggest lean=>Lean"}},
      {"book capitalized", "capitalized", {tagged("P", "We run scrum daily.")}, {"0 [7,12) suggest scrum=>Scrum"}},
      {"book lowercase", "lowercase", {caps, lower}, {"0 [7,12) suggest Agile=>agile"}},
      {"book lowercase, nothing capitalized", "lowercase", {lower}, {}},
      {"terms apart, in paragraph order", "",
       {tagged("P", "Scrum and kanban, Kanban."), tagged("P", "The Scrum team and scrum and Kanban."),
        tagged("P", "We do scrum.")},
       {"0 [10,16) suggest kanban=>Kanban", "1 [4,9) suggest Scrum=>scrum"}},
  };
  // Prints the row's name on a mismatch, and EXPECT lets the remaining rows run.
  for (const row& r : rows) EXPECT_EQ(withBook(r.book, r.paras), r.want) << r.name;
}

}  // namespace
}  // namespace rules

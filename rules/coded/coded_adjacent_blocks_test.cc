/*
 * Checks which neighbouring paragraphs count as two elements without prose between them, and where
 * the finding is placed. Small chapters are built from paragraph helpers, run through the rule by
 * its id, and compared as short strings holding the paragraph, the span and the start of the
 * message. A last test reads the diagnostic's fields directly on one longer chapter.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::code;
using codedtest::figure;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.adjacent-blocks";

// Each cell made here sits at row 1, column 1, so consecutive ones form a single first row. Tests
// that need later rows use cellAt.
P cell(std::string t) {
  P p = tagged("P", std::move(t));
  p.cell = chapter::Cell{1, 1, false};
  return p;
}

P cellAt(std::string t, int64_t row, int64_t col) {
  P p = tagged("P", std::move(t));
  p.cell = chapter::Cell{row, col, row == 1};
  return p;
}

// The message is cut at its first comma, which keeps both element kinds and drops the advice after
// them. If there were no comma, find would return npos and substr would keep the whole message.
std::vector<std::string> messages(const std::vector<P>& ps) {
  std::vector<std::string> out;
  for (const Diagnostic& d : codedtest::run(kID, codedtest::chapterOf(ps))) {
    out.push_back(codedtest::describe(d) + " " + d.Message.substr(0, d.Message.find(',')));
  }
  return out;
}

TEST(AdjacentBlocksTest, ElementsBackToBack) {
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  // Paragraphs are numbered from 0, so "2 [0,1)" is the second cell, the last paragraph of the
  // table. After a listing the finding is expected on paragraph 0, the prose above it, and after a
  // captioned figure on the caption.
  const std::vector<row> rows = {
      {"table then code",
       {tagged("P", "See:"), cell("a"), cell("b"), code("make")},
       {"2 [0,1) This table is followed directly by a code listing"}},
      {"figure, caption, figure",
       {tagged("P", "Look:"), figure(), tagged("CAPTION", "Figure 1.1: One"), figure()},
       {"2 [0,15) This figure is followed directly by a figure"}},
      {"caption-shaped prose binds too",
       {tagged("P", "Look:"), figure(), tagged("P", "Figure 1.1: One"), code("make")},
       {"2 [0,15) This figure is followed directly by a code listing"}},
      {"prose between", {tagged("P", "See:"), cell("a"), tagged("P", "Then run:"), code("make")}, {}},
      {"a heading between", {code("make"), tagged("H2", "Next"), code("make test")}, {}},
      {"one element of many paragraphs", {tagged("P", "Run:"), code("a"), tagged("P", ""), code("b")}, {}},
      {"pictures are there without text",
       {tagged("P", "Run:"), code("make"), figure()},
       {"0 [0,4) This code listing is followed directly by a figure"}},
      {"caption then prose ends the element",
       {tagged("P", "Look:"), figure(), tagged("CAPTION", "Figure 1.1: One"), tagged("P", "So."), figure()},
       {}},
      // A note box set as a table names itself in its first row; a table
      // of data after a listing is still one.
      {"a note box after a listing",
       {tagged("P", "Install it with this command:"), code("dpkg -i foo.deb"), cellAt("[Tip]", 1, 1),
        cellAt("Tip", 1, 2), cellAt("", 2, 1), cellAt("If it breaks, downgrade the package.", 2, 2)},
       {}},
      {"a note box whose label is its second cell",
       {tagged("P", "Run:"), code("make"), cellAt("", 1, 1), cellAt("Caution", 1, 2), cellAt("It is slow.", 2, 2)},
       {}},
      {"a table of data after a listing",
       {tagged("P", "Run:"), code("make"), cellAt("Target", 1, 1), cellAt("Notes", 1, 2), cellAt("all", 2, 1)},
       {"0 [0,4) This code listing is followed directly by a table"}},
  };
  for (const row& r : rows) EXPECT_EQ(messages(r.ps), r.want) << r.name;
}

TEST(AdjacentBlocksTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Results"),
      tagged("P", "The timings are these:"),
      cell("run"),
      cell("time"),
      code("make bench"),
      tagged("P", "It prints one line."),
  }));
  // Stops the test here on a wrong count, since the checks below index got[0].
  ASSERT_EQ(got.size(), 1u);
  // The heading is 0, the prose 1 and the cells 2 and 3, so the finding sits on the table's last
  // cell.
  EXPECT_EQ(got[0].Pid, 3);
  EXPECT_EQ(got[0].Severity, "warning");
  EXPECT_EQ(got[0].Message,
            "This table is followed directly by a code listing, with no prose between them. Each element needs its "
            "own introduction \u2014 ask the author for the bridging sentence, or write one that says what the code "
            "listing shows.");
  // Check does not write this field itself; the expected text is the one given to the rule's
  // constructor.
  EXPECT_EQ(got[0].Why,
            "No two non-prose elements sit back to back: a sentence of prose introduces each one, and the bridging "
            "line is the author's to write, so this is a comment ask rather than an insertion.");
}

}  // namespace
}  // namespace rules

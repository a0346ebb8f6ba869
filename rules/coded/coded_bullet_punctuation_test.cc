/*
 * Runs the bullet punctuation rule over small hand-built paragraph lists and checks which items it
 * reports, where, and with what repair. The first test flattens each finding to a short string, so
 * many cases fit in one table. The second goes through a whole chapter with headings and prose and
 * inspects the Diagnostic fields directly. Both choose the rule by the same id and share no other
 * state, so they can run in either order.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::findings;
using codedtest::item;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.bullet-punctuation";

// Takes its argument by value, so a paragraph fresh from item() can be marked and returned in one
// expression inside a table row.
P bolded(P p) {
  // One range covers the whole text. size() counts bytes, which equals the number of characters
  // only for ASCII text such as the two titles passed here.
  p.bold = {{0, int64_t(p.text.size())}};
  return p;
}

TEST(BulletPunctuationTest, TheMinorityIsReported) {
  struct row {
    std::string name;
    // A paragraph's zero-based position here is the number that opens its finding in want.
    std::vector<P> ps;
    // Each string is the position, a half-open span and, if a repair is offered, "fix" or
    // "suggest" with the old and new last word. Spans count characters, not bytes: the item ending
    // on a possessive is [0,19) although its curly apostrophe takes three bytes in UTF-8. An empty
    // list means that nothing may be reported.
    std::vector<std::string> want;
  };
  // Several rows hold only because of how items are grouped. In the last one the nested level has
  // one period among three items, so "first step." is the minority. Counted together with the
  // outer items, three of five would have a period and the two without would be reported instead.
  const std::vector<row> rows = {
      {"consistent with", {item("Run it."), item("Stop it.")}, {}},
      {"consistent without", {item("Run it"), item("Stop it")}, {}},
      // A period is added mechanically to an item that reads as a sentence;
      // to a fragment it is only suggested.
      {"tie adds the period", {item("Run it."), item("Stop it")}, {"1 [5,7) suggest it=>it."}},
      {"a sentence gets its period", {item("It runs the tests."), item("It uses the cache")},
       {"1 [12,17) fix cache=>cache."}},
      {"a fragment among sentences", {item("It runs the tests."), item("It uses the cache."), item("Fast builds")},
       {"2 [5,11) suggest builds=>builds."}},
      // Whether an item with a period is a fragment needs a reader.
      {"majority without removes", {item("Run the tests."), item("Build"), item("Ship")},
       {"0 [8,14) suggest tests.=>tests"}},
      // An item that runs on into the next takes no period.
      {"an item ending on and",
       {item("It keeps the cache (and its content), and"), item("It runs the tests."), item("It ships it.")},
       {"0 [0,41)"}},
      {"a run-on list gets no fix",
       {item("It reads the file, or"), item("It uses the cache"), item("It writes the log."), item("It ships.")},
       {"0 [0,21)", "1 [12,17) suggest cache=>cache."}},
      // A definition list set as bullets: terms are labels.
      {"terms and colons", {item("Port: the one it listens on."), item("Host: its name"), item("8080: the proxy")},
       {}},
      {"labels and their definitions",
       {item("Login name"), item("The name the user types to log in."), item("Home"),
        item("The folder the shell starts in.")},
       {}},
      {"short items of one list are no labels", {item("Run it."), item("Stop it"), item("Wait"), item("Go on.")},
       {"1 [5,7) suggest it=>it.", "2 [0,4) suggest Wait=>Wait."}},
      {"bold titles are neither counted nor reported",
       {bolded(item("Websites")), item("It serves the site."), bolded(item("Data analysis")), item("It reads it.")},
       {}},
      {"a closing period after and", {item("Check the logs"), item("inspect the cache, and"), item("restart it.")},
       {}},
      {"question mark gets no fix", {item("Run it."), item("Stop it."), item("Why?")}, {"2 [0,4)"}},
      {"closing bracket gets no fix", {item("Run it."), item("Stop it."), item("See (below)")}, {"2 [0,11)"}},
      {"etc.). gets no fix", {item("Apples, pears (etc.)."), item("Build"), item("Ship")}, {"0 [0,21)"}},
      // The abbreviation's period stays: reported, never fixed.
      {"etc. keeps its period", {item("Apples, pears, etc."), item("Build"), item("Ship")}, {"0 [0,19)"}},
      {"initialism keeps its period", {item("Made in the U.S."), item("Build"), item("Ship")}, {"0 [0,16)"}},
      {"two sentences get no fix", {item("Install it. Then run it."), item("Build"), item("Ship")}, {"0 [0,24)"}},
      // One sentence set as a list: its closing period is right.
      {"series closed by its period",
       {item("missing values;"), item("duplicate rows;"), item("dates in two formats.")},
       {}},
      {"series closed after commas", {item("red,"), item("green,"), item("and blue.")}, {}},
      {"a period mid-series is still the minority",
       {item("missing values;"), item("duplicate rows."), item("dates;"), item("times")},
       {"1 [10,15) suggest rows.=>rows"}},
      {"prose splits the list", {item("Run it."), tagged("P", "Then:"), item("Stop it")}, {}},
      {"levels are separate lists",
       {item("Run it."), item("first step", 1), item("second step", 1), item("Stop it.")},
       {}},
      // An item whose sentence goes on in the next paragraph: it ends on a
      // preposition, an article, a conjunction or a possessive.
      {"an item ending on a preposition",
       {item("It reads the file."), item("It writes the log."), item("It stores the keys as described under")},
       {"2 [0,37)"}},
      {"an item ending on an article", {item("It reads the file."), item("It writes the log."), item("It opens the")},
       {"2 [0,12)"}},
      {"an item ending on a conjunction",
       {item("It reads the file."), item("It writes the log."), item("It stops because")},
       {"2 [0,16)"}},
      {"an item ending on a possessive",
       {item("It reads the file."), item("It writes the log."), item("It keeps the user\u2019s")},
       {"2 [0,19)"}},
      {"a nested level is judged on its own",
       {item("Run it."), item("first step.", 1), item("second step", 1), item("third step", 1), item("Stop it.")},
       {"1 [6,11) suggest step.=>step"}},
  };
  // The vectors are compared whole, so an extra, missing or reordered finding fails the row.
  // EXPECT_EQ lets the remaining rows run, and the name tells which one failed.
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

TEST(BulletPunctuationTest, Chapter) {
  // The prose between the lists matters to the expected result. The first list has two periods in
  // three items, so "It uses a config file" is the odd one out. Counted with "lint" and "test",
  // three of five items would lack a period and the majority would flip.
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Setup"),
      tagged("P", "Do these things:"),
      item("Install the tool."),
      item("It uses a config file"),
      item("Run it."),
      tagged("P", "And then these:"),
      item("lint", 0, true),
      item("test", 0, true),
  }));
  // Stops the test on a wrong count, since indexing an empty vector below would be undefined.
  ASSERT_EQ(got.size(), 1u);
  // Paragraphs are numbered from zero and the heading and the prose count too, so the second
  // bullet is 3.
  EXPECT_EQ(got[0].Pid, 3);
  // Covers only the last word: "It uses a config " takes 17 characters and "file" the next four.
  EXPECT_EQ(got[0].Span, (chapter::Span{17, 21}));
  ASSERT_TRUE(got[0].Fix);  // autofix: the run keeps the fix
  EXPECT_EQ(got[0].Fix->Find, "file");
  EXPECT_EQ(got[0].Fix->Replace, "file.");
  // A finding with a fix to apply carries no suggestion beside it.
  EXPECT_FALSE(got[0].Suggest);
  EXPECT_EQ(got[0].Severity, "warning");
}

}  // namespace
}  // namespace rules

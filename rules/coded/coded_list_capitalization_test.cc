/*
 * Runs the list-capitalization rule on small made-up chapters and compares its reports with
 * expected ones. The table test reads each finding as a line of text with the paragraph, a
 * half-open span and the suggested change, while the chapter test looks at the diagnostic's
 * fields. An opening word takes part only if editable prose also has it in lower case, which is
 * why vocabulary text comes before the items.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::findings;
using codedtest::item;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "cmos.doc.list-capitalization";

TEST(ListCapitalizationTest, TheMinorityGetsTheFlippedLetter) {
  const P vocab = tagged("P", "We install docker and configure the server, then build and test.");
  P codeItem = item("npm install");
  // Protects "npm", so this item opens on code and its row is left with two capitalized openings
  // and no mix.
  codeItem.prot = {{0, 3}};
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  const std::vector<row> rows = {
      {"upper minority", {vocab, item("Docker"), item("install it"), item("configure it")},
       {"1 [0,6) suggest Docker=>docker"}},
      {"a name never written in lower case is not counted",
       {tagged("P", "We install and configure."), item("Docker"), item("install it"), item("configure it")},
       {}},
      {"lower minority", {vocab, item("Install it"), item("Configure it"), item("build it")},
       {"3 [0,5) suggest build=>Build"}},
      {"a tie reports the lower-case items", {vocab, item("Install it"), item("build it")},
       {"2 [0,5) suggest build=>Build"}},
      {"first word with its colon is not counted", {vocab, item("Install: now"), item("build it"), item("test it")},
       {}},
      {"code opening is left out", {vocab, codeItem, item("Install it"), item("Build it")}, {}},
      {"other openings are left out", {vocab, item("\u201CQuoted\u201D"), item("2 items"), item("build it")}, {}},
      {"vocabulary only from editable P",
       {tagged("CAPTION", "docker here"), item("Docker"), item("install it")},
       {}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

TEST(ListCapitalizationTest, Chapter) {
  // Each list is judged alone: the first has two capitals against one, so "deploy" is reported,
  // and the second is lower case throughout. Pooled, two capitals would face three lower-case
  // openings.
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("P", "You can install, configure and deploy the service."),
      item("Install"),
      item("Configure"),
      item("deploy"),
      tagged("P", "Then:"),
      item("deploy", 0, true),
      item("install", 0, true),
  }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Pid, 3);
  EXPECT_FALSE(got[0].Fix);
  // Must stop the test when absent, because the next check dereferences it.
  ASSERT_TRUE(got[0].Suggest);
  EXPECT_EQ(got[0].Suggest->Replace, "Deploy");
}

}  // namespace
}  // namespace rules

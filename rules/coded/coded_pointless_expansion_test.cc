/*
 * Runs the rule by its id on small chapters built from a few shared paragraphs and compares the
 * findings as text. One test pins the metadata and the reason attached to a finding; the other is
 * a table of chapters, each changing one condition around the same definition. A wanted entry
 * gives the paragraph and the character range of the parentheses.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "cmos.acro.pointless-expansion";
// "(DNS)" starts at character 27 and ends before 32, which gives the "0 [27,32)" below. Editing
// this sentence moves those numbers.
const P kDef = tagged("P", "Ask the Domain Name System (DNS) first.");
const P kUse = tagged("P", "The DNS answers.");

TEST(PointlessExpansionTest, Meta) {
  Meta m = codedtest::metaOf(kID);
  EXPECT_EQ(m.Type, "document");
  EXPECT_EQ(m.Severity, "advice");
  EXPECT_EQ(m.Scope, "zoror");
  EXPECT_FALSE(m.Autofix);
  EXPECT_EQ(m.Message,
            "This acronym is defined but barely used. Drop the parenthetical and spell the term out where it recurs.");
  EXPECT_EQ(m.StyleRef, "CMOS 17 \u00A710.2\u201310.3");
  std::vector<Diagnostic> ds = codedtest::run(kID, codedtest::chapterOf({kDef}));
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0].Why,
            "An abbreviation is worth defining only when the term recurs \u2014 Chicago's line is roughly five uses.");
}

TEST(PointlessExpansionTest, DefinitionsUsedTooLittle) {
  P prot = tagged("P", "Run DNS now.");
  // Covers exactly the DNS in "Run DNS now.".
  prot.prot = {{4, 7}};
  P uneditable = tagged("P", "DNS table");
  uneditable.editable = false;
  struct row {
    const char* name;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  // The second and third rows hold the threshold from both sides, at counts of 2 and 3.
  const row rows[] = {
      {"no other use", {kDef}, {"0 [27,32)"}},
      {"one more use", {kDef, kUse}, {"0 [27,32)"}},
      {"two more uses", {kDef, kUse, kUse}, {}},
      {"used in code", {kDef, codedtest::code("dig DNS")}, {}},
      {"used in an uneditable paragraph", {kDef, uneditable}, {}},
      {"used in protected text", {kDef, prot}, {}},
      {"a definition in code is none", {codedtest::code("Domain Name System (DNS)")}, {}},
      {"not a definition", {tagged("P", "Domain Name (DNS) here.")}, {}},
  };
  for (const row& r : rows) EXPECT_EQ(codedtest::findings(kID, r.paras), r.want) << r.name;
}

}  // namespace
}  // namespace rules

/*
 * Checks the verb-number rule for "data" and "media" by handing its id and small chapters to the
 * shared codedtest helpers. A table sets paragraphs and a book decision against the findings
 * wanted, each written as paragraph number, code point span and replacement. Separate tests cover
 * the metadata and hits in protected text.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "cmos.consist.data-agreement";

std::vector<std::string> withBook(const std::string& book, const std::vector<P>& ps) {
  return codedtest::findingsWithOption(kID, "book-data-verb", book, ps);
}

TEST(DataAgreementTest, Meta) {
  Meta m = codedtest::metaOf(kID);
  EXPECT_EQ(m.Type, "document");
  EXPECT_EQ(m.Severity, "warning");
  EXPECT_EQ(m.Scope, "zoror");
  EXPECT_FALSE(m.Autofix);
  EXPECT_EQ(m.Message, "\"data\" takes one verb number per book: this chapter mixes \"data is\" with \"data are\".");
  EXPECT_EQ(m.StyleRef, "CMOS 17 \u00A75.14, \u00A75.250 (data)");
  // Two singular verbs outvote one plural, so the one finding is on "are". Check sets no Why; the
  // text expected below is the first sentence of the rule's Docs.
  std::vector<Diagnostic> ds =
      codedtest::run(kID, codedtest::chapterOf({tagged("P", "The data is here. The data is there. But data are not.")}));
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0].Why,
            "\"Data\" may be a mass noun with a singular verb or a plural, and Chicago accepts both \u2014 what it "
            "does not accept is a document that mixes them.");
}

TEST(DataAgreementTest, MinorityOrTheBookDecision) {
  const P is = tagged("P", "The data is ready.");  // verb at [9,11)
  const P are = tagged("P", "The data are ready.");
  struct row {
    const char* name;
    std::string book;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  // The metadata and heading rows start with two singular verbs, so a plural wrongly counted would
  // be the minority and show up. Without the exemption the coordinated row would count three
  // plurals against two singulars and report both "is". In the sentence-start row "shows" joins
  // the singulars, which makes the vote three to one.
  const row rows[] = {
      {"three to one", "", {is, is, is, are}, {"3 [9,12) suggest are=>is"}},
      {"two and two", "", {is, is, are, are}, {}},
      {"one form alone", "", {are, are}, {}},
      {"book plural", "plural", {is, is, is, are},
       {"0 [9,11) suggest is=>are", "1 [9,11) suggest is=>are", "2 [9,11) suggest is=>are"}},
      {"book plural, plural only", "plural", {are}, {}},
      {"book singular", "singular", {is, are, are}, {"1 [9,12) suggest are=>is", "2 [9,12) suggest are=>is"}},
      {"media votes with data", "", {tagged("P", "The media were ready."), is, is}, {"0 [10,14) suggest were=>was"}},
      {"coordinated modifiers", "",
       {is, is, tagged("P", "The 2021 and 2024 data have gaps; both data are fine; these two data are old.")}, {}},
      {"metadata never matches", "", {is, is, tagged("P", "The metadata are old.")}, {}},
      {"a sentence start counts", "", {is, is, tagged("P", "Data shows nothing; data have gaps.")},
       {"2 [25,29) suggest have=>has"}},
      {"headings are not counted", "", {is, is, tagged("H2", "Data are")}, {}},
  };
  for (const row& r : rows) EXPECT_EQ(withBook(r.book, r.paras), r.want) << r.name;
}

TEST(DataAgreementTest, ProtectedHitsDoNotVote) {
  P prot = tagged("P", "The data are ready.");
  // Only the noun at [4,8) is protected, not the verb, yet the whole hit drops out. Otherwise
  // "are" would lose two to one in the first check and go against the book's decision in the
  // second.
  prot.prot = {{4, 8}};
  const P is = tagged("P", "The data is ready.");
  EXPECT_TRUE(withBook("", {is, is, prot}).empty());
  EXPECT_TRUE(withBook("singular", {is, prot}).empty());
}

}  // namespace
}  // namespace rules

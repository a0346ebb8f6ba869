/*
 * Runs the acronym-expansion rule over small made-up chapters and compares its findings, written
 * out as text, with the expected lists. Each case builds its paragraphs, runs the rule by its ID
 * and gets back strings such as "0 [7,11)": the paragraph's number from zero, then a half-open
 * range of code points. An empty list means the rule stays silent.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.acronym-expansion";

// The copies are identical, so n alone decides whether the threshold is met: Check reports from
// the third paragraph on, so 3 copies give a finding and 2 give none.
std::vector<P> uses(const std::string& text, int n) {
  std::vector<P> ps;
  for (int i = 0; i < n; ++i) ps.push_back(tagged("P", text));
  return ps;
}

std::vector<std::string> found(std::vector<P> ps, const Profile* p = nullptr) {
  return codedtest::describeAll(codedtest::run(kID, codedtest::chapterOf(ps), p));
}

// The extra paragraph goes last, so the first use stays in paragraph 0, and an expansion or
// listing that comes after the third use must still silence the finding.
std::vector<P> with(std::vector<P> ps, P extra) {
  ps.push_back(std::move(extra));
  return ps;
}

TEST(AcronymExpansionTest, RepeatedAndNeverExpanded) {
  P inline_ = tagged("P", "Set ABCD here.");
  inline_.prot = {{4, 8}};
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  // The caption row holds because Check looks for a parenthesis before it tests the tag: a caption
  // can expand an acronym though its uses are not counted. CIVIL passes as a Roman numeral because
  // only its letters are tested, not their order.
  const std::vector<row> rows = {
      {"three paragraphs", uses("We use ABCD daily.", 3), {"0 [7,11)"}},
      {"two paragraphs", uses("We use ABCD daily.", 2), {}},
      {"three uses in one paragraph", uses("ABCD, ABCD and ABCD.", 1), {}},
      {"expanded after", with(uses("We use ABCD daily.", 3), tagged("P", "ABCD (A Big Cache Daemon) helps.")), {}},
      {"expanded in a caption", with(uses("We use ABCD daily.", 3), tagged("CAPTION", "Figure 1: (ABCD)")), {}},
      {"well known", uses("We use HTTP daily.", 3), {}},
      {"caps code word", uses("Run SELECT daily.", 3), {}},
      {"roman numerals", uses("In XIV and CIVIL.", 3), {}},
      {"plural does not match", uses("Our ABCDs run.", 3), {}},
      {"seven capitals do not match", uses("Our ABCDEFG runs.", 3), {}},
      {"in a listing", with(uses("We use ABCD daily.", 3), codedtest::code("ABCD --run")), {}},
      {"in inline code", with(uses("We use ABCD daily.", 3), inline_), {}},
      {"inside a placeholder", uses("Type <ABCD name> here.", 3), {}},
      {"only P paragraphs count",
       {tagged("P", "ABCD one."), tagged("INFOBOX", "ABCD two."), tagged("CAPTION", "ABCD three."),
        tagged("P", "ABCD four.")},
       {}},
  };
  for (const row& r : rows) EXPECT_EQ(found(r.ps), r.want) << r.name;
}

// Capitals that spell a word the prose writes in lower or title case are
// that word shouted or set as a title; capitals that the chapter's code or
// links write in lower case name a program. Neither is expanded; an
// acronym of the same shape without such words still is.
TEST(AcronymExpansionTest, ShoutedWordsAndNamesOfPrograms) {
  P link = tagged("P", "See www.zorp.org for more.");
  link.prot = {{4, 16}};
  // Here the protected word is "zorpq", which is looked up whole and so does not exempt ZORP.
  P word = tagged("P", "The zorpq field");
  word.prot = {{4, 9}};
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  // An underscore does join, so "zorp_x" yields no word at all and ZORP is still reported.
  const std::vector<row> rows = {
      {"a box title in capitals",
       with(uses("WIDGET POLICY: the fields.", 3), tagged("P", "Every Widget follows the policy.")), {}},
      {"the word only in capitals", uses("WIDGET POLICY: the fields.", 3), {"0 [0,6)", "0 [7,13)"}},
      {"shouted in one sentence",
       with(uses("You must NEVER do this.", 3), tagged("P", "It never ends.")), {}},
      {"a program's name in code", with(uses("Boot ZORP from the menu.", 3), codedtest::code("zorp-install")), {}},
      {"a project's name in a link", with(uses("Boot ZORP from the menu.", 3), link), {}},
      {"only a longer word in code", with(uses("Boot ZORP from the menu.", 3), word), {"0 [5,9)"}},
      {"the word in an identifier", with(uses("Boot ZORP from the menu.", 3), tagged("P", "Set zorp_x now.")),
       {"0 [5,9)"}},
  };
  for (const row& r : rows) EXPECT_EQ(found(r.ps), r.want) << r.name;
}

TEST(AcronymExpansionTest, KnownAcronymsFromTheProfile) {
  Profile p = DefaultProfile();
  // The stray blanks and lower case are deliberate: entries are trimmed and compared without
  // regard to case.
  p.Options["acronyms-known"] = " kpi , abcd";
  EXPECT_EQ(found(uses("We use ABCD and KPI daily.", 3), &p), std::vector<std::string>{});
  p.Options["acronyms-known"] = "KPI";
  EXPECT_EQ(found(uses("We use ABCD daily.", 3), &p), std::vector<std::string>{"0 [7,11)"});
}

TEST(AcronymExpansionTest, Chapter) {
  // The first ZRQ starts at code point 20 but at byte 21, as "é" takes two bytes. QOS has only two
  // plain uses, and its third, before a parenthesis, marks it expanded.
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Caching"),
      tagged("P", "Caf\u00E9 owners use the ZRQ and the QOS."),
      tagged("P", "The ZRQ keeps the QOS warm."),
      tagged("P", "Without the ZRQ nothing works, QOS (quality of service) aside."),
  }));
  EXPECT_EQ(codedtest::describeAll(got), (std::vector<std::string>{"1 [20,23)"}));
  ASSERT_EQ(got.size(), 1u);
  // Check sets only the paragraph and the span, so the severity seen here is filled in after it
  // returns.
  EXPECT_EQ(got[0].Severity, "advice");
}

}  // namespace
}  // namespace rules

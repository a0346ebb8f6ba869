#include <gtest/gtest.h>

#include "chapter/testing.h"
#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using chapter::testchapter::Tagged;
using codedtest::registered;
using codedtest::found;
using codedtest::run;
using codedtest::shown;

std::vector<std::string> on(std::string_view id, const std::string& text, std::string tag = "P") {
  chapter::Chapter ch = Tagged({{std::move(tag), text}});
  return found(ch, run(id, ch));
}

// As `on`, telling a fix ("=>") from a suggestion ("?>").
std::vector<std::string> shownOn(std::string_view id, const std::string& text) {
  chapter::Chapter ch = Tagged({{"P", text}});
  return shown(ch, run(id, ch));
}

TEST(ThousandsCommaTest, Table) {
  struct row {
    std::string text;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"We have 12345 users.", {"12345=>12,345"}},
      {"It cost 1234567.89 in all.", {"1234567=>1,234,567"}},
      {"Pi is 3.14159 and 12345% and x12345 and 12,345.", {}},
      {"Pages 12345-12400 and -12345.", {}},
      {"Use port 12345, error code: 500000 and build #123456.", {}},
      {"Sizes 65536 and 1048576 and 4294967296 and 18446744073709551616.", {}},
      {"Limits 2147483647, 4294967295 and 9223372036854775807.", {}},
      {"Only 1234 of them.", {}},
      // Numerals that are identifiers.
      {"Mail it to Redmond, WA 98052 today.", {}},
      {"The account 00012345 is closed.", {}},
      {"Quote ZIP 98052, ISBN 9780226287058, order 123456 and commit 1234567.", {}},
      {"See ticket 45678 and case 45678 and invoice: 45678.", {}},
      // A group of digits after another is a grouped code.
      {"Call 07700 900123 or 020 79460958 after six.", {}},
      {"About 2147483648 bytes and 65537 more.", {"65537=>65,537"}},
  };
  for (const row& r : rows) EXPECT_EQ(on("cmos.mech.thousands-comma", r.text), r.want) << r.text;
  chapter::Chapter ch = Tagged({{"P", "A 12345 b"}, {"P", "A 12345 b"}, {"CODE", "12345 x"}});
  ch.Paragraphs[0].Cell = chapter::Cell{2, 1, false};
  ch.Paragraphs[1].Protected = {{2, 7}};
  EXPECT_TRUE(run("cmos.mech.thousands-comma", ch).empty());
}

// The comma is applied only where the text shows that the numeral counts
// something; numerals that are names get nothing at all.
TEST(ThousandsCommaTest, EvidenceOfAQuantity) {
  struct row {
    std::string text;
    std::vector<std::string> want;  // shown: "=>" a fix, "?>" a suggestion
  };
  const row rows[] = {
      {"We served 12345 readers.", {"12345=>12,345"}},
      {"It cost $1234567 in all.", {"1234567=>1,234,567"}},
      {"It cost 1234567.89 in all.", {"1234567=>1,234,567"}},
      {"We expect about 250000.", {"250000=>250,000"}},
      {"It grew to more than 250000.", {"250000=>250,000"}},
      // No word of counting: the numeral may be a name.
      {"The total was 12345.", {"12345?>12,345"}},
      {"Numbers 12345 and 67890.", {"12345?>12,345", "67890?>67,890"}},
      {"The job 98765 exited and 12345 failed.", {"12345?>12,345"}},
      {"In 12345 Tokens were sold.", {"12345?>12,345"}},
      {"It rose to 123456789012345 units.", {"123456789012345?>123,456,789,012,345"}},
      // Numbers that are names.
      {"The file mode is 100644 for a blob and 100755 for a script.", {}},
      {"See ISO/IEC 10646 and ISO 80000 and DIN 66001 for the repertoire.", {}},
      {"The ISBN is 9780262033848 in the index, or 0262033844 in print.", {}},
      {"It cites 9780262033848 in the index.", {}},
      {"Its DOI is 10.1145/3290605 in the index.", {}},
      {"The process 12345 exited and its hash 98765 was kept.", {}},
      {"See page 12345 of it, or pp. 23456 and No. 34567 of them.", {}},
      {"Set width=\"12345\" and height='23456' and depth=34567 on it.", {}},
      {"The value {12345} and {x: 23456 items} are placeholders.", {}},
      {"Mail user@12345 or @23456 now.", {}},
      {"Read [12345] and line file.c:23456 and 34567_x now.", {}},
      {"Pages 12345\u201312350 cover it.", {}},
      {"The user 12345 logged in and row 23456 holds it; bug 34567 is open.", {}},
      // Section, rule and code numbers, and the numerals of their runs.
      {"Sections 65001.3 and 65001.35 apply, and so do Rules 10100 to 10450.", {}},
      {"See \u00A7 65001 and \u00A7\u00A7 65002\u201365010 of the code.", {}},
      {"Lines 12000, 12400 and 13000 changed.", {}},
      // A year run into a DOI, a version run on: names.
      {"It appeared in 201210.1016/j.abc.2012.01.001 last year.", {}},
      {"Build 2.0 and release 123456.1.2 ship.", {}},
      // Model and part numbers: after a name, or naming a thing.
      {"The Zilog 80000 series never shipped, nor did Cray 12345.", {}},
      {"Zilog 80000 was late.", {}},
      {"The 68000 series and an 80486 processor ran it.", {}},
      // A plural of such a noun or a singular noun proves no count; a
      // plural or a unit otherwise does.
      {"Motorola sold 68000 chips and 12345 user accounts.", {"68000?>68,000", "12345?>12,345"}},
      {"About 12345 people came; the trucks carried 12500 kg.", {"12345=>12,345", "12500=>12,500"}},
      // Decimals alone prove no amount; a currency sign or a word of cost does.
      {"The value 123456.75 is stored.", {"123456?>123,456"}},
      {"She paid $123456.50 for it.", {"123456=>123,456"}},
  };
  for (const row& r : rows) EXPECT_EQ(shownOn("cmos.mech.thousands-comma", r.text), r.want) << r.text;
}

TEST(PrefixHyphensTest, Table) {
  struct row {
    std::string text;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"Use non Windows environments.", {"non Windows=>non-Windows"}},
      {"In the pre 2020 era and the post 1990s boom.", {"pre 2020=>pre-2020", "post 1990s=>post-1990s"}},
      {"Old (pre 2020) builds differ.", {"pre 2020=>pre-2020"}},
      {"Deploy multi Region.", {"multi Region=>multi-Region"}},
      {"Say anti The and Non Windows.", {}},
      {"Re-use it; RE-USE it; re-uses; co-exists.", {"Re-use=>Reuse", "RE-USE=>Reuse", "co-exists=>coexists"}},
      // A noun and a year.
      {"Read the blog post 2023 edition.", {}},
      {"A new post 2023 appeared.", {}},
  };
  for (const row& r : rows) EXPECT_EQ(on("cmos.mech.prefix-hyphens", r.text), r.want) << r.text;
  // Open forms come before closed forms within a paragraph.
  chapter::Chapter both = Tagged({{"P", "Re-run the non Linux job."}});
  EXPECT_EQ(found(both, registered("cmos.mech.prefix-hyphens")->Check(both)),
            (std::vector<std::string>{"non Linux=>non-Linux", "Re-run=>Rerun"}));
  chapter::Chapter ch = Tagged({{"P", "Use non Windows."}});
  ch.Paragraphs[0].Protected = {{4, 15}};
  EXPECT_TRUE(registered("cmos.mech.prefix-hyphens")->Check(ch).empty());
}

TEST(PovMixTest, Table) {
  struct row {
    std::string tag, text;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"P", "I think we should go.", {"we=>"}},
      {"P", "We tried it and it helped me.", {"me=>"}},
      {"P", "The I/O path serves our users.", {}},
      {"P", "The US team and I agree.", {}},
      {"CAPTION", "I think we should go.", {}},
      {"P", "My notes and our notes.", {"our=>"}},
      // "I.e." is the abbreviation, not the pronoun.
      {"P", "I.e., we point it at the server.", {}},
      {"P", "That is, i.e., we point it at my server.", {"my=>"}},
      {"P", "I.E. we point it there.", {}},
  };
  for (const row& r : rows) EXPECT_EQ(on("tovrel.voice.pov-mix", r.text, r.tag), r.want) << r.text;
  chapter::Chapter ch = Tagged({{"P", "Set I to zero; we wait."}});
  ch.Paragraphs[0].Protected = {{4, 5}};
  EXPECT_TRUE(run("tovrel.voice.pov-mix", ch).empty());
}

TEST(NumberRulesTest, Metadata) {
  struct row {
    std::string id;
    bool autofix;
  };
  for (const row& r : {row{"cmos.mech.thousands-comma", true}, row{"cmos.mech.prefix-hyphens", true},
                       row{"tovrel.voice.pov-mix", false}}) {
    std::unique_ptr<Rule> rule = registered(r.id);
    Meta m = rule->Meta();
    EXPECT_EQ(m.ID, r.id);
    EXPECT_EQ(m.Type, "paragraph");
    EXPECT_EQ(m.Severity, "warning");
    EXPECT_EQ(m.Scope, "zoror");
    EXPECT_EQ(m.Autofix, r.autofix) << r.id;
    EXPECT_FALSE(IsDocumentScoped(*rule));
    EXPECT_FALSE(IsProtectedAware(*rule));
  }
  std::vector<Diagnostic> d = run("cmos.mech.thousands-comma", Tagged({{"P", "Now 12345 of them."}}));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].Why, "US style groups digits in threes with commas.");
}

}  // namespace
}  // namespace rules

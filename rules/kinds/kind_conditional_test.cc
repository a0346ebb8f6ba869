/*
 * Feeds small YAML rule bodies through the rule file parser and the rule compiler, runs the
 * resulting rule over a chapter made from a few strings, and compares the findings as text. The
 * table tests share one path: a case's body is built into a rule, its texts become paragraphs, and
 * each finding is flattened to one string for an exact, ordered comparison. Two tests leave that
 * path: one runs the rule inside a set, to see what survives of a finding in a heading, and one
 * reads the error message of a failed build.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "chapter/chapter.h"
#include "chapter/testing.h"
#include "rules/internal/rulefile.h"
#include "rules/rule.h"
#include "rules/set.h"

namespace {

using chapter::testchapter::Para;
using chapter::testchapter::Prose;

// The acronym patterns of the house first-use and re-expansion rules: a
// definition is "Long Form (LF)" or "LF (Long form"; a use is the bare
// capitals.
const std::string kFirstUse =
    "first: '(?:\\(|\\b)([A-Z]{2,8})s?(?:\\)|\\s*\\([A-Z][a-z])'\n"
    "then: '(?:^|[^\\w./-])([A-Z]{2,8})s?(?:[^\\w./-]|$)'\n";
// The parentheses stand outside group 1, so a finding covers them while the token does not:
// "(LFs)" is reported as five characters but compared as "LF". The use pattern has to be there
// because construction refuses an empty one, although a use yields no finding in this mode.
const std::string kReExpansion =
    "first: '\\(([A-Z]{2,8})s?\\)'\n"
    "then: '\\b([A-Z]{2,8})s?\\b'\n"
    "mode: redefinition\n";

// Puts a fixed header before the case's own keys, so a case writes just its patterns and options.
// The id set here is the one that opens the messages expected in ConstructionErrors. A parse error
// and a compile error come back the same way.
base::Result<std::unique_ptr<rules::Rule>> build(const std::string& body) {
  std::string yaml =
      "id: tovrel.test.conditional\ntype: conditional\nmessage: Expand it.\n"
      "styleRef: House\ndocs: Test rule.\n" +
      body;
  base::Result<rules::ruleFile> f = rules::parseRuleFile(yaml);
  if (!f.ok()) return f.error();
  return rules::compileRule(*f);
}

// Gives "3 [4,7) Expand it. (XYZ)": paragraph id, half-open span, message. The suffix for a fix
// means that an expected string without it also asserts that no fix was offered.
std::string describe(const rules::Diagnostic& d) {
  std::string s = base::Sprintf("%d [%d,%d) %s", d.Pid, d.Span.Start, d.Span.End, d.Message);
  if (d.Fix) s += " fix";
  return s;
}

std::vector<std::string> describeAll(const std::vector<rules::Diagnostic>& ds) {
  std::vector<std::string> out;
  for (const rules::Diagnostic& d : ds) out.push_back(describe(d));
  return out;
}

// A failed build is recorded with EXPECT_TRUE, since the ASSERT macros need a function returning
// void. The placeholder result then keeps a case that expects no findings from matching by
// accident.
std::vector<std::string> run(const std::string& body, const chapter::Chapter& ch) {
  base::Result<std::unique_ptr<rules::Rule>> r = build(body);
  EXPECT_TRUE(r.ok()) << r.error().message();
  if (!r.ok()) return {"build failed"};
  return describeAll((*r)->Check(ch));
}

// The number that opens a string in `want` is the index of its paragraph in `texts`, and `want`
// follows the order in which the rule reports.
struct condCase {
  const char* name;
  std::string body;
  std::vector<std::string> texts;
  std::vector<std::string> want;
};

// Spans of uses come from group 1, so "Two VMs here." gives [4,6) and leaves out the plural "s". A
// later definition does not withdraw an earlier finding. With ignorecase the patterns match either
// case, but tokens are still compared exactly: "DEF beta" defines "beta", so "Beta" at [25,29) is
// reported while the last "beta" is silent.
TEST(Conditional, UseBeforeDefinition) {
  const std::vector<condCase> cases = {
      {"reported once, at the first use no definition covers",
       kFirstUse,
       {"Intro.", "More.", "Then.", "The XYZ grows.", "The XYZ again.",
        "Xtra Yield Zone (XYZ) is defined.", "Later XYZ."},
       {"3 [4,7) Expand it. (XYZ)"}},
      {"a definition first makes every use silent",
       kFirstUse,
       {"Xtra Yield Zone (XYZ) first.", "The XYZ is fine."},
       {}},
      {"the token is group 1: a plural use counts as the singular",
       kFirstUse,
       {"Two VMs here.", "Virtual machine (VM) later.", "One VM."},
       {"0 [4,6) Expand it. (VM)"}},
      {"a use inside a placeholder is ignored; a later bare use is reported",
       kFirstUse,
       {"Type <ABC> here.", "Then ABC matters."},
       {"1 [5,8) Expand it. (ABC)"}},
      {"a definition inside a placeholder does not define",
       kFirstUse,
       {"Write <Long Form (LF)> here.", "Then LF matters."},
       {"1 [5,7) Expand it. (LF)"}},
      {"initials after a surname in a reference and a quoted section name are no uses",
       kFirstUse,
       {"Smith JD, Jones AB. Nets. 2019.", "Knuth, DE. Sorting.", "See the \"RUN MODE\" section.",
        "Ask JD about the RUN mode."},
       {"3 [4,6) Expand it. (JD)", "3 [17,20) Expand it. (RUN)"}},
      {"a four-digit number is a reference's year only where a reference sets it",
       kFirstUse,
       {"Call Smith JD, then port 2049.", "Ask Jones AB; Nets (1998)."},
       {"0 [11,13) Expand it. (JD)"}},
      {"a common word in capitals for stress and a title in capitals are no uses",
       kFirstUse,
       {"NEVER run it as root.", "THE GRAND TOUR BEGINS", "Then the TLB fills."},
       {"2 [9,12) Expand it. (TLB)"}},
      {"a run of capitals for stress is no row of acronyms; a row of acronyms is",
       kFirstUse,
       {"Before you start, READ THE MANUAL first.", "THIS IS NOT A DRILL, so leave now.",
        "The NASA team met the ESA team."},
       {"2 [4,8) Expand it. (NASA)", "2 [22,25) Expand it. (ESA)"}},
      {"a pronoun or a verb in capitals is stress; other short capitals are acronyms",
       kFirstUse,
       {"But in HER mind it was so.", "LET something be done, said YOU.", "The WHO and the RAM count."},
       {"2 [4,7) Expand it. (WHO)", "2 [16,19) Expand it. (RAM)"}},
      {"a sentence that spells the capitals out defines them; words of three letters do not",
       kFirstUse,
       {"A translation lookaside buffer caches pages, and each TLB entry maps one.", "The TLB is small.",
        "The DNS does not support it."},
       {"2 [4,7) Expand it. (DNS)"}},
      {"the exempt list is compared with case",
       kFirstUse + "exempt: ['ABC', 'Def']\n",
       {"ABC and DEF here."},
       {"0 [8,11) Expand it. (DEF)"}},
      {"empty paragraphs are passed over; no fix, ever",
       kFirstUse,
       {"", "QRS here."},
       {"1 [0,3) Expand it. (QRS)"}},
      {"ignorecase puts (?i) before both patterns",
       "first: 'def (\\w+)'\nthen: 'use (\\w+)'\nignorecase: true\n",
       {"USE alpha. DEF beta. use Beta. Use beta."},
       {"0 [4,9) Expand it. (alpha)", "0 [25,29) Expand it. (Beta)"}},
  };
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed name tells which one
  // failed.
  for (const condCase& c : cases) {
    EXPECT_EQ(run(c.body, Prose(c.texts)), c.want) << c.name;
  }
}

TEST(Conditional, DefinitionAndUseAtOnePlaceTakeTheDefinitionFirst) {
  // The use pattern matches the acronym inside its own definition, at the
  // same code point: the definition counts first, so no finding.
  const std::string body = "first: '\\b([A-Z]{2,8}) \\([a-z ]+\\)'\nthen: '\\b([A-Z]{2,8})\\b'\n";
  // This definition pattern begins at the letters, not at a parenthesis, so its match [0,11) and
  // the use [0,3) tie at 0. The order then rests on definitions being collected first and on the
  // sort being stable.
  EXPECT_EQ(run(body, Prose({"ABC (a b c) is here.", "ABC again."})), std::vector<std::string>{});
}

// The first "(LF)" stores the token and later ones are reported on the whole match: in "Again long
// form (LF)." that is [16,20), parentheses included. An exempt token is passed over before it can
// be stored, so its repeat finds nothing to clash with.
TEST(Conditional, Redefinition) {
  const std::vector<condCase> cases = {
      {"the first definition is silent; every repeat is reported on the whole match",
       kReExpansion,
       {"Long form (LF) here.", "Uses of LF never count.", "Again long form (LF).",
        "And (LFs) once more."},
       {"2 [16,20) Expand it. (LF was already expanded)",
        "3 [4,9) Expand it. (LF was already expanded)"}},
      {"exempt tokens are never reported",
       kReExpansion + "exempt: ['LF']\n",
       {"(LF) and (LF)."},
       {}},
      {"uses before a definition are not this mode's business",
       kReExpansion,
       {"ZZ first.", "(ZZ) then."},
       {}},
  };
  for (const condCase& c : cases) {
    EXPECT_EQ(run(c.body, Prose(c.texts)), c.want) << c.name;
  }
}

// Were the heading skipped by the rule itself, "XYZ" in paragraph 1 would become the first use and
// a second finding would appear.
TEST(Conditional, AFirstUseInAHeadingUsesUpTheReport) {
  // The use in the heading is this token's one report; the run then drops
  // it (the rule reports on prose), and the later body uses stay silent.
  base::Result<std::unique_ptr<rules::Rule>> r = build(kFirstUse);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_TRUE(rules::IsDocumentScoped(**r));
  chapter::Chapter ch;
  ch.Paragraphs = {Para(0, "Working with XYZ", "H2"), Para(1, "The XYZ grows."),
                   Para(2, "And QQ too.")};
  // The list is filled by push_back because a unique_ptr can't be copied out of an initializer
  // list. The move empties the result, so the rule is inspected before this point.
  std::vector<std::unique_ptr<rules::Rule>> rs;
  rs.push_back(std::move(r).value());
  rules::Set set(std::move(rs), rules::Profile{});
  std::vector<rules::Diagnostic> ds = set.Run(ch);
  // Stops the test on a wrong count, since ds[0] is read next and must exist.
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0].Pid, 2);
  EXPECT_EQ(ds[0].Message, "Expand it. (QQ)");
}

// The cases follow the order of the checks: both patterns present, `first` compiles, `then`
// compiles, mode known. With "(x" and "(y" both broken, the error names "(x". The mode is compared
// with case, so "Redefinition" is refused.
TEST(Conditional, ConstructionErrors) {
  const std::string id = "rule tovrel.test.conditional: ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"then: 'x'\n", id + "conditional needs first and then patterns"},
      {"first: 'x'\n", id + "conditional needs first and then patterns"},
      {"first: '(x'\nthen: '(y'\n", id + "bad pattern \"(x\": error parsing regexp: missing ): \"(x\""},
      {"first: 'x'\nthen: '(y'\n", id + "bad pattern \"(y\": error parsing regexp: missing ): \"(y\""},
      {"first: 'x'\nthen: 'y'\nmode: Redefinition\n",
       id + "conditional mode must be use-before-definition or redefinition"},
      {"first: 'x'\nthen: 'y'\nmode: use-before-definition\n", ""},
  };
  for (const auto& [body, want] : cases) {
    base::Result<std::unique_ptr<rules::Rule>> r = build(body);
    // Success is mapped to an empty string, which is what the last case wants; a build that
    // wrongly succeeds therefore differs from its expected message.
    EXPECT_EQ(r.ok() ? std::string() : r.error().message(), want) << body;
  }
}

}  // namespace

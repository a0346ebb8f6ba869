/*
 * Builds capitalization rules from small YAML bodies, runs them over hand-made chapters and
 * compares the findings, printed as strings, with the expected ones. A rule goes from body text
 * through build and mustBuild to check, which calls the rule directly; the vocab tests also send
 * it through a rules::Set, since a run changes what that mode reports. Most tests are tables of
 * cases that share one rule object, so they also show that judging one chapter leaves nothing
 * behind for the next. The last test covers the bodies that must fail to build and the exact error
 * text of each.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "chapter/chapter.h"
#include "chapter/testing.h"
#include "rules/internal/rulefile.h"
#include "rules/profile.h"
#include "rules/set.h"
#include "rules/rule.h"

namespace {

using chapter::testchapter::Para;
using chapter::testchapter::Prose;
using chapter::testchapter::Tagged;

// Puts `body` after a fixed header that sets id, type, message, styleRef and docs, so a test
// writes only the keys of its mode. The body's keys must start at column zero, as they join the
// header's top level. An error from parsing or from compiling comes back to the caller.
base::Result<std::unique_ptr<rules::Rule>> build(const std::string& body) {
  std::string yaml =
      "id: tovrel.test.caps\ntype: capitalization\nmessage: Casing.\n"
      "styleRef: House\ndocs: Test rule.\n" +
      body;
  base::Result<rules::ruleFile> f = rules::parseRuleFile(yaml);
  if (!f.ok()) return f.error();
  return rules::compileRule(*f);
}

// For bodies that ought to build. A failure is recorded with its message and gives null, so a
// caller that dereferences the rule must first stop on null; check and runOne accept null.
std::unique_ptr<rules::Rule> mustBuild(const std::string& body) {
  base::Result<std::unique_ptr<rules::Rule>> r = build(body);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? std::move(r).value() : nullptr;
}

// Turns each finding into one line: paragraph id, half-open span, message and, when there is one,
// the fix. Comparing these strings tests all of that at once, and the order of the findings too.
std::vector<std::string> describe(const std::vector<rules::Diagnostic>& ds) {
  std::vector<std::string> out;
  for (const rules::Diagnostic& d : ds) {
    // Span offsets count code points from zero: in "Été: we set the Policies." the word prints as
    // [16,24), though its bytes start at 18 because each É or é takes two.
    std::string s = base::Sprintf("%d [%d,%d) %s", d.Pid, d.Span.Start, d.Span.End, d.Message);
    if (d.Fix) s += " fix " + d.Fix->Find + "=>" + d.Fix->Replace;
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> check(const rules::Rule* r, const chapter::Chapter& ch) {
  // A rule that did not build yields a line no case expects, so even a case that wants no findings
  // fails instead of passing or crashing.
  if (r == nullptr) return {"build failed"};
  return describe(r->Check(ch));
}

// ---------------------------------------------------------------------------
// features

const std::string kFeatures =
    "mode: features\n"
    "tokens: [crawler, ' Job ', key, policy, branch, function, release]\n"
    "vocab: [Azure Functions]\n";

// One paragraph judged in a chapter of its own. An empty `want` means that the rule must stay
// silent.
struct featureCase {
  const char* name;
  chapter::Paragraph p;
  std::vector<std::string> want;
};

// No list detail is filled in, so these cases depend only on the paragraph being a list item.
chapter::Paragraph listItem(std::string text) {
  chapter::Paragraph p = Para(0, std::move(text));
  p.List = chapter::ListInfo{};
  return p;
}

// `bold` is half-open like the spans of findings. With "Policies" at [11,19), bold {15,22} shares
// four letters with it and exempts it, while {19,23} starts just where the word ends and does not.
chapter::Paragraph withBold(std::string text, chapter::Span bold) {
  chapter::Paragraph p = Para(0, std::move(text));
  p.Bold = {bold};
  return p;
}

chapter::Paragraph inCell(std::string text) {
  chapter::Paragraph p = Para(0, std::move(text));
  p.Cell = chapter::Cell{1, 1, false};
  return p;
}

TEST(CapitalizationFeatures, FeatureNounsUsedAsCommonNouns) {
  // Offsets can be counted by hand: in "We run Glue Crawlers daily." the capital C is character 12
  // and the word has eight letters, hence [12,20). The fix covers the matched word alone, never
  // the product name before it.
  const std::vector<featureCase> cases = {
      {"a sentence start in prose is not judged", Para(0, "Crawlers discover tables.  Crawlers agree!"),
       {}},
      {"a list item's start is a sentence start too", listItem("Crawlers discover tables."), {}},
      {"a list item's later words are judged", listItem("Run the Crawlers."),
       {R"(0 [8,16) Casing. (found "Crawlers") fix Crawlers=>crawlers)"}},
      {"a capitalized word after the match makes it part of a name",
       Para(0, "Open the Jobs Browser now."), {}},
      {"a digit or # after the match makes it a label",
       Para(0, "See the Release 2 notes and the Release #4 notes."), {}},
      {"a listed product before the match does not protect it", Para(0, "We run Glue Crawlers daily."),
       {R"(0 [12,20) Casing. (found "Crawlers") fix Crawlers=>crawlers)"}},
      {"any other capitalized word before the match does", Para(0, "We run Data Crawlers daily."), {}},
      {"an ordinary lead word before the match does not", Para(0, "Using Policies is easy."),
       {R"(0 [6,14) Casing. (found "Policies") fix Policies=>policies)"}},
      {"plurals are mechanical: key gives Keies, so Keys is never matched",
       Para(0, "We rotate the Keys and the Keies."),
       {R"(0 [27,32) Casing. (found "Keies") fix Keies=>keies)"}},
      {"plurals in -ies and -es", Para(0, "We set the Policies and the Branches now."),
       {R"(0 [11,19) Casing. (found "Policies") fix Policies=>policies)",
        R"(0 [28,36) Casing. (found "Branches") fix Branches=>branches)"}},
      {"tokens are trimmed and lower-cased; the match is case-sensitive",
       Para(0, "We run the Job and the JOB and the job."),
       {R"(0 [11,14) Casing. (found "Job") fix Job=>job)"}},
      {"a match inside a listed branded name is exempt", Para(0, "We use Azure Functions today."), {}},
      {"outside the branded name the product before it counts for nothing",
       Para(0, "We use Azure Function today."),
       {R"(0 [13,21) Casing. (found "Function") fix Function=>function)"}},
      {"a match overlapping bold text is an interface label",
       withBold("We set the Policies now.", {15, 22}), {}},
      {"bold text that only touches the match does not", withBold("We set the Policies now.", {19, 23}),
       {R"(0 [11,19) Casing. (found "Policies") fix Policies=>policies)"}},
      {"captions are never judged", Para(0, "We set the Policies now.", "CAPTION"), {}},
      {"table cells are never judged", inCell("We set the Policies now."), {}},
      {"spans count code points", Para(0, "\u00c9t\u00e9: we set the Policies."),
       {R"(0 [16,24) Casing. (found "Policies") fix Policies=>policies)"}},      {"the first word of a title after its numbered label keeps its capital",
       Para(0, "Listing 4-3: Functions with ownership"), {}},
      {"a word the paragraph quotes alone is a name there",
       Para(0, "Its Release file (see the \"Release\" files) holds it."), {}},
      {"unquoted it is a common noun", Para(0, "Its Release file (see the other files)."),
       {R"(0 [4,11) Casing. (found "Release") fix Release=>release)"}},
  };
  std::unique_ptr<rules::Rule> r = mustBuild(kFeatures);
  for (const featureCase& c : cases) {
    // A fresh chapter for each case keeps a name or quotation in one paragraph from excusing a
    // word in another.
    chapter::Chapter ch;
    ch.Paragraphs = {c.p};
    EXPECT_EQ(check(r.get(), ch), c.want) << c.name;
  }
}

// A name the chapter gives in full with an article ("the Debian Policy")
// may be cut short to its last word ("the Policy") anywhere in the
// chapter; a product's feature noun, or a word that the full name does not
// end with, stays a common noun.
TEST(CapitalizationFeatures, AChaptersNameCutShortKeepsItsCapital) {
  // Here each text becomes a paragraph of the same chapter, numbered from 0, because the exemption
  // depends on what other paragraphs say.
  struct chapterCase {
    const char* name;
    std::vector<std::string> texts;
    std::vector<std::string> want;
  };
  // The case with the short form first matters most: "The Policy" in paragraph 0 is excused by
  // "the Debian Policy" in paragraph 1, so names must be gathered from the whole chapter before
  // any paragraph is judged.
  const std::vector<chapterCase> cases = {
      {"the short form after the full name",
       {"It follows the Debian Policy closely.", "The Policy is large, and this Policy evolves."}, {}},
      {"the short form before it", {"The Policy is large.", "It follows the Debian Policy."}, {}},
      {"no full name in the chapter", {"The Policy is large.", "It follows the policy."},
       {R"(0 [4,10) Casing. (found "Policy") fix Policy=>policy)"}},
      {"a product's feature noun", {"It reads the Glue Crawler.", "The Crawler runs nightly."},
       {R"(0 [18,25) Casing. (found "Crawler") fix Crawler=>crawler)",
        R"(1 [4,11) Casing. (found "Crawler") fix Crawler=>crawler)"}},
      {"a full name that goes on past the word", {"Open the Debian Policy Manual.", "The Policy is large."},
       {R"(1 [4,10) Casing. (found "Policy") fix Policy=>policy)"}},
      {"another word of the name", {"It follows the Debian Policy.", "The Branch is old."},
       {R"(1 [4,10) Casing. (found "Branch") fix Branch=>branch)"}},
  };
  std::unique_ptr<rules::Rule> r = mustBuild(kFeatures);
  for (const chapterCase& c : cases) EXPECT_EQ(check(r.get(), Prose(c.texts)), c.want) << c.name;
}

// ---------------------------------------------------------------------------
// vocab

// Through a run, as lint gives them: a name in lower case counts only in a
// chapter that writes it as listed.
std::vector<std::string> runOne(std::unique_ptr<rules::Rule> r, const chapter::Chapter& ch) {
  if (r == nullptr) return {"build failed"};
  // The set takes ownership of its rules, and a unique_ptr cannot be copied out of a braced list,
  // so the vector is filled by moving.
  std::vector<std::unique_ptr<rules::Rule>> one;
  one.push_back(std::move(r));
  rules::Set s(std::move(one), rules::DefaultProfile());
  std::vector<rules::Diagnostic> ds = s.Run(ch);
  // Drops whatever stands before "Write", so the expected strings hold only the casing advice. Use
  // this helper only with rules whose messages contain that word: without it, find gives npos and
  // substr throws.
  for (rules::Diagnostic& d : ds) d.Message = d.Message.substr(d.Message.find("Write"));
  return describe(ds);
}

TEST(CapitalizationVocab, OneCorrectCasingPerName) {
  // "node.js" must yield nothing although Node.js is listed, since the chapter nowhere writes the
  // listed form. "mongodb" is reported because "MongoDB" stands later in the same sentence.
  chapter::Chapter ch = Tagged({{"P", "Use mongodb, Mongodb and MongoDB with node.js or Node-Red."}});
  EXPECT_EQ(runOne(mustBuild("mode: vocab\nvocab: [MongoDB, Node.js, Node]\n"), ch),
            (std::vector<std::string>{R"(0 [4,11) Write "MongoDB", not "mongodb".)",
                                      R"(0 [13,20) Write "MongoDB", not "Mongodb".)"}));
  // The message already names the right form, but a fix is attached only when the rule asks for
  // autofix.
  EXPECT_EQ(runOne(mustBuild("mode: vocab\nautofix: true\nvocab: [MongoDB]\n"), ch),
            (std::vector<std::string>{R"(0 [4,11) Write "MongoDB", not "mongodb". fix mongodb=>MongoDB)",
                                      R"(0 [13,20) Write "MongoDB", not "Mongodb". fix Mongodb=>MongoDB)"}));
  // Outside a run no chapter shows what a lower-case name means.
  EXPECT_EQ(check(mustBuild("mode: vocab\nvocab: [MongoDB]\n").get(), ch),
            (std::vector<std::string>{R"(0 [13,20) Casing. Write "MongoDB", not "Mongodb".)"}));
}

// ---------------------------------------------------------------------------
// sentence

TEST(CapitalizationSentence, HeadingsBelowTheTitleAreSentenceCase) {
  std::unique_ptr<rules::Rule> r = mustBuild("mode: sentence\nvocab: [MongoDB, Docker]\n");
  // Stops the test here on a failed build, as the next line dereferences the rule.
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(rules::IsDocumentScoped(*r));
  chapter::Chapter ch = Tagged({
      {"H1", "Setting Up Production Clusters"},   // 0: the title is never judged here
      {"H2", "Before The First Paragraph"},       // 1: front matter
      {"P", " \t "},                              // 2: blank prose does not count
      {"P", "Body text."},                        // 3: the first prose paragraph
      {"H2", "Setting Up The Cluster"},           // 4: one candidate only
      {"H2", "Setting Up Production Clusters"},   // 5
      {"H2", "Setting up production clusters"},   // 6
      {"H3", "Using MongoDB With Docker"},        // 7: proper words and minor words
      {"H2", "Two Words"},                        // 8: fewer than three words
      {"H2", "Release 2.0 Notes (Today)"},        // 9: non-letters skipped, punctuation trimmed
  });
  // Heading 5 has two capitalized candidates, Production and Clusters. Heading 9 also has two,
  // Notes and Today, once "2.0" is skipped and the brackets are trimmed. Heading 4 has only
  // Cluster and passes. The span is the whole heading: 30 and 25 characters.
  EXPECT_EQ(check(r.get(), ch), (std::vector<std::string>{"5 [0,30) Casing.", "9 [0,25) Casing."}));

  // A chapter without prose judges every heading but the H1.
  chapter::Chapter noProse = Tagged({{"H2", "Setting Up Production Clusters"}});
  EXPECT_EQ(check(r.get(), noProse), (std::vector<std::string>{"0 [0,30) Casing."}));
}

// ---------------------------------------------------------------------------
// title

TEST(CapitalizationTitle, TheFirstH1OfThreeWordsOrMore) {
  std::unique_ptr<rules::Rule> r = mustBuild("mode: title\nvocab: [MongoDB]\n");
  ASSERT_NE(r, nullptr);
  // The title mode is document scoped, unlike sentence and midprose, whose tests assert the
  // opposite.
  EXPECT_TRUE(rules::IsDocumentScoped(*r));
  struct titleCase {
    const char* name;
    chapter::Chapter ch;
    std::vector<std::string> want;
  };
  // Judging ends at the first H1 of three words or more, so a bad H1 after a good one is not
  // reported, while a two-word H1 does not use up the turn. In the first case the title is
  // paragraph 1, after the prose, and its 27 characters give [0,27).
  const std::vector<titleCase> cases = {
      {"a lower-case significant word", Tagged({{"P", "x"}, {"H1", "Working with data pipelines"}}),
       {"1 [0,27) Casing."}},
      {"headline case", Tagged({{"H1", "Working With Data Pipelines"}}), {}},
      {"an H1 of two words is passed over for the next",
       Tagged({{"H1", "Two Words"}, {"H1", "Working with data pipelines"}}), {"1 [0,27) Casing."}},
      {"only the first judged H1 counts",
       Tagged({{"H1", "Working With Data Pipelines"}, {"H1", "a second title in lower case"}}), {}},
      {"minor and proper words are not candidates", Tagged({{"H1", "Working with MongoDB"}}), {}},
      {"other headings are not titles", Tagged({{"H2", "working with data pipelines"}}), {}},
  };
  for (const titleCase& c : cases) EXPECT_EQ(check(r.get(), c.ch), c.want) << c.name;
}

// ---------------------------------------------------------------------------
// midprose

struct midCase {
  const char* name;
  std::vector<std::string> texts;
  std::vector<std::string> want;
};

// Both vocab entries are phrases: "New York" must stay unreported even when the chapter also
// writes "new york".
const std::string kMidprose = "mode: midprose\nvocab: [New York, Visual Studio]\n";

TEST(CapitalizationMidprose, CapitalizedRunsTheChapterWritesInLowerCase) {
  // The balance of uses decides: one "Virtual Machines" against one "virtual machines" is reported
  // at [10,26), but two capitalized uses against one in lower case make it a proper noun of the
  // chapter. Findings of this mode carry no fix.
  const std::vector<midCase> cases = {
      {"reported when the chapter writes the words in lower case",
       {"we deploy Virtual Machines here", "they run virtual machines daily"},
       {R"(0 [10,26) Casing. (found "Virtual Machines"))"}},
      {"not reported when it never does", {"we deploy Virtual Machines here"}, {}},
      {"a cited title is not reported",
       {"the chapter titled Virtual Machines explains", "they run virtual machines daily"}, {}},
      {"a sentence start is never matched",
       {"Virtual Machines are here.", "they run virtual machines daily"}, {}},
      {"a vocab phrase is not reported", {"we love New York often", "the new york office"}, {}},
      {"nor are words the chapter treats as proper nouns",
       {"we deploy Virtual Machines here", "they love Virtual Machines a lot",
        "they run virtual machines daily"},
       {}},
      {"a run that ends inside a word is not reported",
       {"we use Big Data\u00e9 here", "the big data team"}, {}},      {"a run after a capitalized word is the tail of a longer name",
       {"TOOL Debian Package Tracker lists them", "every package tracker entry"}, {}},
      {"a run after a word in lower case is judged",
       {"open the Package Tracker now", "every package tracker entry"},
       {R"(0 [9,24) Casing. (found "Package Tracker"))"}},
  };
  std::unique_ptr<rules::Rule> r = mustBuild(kMidprose);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(rules::IsDocumentScoped(*r));
  for (const midCase& c : cases) EXPECT_EQ(check(r.get(), Prose(c.texts)), c.want) << c.name;
}

// Guards any facts a rule may keep about a chapter between calls. The same object is edited
// between checks, so recognizing a chapter by its address alone would return outdated findings.
TEST(CapitalizationMidprose, AChapterChangedInPlaceIsNotServedItsOldFacts) {
  std::unique_ptr<rules::Rule> r = mustBuild(kMidprose);
  ASSERT_NE(r, nullptr);
  const std::vector<std::string> found = {R"(0 [10,26) Casing. (found "Virtual Machines"))"};
  chapter::Chapter ch = Prose({"we deploy Virtual Machines here", "they run virtual machines daily"});
  EXPECT_EQ(check(r.get(), ch), found);
  EXPECT_EQ(check(r.get(), ch), found);  // the same chapter again

  // The same object, now without the lower-case phrase.
  ch.Paragraphs[1].Text = "they run servers daily";
  // The object and its number of paragraphs are unchanged here; only the text differs. With the
  // lower-case phrase gone, nothing shows that the capitals are wrong.
  EXPECT_EQ(check(r.get(), ch), std::vector<std::string>{});

  // Back again, then with the words made proper nouns of the chapter.
  ch.Paragraphs[1].Text = "they run virtual machines daily";
  EXPECT_EQ(check(r.get(), ch), found);
  // Two more capitalized uses make three against one in lower case, enough for a proper noun, so
  // the finding in paragraph 0 disappears although its own text is untouched.
  ch.Paragraphs.push_back(Para(2, "and Virtual Machines there"));
  ch.Paragraphs.push_back(Para(3, "so Virtual Machines win"));
  EXPECT_EQ(check(r.get(), ch), std::vector<std::string>{});

  // Non-editable paragraphs lend neither lower-case phrases nor proper nouns.
  chapter::Chapter code = Prose({"we deploy Virtual Machines here", "they run virtual machines daily"});
  // Paragraph 1 holds the only lower-case use. Once it is not editable it no longer counts as
  // evidence, and paragraph 0 goes unreported.
  code.Paragraphs[1].Editable = false;
  EXPECT_EQ(check(r.get(), code), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// construction

TEST(Capitalization, ConstructionErrors) {
  const std::string id = "rule tovrel.test.caps: ";
  const std::string badMode =
      id + "capitalization mode must be vocab, sentence, title, midprose, or features";
  // Pairs of body and expected error, where an empty error means that the rule must build. Mode
  // names are compared exactly, so "Title" is refused like an unknown word, and so is a body with
  // no mode. A vocab list does not stand in for the missing tokens of features, nor tokens for the
  // vocab of the vocab mode.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", badMode},
      {"mode: Title\n", badMode},
      {"mode: headline\n", badMode},
      {"mode: features\n", id + "features capitalization needs a tokens list"},
      {"mode: features\nvocab: [X]\n", id + "features capitalization needs a tokens list"},
      {"mode: vocab\n", id + "vocab capitalization needs a vocab list"},
      {"mode: vocab\ntokens: [x]\n", id + "vocab capitalization needs a vocab list"},
      {"mode: sentence\n", ""},
      {"mode: title\n", ""},
      {"mode: midprose\n", ""},
  };
  for (const auto& [body, want] : cases) {
    base::Result<std::unique_ptr<rules::Rule>> r = build(body);
    // Success is turned into an empty string, so one comparison serves both outcomes; error() is
    // read only when the build failed.
    EXPECT_EQ(r.ok() ? std::string() : r.error().message(), want) << body;
    if (r.ok()) {
      // The mode does not show in the metadata: the rules that build here all report the type
      // written in the rule file.
      EXPECT_EQ((*r)->Meta().Type, "capitalization");
    }
  }
}

}  // namespace

/*
 * Tests the rule list as a whole: its order and metadata, what a rule reports by itself against
 * what a run lets through, and how the checks behave on very short text. The helpers take one rule
 * out of a fresh list and either call its Check directly, which gives bare spans for every kind of
 * paragraph, or put it in a rules::Set, which filters by scope and fills in the texts. The tables
 * of expected values are matched to the rules by index, so a new or moved rule needs the same
 * change in each. The last test calls the check functions directly, without any rule.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/internal/checktest.h"
#include "chapter/testing.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace analysis {
namespace {

using chapter::testchapter::Tagged;

// The expected order of Rules(). The metadata test uses the same indexes for its own table.
const char* const kIDs[] = {
    "tovrel.advice.referent",     "tovrel.advice.which-that",   "tovrel.advice.comma-splice",
    "tovrel.advice.serial-comma", "tovrel.advice.inline-list",  "tovrel.advice.clause-count",
    "tovrel.advice.passive",      "tovrel.advice.missing-article", "tovrel.advice.fillers",
    "tovrel.advice.heading-siblings",
};

// Gives null for an unknown ID. The other rules of the list are destroyed on return and leave the
// shared group, so the one returned is alone in it.
std::unique_ptr<rules::Rule> rule(std::string_view id) {
  for (auto& r : Rules()) {
    if (r->ID() == id) return std::move(r);
  }
  return nullptr;
}

// The rule is the only one in the set, so every finding comes from it.
std::vector<rules::Diagnostic> run(std::string_view id, const chapter::Chapter& ch) {
  std::vector<std::unique_ptr<rules::Rule>> rs;
  rs.push_back(rule(id));
  return rules::Set(std::move(rs), rules::DefaultProfile()).Run(ch);
}

// Both lists are alive at the same time, so differing addresses do prove separate objects; a freed
// rule's address could otherwise be used again.
TEST(Rules, TenInAFixedOrderFreshOnEveryCall) {
  std::vector<std::unique_ptr<rules::Rule>> a = Rules(), b = Rules();
  ASSERT_EQ(a.size(), std::size(kIDs));
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->ID(), kIDs[i]);
    EXPECT_NE(a[i].get(), b[i].get());
  }
}

TEST(Rules, Metadata) {
  const struct {
    const char* severity;
    const char* scope;
    // The first sentence of the rule's docs, compared as a prefix of them.
    const char* why;
  } want[] = {
      {"warning", "zoror", "A sentence opening with a bare This, That, It or These makes the reader look backwards."},
      {"warning", "zoror",
       "A restrictive clause \u2014 one that says which thing is meant rather than adding an aside \u2014 takes "
       "\"that\" and no comma."},
      {"warning", "zoror", "Comma splices are repaired by splitting or subordinating."},
      {"warning", "zoror",
       "House style always uses the serial comma; the count of \", and\" nearly doubled across the corpus edit."},
      {"advice", "zoror",
       "\"The following recipes: X, Y, and Z\" run into one sentence is a list refusing its bullets."},
      {"advice", "zoror", "One idea per sentence: chains of three or more clauses are split."},
      {"advice", "zoror",
       "Passive constructions are reported, never rewritten: in technical writing the passive is often the "
       "right choice, because the actor is the system and saying so adds nothing."},
      {"advice", "zoror",
       "Restoring a dropped article was the most frequent single fix in the reference corpus: the with 78 "
       "insertions, a with 21, an with 6."},
      {"advice", "zoror", "basically, actually, of course, simply \u2014 trimmed where they carry nothing."},
      {"advice", "heading",
       "Sibling headings at the same level are uniformly imperative or uniformly noun-phrase, never mixed."},
  };
  std::vector<std::unique_ptr<rules::Rule>> rs = Rules();
  // Stops the test on a mismatch, since the loop indexes `want` and kIDs by the rule's position.
  ASSERT_EQ(rs.size(), std::size(want));
  for (size_t i = 0; i < rs.size(); ++i) {
    SCOPED_TRACE(kIDs[i]);
    const rules::Meta m = rs[i]->Meta();
    EXPECT_EQ(m.ID, kIDs[i]);
    EXPECT_EQ(m.Type, "advisory");
    EXPECT_EQ(m.Severity, want[i].severity);
    // The scope is named "zoror" in this build's house data, so a profile
    // or catalogue that groups by it finds the nine prose rules there.
    EXPECT_EQ(m.Scope, want[i].scope);
    EXPECT_FALSE(m.Autofix);
    EXPECT_FALSE(m.Message.empty());
    EXPECT_FALSE(m.StyleRef.empty());
    // Empty in the metadata, although a finding from a run has it: see the end of this test.
    EXPECT_TRUE(m.Why.empty());
    EXPECT_TRUE(m.ExemptTags.empty());
    EXPECT_FALSE(m.ExemptCells);
    // rfind with position 0 can match only at the start, so 0 means that the docs begin with the
    // expected sentence.
    EXPECT_EQ(m.Docs.rfind(want[i].why, 0), 0u) << m.Docs;
    // True for the last rule alone, heading-siblings: at i = 9, i + 1 equals the ten rules.
    EXPECT_EQ(rules::IsDocumentScoped(*rs[i]), i + 1 == rs.size());
    EXPECT_FALSE(rules::IsProtectedAware(*rs[i]));
  }
  // The finding's reason is the first sentence of the docs, as the run
  // takes it.
  const std::vector<rules::Diagnostic> ds = run(kIDs[0], Tagged({{"P", "This is it."}}));
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0].Why, want[0].why);
  EXPECT_EQ(ds[0].Message, "Name what this refers to. A sentence should survive being read on its own.");
  EXPECT_EQ(ds[0].Severity, "warning");
  EXPECT_FALSE(ds[0].Fix);
  EXPECT_FALSE(ds[0].Suggest);
}

// Check looks at every paragraph with text, sentence after sentence; the
// run then keeps only prose.
TEST(Rules, FindingsInParagraphAndSentenceOrderOnProseOnly) {
  // The expected Pids below are the positions in this list, 0 to 5. The empty paragraph is number
  // 3 and gives no finding on either path.
  chapter::Chapter ch = Tagged({
      {"P", "Keys are stored. Values were cached."},
      {"H2", "Logs are rotated"},
      {"CAPTION", "Files are kept."},
      {"P", ""},
      {"CODE", "x is set"},
      {"INFOBOX", "It is made here."},
  });
  std::vector<rules::Diagnostic> raw = rule("tovrel.advice.passive")->Check(ch);
  std::vector<std::pair<int64_t, chapter::Span>> got;
  for (const auto& d : raw) got.emplace_back(d.Pid, d.Span);
  // Spans count from the start of the paragraph, not of the sentence: "Values" begins at 17, so
  // "were cached." is 24 to 36. The heading (1) and the code (4) are still here, as Check does not
  // look at tags.
  EXPECT_EQ(got, (std::vector<std::pair<int64_t, chapter::Span>>{
                     {0, {5, 16}}, {0, {24, 36}}, {1, {5, 16}}, {2, {6, 15}}, {4, {2, 8}}, {5, {3, 10}}}));
  for (const auto& d : raw) {
    EXPECT_TRUE(d.RuleID.empty() && d.Message.empty() && d.Severity.empty() && !d.Fix && !d.Suggest);
  }

  got.clear();
  for (const auto& d : run("tovrel.advice.passive", ch)) got.emplace_back(d.Pid, d.Span);
  // The run has dropped the heading and the code; the caption and the infobox count as prose.
  EXPECT_EQ(got, (std::vector<std::pair<int64_t, chapter::Span>>{
                     {0, {5, 16}}, {0, {24, 36}}, {2, {6, 15}}, {5, {3, 10}}}));
}

TEST(Rules, FillersCountTheWholeParagraph) {
  // The first paragraph has one filler in each of its three sentences and all three are reported.
  // The second has two and reports none, so the count is taken over the paragraph and two are too
  // few.
  chapter::Chapter ch = Tagged({{"P", "It is basically done. Just wait. Very good."}, {"P", "Just very."}});
  std::vector<rules::Diagnostic> ds = run("tovrel.advice.fillers", ch);
  ASSERT_EQ(ds.size(), 3u);
  for (const auto& d : ds) EXPECT_EQ(d.Pid, 0);
}

// Sentences of one and two fields, made of the words every check tests,
// stay inside their fields: nothing is read beyond the last one.
TEST(Rules, ShortSentencesStayInBounds) {
  using checktest::check;
  // checkReferent takes the sentence before as well, so a lambda passes null, as for the first
  // sentence of a paragraph. The plus sign turns the lambda into a plain function pointer like the
  // others.
  const check checks[] = {+[](const sentence& s) { return checkReferent(s, nullptr); },   checkWhichThat,  checkCommaSplice, checkSerialComma,
                          checkInlineList, checkClauseCount, checkPassive,    checkMissingArticle};
  // Each word is tried alone and before every word of the list, itself included, so marks and list
  // words also meet at the very end of a sentence.
  const std::vector<std::string> words = {
      "This",  "it",  "is",    "which", "which,", "and", "or",    ",",     "tool,", "file",  "(",  ")",
      "(which", "the", "following", "was", "created", "new", "\u2014", "Chapter", "3,",  ":",  "record",
      "it,",   "that", "If",   "\u201C", "e.g.",   "x",   "runs",  "\u2019s", "file?",
  };
  for (const std::string& a : words) {
    for (const std::string& b : words) {
      for (const std::string& text : {a, a + " " + b}) {
        splitText st = splitSentences(text);
        for (const sentence& s : st.sentences) {
          for (check c : checks) {
            for (const chapter::Span& sp : c(s)) {
              EXPECT_GE(sp.Start, s.start) << text;
              // An index one past the last field makes span() give the whole sentence, counting
              // one space between fields: "This is" ends at 4 + 1 + 2 = 7. The texts here are
              // joined by single spaces, so that end is exact.
              EXPECT_LE(sp.End, s.span(s.size()).End) << text;
              EXPECT_LT(sp.Start, sp.End) << text;
            }
          }
        }
        // Fillers are checked on the whole text, not by sentence, so this stands outside the
        // sentence loop.
        for (const chapter::Span& sp : checkFillers(text)) EXPECT_LT(sp.Start, sp.End);
      }
    }
  }
  // What the few that can report on two fields say.
  EXPECT_EQ(checktest::found(checkReferent, "This is"), std::vector<std::string>{"This is"});
  EXPECT_EQ(checktest::found(checkPassive, "was created"), std::vector<std::string>{"was created"});
  // Only the noun is reported, not the word before it.
  EXPECT_EQ(checktest::found(checkMissingArticle, "new record"), std::vector<std::string>{"record"});
  EXPECT_TRUE(checktest::found(checkWhichThat, "tool which").empty());
  EXPECT_TRUE(checktest::found(checkCommaSplice, "tool, it").empty());
  EXPECT_TRUE(checktest::found(checkSerialComma, "tool, and").empty());
}

}  // namespace
}  // namespace analysis

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/utf8.h"
#include "corpus/corpus.h"
#include "corpus/internal/testing.h"
#include "corpus/internal/text.h"
#include "rules/set.h"

namespace corpus {
namespace {

using testing::pair;


// A rule that fixes every occurrence of one text in a paragraph.
class literalRule : public rules::Rule {
 public:
  literalRule(std::string id, std::string find, std::string replace, bool autofix = true)
      : id_(std::move(id)), find_(std::move(find)), replace_(std::move(replace)), autofix_(autofix) {}
  // Searches again from one byte past the last match, not past its end, so overlapping occurrences
  // are reported too: "aa" in "aaa" gives two diagnostics.
  std::vector<rules::Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<rules::Diagnostic> ds;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      for (size_t at = p.Text.find(find_); at != std::string::npos; at = p.Text.find(find_, at + 1)) {
        rules::Diagnostic d;
        d.Pid = p.Pid;
        // find returns a byte offset, while the span is in code points, so the text before the
        // match is counted. With a two-byte letter in front, a match at byte 2 starts at 1.
        const int64_t start = static_cast<int64_t>(base::utf8::Count(std::string_view(p.Text).substr(0, at)));
        d.Span = {start, start + static_cast<int64_t>(base::utf8::Count(find_))};
        d.Fix = rules::Fix{find_, replace_};
        ds.push_back(d);
      }
    }
    return ds;
  }
  std::string ID() const override { return id_; }
  rules::Meta Meta() const override {
    rules::Meta m;
    m.ID = id_;
    m.Type = "paragraph";
    m.Severity = "warning";
    m.Scope = "zoror";
    // Only this flag tells a fix to be applied from a mere suggestion; Check attaches a Fix either
    // way.
    m.Autofix = autofix_;
    m.Message = "fix it";
    return m;
  }

 private:
  std::string id_, find_, replace_;
  bool autofix_;
};

// The tests fill this by position, so the order of the fields matters. Leaving out the last one
// gives a rule whose fixes are applied.
struct fix {
  std::string id, find, replace;
  bool autofix = true;
};

// Builds one rule per entry, in the order given, and hands their ownership to the set, which gets
// a default profile.
rules::Set setOf(const std::vector<fix>& fixes) {
  std::vector<std::unique_ptr<rules::Rule>> rs;
  for (const fix& f : fixes) rs.push_back(std::make_unique<literalRule>(f.id, f.find, f.replace, f.autofix));
  return rules::Set(std::move(rs), rules::Profile{});
}

// Repeated tokens count as often as they occur on both sides: "a a b" and "a b b" share one a and
// one b, so precision and recall are both 2/3.
TEST(TokenF1, Cases) {
  struct row {
    std::string c, r;
    double want;
  };
  const std::vector<row> rows = {
      {"", "", 1},
      {"", "a", 0},
      {"a", "  ", 0},
      {"The Cat  sat", "the cat sat", 1},  // case and white space do not count
      {"a a b", "a b b", 2.0 / 3.0},
      {"However, it", "However it", 0.5},  // punctuation stays on its token
      {"x y", "a b", 0},
  };
  for (const row& r : rows) EXPECT_DOUBLE_EQ(tokenF1(r.c, r.r), r.want) << r.c << " | " << r.r;
}

// Two texts are comparable when their letters and digits differ. "32 GB" and "32GB" differ by a
// space alone, so they are not.
TEST(Comparable, OnlyLettersAndDigitsCount) {
  EXPECT_FALSE(comparable("1-2", "1\u20132"));
  EXPECT_FALSE(comparable("However", "However,"));
  EXPECT_FALSE(comparable("32 GB", "32GB"));
  EXPECT_TRUE(comparable("utilize", "use"));
  EXPECT_TRUE(comparable("internet", "Internet"));  // case counts
  EXPECT_TRUE(comparable("really ", ""));
}

TEST(ScoreCandidate, UnchangedCandidate) {
  const std::vector<Pair> pairs = {
      pair("Same  text.", "Same text.", 0, "", "mechanics"),
      pair("One two three.", "One two four."),
  };
  const Score s = ScoreCandidate(pairs, [](std::string_view a) { return Proposal{std::string(a) + "  ", {"x.y.z"}}; });
  EXPECT_EQ(s.Pairs, 2);
  EXPECT_EQ(s.Unchanged, 2);  // white space alone is no change, and its rules are not counted
  EXPECT_EQ(s.Attempted, 0);
  EXPECT_EQ(s.Improved + s.Worsened, 0);
  EXPECT_EQ(s.ExactMatch, 1);
  EXPECT_TRUE(s.ByRule.empty());
  // Compared exactly, not within a tolerance: an unchanged sentence must score the same before and
  // after.
  EXPECT_EQ(s.MeanTokenF1Before, s.MeanTokenF1After);
  // The first pair matches but for white space, 1; the second shares two of its three tokens, 2/3.
  EXPECT_DOUBLE_EQ(s.MeanTokenF1Before, (1 + 2.0 / 3.0) / 2);
  EXPECT_EQ(s.ByCategory.at("").Pairs, 1);
  EXPECT_EQ(s.ByCategory.at("mechanics").Exact, 1);
  auto json = base::json::Encode(ToJSON(s));
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(json->find("byRule"), std::string::npos);
}

// By token F1, the first answer rises from 4/7 to 1, the second falls from 1 to 2/5, and the third
// stays at 1/2, so it is attempted but neither improved nor worsened.
TEST(ScoreCandidate, AttemptedPairs) {
  const std::map<std::string, Proposal> answers = {
      {"Use the tool now.", {"Use the tool.", {"r.a.b", "r.a.b"}}},         // closer, exact
      {"Go home.", {"Go  home now.", {"r.c.d"}}},                             // further
      {"Stay here.", {"Stay there.", {"r.c.d"}}},                             // F1 does not move
  };
  const std::vector<Pair> pairs = {
      pair("Use the tool now.", "Use the tool.", 0, "", "concision"),
      pair("Go home.", "Go home.", 0, "", "concision"),
      pair("Stay here.", "Stay put.", 0, "", "voice"),
  };
  // at throws for a sentence without an answer, so the candidate must be asked with exactly the
  // texts listed above.
  const Score s = ScoreCandidate(pairs, [&](std::string_view a) { return answers.at(std::string(a)); });
  EXPECT_EQ(s.Attempted, 3);
  EXPECT_EQ(s.Improved, 1);
  EXPECT_EQ(s.Worsened, 1);
  EXPECT_EQ(s.Unchanged, 0);
  EXPECT_EQ(s.ExactMatch, 1);
  // Counts rule ids, not pairs: r.a.b appears twice in one proposal, r.c.d once in each of two.
  EXPECT_EQ(s.ByRule, (std::map<std::string, int64_t>{{"r.a.b", 2}, {"r.c.d", 2}}));
  EXPECT_EQ(s.ByCategory.at("concision"), (CategoryScore{2, 2, 1, 1, 1}));
  EXPECT_EQ(s.ByCategory.at("voice"), (CategoryScore{1, 1, 0, 0, 0}));
  auto json = base::json::Encode(ToJSON(s));
  ASSERT_TRUE(json.ok());
  // The searched text also fixes the key order and the indentation.
  EXPECT_NE(json->find("\"byCategory\": {\n    \"concision\": {\n      \"pairs\": 2,\n      \"attempted\": 2,\n"
                       "      \"improved\": 1,\n      \"worsened\": 1,\n      \"exactMatch\": 1\n"),
            std::string::npos)
      << *json;
}

// Shortening the first word before the second would move the later match from 17 to 13 and leave
// its span stale. The ids come back in the order applied, rightmost first.
TEST(RulesCandidate, AppliesFixesFromTheRight) {
  const rules::Set set = setOf({{"t.a.start", "Utilize", "Use"}, {"t.a.end", "utilize", "use"}});
  const Candidate c = RulesCandidate(set);
  const Proposal p = c("Utilize it, then utilize it again.");
  EXPECT_EQ(p.Sentence, "Use it, then use it again.");
  EXPECT_EQ(p.RuleIDs, (std::vector<std::string>{"t.a.end", "t.a.start"}));
  // A rule whose fixes are suggestions changes nothing.
  const rules::Set advice = setOf({{"t.a.advice", "Utilize", "Use", false}});
  EXPECT_EQ(RulesCandidate(advice)("Utilize it.").Sentence, "Utilize it.");
}

// Two overlapping fixes both apply when the later one's replacement leaves
// the earlier one's text in place; one whose text a later fix changed is
// skipped.
TEST(RulesCandidate, OverlappingFixesApplyWhileTheyStillMatch) {
  struct Case {
    std::string name, sentence;
    std::vector<fix> rules;
    std::string want;
    std::vector<std::string> ids;
  };
  // In the first case "bc" becomes "bab", giving "abab", whose start is still "ab", so X applies.
  // In the second the text is "aY" and "ab" is gone. In the third only two characters are left for
  // a span of four.
  const std::vector<Case> cases = {
      {"BothStillMatch", "abc", {{"t.a.x", "ab", "X"}, {"t.a.y", "bc", "bab"}}, "Xab", {"t.a.y", "t.a.x"}},
      {"EarlierNoLongerMatches", "abc", {{"t.a.x", "ab", "X"}, {"t.a.y", "bc", "Y"}}, "aY", {"t.a.y"}},
      {"SpanPastTheShortenedText", "abcd", {{"t.a.x", "abcd", "Z"}, {"t.a.y", "cd", ""}}, "ab", {"t.a.y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rules::Set set = setOf(c.rules);
    const Proposal p = RulesCandidate(set)(c.sentence);
    EXPECT_EQ(p.Sentence, c.want);
    EXPECT_EQ(p.RuleIDs, c.ids);
  }
}

// The rate is agreed / (agreed + kept), so neither and not comparable findings stay out of it:
// t.c.use gets 1 / (1 + 1). With nothing to divide by, as for t.c.dash, it is 0.
TEST(Calibrate, CountsEachFindingOnce) {
  const rules::Set set = setOf({
      {"t.c.dash", "1-2", "1\u20132"},          // punctuation only: not comparable
      {"t.c.use", "utilize", "use"},            // agreed / kept / neither
      {"t.c.really", "really ", ""},            // a deletion: never agreed
  });
  const std::vector<Pair> pairs = {
      pair("We utilize pages 1-2.", "We use pages 1\u20132."),         // agreed, not comparable
      pair("We utilize it really well.", "We utilize it really well!"),  // kept, kept
      pair("We utilize it.", "We employ it."),                      // neither
      pair("It really works.", "It works, truly."),                 // neither
      pair("Nothing to fix.", "Nothing to fix, really."),           // no finding: still a pair
  };
  const Calibration c = Calibrate(pairs, set);
  EXPECT_EQ(c.Pairs, 5);
  ASSERT_EQ(c.Rules.size(), 3u);
  // The rules come back sorted by id, not in the order the set was given.
  EXPECT_EQ(c.Rules[0], (RuleAgreement{"t.c.dash", 0, 0, 0, 1, 0}));
  EXPECT_EQ(c.Rules[1], (RuleAgreement{"t.c.really", 0, 1, 1, 0, 0}));
  EXPECT_EQ(c.Rules[2], (RuleAgreement{"t.c.use", 1, 1, 1, 0, 0.5}));
}

// A pair the editor left alone counts like any other, its findings as kept
// forms: an agreed pair and an unchanged one with three findings give 2
// pairs and 1 / (1 + 3).
TEST(Calibrate, UnchangedPairsCount) {
  const rules::Set set = setOf({{"t.c.use", "utilize", "employ"}});
  const std::vector<Pair> pairs = {
      pair("We utilize it.", "We employ it."),
      pair("Utilize it: utilize it, utilize it, utilize it.", "Utilize it: utilize it, utilize it, utilize it."),
  };
  const Calibration c = Calibrate(pairs, set);
  EXPECT_EQ(c.Pairs, 2);
  ASSERT_EQ(c.Rules.size(), 1u);
  EXPECT_EQ(c.Rules[0], (RuleAgreement{"t.c.use", 1, 3, 0, 0, 0.25}));
}

// The pair still counts although no rule has fixes to apply. An empty list is written as null,
// unlike byRule in a score, which is left out.
TEST(Calibrate, NoFixesIsANullRuleList) {
  const rules::Set set = setOf({{"t.c.advice", "utilize", "use", false}});
  const Calibration c = Calibrate({pair("We utilize it.", "We use it.")}, set);
  EXPECT_EQ(c.Pairs, 1);
  EXPECT_TRUE(c.Rules.empty());
  auto json = base::json::Encode(ToJSON(c));
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(*json, "{\n  \"schema\": \"tovrel-zoror/calibration@1\",\n  \"pairs\": 1,\n  \"rules\": null\n}\n");
}

}  // namespace
}  // namespace corpus

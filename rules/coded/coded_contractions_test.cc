/*
 * Runs the contractions rule over small tagged chapters and checks what it reports under each
 * policy value. One helper builds the rule from its registry row with the policy set in a profile,
 * and a second puts it in a Set and runs it, so the table tests see findings as a caller of Set
 * would. Later tests call Check or Meta on the rule directly, or build the rules through
 * documentRules, to pin down its scope and where its policy comes from.
 */
#include <gtest/gtest.h>

#include "chapter/testing.h"
#include "rules/internal/registry.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace rules {
namespace {

using chapter::testchapter::Tagged;

// The rule as the registry builds it for a profile whose "contractions"
// is `policy`.
std::unique_ptr<Rule> contractions(std::string policy) {
  // The profile is local and gone once this function returns, so the rule has to copy the policy
  // while it is being built.
  Profile p;
  p.Options["contractions"] = std::move(policy);
  for (const codedRow& row : codedRows()) {
    if (row.id == "tovrel.voice.contractions") return row.make(optionsView(&p));
  }
  // No row carries the id; run reports this null as a failure.
  return nullptr;
}

// The policy reaches the rule through the profile made in contractions; the DefaultProfile here
// goes to the Set alone. The null check is an EXPECT because an ASSERT cannot stand in a function
// that returns a value.
std::vector<Diagnostic> run(const std::string& policy, const chapter::Chapter& ch) {
  std::unique_ptr<Rule> r = contractions(policy);
  EXPECT_NE(r, nullptr);
  std::vector<std::unique_ptr<Rule>> rs;
  rs.push_back(std::move(r));
  return Set(std::move(rs), DefaultProfile()).Run(ch);
}

// The words after the contraction decide between "is" and "has": "It's been" gives "It has", "it's
// a test" gives "it is", and "That's, been there" shows that a comma in between does not hide
// "been". "it's own" gives no finding, and neither do "cannot" and "let's".
TEST(ContractionsTest, ExpandSuggestsFullForms) {
  struct row {
    std::string text;
    std::vector<std::pair<std::string, std::string>> want;  // found, suggested
  };
  const row rows[] = {
      {"Don't do this.", {{"Don't", "Do not"}}},
      {"I don\u2019t know.", {{"don\u2019t", "do not"}}},
      {"DON'T shout.", {{"DON'T", "Do not"}}},
      {"It's been a while.", {{"It's", "It has"}}},
      {"Now it's already done.", {{"it's", "it has"}}},
      {"Here it's a test.", {{"it's", "it is"}}},
      {"The dog wags it's own tail.", {}},
      {"That's, been there.", {{"That's", "That has"}}},
      {"We can't go; I'm late and i'm sorry.", {{"can't", "cannot"}, {"I'm", "I am"}, {"i'm", "I am"}}},
      {"We cannot, but let's try.", {}},
      {"They'll see what's done and who's gone.", {{"They'll", "They will"}, {"what's", "what has"}, {"who's", "who has"}}},
  };
  for (const row& r : rows) {
    std::vector<Diagnostic> got = run("expand", Tagged({{"P", r.text}}));
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Diagnostic& d : got) {
      // An ASSERT, because the lines below dereference Suggest and an empty one has to end the
      // test first.
      ASSERT_TRUE(d.Suggest) << r.text;
      EXPECT_FALSE(d.Fix);
      EXPECT_EQ(d.Severity, "warning");
      // Rebuilt from the finding's own pair, so message and suggestion must agree; the pair itself
      // is checked against the table after the loop.
      EXPECT_EQ(d.Message, "Expand \"" + d.Suggest->Find + "\" to \"" + d.Suggest->Replace + "\".");
      pairs.emplace_back(d.Suggest->Find, d.Suggest->Replace);
    }
    EXPECT_EQ(pairs, r.want) << r.text;
  }
}

// Before a plural noun "who's" is the possessive misspelt: "whose" is
// offered, and the message says why; before anything else "who is" or
// "who has" stays.
TEST(ContractionsTest, WhosBeforeANounIsWhose) {
  struct row {
    std::string text;
    std::string want;  // found=>suggested, or empty for no finding
    // Set where the message must also give the reason for the possessive; the other rows have only
    // their pair checked.
    bool whose;
  };
  // "always" and "nervous" end in "s" without being plural nouns, so that ending alone must not
  // lead to "whose".
  const row rows[] = {
      {"This is the man who's books I read.", "who's=>whose", true},
      {"Who's cars are these?", "Who's=>Whose", true},
      {"Ask who's ready.", "who's=>who is", false},
      {"Ask who's always late.", "who's=>who is", false},
      {"Ask who's nervous.", "who's=>who is", false},
      {"Ask who's been there.", "who's=>who has", false},
  };
  for (const row& r : rows) {
    std::vector<Diagnostic> got = run("expand", Tagged({{"P", r.text}}));
    ASSERT_EQ(got.size(), 1u) << r.text;
    ASSERT_TRUE(got[0].Suggest) << r.text;
    EXPECT_EQ(got[0].Suggest->Find + "=>" + got[0].Suggest->Replace, r.want) << r.text;
    if (r.whose) {
      EXPECT_EQ(got[0].Message, "\"" + got[0].Suggest->Find + "\" stands for \"who is\"; before a noun the possessive is \"" +
                                    got[0].Suggest->Replace + "\".")
          << r.text;
    }
  }
}

// Each finding is tied to its table entry by the text found, so every
// spelling the scan accepts must lead back to the same entry: either
// apostrophe, any case, and the letters case folding adds ("\u017F" folds
// to "s").
TEST(ContractionsTest, EverySpellingFindsItsEntry) {
  struct row {
    std::string policy, text, want;  // want: the message
  };
  // "won't" is irregular: its full form "will not" cannot be had by splitting the letters. Case
  // follows the first letter here as well, so "tHEY'rE" gives "they are" and "DOES NOT" gives
  // "Doesn't".
  const row rows[] = {
      {"expand", "WON\u2019T", "Expand \"WON\u2019T\" to \"Will not\"."},
      {"expand", "won't", "Expand \"won't\" to \"will not\"."},
      {"expand", "Couldn\u2019t", "Expand \"Couldn\u2019t\" to \"Could not\"."},
      {"expand", "tHEY'rE", "Expand \"tHEY'rE\" to \"they are\"."},
      {"expand", "I'VE", "Expand \"I'VE\" to \"I have\"."},
      {"expand", "i\u2019ll", "Expand \"i\u2019ll\" to \"I will\"."},
      {"expand", "WHAT\u2019S next", "Expand \"WHAT\u2019S\" to \"What is\"."},
      {"expand", "I\u017FN'T", "Expand \"I\u017FN'T\" to \"Is not\"."},
      {"expand", "wa\u017Fn't", "Expand \"wa\u017Fn't\" to \"was not\"."},
      {"house", "DOES NOT", "House voice uses contractions: \"DOES NOT\" could be \"Doesn't\"."},
      {"house", "You Will", "House voice uses contractions: \"You Will\" could be \"You'll\"."},
      {"house", "it i\u017F not", "House voice uses contractions: \"it i\u017F not\" could be \"it isn't\"."},
  };
  for (const row& r : rows) {
    std::vector<Diagnostic> got = run(r.policy, Tagged({{"P", r.text}}));
    // Exactly one finding also rules out overlapping hits, such as "it is" and "is not" both being
    // taken from the last row.
    ASSERT_EQ(got.size(), 1u) << r.text;
    EXPECT_EQ(got[0].Message, r.want);
  }
}

// In this text the "D" is code point 6 and the contraction ends before code point 11. In UTF-8
// bytes the same stretch is 7 to 14, since the accented letter takes two bytes and the curly
// apostrophe three, so a mix-up of units fails here.
TEST(ContractionsTest, ExpandSpansCountCodePoints) {
  std::vector<Diagnostic> got = run("expand", Tagged({{"P", "Café? Don\u2019t."}}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Span, (chapter::Span{6, 11}));
  EXPECT_EQ(got[0].Why,
            "The default policy is expand, with a reader's test rather than a sweep: expand each contraction "
            "unless the full form sounds awkward or unnatural read aloud.");
}

TEST(ContractionsTest, HouseAdvisesContracting) {
  struct row {
    std::string text;
    std::vector<std::string> want;
  };
  // "It is not" is a single finding that contracts the "not", with no second one for "It is".
  // "They are" before "here" is left alone, so that row reports only "do not".
  const row rows[] = {
      {"You are right.", {"House voice uses contractions: \"You are\" could be \"You're\"."}},
      {"It is not here.", {"House voice uses contractions: \"It is not\" could be \"It isn't\"."}},
      {"They are here and we do not care.", {"House voice uses contractions: \"do not\" could be \"don't\"."}},
      {"We have seen; we will go.",
       {"House voice uses contractions: \"We have\" could be \"We've\".",
        "House voice uses contractions: \"we will\" could be \"we'll\"."}},
      {"Don't stop.", {}},
  };
  for (const row& r : rows) {
    std::vector<std::string> got;
    for (const Diagnostic& d : run("house", Tagged({{"P", r.text}}))) {
      EXPECT_EQ(d.Severity, "advice");
      // Advice carries no edit in either field; the contracted form appears in the message alone.
      EXPECT_FALSE(d.Fix);
      EXPECT_FALSE(d.Suggest);
      got.push_back(d.Message);
    }
    EXPECT_EQ(got, r.want) << r.text;
  }
}

TEST(ContractionsTest, OtherPoliciesReportNothing) {
  // The text holds both a contraction and a full form, so a value mistaken for "expand" or for
  // "house" would report something.
  chapter::Chapter ch = Tagged({{"P", "Don't do not."}});
  // "Expand" with a capital is in the list because the policy is matched by exact case.
  for (std::string policy : {"neutral", "", "Expand", "sometimes"}) {
    std::unique_ptr<Rule> r = contractions(policy);
    EXPECT_TRUE(r->Check(ch).empty()) << policy;
    // A policy that reports nothing still describes itself with the warning severity and the
    // expand wording.
    Meta m = r->Meta();
    EXPECT_EQ(m.Severity, "warning");
    EXPECT_EQ(m.Message, "Expand this contraction.");
  }
  // Meta comes back by value, so it outlives the rule, which is destroyed at the end of this
  // statement.
  Meta house = contractions("house")->Meta();
  EXPECT_EQ(house.Severity, "advice");
  EXPECT_EQ(house.Message, "House voice uses contractions; consider contracting this.");
  EXPECT_EQ(house.Type, "policy");
  EXPECT_EQ(house.Scope, "zoror");
  EXPECT_FALSE(house.Autofix);
  EXPECT_EQ(house.StyleRef, "Writers' Guide §1.2; house ruling 2026-08-19; CMOS 17 §5.103");
}

TEST(ContractionsTest, DocumentScopedAndProseOnly) {
  std::unique_ptr<Rule> r = contractions("expand");
  EXPECT_TRUE(IsDocumentScoped(*r));
  EXPECT_FALSE(IsProtectedAware(*r));
  // The contraction stands in a heading, a code block and a paragraph, numbered 0 to 2; only the
  // last may be reported.
  chapter::Chapter ch = Tagged({{"H2", "Don't panic"}, {"CODE", "don't()"}, {"P", "Don't."}});
  std::vector<Diagnostic> got = run("expand", ch);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Pid, 2);
  std::vector<std::unique_ptr<Rule>> rs;
  rs.push_back(contractions("expand"));
  // A run over one paragraph leaves document-scoped rules out, so paragraph 2 is silent here
  // although the full run above has a finding in it.
  EXPECT_TRUE(Set(std::move(rs), DefaultProfile()).RunPid(ch, 2).empty());
}

// The rule finds its policy in the profile that the coded rules are built
// for: no profile, and an empty option, read as "neutral".
TEST(ContractionsTest, ReadsItsPolicyFromTheProfile) {
  // With one contraction and one full form, the text cut out by a finding tells which policy was
  // in force.
  const chapter::Chapter ch = Tagged({{"P", "Don't go; we do not stay."}});
  // Builds the rules through documentRules and calls Check itself, so the helpers above and their
  // profile play no part. Slicing paragraph 0 is right because the chapter has just the one.
  auto found = [&](const Profile* p) {
    std::vector<std::string> out;
    for (std::unique_ptr<Rule>& r : documentRules(p)) {
      if (r->ID() != "tovrel.voice.contractions") continue;
      for (const Diagnostic& d : r->Check(ch)) out.push_back(ch.Paragraphs[0].Slice(d.Span));
    }
    return out;
  };
  Profile expand, house, empty;
  expand.Options["contractions"] = "expand";
  house.Options["contractions"] = "house";
  empty.Options["contractions"] = "";
  EXPECT_EQ(found(&expand), std::vector<std::string>{"Don't"});
  EXPECT_EQ(found(&house), std::vector<std::string>{"do not"});
  EXPECT_TRUE(found(&empty).empty());
  EXPECT_TRUE(found(nullptr).empty());
}

}  // namespace
}  // namespace rules

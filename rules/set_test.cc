/*
 * Feeds canned findings through a rule set and compares what comes out with expected values,
 * mostly in tables of named rows. The fake rules ignore the chapter they are handed, so a kept,
 * dropped or altered finding shows what the run did and not what a rule detected. Builders make
 * the Meta, the finding and the paragraph with few fields set, so that filled-in values stand out.
 * Later tests skip the run and call the helpers for context, anchor, placeholder, counting, JSON
 * and severity directly on plain text or values. Spans throughout are half-open and count code
 * points, not bytes.
 */
#include "rules/set.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "rules/internal/run.h"

namespace rules {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of AnchorRef. Moved into the unnamed namespace below, it would no longer be found and failed
// anchor comparisons would print raw bytes or a generic form.
void PrintTo(const AnchorRef& a, std::ostream* os) { *os << "{" << a.Find << ", " << a.Occurrence << "}"; }

namespace {

// A hand-made rule that returns fixed findings and counts its calls.
class fakeRule : public Rule {
 public:
  // The types are written rules::Meta in this class because the member function Meta() hides the
  // plain name.
  fakeRule(rules::Meta m, std::vector<Diagnostic> ds) : m_(std::move(m)), ds_(std::move(ds)) {}
  // Hands out a copy of the stored findings, so a second run over the same set starts from the
  // same input, whatever the first run did to its results.
  std::vector<Diagnostic> Check(const chapter::Chapter&) const override {
    ++checks;
    return ds_;
  }
  std::string ID() const override { return m_.ID; }
  rules::Meta Meta() const override {
    ++metas;
    return m_;
  }
  // The counters are mutable because Check and Meta are const. A test can read them through a raw
  // pointer after the set has taken ownership of the rule.
  mutable int checks = 0;
  mutable int metas = 0;

 private:
  rules::Meta m_;
  std::vector<Diagnostic> ds_;
};

// Adds the document-scoped marker type to the fake and nothing else. The inherited constructors
// keep the public access they have in fakeRule, although the using line stands in the private part
// of the class, so make_unique can call them.
class fakeDocumentRule : public fakeRule, public DocumentScoped {
  using fakeRule::fakeRule;
};

// Same findings and Meta as a plain fake; the extra base type alone tells the run that this rule
// may report on protected text.
class fakeAwareRule : public fakeRule, public ProtectedAware {
  using fakeRule::fakeRule;
};

// Why stays empty and Docs holds two sentences, so a finding that ends up with the Why "First
// sentence here." shows both the fallback to Docs and the cut after one sentence. With autofix
// left false, a Fix comes out of the run as a Suggest.
rules::Meta metaFor(std::string id, bool autofix = false) {
  rules::Meta m;
  m.ID = std::move(id);
  m.Type = "regex";
  m.Severity = "warning";
  m.Scope = "zoror";
  m.Autofix = autofix;
  m.Message = "Default message.";
  m.StyleRef = "House §1";
  m.Docs = "First sentence here. Second one.";
  return m;
}

// Sets the paragraph and the span alone. Severity, message, rule id and the rest stay empty for
// the run to complete, and there is no fix or suggestion until a test adds one.
Diagnostic at(int64_t pid, int64_t start, int64_t end) {
  Diagnostic d;
  d.Pid = pid;
  d.Span = {start, end};
  return d;
}

// Works on its own copy of the finding, so it can wrap a call to at() or a named finding without
// changing the latter.
Diagnostic withFix(Diagnostic d, std::string find, std::string replace) {
  d.Fix = Fix{std::move(find), std::move(replace)};
  return d;
}

chapter::Paragraph para(int64_t pid, std::string tag, std::string text, bool editable = true) {
  chapter::Paragraph p;
  p.Pid = pid;
  p.Tag = std::move(tag);
  p.Text = std::move(text);
  p.Editable = editable;
  return p;
}

Set setOf(std::vector<std::unique_ptr<Rule>> rs) { return Set(std::move(rs), DefaultProfile()); }

// A braced vector initializer would have to copy its elements, which unique_ptr forbids, so the
// single rule is moved in by push_back.
std::vector<std::unique_ptr<Rule>> one(std::unique_ptr<Rule> r) {
  std::vector<std::unique_ptr<Rule>> v;
  v.push_back(std::move(r));
  return v;
}

// The same nine raw findings go through one rule whose scope and exemptions change from row to
// row. Pids 1 (not editable), 2 (empty) and 8 (not in the chapter) are missing from each expected
// list, even under the scope "all".
TEST(RunTest, DropsFindingsOutOfScope) {
  chapter::Chapter ch;
  ch.Paragraphs = {
      para(0, "P", "Plain prose paragraph."),
      para(1, "P", "Not editable prose.", false),
      para(2, "P", ""),
      para(3, "H2", "A heading here"),
      para(4, "CAPTION", "Figure 1: a caption"),
      para(5, "CODE", "int x = 1;"),
      para(6, "P", "In a table cell."),
      para(7, "INFOBOX", "Boxed text here."),
  };
  // Turns pid 6 into a table paragraph. Its tag stays P, so the prose scopes keep it and
  // ExemptCells is what removes it.
  ch.Paragraphs[6].Cell = chapter::Cell{1, 1, false};

  struct row {
    const char* name;
    std::string scope;
    std::vector<chapter::Tag> exemptTags;
    bool exemptCells;
    std::vector<int64_t> want;  // pids kept
  };
  // Prose here covers the caption and the infobox but neither the heading nor the code, which
  // gives 0, 4, 6, 7. Exemptions are taken from what the scope admits: "all" yields 0, 3, 4, 5, 6,
  // 7, and exempting CAPTION and H2 removes 4 and 3.
  const row rows[] = {
      {"empty scope is prose", "", {}, false, {0, 4, 6, 7}},
      {"zoror", "zoror", {}, false, {0, 4, 6, 7}},
      {"unknown scope is prose", "bogus", {}, false, {0, 4, 6, 7}},
      {"heading", "heading", {}, false, {3}},
      {"all", "all", {}, false, {0, 3, 4, 5, 6, 7}},
      {"exempt tags", "all", {"CAPTION", "H2"}, false, {0, 5, 6, 7}},
      {"exempt cells", "zoror", {}, true, {0, 4, 7}},
  };
  for (const row& r : rows) {
    rules::Meta m = metaFor("tovrel.test.scope");
    m.Scope = r.scope;
    m.ExemptTags = r.exemptTags;
    m.ExemptCells = r.exemptCells;
    std::vector<Diagnostic> raw;
    for (int64_t pid = 0; pid <= 8; ++pid) raw.push_back(at(pid, 0, 1));  // pid 8 is missing
    Set s = setOf(one(std::make_unique<fakeRule>(m, raw)));
    std::vector<int64_t> got;
    for (const Diagnostic& d : s.Run(ch)) got.push_back(d.Pid);
    EXPECT_EQ(got, r.want) << r.name;
  }
}

// A speaker's words and a quoted passage are left to the speaker by the
// rules of voice and register, and only by them; the same words outside
// quotation marks are reported.
TEST(RunTest, VoiceRulesLeaveQuotedWordsAlone) {
  chapter::Chapter ch;
  // Four ways to stand around the same word: inside closed quotation marks, with no marks, in a
  // paragraph that its style makes a quotation, and after an opening mark that is not closed. The
  // last counts as quoted to the end of the paragraph.
  ch.Paragraphs = {
      para(0, "P", "\u201CWe never locked the door,\u201D he wrote."),
      para(1, "P", "We never locked the door, he wrote."),
      para(2, "P", "We never locked the door."),
      para(3, "P", "\u201CWe left early. Then the rain"),
  };
  ch.Paragraphs[2].Style = "P - Quote";
  struct row {
    const char* id;
    std::vector<int64_t> want;  // pids whose "We" stays reported
  };
  // The rows differ in nothing but the rule id, so the id decides whether quoted words are spared.
  // The second part of the id is not enough: of the two mech rules, intro-comma spares them and
  // smart-quotes reports them.
  const row rows[] = {
      {"tovrel.voice.first-person", {1}},
      {"tovrel.words.conjunction-opener", {1}},
      {"tovrel.advice.passive", {1}},
      {"tovrel.mech.intro-comma", {1}},
      // Typography and spelling are the chapter's, quoted or not.
      {"tovrel.mech.smart-quotes", {0, 1, 2, 3}},
      {"tovrel.grammar.a-an", {0, 1, 2, 3}},
  };
  for (const row& r : rows) {
    std::vector<Diagnostic> raw;
    // An opening quotation mark takes code point 0 in pids 0 and 3, so "We" is [1, 3) there and
    // [0, 2) in the other two.
    for (int64_t pid = 0; pid < 4; ++pid) raw.push_back(at(pid, pid == 0 || pid == 3 ? 1 : 0, pid == 0 || pid == 3 ? 3 : 2));
    Set s = setOf(one(std::make_unique<fakeRule>(metaFor(r.id), raw)));
    std::vector<int64_t> got;
    for (const Diagnostic& d : s.Run(ch)) got.push_back(d.Pid);
    EXPECT_EQ(got, r.want) << r.id;
  }
}

TEST(RunTest, ProtectedOverlap) {
  chapter::Chapter ch;
  // "Run ls -la now." with "ls -la" protected at [4, 10).
  ch.Paragraphs = {para(0, "P", "Run ls -la now.")};
  ch.Paragraphs[0].Protected = {{4, 10}};

  struct row {
    const char* name;
    Diagnostic d;
    bool aware;
    bool kept;
    bool autofix = true;
    bool bare = false;  // kept without its fix or suggestion
  };
  // Spans that meet at 4 or 10 share no code point with [4, 10) and are kept. For a fix, just the
  // overlapped part has to survive: [0, 6) reaches the protected text in [4, 6), which is "ls", so
  // "Type ls" is enough although "-la" is absent. A span running to 99 is dropped even though its
  // replacement holds the whole protected piece.
  const row rows[] = {
      {"touching before", at(0, 0, 4), false, true},
      {"touching after", at(0, 10, 14), false, true},
      {"overlapping, no fix", at(0, 3, 5), false, false},
      // On code even a suggestion goes (words: ProtectedWords below).
      {"overlapping, only a suggestion", [] {
         Diagnostic d = at(0, 0, 10);
         d.Suggest = Fix{"Run ls -la", "Type ls -la"};
         return d;
       }(), false, false},
      {"a rule that only suggests", withFix(at(0, 0, 10), "Run ls -la", "Type ls"), false, false, false},
      {"fix keeps the protected piece", withFix(at(0, 0, 10), "Run ls -la", "Type ls -la"), false, true},
      {"fix loses the protected piece", withFix(at(0, 0, 10), "Run ls -la", "Type ls"), false, false},
      {"fix keeps only the overlapped piece", withFix(at(0, 0, 6), "Run ls", "Type ls"), false, true},
      {"protected-aware", at(0, 4, 10), true, true},
      {"fix past the text", withFix(at(0, 0, 99), "x", "ls -la"), false, false},
  };
  for (const row& r : rows) {
    rules::Meta m = metaFor("tovrel.test.protected", r.autofix);
    // Both branches get the same Meta and the same finding; the run can tell the rules apart by
    // their type alone.
    std::unique_ptr<Rule> rule = r.aware ? std::unique_ptr<Rule>(std::make_unique<fakeAwareRule>(m, std::vector{r.d}))
                                         : std::unique_ptr<Rule>(std::make_unique<fakeRule>(m, std::vector{r.d}));
    Set s = setOf(one(std::move(rule)));
    const std::vector<Diagnostic> got = s.Run(ch);
    EXPECT_EQ(got.size(), r.kept ? 1u : 0u) << r.name;
    if (r.bare && got.size() == 1) {
      EXPECT_FALSE(got[0].Fix) << r.name;
      EXPECT_FALSE(got[0].Suggest) << r.name;
    }
  }
}

// Protected words (a link's text, a field's result) keep a finding that
// only suggests, shown without the change; a mechanical fix that would
// alter them, or a finding on code, goes.
TEST(RunTest, ProtectedWordsKeepWhatOnlySuggests) {
  chapter::Chapter ch;
  ch.Paragraphs = {para(0, "P", "See the section below. Open /etc/hosts now.")};
  // [4, 21) is "the section below" and [28, 38) is "/etc/hosts". Both are given as bare spans in
  // one paragraph, so what separates protected words from protected code here is the text they
  // cover.
  ch.Paragraphs[0].Protected = {{4, 21}, {28, 38}};
  struct row {
    const char* name;
    Diagnostic d;
    bool autofix;
    bool kept;
  };
  // The same change of "below" to "following" is kept when the rule is not autofix and dropped
  // when it is, because the demotion to a suggestion counts before protection is judged. A finding
  // that proposes nothing is dropped even on words.
  const row rows[] = {
      {"a suggestion on a link's words", [] {
         Diagnostic d = at(0, 12, 21);
         d.Suggest = Fix{"section below", "following section"};
         return d;
       }(), true, true},
      {"a rule that only suggests", withFix(at(0, 16, 21), "below", "following"), false, true},
      {"a mechanical fix", withFix(at(0, 16, 21), "below", "following"), true, false},
      {"a plain finding", at(0, 16, 21), false, false},
      {"a suggestion on a path", [] {
         Diagnostic d = at(0, 28, 38);
         d.Suggest = Fix{"/etc/hosts", "/etc/host"};
         return d;
       }(), false, false},
  };
  for (const row& r : rows) {
    Set s = setOf(one(std::make_unique<fakeRule>(metaFor("tovrel.xref.test", r.autofix), std::vector{r.d})));
    const std::vector<Diagnostic> got = s.Run(ch);
    // Must be an ASSERT: the lines below index got[0], which an empty result does not have.
    ASSERT_EQ(got.size(), r.kept ? 1u : 0u) << r.name;
    if (r.kept) {
      EXPECT_FALSE(got[0].Fix) << r.name;
      EXPECT_FALSE(got[0].Suggest) << r.name;
    }
  }
  // Casing and punctuation on protected words belong to the literal.
  Diagnostic casing = at(0, 4, 7);
  casing.Suggest = Fix{"the", "The"};
  // The finding lies on the same link words where a rewording survives above, and this rule is not
  // autofix either. It is still dropped, since its suggestion changes nothing but the case of
  // "the".
  EXPECT_TRUE(setOf(one(std::make_unique<fakeRule>(metaFor("tovrel.caps.test"), std::vector{casing}))).Run(ch).empty());
}

// The finding brings both a fix and a suggestion, and its rule is autofix. Losing both therefore
// comes from the rule being protected-aware, not from the demotion of fixes, which would have left
// a Suggest.
TEST(RunTest, ProtectedAwareFindingsCarryNoFix) {
  chapter::Chapter ch;
  ch.Paragraphs = {para(0, "P", "Run ls -la now.")};
  ch.Paragraphs[0].Protected = {{4, 10}};
  Diagnostic d = withFix(at(0, 4, 10), "ls -la", "ls -l");
  d.Suggest = Fix{"ls -la", "ls"};
  Set s = setOf(one(std::make_unique<fakeAwareRule>(metaFor("tovrel.test.aware", true), std::vector{d})));
  std::vector<Diagnostic> got = s.Run(ch);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].Fix);
  EXPECT_FALSE(got[0].Suggest);
}

TEST(RunTest, CompletesFindingsFromMeta) {
  chapter::Chapter ch;
  ch.Paragraphs = {para(0, "P", "One two three. Four five six.")};
  // This finding sets its own message, severity and reason, which have to survive; the second
  // leaves them empty and takes the defaults. The two stand in different sentences and do not
  // overlap, so neither displaces the other.
  Diagnostic own = withFix(at(0, 0, 3), "One", "1");
  own.Message = "Own message.";
  own.Severity = "error";
  own.Why = "Own reason.";
  Diagnostic bare = withFix(at(0, 15, 19), "Four", "4");

  // Not autofix: fixes become suggestions.
  Set s = setOf(one(std::make_unique<fakeRule>(metaFor("tovrel.test.fill"), std::vector{own, bare})));
  std::vector<Diagnostic> got = s.Run(ch);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Message, "Own message.");
  EXPECT_EQ(got[0].Severity, "error");
  EXPECT_EQ(got[0].Why, "Own reason.");
  EXPECT_EQ(got[1].Message, "Default message.");
  EXPECT_EQ(got[1].Severity, "warning");
  EXPECT_EQ(got[1].StyleRef, "House §1");
  EXPECT_EQ(got[1].RuleID, "tovrel.test.fill");
  EXPECT_EQ(got[1].Why, "First sentence here.");
  // The context is cut to the sentence that holds the span, [15, 19), so "One two three." does not
  // appear.
  EXPECT_EQ(got[1].Context, "«Four» five six.");
  ASSERT_TRUE(got[1].Anchor);
  EXPECT_EQ(got[1].Anchor->Find, "Four");
  // The fix is moved, not copied: Fix ends up empty and Suggest holds the same replacement.
  EXPECT_FALSE(got[1].Fix);
  ASSERT_TRUE(got[1].Suggest);
  EXPECT_EQ(got[1].Suggest->Replace, "4");

  // Autofix: fixes stay.
  Set a = setOf(one(std::make_unique<fakeRule>(metaFor("tovrel.test.fill", true), std::vector{bare})));
  // The finding was copied into the first set, so it still carries its fix here and the autofix
  // flag is the one difference.
  got = a.Run(ch);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].Fix);
  EXPECT_FALSE(got[0].Suggest);
}

TEST(RunTest, AutofixFixesInAnotherLanguageBecomeSuggestions) {
  chapter::Chapter ch;
  // Language is judged for each paragraph on its own. "an" is a German word in pid 0, where
  // turning it into "a" would damage the sentence, so that fix is demoted while the same rule's
  // fixes in the two English paragraphs stay.
  ch.Paragraphs = {para(0, "P", "Die Datei wird mit dem Befehl an gespeichert."),
                   para(1, "P", "The file is saved with an command."),
                   para(2, "P", "Die Hard is a film that an actor made.")};
  Set s = setOf(one(std::make_unique<fakeRule>(
      metaFor("tovrel.test.english", true),
      std::vector{withFix(at(0, 30, 32), "an", "a"), withFix(at(1, 22, 24), "an", "a"),
                  withFix(at(2, 27, 29), "an", "a")})));
  std::vector<Diagnostic> got = s.Run(ch);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_FALSE(got[0].Fix);
  ASSERT_TRUE(got[0].Suggest);
  EXPECT_EQ(got[0].Suggest->Replace, "a");
  EXPECT_TRUE(got[1].Fix);
  EXPECT_TRUE(got[2].Fix) << "one foreign-looking word does not make a paragraph foreign";
}

TEST(RunTest, WhyFallsBackOnDocs) {
  struct row {
    std::string why, docs, want;
  };
  // Docs loses its leading blanks and is cut after the first stop that a blank follows, even when
  // that stop lies on a later line, as in the third row. Without such a stop the first line is
  // used, as in the fourth. A stop at the very start ends no sentence, so the sixth row comes back
  // whole.
  const row rows[] = {
      {"Set why.", "Docs. More.", "Set why."},
      {"", "  First sentence. Second sentence.", "First sentence."},
      {"", "First line without a stop\nSecond line. More", "First line without a stop\nSecond line."},
      {"", "First line without a stop\nsecond line", "First line without a stop"},
      {"", "One line only", "One line only"},
      {"", ". Leading period then text", ". Leading period then text"},
      {"", "", ""},
  };
  chapter::Chapter ch;
  ch.Paragraphs = {para(0, "P", "Some text.")};
  for (const row& r : rows) {
    rules::Meta m = metaFor("tovrel.test.why");
    m.Why = r.why;
    m.Docs = r.docs;
    Set s = setOf(one(std::make_unique<fakeRule>(m, std::vector{at(0, 0, 4)})));
    std::vector<Diagnostic> got = s.Run(ch);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Why, r.want) << r.docs;
  }
}

TEST(RunTest, SortsAndDeduplicates) {
  chapter::Chapter ch;
  ch.Paragraphs = {para(0, "P", "abcdefghijklmnopqrstuvwxyz"), para(1, "P", "abcdefghijklmnopqrstuvwxyz")};
  struct row {
    const char* name;
    std::vector<Diagnostic> a;  // rule tovrel.test.a
    std::vector<Diagnostic> b;  // rule tovrel.test.b
    std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>> want;
  };
  // Overlap is settled by length: [2, 5) has 3 code points and [4, 10) has 6, so the second wins,
  // while [2, 5) against [3, 6) is a tie and goes to the earlier. With equal starts the shorter
  // span sorts first, so [2, 9) has to replace [2, 4) after that one was already seen. Spans that
  // share just an end point, such as [2, 5) and [5, 8), do not overlap.
  const row rows[] = {
      {"overlap keeps the longer", {at(0, 2, 5), at(0, 4, 10)}, {}, {{0, 4, 10, "tovrel.test.a"}}},
      {"touching spans both stay", {at(0, 2, 5), at(0, 5, 8)}, {},
       {{0, 2, 5, "tovrel.test.a"}, {0, 5, 8, "tovrel.test.a"}}},
      {"tie keeps the earlier", {at(0, 2, 5), at(0, 3, 6)}, {}, {{0, 2, 5, "tovrel.test.a"}}},
      {"same start: longer takes the shorter's place", {at(0, 2, 9), at(0, 2, 4), at(0, 12, 13)}, {},
       {{0, 2, 9, "tovrel.test.a"}, {0, 12, 13, "tovrel.test.a"}}},
      {"different rules never merge", {at(0, 2, 5)}, {at(0, 2, 5), at(0, 3, 4)},
       {{0, 2, 5, "tovrel.test.a"}, {0, 2, 5, "tovrel.test.b"}}},
      {"different paragraphs never merge", {at(1, 2, 5), at(0, 2, 5)}, {},
       {{0, 2, 5, "tovrel.test.a"}, {1, 2, 5, "tovrel.test.a"}}},
      {"order: pid, start, rule, end", {at(1, 0, 1), at(0, 5, 6)}, {at(0, 5, 7), at(0, 1, 2)},
       {{0, 1, 2, "tovrel.test.b"}, {0, 5, 6, "tovrel.test.a"}, {0, 5, 7, "tovrel.test.b"}, {1, 0, 1, "tovrel.test.a"}}},
  };
  for (const row& r : rows) {
    std::vector<std::unique_ptr<Rule>> rs;
    // Added b first: the set sorts by id.
    rs.push_back(std::make_unique<fakeRule>(metaFor("tovrel.test.b"), r.b));
    rs.push_back(std::make_unique<fakeRule>(metaFor("tovrel.test.a"), r.a));
    Set s = setOf(std::move(rs));
    std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>> got;
    // Reduces findings to the sort fields, so a row checks order and survival without having to
    // spell out the completed messages and contexts.
    for (const Diagnostic& d : s.Run(ch)) got.emplace_back(d.Pid, d.Span.Start, d.Span.End, d.RuleID);
    EXPECT_EQ(got, r.want) << r.name;
  }
}

TEST(RunTest, RunPidSkipsDocumentRulesAndOtherParagraphs) {
  chapter::Chapter ch;
  ch.Paragraphs = {para(0, "P", "First paragraph."), para(1, "P", "Second paragraph.")};
  auto doc = std::make_unique<fakeDocumentRule>(metaFor("tovrel.test.doc"), std::vector{at(1, 0, 5)});
  auto par = std::make_unique<fakeRule>(metaFor("tovrel.test.par"), std::vector{at(0, 0, 5), at(1, 0, 6)});
  // Taken before the move, which passes on ownership but leaves the rule at the same address. The
  // pointer is good as long as the set lives.
  fakeDocumentRule* docp = doc.get();
  std::vector<std::unique_ptr<Rule>> rs;
  rs.push_back(std::move(doc));
  rs.push_back(std::move(par));
  Set s = setOf(std::move(rs));

  std::vector<Diagnostic> got = s.RunPid(ch, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].RuleID, "tovrel.test.par");
  EXPECT_EQ(got[0].Pid, 1);
  // Read before the full run below, which raises the counters. Zero calls to Meta as well as Check
  // means the rule was passed over on its type, without being asked for its scope.
  EXPECT_EQ(docp->checks, 0);
  EXPECT_EQ(docp->metas, 0);

  // One finding from the document rule and two from the other. On pid 1 their spans [0, 5) and [0,
  // 6) overlap, but findings of different rules do not displace one another.
  EXPECT_EQ(s.Run(ch).size(), 3u);
  EXPECT_EQ(docp->checks, 1);
}

// Only the kept rules run, and each gives what it gives in the whole run;
// the bare run gives the same findings without contexts and anchors.
TEST(RunTest, RunOnlyKeepsTheChosenRulesFindings) {
  chapter::Chapter ch;
  ch.Paragraphs = {para(0, "P", "First paragraph here."), para(1, "P", "Second paragraph.")};
  std::vector<std::unique_ptr<Rule>> rs;
  rs.push_back(std::make_unique<fakeRule>(metaFor("tovrel.test.a"), std::vector{at(0, 0, 5), at(1, 7, 16)}));
  rs.push_back(std::make_unique<fakeRule>(metaFor("tovrel.test.b"), std::vector{at(0, 6, 15)}));
  Set s = setOf(std::move(rs));
  auto onlyA = [](const Meta& m) { return m.ID == "tovrel.test.a"; };

  std::vector<Diagnostic> whole = s.Run(ch);
  // Filtering the full run down to one rule gives the reference: RunOnly has to match it in order
  // and in each compared field, contexts and anchors included.
  std::erase_if(whole, [](const Diagnostic& d) { return d.RuleID != "tovrel.test.a"; });
  const std::vector<Diagnostic> only = s.RunOnly(ch, onlyA);
  EXPECT_EQ(only, whole);
  // Guards the indexing below and also keeps the comparison above from passing on two empty lists.
  ASSERT_EQ(only.size(), 2u);
  EXPECT_FALSE(only[0].Context.empty());
  EXPECT_TRUE(only[0].Anchor.has_value());

  std::vector<Diagnostic> bare = s.RunOnlyBare(ch, onlyA);
  for (Diagnostic& d : bare) EXPECT_TRUE(d.Context.empty() && !d.Anchor);
  std::vector<Diagnostic> stripped = only;
  for (Diagnostic& d : stripped) d.Context.clear(), d.Anchor.reset();
  // This also gives the loop over the bare findings its force, since that loop would pass on an
  // empty list, whereas stripped has two entries.
  EXPECT_EQ(bare, stripped);
}

// The text has 6 code points: [4, 40) runs past the end, [-3, 2) starts before it and [3, 3) is
// empty. None can be quoted, yet the findings are kept, so callers must expect spans that do not
// fit the text. The three do not overlap, so deduplication leaves them alone.
TEST(RunTest, FindingWithInvalidSpanStaysWithoutContextOrAnchor) {
  chapter::Chapter ch;
  ch.Paragraphs = {para(0, "P", "Short.")};
  Set s = setOf(one(std::make_unique<fakeRule>(metaFor("tovrel.test.bad"),
                                              std::vector{at(0, 4, 40), at(0, -3, 2), at(0, 3, 3)})));
  std::vector<Diagnostic> got = s.Run(ch);
  ASSERT_EQ(got.size(), 3u);
  for (const Diagnostic& d : got) {
    EXPECT_EQ(d.Context, "");
    EXPECT_FALSE(d.Anchor);
  }
}

TEST(SetTest, AddKeepsIdOrderStably) {
  Set s;
  s.Add(std::make_unique<fakeRule>(metaFor("tovrel.b"), std::vector<Diagnostic>{}));
  s.Add(std::make_unique<fakeRule>(metaFor("cmos.z"), std::vector<Diagnostic>{}));
  auto first = std::make_unique<fakeRule>(metaFor("tovrel.a"), std::vector<Diagnostic>{});
  auto second = std::make_unique<fakeRule>(metaFor("tovrel.a"), std::vector<Diagnostic>{});
  // Two rules may share an id, and then the ids alone cannot show which was added first. The
  // address can, and it does not change when the set sorts its pointers.
  const Rule* f = first.get();
  s.Add(std::move(first));
  s.Add(std::move(second));
  std::vector<std::string> ids;
  for (const auto& r : s.Rules()) ids.push_back(r->ID());
  EXPECT_EQ(ids, (std::vector<std::string>{"cmos.z", "tovrel.a", "tovrel.a", "tovrel.b"}));
  EXPECT_EQ(s.Rules()[1].get(), f);
}

TEST(ContextTest, Windows) {
  struct row {
    std::string text;
    chapter::Span span;
    std::string want;
  };
  // "Start" plus 40 times " word" is 5 + 200 = 205 code points, and the closing stop makes 206.
  // That is long enough for the context to be cut inside a single sentence.
  std::string long_sentence = "Start";
  for (int i = 0; i < 40; ++i) long_sentence += " word";  // 205 code points
  long_sentence += ".";
  // A context runs over the sentence around the span, with runs of white space made one blank and
  // «» around the span. The stops in "e.g." and "i.e." do not end a sentence. In the long
  // sentence, substr(6, 89) covers [6, 95), which is 18 whole words, so the cut falls at the end
  // of a word. A span past the end or an empty one gives an empty string.
  const row rows[] = {
      {"First one. The second   sentence here. Third one.", {15, 21}, "The «second» sentence here."},
      // A period with no blank after it is part of a word or a number.
      {"Ends here.Next", {10, 14}, "Ends here.«Next»"},
      {"Use a tool, e.g. grep, on it. Then stop.", {17, 21}, "Use a tool, e.g. «grep», on it."},
      {"First. Pick i.e. one. Go.", {17, 20}, "Pick i.e. «one»."},
      {"Install libfoo1.2-dev or version 2.0 now. Then go.", {37, 40}, "Install libfoo1.2-dev or version 2.0 «now»."},
      // No blank is put before punctuation the text does not have; a blank
      // that ends the span stands after its mark.
      {"It is (see 42). Next.", {11, 13}, "It is (see «42»)."},
      {"One two. Three.", {4, 9}, "One «two.» Three."},
      {long_sentence, {0, 5}, "«Start» " + long_sentence.substr(6, 89)},
      {"Héllo wörld.", {6, 11}, "Héllo «wörld»."},
      // Wider letters, and white space beyond ASCII collapsed like any.
      {"A\u2003b \U0001F600 c\u00A0d\u20AC.", {4, 5}, "A b «\U0001F600» c d\u20AC."},
      {"abc", {1, 5}, ""},
      {"abc", {2, 2}, ""},
  };
  for (const row& r : rows) EXPECT_EQ(contextFor(r.text, r.span), r.want) << r.text;
}

TEST(AnchorTest, WidensToWordsAndCounts) {
  struct row {
    const char* name;
    std::string text;
    chapter::Span span;
    std::optional<AnchorRef> want;
  };
  // Occurrence is 0 when the quotation appears once and counts from 1 when it repeats. Counting
  // steps over each match: in "a a a" the search finds "a a" at 0, goes on from 3 and finds no
  // more. The span at 2 therefore has no number and gets no anchor, while the one at 0 counts as
  // unique.
  const row rows[] = {
      {"second of two", "word and word again", {9, 13}, AnchorRef{"word", 2}},
      {"first of two", "word and word again", {0, 4}, AnchorRef{"word", 1}},
      {"inside a word", "the teacher's desk", {6, 8}, AnchorRef{"teacher's", 0}},
      {"comma anchors on the word before", "word, and word again", {4, 5}, AnchorRef{"word,", 0}},
      {"blank only", "a  b", {1, 3}, AnchorRef{"a  ", 0}},
      // One code point is no quotation: it takes in the next word, else
      // the one before.
      {"punctuation at the start takes the next word", ", x", {0, 1}, AnchorRef{", x", 0}},
      {"a lone digit takes the next word", "buy 3 eggs", {4, 5}, AnchorRef{"3 eggs", 0}},
      {"a lone digit at the end takes the word before", "count to 3", {9, 10}, AnchorRef{"to 3", 0}},
      {"blanks the text ends on are no word to take", "count to 3  ", {9, 10}, AnchorRef{"to 3", 0}},
      {"a quote mark opening the paragraph takes the path after it", "\"/etc/passwd\" holds it", {0, 1},
       AnchorRef{"\"/etc/passwd\"", 0}},
      {"punctuation alone takes pieces until a word", "\",\" separated list", {0, 1}, AnchorRef{"\",\" separated", 0}},
      {"second occurrence by overlap only: none", "a a a", {2, 5}, std::nullopt},
      {"first of overlapping occurrences", "a a a", {0, 3}, AnchorRef{"a a", 0}},
      {"whole text", "aaa", {0, 3}, AnchorRef{"aaa", 0}},
      {"invalid", "abc", {2, 9}, std::nullopt},
      {"curly apostrophe inside", "don\u2019t stop", {0, 3}, AnchorRef{"don\u2019t", 0}},
  };
  for (const row& r : rows) EXPECT_EQ(anchorFor(r.text, r.span), r.want) << r.name;
}

// An editor copies the anchor into an edit list, and the gates refuse a
// quotation that cuts protected text: an anchor takes in a protected piece
// it reaches into whole, and leaves one it does not touch alone.
TEST(AnchorTest, TakesInTheProtectedTextItReachesInto) {
  struct row {
    const char* name;
    std::string text;
    chapter::Span span;
    std::vector<chapter::Span> prot;
    std::optional<AnchorRef> want;
  };
  // In the first row the quote mark at 26 touches the end of the path, so the anchor grows back to
  // 5 and covers [5, 27). In the third the dashes are no word by themselves and take the piece
  // before them, which brings in the whole protected name from 12. The last row's span is nowhere
  // near [9, 16) and stays at its own word.
  const row rows[] = {
      // «"» after the path /etc/apt/sources.list (protected 5..26).
      {"a quote mark after a path", "Edit /etc/apt/sources.list\" now", {26, 27}, {{5, 26}},
       AnchorRef{"/etc/apt/sources.list\"", 0}},
      {"a word that is the tail of a protected name", "Run pkg/distribution \u2014 here", {4, 20}, {{4, 20}},
       AnchorRef{"pkg/distribution", 0}},
      {"a dash after a protected name", "apt install package/distribution -- here", {33, 35}, {{12, 32}},
       AnchorRef{"package/distribution --", 0}},
      {"protected text elsewhere", "the tool foo_bar and the word", {25, 29}, {{9, 16}}, AnchorRef{"word", 0}},
  };
  for (const row& r : rows) EXPECT_EQ(anchorFor(r.text, r.span, r.prot), r.want) << r.name;
}

TEST(PlaceholderTest, AngleBrackets) {
  std::string far = "<" + std::string(70, 'x') + ">";
  struct row {
    std::string text;
    chapter::Span span;
    bool want;
  };
  // The span needs an opening bracket before it and a closing one after it, with no other bracket
  // between. "a > b and API < c" has them the wrong way round, and in "<a> API <b>" the pair is
  // closed before the span begins. Distance counts too: 12 code points between brackets pass and
  // 70 do not. A span past the end is not inside.
  const row rows[] = {
      {"Use <your API key> here", {10, 13}, true},
      {"Use <your API key> here", {19, 23}, false},
      {"a > b and API < c", {10, 13}, false},
      {"<a> API <b>", {4, 7}, false},
      {"no brackets API", {12, 15}, false},
      {far, {2, 5}, false},
      {"<ab>", {1, 3}, true},
      {"<ab>", {1, 9}, false},
  };
  for (const row& r : rows) EXPECT_EQ(insidePlaceholder(r.text, r.span), r.want) << r.text;
}

TEST(ReportTest, CountsAndJSON) {
  Report empty = NewReport("default", {});
  base::Result<std::string> text = base::json::Encode(ToJSON(empty));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\n  \"schema\": \"tovrel-zoror/diagnostics@1\",\n  \"profile\": \"default\",\n  \"counts\": {\n"
            "    \"error\": 0,\n    \"warning\": 0,\n    \"advice\": 0\n  },\n  \"diagnostics\": []\n}\n");

  Diagnostic e = at(1, 2, 4);
  e.Severity = "error";
  e.RuleID = "tovrel.x.y";
  Diagnostic w = at(1, 2, 4);
  w.Severity = "warning";
  Diagnostic odd = at(1, 2, 4);
  odd.Severity = "fatal";
  Diagnostic none = at(1, 2, 4);
  // An unknown severity and an empty one both count as advice, which makes 2, so the three counts
  // add up to the number of findings.
  EXPECT_EQ(Count({e, w, odd, none}), (Counts{1, 1, 2}));

  // An empty replacement is a deletion and is still written out, as are the empty message and
  // styleRef. An Occurrence of 0 is left out of the anchor, and so are the unset fix, context and
  // why.
  e.Suggest = Fix{"ab", ""};
  e.Anchor = AnchorRef{"abc", 0};
  text = base::json::Encode(ToJSON(e));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\n  \"pid\": 1,\n  \"span\": [\n    2,\n    4\n  ],\n  \"ruleId\": \"tovrel.x.y\",\n"
            "  \"severity\": \"error\",\n  \"message\": \"\",\n  \"styleRef\": \"\",\n"
            "  \"suggest\": {\n    \"find\": \"ab\",\n    \"replace\": \"\"\n  },\n"
            "  \"anchor\": {\n    \"find\": \"abc\"\n  }\n}\n");
}

// The leading fields are written even when false, as autofix is here. Why, exemptTags and
// exemptCells appear once they hold something, so a reader of this JSON must take a missing key as
// empty or false.
TEST(MetaTest, JSONLeavesOutEmptyTail) {
  rules::Meta m = metaFor("tovrel.test.json");
  base::Result<std::string> text = base::json::Encode(ToJSON(m));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\n  \"id\": \"tovrel.test.json\",\n  \"type\": \"regex\",\n  \"severity\": \"warning\",\n"
            "  \"scope\": \"zoror\",\n  \"autofix\": false,\n  \"message\": \"Default message.\",\n"
            "  \"styleRef\": \"House §1\",\n  \"docs\": \"First sentence here. Second one.\"\n}\n");
  m.Why = "w";
  m.ExemptTags = {"H1"};
  m.ExemptCells = true;
  text = base::json::Encode(ToJSON(m));
  ASSERT_TRUE(text.ok());
  // Matches the end of the text with its closing brace, which fixes the order of the three
  // optional keys and their place after the others.
  EXPECT_NE(text->find("\"why\": \"w\",\n  \"exemptTags\": [\n    \"H1\"\n  ],\n  \"exemptCells\": true\n}"),
            std::string::npos)
      << *text;
}

TEST(SeverityTest, RankAndAtLeast) {
  EXPECT_EQ(rank("error"), 3);
  EXPECT_EQ(rank("warning"), 2);
  EXPECT_EQ(rank("advice"), 1);
  // Names match by exact case, so "Error" ranks 0 like an unknown word, below advice.
  EXPECT_EQ(rank("Error"), 0);
  EXPECT_TRUE(AtLeast("error", "warning"));
  EXPECT_TRUE(AtLeast("warning", "warning"));
  EXPECT_FALSE(AtLeast("advice", "warning"));
  EXPECT_TRUE(AtLeast("", "never"));  // both rank 0
}

}  // namespace
}  // namespace rules

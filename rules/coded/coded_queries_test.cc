/*
 * Checks five report-only rules, each fetched by id and given chapters built in memory. Most tests
 * are tables whose rows sit close to a rule's limits, so a changed threshold or exemption shows up
 * as a named row. Some call Check on the rule directly, while others go through the shared run
 * helper, whose findings also carry values such as severity. Protected and code-shaped spans are
 * set by hand on the built paragraphs, in characters and with the end excluded. The last test
 * compares the metadata and the scope traits of all five.
 */
#include <gtest/gtest.h>

#include <limits>

#include "chapter/testing.h"
#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using chapter::testchapter::Tagged;
using codedtest::registered;
using codedtest::run;

// Joins with single spaces and adds none at the ends, so quotation marks put around the result
// stick to the outer words and do not raise the count. Zero gives an empty string.
std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? " word" : "word";
  return s;
}

TEST(BlockQuoteTest, Table) {
  struct row {
    std::string tag, text;
    bool want;
  };
  // Eighty words is the lowest count reported, so the 79-word row must stay silent. Outer spaces
  // are trimmed before the marks are looked for, but a parenthesis after the closing mark means
  // the paragraph no longer ends on a quotation mark.
  const row rows[] = {
      {"P", "\u201C" + words(80) + "\u201D", true},
      {"P", "\"" + words(80) + ".\"", true},
      {"P", "  \u201C" + words(80) + "\u201D  ", true},
      {"P", "\u201C" + words(79) + "\u201D", false},
      {"P", "\u201C" + words(80) + "\u201D)", false},
      {"P", words(80), false},
      {"CAPTION", "\u201C" + words(80) + "\u201D", false},
      {"H2", "\u201C" + words(80) + "\u201D", false},
  };
  for (const row& r : rows) {
    std::vector<Diagnostic> got = run("cmos.doc.block-quote", Tagged({{r.tag, r.text}}));
    EXPECT_EQ(got.size(), r.want ? 1u : 0u) << r.tag << " " << r.text.substr(0, 20);
  }
}

// Dialogue is no extract: a long speech broken by its speaker, one of a run
// of speeches, or one its speaker breaks in with a dash; a long quotation
// among plain paragraphs still is one.
TEST(BlockQuoteTest, DialogueIsNoExtract) {
  // Long enough to be reported by itself, so wherever it stays silent below, its neighbours are
  // the reason.
  const std::string speech = "\u201C" + words(80) + "\u201D";
  // Counts 82 words with "said she.", above the threshold. Only the opening mark that follows a
  // closing one keeps it from being reported.
  const std::string broken = "\u201C" + words(40) + ",\u201D said she. \u201C" + words(40) + "\u201D";
  struct row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> paras;
    size_t want;
  };
  // Neighbours are looked for in both directions and empty paragraphs are passed over, so the
  // speech in the third row still finds "Yes." behind the gap. A dash counts only at the very end
  // of the paragraph before, which is why the last row is reported.
  const row rows[] = {
      {"a speech broken by its speaker", {{"P", "He came in."}, {"P", broken}, {"P", "She left."}}, 0},
      {"a run of speeches", {{"P", "\u201CNo,\u201D he said."}, {"P", speech}}, 0},
      {"a run, empty paragraph between", {{"P", speech}, {"P", ""}, {"P", "\u201CYes.\u201D"}}, 0},
      {"a speech its speaker breaks in on", {{"P", "He laughed, and then added\u2013"}, {"P", speech}}, 0},
      {"a quotation among prose", {{"P", "The charter says:"}, {"P", speech}, {"P", "It holds."}}, 1},
      {"a quotation after a dash inside prose", {{"P", "It holds \u2013 so the charter says."}, {"P", speech}}, 1},
  };
  for (const row& r : rows) {
    EXPECT_EQ(run("cmos.doc.block-quote", Tagged(r.paras)).size(), r.want) << r.name;
  }
}

// Protected spans as extraction would give them, on a one-paragraph chapter.
chapter::Chapter withProtected(std::string text, std::vector<chapter::Span> prot, bool list = false) {
  // The spans are stored as given, without a check against the text, so rows can also pass ranges
  // that lie outside it.
  chapter::Chapter ch = Tagged({{"P", std::move(text)}});
  ch.Paragraphs[0].Protected = std::move(prot);
  if (list) ch.Paragraphs[0].List = chapter::ListInfo{0, true};
  return ch;
}

TEST(SymbolStartTest, Table) {
  struct row {
    std::string text;
    std::vector<chapter::Span> prot;
    bool list;
    std::vector<chapter::Span> want;
  };
  // A span is considered only when it ends before the text does. It must then hold an ASCII letter
  // or digit, read as code, and stand at the start or after a space that follows a full stop,
  // exclamation mark or question mark. In "Done. --dry-run" the span starts at 6, with the space
  // at 5 and the stop at 4; the comma in the next row breaks that chain. In the navigation rows,
  // "Count > Limit" has two items where three are needed, and a "$" or a small letter opening an
  // item rules the line out.
  const row rows[] = {
      {"arr[0] holds the head.", {{0, 6}}, false, {{0, 6}}},
      {"arr[0]", {{0, 6}}, false, {}},                      // runs to the end
      {"Done. --dry-run skips it.", {{6, 15}}, false, {{6, 15}}},
      {"Done, --dry-run skips it.", {{6, 15}}, false, {}},
      // After an abbreviation that leads what follows no sentence starts.
      {"Use one (e.g. postfix | exim4) only.", {{14, 29}}, false, {}},
      {"Use one. postfix | exim4 will do.", {{9, 24}}, false, {{9, 24}}},
      {"--> then", {{0, 3}}, false, {}},                    // symbols only
      {"npm install first.", {{0, 11}}, true, {}},          // a step opening on its command
      // A footnote or citation mark, a name or a title reads as words; a
      // keyword in capitals or a name with a mark of code is a token.
      {"[12] When you run it, it stops.", {{0, 4}}, false, {}},
      {"3) grep finds it.", {{0, 2}}, false, {}},
      {"PostgreSQL supports it.", {{0, 10}}, false, {}},
      {"See it. Section 3.0 covers it.", {{8, 19}}, false, {}},
      {"It ends. VACUUM runs later.", {{9, 15}}, false, {{9, 15}}},
      {"My_var holds it.", {{0, 6}}, false, {{0, 6}}},
      // A navigation line of titles joined by " > " is no code; a
      // comparison of two names, or a line with a mark of code, is.
      {"Apache > HTTP Server > Documentation > Version 2.4 > How-To", {{0, 50}}, false, {}},
      {"Home > Guides > Install", {{0, 23}}, false, {}},
      {"Count > Limit holds.", {{0, 13}}, false, {{0, 13}}},
      {"Home > Guides > $HOME/bin holds it.", {{0, 25}}, false, {{0, 25}}},
      {"Home > guides > Install holds it.", {{0, 23}}, false, {{0, 23}}},
      // Spans beyond the text are passed over, not read.
      {"ab cd", {{3, 99}}, false, {}},
      {"ab cd", {{-2, 1}}, false, {}},
  };
  for (const row& r : rows) {
    std::vector<chapter::Span> got;
    // Calls Check itself, so the rows show what the rule finds before the run helper has a part in
    // it.
    for (const Diagnostic& d : registered("cmos.advice.symbol-start")->Check(withProtected(r.text, r.prot, r.list))) {
      got.push_back(d.Span);
    }
    EXPECT_EQ(got, r.want) << r.text;
  }
  // A table cell holds a label, not a sentence.
  chapter::Chapter cell = withProtected("grep or sed", {{0, 4}});
  // The word "grep" opens the text and would be reported in a plain paragraph, so the cell alone
  // accounts for the empty result.
  cell.Paragraphs[0].Cell = chapter::Cell{1, 1, false};
  EXPECT_TRUE(registered("cmos.advice.symbol-start")->Check(cell).empty());
  // The run keeps the finding on protected text, without any fix.
  std::vector<Diagnostic> kept = run("cmos.advice.symbol-start", withProtected("arr[0] holds it.", {{0, 6}}));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(kept[0].Fix);
  EXPECT_FALSE(kept[0].Suggest);
}

TEST(IdentifierStyleTest, OncePerTokenPerChapter) {
  // Tokens are compared with their case, so "Config.yaml" is new although "config.yaml" was seen.
  // The heading is skipped before its token is recorded, which leaves "main.py" to be reported at
  // the caption.
  chapter::Chapter ch = Tagged({{"P", "Edit config.yaml now."},
                                {"INFOBOX", "Keep config.yaml safe."},
                                {"P", "Then Config.yaml again."},
                                {"H2", "About main.py"},
                                {"CAPTION", "Figure 1 \u2013 main.py"}});
  ch.Paragraphs[0].CodeShaped = {{5, 16}};
  ch.Paragraphs[1].CodeShaped = {{5, 16}};
  ch.Paragraphs[2].CodeShaped = {{5, 16}};
  ch.Paragraphs[3].CodeShaped = {{6, 13}};
  // The en dash counts as one character here, though it takes three bytes in UTF-8, so "main.py"
  // starts at 11.
  ch.Paragraphs[4].CodeShaped = {{11, 18}};
  // The first token is protected as well as code-shaped, and it must still be reported.
  ch.Paragraphs[0].Protected = {{5, 16}};
  std::vector<Diagnostic> got = run("tovrel.doc.identifier-style", ch);
  std::vector<std::string> msgs;
  for (const Diagnostic& d : got) msgs.push_back(std::to_string(d.Pid) + " " + d.Message);
  EXPECT_EQ(msgs, (std::vector<std::string>{
                      "0 \"config.yaml\" is typed as prose. House style sets identifiers in the code character style.",
                      "2 \"Config.yaml\" is typed as prose. House style sets identifiers in the code character style.",
                      "4 \"main.py\" is typed as prose. House style sets identifiers in the code character style.",
                  }));
  std::unique_ptr<Rule> r = registered("tovrel.doc.identifier-style");
  EXPECT_TRUE(IsDocumentScoped(*r));
  EXPECT_TRUE(IsProtectedAware(*r));
}

TEST(FigureSequenceTest, Table) {
  struct row {
    std::vector<std::string> captions;
    std::vector<std::string> want;
  };
  // Each kind keeps its own last number, so figures and tables may alternate. A changed part is
  // accepted when the number restarts at 1 or simply goes on, as from 2.1 to 3.2; otherwise the
  // message prints the new part on both sides, hence "from 3.1 to 3.3" after Figure 2.1. Numbers
  // are compared as integers, so 3.05 is read as 5. A number too large for 64 bits is passed over
  // and leaves the last one in place, which lets 1.2 follow 1.1 in the final row.
  const row rows[] = {
      {{"Figure 3.1 \u2013 A", "Figure 3.2 \u2013 B", "Figure 3.4 \u2013 C"},
       {"Figure numbering jumps from 3.2 to 3.4."}},
      {{"Figure 3.1 \u2013 A", "Figure 3.1 \u2013 B"}, {"Two figures carry number 3.1."}},
      {{"Table 3.2 \u2013 A"}, {"The first table in the chapter is numbered 3.2."}},
      {{"Figure 3.1 \u2013 A", "Table 3.1 \u2013 B", "Figure 3.2 \u2013 C", "Table 3.2 \u2013 D"}, {}},
      {{"Figure 2.1 \u2013 A", "Figure 3.3 \u2013 B"}, {"Figure numbering jumps from 3.1 to 3.3."}},
      {{"Figure 2.1 \u2013 A", "Figure 3.2 \u2013 B"}, {}},
      {{"Figure 3.1 \u2013 A", "Figure 3.05 \u2013 B"}, {"Figure numbering jumps from 3.1 to 3.5."}},
      // A new chapter part numbered from 1 again starts a new sequence.
      {{"Figure 1.1 \u2013 A", "Figure 1.2 \u2013 B", "Figure 2.1 \u2013 C", "Figure 2.2 \u2013 D"}, {}},
      {{"Figure 1.1 \u2013 A", "Figure 1.1 \u2013 B"}, {"Two figures carry number 1.1."}},
      // The largest number: the next one is a jump, not an overflow.
      {{"Figure 1.1 \u2013 A", "Figure 1.9223372036854775807 \u2013 B", "Figure 1.1 \u2013 C"},
       {"Figure numbering jumps from 1.1 to 1.9223372036854775807.",
        "Figure numbering jumps from 1.9223372036854775807 to 1.1."}},
      {{"Figure 1.1 \u2013 A", "Figure 1.99999999999999999999 \u2013 B", "Figure 1.2 \u2013 C"}, {}},
  };
  for (const row& r : rows) {
    std::vector<std::pair<std::string, std::string>> ps;
    for (const std::string& c : r.captions) ps.push_back({"CAPTION", c});
    std::vector<std::string> got;
    for (const Diagnostic& d : run("tovrel.doc.figure-sequence", Tagged(ps))) got.push_back(d.Message);
    EXPECT_EQ(got, r.want) << r.captions.back();
  }
  std::vector<Diagnostic> one = run("tovrel.doc.figure-sequence", Tagged({{"CAPTION", " Table 3.2 \u2013 A"}}));
  ASSERT_EQ(one.size(), 1u);
  // The pattern takes in leading white space, so the span starts at 0 and covers the space and
  // "Table 3.2", ten characters, without the title.
  EXPECT_EQ(one[0].Span, (chapter::Span{0, 10}));
  EXPECT_EQ(one[0].Severity, "warning");
}

TEST(PlaceholderTest, Table) {
  struct row {
    std::string text;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"TODO: rewrite this.", {"TODO:"}},
      {"See TK. And TBD", {"TK.", "TBD"}},
      {"todo and Lorem ipsum", {}},
      {"lorem ipsum dolor", {"lorem ipsum"}},
      {"???", {"???"}},
      {"The value is ??? for now.", {"???"}},
      {"\u201CWhat???\u201D she said.", {}},
      {"Really?!???", {}},
      {"XXXL shirts", {}},
      // Initials after a surname in a reference, and a quoted section name.
      {"Smith TK, Jones AB. Neural nets. 2019;4:1-9.", {}},
      {"Knuth, TK. Sorting and searching.", {}},
      {"Read the \"TODO\" section of the file.", {}},
      {"Ask TK. Then see the TODO list.", {"TK.", "TODO"}},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = Tagged({{"P", r.text}});
    EXPECT_EQ(codedtest::found(ch, run("tovrel.doc.placeholder", ch)).size(), r.want.size()) << r.text;
    std::vector<std::string> got;
    // Slicing the paragraph by the reported span compares the marked text itself, so a wrong
    // offset fails even when the number of findings is right.
    for (const Diagnostic& d : run("tovrel.doc.placeholder", ch)) got.push_back(ch.Paragraphs[0].Slice(d.Span));
    EXPECT_EQ(got, r.want) << r.text;
  }
  chapter::Chapter code = Tagged({{"P", "Run fix(TODO) now."}, {"CODE", "TODO"}});
  code.Paragraphs[0].Protected = {{4, 13}};
  EXPECT_TRUE(run("tovrel.doc.placeholder", code).empty());
  // The rule does not look at the paragraph's tag, so a heading is checked like body text.
  std::vector<Diagnostic> d = run("tovrel.doc.placeholder", Tagged({{"H2", "TODO"}}));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].Severity, "error");
  EXPECT_EQ(d[0].Why, "Report-only: only the author can supply what the placeholder stands for.");
}

TEST(QueryRulesTest, Metadata) {
  struct row {
    std::string id, type, severity, scope;
    bool document, aware;
  };
  // The type is a string in the metadata, while the two flags come from the rule's base classes.
  // They are set in separate places, so a rule moved to document scope needs both changed.
  const row rows[] = {
      {"cmos.doc.block-quote", "paragraph", "advice", "zoror", false, false},
      {"cmos.advice.symbol-start", "paragraph", "advice", "zoror", false, true},
      {"tovrel.doc.identifier-style", "document", "advice", "zoror", true, true},
      {"tovrel.doc.figure-sequence", "document", "warning", "all", true, false},
      {"tovrel.doc.placeholder", "paragraph", "error", "all", false, false},
  };
  for (const row& r : rows) {
    std::unique_ptr<Rule> rule = registered(r.id);
    Meta m = rule->Meta();
    EXPECT_EQ(m.ID, r.id);
    EXPECT_EQ(m.Type, r.type) << r.id;
    EXPECT_EQ(m.Severity, r.severity) << r.id;
    EXPECT_EQ(m.Scope, r.scope) << r.id;
    EXPECT_FALSE(m.Autofix) << r.id;
    EXPECT_EQ(IsDocumentScoped(*rule), r.document) << r.id;
    EXPECT_EQ(IsProtectedAware(*rule), r.aware) << r.id;
  }
}

}  // namespace
}  // namespace rules

/*
 * Pins down what the gates report for single edits and for batches: which checks run, in what
 * order, and the exact sentence a failed one carries. Most tests build a small chapter, judge
 * edits with Run or RunAll and compare whole CheckResults or lists of names, so a reordered check
 * or a reworded detail fails here. The protected-text rules, the dispatch on Intent and the helper
 * preserves are also called directly through the internal header, which lets a test hand in a span
 * or a context of its own. Chapters are made afresh in each test, so no test depends on another
 * having run. Spans are half-open [start, end) offsets, which is why touching spans do not
 * overlap.
 */
#include "gates/gates.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/format.h"
#include "base/json.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "gates/internal/context.h"

// The cases name only the fields that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace gates {
namespace {

using chapter::Edit;
using chapter::Span;

// The plain list by name, in the order the gates give it. Tests compare it for equality, so a
// check added to, dropped from or moved within the plain list must be changed at the same place
// here.
const std::vector<std::string> kPlain = {
    "noop_edit",          "degenerate_find", "oversize_replace",    "large_insertion", "collapsed_replace",
    "undeclared_deletion", "case_mismatch_start", "artifact_parens", "artifact_dots",   "bullet_artifact",
    "reversed_insertion", "and_removed",     "markdown_introduced", "control_chars",   "quote_churn",
    "comment_on_deletion", "entity_drift", "negation_drift", "misspelling_introduced", "punctuation_dropped",
    "undeclared_recast", "mark_stranded", "claim_drift",
};

// Joins two expected name lists. The left list is taken by value and extended, so shared lists
// such as kPlain stay as they are. One operand has to be spelled out as std::vector<std::string>,
// because a bare braced list cannot stand on the left of an operator.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Reduces results to their names, so a comparison made with it tests which checks ran and in what
// order but says nothing of whether they passed.
std::vector<std::string> names(const std::vector<CheckResult>& rs) {
  std::vector<std::string> out;
  for (const CheckResult& r : rs) out.push_back(r.Name);
  return out;
}

// The result named `name`, or a result named "(absent)".
CheckResult result(const Verdict& v, const std::string& name) {
  // The first match wins, which is enough where a check name occurs once in a verdict.
  for (const CheckResult& r : v.Checks) {
    if (r.Name == name) return r;
  }
  return {"(absent)", false, ""};
}

// Builds one paragraph from the fields the gates look at. Spans in prot are offsets into text and
// are stored as given, so rewording a text means recounting them by hand. FieldResults is not set
// here; a test that needs it assigns it afterwards.
chapter::Paragraph para(int64_t pid, std::string tag, std::string text, bool editable = true,
                        std::string style = "", std::vector<Span> prot = {}) {
  chapter::Paragraph p;
  p.Pid = pid;
  p.Tag = std::move(tag);
  p.Text = std::move(text);
  p.Editable = editable;
  p.Style = std::move(style);
  p.Protected = std::move(prot);
  return p;
}

// A small chapter with prose, a heading, code, a table cell without a style
// and protected text. Pids are not positions: pid 7 sits between 1 and 2.
chapter::Chapter Fixture() {
  // Edits name a Pid, not an index: pid 7 is at index 2 and pid 2 at index 3, so a lookup by
  // position would judge the wrong paragraph. Pid 9 must stay absent, since the missing-paragraph
  // test relies on it.
  chapter::Chapter ch;
  ch.Paragraphs = {
      para(0, "H1", "Getting Started With Tools"),
      para(1, "P", "The quick brown fox jumps over the lazy dog."),
      para(7, "P", "the cat and the hat and the bat"),
      para(2, "CODE", "int x = zero;", false, "Code"),
      para(3, "P", "cell words here", false, ""),
      // Protected [10, 20): "tool_names".
      para(4, "P", "Now calls(tool_names) when ready, then stop.", true, "", {{10, 20}}),
      // Protected "Github" [10, 16).
      para(5, "P", "Visit the Github page and read it.", true, "", {{10, 16}}),
      // A protected span of 45 code points after "See ".
      para(6, "P", "See abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs now.", true, "", {{4, 49}}),
      para(8, "H2", "Intro"),
  };
  return ch;
}

// Appends s whole n times, so a two-byte letter repeated 70 times gives 140 bytes but 70 code
// points. A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Without a paragraph there is nothing to search, so the heading, code and location checks are
// left out altogether, not reported as failed. The checks chosen by the intent still follow
// pid_range.
TEST(Run, MissingPidGivesPidRangeThenTheIntentList) {
  const chapter::Chapter ch = Fixture();
  const Verdict v = gates::Run(ch, {.Pid = 9, .Find = "quick", .Replace = "swift"});
  EXPECT_FALSE(v.Pass);
  EXPECT_EQ(names(v.Checks), std::vector<std::string>{"pid_range"} + kPlain);
  EXPECT_EQ(v.Checks[0], (CheckResult{"pid_range", false, "this chapter has no paragraph 9"}));

  // Nor do the batch checks run for it.
  const std::vector<Verdict> vs = RunAll(ch, {{.Pid = 9, .Find = "quick", .Replace = "swift"}}, 5);
  // The budget of 5 is positive, so both batch checks would be due for a passing edit; the exact
  // name list shows that neither "overlap" nor "budget_exceeded" was added for this failed one.
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(names(vs[0].Checks), std::vector<std::string>{"pid_range"} + kPlain);
}

// The word counts in the heading details come from the quotation, not from the whole heading.
// "Started With Tools" is three of the four words of heading 0, and the detail speaks of a 3-word
// heading. Likewise, blanking the single word "Started" already counts as deleting the heading,
// while heading_degraded still passes for it.
TEST(Run, ParagraphChecks) {
  const chapter::Chapter ch = Fixture();
  const std::vector<std::string> located = {"find_missing", "find_ambiguous", "protected_span"};
  struct Case {
    std::string name;
    Edit e;
    std::vector<std::string> want;  // names up to the intent list
    std::vector<CheckResult> fails;  // every failed check before the intent list
  } cases[] = {
      {"prose", {.Pid = 1, .Find = "quick", .Replace = "swift"},
       std::vector<std::string>{"pid_range", "code_paragraph"} + located, {}},
      {"code paragraph still locates",
       {.Pid = 2, .Find = "zero", .Replace = "one"},
       std::vector<std::string>{"pid_range", "code_paragraph"} + located,
       {{"code_paragraph", false,
         "paragraph 2 is not editable prose (style \"Code\"); code, tables and figures are never edited"}}},
      {"table cell without a style",
       {.Pid = 3, .Find = "words", .Replace = "terms"},
       std::vector<std::string>{"pid_range", "code_paragraph"} + located,
       {{"code_paragraph", false,
         "paragraph 3 is not editable prose (style \"\"); code, tables and figures are never edited"}}},
      {"heading edit",
       {.Pid = 0, .Find = "Started", .Replace = "Going"},
       std::vector<std::string>{"pid_range", "code_paragraph", "heading_deletion", "heading_degraded"} + located,
       {}},
      {"one heading word deleted",
       {.Pid = 0, .Find = "Started", .Replace = " \t"},
       std::vector<std::string>{"pid_range", "code_paragraph", "heading_deletion", "heading_degraded"} + located,
       {{"heading_deletion", false, "this would delete the whole of heading 0"}}},
      {"three heading words become two",
       {.Pid = 0, .Find = "Started With Tools", .Replace = "Starting Tools"},
       std::vector<std::string>{"pid_range", "code_paragraph", "heading_deletion", "heading_degraded"} + located,
       {{"heading_degraded", false,
         "a 3-word heading would become 2 words, which is usually a misalignment rather than an edit"}}},
      {"whole heading blanked",
       {.Pid = 0, .Find = "Getting Started With Tools", .Replace = "   "},
       std::vector<std::string>{"pid_range", "code_paragraph", "heading_deletion", "heading_degraded"} + located,
       {{"heading_deletion", false, "this would delete the whole of heading 0"},
        {"heading_degraded", false,
         "a 4-word heading would become 0 words, which is usually a misalignment rather than an edit"}}},
  };
  for (const Case& c : cases) {
    // The verdict is cut in two at want.size(): the head holds the paragraph and location checks,
    // the rest must be exactly the plain list.
    const Verdict v = gates::Run(ch, c.e);
    // Stops the test before the iterator arithmetic below, which would run past the end of Checks
    // if fewer results came back than expected.
    ASSERT_GE(v.Checks.size(), c.want.size()) << c.name;
    const std::vector<CheckResult> head(v.Checks.begin(), v.Checks.begin() + c.want.size());
    EXPECT_EQ(names(head), c.want) << c.name;
    // The intent list follows whatever failed before it.
    EXPECT_EQ(names({v.Checks.begin() + c.want.size(), v.Checks.end()}), kPlain) << c.name;
    // Collecting the failures of the head and comparing them as a whole tests both sides: the
    // named checks fail with this wording, and the others in the head pass.
    std::vector<CheckResult> fails;
    for (const CheckResult& r : head) {
      if (!r.Pass) fails.push_back(r);
    }
    EXPECT_EQ(fails, c.fails) << c.name;
  }
}

// How far the location step gets decides how many results it leaves. No match gives find_missing
// alone; an ambiguous quotation or an occurrence out of range adds a failed find_ambiguous; a
// placed quotation gives all three, ending with protected_span.
TEST(Run, LocationChecks) {
  const chapter::Chapter ch = Fixture();
  // In UTF-8 each of these letters takes two bytes, so a cut at 60 bytes would leave 30 of them.
  // The expected detail keeps 60 letters and adds an ellipsis, while exactly 60 letters are shown
  // without one, which fixes the limit on both sides.
  const std::string long70 = repeat("\u00e9", 70);  // code points, not bytes, are cut
  const std::string long60 = repeat("\u00e9", 60);
  struct Case {
    std::string name;
    Edit e;
    std::vector<CheckResult> want;  // the location results
  } cases[] = {
      {"empty find", {.Pid = 1, .Find = "", .Replace = "x"}, {{"find_missing", false, "the edit quotes no text"}}},
      {"white-space find", {.Pid = 1, .Find = " \n\t", .Replace = "x"},
       {{"find_missing", false, "the edit quotes no text"}}},
      {"not found, normalised in the detail",
       {.Pid = 1, .Find = "quick  red\nfox", .Replace = "x"},
       {{"find_missing", false, "\"quick red fox\" does not appear in paragraph 1; quote the paragraph exactly"}}},
      {"case-sensitive, and the detail shows the paragraph's own case",
       {.Pid = 1, .Find = "QUICK", .Replace = "swift"},
       {{"find_missing", false,
         "\"QUICK\" does not appear in paragraph 1; it has \"quick\", with other letter case: quote the paragraph "
         "exactly"}}},
      {"60 code points are shown whole",
       {.Pid = 1, .Find = long60, .Replace = "x"},
       {{"find_missing", false,
         "\"" + long60 + "\" does not appear in paragraph 1; quote the paragraph exactly"}}},
      {"70 code points are cut to 60",
       {.Pid = 1, .Find = long70, .Replace = "x"},
       {{"find_missing", false,
         "\"" + long60 + "\u2026\" does not appear in paragraph 1; quote the paragraph exactly"}}},
      {"ambiguous",
       {.Pid = 7, .Find = "the", .Replace = "a"},
       {{"find_missing", true, ""},
        {"find_ambiguous", false,
         "the quotation appears 3 times in the paragraph; set \"occurrence\" to the match meant, 1 for the first"}}},
      {"occurrence out of range",
       {.Pid = 7, .Find = "and", .Replace = "or", .Occurrence = 5},
       {{"find_missing", true, ""},
        {"find_ambiguous", false, "occurrence is out of range: occurrence 5 of 2 matches"}}},
      {"occurrence chooses",
       {.Pid = 7, .Find = "and", .Replace = "or", .Occurrence = 2},
       {{"find_missing", true, ""}, {"find_ambiguous", true, ""}, {"protected_span", true, ""}}},
  };
  for (const Case& c : cases) {
    const Verdict v = gates::Run(ch, c.e);
    // pid_range and code_paragraph first, the plain list after.
    ASSERT_EQ(v.Checks.size(), 2 + c.want.size() + kPlain.size()) << c.name;
    const std::vector<CheckResult> loc(v.Checks.begin() + 2, v.Checks.begin() + 2 + c.want.size());
    EXPECT_EQ(loc, c.want) << c.name;
  }
}

// Word makes a field's result anew when it updates the fields: no edit may
// change one, a respelling a link may take included; a result may stand
// whole inside a quotation and be carried through, unless it holds the
// whole paragraph (a table of contents), where the new text would land.
TEST(CheckProtected, FieldResultsAreNeverChanged) {
  // The same span is entered as Protected and as a FieldResult, and the stricter field rule must
  // decide the wording. "See Git" to "Use Git" leaves the letters "Git" alone, yet it is refused
  // because the quotation ends at 7, inside [4, 10), and it gets the field sentence, not the one
  // about cutting through protected text.
  chapter::Chapter ch;
  // A cross-reference showing "Github" [4, 10); a table of contents entry.
  ch.Paragraphs = {para(0, "P", "See Github for more.", true, "", {{4, 10}}),
                   para(1, "P", "Introduction 1", true, "", {{0, 14}})};
  // Set by hand because para() fills Protected only. Both lists need the same offsets for the rows
  // below to mean what they say.
  ch.Paragraphs[0].FieldResults = {{4, 10}};
  ch.Paragraphs[1].FieldResults = {{0, 14}};
  const std::string inResult =
      "the quotation changes \"Github\", which lies in a field result; Word makes a field's result anew whenever it "
      "updates the fields, so the change would be lost. Change what the field refers to instead";
  // Used when the result spans the entire paragraph, here [0, 14) of 14 characters. Even a
  // replacement that carries "Introduction 1" through whole is refused then, because the added
  // text would itself land inside the result.
  const std::string wholly =
      "this paragraph lies wholly in a field result (\"Introduction 1\"), such as a table of contents; Word makes "
      "it anew whenever it updates the fields, so a change here would be lost";
  struct Case {
    std::string name;
    Edit e;
    CheckResult want;
  } cases[] = {
      {"a sanctioned rename inside the result", {.Pid = 0, .Find = "Github", .Replace = "GitHub"},
       {"protected_span", false, inResult}},
      {"the rename with the words around", {.Pid = 0, .Find = "See Github for", .Replace = "See GitHub for"},
       {"protected_span", false, inResult}},
      {"cut", {.Pid = 0, .Find = "See Git", .Replace = "Use Git"}, {"protected_span", false, inResult}},
      {"carried through whole", {.Pid = 0, .Find = "See Github for", .Replace = "See Github now for"},
       {"protected_span", true, ""}},
      {"beside it", {.Pid = 0, .Find = "for more", .Replace = "for much more"}, {"protected_span", true, ""}},
      {"an insertion at the edge of a paragraph wholly in a result",
       {.Pid = 1, .Find = "Introduction 1", .Replace = "Introduction 1 (new)"}, {"protected_span", false, wholly}},
      {"a rename there", {.Pid = 1, .Find = "Introduction", .Replace = "Overview"}, {"protected_span", false, wholly}},
  };
  for (const Case& c : cases) {
    // Going through Run means the quotation is first located in the paragraph, so each row tests
    // the span found for its text and not one given by hand.
    const Verdict v = gates::Run(ch, c.e);
    EXPECT_EQ(result(v, "protected_span"), c.want) << c.name;
  }
}

// Three outcomes are told apart. A quotation that covers part of a protected span is refused
// whatever the replacement says; one that covers the span whole passes if the text survives
// unchanged, wherever it ends up; one that only touches it is not concerned. The sanctioned
// respelling of "Github" is the exception to unchanged text, and it holds only when nothing else
// in the quotation changes. The 45-character span of paragraph 6 is shown as 26 + 14 = 40
// characters and an ellipsis.
TEST(CheckProtected, CutAlteredAndCarriedThrough) {
  const chapter::Chapter ch = Fixture();
  // Paragraph 4: "Now calls(tool_names) when ready, then stop." with
  // protected "tool_names" at [10, 20).
  struct Case {
    std::string name;
    Edit e;
    CheckResult want;
  } cases[] = {
      {"cut from the left",  // [5, 15)
       {.Pid = 4, .Find = "calls(tool_", .Replace = "runs(tool_"},
       {"protected_span", false,
        "the quotation cuts through protected text (\"tool_names\"); quote either all of it or none of it"}},
      {"cut from the right",
       {.Pid = 4, .Find = "names) when", .Replace = "names) once"},
       {"protected_span", false,
        "the quotation cuts through protected text (\"tool_names\"); quote either all of it or none of it"}},
      {"carried through",  // [10, 32)
       {.Pid = 4, .Find = "tool_names) when ready", .Replace = "tool_names) once ready"},
       {"protected_span", true, ""}},
      {"carried through and moved",
       {.Pid = 4, .Find = "calls(tool_names) when", .Replace = "when ready calls(tool_names)"},
       {"protected_span", true, ""}},
      {"dropped",
       {.Pid = 4, .Find = "tool_names) when ready", .Replace = "the tool) once ready"},
       {"protected_span", false,
        "the replacement does not carry \"tool_names\" through unchanged; code, identifiers, links and field "
        "results may be edited around but never altered. If it holds a typo, leave it and point the typo out in a "
        "comment instead (the edit list's \"comments\": {\"pid\", \"find\", \"text\"})"}},
      {"altered in case",
       {.Pid = 4, .Find = "tool_names) when", .Replace = "Tool_names) when"},
       {"protected_span", false,
        "the replacement does not carry \"tool_names\" through unchanged; code, identifiers, links and field "
        "results may be edited around but never altered. If it holds a typo, leave it and point the typo out in a "
        "comment instead (the edit list's \"comments\": {\"pid\", \"find\", \"text\"})"}},
      {"touching on the left is ignored",  // [4, 10) ends where the span starts
       {.Pid = 4, .Find = "calls(", .Replace = "runs("},
       {"protected_span", true, ""}},
      {"touching on the right is ignored",  // [20, 26)
       {.Pid = 4, .Find = ") when", .Replace = ") once"},
       {"protected_span", true, ""}},
      {"sanctioned rename through protected text",
       {.Pid = 5, .Find = "the Github page", .Replace = "the GitHub page"},
       {"protected_span", true, ""}},
      {"a rename plus another change is not sanctioned",
       {.Pid = 5, .Find = "the Github page", .Replace = "the GitHub site"},
       {"protected_span", false,
        "the replacement does not carry \"Github\" through unchanged; code, identifiers, links and field "
        "results may be edited around but never altered. If it holds a typo, leave it and point the typo out in a "
        "comment instead (the edit list's \"comments\": {\"pid\", \"find\", \"text\"})"}},
      {"long protected text is cut to 40",
       {.Pid = 6, .Find = "See abcdefghij", .Replace = "Read abcdefghij"},
       {"protected_span", false,
        "the quotation cuts through protected text (\"abcdefghijklmnopqrstuvwxyzabcdefghijklmn\u2026\"); quote "
        "either all of it or none of it"}},
  };
  for (const Case& c : cases) {
    const Verdict v = gates::Run(ch, c.e);
    EXPECT_EQ(result(v, "protected_span"), c.want) << c.name;
  }
}

// checkProtected is called with hand-made spans here, so no quotation has to be placed first and
// the blank span [5, 7) can be aimed at directly.
TEST(CheckProtected, FirstFailingSpanDecidesAndBlankSpansPass) {
  // "ab cd  ef gh": protected "cd" [3, 5), blank [5, 7), "ef" [7, 9).
  const chapter::Paragraph p = para(0, "P", "ab cd  ef gh", true, "", {{3, 5}, {5, 7}, {7, 9}});
  // The two protected spaces shrink to one in "cd ef" and that still passes, since a span of white
  // space alone has nothing to preserve.
  EXPECT_EQ(checkProtected(p, {3, 9}, "cd ef"), pass("protected_span"));
  EXPECT_EQ(checkProtected(p, {5, 7}, "x"), pass("protected_span"));  // blank protected text
  // The quotation [0, 9) takes in both "cd" and "ef" whole. "ef" survives and "cd" does not, so
  // the detail must name "cd".
  EXPECT_EQ(checkProtected(p, {0, 9}, "ab ef"),
            failed("protected_span",
                   "the replacement does not carry \"cd\" through unchanged; code, identifiers, links and field "
                   "results may be edited around but never altered. If it holds a typo, leave it and point the typo out in a "
        "comment instead (the edit list's \"comments\": {\"pid\", \"find\", \"text\"})"));
  // Both the altered "cd" and the cut "ef": the stored order decides.
  EXPECT_EQ(checkProtected(p, {3, 8}, "xx"),
            failed("protected_span",
                   "the replacement does not carry \"cd\" through unchanged; code, identifiers, links and field "
                   "results may be edited around but never altered. If it holds a typo, leave it and point the typo out in a "
        "comment instead (the edit list's \"comments\": {\"pid\", \"find\", \"text\"})"));
}

// A literal carried through with new characters run into it is another
// literal: refused, while punctuation, white space and what stood beside
// it before may stand beside it still.
TEST(CheckProtected, NothingNewRunsIntoALiteral) {
  // "Put it inside <x:item>, then call myFunc." with "<x:item>" at
  // [14, 22) and "myFunc" at [34, 40) protected.
  const chapter::Paragraph p =
      para(0, "P", "Put it inside <x:item>, then call myFunc.", true, "", {{14, 22}, {34, 40}});
  // The sentence expected for every refused row of the table, whether the new character lands
  // before the literal or after it. The rows differ only in span and replacement, so one string
  // serves them all.
  const std::string joined =
      "the replacement runs new characters into \"<x:item>\", which makes another literal of it; code, identifiers "
      "and links may be edited around but never altered, so leave a space or the punctuation it had beside it";
  struct Case {
    chapter::Span span;
    std::string replace;
    bool pass;
  } cases[] = {
      {{14, 22}, "<x:item>>", false},
      {{14, 22}, "<<x:item>", false},
      {{14, 22}, "x<x:item>", false},
      {{14, 23}, "<x:item>/,", false},
      {{14, 23}, "<x:item>;", true},           // other punctuation stands apart
      {{14, 23}, "<x:item>,", true},           // what stood beside it
      {{14, 22}, "the <x:item> element", true},
      {{14, 22}, "<x:item>.", true},           // a full stop ends a sentence
      {{14, 22}, "<x:item>.x", false},         // but not before a word character
      {{14, 22}, "<x:item>> or <x:item>", true},  // one occurrence stands apart
  };
  // Offset 22 holds the comma after the literal. A span ending at 23 takes that comma into the
  // quotation, so it may stand beside the literal again; in "<x:item>/," the slash comes between
  // them and is new, so that row is refused. Where the literal occurs twice, one occurrence
  // standing free is enough.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replace);
    const CheckResult got = checkProtected(p, c.span, c.replace);
    EXPECT_EQ(got.Pass, c.pass) << got.Detail;
    // The detail is compared for refused rows only; for a row that should pass, the line above
    // prints it when the check fails unexpectedly.
    if (!c.pass) EXPECT_EQ(got.Detail, joined);
  }
  const std::string call =
      "the replacement runs new characters into \"myFunc\", which makes another literal of it; code, identifiers "
      "and links may be edited around but never altered, so leave a space or the punctuation it had beside it";
  // A literal ending in a letter is guarded too. A digit or an opening bracket run onto "myFunc"
  // is refused, although the bracket is punctuation, while the "!" that takes the place of the
  // full stop at offset 40 is accepted below.
  EXPECT_EQ(checkProtected(p, {34, 40}, "myFunc2"), failed("protected_span", call));
  EXPECT_EQ(checkProtected(p, {34, 40}, "myFunc()"), failed("protected_span", call));
  EXPECT_EQ(checkProtected(p, {29, 41}, "call myFunc!"), pass("protected_span"));
}

// Both texts are compared with their white space normalised: runs count as one space and the ends
// of the protected text are trimmed, so a tab matches a space. White space is not removed, though,
// so "foo ( )" does not carry "foo()". Protected text that is blank after trimming is preserved by
// anything.
TEST(Preserves, Table) {
  struct Case {
    std::string replacement, prot;
    bool want;
  } cases[] = {
      {"anything", "   ", true},
      {"anything", "", true},
      {"call foo() now", "foo()", true},
      {"call foo() now", "  foo()\n", true},   // trimmed first
      {"a b c", "a  b", true},                 // normal forms compared
      {"a b c", "a\tb", true},
      {"call Foo() now", "foo()", false},      // case-sensitive
      {"call foo ( ) now", "foo()", false},
  };
  for (const Case& c : cases) EXPECT_EQ(preserves(c.replacement, c.prot), c.want) << c.replacement << " / " << c.prot;
}

// Compares the dispatcher with the list functions themselves, not with written-out names. It shows
// which list an intent selects, and stays valid when the content of a list changes.
TEST(Dispatch, IntentChoosesTheList) {
  const chapter::Chapter ch = Fixture();
  // One set of facts serves every context below, since it is made from the chapter alone and all
  // the edits are judged on that same chapter.
  const std::shared_ptr<const runFacts> facts = newRunFacts(ch);
  const Edit base = {.Pid = 1, .Find = "quick brown fox jumps", .Replace = "fast brown fox leaps"};
  struct Case {
    std::string intent;
    std::vector<CheckResult> (*list)(const editContext&);
  } cases[] = {
      {"", plainChecks},
      {"rewrite", rewriteChecks},
      {"delete", deleteChecks},
      {"insert", insertChecks},
  };
  for (const Case& c : cases) {
    Edit e = base;
    // The intent is set before the context is built from e, and e lives until the end of the
    // round, so the context can be used whether it copies the edit or refers to it.
    e.Intent = c.intent;
    const editContext ctx = newContext(ch, e, facts);
    // Results are compared whole, with pass and detail, so two lists that ran the same checks but
    // judged them differently would still be told apart.
    EXPECT_EQ(checksForIntent(ctx), c.list(ctx)) << c.intent;
  }
}

// Intents are matched exactly: a capital letter or a space at either end is enough to make
// "rewrite" unknown. The edit is then judged by the plain list as well, so the author sees the
// other failures in the same verdict.
TEST(Dispatch, UnknownIntentThenThePlainList) {
  const chapter::Chapter ch = Fixture();
  for (const std::string intent : {"Rewrite", " rewrite", "rewrite ", "remove"}) {
    const Verdict v = gates::Run(ch, {.Pid = 1, .Find = "quick", .Replace = "swift", .Intent = intent});
    const std::vector<std::string> want =
        std::vector<std::string>{"pid_range", "code_paragraph", "find_missing", "find_ambiguous",
                                 "protected_span", "intent_unknown"} +
        kPlain;
    EXPECT_EQ(names(v.Checks), want) << intent;
    // The detail quotes the intent as it was given, so a stray space at either end can be seen in
    // the message.
    EXPECT_EQ(result(v, "intent_unknown").Detail,
              base::Quote(intent) +
                  " is not an intent; an edit may declare \"rewrite\", \"delete\" or \"insert\", or none for a "
                  "plain substitution");
    EXPECT_FALSE(v.Pass);
  }
}

// The edit is wrong in three ways at once, and each failure is reported. protected_span is missing
// from the names because an ambiguous quotation has no span to test, not because an earlier check
// failed.
TEST(Run, NothingIsSkippedAfterAFailure) {
  const chapter::Chapter ch = Fixture();
  // An ambiguous quotation, an unknown intent and a no-op.
  const Verdict v = gates::Run(ch, {.Pid = 7, .Find = "the", .Replace = "the", .Intent = "fix"});
  const std::vector<std::string> want =
      std::vector<std::string>{"pid_range", "code_paragraph", "find_missing", "find_ambiguous", "intent_unknown"} +
      kPlain;
  EXPECT_EQ(names(v.Checks), want);
  // Failures keeps the check order, so its first entry, the reason a caller reports, is
  // find_ambiguous here, ahead of the unknown intent and the no-op.
  EXPECT_EQ(names(v.Failures()), (std::vector<std::string>{"find_ambiguous", "intent_unknown", "noop_edit"}));
  EXPECT_EQ(v.Edit.Intent, "fix");  // the edit exactly as given
}

// The quotation "  quick\n" is placed although the paragraph has neither two spaces nor a line
// break there, so white space is evened out for the search. The verdict must still hold the edit
// with its own spacing, because callers match it against what they passed in.
TEST(RunAll, EditsAreNotNormalisedInTheVerdict) {
  const chapter::Chapter ch = Fixture();
  const Edit e = {.Pid = 1, .Find = "  quick\n", .Replace = "swift  ", .Note = "n"};
  const std::vector<Verdict> vs = RunAll(ch, {e}, 0);
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(vs[0].Edit, e);
  EXPECT_TRUE(vs[0].Pass);
  // "overlap" is present because everything before it passed, even though no other edit exists to
  // overlap with. "budget_exceeded" is absent because a budget of 0 means no cap.
  const std::vector<std::string> want =
      std::vector<std::string>{"pid_range", "code_paragraph", "find_missing", "find_ambiguous", "protected_span"} +
      kPlain + std::vector<std::string>{"overlap"};
  EXPECT_EQ(names(vs[0].Checks), want);
  EXPECT_TRUE(RunAll(ch, {}, 3).empty());
}

// The batch checks: each row is one batch, the expected outcome per edit as
// the batch results it got ("" none; otherwise "overlap" and perhaps
// "budget_exceeded", failed ones with their detail).
TEST(RunAll, OverlapAndBudget) {
  // Each row lists only the step-4 results, so an empty list stands for an edit that one of its
  // own checks refused. An edit that fails "overlap" gets no budget result even with a positive
  // budget.
  const chapter::Chapter ch = Fixture();
  // Paragraph 1: "The quick brown fox jumps over the lazy dog."
  const Edit quick = {.Pid = 1, .Find = "quick", .Replace = "swift"};
  const Edit brown = {.Pid = 1, .Find = "brown", .Replace = "red"};
  const Edit jumps = {.Pid = 1, .Find = "jumps", .Replace = "leaps"};
  const Edit lazy = {.Pid = 1, .Find = "lazy", .Replace = "idle"};
  const Edit quickBrown = {.Pid = 1, .Find = "quick brown", .Replace = "swift red"};  // [4, 15)
  const Edit brownFox = {.Pid = 1, .Find = "brown fox", .Replace = "red fox"};        // [10, 19)
  const Edit foxJumps = {.Pid = 1, .Find = "fox jumps", .Replace = "fox leaps"};      // [16, 25)
  const Edit quickB = {.Pid = 1, .Find = "quick b", .Replace = "swift b"};            // [4, 11)
  const Edit rownFox = {.Pid = 1, .Find = "rown fox", .Replace = "rown cat"};         // [11, 19)
  // Fails its own noop_edit check, so it never reaches the batch checks. Placed first, it must not
  // block the real edit of the same word [4, 9) that follows it.
  const Edit noop = {.Pid = 1, .Find = "quick", .Replace = "quick"};
  const Edit catP7 = {.Pid = 7, .Find = "cat", .Replace = "dog"};
  const Edit catAgain = {.Pid = 7, .Find = "cat", .Replace = "cow"};

  const CheckResult overlapOK = pass("overlap");
  const CheckResult overlap1 =
      failed("overlap", "this edit covers text an earlier edit in paragraph 1 already changes");
  const CheckResult budgetOK = pass("budget_exceeded");
  // The number in the sentence is the budget plus one, not a running count: in the row with four
  // edits and a budget of 2, the third and the fourth both read "edit 3 of a 2-edit budget".
  const CheckResult over2 = failed("budget_exceeded", "this is applicable edit 3 of a 2-edit budget");
  const CheckResult over1 = failed("budget_exceeded", "this is applicable edit 2 of a 1-edit budget");

  struct Case {
    std::string name;
    std::vector<Edit> edits;
    int64_t budget;
    std::vector<std::vector<CheckResult>> want;  // the batch results per edit
  } cases[] = {
      {"overlapping spans", {quickBrown, brownFox}, 0, {{overlapOK}, {overlap1}}},
      {"touching spans", {quickB, rownFox}, 0, {{overlapOK}, {overlapOK}}},
      {"equal spans in different paragraphs",
       {catP7, {.Pid = 1, .Find = "qui", .Replace = "qua"}, {.Pid = 7, .Find = "bat", .Replace = "rat"}},
       0,
       {{overlapOK}, {overlapOK}, {overlapOK}}},
      {"the same text twice", {catP7, catAgain}, 0,
       {{overlapOK}, {failed("overlap", "this edit covers text an earlier edit in paragraph 7 already changes")}}},
      {"budget 2 of four", {quick, brown, jumps, lazy}, 2,
       {{overlapOK, budgetOK}, {overlapOK, budgetOK}, {overlapOK, over2}, {overlapOK, over2}}},
      {"a span refused by the budget still blocks", {quick, brownFox, foxJumps}, 1,
       {{overlapOK, budgetOK}, {overlapOK, over1}, {overlap1}}},
      {"a refused edit uses up no budget and records no span", {noop, quick, brown, jumps}, 2,
       {{}, {overlapOK, budgetOK}, {overlapOK, budgetOK}, {overlapOK, over2}}},
      {"negative budget is no budget", {quick, brown}, -1, {{overlapOK}, {overlapOK}}},
  };
  // In the row where a refused span still blocks, "quick" [4, 9) uses up the budget of 1. "brown
  // fox" [10, 19) clears the overlap check and is recorded, then fails the budget. "fox jumps"
  // [16, 25) meets only that refused span, and fails for overlap all the same.
  for (const Case& c : cases) {
    const std::vector<Verdict> vs = RunAll(ch, c.edits, c.budget);
    ASSERT_EQ(vs.size(), c.edits.size()) << c.name;
    for (size_t i = 0; i < vs.size(); ++i) {
      // Run gives every check but the batch ones, which come last.
      const Verdict single = gates::Run(ch, c.edits[i]);
      // Guards the two slices below: the verdict from the batch must be at least as long as the
      // one from Run before it can be split at that length.
      ASSERT_GE(vs[i].Checks.size(), single.Checks.size()) << c.name << " #" << i;
      const std::vector<CheckResult> own(vs[i].Checks.begin(), vs[i].Checks.begin() + single.Checks.size());
      EXPECT_EQ(own, single.Checks) << c.name << " #" << i;
      const std::vector<CheckResult> batch(vs[i].Checks.begin() + single.Checks.size(), vs[i].Checks.end());
      EXPECT_EQ(batch, c.want[i]) << c.name << " #" << i;
      // Pass is worked out again from the listed checks, batch ones included, so a verdict whose
      // flag was settled before step 4 and not updated would be caught.
      bool all = true;
      for (const CheckResult& r : vs[i].Checks) all = all && r.Pass;
      EXPECT_EQ(vs[i].Pass, all) << c.name << " #" << i;
    }
  }
}

// Many edits in one paragraph, in a scrambled order: each is refused for
// overlap exactly when its span overlaps one recorded before it, however
// many are recorded already.
TEST(RunAll, OverlapAmongManyEditsOfOneParagraph) {
  // Compares RunAll with a plain scan over every recorded span. The scan is slow but easy to
  // trust, so it can check a faster lookup in the gates against all orders the sequence produces.
  chapter::Chapter ch;
  std::string text;
  // Two digits keep the tokens equally long and distinct. Token t covers [4t, 4t + 3), and each
  // quotation of whole tokens occurs once in the paragraph, so no edit needs an Occurrence.
  for (int t = 0; t < 30; ++t) text += base::Sprintf(t == 0 ? "t%02d" : " t%02d", t);  // token t at 4t
  ch.Paragraphs.push_back(para(0, "P", text));
  // Unsigned arithmetic wraps in a defined way, so the sequence is repeatable and a failure can be
  // reproduced. The state is not reset between rounds; each round carries on where the last one
  // stopped.
  uint32_t s = 12345;  // a fixed sequence, the same everywhere
  auto next = [&s](uint32_t n) {
    s = s * 1103515245u + 12345u;
    return (s >> 16) % n;
  };
  for (int round = 0; round < 4; ++round) {
    std::vector<Edit> edits;
    std::vector<Span> spans;
    for (int k = 0; k < 40; ++k) {
      const int first = static_cast<int>(next(30));
      // One to three tokens, cut short at the end of the text: starting at token 29 leaves room
      // for just one.
      const int len = std::min(1 + static_cast<int>(next(3)), 30 - first);
      std::string find, replace;
      for (int t = first; t < first + len; ++t) {
        find += base::Sprintf(t == first ? "t%02d" : " t%02d", t);
        replace += base::Sprintf(t == first ? "u%02d" : " u%02d", t);
      }
      edits.push_back({.Pid = 0, .Find = find, .Replace = replace});
      // The last token has no space after it, hence the minus one. For first = 5 and len = 2 the
      // quotation is "t05 t06" and the span [20, 27). Neighbouring tokens are a space apart, so
      // they neither overlap nor touch.
      spans.push_back({4 * first, 4 * (first + len) - 1});
    }
    const std::vector<Verdict> vs = RunAll(ch, edits, 0);
    ASSERT_EQ(vs.size(), edits.size());
    std::vector<Span> recorded;
    for (size_t i = 0; i < edits.size(); ++i) {
      bool overlaps = false;
      for (const Span& r : recorded) overlaps = overlaps || r.Overlaps(spans[i]);
      // Only spans that did not overlap are recorded. Text covered solely by a refused edit stays
      // free for a later one, and recording every span would make the model refuse too much.
      if (!overlaps) recorded.push_back(spans[i]);
      EXPECT_EQ(result(vs[i], "overlap").Pass, !overlaps) << "round " << round << " edit " << i << ": " << edits[i].Find;
      // The whole verdict must agree too, which shows that replacing t-tokens by u-tokens trips no
      // other check and that overlap alone decides here.
      EXPECT_EQ(vs[i].Pass, !overlaps) << "round " << round << " edit " << i;
    }
  }
}

// The verdicts are put together by hand, so the report is tested without running any gate. The
// failures of bad are separated by a passing check, which shows that the filter keeps the order
// and drops what lies between.
TEST(Report, NewReportAndFailures) {
  const Verdict ok = {.Edit = {.Pid = 1}, .Pass = true, .Checks = {pass("pid_range"), pass("noop_edit")}};
  const Verdict bad = {.Edit = {.Pid = 2},
                       .Pass = false,
                       .Checks = {pass("pid_range"), failed("code_paragraph", "a"), pass("noop_edit"),
                                  failed("quote_churn", "b")}};
  EXPECT_TRUE(ok.Failures().empty());
  EXPECT_EQ(bad.Failures(), (std::vector<CheckResult>{failed("code_paragraph", "a"), failed("quote_churn", "b")}));

  const Report none = NewReport({});
  // The schema is written out instead of taken from kVerdictsSchema, so a change to the constant
  // has to be made here knowingly, since readers of the JSON depend on it.
  EXPECT_EQ(none.Schema, "tovrel-zoror/verdicts@1");
  EXPECT_TRUE(none.Pass);
  EXPECT_TRUE(none.Verdicts.empty());

  EXPECT_TRUE(NewReport({ok, ok}).Pass);
  // One failed verdict is enough to fail the report, and the passed one stays in it at its place.
  // An empty report passes because nothing in it failed.
  const Report mixed = NewReport({ok, bad});
  EXPECT_FALSE(mixed.Pass);
  EXPECT_EQ(mixed.Verdicts, (std::vector<Verdict>{ok, bad}));
}

TEST(Report, JSON) {
  // With no verdicts the key is still written, as an empty list, so a reader need not handle a
  // missing one. The text is compared byte for byte, with its key order, two-space indent and
  // final line break.
  base::Result<std::string> empty = base::json::Encode(ToJSON(NewReport({})));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty,
            "{\n"
            "  \"schema\": \"tovrel-zoror/verdicts@1\",\n"
            "  \"pass\": true,\n"
            "  \"verdicts\": []\n"
            "}\n");

  // Chosen for its characters and its optional fields. The angle brackets and the ampersand must
  // come out as they are, while the quotation marks inside the detail are escaped; occurrence and
  // intent are set, so both keys appear.
  const Verdict bad = {.Edit = {.Pid = 3, .Find = "a <b>", .Replace = "c & d", .Occurrence = 2, .Intent = "delete"},
                       .Pass = false,
                       .Checks = {pass("pid_range"), failed("find_missing", "\"a <b>\" does not appear")}};
  // The opposite case: occurrence and intent keep their defaults and are left out, but the empty
  // replacement is written, since it is what says the text is to be removed. An empty list of
  // checks is written as [].
  const Verdict bare = {.Edit = {.Pid = 0, .Find = "x", .Replace = ""}, .Pass = true, .Checks = {}};
  base::Result<std::string> text = base::json::Encode(ToJSON(NewReport({bad, bare})));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\n"
            "  \"schema\": \"tovrel-zoror/verdicts@1\",\n"
            "  \"pass\": false,\n"
            "  \"verdicts\": [\n"
            "    {\n"
            "      \"edit\": {\n"
            "        \"pid\": 3,\n"
            "        \"find\": \"a <b>\",\n"
            "        \"replace\": \"c & d\",\n"
            "        \"occurrence\": 2,\n"
            "        \"intent\": \"delete\"\n"
            "      },\n"
            "      \"pass\": false,\n"
            "      \"checks\": [\n"
            "        {\n"
            "          \"name\": \"pid_range\",\n"
            "          \"pass\": true\n"
            "        },\n"
            "        {\n"
            "          \"name\": \"find_missing\",\n"
            "          \"pass\": false,\n"
            "          \"detail\": \"\\\"a <b>\\\" does not appear\"\n"
            "        }\n"
            "      ]\n"
            "    },\n"
            "    {\n"
            "      \"edit\": {\n"
            "        \"pid\": 0,\n"
            "        \"find\": \"x\",\n"
            "        \"replace\": \"\"\n"
            "      },\n"
            "      \"pass\": true,\n"
            "      \"checks\": []\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

}  // namespace
}  // namespace gates

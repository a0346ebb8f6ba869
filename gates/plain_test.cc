/*
 * Tests the plain edit checks and the text helpers beside them, mostly by running tables of inputs
 * against exact expected results. A table row goes through contextOf, which wraps a quotation, a
 * replacement and an optional comment in an editContext over an empty chapter, then through one
 * check, whose result is compared with one built by pass or failed. A separate test runs
 * plainChecks as a whole and fixes the order of its list. The remaining tests cover the tokeniser,
 * the byte comparison, quote folding and acronym matching directly, without a context. The tests
 * share only constants and one empty chapter, so they can run in any order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/locate.h"
#include "gates/internal/context.h"
#include "gates/gates.h"

namespace gates {
namespace {

using Check = CheckResult (*)(const editContext&);

// The context of an edit of find -> replace with a comment; no paragraph is
// needed by the shape checks.
editContext contextOf(const std::string& find, const std::string& replace, const std::string& comment = "") {
  // Static, so the one chapter is built on the first call and lasts to the end of the program. A
  // context that refers to it therefore stays usable after this function has returned.
  static const chapter::Chapter empty;
  chapter::Edit e;
  e.Pid = 0;
  e.Find = find;
  e.Replace = replace;
  e.Comment = comment;
  // The null third argument means there are no run facts. The sixteen checks in the table below
  // work without them, while the test of the full list passes facts built by newRunFacts.
  return newContext(empty, e, nullptr);
}

// Joins n copies of s, so n counts copies and not bytes: 31 copies of a two-byte letter make 62
// bytes but 31 code points. An n of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// n words "w0 w1 ..." from `prefix`.
std::string wordList(const std::string& prefix, int n) {
  // The index makes the words of one list differ from each other, so each counts as a separate new
  // word for the insertion check. With n of zero the result is empty.
  std::string out;
  for (int i = 0; i < n; ++i) {
    // The space goes before every word but the first, so the result has no space at either end and
    // can be appended to a text that already ends in one.
    if (i > 0) out += " ";
    out += prefix + std::to_string(i);
  }
  return out;
}

// One row of the check table, filled by position. The fields after the check are all strings, so
// swapping two of them, such as find and replace, still compiles and silently changes what the row
// tests.
struct Case {
  Check check;
  std::string name;  // the check's fixed name
  // The comment is the note attached to the edit. Only the comment_on_deletion rows give it text;
  // elsewhere it is empty.
  std::string find, replace, comment;
  // An empty string stands for a pass, so a row cannot expect a failure that has no detail.
  std::string fail;  // the detail of the failure; empty: the check passes
};

// The tail shared by the collapsed_replace failures. It begins with a comma because it is glued
// straight onto the word counts. It must stay above the three constants that use it, since
// namespace-scope strings in one source file are initialised in the order they are defined.
const std::string kCollapsedHint =
    ", which is usually a misalignment rather than an edit; if the two belong together, quote only the words that "
    "change and a word beside them that stays in both (\"a large number of users\" -> \"many users\")";
// The digits in these names are the word counts before and after: 42 is four words becoming two,
// as in "one two three four" -> "five six".
const std::string kCollapsed42 = "4 words would become 2" + kCollapsedHint;
const std::string kCollapsed52 = "5 words would become 2" + kCollapsedHint;
const std::string kCollapsed41 = "4 words would become 1" + kCollapsedHint;

// Rows are grouped by check, and each check has at least one row that fails and one that passes,
// often on either side of a limit. For large_insertion, "old text" plus 11 new words passes and
// plus 12 fails. Repeats beyond the quotation's own count as new too: "a b" -> "a a a b b b" plus
// eight words gives 2 + 2 + 8 = 12.
TEST(PlainChecks, EachCheckFailsAndPasses) {
  // 31 code points put the oversize rows right at the length limit. 151 against 31 is 120 longer
  // and passes, though it is over four times the length; 152 is 121 longer and fails. The rows
  // with 100 quoted test the other condition: 350 is 250 longer but only 3.5 times the length, so
  // it passes, and 401 fails. Both conditions must hold for a failure.
  const std::string a31 = repeat("\u00e9", 31);  // code points, not bytes, are counted
  // A single code point, kept apart so that rows can join it with dots or with itself. Alone after
  // "wait" it passes; followed by a dot, even across a space, or by a second ellipsis, it fails.
  const std::string ellipsis = "\u2026";
  // The first control-character string is built from two pieces because a hex escape takes in
  // every hex digit after it, so a "b" straight after \x01 would become part of the escape. That
  // row also shows that the detail names the first offending character, U+0001, and not the later
  // U+0002. Tab, newline, U+007F and U+0085 pass.
  const Case cases[] = {
      {checkNoop, "noop_edit", "", "", "", "the replacement is identical to the quotation"},
      {checkNoop, "noop_edit", "a  b", "a\nb", "", "the replacement is identical to the quotation"},
      {checkNoop, "noop_edit", "quick", "swift", "", ""},

      {checkDegenerateFind, "degenerate_find", "", "x", "", ""},
      {checkDegenerateFind, "degenerate_find", "x", "y", "",
       "the quotation is a single character (\"x\"), which identifies nothing"},
      {checkDegenerateFind, "degenerate_find", " \u00e9 ", "e", "",
       "the quotation is a single character (\"\u00e9\"), which identifies nothing"},
      {checkDegenerateFind, "degenerate_find", "--", "\u2014", "",
       "the quotation is only punctuation (\"--\"); quote the words around it so the place is identifiable"},
      {checkDegenerateFind, "degenerate_find", ", ;", ";", "",
       "the quotation is only punctuation (\", ;\"); quote the words around it so the place is identifiable"},
      {checkDegenerateFind, "degenerate_find", "x1", "x2", "", ""},
      {checkDegenerateFind, "degenerate_find", "1.", "1,", "", ""},
      {checkDegenerateFind, "degenerate_find", "\u0661\u0662", "x", "", ""},  // Arabic-Indic digits

      {checkOversizeReplace, "oversize_replace", a31, repeat("\u00e9", 151), "", ""},  // 120 longer is allowed
      {checkOversizeReplace, "oversize_replace", a31, repeat("\u00e9", 152), "",
       "the replacement is 152 characters against 31 quoted, which is a rewrite rather than a copyedit"},
      {checkOversizeReplace, "oversize_replace", repeat("a", 100), repeat("b", 350), "", ""},  // not 4x
      {checkOversizeReplace, "oversize_replace", repeat("a", 100), repeat("b", 401), "",
       "the replacement is 401 characters against 100 quoted, which is a rewrite rather than a copyedit"},
      {checkOversizeReplace, "oversize_replace", "", repeat("b", 500), "", ""},

      // Any replacement 12 words longer has at least 12 words its quotation
      // cannot account for.
      {checkLargeInsertion, "large_insertion", "old text", "old text " + wordList("w", 11), "", ""},
      {checkLargeInsertion, "large_insertion", "old text", "old text " + wordList("w", 12), "",
       "the replacement adds 12 words and 12 new content words; that is new writing, not an edit"},
      {checkLargeInsertion, "large_insertion", "a b", "a a a b b b " + wordList("w", 8), "",
       "the replacement adds 12 words and 12 new content words; that is new writing, not an edit"},

      {checkCollapsedReplace, "collapsed_replace", "one two three four", "five six", "", kCollapsed42},
      // A replacement that trims the quotation, or retouches it with one
      // new word beside one that stays, belongs to it.
      {checkCollapsedReplace, "collapsed_replace", "one two three four", "one two", "", ""},
      {checkCollapsedReplace, "collapsed_replace", "It is worth noting that the queue", "The queue", "", ""},
      {checkCollapsedReplace, "collapsed_replace", "a large number of users", "many users", "", ""},
      {checkCollapsedReplace, "collapsed_replace", "a large number of users", "users many", "", ""},
      // Two new words, or the one kept word a function word: not the
      // quotation's words.
      {checkCollapsedReplace, "collapsed_replace", "a large number of users", "many people", "", kCollapsed52},
      {checkCollapsedReplace, "collapsed_replace", "the first step toward reading", "the plan", "", kCollapsed52},
      // A wordy phrase, no more than two content words, said in one or two.
      {checkCollapsedReplace, "collapsed_replace", "in the absence of", "without", "", ""},
      {checkCollapsedReplace, "collapsed_replace", "due to the fact that", "because", "", ""},
      {checkCollapsedReplace, "collapsed_replace", "on a regular basis", "regularly", "", ""},
      {checkCollapsedReplace, "collapsed_replace", "the red car drove off", "a bus", "", kCollapsed52},
      {checkCollapsedReplace, "collapsed_replace", "Lightweight Directory Access Protocol", "LDAP", "", ""},
      {checkCollapsedReplace, "collapsed_replace", "Lightweight Directory Access Protocol", "NFS", "",
       kCollapsed41},
      {checkCollapsedReplace, "collapsed_replace", "one two three four", "", "", ""},
      {checkCollapsedReplace, "collapsed_replace", "one two three four", "one two three", "", ""},
      {checkCollapsedReplace, "collapsed_replace", "one two three", "one", "", ""},

      {checkUndeclaredDeletion, "undeclared_deletion", "one two three four", "", "",
       "this deletes 4 words as a plain edit; a deletion of this size must say so \u2014 set \"intent\": "
       "\"delete\" and it will be judged by the delete checks"},
      {checkUndeclaredDeletion, "undeclared_deletion", "one two three four", " \t ", "",
       "this deletes 4 words as a plain edit; a deletion of this size must say so \u2014 set \"intent\": "
       "\"delete\" and it will be judged by the delete checks"},
      {checkUndeclaredDeletion, "undeclared_deletion", "one two three", "", "", ""},
      {checkUndeclaredDeletion, "undeclared_deletion", "one two three four", "one", "", ""},

      {checkCaseMismatchStart, "case_mismatch_start", "The results", "the results", "", ""},
      {checkCaseMismatchStart, "case_mismatch_start", "The results", "results", "",
       "the quotation starts with \"T\" but the replacement starts with \"r\", which reads as a fragment"},
      {checkCaseMismatchStart, "case_mismatch_start", "\u00c4rger hier", "\u00e4rger", "",
       "the quotation starts with \"\u00c4\" but the replacement starts with \"\u00e4\", which reads as a "
       "fragment"},
      {checkCaseMismatchStart, "case_mismatch_start", "API", "application programming interface (API)", "", ""},
      {checkCaseMismatchStart, "case_mismatch_start", "the results", "The results", "", ""},
      {checkCaseMismatchStart, "case_mismatch_start", "The results", "Results", "", ""},

      {checkArtifactParens, "artifact_parens", "see it", "see it ( )", "",
       "the replacement introduces empty parentheses"},
      {checkArtifactParens, "artifact_parens", "call f", "call f()", "", "the replacement introduces empty parentheses"},
      {checkArtifactParens, "artifact_parens", "f() here", "g() here", "", ""},  // already there
      {checkArtifactParens, "artifact_parens", "f(x)", "g(x)", "", ""},

      {checkArtifactDots, "artifact_dots", "the end", "the end...", "",
       "the replacement introduces a run of dots, which is a placeholder"},
      {checkArtifactDots, "artifact_dots", "wait", "wait" + ellipsis + " .", "",
       "the replacement introduces a run of dots, which is a placeholder"},
      {checkArtifactDots, "artifact_dots", "wait", "wait." + ellipsis, "",
       "the replacement introduces a run of dots, which is a placeholder"},
      {checkArtifactDots, "artifact_dots", "wait", "wait" + ellipsis + ellipsis, "",
       "the replacement introduces a run of dots, which is a placeholder"},
      {checkArtifactDots, "artifact_dots", "wait", "wait" + ellipsis, "", ""},  // one ellipsis is prose
      {checkArtifactDots, "artifact_dots", "so... then", "so... now", "", ""},
      {checkArtifactDots, "artifact_dots", "e.g. this", "i.e. this", "", ""},

      {checkBulletArtifact, "bullet_artifact", "Item one", "- Item one", "",
       "the replacement starts with a literal list marker; bullets are a paragraph style in Word"},
      {checkBulletArtifact, "bullet_artifact", "Item one", "\u2022\tItem one", "",
       "the replacement starts with a literal list marker; bullets are a paragraph style in Word"},
      {checkBulletArtifact, "bullet_artifact", "- Item", "- Thing", "", ""},
      {checkBulletArtifact, "bullet_artifact", "a b", "a - b", "", ""},
      {checkBulletArtifact, "bullet_artifact", "x", "-x", "", ""},

      {checkReversedInsertion, "reversed_insertion", "Figure 3", "as shown in Figure 3", "",
       "the replacement contains the whole quotation after \"as shown in\", which is the shape of a reversed "
       "pair"},
      {checkReversedInsertion, "reversed_insertion", "Figure 3",
       "this long sentence says a great deal before Figure 3", "",
       "the replacement contains the whole quotation after \"this long sentence says a grea\u2026\", which is "
       "the shape of a reversed pair"},
      {checkReversedInsertion, "reversed_insertion", "Figure 3", "See below. Figure 3", "", ""},
      {checkReversedInsertion, "reversed_insertion", "Figure 3", "He said \u201cno\u201d Figure 3", "", ""},
      {checkReversedInsertion, "reversed_insertion", "Figure 3", "Figure 3 and more", "", ""},
      {checkReversedInsertion, "reversed_insertion", "figure 3", "as shown in figure 3", "", ""},
      {checkReversedInsertion, "reversed_insertion", "API", "the application programming interface (API)", "",
       ""},

      {checkAndRemoved, "and_removed", "apples, pears, and plums", "apples, pears, plums", "",
       "the edit removes a serial \"and\" and changes nothing else, which reverses the house rule; keep the "
       "\"and\" before the last item of the series"},
      {checkAndRemoved, "and_removed", "tea, milk and sugar", "tea, milk, sugar", "",
       "the edit removes a serial \"and\" and changes nothing else, which reverses the house rule; keep the "
       "\"and\" before the last item of the series"},
      {checkAndRemoved, "and_removed", "And so it goes", "So it goes", "", ""},
      {checkAndRemoved, "and_removed", "and, finally", "finally", "", ""},
      {checkAndRemoved, "and_removed", "cats and dogs", "cats or dogs", "", ""},
      {checkAndRemoved, "and_removed", "and and", "and", "", ""},
      // Only the "and" that closes a series is the house's.
      {checkAndRemoved, "and_removed", "tired and cold, and hungry", "tired and cold, hungry", "", ""},
      {checkAndRemoved, "and_removed", "the age, and number, and fortune", "the age, number and fortune", "", ""},
      {checkAndRemoved, "and_removed", "it failed; and yet it ran", "it failed. Yet it ran", "", ""},

      {checkMarkdownIntroduced, "markdown_introduced", "code", "```code```", "",
       "the replacement introduces Markdown; Word carries formatting as styles"},
      {checkMarkdownIntroduced, "markdown_introduced", "Title", "## Title", "",
       "the replacement introduces Markdown; Word carries formatting as styles"},
      {checkMarkdownIntroduced, "markdown_introduced", "bold", "**bold**", "",
       "the replacement introduces Markdown; Word carries formatting as styles"},
      {checkMarkdownIntroduced, "markdown_introduced", "the docs", "the [docs](https://x.org)", "",
       "the replacement introduces Markdown; Word carries formatting as styles"},
      {checkMarkdownIntroduced, "markdown_introduced", "a ** b", "c ** b", "", ""},
      {checkMarkdownIntroduced, "markdown_introduced", "Title", "####### Title", "", ""},
      {checkMarkdownIntroduced, "markdown_introduced", "use C", "use C# here", "", ""},

      {checkControlChars, "control_chars", "a b", "a\rb", "",
       "the replacement contains a control character (U+000D)"},
      {checkControlChars, "control_chars", "a b", std::string("a\x01") + "b\x02", "",
       "the replacement contains a control character (U+0001)"},
      {checkControlChars, "control_chars", "a b", "a\tb\nc", "", ""},
      {checkControlChars, "control_chars", "a b", "a\x7f\u0085b", "", ""},

      {checkQuoteChurn, "quote_churn", "\u201cquoted\u201d", "\"quoted\"", "",
       "the edit only changes quotation marks or apostrophes, which production normalizes anyway"},
      {checkQuoteChurn, "quote_churn", "don\u2019t", "don't", "",
       "the edit only changes quotation marks or apostrophes, which production normalizes anyway"},
      {checkQuoteChurn, "quote_churn", "\u201elow\u201f", "\u201clow\u201d", "",
       "the edit only changes quotation marks or apostrophes, which production normalizes anyway"},
      // Straight marks curled to the house form, each the way its place
      // asks, are the lint's own fix, not churn; curled the wrong way, or a
      // wrong-way mark turned wrong again, they are.
      {checkQuoteChurn, "quote_churn", "\"quoted\" and don't", "\u201cquoted\u201d and don\u2019t", "", ""},
      {checkQuoteChurn, "quote_churn", "in the '90s", "in the \u201990s", "", ""},
      {checkQuoteChurn, "quote_churn", "in the \u201890s", "in the \u201990s", "", ""},
      {checkQuoteChurn, "quote_churn", "(\u201dquoted\u201d)", "(\u201cquoted\u201d)", "", ""},
      {checkQuoteChurn, "quote_churn", "\"quoted\"", "\u201dquoted\u201c", "",
       "the edit only changes quotation marks or apostrophes, which production normalizes anyway"},
      {checkQuoteChurn, "quote_churn", "don't", "don\u2018t", "",
       "the edit only changes quotation marks or apostrophes, which production normalizes anyway"},
      {checkQuoteChurn, "quote_churn", "say \u2018hi\u2019", "say \u2019hi\u2019", "",
       "the edit only changes quotation marks or apostrophes, which production normalizes anyway"},
      {checkQuoteChurn, "quote_churn", "don\u2019t", "do not", "", ""},
      {checkQuoteChurn, "quote_churn", "same", "same", "", ""},

      {checkCommentOnDeletion, "comment_on_deletion", "one two", " ", "why is this here",
       "this edit deletes the text it quotes and attaches a comment to it. To comment on text you are not "
       "changing, put it in the edit list's \"comments\" array instead: {\"pid\", \"find\", \"text\"}"},
      {checkCommentOnDeletion, "comment_on_deletion", "one two", "", " ",
       "this edit deletes the text it quotes and attaches a comment to it. To comment on text you are not "
       "changing, put it in the edit list's \"comments\" array instead: {\"pid\", \"find\", \"text\"}"},
      {checkCommentOnDeletion, "comment_on_deletion", "one two", "one", "why", ""},
      {checkCommentOnDeletion, "comment_on_deletion", "one two", "", "", ""},
  };
  // The loop uses EXPECT and not ASSERT, so a failing row is reported and the rows after it still
  // run.
  for (const Case& c : cases) {
    const CheckResult got = c.check(contextOf(c.find, c.replace, c.comment));
    // The expected result holds the fixed name and the full detail text. Rewording a message in a
    // check therefore means changing its rows here as well.
    const CheckResult want = c.fail.empty() ? pass(c.name) : failed(c.name, c.fail);
    // All rows share this one source line, so the name and the pair of texts are printed to tell
    // which row failed.
    EXPECT_EQ(got, want) << c.name << ": " << c.find << " -> " << c.replace;
  }
}

// Fixes the order in which plainChecks returns its results and shows that an early failure does
// not end the run: noop_edit fails first, yet the other 22 results still follow.
TEST(PlainChecks, ListOrderAndEveryCheckRuns) {
  const chapter::Chapter empty;
  // Fails several checks at once; each still reports.
  chapter::Edit e;
  // A one-character quotation replaced by itself fails two checks at once: noop_edit because the
  // texts are identical, and degenerate_find because a single character identifies nothing.
  e.Find = "x";
  e.Replace = "x";
  // Unlike contextOf, this gives the context run facts, built from the same empty chapter, because
  // the full list goes beyond the checks that are run with null above.
  const editContext c = newContext(empty, e, newRunFacts(empty));
  const std::vector<CheckResult> got = plainChecks(c);
  std::vector<std::string> names;
  for (const CheckResult& r : got) names.push_back(r.Name);
  // Comparing the whole vector catches a missing, extra or moved check. Adding a check means
  // adding its name here in the right place and adjusting the indexes used below if it comes
  // before them.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "noop_edit", "degenerate_find", "oversize_replace", "large_insertion", "collapsed_replace",
                       "undeclared_deletion", "case_mismatch_start", "artifact_parens", "artifact_dots",
                       "bullet_artifact", "reversed_insertion", "and_removed", "markdown_introduced",
                       "control_chars", "quote_churn", "comment_on_deletion", "entity_drift", "negation_drift",
                       "misspelling_introduced", "punctuation_dropped", "undeclared_recast", "mark_stranded",
                       "claim_drift"}));
  // Positions 0 and 1 are noop_edit and degenerate_find, the two checks this edit is built to
  // fail.
  EXPECT_FALSE(got[0].Pass);
  EXPECT_FALSE(got[1].Pass);
  // Position 16 is entity_drift, the first entry after the sixteen checks of the table test. Its
  // slot must hold the same result as a direct call with the same context.
  EXPECT_EQ(got[16], checkEntityDrift(c));
}

// The rows set out what a word is. Letters are lower-cased, beyond ASCII too, and hyphens,
// apostrophes, "$" and "_" stay in the word, even an apostrophe at its edge. Full stops, commas,
// em dashes and invalid UTF-8 bytes separate words, so "3,000" becomes "3" and "000". Repeated
// words are kept, in text order.
TEST(Words, Tokeniser) {
  // In the last row the literal is split after \xff because the "b" of "byte" is a hex digit and
  // would otherwise be read into the escape. The compiler joins the two pieces afterwards.
  struct WCase {
    std::string in;
    std::vector<std::string> want;
  } cases[] = {
      {"Don\u2019t re-run $PATH_2, now!", {"don\u2019t", "re-run", "$path_2", "now"}},
      {"", {}},
      {" ,.; ", {}},
      {"\u00c9COLE \u00e9t\u00e9", {"\u00e9cole", "\u00e9t\u00e9"}},
      {"a.b x\u2014y", {"a", "b", "x", "y"}},
      {"3,000 and 3,000", {"3", "000", "and", "3", "000"}},
      {"it's 'quoted'", {"it's", "'quoted'"}},
      {"bad\xff" "byte", {"bad", "byte"}},
  };
  for (const WCase& c : cases) EXPECT_EQ(words(c.in), c.want) << c.in;
}

// The driver tokenises into the lists of the edit before: each text's
// words come out as words() gives them, whatever the list held, longer or
// shorter, with words of other lengths.
TEST(Words, IntoAListThatHeldOtherWords) {
  // The order makes the list shrink and grow: five words, one, none, eight, one, four, three,
  // none, seven. Leftover words, or leftover characters of a longer word, would show up as a
  // difference.
  const std::string texts[] = {
      "one two three four five",
      "Then,",
      "",
      "a much-longer_word$ than before, and another \u00c9COLE caf\u00e9s",
      "x",
      "Don\u2019t re-run $PATH_2, now!",
      "bad\xff" "byte \u2014 ok",
      "  ,  ",
      "one two three four five six seven",
  };
  // Declared outside both loops so that each call receives the words of the call before. A fresh
  // list for each text would test nothing about reuse.
  std::vector<std::string> list;
  // The second round gives the first text a list that holds seven words, where in the first round
  // it was empty. The counter hides the pass() helper inside this loop.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& t : texts) {
      wordsInto(t, list);
      // words() serves as the reference here, so this shows only that the two agree. What the
      // words should be is fixed by the Tokeniser test.
      EXPECT_EQ(list, words(t)) << t;
    }
  }
}

// sameBytes against the plain comparison, for lengths around its
// eight-byte steps and a difference at each place.
TEST(SameBytes, AgreesWithEquality) {
  // Lengths 0 to 25 take in 8, 16 and 24 with a neighbour on each side, and every possible
  // remainder after the eight-byte steps. At length 0 the inner loop does not run and only the
  // length cases are tested.
  for (size_t n = 0; n <= 25; ++n) {
    const std::string a(n, 'a');
    EXPECT_TRUE(sameBytes(a, a)) << n;
    // The shorter text is a prefix of the longer one, so only the length can tell them apart. Both
    // argument orders are tried, since a comparison led by the first length alone could pass one
    // of them.
    EXPECT_FALSE(sameBytes(a, a + "a")) << n;
    EXPECT_FALSE(sameBytes(a + "a", a)) << n;
    for (size_t i = 0; i < n; ++i) {
      // A fresh copy each time leaves exactly one byte different, at i. Without it the changes
      // would pile up and an earlier difference could hide a missed one.
      std::string b = a;
      b[i] = 'b';
      EXPECT_FALSE(sameBytes(a, b)) << n << " at " << i;
      EXPECT_FALSE(sameBytes(b, a)) << n << " at " << i;
    }
  }
  // The equal texts here lie in separate storage, whereas the loop above compares a string with
  // itself, so comparing addresses would not be enough to pass.
  EXPECT_TRUE(sameBytes("comment_on_deletion", std::string("comment_on_deletion")));
  // The texts are 19 bytes long and differ only in the last, which lies beyond two full steps of
  // eight.
  EXPECT_FALSE(sameBytes("comment_on_deletion", "comment_on_deletioN"));
}

// The four double forms become a straight double quote and the four single forms, apostrophe
// included, a straight single one. Guillemets are left as they are, and text that is already
// straight comes back unchanged.
TEST(NormalizeQuotes, FoldsCurlyAndLowMarks) {
  EXPECT_EQ(normalizeQuotes("\u201ca\u201d \u201eb\u201f \u2018c\u2019 \u201ad\u201b \u00abe\u00bb"),
            "\"a\" \"b\" 'c' 'd' \u00abe\u00bb");
  EXPECT_EQ(normalizeQuotes("plain \"x\" 'y'"), "plain \"x\" 'y'");
}

// The replacement must end in an acronym in parentheses whose letters are the initials of the
// phrase before it, and the quotation must be either that acronym or that phrase. "application
// program (API)" fails because its initials give only A and P. "application interface" fails
// because it is neither the phrase nor the acronym. Case counts in the acronym, while outer spaces
// in the quotation and the space before the parenthesis do not.
TEST(AcronymExpansion, Table) {
  struct ACase {
    std::string quotation, replacement;
    bool want;
  } cases[] = {
      {"API", "application programming interface (API)", true},
      {"API", "application programming interface(API)", true},
      {"API", "application program (API)", false},                // initials do not spell it
      {"application programming interface", "application programming interface (API)", true},
      {" application programming interface ", "application programming interface (API)", true},
      {"application interface", "application programming interface (API)", false},
      {"APIs", "application programming interfaces (APIs)", true},  // plural s dropped
      {"api", "application programming interface (API)", false},
      {"API", "application programming interface (api)", false},   // acronym must start upper-case
      {"API", "application programming interface (API) here", false},
      {"API", "", false},
  };
  for (const ACase& c : cases) {
    EXPECT_EQ(isAcronymExpansion(c.quotation, c.replacement), c.want) << c.quotation << " / " << c.replacement;
  }
}

// Initials are compared without regard to case, and small words such as "the" and "of" are passed
// over, so "the Application of Programming Interfaces" gives A, P, I. Words are split at spaces:
// "input output" spells I/O, but "input/output" is one word with one initial. An empty or blank
// phrase matches nothing.
TEST(AcronymExpansion, Initials) {
  struct ICase {
    std::string phrase, acronym;
    bool plural, want;  // plural: through initialsMatch, else initialsMatchExact
  } cases[] = {
      {"the Application of Programming Interfaces", "API", false, true},
      {"programming application interface", "API", false, false},  // order matters
      {"", "A", false, false},
      {"   ", "A", false, false},
      {"input/output", "I/O", false, false},  // one word
      {"input output", "I/O", false, true},   // non-letters are skipped
      {"\u00e9cole normale", "\u00c9N", false, true},
      {"application programming interfaces", "APIs", true, true},
      {"application programming interfaces", "APIs", false, false},  // exact needs the s
      {"software", "s", true, true},                                 // one code point keeps its s
      {"sample", "Ss", true, true},
  };
  for (const ICase& c : cases) {
    // initialsMatch also accepts the acronym without a final plural "s", so "APIs" matches three
    // words, while the exact form needs a fourth initial for it. "Ss" against "sample" is reduced
    // to "S" and matches; a lone "s" is kept, since dropping it would leave nothing to compare.
    const bool got = c.plural ? initialsMatch(c.phrase, c.acronym) : initialsMatchExact(c.phrase, c.acronym);
    EXPECT_EQ(got, c.want) << c.phrase << " / " << c.acronym;
  }
}

}  // namespace
}  // namespace gates

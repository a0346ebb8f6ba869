/*
 * Tests the checks that judge one edit of a chapter under a declared rewrite, delete or insert
 * intent, along with the text helpers and per-run facts those checks rely on. Most cases run
 * through a table: build a small chapter, wrap it and an edit in a context, call one check, then
 * compare its name, verdict and exact message. The messages are compared word for word, so a
 * change of wording in a check has to be made here too. Later tests cover the helpers directly,
 * then how the chapter facts are scanned, reused between batches and rebuilt when a chapter
 * differs.
 */
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/locate.h"
#include "chapter/testing.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"
#include "gates/gates.h"

// The cases name only the fields that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace gates {
namespace {

// A chapter of editable prose paragraphs, pids 0, 1, 2, ...
const auto& chapterOf = chapter::testchapter::Prose;

// The context the driver builds for `e`, with the run's facts of `ch`
// unless others are given.
editContext contextFor(const chapter::Chapter& ch, const chapter::Edit& e,
                       std::shared_ptr<const runFacts> facts = nullptr) {
  // A null `facts` means a fresh scan of `ch` through newRunFacts, not a lookup through
  // chapterRunFacts, so a case does not depend on which chapters were judged before it. Passing
  // facts of another chapter is allowed, and RunFacts.ScansTheChapterOnce uses that to show which
  // source a check follows.
  return newContext(ch, e, facts ? facts : newRunFacts(ch));
}

using checkFn = CheckResult (*)(const editContext&);

// One case of a single check: the chapter's paragraphs, the edit on pid 0
// (unless `pid` says otherwise) and the expected detail ("" for a pass).
struct Case {
  // Shown by SCOPED_TRACE when an expectation fails, which is how a failing row is told from its
  // neighbours.
  const char* name;
  std::vector<std::string> paras;
  std::string find, replace;
  // Doubles as the verdict: runTable expects a pass exactly when this is empty. A check that
  // passes but still gives a detail, or fails without one, breaks the test.
  std::string detail;
  // Kept last with a default so that the positional initialisers in the tables can stop at
  // `detail`.
  int64_t pid = 0;
};

// Runs every row against one check. `wantName` is compared on passing rows as well as failing
// ones, so a check has to fill in its name on each path a row reaches. EXPECT rather than ASSERT
// lets the remaining rows run after a mismatch.
void runTable(checkFn check, const std::string& wantName, const std::vector<Case>& cases) {
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    chapter::Chapter ch;
    for (const std::string& t : tc.paras) {
      // Each text is built as a chapter of its own and its single paragraph moved across, so every
      // one arrives numbered as the first.
      ch.Paragraphs.push_back(chapterOf({t}).Paragraphs[0]);
      // Renumbers by position. The size is read after the push, so the second paragraph gets 2 - 1
      // = 1; without this, all paragraphs would share pid 0 and an edit could not be tied to one
      // of them.
      ch.Paragraphs.back().Pid = static_cast<int64_t>(ch.Paragraphs.size()) - 1;
    }
    const CheckResult got = check(contextFor(ch, {.Pid = tc.pid, .Find = tc.find, .Replace = tc.replace}));
    EXPECT_EQ(got.Name, wantName);
    EXPECT_EQ(got.Pass, tc.detail.empty());
    EXPECT_EQ(got.Detail, tc.detail);
  }
}

// Keeps order and repeats, so comparing the result with a literal list also catches a check that
// was moved, doubled or dropped.
std::vector<std::string> names(const std::vector<CheckResult>& results) {
  std::vector<std::string> out;
  for (const CheckResult& r : results) out.push_back(r.Name);
  return out;
}

// Numbers the words so that they differ: nWords(3) gives "word0 word1 word2". There is no space at
// either end, so a caller appending it to other text adds its own, and n = 0 gives an empty
// string.
std::string nWords(int n, const std::string& word = "word") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + word + std::to_string(i);
  return out;
}

TEST(IntentLists, NamesInOrder) {
  const chapter::Chapter ch = chapterOf({"One two three four."});
  // One context serves all three lists although the edit is a full replacement that suits neither
  // a delete nor an insert. Only names are compared, so a list must report every check even when
  // some of them fail; stopping at the first failure would shorten the list and break this test.
  const editContext c = contextFor(ch, {.Pid = 0, .Find = "One two three four.", .Replace = "Uno dos tres cuatro."});
  EXPECT_EQ(names(rewriteChecks(c)),
            (std::vector<std::string>{"noop_edit", "degenerate_find", "rewrite_scope", "rewrite_bounds",
                                      "rewrite_ratio", "rewrite_retention", "case_mismatch_start",
                                      "artifact_parens", "artifact_dots", "bullet_artifact",
                                      "markdown_introduced", "control_chars", "quote_churn",
                                      "comment_on_deletion", "entity_drift", "negation_drift",
                                      "misspelling_introduced", "punctuation_dropped",
                                      "mark_stranded", "claim_drift"}));
  // The checks on how new text reads, such as case_mismatch_start and the artifact ones, are
  // absent here, while control_chars and comment_on_deletion appear in all three lists.
  EXPECT_EQ(names(deleteChecks(c)),
            (std::vector<std::string>{"noop_edit", "degenerate_find", "delete_shape", "delete_scope",
                                      "delete_bounds", "delete_last_entity", "delete_expansion",
                                      "delete_ordered_item", "control_chars", "comment_on_deletion",
                                      "punctuation_dropped", "mark_stranded"}));
  // New facts are covered by insert_entities here, where the rewrite list has entity_drift.
  EXPECT_EQ(names(insertChecks(c)),
            (std::vector<std::string>{"noop_edit", "degenerate_find", "insert_anchor", "insert_scope",
                                      "insert_entities", "case_mismatch_start", "artifact_parens",
                                      "artifact_dots", "bullet_artifact", "markdown_introduced",
                                      "control_chars", "comment_on_deletion", "misspelling_introduced",
                                      "punctuation_dropped", "mark_stranded"}));
}

// Sound edits of each intent pass their whole list.
TEST(IntentLists, SoundEditsPassEverything) {
  // The wording keeps each edit inside the limits tested further down: the rewritten or deleted
  // sentence has 6 words, over the floor of 4, and the inserted "that the tool reads twice" has 5.
  // The sentence holding the number 3 survives in all three edits.
  const chapter::Chapter ch = chapterOf({
      "The tool reads every file twice. It then writes a summary of 3 pages.",
      "Nothing else mentions the tool or its pages.",
  });
  struct Sound {
    const char* name;
    // A pointer to the whole list function, so that one loop can drive the three intents.
    std::vector<CheckResult> (*list)(const editContext&);
    chapter::Edit edit;
  } cases[] = {
      {"rewrite", rewriteChecks,
       {.Pid = 0, .Find = "The tool reads every file twice.", .Replace = "The tool reads each file two times."}},
      {"delete", deleteChecks, {.Pid = 0, .Find = "The tool reads every file twice.", .Replace = ""}},
      {"insert", insertChecks,
       {.Pid = 0, .Find = "a summary of 3 pages", .Replace = "a summary of 3 pages that the tool reads twice"}},
  };
  for (const Sound& s : cases) {
    SCOPED_TRACE(s.name);
    // Expectations inside the loop report every failing check of a list by name, not just the
    // first. An empty list would satisfy this loop; NamesInOrder is what pins the contents.
    for (const CheckResult& r : s.list(contextFor(ch, s.edit))) {
      EXPECT_TRUE(r.Pass) << r.Name << ": " << r.Detail;
    }
  }
}

TEST(RewriteScope, Table) {
  // Both limits are inclusive: 4 quoted words and 300 replacement characters pass, 3 and 301 do
  // not. The empty replacement is paired with a quotation of 4 words so that the word floor cannot
  // be what fails it.
  runTable(checkRewriteScope, "rewrite_scope",
           {
               {"empty replacement", {"One two three four."}, "One two three four.", "",
                "a rewrite with an empty replacement is a deletion; declare \"intent\": \"delete\" instead"},
               {"three words", {"One two three."}, "One two three.", "Uno dos tres.",
                "the quotation is 3 words; below 4, a plain edit expresses the same change under tighter "
                "checks — drop the intent"},
               {"four words", {"One two three four."}, "One two three four.", "Uno dos tres cuatro.", ""},
               {"300 characters", {"One two three four."}, "One two three four.", std::string(300, 'x'), ""},
               {"301 characters", {"One two three four."}, "One two three four.", std::string(301, 'x'),
                "the replacement runs to 301 characters; past 300 a rewrite stops being a copyedit — "
                "recast less at a time, or raise the substance as a comment"},
           });
}

TEST(RewriteBounds, Table) {
  const std::string starts =
      "the quotation starts mid-sentence; a rewrite takes whole sentences — quote from the start of "
      "the sentence";
  // A start counts as a sentence start after a full stop or a colon, even with two spaces between,
  // and an end may have a closing quote or bracket after its mark. A quotation that is not found
  // in the paragraph passes, because there is no position to judge. The replacement is held to the
  // closing rule too, as the last row shows.
  runTable(checkRewriteBounds, "rewrite_bounds",
           {
               {"not placed", {"Alpha beta."}, "gamma delta", "epsilon", ""},
               {"mid-sentence start", {"We saw the cat run away."}, "the cat run away.", "the cat fled.", starts},
               {"after a colon", {"Note: the cat ran away."}, "the cat ran away.", "the cat fled.", ""},
               {"after a sentence", {"It rained.  The cat ran away."}, "The cat ran away.", "The cat fled.", ""},
               {"inside closing quote", {"He said \"stop now.\" Then left."}, "He said \"stop now.\"",
                "He said \"halt.\"", ""},
               {"inside a bracket", {"Read on. (See below.)"}, "(See below.)", "(See the next page.)", ""},
               {"stops mid-sentence", {"The cat ran away quickly."}, "The cat ran away", "The cat fled",
                "the quotation stops mid-sentence; a rewrite takes whole sentences — quote through the "
                "closing punctuation"},
               {"replacement does not close", {"The cat ran away."}, "The cat ran away.", "The cat fled",
                "the replacement does not end a sentence; a recast sentence still has to close"},
           });
}

TEST(RewriteRatio, Table) {
  // Builds a row from two lengths: the paragraph is exactly the quotation, `a` letters long, and
  // the replacement is `b` letters. The letters differ, so nothing but length can matter to the
  // expected result.
  auto ratioCase = [](const char* name, int a, int b, std::string detail) {
    const std::string find(a, 'a');
    return Case{name, {find}, find, std::string(b, 'b'), std::move(detail)};
  };
  // The ratio alone does not decide. 25 against 60 is under half, yet passes because the gap is
  // just 35 characters, while 49 against 100 has a gap of 51 and fails. Upwards, 100 against 50 is
  // exactly double and passes; 83 against 41 is just over double, with a gap of 42, and fails.
  runTable(checkRewriteRatio, "rewrite_ratio",
           {
               ratioCase("loses half", 100, 49,
                         "the replacement is 49 characters against 100 quoted; a recast that loses half "
                         "its sentence is a deletion — declare \"delete\" for the part that goes"),
               ratioCase("small difference", 60, 25, ""),
               ratioCase("exactly double", 50, 100, ""),
               ratioCase("more than double", 41, 83,
                         "the replacement is 83 characters against 41 quoted; a recast that doubles its "
                         "sentence is new writing — declare \"insert\" for the part that arrives"),
           });
}

TEST(RewriteRetention, Table) {
  const std::string q = "alpha beta gamma delta epsilon";
  // Two shares are tested: how much of the quotation's content survives, then how much of the
  // replacement's is new. The first row keeps 4 of 5 and adds 1 of 5, so it clears both. In the
  // row with few content words nothing is shared, cat and dog against bird and sea, but so small a
  // set is not judged.
  runTable(checkRewriteRetention, "rewrite_retention",
           {
               {"most words kept", {q}, q, "alpha beta gamma delta zeta", ""},
               {"one of five kept", {q}, q, "alpha zeta eta theta iota",
                "the replacement keeps 1 of the quotation's 5 content words; that is a different "
                "sentence, not a recast of this one"},
               // 2 of 5 kept is exactly 0.4 and passes the first test; 3 of
               // 5 new is 0.6 and fails the second.
               {"three of five new", {q}, q, "alpha beta zeta eta theta",
                "3 of the replacement's 5 content words are new; that is mostly new writing — an insert "
                "declares that, a rewrite does not do it"},
               {"few content words", {"the cat and the dog"}, "the cat and the dog", "a bird of the sea", ""},
               {"stop words do not count", {q}, q + " of the and", "alpha beta gamma delta zeta with it", ""},
           });
}

TEST(DeleteShapeAndScope, Table) {
  // Any replacement text fails, even "One.", which is itself the beginning of the quotation; a
  // partial deletion written this way is treated as a recast.
  runTable(checkDeleteShape, "delete_shape",
           {
               {"nothing left", {"One two three four."}, "One two three four.", "", ""},
               {"replacement text", {"One two three four."}, "One two three four.", "One.",
                "a delete replaces its quotation with nothing, but this one carries replacement text; if "
                "the sentence is being recast, declare \"rewrite\""},
           });
  // Looks at the length of the quotation. Both rows empty the only paragraph of the chapter, and
  // that makes no difference to this check.
  runTable(checkDeleteScope, "delete_scope",
           {
               {"three words", {"One two three."}, "One two three.", "",
                "the quotation is 3 words; below 4, a plain edit with an empty replacement expresses the "
                "same deletion — drop the intent"},
               {"four words", {"One two three four."}, "One two three four.", "", ""},
           });
}

TEST(DeleteBounds, Table) {
  // Starts in lower case and has exactly nine words, the shortest length at which the
  // whole-sentence rule applies.
  const std::string nine = "one two three four five six seven eight nine.";
  // The rule starts at nine words: the eight-word row also begins mid-sentence, after "Yesterday",
  // and passes on length alone. From nine words on, both ends are examined, and each has its own
  // message. A quotation that cannot be placed passes here.
  runTable(checkDeleteBounds, "delete_bounds",
           {
               {"nine words mid-sentence", {"Yesterday " + nine}, nine, "",
                "a 9-word deletion must take whole sentences, and this one starts mid-sentence; quote from "
                "the start of the sentence, or delete the clause in smaller pieces"},
               {"eight words are not bounded", {"Yesterday two three four five six seven eight nine."},
                "two three four five six seven eight nine.", "", ""},
               {"nine words stopping mid-sentence", {"One two three four five six seven eight nine ten."},
                "One two three four five six seven eight nine", "",
                "a 9-word deletion must take whole sentences, and this one stops mid-sentence; quote "
                "through the closing punctuation"},
               {"whole sentence", {"Keep this. One two three four five six seven eight nine."},
                "One two three four five six seven eight nine.", "", ""},
               {"not placed", {"Something else."}, nine, "", ""},
           });
}

TEST(DeleteOrderedItem, WholeNumberedStepOnly) {
  // Built by hand rather than through runTable, since a Case has no way to give a paragraph its
  // list data. A bulleted item sits between two numbered ones, with the same level, so the Ordered
  // flag is what separates the rows.
  chapter::Chapter ch = chapterOf({"Intro.", "Open the file.", "Save it.", "Close the file."});
  ch.Paragraphs[1].List = chapter::ListInfo{.Level = 0, .Ordered = true};
  ch.Paragraphs[2].List = chapter::ListInfo{.Level = 0, .Ordered = false};
  ch.Paragraphs[3].List = chapter::ListInfo{.Level = 0, .Ordered = true};
  struct Row {
    const char* name;
    // The edits leave Replace at its default, so each one is a deletion.
    chapter::Edit edit;
    std::string detail;
  } rows[] = {
      {"whole numbered step", {.Pid = 1, .Find = "Open the file."},
       "this deletes the whole of numbered step 1; the list renumbers and nothing shows a step is gone — "
       "if the step should go, raise it as a comment"},
      {"whole bulleted item", {.Pid = 2, .Find = "Save it."}, ""},
      {"all but the first character", {.Pid = 3, .Find = "lose the file."}, ""},
      {"not in a list", {.Pid = 0, .Find = "Intro."}, ""},
  };
  // The row quoting "lose the file." leaves the "C" of its step behind; with anything remaining,
  // the step still exists and the list does not renumber, so it passes.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const CheckResult got = checkDeleteOrderedItem(contextFor(ch, r.edit));
    EXPECT_EQ(got.Pass, r.detail.empty());
    EXPECT_EQ(got.Detail, r.detail);
  }
}

TEST(DeleteLastEntity, Table) {
  // Holds one entity of each kind: a link, a number and an acronym.
  const std::string p = "Read https://a.example and set 42 for the API today.";
  // What counts is whether a copy remains after the deletion, wherever it is, including the rest
  // of the same paragraph. "Set 42 and 42 here." shows why counts are needed: the chapter has two
  // copies but the quotation takes both, so 42 is lost and is named once. The message lists 42,
  // API and then the link, although the link comes first in the text.
  runTable(checkDeleteLastEntity, "delete_last_entity",
           {
               {"only copies", {p, "Nothing here."}, p, "",
                "this would delete the chapter's only copy of \"42\", \"API\", \"https://a.example\"; if it "
                "should go, that is the author's call — raise it as a comment"},
               {"copies elsewhere", {p, "See https://a.example for 42 and the API."}, p, "", ""},
               {"copy elsewhere in the same paragraph", {p + " Keep 42, the API and https://a.example."}, p, "", ""},
               {"quotation holds both copies", {"Set 42 and 42 here."}, "Set 42 and 42 here.", "",
                "this would delete the chapter's only copy of \"42\"; if it should go, that is the "
                "author's call — raise it as a comment"},
               {"not placed", {"Elsewhere."}, p, "", ""},
           });
}

TEST(DeleteExpansion, Table) {
  const std::string def = "an application programming interface (API)";
  const std::string fails =
      "this deletes the only place the chapter defines \"API\", and the chapter keeps using it; the "
      "definition has to survive somewhere";
  // Failure needs two things at once: no definition of the acronym left, and a use of it left. The
  // edited paragraph is judged by what remains of it, so its remainder can supply the surviving
  // use, as in the fourth row, or the surviving definition, as in the fifth.
  runTable(checkDeleteExpansion, "delete_expansion",
           {
               {"still used elsewhere", {"We use " + def + " here.", "The API is fast."}, def, "", fails},
               {"no longer used", {"We use " + def + " here.", "Nothing else."}, def, "", ""},
               {"defined a second time",
                {"We use " + def + " here.", "The API is fast.", "Again, " + def + "."}, def, "", ""},
               {"rest of the paragraph still uses it", {"We use " + def + " here. The API is fast."}, def, "",
                fails},
               {"rest of the paragraph defines it again",
                {"We use " + def + " here. Once more, application programming interface (API).",
                 "The API is fast."},
                def, "", ""},
               {"quotation defines nothing", {"We use the API here.", "The API is fast."}, "the API", "", ""},
           });
}

// insertAddition gives the text added around an intact quotation, with outer spaces trimmed, or no
// value if the replacement neither begins nor ends with the quotation or adds nothing. For "ab cd
// ef ab" both ends match; testing the beginning first yields "cd ef ab", where the other order
// would yield "ab cd ef".
TEST(InsertAddition, Table) {
  struct Row {
    std::string find, replace;
    std::optional<std::string> want;
  } rows[] = {
      {"the tool", "the tool, which ships with every release", ", which ships with every release"},
      {"the tool", "as the guide says, the tool", "as the guide says,"},
      {"ab", "ab cd ef ab", "cd ef ab"},  // the beginning is tested first
      {"the tool", "a tool that works", std::nullopt},
      {"the tool", "", std::nullopt},
      {"the tool", "the tool", std::nullopt},
      {"", "anything", std::nullopt},
      {"tool", "toolbox", "box"},  // no word boundary needed
  };
  // None of the quotations occurs in this paragraph, so the result has to come from comparing find
  // with replace, not from a position in the chapter.
  const chapter::Chapter ch = chapterOf({"x"});
  for (const Row& r : rows) {
    EXPECT_EQ(insertAddition(contextFor(ch, {.Pid = 0, .Find = r.find, .Replace = r.replace})), r.want)
        << r.find << " -> " << r.replace;
  }
}

TEST(InsertAnchor, Table) {
  const std::vector<std::string> p = {"Use the tool daily."};
  // A blank or unchanged replacement passes although it has no addition either, so a missing
  // addition is not by itself a failure here; the quotation must have been changed by real text.
  runTable(checkInsertAnchor, "insert_anchor",
           {
               {"addition after", p, "the tool", "the tool, which ships with every release", ""},
               {"addition before", p, "the tool", "as the guide says, the tool", ""},
               {"quotation changed", p, "the tool", "a tool that works well",
                "an insert keeps its quotation intact at the start or the end of the replacement, and this "
                "one changes it; to change the anchor text too, declare \"rewrite\""},
               {"blank replacement", p, "the tool", "  ", ""},
               {"equal replacement", p, "the tool", "the tool", ""},
           });
}

TEST(InsertScope, Table) {
  const std::vector<std::string> p = {"Use the tool daily."};
  // Words are counted in the addition, not in the whole replacement: "the tool " plus three words
  // is five words long but is reported as 3. Both limits are inclusive, 4 and 60. With no addition
  // there is nothing to count and the check passes, leaving a changed quotation to insert_anchor.
  runTable(checkInsertScope, "insert_scope",
           {
               {"three words", p, "the tool", "the tool " + nWords(3),
                "the addition is 3 words; below 4, a plain edit expresses the same insertion under tighter "
                "checks — drop the intent"},
               {"four words", p, "the tool", "the tool " + nWords(4), ""},
               {"sixty words", p, "the tool", "the tool " + nWords(60), ""},
               {"sixty-one words", p, "the tool", "the tool " + nWords(61),
                "the addition is 61 words; past 60 it is authorship rather than editing, and authorship "
                "belongs to the author"},
               {"no addition", p, "the tool", "a tool", ""},
               {"blank replacement", p, "the tool", "", ""},
           });
}

TEST(InsertEntities, Table) {
  // The 7 stands in the paragraph being edited and the 42 in the next one, so the rows cover both
  // places where a number may already be held.
  const std::vector<std::string> p = {"Set the limit of 7 here.", "The default is 42."};
  // Only the addition is searched for new entities. "Change the limit to 99" brings in an unknown
  // number but does not keep its quotation, so there is no addition and this check passes.
  runTable(checkInsertEntities, "insert_entities",
           {
               {"new number and link", p, "Set the limit", "Set the limit to 99 as https://a.example says",
                "the addition introduces \"99\", \"https://a.example\", which the chapter mentions nowhere; "
                "an insertion cannot bring new facts — if the chapter needs this, raise it as a comment for "
                "the author"},
               {"number held elsewhere", p, "Set the limit", "Set the limit to 42 for each run", ""},
               {"number held by the quotation", p, "the limit of 7", "the limit of 7, as 7 is safest", ""},
               {"no addition", p, "Set the limit", "Change the limit to 99", ""},
           });
}

TEST(EndsWithTerminal, Table) {
  // Closing quotes and brackets may follow the final mark and outer spaces are ignored, but
  // closers with no mark before them are not an ending. A colon and an ellipsis count as endings;
  // a semicolon does not.
  struct Row {
    std::string text;
    bool want;
  } rows[] = {
      {"Done.", true},    {"Done.\u201D", true}, {"(See below.)", true}, {"Done!'", true},
      {"Done?]", true},   {"list:", true},       {"wait\u2026", true},   {"  Done.  ", true},
      {"done", false},    {"", false},           {"\u201D)", false},     {"done;", false},
  };
  for (const Row& r : rows) EXPECT_EQ(endsWithTerminal(r.text), r.want) << r.text;
}

TEST(StartsSentence, Table) {
  struct Row {
    // Counted in code points, not bytes. In "é. x" the x is at 3 because é counts once; byte
    // offset 3 would fall on the space.
    std::string text;
    int64_t start;
    bool want;
  } rows[] = {
      {"Hello world", 0, true},  {"Hello. World", 7, true}, {"Hello world", 6, false},
      {"Note:  x", 7, true},     {"é. x", 3, true},         {"a\tb", 2, false},
  };
  // A space or tab before the start is not enough by itself: "Hello world" at 6 and "a\tb" at 2
  // are both refused, while offset 0 is accepted with nothing before it.
  for (const Row& r : rows) {
    EXPECT_EQ(startsSentence(r.text, {r.start, r.start + 1}), r.want) << r.text << " @" << r.start;
  }
}

TEST(SpliceOut, CodePointsAndBadSpans) {
  // Spans are half-open and count code points: {1, 3} removes the é and the first l, leaving
  // "hlo". Working in bytes would cut elsewhere, as é takes two of them in UTF-8.
  EXPECT_EQ(spliceOut("h\u00e9llo", {1, 3}), "hlo");
  EXPECT_EQ(spliceOut("h\u00e9llo", {0, 5}), "");
  // A reversed span, one past the end or one with a negative start leaves the text whole; it is
  // not clamped to the part that would fit.
  EXPECT_EQ(spliceOut("h\u00e9llo", {3, 1}), "h\u00e9llo");
  EXPECT_EQ(spliceOut("h\u00e9llo", {0, 9}), "h\u00e9llo");
  EXPECT_EQ(spliceOut("h\u00e9llo", {-1, 2}), "h\u00e9llo");
}

TEST(ContentWords, DistinctNonStopWords) {
  // The result is a set, so a repeated word counts once, which is what the "1 of 5" shares in
  // rewrite_retention are based on.
  EXPECT_EQ(contentWords({"the", "cat", "and", "the", "cat", "sat"}), (std::set<std::string>{"cat", "sat"}));
}

// The whole-chapter scans are made once per run: newRunFacts holds what
// they found, and the checks read the run's facts rather than scanning the
// chapter again for every edit.
TEST(RunFacts, ScansTheChapterOnce) {
  const chapter::Chapter ch = chapterOf({
      "An application programming interface (API) and 3 steps.",
      "The API takes 3 calls; see https://a.example.",
      "A software development kit (SDK).",
  });
  const std::shared_ptr<const runFacts> f = newRunFacts(ch);
  EXPECT_EQ(f->definedAcronyms, (std::set<std::string>{"API", "SDK"}));
  // The 3 occurs once in each of the first two paragraphs, so the counts are summed over the
  // chapter rather than kept per paragraph.
  EXPECT_EQ(f->chapterEntities[kNumberKind], (entityCounts{{"3", 2}}));
  EXPECT_EQ(f->chapterEntities[kLinkKind], (entityCounts{{"https://a.example", 1}}));
  EXPECT_EQ(f->chapterEntities[kAcronymKind], (entityCounts{{"API", 2}, {"SDK", 1}}));
  EXPECT_EQ(f->defineCount, (std::map<std::string, int64_t>{{"API", 1}, {"SDK", 1}}));
  // A definition counts as a use as well: API has one use in its definition and one in the second
  // paragraph, and SDK has 1 though it is only defined.
  EXPECT_EQ(f->useCount, (std::map<std::string, int64_t>{{"API", 2}, {"SDK", 1}}));
  // ASSERT because the next line dereferences the pointer. An unknown pid, such as 7 here, gives
  // null, so callers have to test for it.
  ASSERT_NE(f->forPid(1), nullptr);
  EXPECT_EQ(f->forPid(1)->uses, (std::set<std::string>{"API"}));
  EXPECT_EQ(f->forPid(7), nullptr);

  // The same edit judged against two runs' facts: the checks follow the
  // facts they are handed.
  const chapter::Chapter bare = chapterOf({"Use the kit.", "Nothing defines anything."});
  const chapter::Edit gain{.Pid = 0, .Find = "Use the kit.", .Replace = "Use the SDK."};
  // The bare chapter never defines SDK, so gaining it fails; with `f`, where SDK is defined, the
  // identical edit passes.
  EXPECT_FALSE(checkEntityDrift(contextFor(bare, gain)).Pass);
  EXPECT_TRUE(checkEntityDrift(contextFor(bare, gain, f)).Pass);

  const chapter::Edit add{.Pid = 0, .Find = "Use the kit.", .Replace = "Use the kit. It takes 3 calls in all."};
  // The same contrast for numbers: the 3 in the addition is new to the bare chapter but is among
  // the entities held in `f`.
  EXPECT_FALSE(checkInsertEntities(contextFor(bare, add)).Pass);
  EXPECT_TRUE(checkInsertEntities(contextFor(bare, add, f)).Pass);
}

// The facts a batch built are kept for the next batch on a chapter with
// the same paragraphs (a command judges its chapter several times), read
// from a copy of their own, and never handed to a chapter that differs.
TEST(RunFacts, KeptFromBatchToBatchOfOneChapter) {
  const chapter::Edit gain{.Pid = 1, .Find = "Use the kit.", .Replace = "Use the SDK."};
  const chapter::Chapter same = chapterOf({"An application programming interface (API).", "Use the kit."});
  {
    // A copy that is destroyed at the end of this block, so anything kept that still pointed into
    // it would be dangling when read below.
    const chapter::Chapter judged = same;
    // Gaining an acronym asks for the chapter's definitions.
    ASSERT_FALSE(RunAll(judged, {gain}, 0)[0].Pass);
  }
  // Another chapter object with the same paragraphs, the first one gone.
  const std::shared_ptr<const runFacts> kept = chapterRunFacts(same);
  // Filled without any check having run on `same` itself, so the facts came from the batch on the
  // destroyed copy.
  EXPECT_TRUE(kept->filled());
  EXPECT_EQ(kept->definedAcronyms, (std::set<std::string>{"API"}));
  ASSERT_NE(kept->forPid(1), nullptr);  // read from the facts' own copy
  // Compares pointers: a repeated lookup must return the same object, not an equal one built
  // again.
  EXPECT_EQ(chapterRunFacts(same), kept);

  // A paragraph more, or one changed: facts of its own, built afresh.
  const chapter::Chapter more =
      chapterOf({"An application programming interface (API).", "Use the kit.", "A software development kit (SDK)."});
  EXPECT_NE(chapterRunFacts(more), kept);
  // Fresh facts start unfilled; asking for them does not scan the chapter, a check that needs them
  // does.
  EXPECT_FALSE(chapterRunFacts(more)->filled());
  // Passes because this chapter defines SDK in its last paragraph. Judged by the facts of `same`,
  // which know API alone, the edit would fail.
  EXPECT_TRUE(RunAll(more, {gain}, 0)[0].Pass);
  chapter::Chapter changed = same;
  // Changes the text while the pid and the number of paragraphs stay as they were, so a match on
  // those alone would wrongly reuse the facts of `same`.
  changed.Paragraphs[0].Text = "A software development kit (SDK).";
  EXPECT_TRUE(RunAll(changed, {gain}, 0)[0].Pass);
  // The two last judged are kept; the first is judged as before.
  EXPECT_FALSE(RunAll(same, {gain}, 0)[0].Pass);

  // A batch that needs no fact keeps nothing.
  const chapter::Chapter plain = chapterOf({"The cat sat here.", "Open the web site now."});
  // Joining two words brings in no acronym, number or link, so this batch has no reason to look
  // anything up in the chapter.
  EXPECT_TRUE(RunAll(plain, {{.Pid = 1, .Find = "web site", .Replace = "website"}}, 0)[0].Pass);
  EXPECT_FALSE(chapterRunFacts(plain)->filled());
  // Two lookups give two objects because nothing was stored. Both pointers are alive during the
  // comparison, so a reused address cannot make them look equal.
  EXPECT_NE(chapterRunFacts(plain), chapterRunFacts(plain));
}

TEST(RunFacts, ContextWithoutFactsComputesThem) {
  const chapter::Chapter ch = chapterOf({"Use the kit.", "A software development kit (SDK)."});
  editContext c = contextFor(ch, {.Pid = 0, .Find = "Use the kit.", .Replace = "Use the SDK."});
  // Without facts the check must fall back on the context's own chapter, whose second paragraph
  // defines SDK. A context made by hand is therefore still judged properly, at the cost of a scan.
  c.facts = nullptr;
  EXPECT_TRUE(checkEntityDrift(c).Pass);
}

}  // namespace
}  // namespace gates

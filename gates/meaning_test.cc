// The checks that keep a sentence's sense and shape: a negation kept, no
// misspelling brought in, the sentence's closing punctuation and both
// halves of every bracket and quotation pair kept.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/testing.h"
#include "gates/gates.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace gates {
namespace {

using checkFn = CheckResult (*)(const editContext&);

// One edit on the first paragraph of a one-paragraph chapter; `fail` is a
// part of the expected detail, empty for a pass.
struct Case {
  // The tables fill these by position, and all four have the same type, so a swapped find and
  // replace still compiles and only shows as an odd failure. Keep the order when adding a row.
  std::string text, find, replace, fail;
};

// Calls the one check directly and not through gates::Run, so a row says nothing about what other
// checks make of the same edit. Each row gets a chapter of its own, so no row can see a word or a
// mark from another. `like` lends its Tag and List to the paragraph; its text is not used.
void runTable(checkFn check, const std::string& name, const std::vector<Case>& cases,
              const chapter::Paragraph* like = nullptr) {
  for (const Case& tc : cases) {
    // The expectations below are shared by all rows, so without this trace a failure would not say
    // which edit caused it.
    SCOPED_TRACE(tc.find + " -> " + tc.replace);
    chapter::Chapter ch = chapter::testchapter::Prose({tc.text});
    // A null `like` leaves the paragraph as Prose made it.
    if (like) {
      ch.Paragraphs[0].Tag = like->Tag;
      ch.Paragraphs[0].List = like->List;
    }
    // Must follow the change of Tag and List: both the context and the run facts are made from the
    // chapter here, and would otherwise be made from the plain paragraph.
    const CheckResult got = check(newContext(ch, {.Pid = 0, .Find = tc.find, .Replace = tc.replace}, newRunFacts(ch)));
    EXPECT_EQ(got.Name, name);
    // An empty `fail` means the check must pass, a filled one that it must refuse. The detail is
    // printed on a mismatch, as it tells which rule the check applied.
    EXPECT_EQ(got.Pass, tc.fail.empty()) << got.Detail;
    // Searching for an empty string succeeds at position 0 in any detail, so the search is made
    // only for a refusal. What a passing check puts in its detail is left open.
    if (!tc.fail.empty()) {
      EXPECT_NE(got.Detail.find(tc.fail), std::string::npos) << got.Detail;
    }
  }
}

// A refusal must quote the negation as the text spells it, so the rows pin the word as well as the
// outcome: "does not matter" to "does matter" has to name "not". The passing rows show that the
// sense is compared and not the word, since "no longer" may become "not ... anymore" and "fails
// to" may become "does not". An empty replacement is no exception here: deleting "not always" is
// refused.
TEST(NegationDrift, AddedOrDroppedNegationsAreRefused) {
  // Shared by the rows that need a negation among other sentences. The apostrophe of "won’t" is
  // curly and the expected detail repeats it so; the "isn't" row further down has a straight one,
  // so both forms are read.
  const std::string t = "The program won’t compile. It is not always an error. It does not matter without a cache.";
  runTable(checkNegationDrift, "negation_drift",
           {
               // Dropped, in every spelling.
               {t, "The program won’t compile.", "The program will compile.", "drops the negation \"won’t\""},
               {t, "is not always an error", "is always an error", "drops the negation \"not\""},
               {t, "does not matter", "does matter", "drops the negation \"not\""},
               {t, "without a cache", "with a cache", "drops the negation \"without\""},
               {t, "not always", "", "drops the negation \"not\""},
               {"None of it is lost.", "None of it is lost.", "All of it is lost.", "drops the negation \"none\""},
               {"It never stops.", "never stops", "always stops", "drops the negation \"never\""},
               {"It uses no-longer used memory.", "no-longer used", "old", "drops the negation \"no\""},
               // Added.
               {"It is in the index.", "is in the index", "is not in the index", "adds the negation \"not\""},
               {"Either works.", "Either works", "Neither works", "adds the negation \"neither\""},
               {"It can run.", "can run", "can’t run", "adds the negation \"can’t\""},
               {"It fails to start.", "fails to start", "starts", "drops the negation \"fails\""},
               {"It lacks a cache.", "lacks a cache", "has a cache", "drops the negation \"lacks\""},
               // The same negation in other words.
               {t, "does not matter", "doesn’t matter", ""},
               {t, "The program won’t compile.", "The program will not compile.", ""},
               {"It cannot run.", "cannot run", "can not run", ""},
               {"It is no longer used.", "is no longer used", "is not used anymore", ""},
               {"It isn't being used anymore.", "isn't being used anymore", "is no longer being used", ""},
               {"When a file makes no sense, ask.", "makes no sense", "does not make sense", ""},
               // Denials without a negation's form, said as one.
               {"Run it in the absence of a cache.", "in the absence of", "without", ""},
               {"It is unable to start.", "is unable to start", "cannot start", ""},
               {"If it fails to start, stop.", "fails to start", "does not start", ""},
               // No negation either side, and words that only hold one's
               // letters.
               {"A note on nothingness.", "A note on", "Some notes on", ""},
               {"The non-free section is apart.", "non-free section", "non-free area", ""},
           });
}

// Only a word the edit itself adds can be refused. "recieve" passes where the paragraph already
// has it outside the quotation, and "lenght" where the quotation has it, because a copyedit is not
// answerable for what stood there before. The rows for "Kubeflowz", "foo_bar" and "abc" guard
// against the opposite error, a refusal of words that no speller can be expected to know.
TEST(MisspellingIntroduced, NewQuestionedWordsAreRefused) {
  runTable(checkMisspellingIntroduced, "misspelling_introduced",
           {
               {"We receive a certain amount of space.", "receive a certain", "recieve a certain",
                "brings in \"recieve\""},
               {"The minimum size of a read.", "minimum size", "minimum lenght", "brings in \"lenght\""},
               {"Pass the parameter here.", "Pass the parameter", "Pass the paramter", "brings in \"paramter\""},
               // Spelled right, or already the quotation's or the paragraph's.
               {"We receive a certain amount of space.", "a certain amount", "a given amount", ""},
               {"Some recieve it, and we recieve it too.", "and we", "and we recieve", ""},
               {"The minimum lenght of a read.", "minimum lenght", "minimum lenght value", ""},
               // Names, code-shaped words and short words are not questioned.
               {"We use a tool.", "use a tool", "use Kubeflowz", ""},
               {"We use a tool.", "use a tool", "use foo_bar", ""},
               {"We use a tool.", "use a tool", "use abc", ""},
               // A deletion brings nothing in.
               {"We receive a certain amount of space.", "a certain", "", ""},
           });
}

// Two rules are checked together. The closing stop may change its kind ("!" to ".") or become a
// colon, but may not vanish, while the stop of "e.g." or "ch." ends no sentence and may go. For
// pairs the wording depends on what was quoted: where the quotation holds one half, as in "the
// second) one", the detail names the dropped half; where it holds both, as in "(or the second)",
// losing one leaves the two "unpaired".
TEST(PunctuationDropped, SentenceEndsAndPairHalvesAreKept) {
  // Holds one case of each kind: a sentence ended by "!", one ended by a full stop, an
  // abbreviation with stops of its own, and a bracket pair that rows quote in whole or by one
  // half.
  const std::string t = "Keep at it! This is a key point. Use e.g. the first (or the second) one.";
  // The "Table 2.18." row may lose its stop although no paragraph is passed to copy a tag from, so
  // there the allowance cannot come from `like`. A straight quote may turn curly because the two
  // count as the same half of a pair.
  runTable(checkPunctuationDropped, "punctuation_dropped",
           {
               {t, "Keep at it!", "Keep at it", "drops the punctuation that ends the sentence"},
               {t, "a key point.", "a key point", "drops the punctuation that ends the sentence"},
               {"It ends here.", "ends here.", "ends here", "drops the punctuation that ends the sentence"},
               {"He said “stop.” Then he left.", "“stop.”", "“stop”", "drops the punctuation that ends"},
               // Kept, changed to another stop, or not a sentence's end.
               {t, "Keep at it!", "Keep at it.", ""},
               {t, "a key point.", "the key point.", ""},
               {t, "Use e.g.", "Use for example", ""},
               {"See ch. 3 here.", "ch.", "chapter", ""},
               {t, "a key point.", "", ""},
               // Pairs.
               {t, "the second) one", "the second one", "drops the closing \")\""},
               {t, "(or the", "or the", "drops the opening \"(\""},
               {t, "(or the second)", "(or the second", "leaves \"(\" and \")\" unpaired"},
               {"A “word” here.", "“word” here", "“word here", "double quotation mark"},
               {"A \"word\" here.", "\"word\" here", "\"word here", "double quotation mark"},
               {"A \"word\" here.", "here.", "here.\"", "double quotation mark"},
               {"[a] b.", "[a] b", "a] b", "leaves \"[\" and \"]\" unpaired"},
               // A straight quote curled, a stop made a lead-in's colon.
               {"A \"word\" here.", "A \"word", "A “word", ""},
               {"A \"word\" here.", "word\" here", "word” here", ""},
               {"It is done as well. Then more.", "as well.", "as well:", ""},
               {"It is done as well. Then more.", "as well.", "as well\u2019s", "drops the punctuation"},
               {"Table 2.18. Values for the technique.", "technique.", "technique", ""},
               // A whole pair may go, come or stay.
               {t, "(or the second)", "or the second", ""},
               {t, "the first (or the second)", "the first or second", ""},
               {"The key index is not needed.", "is not needed", "is not (strictly) needed", ""},
               {"A “word” here.", "“word”", "“term”", ""},
           });
}

// The measure is how many of the quotation's content words the replacement keeps. "Latecomers
// ask." shares just "ask" with a quotation of seven, so it is refused with "keeps 1 of the
// quotation's 7". A short quotation such as "Keep at it!" passes even when wholly reworded, and an
// empty replacement passes too. "LDAP" passes as the initials of the four words it replaces, where
// "NFS" keeps none of them and is refused.
TEST(UndeclaredRecast, MostOfASentenceLostIsRefused) {
  // The first sentence is long enough to be judged and the second too short, so the same text
  // serves rows on both sides of that limit.
  const std::string t =
      "If someone in your group comes late, they can ask where you have been seated to find you. Keep at it!";
  runTable(checkUndeclaredRecast, "undeclared_recast",
           {
               {t, "If someone in your group comes late, they can ask where you have been seated to find you.",
                "Latecomers ask.", "keeps 1 of the quotation's 7 content words"},
               {"and later nobody remembers which job each of them was for.",
                "and later nobody remembers which job each of them was for.", "Most teams keep one.",
                "keeps 0 of the quotation's 4 content words"},
               // Recast but kept, retouched, or too little lost to judge.
               {t, "If someone in your group comes late, they can ask where you have been seated to find you.",
                "If someone in your group is late, they can ask where you are seated to find you.", ""},
               {t, "they can ask where you have been seated", "they ask for your table", ""},
               {t, "Keep at it!", "Persist!", ""},
               {"Use the Lightweight Directory Access Protocol here.", "Lightweight Directory Access Protocol", "LDAP",
                ""},
               {"Use the Lightweight Directory Access Protocol here.", "Lightweight Directory Access Protocol", "NFS",
                "keeps 0 of the quotation's 4 content words"},
               {t, "comes late, they can ask", "", ""},
           });
}

// A list item or a caption may lose its final stop, as house style has
// it; its pairs stay whole.
TEST(PunctuationDropped, ListItemsAndCaptionsMayLoseTheirStop) {
  // The two paragraphs differ in what marks them: the item has an ordinary "P" tag and a list set,
  // the caption has its tag and no list set. That is why runTable copies both fields.
  chapter::Paragraph item;
  item.Tag = "P";
  item.List = chapter::ListInfo{};
  chapter::Paragraph caption;
  caption.Tag = "CAPTION";
  // Both kinds run through the same rows. The second row keeps the allowance narrow: a lost stop
  // is forgiven, a lost "(" is not.
  for (const chapter::Paragraph* p : {&item, &caption}) {
    runTable(checkPunctuationDropped, "punctuation_dropped",
             {
                 {"Figure 1: the first technique.", "technique.", "technique", ""},
                 {"Figure 1: the first (best) technique.", "(best", "best", "drops the opening \"(\""},
             },
             p);
  }
}

// The new checks close the plain and rewrite lists; the delete list keeps
// pairs whole, the insert list keeps both the spelling and the pairs.
TEST(MeaningChecks, ListsRunThem) {
  // One sentence holding both a negation and a bracket pair, so that a single edit can break
  // either rule or both.
  const chapter::Chapter ch = chapter::testchapter::Prose({"It does not matter here (much)."});
  // Goes through gates::Run, which picks the checks by the edit's Intent; an edit that leaves
  // Intent unset is the plain kind.
  const auto verdict = [&](chapter::Edit e) { return gates::Run(ch, e); };
  // Gathers the names of all failures in the order they are reported. The expectations compare the
  // whole vector, so an unexpected extra failure, or a changed order of the checks, breaks the
  // test as surely as an absent one.
  auto failedBy = [](const Verdict& v) {
    std::vector<std::string> out;
    for (const CheckResult& r : v.Failures()) out.push_back(r.Name);
    return out;
  };
  // The plain list: dropping "not" must fail this check and no other.
  EXPECT_EQ(failedBy(verdict({.Pid = 0, .Find = "does not matter", .Replace = "does matter"})),
            std::vector<std::string>{"negation_drift"});
  // Breaks both rules at once, losing "not" and the closing bracket, and expects both names in
  // that order. The expected vector stands in parentheses because the macro would otherwise split
  // its arguments at the comma between the two names.
  EXPECT_EQ(failedBy(verdict({.Pid = 0,
                              .Find = "It does not matter here (much).",
                              .Replace = "It does matter here (very much.",
                              .Intent = "rewrite"})),
            (std::vector<std::string>{"negation_drift", "punctuation_dropped"}));
  // The quotation stops just before ")", so the deletion would leave that bracket alone in the
  // text. The "not" inside it goes too, yet negation_drift is not expected: a delete is meant to
  // take the sense with it.
  EXPECT_EQ(failedBy(verdict({.Pid = 0, .Find = "It does not matter here (much", .Replace = "", .Intent = "delete"})),
            std::vector<std::string>{"punctuation_dropped"});
  // The replacement repeats the quoted "matter" and adds to it. Only the added "recieve" is at
  // fault, so only the spelling check may fail.
  EXPECT_EQ(failedBy(verdict({.Pid = 0, .Find = "matter", .Replace = "matter, as we recieve it here", .Intent = "insert"})),
            std::vector<std::string>{"misspelling_introduced"});
}

}  // namespace
}  // namespace gates

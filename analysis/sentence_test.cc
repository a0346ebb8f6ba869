#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/internal/sentence.h"
#include "analysis/internal/words.h"
#include "base/regex.h"
#include "chapter/testing.h"

namespace analysis {
namespace {

// Each sentence as (its paragraph offset, its text).
std::vector<std::pair<int64_t, std::string>> sentencesOf(std::string_view text) {
  std::vector<std::pair<int64_t, std::string>> out;
  splitText st = splitSentences(text);
  for (const sentence& s : st.sentences) out.emplace_back(s.start, s.text());
  return out;
}

using sentences = std::vector<std::pair<int64_t, std::string>>;

TEST(SplitSentences, OffsetsAroundAbbreviationsDecimalsAndQuotations) {
  struct row {
    std::string text;
    sentences want;
  };
  const row rows[] = {
      // Abbreviations and initials never close a sentence.
      {"Dr. Smith arrived. He left.", {{0, "Dr. Smith arrived."}, {19, "He left."}}},
      {"See Fig. 3 here.", {{0, "See Fig. 3 here."}}},
      {"J. Smith wrote it.", {{0, "J. Smith wrote it."}}},
      {"Mr. Jones came. Ms. Lee left.", {{0, "Mr. Jones came."}, {16, "Ms. Lee left."}}},
      {"Use tools, e.g. Docker here. Then stop.", {{0, "Use tools, e.g. Docker here."}, {29, "Then stop."}}},
      // "etc." ends a sentence where the next field opens one; the other
      // abbreviations never do, so a version after "e.g." ends its own.
      {"Lists, tags, etc. It is also possible.", {{0, "Lists, tags, etc."}, {18, "It is also possible."}}},
      {"Lists, tags, etc. and more.", {{0, "Lists, tags, etc. and more."}}},
      {"Tags (a, b, etc.) Then more.", {{0, "Tags (a, b, etc.)"}, {18, "Then more."}}},
      {"It broke as in, e.g. 2.4.1. Later builds work.",
       {{0, "It broke as in, e.g. 2.4.1."}, {28, "Later builds work."}}},
      {"Use e.g. Git here.", {{0, "Use e.g. Git here."}}},
      // Only the listed spellings: "Eg." is a word that ends a sentence.
      {"We said Eg. Then left.", {{0, "We said Eg."}, {12, "Then left."}}},
      // A number, a call or a path ends a sentence like any word.
      {"The value is 3.5. Next.", {{0, "The value is 3.5."}, {18, "Next."}}},
      {"Pick version 2. Next one.", {{0, "Pick version 2."}, {16, "Next one."}}},
      {"Call foo(). Then stop.", {{0, "Call foo()."}, {12, "Then stop."}}},
      {"Open a/b. Then c=d. Done.", {{0, "Open a/b."}, {10, "Then c=d."}, {20, "Done."}}},
      {"See update-alternatives(1). For example, run it.",
       {{0, "See update-alternatives(1)."}, {28, "For example, run it."}}},
      // The next field must open a sentence.
      {"It works. then it fails.", {{0, "It works. then it fails."}}},
      {"It works. 42 tests pass. $5 each. `x` too.",
       {{0, "It works."}, {10, "42 tests pass."}, {25, "$5 each."}, {34, "`x` too."}}},
      // Parentheses and quotations: the closing marks are trimmed first.
      {"It ends (see below). Next one.", {{0, "It ends (see below)."}, {21, "Next one."}}},
      {"It ends (See below.) Next one.", {{0, "It ends (See below.)"}, {21, "Next one."}}},
      {"He said \u201CStop.\u201D Then he left.", {{0, "He said \u201CStop.\u201D"}, {16, "Then he left."}}},
      {"\"Stop.\" Then go.", {{0, "\"Stop.\""}, {8, "Then go."}}},
      {"It ended. \u201CWhy?\u201D she asked.", {{0, "It ended."}, {10, "\u201CWhy?\u201D she asked."}}},
      {"Go! [Then] rest? (Yes.) Fine.", {{0, "Go!"}, {4, "[Then] rest?"}, {17, "(Yes.)"}, {24, "Fine."}}},
      {"Go! (Yes, it is.) Fine.", {{0, "Go!"}, {4, "(Yes, it is.)"}, {18, "Fine."}}},
      // Nothing ends it: one sentence; only white space: none.
      {"a pasted log line without an end", {{0, "a pasted log line without an end"}}},
      {" \t\u00a0 ", {}},
      {"", {}},
  };
  for (const row& r : rows) EXPECT_EQ(sentencesOf(r.text), r.want) << r.text;
}

// The committed table of sentence ends, which the rules' splitters read
// alike (the table's texts are ASCII, so bytes are code points).
TEST(SplitSentences, ReadsTheRulesTableOfSentenceEnds) {
  const std::vector<chapter::testchapter::SentenceCase> cases =
      chapter::testchapter::SentenceEnds("../chapter/testdata/sentence_ends.txt");
  ASSERT_GE(cases.size(), 20u);
  for (const chapter::testchapter::SentenceCase& c : cases) {
    std::vector<int64_t> starts;
    for (const auto& [at, text] : sentencesOf(c.text)) starts.push_back(at);
    EXPECT_EQ(starts, c.starts) << c.text;
  }
}

// A full stop before a code word in lower case ends the sentence as one
// before a capital does; an abbreviation's stop before it, or a word in
// lower case that is not code, does not.
TEST(SplitSentences, CodeInLowerCaseOpensTheNextSentence) {
  struct row {
    std::string text;
    std::vector<int64_t> code;
    sentences want;
  };
  const row rows[] = {
      {"It writes the buffer. flush may be called later.", {22},
       {{0, "It writes the buffer."}, {22, "flush may be called later."}}},
      {"It writes the buffer. (flush) may be called later.", {23},
       {{0, "It writes the buffer."}, {22, "(flush) may be called later."}}},
      {"It writes the buffer. flush may be called later.", {},
       {{0, "It writes the buffer. flush may be called later."}}},
      {"Use a tool, e.g. grep for it.", {17}, {{0, "Use a tool, e.g. grep for it."}}},
      {"Name them, etc. grep finds them.", {16}, {{0, "Name them, etc. grep finds them."}}},
  };
  for (const row& r : rows) {
    std::vector<std::pair<int64_t, std::string>> got;
    splitText st = splitSentences(r.text, r.code);
    for (const sentence& s : st.sentences) got.emplace_back(s.start, s.text());
    EXPECT_EQ(got, r.want) << r.text;
  }
}

TEST(SplitSentences, OffsetsCountCodePointsNotBytes) {
  struct row {
    std::string text;
    sentences want;
  };
  const row rows[] = {
      // "Été" opens with a capital outside ASCII, which opens no sentence.
      {"Le caf\u00e9 ouvre. \u00c9t\u00e9 9 h. Voil\u00e0.",
       {{0, "Le caf\u00e9 ouvre. \u00c9t\u00e9 9 h."}, {24, "Voil\u00e0."}}},
      {"Das ist \U0001F600 gut. Next one.", {{0, "Das ist \U0001F600 gut."}, {15, "Next one."}}},
      // A no-break space separates fields like any white space.
      {"One.\u00a0Two.", {{0, "One."}, {5, "Two."}}},
      // Runs of white space: the sentence text joins with one blank, its
      // start is still its first field's offset.
      {"It is  fine.\t\t Next.", {{0, "It is fine."}, {15, "Next."}}},
  };
  for (const row& r : rows) EXPECT_EQ(sentencesOf(r.text), r.want) << r.text;
}

TEST(SplitSentences, FieldsKeepTheirParagraphOffsets) {
  const std::string text = "  \u00c9t\u00e9 (is)  here,\u2003too.";
  splitText st = splitSentences(text);
  ASSERT_EQ(st.sentences.size(), 1u);
  const sentence& s = st.sentences[0];
  struct want {
    std::string text, word;
    int64_t start, runes;
  };
  const want ws[] = {{"\u00c9t\u00e9", "\u00e9t\u00e9", 2, 3},
                     {"(is)", "is", 6, 4},
                     {"here,", "here", 12, 5},
                     {"too.", "too", 18, 4}};
  ASSERT_EQ(s.size(), std::size(ws));
  for (size_t k = 0; k < s.size(); ++k) {
    EXPECT_EQ(s[k].text, ws[k].text);
    EXPECT_EQ(s[k].word, ws[k].word);
    EXPECT_EQ(s[k].start, ws[k].start);
    EXPECT_EQ(s[k].runes, ws[k].runes);
  }
  EXPECT_EQ(s.start, 2);
  EXPECT_EQ(s.cls(1) & kBeVerb, kBeVerb);
  // A span of one field covers its characters in the paragraph; an index
  // beyond the fields gives the whole sentence as its text reads.
  EXPECT_EQ(s.span(2), (chapter::Span{12, 17}));
  EXPECT_EQ(s.span(1, 3), (chapter::Span{6, 22}));
  EXPECT_EQ(s.span(9), (chapter::Span{2, 2 + 3 + 1 + 4 + 1 + 5 + 1 + 4}));
  // Positions in the joined text go back through the field they lie in,
  // its end included.
  EXPECT_EQ(s.text(), "\u00c9t\u00e9 (is) here, too.");
  EXPECT_EQ(s.paragraphOffset(0), 2);
  EXPECT_EQ(s.paragraphOffset(5), 2 + 3);    // the end of "Été" (5 bytes)
  EXPECT_EQ(s.paragraphOffset(6), 6);        // the start of "(is)"
  EXPECT_EQ(s.paragraphOffset(12), 12 + 1);  // inside "here,"
}

TEST(EndsSentence, Cases) {
  const struct {
    const char* field;
    bool want;
  } cases[] = {
      {"end.", true},        {"end!", true},        {"end?", true},        {"end", false},
      {"end.)", true},       {"end.\u201D", true},  {"end.\u2019", true},  {"end.'\"])", true},
      {"\"", false},         {")", false},          {".", true},           {"e.g.", false},
      {"E.g.", false},       {"(i.e.", false},      {"Dr.", false},        {"fig.", false},
      {"inc.", true},        {"J.", false},
      {"J!", true},          {"j.", true},          {"JR.", true},         {"3.5.", true},        {"3.", true},
      // A version, a name in code or a path ends a sentence like a word.
      {"v1.2!", true},       {"a_b.", true},        {"x=1.", true},        {"<b>.", true},
      {"$5.", true},         {"caf\u00e9.", true},  {"end.\u00bb", false}, {"(see.", true},
      {"update-alternatives(1).", true},            {"/var/cache/apt/archives/.", true},
  };
  // The next field opens a sentence in every case above.
  for (const auto& c : cases) EXPECT_EQ(endsSentence(c.field, true), c.want) << c.field;
  // An abbreviation that may close a sentence closes one only before a
  // field that opens one; the others never do, and a word always does.
  const struct {
    const char* field;
    bool beforeOpener, beforeLower;
  } closing[] = {
      {"etc.", true, false}, {"Inc.)", true, false}, {"U.S.", true, false}, {"p.m.", true, false},
      {"Mr.", false, false}, {"vol.", false, false}, {"e.g.", false, false}, {"end.", true, true},
  };
  for (const auto& c : closing) {
    EXPECT_EQ(endsSentence(c.field, true), c.beforeOpener) << c.field;
    EXPECT_EQ(endsSentence(c.field, false), c.beforeLower) << c.field;
  }
}

// The hand-written field tests against the patterns they stand for, over
// random fields of the characters that matter to them.
TEST(EndsSentence, AgreesWithItsPatterns) {
  // The stops the pieces below can spell that end no sentence before a
  // capital: "e.g." in any case, an initial, "Dr.".
  const base::Regex keepsGoing =
      base::Regex::MustCompile("^[\"'\u201C\u2018(\\[{]*(?:(?i:e\\.g\\.|i\\.e\\.)|[A-Z]\\.|Dr\\.)$");
  const base::Regex opener = base::Regex::MustCompile("^[\"'\u201C\u2018(\\[]?[A-Z0-9$`]");
  const std::vector<std::string> pieces = {"a", "Z", "J", "3", "0", ".", "!", "?", "(", ")", "[", "]",
                                           "{", "$", "_", "/", "\\", "=", "<", ">", "`", "\"", "'",
                                           "\u201C", "\u201D", "\u2018", "\u2019", "\u00e9", "e.g.", "Dr"};
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::string f;
    const int len = 1 + static_cast<int>(rng() % 6);
    for (int j = 0; j < len; ++j) f += pieces[rng() % pieces.size()];
    std::string_view r = trimMarksRight(f, U"\"'\u201D\u2019)]");
    bool want = false;
    if (!r.empty() && (r.back() == '.' || r.back() == '!' || r.back() == '?')) {
      want = !keepsGoing.Match(r);
    }
    ASSERT_EQ(endsSentence(f, true), want) << f;
    ASSERT_EQ(opensSentence(f), opener.Match(f)) << f;
  }
}

TEST(Words, SplitsOnAllButLettersDigitsApostrophesAndHyphens) {
  EXPECT_EQ(words("Don't re-run the app\u2019s tests, e.g. now"),
            (std::vector<std::string>{"don't", "re-run", "the", "app\u2019s", "tests", "e", "g", "now"}));
  EXPECT_EQ(words("\u00c9T\u00c9 \u0661\u0662 x\U0001F600y"),
            (std::vector<std::string>{"\u00e9t\u00e9", "\u0661\u0662", "x", "y"}));
  EXPECT_EQ(wordCount("Don't re-run the app\u2019s tests, e.g. now"), 8);
  EXPECT_EQ(wordCount(" ,;. "), 0);
}

TEST(VerbTests, Cases) {
  const struct {
    const char* word;
    bool finite, participle, opener;
  } cases[] = {
      {"configured", true, true, true}, {"used", false, false, false},
      {"re-used", false, true, true},   {"shouldn't", true, false, false},
      {"red", false, false, false},     {"runs", true, false, false},
      {"written", false, true, false},  {"being", true, false, true},
      {"string", false, false, true},   {"built", false, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isFiniteVerb(c.word), c.finite) << c.word;
    EXPECT_EQ(isParticiple(c.word, classesOf(c.word)), c.participle) << c.word;
    EXPECT_EQ(isParticipleOpener(c.word), c.opener) << c.word;
  }
}

// The sets as listed: a word dropped or mistyped in a list shows here as a
// wrong count.
TEST(WordSets, HoldEveryListedWord) {
  const struct {
    uint32_t cls;
    size_t size;
  } sets[] = {
      {kReferentOpener, 5},     {kPreposition, 52},  {kQuestionVerb, 87},   {kConjunction, 26},
      {kSubjectWord, 15},       {kSubordinator, 20}, {kSentenceAdverb, 49}, {kClauseMarker, 28},
      {kWhWord, 8},             {kListVerb, 36},     {kPronoun, 12},        {kNonItemWord, 46},
      {kAfterConjunction, 15},  {kBeVerb, 12},       {kAuxiliary, 27},      {kCommonVerb, 152},
      {kIrregularParticiple, 48}, {kDeterminer, 35}, {kArticleNoun, 106},   {kHeadingImperative, 64},
      {kFillerWord, 12},
  };
  for (const auto& s : sets) EXPECT_EQ(classSize(s.cls), s.size) << s.cls;
  // The fronted openers and the phrase openers share a bit: 39 and 26
  // words, of which "once", "unlike", "along"... overlap.
  EXPECT_GE(classSize(kFrontedOpener), 39u);
  EXPECT_EQ(classesOf("is") & (kSentenceAdverb | kBeVerb | kListVerb), kSentenceAdverb | kBeVerb | kListVerb);
  EXPECT_EQ(classesOf("Is"), 0u);  // the sets hold lower case; callers lower first
  EXPECT_EQ(classesOf(""), 0u);
}

TEST(TrimMarks, BothEndsOnly) {
  EXPECT_EQ(trimMarks("\u201C(\"It's,\")\u201D", kWordMarks), "\u201C(\"It's");
  EXPECT_EQ(trimMarks("\u201C(\"It's,\")\u201D", kOpeningMarks), "It's,\")\u201D");
  EXPECT_EQ(trimMarks(",.;:", kWordMarks), "");
  EXPECT_EQ(trimMarks("a.b", kWordMarks), "a.b");
  EXPECT_EQ(trimMarksLeft("((x))", U"("), "x))");
  EXPECT_EQ(trimMarksRight("((x))", U")"), "((x");
}

}  // namespace
}  // namespace analysis

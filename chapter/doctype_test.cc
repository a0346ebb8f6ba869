/*
 * Runs DetectDocType on chapters made in memory and on bare paths, and compares the word Name()
 * gives with the expected one. Build pads the given lines with filler up to a word total, so a
 * case can be put on either side of a word limit. Most content cases pass an empty path, which
 * makes a content miss show as "chapter", while the name cases pass a null chapter so that the
 * path alone decides. The last test checks how each type maps to its profile.
 */
#include "chapter/doctype.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chapter/chapter.h"

namespace chapter {
namespace {

// A chapter of the given paragraphs, then enough filler words (in
// paragraphs of ten) to bring the total to `words`.
Chapter Build(std::vector<std::string> texts, int words) {
  // Words are split at spaces alone here, so "Solution:\tA" counts as one word although the
  // detector counts two. That has no effect in a case that asks for 0 words, because no filler is
  // added.
  int have = 0;
  for (const std::string& t : texts) {
    bool in = false;
    for (char c : t) {
      if (c == ' ') in = false;
      else if (!in) in = true, ++have;
    }
  }
  // Nothing is added when the texts already reach `words`. The four lines of kQuestionLines hold 8
  // words, so a total of 150 adds 142: fourteen paragraphs of ten and a last one of two.
  while (have < words) {
    std::string filler;
    for (int i = 0; i < 10 && have < words; ++i, ++have) filler += i ? " word" : "word";
    texts.push_back(filler);
  }
  Chapter ch;
  for (size_t i = 0; i < texts.size(); ++i) {
    Paragraph p;
    p.Pid = static_cast<int64_t>(i);
    p.Text = texts[i];
    ch.Paragraphs.push_back(p);
  }
  return ch;
}

// Four lines are the fewest that count as a question bank, and they allow 4 * 50 = 200 words. The
// cases below use 150 words to stay under that limit and 250 to pass it.
const std::vector<std::string> kQuestionLines = {"QNUMBER: 1", "QTYPE: single", "OPTION_A: yes", "SOLUTION: A"};

// Some cases depend on how rules meet. "TR: x" is a question field, so its case has three
// flashcard lines and one question line, and neither reaches four. The path "x_q1.docx" would say
// "questions", but the two preface headings win because content is read first. The 500-word "Part
// 2" chapter fails the content rule, and then its parts name is overruled by length too.
TEST(DetectDocType, Content) {
  struct Case {
    std::string name;
    Chapter ch;
    std::string path;
    std::string want;
  } cases[] = {
      {"questions", Build(kQuestionLines, 150), "", "questions"},
      {"questions too wordy", Build(kQuestionLines, 250), "", "chapter"},
      {"question fields trimmed and any case", Build({"  qnumber : 1", "QType:x", "option_b: y", "Solution:\tA"}, 0),
       "", "questions"},
      {"flashcards", Build({"FRONT side", "BACK side", "CARD_NUMBER 3", "Concept code X"}, 100), "", "flashcards"},
      {"three flashcard lines are not enough", Build({"FRONT a", "BACK b", "FRONT c", "TR: x"}, 0), "", "chapter"},
      {"questions are tested before flashcards",
       Build({"FRONT a", "BACK b", "FRONT c", "BACK d", "QNUMBER: 1", "QTYPE: x", "TR: y", "SOLUTION: z"}, 0), "",
       "questions"},
      {"two preface headings", Build({"Who this book is for", "Conventions used"}, 1000), "x_q1.docx", "preface"},
      {"preface heading must be whole", Build({"Who this book is for, and why", "Conventions used"}, 10), "",
       "chapter"},
      {"preface heading and chapter lines",
       Build({"What this book covers", "Chapter 1, Intro", "Chapter 2 , More", "chapter 13, End"}, 100), "",
       "preface"},
      {"part heading, short", Build({"Part 2", "Roots"}, 300), "", "parts"},
      {"part introduction", Build({"This section contains the following chapters:"}, 50), "", "parts"},
      {"part heading, long", Build({"Part 2"}, 500), "", "chapter"},
      {"part heading, long, parts name", Build({"Part 2"}, 500), "book_part2.docx", "chapter"},
      {"frontmatter", Build({"Dedication", "Foreword"}, 2000), "", "frontmatter"},
      {"frontmatter too long", Build({"Dedication", "Foreword"}, 3500), "", "chapter"},
      {"frontmatter prefixes", Build({"About the Authors", "Acknowledgments and thanks"}, 50), "", "frontmatter"},
      {"empty chapter", Chapter{}, "", "chapter"},
  };
  // The trace puts the case's name in a failure message, and EXPECT_EQ lets the remaining cases
  // run after a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectDocType(&c.ch, c.path).Name(), c.want);
  }
}

// Each content pattern still matches in any case, anywhere a phrase may
// stand, and in text beyond ASCII, where case folding reaches further.
TEST(DetectDocType, ContentPatternsInAnyCaseAndScript) {
  // These cases guard the quick test on openings that runs before the patterns. "Parts 2" passes
  // that test but fails the pattern, which wants white space right after "part". The long s line
  // is the fourth question field: if it were filtered out, only three would remain and the result
  // would be "chapter".
  struct Case {
    std::string name;
    Chapter ch;
    std::string want;
  } cases[] = {
      {"upper-case part heading", Build({"PART 12", "Roots"}, 100), "parts"},
      {"introduction inside a paragraph, mixed case", Build({"So: tHIS SECTION COVERS THE FOLLOWING CHAPTERS"}, 50),
       "parts"},
      {"part heading beyond ASCII", Build({"Part 2 \u2014 Roots"}, 50), "parts"},
      {"a plural is no part heading", Build({"Parts 2"}, 50), "chapter"},
      {"front matter in capitals", Build({"FOREWORD", "dEDICATION"}, 100), "frontmatter"},
      {"preface heading in capitals with chapter lines",
       Build({"WHO THIS BOOK IS FOR", "CHAPTER 1, One", "chapter 2, Two", "Chapter 3 , Three"}, 100), "preface"},
      // A long s folds to "s": the line reads as a question field.
      {"question field with a long s", Build({"QNUMBER: 1", "QTYPE: x", "OPTION_A: y", "\u017FOLUTION: z"}, 0),
       "questions"},
      {"flashcard fields in lower case", Build({"front a", "back b", "card_number 3", "concept code c"}, 0),
       "flashcards"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectDocType(&c.ch, "").Name(), c.want);
  }
}

// Endings are cut in a fixed order, ".docx" and then ".json". "x_f3.json.docx" therefore shrinks
// to "x_f3", while "x_f3.docx.json" stops at "x_f3.docx", which no pattern matches.
// "x_q1/ch01.docx" shows that a folder's name has no say.
TEST(DetectDocType, Name) {
  struct Case {
    std::string path, want;
  } cases[] = {
      {"ch_q12.docx", "questions"},
      {"x_F3.json", "flashcards"},
      {"x_f3.docx.json", "chapter"},  // ".docx" is cut only at the very end
      {"x_f3.json.docx", "flashcards"},
      {"x_Front Matter.docx", "frontmatter"},
      {"x_front_matter.docx", "frontmatter"},
      {"x_foreword", "frontmatter"},
      {"x_app2.docx", "appendix"},
      {"x_bm.docx", "appendix"},
      {"x_Appendix.docx", "appendix"},
      {"C:\\book\\x_pr.docx", "preface"},
      {"book/x_preface.docx", "preface"},
      {"x_fm.DOCX", "chapter"},
      {"Preface.docx", "chapter"},
      {"x_p3.docx", "parts"},
      {"x_part.docx", "parts"},
      {"x_Part 4.docx", "parts"},
      {"x_parts.docx", "parts"},
      {"x_q1/ch01.docx", "chapter"},
      {"", "chapter"},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectDocType(nullptr, c.path).Name(), c.want) << c.path;
}

TEST(DetectDocType, PartsNameNeedsAShortChapter) {
  EXPECT_EQ(DetectDocType(nullptr, "b_part2.docx").Name(), "parts");
  // The two chapters sit on either side of the limit of 399 words. They hold only filler, so no
  // content rule can answer before the name does.
  Chapter short_one = Build({}, 399), long_one = Build({}, 400);
  EXPECT_EQ(DetectDocType(&short_one, "b_part2.docx").Name(), "parts");
  EXPECT_EQ(DetectDocType(&long_one, "b_part2.docx").Name(), "chapter");
  // Other names are not overruled by length.
  EXPECT_EQ(DetectDocType(&long_one, "b_app1.docx").Name(), "appendix");
}

TEST(DocType, Profile) {
  struct Case {
    DocType t;
    std::string name, profile;
  } cases[] = {
      {{DocType::kChapter}, "chapter", "default"},       {{DocType::kPreface}, "preface", "preface"},
      {{DocType::kFrontmatter}, "frontmatter", "frontmatter"}, {{DocType::kParts}, "parts", "parts"},
      {{DocType::kQuestions}, "questions", "questions"}, {{DocType::kFlashcards}, "flashcards", "flashcards"},
      {{DocType::kAppendix}, "appendix", "appendix"},
  };
  // Only "chapter" has a profile word that differs from its name, so both are checked for each
  // type.
  for (const Case& c : cases) {
    EXPECT_EQ(c.t.Name(), c.name);
    EXPECT_EQ(c.t.Profile(), c.profile);
  }
}

}  // namespace
}  // namespace chapter

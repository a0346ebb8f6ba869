// Document types: which built-in profile a file of a book is linted under.
//
//   chapter::DocType t = chapter::DetectDocType(&ch, "book/ch_q12.docx");
//   profile = t.Profile();   // "questions"; "default" for a chapter
//
// A book arrives as many files: chapters, a preface, front matter, part
// dividers, question banks, flashcard decks and appendices. Detection reads
// the chapter's content first and the file name second, and falls back to
// "chapter".
#pragma once

#include <string_view>

namespace chapter {

struct Chapter;

// One of the seven document types.
struct DocType {
  enum Value { kChapter, kPreface, kFrontmatter, kParts, kQuestions, kFlashcards, kAppendix };
  Value value = kChapter;

  // The type's word: "chapter", "preface", "frontmatter", "parts",
  // "questions", "flashcards" or "appendix".
  std::string_view Name() const;

  // The profile to lint it under: "default" for "chapter", the type's own
  // word otherwise.
  std::string_view Profile() const;

  bool operator==(const DocType&) const = default;
};

// The type of `ch` (nullptr when there is no chapter), read from the input
// `path` as the user named it.
//
// Content (paragraphs with their text trimmed; empty ones skipped), first
// rule that holds wins:
//   - at least 4 question-field lines ("QNUMBER:", "QTYPE:", "OPTION_A:",
//     "SOLUTION:", ...) and at most 50 words per such line: "questions";
//   - the same for flashcard fields ("FRONT", "BACK", "CARD_NUMBER", ...;
//     a line that is a question field is not also a flashcard line):
//     "flashcards";
//   - two whole-paragraph preface headings ("Who this book is for", ...), or
//     one and three "Chapter 4," lines: "preface";
//   - a "Part 2" heading or "this part includes the following chapters" and
//     fewer than 400 words: "parts";
//   - two front-matter headings ("Dedication", "Foreword", ...) and fewer
//     than 3000 words: "frontmatter".
// Otherwise the base name of `path` (after the last "/" or "\", without a
// final ".docx" and then a final ".json", both case-sensitive) decides by
// its ending: "_q12" questions, "_f3" flashcards, "_preface"/"_pr" preface,
// "_fm"/"_front matter"/"_foreword" frontmatter, "_p2"/"_part 2"/"_parts"
// parts, "_appendix"/"_app2"/"_bm" appendix (case ignored); "chapter" when
// none does. A "parts" name is overruled to "chapter" when a chapter is
// given and holds more than 399 words: a part divider is short. No chapter
// and an empty path give "chapter".
DocType DetectDocType(const Chapter* ch, std::string_view path);

}  // namespace chapter

#include "chapter/doctype.h"

#include <array>
#include <string>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/chapter.h"

namespace chapter {

namespace {

// Content patterns, each tested against a paragraph's trimmed text.
// Compiled on first use, so commands that never detect a document type do
// not pay for them.
struct contentPatterns {
  base::Regex questionField = base::Regex::MustCompile(
      R"((?i)^(QNUMBER|QTYPE|OPTION_[A-Z]|SOLUTION|CERTIFICATION|NUMBER_OF_QUESTIONS|TR)\s*:)");
  base::Regex flashcardField =
      base::Regex::MustCompile(R"((?i)^(CARD_NUMBER|FRONT|BACK|Flashcard (front|back) side|Concept code)\b)");
  base::Regex prefaceHeading = base::Regex::MustCompile(
      R"((?i)^(who this book is for|what this book covers|to get the most out of this book|download the example code|conventions used|get in touch|share your thoughts)$)");
  base::Regex partHeading = base::Regex::MustCompile(R"((?i)^part\s+\d+)");
  base::Regex partIntro =
      base::Regex::MustCompile(R"((?i)this (part|section) (includes|covers|contains) the following chapters)");
  base::Regex frontmatterHeading = base::Regex::MustCompile(
      R"((?i)^(about the (author|authors|reviewer|reviewers|contributors)|contributors|dedication|foreword|acknowledge?ments?|copyright|table of contents|tovrel is searching))");
  base::Regex chapterLine = base::Regex::MustCompile(R"((?i)^chapter\s+\d+\s*,)");
};

const contentPatterns& content() {
  static const contentPatterns patterns;
  return patterns;
}

// Name patterns, tested in this order against the base name.
struct namePattern {
  DocType type;
  base::Regex re;
};

const std::array<namePattern, 6>& namePatterns() {
  static const std::array<namePattern, 6> patterns = {{
      {{DocType::kQuestions}, base::Regex::MustCompile(R"((?i)_q\d+$)")},
      {{DocType::kFlashcards}, base::Regex::MustCompile(R"((?i)_f\d+$)")},
      {{DocType::kPreface}, base::Regex::MustCompile(R"((?i)_(preface|pr)$)")},
      {{DocType::kFrontmatter}, base::Regex::MustCompile(R"((?i)_(fm|front[_ ]?matter|foreword)$)")},
      {{DocType::kParts}, base::Regex::MustCompile(R"((?i)_(p\d+|part[_ ]?\d*|parts)$)")},
      {{DocType::kAppendix}, base::Regex::MustCompile(R"((?i)_(appendix|app\d*|bm)$)")},
  }};
  return patterns;
}

bool isSpaceAt(std::string_view s, size_t i, int* size) {
  const base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
  *size = d.size;
  return d.valid && base::unicode::IsSpace(d.rune);
}


// The number of white-space-separated fields of `s`.
int64_t countWords(std::string_view s) {
  int64_t words = 0;
  bool in_word = false;
  int n = 0;
  for (size_t i = 0; i < s.size(); i += n) {
    if (isSpaceAt(s, i, &n)) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      ++words;
    }
  }
  return words;
}

bool detectFromContent(const Chapter& ch, DocType* out) {
  int64_t words = 0, questions = 0, flashcards = 0, prefaces = 0, frontmatters = 0, chapterLines = 0;
  bool partSeen = false;
  const contentPatterns& re = content();
  for (const Paragraph& p : ch.Paragraphs) {
    const std::string_view t = base::unicode::TrimSpace(p.Text);
    if (t.empty()) continue;
    words += countWords(t);
    if (re.questionField.Match(t)) {
      ++questions;
    } else if (re.flashcardField.Match(t)) {
      ++flashcards;
    }
    if (re.prefaceHeading.Match(t)) ++prefaces;
    if (re.frontmatterHeading.Match(t)) ++frontmatters;
    if (re.chapterLine.Match(t)) ++chapterLines;
    if (re.partHeading.Match(t) || re.partIntro.Match(t)) partSeen = true;
  }
  if (questions >= 4 && words <= 50 * questions) {
    *out = {DocType::kQuestions};
  } else if (flashcards >= 4 && words <= 50 * flashcards) {
    *out = {DocType::kFlashcards};
  } else if (prefaces >= 2 || (prefaces >= 1 && chapterLines >= 3)) {
    *out = {DocType::kPreface};
  } else if (partSeen && words < 400) {
    *out = {DocType::kParts};
  } else if (frontmatters >= 2 && words < 3000) {
    *out = {DocType::kFrontmatter};
  } else {
    return false;
  }
  return true;
}

DocType detectFromName(std::string_view path) {
  std::string_view name = path;
  if (size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name = name.substr(slash + 1);
  if (name.ends_with(".docx")) name.remove_suffix(5);
  if (name.ends_with(".json")) name.remove_suffix(5);
  for (const namePattern& np : namePatterns()) {
    if (np.re.Match(name)) return np.type;
  }
  return {DocType::kChapter};
}

}  // namespace

std::string_view DocType::Name() const {
  switch (value) {
    case kPreface: return "preface";
    case kFrontmatter: return "frontmatter";
    case kParts: return "parts";
    case kQuestions: return "questions";
    case kFlashcards: return "flashcards";
    case kAppendix: return "appendix";
    case kChapter: break;
  }
  return "chapter";
}

std::string_view DocType::Profile() const { return value == kChapter ? "default" : Name(); }

DocType DetectDocType(const Chapter* ch, std::string_view path) {
  DocType t;
  if (ch != nullptr && detectFromContent(*ch, &t)) return t;
  t = detectFromName(path);
  if (t.value == DocType::kParts && ch != nullptr) {
    int64_t words = 0;
    for (const Paragraph& p : ch->Paragraphs) words += countWords(p.Text);
    if (words > 399) t = {DocType::kChapter};
  }
  return t;
}

}  // namespace chapter

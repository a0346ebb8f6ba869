#include "chapter/doctype.h"

#include <array>
#include <cstdint>
#include <initializer_list>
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

// Name patterns, tested in this order against the base name. Each starts
// with "_" (detectFromName relies on it).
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

constexpr bool asciiSpace(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// The number of white-space-separated fields of `s`, and whether `s` is all
// ASCII.
struct wordCount {
  int64_t words = 0;
  bool ascii = true;
};

// Each byte's part in counting words: ASCII white space, another ASCII
// byte, or the start (or middle) of a character beyond ASCII.
enum byteKind : uint8_t { kWordASCII, kSpaceASCII, kBeyondASCII };

constexpr std::array<uint8_t, 256> kByteKinds = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 0x80; ++b) t[size_t(b)] = asciiSpace(static_cast<unsigned char>(b)) ? kSpaceASCII : kWordASCII;
  for (int b = 0x80; b < 0x100; ++b) t[size_t(b)] = kBeyondASCII;
  return t;
}();

wordCount countWords(std::string_view s) {
  wordCount c;
  bool in_word = false;
  const size_t n = s.size();
  auto kind = [&](size_t i) { return kByteKinds[static_cast<unsigned char>(s[i])]; };
  for (size_t i = 0; i < n;) {
    bool space;
    switch (kind(i)) {
      case kWordASCII:
        space = false;
        // The rest of a run of other ASCII bytes is the same word.
        for (++i; i < n && kind(i) == kWordASCII;) ++i;
        break;
      case kSpaceASCII:
        space = true;
        ++i;
        break;
      default: {
        c.ascii = false;
        const base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
        space = d.valid && base::unicode::IsSpace(d.rune);
        i += size_t(d.size);
      }
    }
    if (space) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      ++c.words;
    }
  }
  return c;
}

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `s` starts with one of `heads` (lower-case ASCII) in any ASCII
// case.
bool startsFolded(std::string_view s, std::initializer_list<std::string_view> heads) {
  for (std::string_view h : heads) {
    if (h.size() > s.size()) continue;
    size_t k = 0;
    while (k < h.size() && lowerASCII(s[k]) == h[k]) ++k;
    if (k == h.size()) return true;
  }
  return false;
}

// True when `s` holds `lower` (lower-case ASCII, starting with a letter) in
// any ASCII case.
bool containsFolded(std::string_view s, std::string_view lower) {
  const char first[2] = {lower[0], static_cast<char>(lower[0] - 'a' + 'A')};
  for (char f : first) {
    for (size_t at = s.find(f); at != std::string_view::npos; at = s.find(f, at + 1)) {
      if (startsFolded(s.substr(at), {lower})) return true;
    }
  }
  return false;
}

// Which content patterns could match a trimmed text. Most paragraphs of a
// book are plain ASCII prose that no pattern matches, and each pattern
// needs one of a few known openings (or a phrase) that such a text shows
// at a glance. Only for ASCII text, where a case-blind match folds ASCII
// letters alone; any other text tries every pattern.
struct candidates {
  bool question = true, flashcard = true, preface = true, part = true, intro = true, frontmatter = true,
       chapter = true;
};

candidates candidatesFor(std::string_view t, bool ascii) {
  candidates c;
  if (t.empty() || !ascii) return c;
  c.question = startsFolded(t, {"qn", "qt", "op", "so", "ce", "nu", "tr"}) && t.find(':') != std::string_view::npos;
  c.flashcard = startsFolded(t, {"card", "fron", "back", "flas", "conc"});
  c.preface = startsFolded(t, {"who ", "what", "to g", "down", "conv", "get ", "shar"});
  c.part = startsFolded(t, {"part"});
  c.intro = containsFolded(t, "following chapters");
  c.frontmatter = startsFolded(t, {"abou", "cont", "dedi", "fore", "ackn", "copy", "tabl", "tovr"});
  c.chapter = startsFolded(t, {"chap"}) && t.find(',') != std::string_view::npos;
  return c;
}

bool detectFromContent(const Chapter& ch, DocType* out) {
  int64_t words = 0, questions = 0, flashcards = 0, prefaces = 0, frontmatters = 0, chapterLines = 0;
  bool partSeen = false;
  const contentPatterns& re = content();
  for (const Paragraph& p : ch.Paragraphs) {
    const std::string_view t = base::unicode::TrimSpace(p.Text);
    if (t.empty()) continue;
    const wordCount wc = countWords(t);
    words += wc.words;
    const candidates may = candidatesFor(t, wc.ascii);
    if (may.question && re.questionField.Match(t)) {
      ++questions;
    } else if (may.flashcard && re.flashcardField.Match(t)) {
      ++flashcards;
    }
    if (may.preface && re.prefaceHeading.Match(t)) ++prefaces;
    if (may.frontmatter && re.frontmatterHeading.Match(t)) ++frontmatters;
    if (may.chapter && re.chapterLine.Match(t)) ++chapterLines;
    if ((may.part && re.partHeading.Match(t)) || (may.intro && re.partIntro.Match(t))) partSeen = true;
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
  // Every name pattern starts with "_", which no case folding reaches: a
  // name without one is a chapter's, and its run compiles none of them.
  if (name.find('_') == std::string_view::npos) return {DocType::kChapter};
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
    for (const Paragraph& p : ch->Paragraphs) words += countWords(p.Text).words;
    if (words > 399) t = {DocType::kChapter};
  }
  return t;
}

}  // namespace chapter

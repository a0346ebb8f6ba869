// The sentence model the advisory rules share: fields with their paragraph
// offsets, the sentence splitter, the word sets and the verb tests.
//
//   analysis::splitText s = analysis::splitSentences(p.Text);
//   for (const analysis::sentence& sn : s.sentences) {
//     for (size_t k = 0; k < sn.size(); ++k) {
//       if (sn.w(k) == "which") ... sn.span(k) ...
//     }
//   }
//
// A field is one white-space-separated token; its word is the token with
// the word marks (, . ; : " ' ” ’ ( )) trimmed from both ends and
// lower-cased code point by code point. Each field also carries the word
// sets its word belongs to, looked up once when the text is split, so a
// check's set tests are bit tests.
//
// This splitter serves only the advisory rules; the coded rules keep their
// own notion of where a sentence starts. Both ask the rules' one judgment
// of a full stop (chapter/sentence_end.h), so an abbreviation inside a
// sentence ends it for neither.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chapter/chapter.h"

namespace analysis {

// ---------------------------------------------------------------------------
// Word sets

// One bit per word set. A word's classes are the sets it belongs to.
enum wordClass : uint32_t {
  kReferentOpener = 1u << 0,
  kPreposition = 1u << 1,
  kQuestionVerb = 1u << 2,
  kConjunction = 1u << 3,
  kSubjectWord = 1u << 4,
  kFrontedOpener = 1u << 5,        // frontedOpeners and frontedPhraseOpeners
  kSubordinator = 1u << 6,
  kSentenceAdverb = 1u << 7,
  kClauseMarker = 1u << 8,
  kWhWord = 1u << 9,
  kListVerb = 1u << 10,
  kPronoun = 1u << 11,
  kNonItemWord = 1u << 12,
  kAfterConjunction = 1u << 13,
  kBeVerb = 1u << 14,
  kAuxiliary = 1u << 15,
  kCommonVerb = 1u << 16,
  kIrregularParticiple = 1u << 17,
  kDeterminer = 1u << 18,
  kArticleNoun = 1u << 19,
  kHeadingImperative = 1u << 20,
  kFillerWord = 1u << 21,
  kVerb = kBeVerb | kAuxiliary | kCommonVerb,
};

// The sets `word` (already trimmed and lower-cased) belongs to; 0 for a
// word in none. Membership is exact, byte for byte.
uint32_t classesOf(std::string_view word);

// `s` lower-cased code point by code point (simple mapping).
std::string lowerCase(std::string_view s);

// `s` without the code points of `marks` at either end, at its start only,
// or at its end only.
std::string_view trimMarks(std::string_view s, std::u32string_view marks);
std::string_view trimMarksLeft(std::string_view s, std::u32string_view marks);
std::string_view trimMarksRight(std::string_view s, std::u32string_view marks);

// The marks trimmed from a field to give its word, and the opening variant
// (“ and ‘ in place of ” and ’) used for a sentence's first word.
inline constexpr std::u32string_view kWordMarks = U",.;:\"'\u201D\u2019()";
inline constexpr std::u32string_view kOpeningMarks = U",.;:\"'\u201C\u2018()";

// ---------------------------------------------------------------------------
// Fields and sentences

struct field {
  std::string_view text;  // the token: a view into the text that was split
  int64_t start = 0;      // code-point offset of its first character there
  int64_t runes = 0;      // its length in code points
  std::string word;       // trimmed of the word marks, lower-cased
  uint32_t classes = 0;   // classesOf(word)

  bool endsWith(char c) const { return !text.empty() && text.back() == c; }
  bool endsWith(std::string_view s) const { return text.ends_with(s); }
  bool is(uint32_t cls) const { return (classes & cls) != 0; }
};

// One sentence: a run of consecutive fields of a split text.
struct sentence {
  std::span<const field> fields;
  int64_t start = 0;  // paragraph offset of the first field

  size_t size() const { return fields.size(); }
  const field& operator[](size_t k) const { return fields[k]; }

  // The word of field k; empty beyond the last field, so a check may look
  // one or two fields ahead without testing the bound first.
  std::string_view w(size_t k) const {
    return k < fields.size() ? std::string_view(fields[k].word) : std::string_view();
  }
  // The classes of field k's word; 0 beyond the last field.
  uint32_t cls(size_t k) const { return k < fields.size() ? fields[k].classes : 0; }

  // The span of field k, punctuation included; an index outside the
  // sentence gives the whole sentence.
  chapter::Span span(size_t k) const;
  // From field a's first character to field b's last.
  chapter::Span span(size_t a, size_t b) const;

  // The fields joined by single blanks.
  std::string text() const;

  // A position in text(), in bytes, as a paragraph offset: through the
  // field it lies in, from that field's first character up to and
  // including its end.
  int64_t paragraphOffset(size_t textByte) const;
};

// The fields of a text, in order; none for an empty or all-space text.
std::vector<field> splitKeepingOffsets(std::string_view text);

// A paragraph's fields and its sentences, which view them. Not copyable:
// the sentences point into the fields.
struct splitText {
  std::vector<field> fields;
  std::vector<sentence> sentences;

  splitText() = default;
  splitText(splitText&&) noexcept = default;
  splitText& operator=(splitText&&) noexcept = default;
  splitText(const splitText&) = delete;
  splitText& operator=(const splitText&) = delete;
};

// True when a field closes a sentence: after trimming " ' ” ’ ) ] from the
// right it ends with ".", "!" or "?", and a full stop ends the sentence by
// chapter::FullStopEndsSentence given `nextOpens`, whether the next field
// opens a sentence. A path, a call or a version that ends with the stop
// ends the sentence like any word.
bool endsSentence(std::string_view field, bool nextOpens);

// True when a field may open a sentence (chapter::OpensSentence): an optional
// " ' “ ‘ ( or [, then an ASCII capital or digit, "$" or "`".
bool opensSentence(std::string_view field);

// The sentences of a paragraph text. A sentence closes after a field that
// endsSentence when it is the last field or the next one opensSentence; a
// paragraph with no such field is one sentence. Sentences never overlap
// and leave no field out. `codeStarts`, ascending code-point offsets where
// the paragraph's code begins (protected or code-shaped text), open a
// sentence too: a full stop before a code word in lower case ("the
// buffer. flush may be called") ends the sentence as before a capital.
splitText splitSentences(std::string_view text, std::span<const int64_t> codeStarts = {});

// The lower-cased words of `text`: runs of letters, decimal digits, "'",
// "-" and "’".
std::vector<std::string> words(std::string_view text);
// Their number, without building them.
int64_t wordCount(std::string_view text);

// ---------------------------------------------------------------------------
// Verb tests, on a trimmed, lower-cased word and its classes

inline bool isVerb(uint32_t classes) { return (classes & kVerb) != 0; }
// A verb, or a word of five bytes or more without a hyphen ending "ed".
bool isFiniteVerb(std::string_view word, uint32_t classes);
// An irregular participle, or a word of five bytes or more ending "ed".
bool isParticiple(std::string_view word, uint32_t classes);
// A word of five bytes or more ending "ing" or "ed".
bool isParticipleOpener(std::string_view word);

// The same, looking the word up.
inline bool isVerb(std::string_view word) { return isVerb(classesOf(word)); }
inline bool isFiniteVerb(std::string_view word) { return isFiniteVerb(word, classesOf(word)); }

}  // namespace analysis

// Text operations of the rules that learn a chapter's own conventions
// (casing, acronyms, duplicates, compounds, book decisions, spelling), and
// that other coded rules share: sentence spans, acronym definitions and the
// chapter's lower-case vocabulary.
//
// Offsets are bytes unless a name says code points; a rule turns bytes
// into code points once per paragraph (paraRunes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/regex.h"
#include "chapter/chapter.h"

namespace rules {

// One paragraph's text as code points, with the way between bytes and
// code points both ways. Built once per paragraph.
struct paraRunes {
  paraRunes() = default;
  explicit paraRunes(std::string_view text) { assign(text); }

  // Replaces the contents with those of `text`, keeping the storage, so
  // that one scratch serves every paragraph of a chapter.
  void assign(std::string_view text);

  std::u32string runes;
  std::vector<int64_t> runeOf;  // byte -> code point; size bytes + 1
  std::vector<size_t> byteOf;   // code point -> byte; size code points + 1

  chapter::Span span(size_t b0, size_t b1) const { return {runeOf[b0], runeOf[b1]}; }
};

// The sentences of `text` as byte spans: each ends with a match of
// "[.!?](?:[\"'”’)\]]+)?(?:\s|$)" (the one white-space character that ends
// it included) whose full stop, if it is one, periodEndsSentence takes as
// an end ("Dr. Smith" is one sentence), or at the end of the text; blank
// pieces are left out.
std::vector<base::ByteSpan> splitSentenceSpans(std::string_view text);

// `text` lower-cased with only its letters and digits kept, each run of
// anything else between them one space.
std::string normalizeWords(std::string_view text);

// "((?:[\p{L}\p{Nd}]+[ -]){1,6})\(([A-Z][A-Za-z0-9]{1,9})s?\)": up to six
// words and an acronym in parentheses. Group 1 the words, group 2 the
// acronym, which may hold digits ("EC2").
const base::Regex& acronymDefinitionPattern();

// acronymDefinitionPattern().FindAllSubmatch(text), searched only when the
// text holds "(" and a capital, without which the pattern cannot match:
// most paragraphs have none, and the pattern is costly to compile and run.
std::vector<std::vector<base::ByteSpan>> acronymDefinitions(std::string_view text);

// "\(([A-Z][A-Za-z]{1,7})\)": an acronym of two to eight letters alone in
// parentheses; no digits, since definitionAt spells each letter out as a
// word.
const base::Regex& acronymParenPattern();

// Where the expansion of `acronym`, whose "(" stands at byte `at` of
// `text`, begins: the last words before it, split at white space, "-" and
// "/", must start with the acronym's letters in order (each word's leading
// quotes, "(" and "," passed over). None when they do not.
std::optional<size_t> definitionAt(std::string_view text, size_t at, std::string_view acronym);

// Every word of three or more lower-case ASCII letters in the editable "P"
// paragraphs of `ch`.
std::unordered_set<std::string> docLowercaseWords(const chapter::Chapter& ch);

// Whether any protected span of `p` overlaps `s`; for walking one
// paragraph's findings left to right at constant cost each when the
// protected spans are sorted (as extraction makes them).
class protectedCursor {
 public:
  explicit protectedCursor(const chapter::Paragraph& p);
  bool overlaps(const chapter::Span& s);

 private:
  const chapter::Paragraph& p_;
  bool sorted_ = true;
  size_t i_ = 0;
  int64_t lastStart_ = 0;
};

// `s` lower-cased code point by code point (simple mapping), so that it
// has exactly as many code points as `s`.
std::u32string lowerRunes(std::u32string_view s);

}  // namespace rules

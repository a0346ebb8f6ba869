// Text matching for rules: from byte-offset regex matches to code-point
// spans, and from a rule file's plain words to patterns.
//
//   base::Result<base::Regex> re = rules::compile(id, rules::wordPattern("such as"));
//   for (const chapter::Span& s : rules::matchSpans(p.Text, *re, 0)) ...
//
// Paragraph texts are UTF-8 while every finding's span counts code points.
// matchSpans converts as it goes, walking the text once per call and only
// as far as the last match, so a pattern that finds nothing costs one RE2
// scan and no allocation.
//
// Patterns are RE2: leftmost-first, "(?i)" for simple case folding, "\b"
// the ASCII word boundary.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/regex.h"
#include "chapter/chapter.h"

namespace rules {

// n+1 entries for a text of n bytes: entry i is the index of the code point
// that holds byte i, entry n the text's number of code points. An
// ill-formed byte is one code point of its own.
std::vector<int64_t> runeIndex(std::string_view text);

// The code-point spans of group `group` (0: the whole match) in every
// non-overlapping match of `re` over `text`, left to right. A match in
// which the group did not take part or is empty adds nothing, and so does
// every match when the group is negative or beyond the pattern's groups.
// An empty text gives nothing.
std::vector<chapter::Span> matchSpans(std::string_view text, const base::Regex& re, int64_t group);

// Converts ascending byte offsets of one text to code points in a single
// forward walk: each call must pass an offset no smaller than the previous
// one (a smaller offset restarts the walk from the beginning, still
// correct, only slower). For rules that need byte and code-point positions
// of several matches without building a whole runeIndex.
class runeCounter {
 public:
  explicit runeCounter(std::string_view text) : text_(text) {}
  // The index of the code point that holds byte `b`; the text's length (or
  // beyond) gives the number of code points.
  int64_t at(size_t b);

 private:
  std::string_view text_;
  size_t byte_ = 0;
  int64_t rune_ = 0;
};

// `replacement` with its first code point upper-cased (simple mapping) when
// the first code point of `found` is an upper-case letter (Lu); otherwise,
// or when either is empty, `replacement` unchanged. Only the first letter
// carries over: found text in capitals still gives "Word", not "WORD".
std::string matchCase(std::string_view found, std::string_view replacement);

// True when `text` is not empty, holds only letters, decimal digits (Nd),
// blanks (U+0020), "'", "-" and U+2019, and neither begins nor ends with
// "-".
bool isLiteralWords(std::string_view text);

// A letter, a decimal digit or "_".
bool wordBoundaryRune(char32_t r);

// The pattern for one rule-file entry. An entry that is not literal words
// (isLiteralWords) is a regular expression already and is returned as it
// is. Otherwise: U+2019 becomes "'", metacharacters are escaped, each "'"
// becomes "['’]" so either apostrophe matches, and "\b" goes in front (and
// behind) when the first (last) code point is a wordBoundaryRune. So
// "such as" gives "\bsuch as\b" and "can't" gives "\bcan['’]t\b". A
// case-insensitive rule puts "(?i)" in front of the result itself.
std::string wordPattern(std::string_view entry);

// Compiles `pattern` for rule `id`: "rule %s: bad pattern %q: %w" (the id,
// the pattern as compiled, the compiler's message).
base::Result<base::Regex> compile(std::string_view id, std::string_view pattern);

// Checks that a kind's reported group and replacement template name only
// groups that `re` has:
//   "rule %s: group %d is beyond the pattern's %d groups"
//   "rule %s: replacement %q names group %q, which the pattern lacks"
// (a "$name" or "${name}" whose digits exceed the pattern's groups, or whose
// name no group carries). Negative groups are refused earlier, by
// validate(). `tmpl` may be empty.
base::Error checkGroupRefs(std::string_view id, const base::Regex& re, int64_t group,
                           std::string_view tmpl);

// The text of code points [s.Start, s.End) of `text` (empty when the span
// does not lie inside it), without building the paragraph's runes.
std::string_view sliceRunes(std::string_view text, const chapter::Span& s);

// The code points of `text`, each ill-formed byte as U+FFFD: the same as
// base::utf8::Decode, faster on ASCII.
std::u32string decodeRunes(std::string_view text);

}  // namespace rules

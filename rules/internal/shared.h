// Text tests that several coded rules and the capitalization kind share:
// where sentences begin, which bytes lie inside a double quotation, whether
// a capitalized stretch belongs to a cited title, and which words a chapter
// treats as proper nouns. None keeps state or fails.
//
// These are the coded rules' notion of a sentence; the sentence-analysis
// rules have a splitter of their own and the two are kept apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/regex.h"
#include "chapter/chapter.h"

namespace rules {

// A set of byte offsets into one text.
using offsetSet = std::unordered_set<int64_t>;

// The byte offsets at which sentences of `text` begin. A flag, set at the
// start, is set again by a newline, "!", '"', ".", ":", "?", "“", "‘", "("
// or "["; white space, "'" and "’" leave it alone; any other code point
// joins the result when the flag is set, and clears it. At byte 0 a bullet
// mark ("*", "+", "-", "·", "–", "—", "•", "‣", "▪", "▫", "◦") is passed over.
offsetSet sentenceStarts(std::string_view text);

// The byte offsets of `text` inside double quotations: from an opening "“"
// up to (not including) its "”", or from a '"' to the next '"'. While one is
// open, other opening marks are ignored; one never closed marks nothing.
offsetSet quotedOffsets(std::string_view text);

// True when the code-point span `s` of `text` reads as part of a cited
// title: after a lead such as "the chapter titled", "et al.", "Smith &
// Jones," or "Journal of"; in a text holding "://"; inside an unbalanced
// quotation (more "“" than "”", or an odd number of '"', before it); after
// a "‘"; or directly before a closing '"' or "”". False when the text is
// shorter than the span.
bool isCitedTitle(std::string_view text, const chapter::Span& s);

// True when any code point after the first is an upper-case letter.
bool hasInnerUpper(std::u32string_view runes);

// The lower-cased words that `ch` capitalizes in mid-sentence, outside
// quotations, at least twice and more often than it writes them in lower
// case, counted over editable, non-empty, non-heading paragraphs. Words
// with an inner capital ("GraphQL") count neither way. Computed afresh on
// every call.
std::unordered_set<std::string> properNouns(const chapter::Chapter& ch);

// "\p{L}[\p{L}\p{Nd}]{2,}": a letter and two or more letters or digits;
// the word pattern of properNouns, shared with the casing-consistency rule.
const base::Regex& properWordPattern();

}  // namespace rules

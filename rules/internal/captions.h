// The caption parser and the sentence test that the caption and table-cell
// rules share, with the few text helpers they have in common. Positions are
// code points of the paragraph's Text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "chapter/chapter.h"

namespace rules::captions {

// A caption as written: "Figure 7.1 – Data flow".
struct captionParts {
  std::string label;      // "Figure 7.1", as written
  char32_t sep = 0;       // "-", ".", ":", "–" or "—"; 0 for none
  int64_t labelStart = 0;  // where the label starts (after objects, spaces, tabs)
  std::string rawPrefix;  // from the label to the body: label, spaces, separator, spaces
  int64_t bodyStart = 0;  // where the body starts
  std::string body;       // from bodyStart to the end
};

// The caption of `text`, or none. After any object replacement characters,
// spaces and tabs, the text must open with "Figure" or "Table" (any case),
// white space and a number whose parts are joined by ".", "-" or "–"
// ("7.1", "3-2", "3–2"); then, past spaces, one separator may follow: "-",
// ".", ":", "–" or "—", except that a hyphen or en dash directly before a
// digit is no separator. A label with no body after it is no caption.
std::optional<captionParts> parseCaption(std::string_view text);

// How many bytes of object marks (U+FFFC), blanks and tabs `text` opens
// with: what a caption may stand behind.
size_t leadingMarksAndBlanks(std::string_view text);

// True for an editable, non-empty paragraph outside tables that is tagged
// "CAPTION", or whose text parses as a caption with a separator.
bool isCaptionPara(const chapter::Paragraph& p);

// True when `text` reads as a clause: trimmed of ".?!:;" at both ends and
// lower-cased, it holds three or more words, one of which (trimmed of
// ",;:()\"'") is a known verb form ("is", "returns", "stores", ...).
bool readsAsSentence(std::string_view text);

// True for a body cell of a table: a paragraph with a non-header Cell or,
// without one, whose style id (lower-cased) holds "table" or "cell" or
// begins with "ts-" or "t0-". A caption is never a cell, whatever its style
// says ("TableCaption"): it is tagged "CAPTION", its style names a caption,
// or it parses as a caption with a separator.
bool isTableCell(const chapter::Paragraph& p);

// The lower-case ASCII words of three or more letters ("\b[a-z]{3,}\b")
// in the text of the chapter's editable "P" paragraphs: what the chapter
// writes in lower case, so a capital on one of them is a choice.
std::unordered_set<std::string> lowercaseVocabulary(const chapter::Chapter& ch);

// A letter, a decimal digit, "-", "_" or a straight apostrophe.
bool isWordRune(char32_t r);

// The number of sentences of `text`: pieces ending in ".", "!" or "?"
// (closing quotation marks and brackets included) before white space or
// the end, plus a rest that is not blank.
int countSentences(std::string_view text);

// `s` without the code points of `chars` at either end.
std::u32string_view trimRunes(std::u32string_view s, std::u32string_view chars);

}  // namespace rules::captions

// Where a full stop ends a sentence, and whether a text ends on an
// abbreviation: the one judgment every reader of a chapter's sentences
// makes (the rules' sentence starts, the advisory rules' sentences, the
// gates' names), so none reads "Dr. Smith", "e.g. 2.4.1." or "tags, etc.
// and more" as two sentences while another reads one.
//
//   if (text[at] == '.' && !chapter::FullStopEndsSentence(token, chapter::OpensSentence(rest))) ...
#pragma once

#include <string_view>

namespace chapter {

// Whether the full stop that closes `token` (a blank-separated token, with
// any opening marks at its left and closing marks after the stop) ends the
// sentence it stands in. It does not after an abbreviation that leads what
// it qualifies ("e.g.", "i.e.", "Dr.", "Fig.", "vol.", "No."...) or an
// initial ("J."). After one that may close a sentence as well as stand
// inside it ("etc.", "Inc.", "Ltd.", "Co.", "Corp.", "Jr.", "Sr.", and
// initialisms such as "U.S." and "p.m."), it does only when `nextOpens`,
// the text after it opening a sentence. Any other full stop, and a token
// that does not end in one, ends the sentence.
bool FullStopEndsSentence(std::string_view token, bool nextOpens);

// Whether `r` is a mark that may close a word after its stop: a closing
// quotation mark or bracket (" ' ) ] } ” ’ » ›).
bool IsClosingMark(char32_t r);

// Whether a text, read from its first character, opens a sentence: an
// optional " ' “ ‘ ( or [, then an ASCII capital or digit, "$" or "`".
bool OpensSentence(std::string_view text);

// True when the last word of `text` (after its last white space), cut just
// after its final ".", is an abbreviation or an initialism, for the rules
// that take a final period off (a caption's stop, a list item's stop) and
// must leave the period that belongs to the word:
//   - a word of the fixed list, compared as written: "etc.", "Inc.",
//     "Ltd.", "Co.", "Corp.", "vs.", "cf.", "Dr.", "Mr.", "Mrs.", "Ms.",
//     "Prof.", "Jr.", "Sr.", "St.", "No.", "no.", "Fig.", "fig.", "al.",
//     "approx.", "vol.", "ch.", "sec.", "min.", "max.", "resp.", "ed.",
//     "eds.", "pp.";
//   - one upper-case letter and its period, an initial ("J.");
//   - two or more single letters each with its period, in any case
//     ("U.S.", "e.g.", "i.e.", "p.m.", "A.B.C.").
// Opening brackets and quotation marks before the word are passed over
// ("(e.g." ends on "e.g."). False when the last word holds no ".", so
// "etc.)" is an abbreviation but "end.)" and "etc" are not.
bool EndsWithAbbreviation(std::string_view text);

}  // namespace chapter

// Words in capitals that are neither acronyms nor author placeholders, for
// the rules that read capitals as one or the other (the acronym first-use
// rule, tovrel.doc.placeholder).
#pragma once

#include <cstddef>
#include <string_view>

namespace rules {

// True when the bytes [start, end) of `text`, two or three ASCII capitals,
// are a person's initials after a surname in a reference: "Smith JD",
// "Knuth, DE". The surname is a capitalized word with a lower-case letter,
// one blank (or a comma and a blank) before the initials; after them comes
// the end of the text, one of , . ; : ) or " and", " &", " et al"; and the
// text reads as a reference: the comma stands between surname and
// initials, or the text holds a year (1500 to 2099) or "et al".
bool readsAsInitials(std::string_view text, size_t start, size_t end);

// True when the bytes [start, end) of `text` lie inside a double quotation
// ("“…”" or '"…"') of capitals alone (with digits, blanks, "-", "_" and
// "'") that names a section: the word "section", "subsection", "heading"
// or "chapter" (or its plural) comes right after the closing mark or right
// before the opening one, as in the "DETACHED HEAD" section.
bool insideQuotedSectionName(std::string_view text, size_t start, size_t end);

// True when the words beside the capitals [start, end) of `text` spell
// them out by their initials, the acronym's expansion standing with it:
// "OLAP (online analytical processing)", "OLAP, the Online Analytical
// Processing", "online analytical processing OLAP". Small words ("of",
// "and", "for", "the", ...) may stand between the words that give letters;
// a final "s" of the capitals is a plural.
bool expandedBeside(std::string_view text, size_t start, size_t end);

// True when the bytes [start, end) lie in the run of words in capitals
// that opens `text` and a capitalized word follows the run, or a dash or
// a colon follows a run of two words or more: the title of a box set in
// capitals ("BACK TO BASICS Directories", "TOOL Developer's database",
// "BACK TO BASICS RFC — Internet standards").
bool inCapitalTitle(std::string_view text, size_t start, size_t end);

// True when the words of the sentence around the capitals [start, end) of
// `text` spell them out by their initials anywhere in it, as in "a
// translation lookaside buffer, whose TLB entries": the sentence expands
// them itself. Small words may stand between as in expandedBeside.
bool spelledInSentence(std::string_view text, size_t start, size_t end);

// True when the capitals [start, end) of `text` are no acronym but a
// common English word of four letters or more set in capitals for stress
// ("NEVER", "MUST"), or lie in a title set all in capitals (three words
// or more, none in lower case).
bool shoutedOrTitle(std::string_view text, size_t start, size_t end);

}  // namespace rules

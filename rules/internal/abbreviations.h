// Whether a text ends on an abbreviation, for the rules that take a final
// period off (a caption's stop, a list item's stop) and must leave the
// period that belongs to the word.
#pragma once

#include <string_view>

namespace rules {

// True when the last word of `text` (after its last white space), cut just
// after its final ".", is an abbreviation or an initialism:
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
bool endsWithAbbreviation(std::string_view text);

}  // namespace rules

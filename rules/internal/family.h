// Word families of mechanical fixes. A fix that changes one word ("the
// Web" to "the web", "labelled" to "labeled") proves its defect only if
// the chapter is left consistent: where the same word stands elsewhere,
// unfixed, in running prose ("Web servers", "relabelled"), the fix would
// leave the chapter mixed, and a person decides instead.
#pragma once

#include <vector>

#include "chapter/chapter.h"
#include "rules/rule.h"

namespace rules {

// Turns into suggestions the fixes among `findings` whose changed word
// occurs elsewhere in `ch` without a fix over it: as a whole word, as a
// part of a hyphenated compound, or after a prefix ("relabelled" beside
// "labelled"). For a change of case only, a use whose capital is forced
// or a name's (a sentence start, a heading or caption, beside another
// capitalized word) does not count. Quoted and protected text never
// counts. Findings without a fix, and fixes that change more than the
// letters of one word of three or more, are left as they are.
void suggestWhereFamiliesStayMixed(const chapter::Chapter& ch, const std::vector<Diagnostic*>& findings);

}  // namespace rules

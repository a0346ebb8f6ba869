// The spelling rule over a word list of the caller's choosing: the
// registry builds it over the built-in list, tests over a small one.
#pragma once

#include <memory>

#include "rules/rule.h"
#include "spelling/spelling.h"

namespace rules {

// tovrel.mech.spelling checking against `words`, which must outlive the
// rule.
std::unique_ptr<Rule> newSpellingRule(const spelling::WordList& words);

}  // namespace rules

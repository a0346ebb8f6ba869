// How the ten advisory rules are made; analysis.h gives them out.
#pragma once

#include <memory>
#include <string_view>

#include "rules/rule.h"

namespace analysis {

inline constexpr std::string_view kHeadingSiblingsID = "tovrel.advice.heading-siblings";

// The heading-siblings rule: document-scoped, reporting on headings.
std::unique_ptr<rules::Rule> newHeadingSiblingsRule();

}  // namespace analysis

// The advisory rules that read prose sentence by sentence, and the one
// that reads sibling headings.
//
//   base::Result<rules::Set> set = rules::Load(profile);
//   for (std::unique_ptr<rules::Rule>& r : analysis::Rules()) {
//     if (profile.Enabled(r->ID())) set->Add(std::move(r));
//   }
//
// They point an editor at sentences that may be hard to read: a bare
// "This" opening, a restrictive "which", a comma splice, a missing serial
// comma, a list run into a sentence, too many clauses, a passive, a
// missing article, filler words, and sibling headings that mix
// instructions with noun phrases. They are heuristics over words and
// punctuation, with no grammar model, so none is autofix and none carries
// a fix: every finding is for a person to judge.
//
// They are not rows of the coded-rule registry and read no profile option;
// the command line adds the ones the profile enables to every set it
// builds. Nine report on prose ("P", "CAPTION", "INFOBOX"); the heading
// rule reports on headings and, needing them all, is document-scoped.
#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace analysis {

// Ten new rules on every call, always in this order:
//   tovrel.advice.referent         warning
//   tovrel.advice.which-that       warning
//   tovrel.advice.comma-splice     warning
//   tovrel.advice.serial-comma     warning
//   tovrel.advice.inline-list      advice
//   tovrel.advice.clause-count     advice
//   tovrel.advice.passive          advice
//   tovrel.advice.missing-article  advice
//   tovrel.advice.fillers          advice   (counts fillers per paragraph)
//   tovrel.advice.heading-siblings advice   (document-scoped, headings)
// Each Meta has Type "advisory" and Autofix false; a finding's reason is
// the first sentence of the rule's Docs.
std::vector<std::unique_ptr<rules::Rule>> Rules();

}  // namespace analysis

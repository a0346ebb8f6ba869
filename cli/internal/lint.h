// Internal to the command line: the pieces of the lint command that its
// tests call directly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chapter/chapter.h"
#include "cli/frame.h"
#include "rules/rule.h"

namespace cli {

// The findings whose rule id equals or matches (as a glob) one entry of the
// comma-separated `value`; order kept.
std::vector<rules::Diagnostic> matchingRules(const std::vector<rules::Diagnostic>& findings,
                                             std::string_view value);

// The finding's span in up to 30 code points of context each side, the
// span in "**", "…" where the paragraph goes on; empty when the chapter
// has no paragraph of the finding's pid.
std::string quoteContext(const chapter::Chapter& ch, const rules::Diagnostic& d);

// `text` fit for a Markdown table cell: "|" escaped, line feeds as blanks.
std::string mdCell(std::string_view text);

// Writes the edit-list stubs of the vetted judgement rules among `ds` to
// `path` ("-": io.out) with writeJSONFile; returns its code.
int writeSuggestStubs(const IO& io, const std::string& path, const std::vector<rules::Diagnostic>& ds);

}  // namespace cli

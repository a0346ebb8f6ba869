// Internal to the command line: the pieces of the rules command that its
// tests call directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rules/profile.h"
#include "rules/rule.h"

namespace cli {

// The family of a rule id: its second dot-separated word
// ("tovrel.caps.x" is "caps"), or "other" when it has none.
std::string ruleFamily(std::string_view id);

// `text`'s words joined by blanks, with a line feed in place of the blank
// that would take a line past `width` bytes (a longer word stands alone).
std::string wrapText(std::string_view text, size_t width);

// The Markdown catalogue of `metas`, grouped by family in order of first
// appearance, with the rules `profile` turns off at the end.
std::string rulesMarkdown(const std::vector<rules::Meta>& metas, const rules::Profile& profile);

}  // namespace cli

// Internal to the command line: the pid-list reader of the show command,
// which its tests call directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace cli {

// The distinct pids that `text` names ("12", "12,40", "12-18", or a mix),
// ascending. Each must be a paragraph of the chapter (`has`); one that is
// not fails as "this chapter has no paragraph %d (it has %d)" with `count`,
// the chapter's number of paragraphs.
base::Result<std::vector<int64_t>> parsePidList(std::string_view text, int64_t count,
                                                const std::function<bool(int64_t)>& has);

// parsePidList for a chapter whose pids are 0 to count-1.
base::Result<std::vector<int64_t>> parsePidList(std::string_view text, int64_t count);

}  // namespace cli

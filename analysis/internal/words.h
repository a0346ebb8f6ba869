// Sizes of the word sets, for the tests that hold the sets to their lists.
#pragma once

#include <cstddef>
#include <cstdint>

namespace analysis {

// The number of distinct words carrying class bit `cls`.
size_t classSize(uint32_t cls);

}  // namespace analysis

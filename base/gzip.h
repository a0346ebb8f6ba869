// gzip decompression of data held in memory (the embedded word list).
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

// The decompressed content of the gzip data `compressed`. Several members
// one after another decompress to their contents one after another, as the
// gzip tool does. Empty input, a damaged member, a checksum or length
// mismatch, a truncated member and any bytes after the last member that do
// not form another member are errors, e.g.
//   gzip: member at byte 0: invalid or truncated data
Result<std::string> Gunzip(std::string_view compressed);

}  // namespace base

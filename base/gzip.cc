#include "base/gzip.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/format.h"

namespace base {

namespace {

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The ISIZE field that ends a gzip member: its length modulo 2^32.
size_t TrailerSize(std::string_view in) {
  if (in.size() < 4) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data() + in.size() - 4);
  return static_cast<size_t>(p[0]) | static_cast<size_t>(p[1]) << 8 |
         static_cast<size_t>(p[2]) << 16 | static_cast<size_t>(p[3]) << 24;
}

// The most that `n` bytes of gzip data can decompress to. Deflate codes at
// best 258 bytes in 2 bits (1032:1); a member whose output would exceed
// this is damaged, so the buffer never grows without bound on bad input.
size_t MaxExpansion(size_t n) {
  constexpr size_t kRatio = 1032;
  if (n > (SIZE_MAX - 65536) / kRatio) return SIZE_MAX;
  return n * kRatio + 65536;
}

}  // namespace

Result<std::string> Gunzip(std::string_view in) {
  if (in.empty()) return Error::New("gzip: empty input");
  std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(
      libdeflate_alloc_decompressor());
  if (!d) return Error::New("gzip: cannot allocate a decompressor");

  std::string out;
  size_t written = 0;
  size_t pos = 0;
  // For the usual single member the trailer gives the exact size; later
  // members, and contents of 4 GiB or more, start from a guess and grow.
  // The last four bytes of damaged input can hold anything, so the guess
  // never exceeds what the input could possibly expand to.
  size_t guess = std::min(TrailerSize(in), MaxExpansion(in.size()));
  while (pos < in.size()) {
    size_t rest = in.size() - pos;
    const size_t limit = MaxExpansion(rest);
    size_t avail = std::max<size_t>({guess, 4 * rest, 4096});
    guess = 0;
    for (;;) {
      out.resize(written + avail);
      size_t used_in = 0, used_out = 0;
      libdeflate_result r = libdeflate_gzip_decompress_ex(
          d.get(), in.data() + pos, rest, out.data() + written, avail, &used_in, &used_out);
      if (r == LIBDEFLATE_SUCCESS) {
        written += used_out;
        pos += used_in;
        break;
      }
      if (r != LIBDEFLATE_INSUFFICIENT_SPACE) {
        return Errorf("gzip: member at byte %d: invalid or truncated data", pos);
      }
      if (avail >= limit) {
        return Errorf("gzip: member at byte %d: invalid or truncated data", pos);
      }
      avail = std::min(2 * avail, limit);
    }
  }
  out.resize(written);
  return out;
}

}  // namespace base

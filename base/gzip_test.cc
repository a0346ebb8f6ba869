#include "base/gzip.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <string>

namespace base {
namespace {

std::string Gzip(std::string_view data) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  std::string out(libdeflate_gzip_compress_bound(c, data.size()), '\0');
  size_t n = libdeflate_gzip_compress(c, data.data(), data.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  out.resize(n);
  return out;
}

// A text that compresses far below its size, so the first output guess
// (four times the input) is too small and the buffer has to grow.
std::string Repetitive(size_t n) {
  std::string s;
  while (s.size() < n) s += "the quick brown fox " + std::to_string(s.size() % 7) + "\n";
  return s;
}

TEST(GzipTest, Decompresses) {
  for (const std::string& text : {std::string(), std::string("hello, world\n"), Repetitive(1 << 20)}) {
    Result<std::string> r = Gunzip(Gzip(text));
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(*r, text);
  }
}

TEST(GzipTest, ConcatenatedMembers) {
  // The second member is large and highly compressible: its size cannot be
  // read from the end of the input ahead of time, only found by growing.
  // Zeros come close to deflate's densest ratio, the bound on that growth.
  std::string big = Repetitive(300000);
  std::string zeros(4 << 20, '\0');
  Result<std::string> r =
      Gunzip(Gzip("first\n") + Gzip(big) + Gzip("") + Gzip(zeros) + Gzip("last\n"));
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(*r, "first\n" + big + zeros + "last\n");
}

TEST(GzipTest, RefusesGarbage) {
  std::string good = Gzip("some content that is long enough to matter");
  std::string corrupt = good;
  corrupt[corrupt.size() - 6] ^= 0x55;  // inside the CRC
  struct Case {
    const char* name;
    std::string input;
    std::string want;
  };
  const Case cases[] = {
      {"empty", "", "gzip: empty input"},
      {"not gzip", "plain text, not compressed at all", "gzip: member at byte 0: invalid or truncated data"},
      {"truncated", good.substr(0, good.size() - 3), "gzip: member at byte 0: invalid or truncated data"},
      {"bad checksum", corrupt, "gzip: member at byte 0: invalid or truncated data"},
      {"trailing bytes", good + "xyz",
       "gzip: member at byte " + std::to_string(good.size()) + ": invalid or truncated data"},
  };
  for (const Case& c : cases) {
    Result<std::string> r = Gunzip(c.input);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace base

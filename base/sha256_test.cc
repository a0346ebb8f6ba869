#include "base/sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/internal/sha256.h"

namespace base {
namespace {

constexpr const char* kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(Sha256Test, KnownVectors) {
  EXPECT_EQ(Sha256Hex(""), kEmpty);
  EXPECT_EQ(Sha256Hex("abc"), kAbc);
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // Bytes, not C strings: an embedded NUL is hashed.
  EXPECT_NE(Sha256Hex(std::string("a\0b", 3)), Sha256Hex("ab"));
}

TEST(Sha256Test, IncrementalMatchesOneShot) {
  std::string big(100000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Sha256 h;
  for (size_t i = 0; i < big.size(); i += 999) h.Update(std::string_view(big).substr(i, 999));
  EXPECT_EQ(h.FinishHex(), Sha256Hex(big));

  // After FinishHex the hasher starts over.
  h.Update("a");
  h.Update("");
  h.Update("bc");
  EXPECT_EQ(h.FinishHex(), kAbc);
  EXPECT_EQ(h.FinishHex(), kEmpty);

  Sha256 moved = std::move(h);
  moved.Update("abc");
  EXPECT_EQ(moved.FinishHex(), kAbc);
}

// Lengths around the padding's edges: the length field fits after the 1 bit
// up to 55 bytes into a block, and needs a block of its own from 56 on.
TEST(Sha256Test, PaddingBoundaries) {
  struct row {
    size_t n;
    const char* digest;
  };
  const row rows[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {119, "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {120, "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
  };
  for (const row& r : rows) EXPECT_EQ(Sha256Hex(std::string(r.n, 'a')), r.digest) << r.n;

  // A million "a", fed in pieces that straddle block edges.
  Sha256 h;
  const std::string piece(777, 'a');
  size_t left = 1000000;
  for (; left >= piece.size(); left -= piece.size()) h.Update(piece);
  h.Update(std::string(left, 'a'));
  EXPECT_EQ(h.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The hasher uses the processor's instructions where it has them; the
// portable block function must give the same states everywhere else.
TEST(Sha256Test, BlockFunctionsAgree) {
  if (!internal::HaveSha256Instructions()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937 rng(22);
  for (size_t blocks : {1u, 2u, 3u, 17u}) {
    std::vector<unsigned char> data(64 * blocks);
    for (unsigned char& b : data) b = static_cast<unsigned char>(rng());
    uint32_t a[8], b[8];
    for (int i = 0; i < 8; ++i) a[i] = b[i] = static_cast<uint32_t>(rng());
    internal::Sha256BlocksPortable(a, data.data(), blocks);
    internal::Sha256BlocksSha(b, data.data(), blocks);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << blocks << " blocks";
  }
}

}  // namespace
}  // namespace base

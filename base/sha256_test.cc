#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace base

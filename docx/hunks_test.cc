#include "docx/hunks.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace docx {
namespace {

TEST(DiffHunks, Cases) {
  struct Case {
    std::string oldText, newText;
    std::optional<std::vector<hunk>> want;
  };
  using H = std::vector<hunk>;
  const Case cases[] = {
      // The single space between two changed words is absorbed.
      {"the big cat sat", "the small dog sat", H{{4, 11, "small dog"}}},
      // A pure insertion widened to the left...
      {"The cat sat.", "The big cat sat.", H{{3, 4, " big "}}},
      // ...or, at the very start, to the right.
      {"cat sat", "the cat sat", H{{0, 1, "the c"}}},
      {"the cat", "the cat sat", H{{6, 7, "t sat"}}},
      // Nothing equal, or only a space: written whole.
      {"colour", "color", std::nullopt},
      {"the cat", "a dog", std::nullopt},
      {"", "new", std::nullopt},
      // A tab does not separate words.
      {"one\ttwo three four", "one\tTWO three four", H{{0, 7, "one\tTWO"}}},
      // Code points, not bytes or UTF-16 units.
      {"\U0001F600 big cat sat", "\U0001F600 small cat sat", H{{2, 5, "small"}}},
      // Two separate changes stay two hunks.
      {"alpha beta gamma delta epsilon", "alpha BETA gamma delta EPSILON",
       H{{6, 10, "BETA"}, {23, 30, "EPSILON"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldText + " -> " + c.newText);
    EXPECT_EQ(diffHunks(c.oldText, c.newText), c.want);
  }
}

TEST(DecomposeEdit, ReturnsTheEditItselfWhenItCannotHelp) {
  const std::string text = "Say the big cat sat down.";
  struct Case {
    LocatedEdit edit;
    std::vector<LocatedEdit> want;
  };
  const Case cases[] = {
      {{7, {4, 19}, "the small dog sat"}, {{7, {8, 15}, "small dog"}}},
      {{7, {4, 19}, "the big cat sat"}, {{7, {4, 19}, "the big cat sat"}}},  // no change
      {{7, {4, 40}, "x"}, {{7, {4, 40}, "x"}}},                              // beyond the text
      {{7, {5, 5}, "x"}, {{7, {5, 5}, "x"}}},                                // empty span
      {{7, {-1, 3}, "x"}, {{7, {-1, 3}, "x"}}},
      {{7, {8, 11}, "small"}, {{7, {8, 11}, "small"}}},  // one word: whole
  };
  for (const auto& c : cases) EXPECT_EQ(decomposeEdit(text, c.edit), c.want);
}

// Two long texts whose table would need gigabytes still diff, in linear
// memory, to one hunk over the changed middle.
TEST(DiffHunks, LongTextsFallBackToTheChangedMiddle) {
  std::string a, b;
  for (int i = 0; i < 20000; ++i) {
    std::string w = "w" + std::to_string(i) + " ";
    a += w;
    b += (i == 10000 ? std::string("changed ") : w);
  }
  auto hs = diffHunks(a, b);
  ASSERT_TRUE(hs.has_value());
  ASSERT_EQ(hs->size(), 1u);
  const hunk& h = (*hs)[0];
  EXPECT_EQ(std::string(base::utf8::Slice(a, size_t(h.from), size_t(h.to))), "w10000");
  EXPECT_EQ(h.repl, "changed");

  // A total rewrite keeps nothing and is written whole.
  std::string c;
  for (int i = 0; i < 20000; ++i) c += "x" + std::to_string(i) + " ";
  EXPECT_FALSE(diffHunks(a, c).has_value());
}

TEST(LcsTable, Lengths) {
  std::vector<std::u32string> a = {U"a", U" ", U"b"}, b = {U"b"};
  auto L = lcsTable(a, b);
  ASSERT_EQ(L.size(), 8u);  // 4 rows of 2
  EXPECT_EQ(L[0], 1);
  EXPECT_EQ(L[6], 0);  // row n is zero
}

}  // namespace
}  // namespace docx

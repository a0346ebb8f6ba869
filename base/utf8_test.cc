/*
 * Checks the UTF-8 functions against tables of literal bytes and against each other. Ill-formed
 * input is the main concern: Decode, Count, Valid, Sanitize and Slice must agree that each bad
 * byte is one code point. DecodeAt, stepped one code point at a time, then serves as the reference
 * for the walks that skip eight ASCII bytes. The remaining tests cover encoding, the offset tables
 * and escaped messages.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base::utf8 {
namespace {

// Builds the expected bytes by hand rather than through Append, so a fault in the encoder cannot
// hide in the expectation.
std::string Repl(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += "\xEF\xBF\xBD";
  return s;
}

TEST(Utf8Test, IllFormedBytesDecodeOneReplacementEach) {
  struct Case {
    const char* name;
    std::string in;
    std::u32string want;
  };
  // Literals such as "a\x80" "b" are split because a hex escape takes in every hex digit after it,
  // and b is one.
  const Case cases[] = {
      {"stray continuation", "a\x80" "b", U"a\uFFFDb"},
      {"two stray continuations", "\x80\xBF", U"\uFFFD\uFFFD"},
      {"truncated three-byte at end", "\xE2\x82", U"\uFFFD\uFFFD"},
      {"truncated three-byte before ASCII", "\xE2\x82" "x", U"\uFFFD\uFFFDx"},
      {"truncated four-byte", "\xF0\x9F\x98", U"\uFFFD\uFFFD\uFFFD"},
      {"overlong two-byte slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"overlong C1", "\xC1\xBF", U"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"encoded high surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"encoded low surrogate", "\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF via F4", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"F5 lead", "\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"FF byte", "\xFF", U"\uFFFD"},
      {"lead then new lead", "\xC3\xC3\xA9", U"\uFFFD\u00E9"},
      {"largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"last before surrogates", "\xED\x9F\xBF", U"\uD7FF"},
      {"mixed valid", "e\xCC\x81\xE2\x82\xAC\xF0\x9F\x98\x80", U"e\u0301\u20AC\U0001F600"},
      {"encoded U+FFFD is valid", "\xEF\xBF\xBD", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.in), c.want);
    // Count has its own walk, so it is held to the same number of code points as Decode.
    EXPECT_EQ(Count(c.in), c.want.size());
  }
}

TEST(Utf8Test, DecodeAtReportsValidityAndSize) {
  // A whole three-byte character at offsets 0 to 2, then the first two bytes of another at 3 and
  // 4.
  const std::string s = "\xE2\x82\xAC\xE2\x82";
  Decoded d = DecodeAt(s, 0);
  EXPECT_EQ(d.rune, U'\u20AC');
  EXPECT_EQ(d.size, 3);
  EXPECT_TRUE(d.valid);

  d = DecodeAt(s, 3);  // truncated: only the lead byte is consumed
  EXPECT_EQ(d.rune, kReplacement);
  EXPECT_EQ(d.size, 1);
  EXPECT_FALSE(d.valid);

  // The rune is the same as for a bad byte, so `valid` is what tells the two apart.
  d = DecodeAt("\xEF\xBF\xBD", 0);  // a real U+FFFD is well-formed
  EXPECT_EQ(d.rune, kReplacement);
  EXPECT_TRUE(d.valid);

  d = DecodeAt(s, s.size());
  EXPECT_EQ(d.size, 0);
}

TEST(Utf8Test, ValidAndSanitize) {
  EXPECT_TRUE(Valid(""));
  EXPECT_TRUE(Valid("caf\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(Valid("caf\xC3"));
  EXPECT_FALSE(Valid("\xED\xA0\x80"));

  EXPECT_EQ(Sanitize("caf\xC3\xA9"), "caf\xC3\xA9");
  // The lone 80 gives one replacement; the cut-off E2 82 gives two, one for each byte.
  std::string want = "a";
  want += Repl(1);
  want += "b";
  want += Repl(2);
  EXPECT_EQ(Sanitize("a\x80" "b\xE2\x82"), want);
  EXPECT_TRUE(Valid(Sanitize("\xC0\xAF\xF5\xFF")));
  EXPECT_EQ(Sanitize("\xC0\xAF\xF5\xFF"), Repl(4));
}

TEST(Utf8Test, EncodeReplacesNonCodePoints) {
  // The first four cases take one, two, three and four bytes, one for each branch of Append.
  EXPECT_EQ(EncodeRune(U'A'), "A");
  EXPECT_EQ(EncodeRune(0xE9), "\xC3\xA9");
  EXPECT_EQ(EncodeRune(0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(EncodeRune(0x1F600), "\xF0\x9F\x98\x80");
  EXPECT_EQ(EncodeRune(0xD800), Repl(1));
  EXPECT_EQ(EncodeRune(0x110000), Repl(1));
  const std::u32string runes = U"a\u00E9\u20AC\U0001F600";
  EXPECT_EQ(Decode(Encode(runes)), runes);
}

TEST(Utf8Test, SliceCountsCodePointsAndClamps) {
  // Four code points in nine bytes, of 2, 1, 2 and 4 bytes, so byte and code-point offsets differ
  // from the first character on.
  const std::string s = "\xC3\xA9t\xC3\xA9\xF0\x9F\x98\x80";  // "été😀"
  struct Case {
    size_t start, end;
    std::string want;
  };
  // The later rows cover an end past the text, a start exactly at its end, a start far beyond it,
  // and empty or reversed ranges.
  const Case cases[] = {
      {0, 1, "\xC3\xA9"},
      {1, 3, "t\xC3\xA9"},
      {3, 4, "\xF0\x9F\x98\x80"},
      {0, 4, s},
      {2, 100, "\xC3\xA9\xF0\x9F\x98\x80"},
      {4, 9, ""},
      {50, 60, ""},
      {3, 3, ""},
      {3, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.start << ", " << c.end << ")");
    EXPECT_EQ(Slice(s, c.start, c.end), c.want);
  }
  // An ill-formed byte is one code point.
  EXPECT_EQ(Slice("a\x80" "b", 1, 2), "\x80");
}

// The counting walks step over eight ASCII bytes at a time; around runs of
// every length up to past a step, a multi-byte or ill-formed byte must
// count, advance and validate as the one-at-a-time decode does.
TEST(Utf8Test, CountAdvanceAndValidAgreeWithDecodingAcrossAsciiRuns) {
  // E2 82 counts as two code points, and the empty entry leaves a pure ASCII run.
  const std::string odd[] = {"\xC3\xA9", "\xF0\x9F\x98\x80", "\x80", "\xE2\x82", ""};
  // Seventeen is two steps of eight and one byte more, so the odd bytes fall at each position
  // within a step.
  for (size_t before = 0; before <= 17; ++before) {
    for (size_t after = 0; after <= 17; after += 3) {
      for (const std::string& o : odd) {
        const std::string s = std::string(before, 'a') + o + std::string(after, 'b') + o;
        SCOPED_TRACE(testing::Message() << before << " + " << o.size() << " + " << after);
        std::vector<size_t> starts;  // each code point's byte offset, then the length
        // The reference offsets come from DecodeAt alone, with no eight-byte steps.
        for (size_t i = 0; i < s.size(); i += size_t(DecodeAt(s, i).size)) starts.push_back(i);
        starts.push_back(s.size());
        EXPECT_EQ(Count(s), starts.size() - 1);
        // No entry in `odd` encodes a real U+FFFD, so finding one in the decoded text means a bad
        // byte.
        EXPECT_EQ(Valid(s), Decode(s).find(kReplacement) == std::u32string::npos);
        for (size_t k = 0; k < starts.size(); ++k) EXPECT_EQ(Advance(s, 0, k), starts[k]) << k;
        // starts.size() is one more than the number of code points, so this asks for one too many.
        EXPECT_EQ(Advance(s, 0, starts.size()), std::string_view::npos);
        // Text with no code points has just the length entry, and no second start to walk from.
        if (starts.size() > 1) {
          EXPECT_EQ(Advance(s, starts[1], starts.size() - 2), s.size());
        }
      }
    }
  }
}

// The eight-byte steps may not skip a byte: one high byte anywhere, ASCII
// or not around it, makes the text not ASCII.
TEST(Utf8Test, AsciiFindsAHighByteAnywhere) {
  for (size_t before = 0; before <= 17; ++before) {
    for (const std::string high : {"", "\xC3\xA9", "\x80"}) {
      // The remainder varies the tail from 0 to 8 bytes, so the high byte is met both inside a
      // full word and in the leftover bytes.
      const std::string s = std::string(before, 'a') + high + std::string(before % 9, 'b');
      SCOPED_TRACE(testing::Message() << before << " + " << high.size());
      EXPECT_EQ(ASCII(s), high.empty());
    }
  }
}

TEST(Utf8Test, OffsetMapRoundTrips) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\x80\xF0\x9F\x98\x80z";  // a é € bad 😀 z
  const OffsetMap m(s);
  ASSERT_EQ(m.size(), 6u);
  // The last entry is the text's length, which the loop reaches at cp == size().
  const size_t starts[] = {0, 1, 3, 6, 7, 11, 12};
  for (size_t cp = 0; cp <= m.size(); ++cp) {
    SCOPED_TRACE(cp);
    EXPECT_EQ(m.ByteOf(cp), starts[cp]);
    EXPECT_EQ(m.RuneOf(m.ByteOf(cp)), cp);
  }
  // Bytes inside a code point map to that code point.
  EXPECT_EQ(m.RuneOf(2), 1u);
  EXPECT_EQ(m.RuneOf(4), 2u);
  EXPECT_EQ(m.RuneOf(5), 2u);
  EXPECT_EQ(m.RuneOf(9), 4u);
  // Beyond the end clamps.
  EXPECT_EQ(m.ByteOf(99), s.size());
  EXPECT_EQ(m.RuneOf(99), m.size());

  // Both tables then hold a single 0, so lookups need no special case.
  const OffsetMap empty("");
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.ByteOf(0), 0u);
  EXPECT_EQ(empty.RuneOf(0), 0u);
}

// A message that quotes what it read stays text, whatever it read.
TEST(EscapeForMessage, QuotesBytesAsText) {
  struct {
    std::string in, want;
  } cases[] = {
      {"plain caf\u00e9", "plain caf\u00e9"},
      {"\xFF\xFE{", "\\xFF\\xFE{"},
      {"a\tb\nc\x1A", "a\\tb\\nc\\x1A"},
      {"\xE2\x80", "\\xE2\\x80"},  // a sequence cut short
  };
  // The cut-off E2 80 must come out as two escapes, and 0x1A as \x1A because it has no short form.
  for (const auto& c : cases) EXPECT_EQ(EscapeForMessage(c.in), c.want);
}

}  // namespace
}  // namespace base::utf8

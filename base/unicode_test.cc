/*
 * Checks the character classes, case mappings, case-insensitive comparison and trimming of
 * base::unicode. Most tests loop over a table of inputs and expected answers, with the failing row
 * named in the message; two others sweep a range of code points, one to count white space and one
 * to compare the ASCII shortcuts with utf8proc itself. The string tests include ill-formed UTF-8,
 * since mapping, comparing and trimming each treat it differently. The tests share no state, so
 * they can run in any order.
 */
#include "base/unicode.h"

#include <gtest/gtest.h>

#include <utf8proc.h>

#include "base/format.h"

namespace base::unicode {
namespace {

// One row per code point: the expected answer of every class.
struct Classes {
  char32_t r;
  const char* what;
  // Rows are initialised by position and these are all bool, so a reordered field would compile
  // and silently test the wrong class. Keep this order in step with the table's header row and the
  // checks in the loop.
  bool letter, upper, lower, digit, number, mark, punct, symbol, space, print, control;
};

// The rows favour code points where classes overlap or part. U+0085 is both space and control,
// U+2160 is a number but not a digit or an upper-case letter, and U+200B is not a space despite
// its name. The last two rows are not code points and must fail every class.
TEST(UnicodeTest, ClassesFollowCategories) {
  // clang-format off
  const Classes cases[] = {
  //  r        what                    let    up     low    dig    num    mark   pun    sym    spc    prt    ctl
    {U'A',    "A",                    true,  true,  false, false, false, false, false, false, false, true,  false},
    {U'z',    "z",                    true,  false, true,  false, false, false, false, false, false, true,  false},
    {0x00E9,  "e acute",              true,  false, true,  false, false, false, false, false, false, true,  false},
    {0x01C5,  "Dz caron (Lt)",        true,  false, false, false, false, false, false, false, false, true,  false},
    {0x02B0,  "modifier h (Lm)",      true,  false, false, false, false, false, false, false, false, true,  false},
    {0x00AA,  "feminine ordinal (Lo)",true,  false, false, false, false, false, false, false, false, true,  false},
    {0x2170,  "small roman one (Nl)", false, false, false, false, true,  false, false, false, false, true,  false},
    {0x2160,  "roman one (Nl)",       false, false, false, false, true,  false, false, false, false, true,  false},
    {U'7',    "7",                    false, false, false, true,  true,  false, false, false, false, true,  false},
    {0x0663,  "arabic-indic three",   false, false, false, true,  true,  false, false, false, false, true,  false},
    {0x00BD,  "one half (No)",        false, false, false, false, true,  false, false, false, false, true,  false},
    {0x0301,  "combining acute",      false, false, false, false, false, true,  false, false, false, true,  false},
    {U'-',    "hyphen-minus",         false, false, false, false, false, false, true,  false, false, true,  false},
    {0x2014,  "em dash",              false, false, false, false, false, false, true,  false, false, true,  false},
    {0x00AB,  "left guillemet",       false, false, false, false, false, false, true,  false, false, true,  false},
    {U'$',    "dollar (Sc)",          false, false, false, false, false, false, false, true,  false, true,  false},
    {U'^',    "circumflex (Sk)",      false, false, false, false, false, false, false, true,  false, true,  false},
    {0x00A9,  "copyright (So)",       false, false, false, false, false, false, false, true,  false, true,  false},
    {0x1F600, "grinning face",        false, false, false, false, false, false, false, true,  false, true,  false},
    {U' ',    "space",                false, false, false, false, false, false, false, false, true,  true,  false},
    {U'\t',   "tab",                  false, false, false, false, false, false, false, false, true,  false, true},
    {0x0085,  "next line",            false, false, false, false, false, false, false, false, true,  false, true},
    {0x00A0,  "no-break space",       false, false, false, false, false, false, false, false, true,  false, false},
    {0x2009,  "thin space",           false, false, false, false, false, false, false, false, true,  false, false},
    {0x202F,  "narrow no-break",      false, false, false, false, false, false, false, false, true,  false, false},
    {0x2028,  "line separator",       false, false, false, false, false, false, false, false, true,  false, false},
    {0x3000,  "ideographic space",    false, false, false, false, false, false, false, false, true,  false, false},
    {0x200B,  "zero width space",     false, false, false, false, false, false, false, false, false, false, false},
    {0x180E,  "mongolian vowel sep",  false, false, false, false, false, false, false, false, false, false, false},
    {0xFEFF,  "byte order mark",      false, false, false, false, false, false, false, false, false, false, false},
    {0x00AD,  "soft hyphen",          false, false, false, false, false, false, false, false, false, false, false},
    {0x007F,  "delete",               false, false, false, false, false, false, false, false, false, false, true},
    {0xE000,  "private use",          false, false, false, false, false, false, false, false, false, false, false},
    {0x0378,  "unassigned",           false, false, false, false, false, false, false, false, false, false, false},
    {0xD800,  "surrogate",            false, false, false, false, false, false, false, false, false, false, false},
    {0x110000,"beyond U+10FFFF",      false, false, false, false, false, false, false, false, false, false, false},
  };
  // clang-format on
  for (const Classes& c : cases) {
    // EXPECT_EQ carries on after a failure, so one row can report several wrong classes, each
    // labelled with this text.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsLetter(c.r), c.letter);
    EXPECT_EQ(IsUpper(c.r), c.upper);
    EXPECT_EQ(IsLower(c.r), c.lower);
    EXPECT_EQ(IsDigit(c.r), c.digit);
    EXPECT_EQ(IsNumber(c.r), c.number);
    EXPECT_EQ(IsMark(c.r), c.mark);
    EXPECT_EQ(IsPunct(c.r), c.punct);
    EXPECT_EQ(IsSymbol(c.r), c.symbol);
    EXPECT_EQ(IsSpace(c.r), c.space);
    EXPECT_EQ(IsPrint(c.r), c.print);
    EXPECT_EQ(IsControl(c.r), c.control);
  }
}

// Sweeps every value up to U+10FFFF, surrogates included, adding 1 for each true. The total is 5
// for U+0009 to U+000D, 4 for U+0020, U+0085, U+00A0 and U+1680, 11 for U+2000 to U+200A, and 5
// for U+2028, U+2029, U+202F, U+205F and U+3000, which makes 25.
TEST(UnicodeTest, WhiteSpaceIsExactlyTheTable) {
  int n = 0;
  for (char32_t r = 0; r <= 0x10FFFF; ++r) n += IsSpace(r);
  EXPECT_EQ(n, 25);
}

// Mappings need not be reversible, which several rows pin down: U+1E9E lowers to U+00DF, yet
// U+00DF stays put under ToUpper, and U+212A lowers to plain k. The surrogate row checks that a
// value that is no code point comes back unchanged.
TEST(UnicodeTest, SimpleCaseMappings) {
  struct Case {
    char32_t r, upper, lower, title;
  };
  const Case cases[] = {
      {U'a', U'A', U'a', U'A'},
      {0x00E9, 0x00C9, 0x00E9, 0x00C9},
      {0x00DF, 0x00DF, 0x00DF, 0x00DF},  // sharp s: no one-to-one upper case
      {0x1E9E, 0x1E9E, 0x00DF, 0x1E9E},
      {0x01C6, 0x01C4, 0x01C6, 0x01C5},  // dž: title case differs from upper
      {0x01C5, 0x01C4, 0x01C6, 0x01C5},
      {0x0130, 0x0130, U'i', 0x0130},
      {0x017F, U'S', 0x017F, U'S'},
      {0x212A, 0x212A, U'k', 0x212A},
      {0x03C2, 0x03A3, 0x03C2, 0x03A3},
      {0x2170, 0x2160, 0x2170, 0x2160},
      {U'7', U'7', U'7', U'7'},
      {0xD800, 0xD800, 0xD800, 0xD800},
  };
  for (const Case& c : cases) {
    // The cast makes the trace print the code point as a hexadecimal number, such as 1e9e.
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(c.r));
    EXPECT_EQ(ToUpper(c.r), c.upper);
    EXPECT_EQ(ToLower(c.r), c.lower);
    EXPECT_EQ(ToTitle(c.r), c.title);
  }
}

// ASCII is answered without the character database; the answers must be
// the database's own.
TEST(UnicodeTest, AsciiAnswersAreTheDatabases) {
  for (char32_t r = 0; r < 0x80; ++r) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(r));
    const utf8proc_int32_t c = static_cast<utf8proc_int32_t>(r);
    const utf8proc_category_t cat = utf8proc_category(c);
    // The range test works because utf8proc numbers the letter categories consecutively from Lu to
    // Lo.
    EXPECT_EQ(IsLetter(r), cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO);
    EXPECT_EQ(IsUpper(r), cat == UTF8PROC_CATEGORY_LU);
    EXPECT_EQ(IsLower(r), cat == UTF8PROC_CATEGORY_LL);
    EXPECT_EQ(ToLower(r), static_cast<char32_t>(utf8proc_tolower(c)));
    EXPECT_EQ(ToUpper(r), static_cast<char32_t>(utf8proc_toupper(c)));
    EXPECT_EQ(ToTitle(r), static_cast<char32_t>(utf8proc_totitle(c)));
  }
}

// The literals are split after some escapes because a hex escape takes in every hex digit that
// follows: without the break, \x9F and the letter e would form a single escape. The lower-case
// checks also change the byte length, as the three-byte Kelvin sign becomes a one-byte k and the
// stray byte 80 becomes the three bytes of U+FFFD.
TEST(UnicodeTest, StringMappingIsPerCodePoint) {
  EXPECT_EQ(ToUpper("caf\xC3\xA9 stra\xC3\x9F" "e"), "CAF\xC3\x89 STRA\xC3\x9F" "E");
  EXPECT_EQ(ToLower("\xC3\x89T\xC3\x89 \xE2\x84\xAA"), "\xC3\xA9t\xC3\xA9 k");
  EXPECT_EQ(ToLower("A\x80" "B"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(ToUpper(""), "");
}

TEST(UnicodeTest, EqualFold) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  };
  // The rows need both of EqualFold's mappings. The Kelvin sign meets k through ToLower, but long
  // s and s differ there and meet only as S through ToUpper, as do the two small sigmas. A stray
  // FF does not equal a genuine U+FFFD, because one side is ill-formed and the other is not.
  const Case cases[] = {
      {"", "", true},
      {"Go", "GO", true},
      {"caf\xC3\xA9", "CAF\xC3\x89", true},
      {"\xE2\x84\xAA", "k", true},        // Kelvin sign
      {"\xE2\x84\xAA", "K", true},
      {"\xC5\xBF", "s", true},            // long s
      {"\xC5\xBF", "S", true},
      {"\xCF\x82", "\xCE\xA3", true},     // final sigma, capital sigma
      {"\xCF\x82", "\xCF\x83", true},     // final sigma, sigma
      {"\xC7\x85", "\xC7\x86", true},     // Dž, dž
      {"\xC3\x9F", "\xE1\xBA\x9E", true},  // ß, capital sharp s
      {"stra\xC3\x9F" "e", "STRASSE", false},  // simple folding only
      {"abc", "abcd", false},
      {"abc", "abd", false},
      {"a\x80", "A\x80", true},
      {"\xFF", "\xFE", false},
      {"\xFF", "\xEF\xBF\xBD", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(EqualFold(c.a, c.b), c.want);
    // Swapping the arguments checks that the answer does not depend on their order.
    EXPECT_EQ(EqualFold(c.b, c.a), c.want);
  }
}

}  // namespace
}  // namespace base::unicode

namespace base::unicode {
namespace {

// Interior white space stays, and input that is all white space gives an empty result. In the row
// with a stray byte, once the final space is gone the backward scan steps from offset 3 to the
// lead byte at offset 1; the two-byte character there ends at 3, not at the end offset 4, so
// trimming stops and the stray byte is kept.
TEST(TrimSpace, EndsOnly) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\u00a0", ""},
      {"  a b  ", "a b"},
      {"\u3000word\u2029", "word"},
      {"x\xC3\xA9\x80 ", "x\xC3\xA9\x80"},   // a stray byte is text
      {"a \xE2\x80 ", "a \xE2\x80"},          // so is a truncated sequence
      {"\x80\x80\x80\x80", "\x80\x80\x80\x80"},
      {"\u00e9 ", "\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimSpace(c.in), c.want) << base::Quote(c.in);
}

// Near neighbours of accepted characters are listed as rejected: U+2018 beside U+2019, and the en
// dash U+2013 beside the hyphen. Superscript two and U+2160 are numbers but not decimal digits, so
// they fail as well, and so does the combining mark U+0301.
TEST(UnicodeTest, WordRunesAreLettersDigitsAndJoiners) {
  struct row {
    char32_t r;
    bool want;
  };
  const row rows[] = {
      {U'a', true},  {U'Z', true},       {U'é', true},      {U'ж', true},  {U'字', true}, {U'7', true},
      {U'٣', true},  {U'$', true},       {U'\'', true},     {U'-', true},  {U'_', true},  {U'\u2019', true},
      {U'.', false}, {U' ', false},      {U'\u2018', false}, {U'(', false}, {U'²', false}, {U'\u2013', false},
      {U'!', false}, {U'\uFFFC', false}, {0x0301, false},   {0x2160, false},
  };
  // The cast prints the code point as a decimal number, so a failure on U+2018 shows 8216.
  for (const row& r : rows) EXPECT_EQ(IsWordRune(r.r), r.want) << uint32_t(r.r);
}

}  // namespace
}  // namespace base::unicode

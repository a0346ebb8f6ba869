/*
 * Pins the exact output of the formatting functions, mostly by tables of expected texts. Rows that
 * call Sprintf are already formatted when their table is built, so the loops below them only
 * compare; the other tables hold inputs and call the function in the loop. Text literals spell
 * non-ASCII bytes as hex escapes, which keeps byte lengths and code point counts visible. The
 * error tests use Is() and cause() as well, since a message alone cannot show whether an error was
 * linked or merely printed.
 */
#include "base/format.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

namespace base {
namespace {

// Runs each row through both Quote and "%q", so the two cannot drift apart.
TEST(QuoteTest, Escapes) {
  struct Case {
    // std::string rather than a C string, because a row may hold a zero byte: the "nul" input is
    // four bytes long and a const char* would end before the last one.
    std::string in, want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {std::string("\x01", 1), R"("\x01")"},
      {std::string("nul\0", 4), R"("nul\x00")"},
      {"\x1b", R"("\x1b")"},
      {"\x7f", R"("\x7f")"},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                       // printable: as is
      {"\xE2\x80\x94 \xF0\x9F\x98\x80", "\"\xE2\x80\x94 \xF0\x9F\x98\x80\""},
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},                     // a real U+FFFD prints
      {"bad\xFF", R"("bad\xff")"},                              // ill-formed byte
      {"\xE2\x82", R"("\xe2\x82")"},                            // truncated: byte by byte
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},                    // surrogate
      {"\xC2\x85", R"("\u0085")"},                              // C1 control
      {"\xC2\xA0", R"("\u00a0")"},                              // no-break space
      {"zero\xE2\x80\x8Bwidth", R"("zero\u200bwidth")"},
      {"\xC2\xAD", R"("\u00ad")"},                              // soft hyphen
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},                  // language tag
      {"\xF4\x8F\xBF\xBF", R"("\U0010ffff")"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure report; the two checks below share their line numbers across the
    // whole table.
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Quote(c.in), c.want);
    EXPECT_EQ(Sprintf("%q", c.in), c.want);
  }
}

TEST(FormatTest, Verbs) {
  struct Case {
    std::string got, want;
  };
  const Error err = Error::New("disk full");
  // Rows sit on the edges of the rules. The smallest long long has no positive counterpart in 64
  // bits, so printing it by negation would overflow. 1e6 has decimal exponent 6 and turns to
  // exponent form, while 123456.0 has 5 and does not. "%.3s" keeps three code points, here five
  // bytes. The last row passes a percent sign inside an argument, which must come out as text and
  // not be read as a verb.
  const Case cases[] = {
      {Sprintf("plain"), "plain"},
      {Sprintf("%d%%", 50), "50%"},
      {Sprintf("%d %d %d", -7, size_t{42}, std::numeric_limits<long long>::min()),
       "-7 42 -9223372036854775808"},
      {Sprintf("%s and %s", "one", std::string("two")), "one and two"},
      {Sprintf("%s", std::string_view("view")), "view"},
      {Sprintf("%v|%v|%v|%v", 3, true, false, "t"), "3|true|false|t"},
      {Sprintf("%v", err), "disk full"},
      {Sprintf("%s", err), "disk full"},
      {Sprintf("%w", err), "disk full"},
      {Sprintf("%q", err), "\"disk full\""},
      {Sprintf("%v %v %v %v", 1.5, 0.1, 1e6, 123456.0), "1.5 0.1 1e+06 123456"},
      {Sprintf("%v %v %v", 1e-5, 0.0001, 2.0), "1e-05 0.0001 2"},
      {Sprintf("%v", 1.0 / 3), "0.3333333333333333"},
      {Sprintf("%f", 2.5), "2.500000"},
      {Sprintf("%.1f", 0.25), "0.2"},  // the double nearest 0.25 is exact: ties to even
      {Sprintf("%.1f", 0.96), "1.0"},
      {Sprintf("%.0f", 7.6), "8"},
      {Sprintf("%10.2f|", 3.14159), "      3.14|"},
      {Sprintf("%-8.3f|", -1.0), "-1.000  |"},
      {Sprintf("%f", std::numeric_limits<double>::infinity()), "+Inf"},
      {Sprintf("%U", char32_t{0xE9}), "U+00E9"},
      {Sprintf("%U", char32_t{0x1F600}), "U+1F600"},
      {Sprintf("%U", 0x41), "U+0041"},
      {Sprintf("%U", char32_t{0x10FFFF}), "U+10FFFF"},
      {Sprintf("%5d|%-5d|", 42, 42), "   42|42   |"},
      {Sprintf("%2d", 12345), "12345"},
      {Sprintf("%8s|%-8s|", "ab", "ab"), "      ab|ab      |"},
      {Sprintf("%.3s", "\xC3\xA9t\xC3\xA9s"), "\xC3\xA9t\xC3\xA9"},
      {Sprintf("%s", "50% off"), "50% off"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatTest, WidthsCountCodePoints) {
  // A column of accented words lines up although the byte lengths differ.
  EXPECT_EQ(Sprintf("%-*s|", 6, "caf\xC3\xA9"), "caf\xC3\xA9  |");
  // The accented word above has five bytes but four code points, so both words get two blanks at
  // width 6.
  EXPECT_EQ(Sprintf("%-*s|", 6, "cafe"), "cafe  |");
  // A "*" width may come from an unsigned argument as well as from an int.
  EXPECT_EQ(Sprintf("%*s|", size_t{4}, "\xC3\xA9"), "   \xC3\xA9|");
  EXPECT_EQ(Sprintf("%*s|", -4, "x"), "x   |");  // a negative width pads on the right
  // A width of more than one digit: 42 columns plus the closing bar make 43 bytes.
  EXPECT_EQ(Sprintf("%-42s|", "x").size(), 43u);
  // Padding is worked out after quoting: the letter and its two quotes are three code points,
  // which leaves three blanks of six.
  EXPECT_EQ(Sprintf("%6q", "\xC3\xA9"), "   \"\xC3\xA9\"");
}

TEST(FormatTest, MismatchesAreWrittenNotFatal) {
  struct Case {
    std::string got, want;
  };
  // A default-constructed Error stands for no error. "%v" prints it as a plain value, while "%w"
  // reports it as a mismatch.
  const Error none;
  // A "*" takes its argument before the verb does. In "%-*s" with only "x", the text is consumed
  // as a bad width and nothing is left for %s, hence two markers; in "%*d" with only 1, the 1 is a
  // valid width and just the value is missing. A width over the limit is reported and then
  // dropped, so the value still prints unpadded. A mismatched or unknown verb consumes its
  // argument, so no EXTRA marker follows it.
  const Case cases[] = {
      {Sprintf("%d"), "%!d(MISSING)"},
      {Sprintf("%s and %q", "a"), "a and %!q(MISSING)"},
      {Sprintf("%d", "seven"), "%!d(string=seven)"},
      {Sprintf("%s", 7), "%!s(int=7)"},
      {Sprintf("%f", 7), "%!f(int=7)"},
      {Sprintf("%w", "text"), "%!w(string=text)"},
      {Sprintf("%w", none), "%!w(<nil>)"},
      {Sprintf("%v", none), "<nil>"},
      {Sprintf("%U", -1), "%!U(int=-1)"},
      {Sprintf("%z", 1), "%!z(int=1)"},
      {Sprintf("trailing %"), "trailing %!(NOVERB)"},
      {Sprintf("%-*s", "x"), "%!(BADWIDTH)%!s(MISSING)"},
      {Sprintf("%*d"), "%!(BADWIDTH)%!d(MISSING)"},
      {Sprintf("%*d", 1), "%!d(MISSING)"},
      {Sprintf("%*s", 99999999, "x"), "%!(BADWIDTH)x"},
      {Sprintf("%99999999d", 1), "%!(BADWIDTH)1"},
      {Sprintf("%d", 1, "two", 3.5), "1%!(EXTRA string=two, float64=3.5)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatErrorTest, WrapsTheFirstW) {
  const Error root = Error::New("span [9, 4] is reversed");
  // Builds a chain of two links, top to mid to root, so finding root from top takes more than one
  // step through the causes.
  const Error mid = Errorf("paragraph %d: %w", 3, root);
  const Error top = Errorf("reading chapter JSON: %w", mid);
  EXPECT_EQ(top.message(), "reading chapter JSON: paragraph 3: span [9, 4] is reversed");
  EXPECT_TRUE(top.Is(root));
  EXPECT_TRUE(top.Is(mid));
  EXPECT_TRUE(top.cause().Is(root));

  // %v prints the message but does not wrap.
  const Error flat = Errorf("context: %v", root);
  EXPECT_EQ(flat.message(), "context: span [9, 4] is reversed");
  // The message contains root's whole text, yet Is() is false: matching goes by the linked error,
  // not by wording.
  EXPECT_FALSE(flat.Is(root));

  // Only the first %w becomes the cause.
  const Error other = Error::New("other");
  const Error two = Errorf("%w; %w", root, other);
  // The second "%w" still prints its message; it just adds no link.
  EXPECT_EQ(two.message(), "span [9, 4] is reversed; other");
  EXPECT_TRUE(two.Is(root));
  EXPECT_FALSE(two.Is(other));

  // No %w: a fresh error with its own identity.
  const Error a = Errorf("rule %s: unknown type %q", "x.y", "");
  EXPECT_EQ(a.message(), "rule x.y: unknown type \"\"");
  // An Error converts to true when it holds an error, and cause() converts to false when nothing
  // was wrapped.
  EXPECT_TRUE(a);
  EXPECT_FALSE(a.cause());

  // %w of "no error" wraps nothing.
  const Error none;
  // The result is an error in its own right even though its argument was none.
  const Error b = Errorf("doing: %w", none);
  EXPECT_EQ(b.message(), "doing: %!w(<nil>)");
  EXPECT_FALSE(b.cause());
}

// Every count a message prints passes through Counted: the noun must agree
// at 0, 1 and 2, regular plurals and the given irregular ones alike.
TEST(CountedTest, AgreesAtZeroOneAndTwo) {
  struct Case {
    const char* singular;
    const char* plural;  // empty: the regular plural
    const char *zero, *one, *two;
  };
  // An empty plural asks for the regular one. The last row passes a whole phrase as the noun, so
  // that the verb changes with the count too.
  const Case cases[] = {
      {"warning", "", "0 warnings", "1 warning", "2 warnings"},
      {"fix", "", "0 fixes", "1 fix", "2 fixes"},
      {"class", "", "0 classes", "1 class", "2 classes"},
      {"match", "", "0 matches", "1 match", "2 matches"},
      {"entry", "", "0 entries", "1 entry", "2 entries"},
      {"day", "", "0 days", "1 day", "2 days"},  // a vowel before the y
      {"advice", "advice", "0 advice", "1 advice", "2 advice"},
      {"needs a person", "need a person", "0 need a person", "1 needs a person", "2 need a person"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Counted(0, c.singular, c.plural), c.zero);
    EXPECT_EQ(Counted(1, c.singular, c.plural), c.one);
    EXPECT_EQ(Counted(2, c.singular, c.plural), c.two);
    // For a count of 1 the singular must come back unchanged, whether or not a plural was given.
    EXPECT_EQ(NounFor(1, c.singular, c.plural), c.singular);
  }
  // Zero takes the same form as two; only exactly 1 selects the first word.
  EXPECT_EQ(Agree(0, "was", "were"), "were");
  EXPECT_EQ(Agree(1, "was", "were"), "was");
  EXPECT_EQ(Agree(2, "was", "were"), "were");
}

TEST(WithArticleTest, FollowsTheSound) {
  struct Case {
    const char *noun, *want;
  };
  // Pairs words that share a first letter but not an article: "update" against "user" and "unit",
  // "owner" against "one-off", "hour" against "heading". A rule looking at one letter would fail
  // half of them.
  const Case cases[] = {
      {"acronym", "an acronym"}, {"identifier", "an identifier"}, {"number", "a number"},
      {"link", "a link"},        {"example", "an example"},       {"owner", "an owner"},
      {"update", "an update"},   {"user", "a user"},              {"unit", "a unit"},
      {"one-off", "a one-off"},  {"hour", "an hour"},             {"heading", "a heading"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithArticle(c.noun), c.want) << c.noun;
}

}  // namespace
TEST(SeriesTest, JoinsAsASentenceLists) {
  EXPECT_EQ(Series({}), "");
  EXPECT_EQ(Series({"a"}), "a");
  EXPECT_EQ(Series({"a", "b"}), "a and b");
  // Three items show both separators, a comma between the first two and "and" before the last; the
  // hyphen inside an item is left alone.
  EXPECT_EQ(Series({"1", "3-5", "8"}), "1, 3-5 and 8");
}

}  // namespace base

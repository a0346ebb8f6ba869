/*
 * Runs quotation lookups over small chapters built in memory and compares the resulting spans,
 * counted in code points, or the exact error messages with expected values. The first tests pin
 * down the normal form of a quotation and the test for text already in it, since a lookup
 * normalises the quotation before it searches. The later ones take the lookup itself through its
 * matches, its failures and their wrapping, and end with comments, which share the edits' path.
 */
#include "chapter/locate.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "base/format.h"

#include "chapter/chapter.h"
#include "chapter/editlist.h"

// The cases name only the fields that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace chapter {
namespace {

// Pids count up from 0 in argument order, so a case's Pid is also the index of its text in the
// list. The texts go in exactly as given, with no normalising or UTF-8 repair, which lets a test
// hold a double space or an ill-formed byte.
Chapter Texts(std::initializer_list<std::string> texts) {
  Chapter ch;
  int64_t pid = 0;
  for (const std::string& t : texts) {
    Paragraph p;
    p.Pid = pid++;
    p.Text = t;
    ch.Paragraphs.push_back(p);
  }
  return ch;
}

TEST(NormalizeQuery, CollapsesAndTrimsUnicodeWhiteSpace) {
  struct Case {
    // An ill-formed byte is expected back unchanged: NormalizeQuery copies the bytes of whatever
    // is not white space, and the change to U+FFFD happens later, in Locate.
    std::string in, want;
  } cases[] = {
      {"plain", "plain"},
      {"  two  words ", "two words"},
      {"line\nbreak\t\ttab", "line break tab"},
      {"no\u00a0break\u2003em\u3000ideographic", "no break em ideographic"},
      {"zero\u200bwidth", "zero\u200bwidth"},  // U+200B is not white space
      {" \n\t ", ""},
      {"", ""},
      {"bad\xff byte", "bad\xff byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeQuery(c.in), c.want) << c.in;
}

// The shortcut that skips normalising must say yes only where normalising
// would change nothing, and for ASCII alone.
TEST(IsNormalASCII, YesOnlyWhereNormalizingChangesNothing) {
  for (const std::string s : {"plain", "two words", "a", "x, y; z.", "", " lead", "trail ", "two  spaces", "tab\there",
                              "line\nbreak", "feed\fform", "caf\u00e9", "no\u00a0break", "bad\xff"}) {
    // all_of is true for an empty string, and normalising "" gives "" back, so the expectation
    // below needs its own test for emptiness. The ASCII condition matters for "café", which
    // normalising leaves unchanged but the shortcut must still turn down.
    const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    EXPECT_EQ(IsNormalASCII(s), ascii && !s.empty() && NormalizeQuery(s) == s) << s;
  }
}

// The occurrence rules and every success path.
TEST(Locate, FindsTheChosenMatch) {
  // The accented and astral characters take several bytes, so byte offsets and code points differ:
  // "va" in the third text starts at byte 4 but at code point 3.
  const Chapter ch = Texts({"the cat, the hat, the bat", "aaa", "ça va", "one two  three", "caf\u00e9 \U0001F600 ok"});
  struct Case {
    std::string name;
    Edit e;
    // Half-open, in code points. For "  cat,\n  the\t" the normal form "cat, the" matches at 4 to
    // 12; the text has a space at 3 and another at 12, so both ends move out by one and give {3,
    // 13}.
    Span want;
  } cases[] = {
      {"unique", {.Pid = 0, .Find = "cat"}, {4, 7}},
      {"second of three", {.Pid = 0, .Find = "the", .Occurrence = 2}, {9, 12}},
      {"third of three", {.Pid = 0, .Find = "the", .Occurrence = 3}, {18, 21}},
      {"negative takes the first", {.Pid = 0, .Find = "the", .Occurrence = -1}, {0, 3}},
      {"very negative", {.Pid = 0, .Find = "the", .Occurrence = -100}, {0, 3}},
      {"occurrence 1 of one", {.Pid = 0, .Find = "hat", .Occurrence = 1}, {13, 16}},
      {"non-overlapping aa in aaa", {.Pid = 1, .Find = "aa"}, {0, 2}},
      {"code points not bytes", {.Pid = 2, .Find = "va"}, {3, 5}},
      // Edge white space quotes the text's space beside the match, where
      // there is one, so a replacement over the span keeps single spaces.
      {"white space normalised, edge spaces taken in", {.Pid = 0, .Find = "  cat,\n  the\t"}, {3, 13}},
      {"a trailing space", {.Pid = 0, .Find = "cat, "}, {4, 9}},
      {"a leading no-break space", {.Pid = 0, .Find = "\u00a0bat"}, {21, 25}},
      {"no space before the paragraph's start", {.Pid = 0, .Find = " the cat"}, {0, 7}},
      {"no space after the paragraph's end", {.Pid = 0, .Find = "bat "}, {22, 25}},
      {"no space where the match runs on", {.Pid = 3, .Find = "tw "}, {4, 6}},
      {"code points before a taken-in space", {.Pid = 4, .Find = " \U0001F600"}, {4, 6}},
      {"astral code point", {.Pid = 4, .Find = "\U0001F600 ok"}, {5, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<Span> got = ch.Locate(c.e);
    // Stops the test on a failure, because the lines below read the span out of the result.
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(*got, c.want);
    EXPECT_GT(got->Len(), 0);
  }
}

TEST(Locate, FiveErrors) {
  const Chapter ch = Texts({"the cat, the hat, the bat", "", "The end", "one two  three"});
  struct Case {
    std::string name;
    Edit e;
    // Points at the shared error constant itself, so the loop below can tell the expected error
    // from the other four by address.
    const base::Error* is;
    std::string message;
  } cases[] = {
      {"no paragraph", {.Pid = 9, .Find = "the"}, &ErrNoSuchParagraph, "pid 9: no such paragraph"},
      {"no paragraph is tested first", {.Pid = -1, .Find = ""}, &ErrNoSuchParagraph, "pid -1: no such paragraph"},
      {"empty find", {.Pid = 0, .Find = ""}, &ErrFindEmpty, "find is empty"},
      {"spaces only", {.Pid = 1, .Find = " \n "}, &ErrFindEmpty, "find is empty"},
      {"not found", {.Pid = 0, .Find = "dog"}, &ErrFindNotFound, "find does not appear in the paragraph"},
      {"empty text", {.Pid = 1, .Find = "x"}, &ErrFindNotFound, "find does not appear in the paragraph"},
      // The quotation is normalised, the text is not: it is the text view
      // already.
      {"text with a double space", {.Pid = 3, .Find = "two  three"}, &ErrFindNotFound,
       "find does not appear in the paragraph"},
      {"case sensitive", {.Pid = 2, .Find = "the"}, &ErrFindNotFound, "find does not appear in the paragraph"},
      {"ambiguous", {.Pid = 0, .Find = "the"}, &ErrFindAmbiguous,
       "find appears more than once; set occurrence (3 matches)"},
      {"ambiguous of two", {.Pid = 0, .Find = "at,"}, &ErrFindAmbiguous,
       "find appears more than once; set occurrence (2 matches)"},
      {"out of range", {.Pid = 0, .Find = "the", .Occurrence = 4}, &ErrOccurrenceOutOfRange,
       "occurrence is out of range: occurrence 4 of 3 matches"},
      {"out of range of one", {.Pid = 0, .Find = "cat", .Occurrence = 2}, &ErrOccurrenceOutOfRange,
       "occurrence is out of range: occurrence 2 of 1 matches"},
  };
  // Each failure is checked against all five constants: it must be recognised as the expected one
  // and as none of the others, so a caller's branches on Is cannot overlap.
  const base::Error* all[] = {&ErrNoSuchParagraph, &ErrFindEmpty, &ErrFindNotFound, &ErrFindAmbiguous,
                              &ErrOccurrenceOutOfRange};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<Span> got = ch.Locate(c.e);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), c.message);
    for (const base::Error* e : all) EXPECT_EQ(got.error().Is(*e), e == c.is) << e->message();
  }
}

TEST(Locate, ErrorsSurviveWrapping) {
  const Chapter ch = Texts({"a a"});
  base::Result<Span> got = ch.Locate({.Pid = 0, .Find = "a"});
  ASSERT_FALSE(got.ok());
  // Locate has already wrapped the constant once to add the match count, so this makes a second
  // layer that Is must see through.
  base::Error wrapped = base::Errorf("edit 3: %w", got.error());
  EXPECT_TRUE(wrapped.Is(ErrFindAmbiguous));
}

TEST(Locate, IllFormedQueryMatchesAsReplacement) {
  // Texts are valid UTF-8 once read; a quotation given with a stray byte is
  // read the same way, so it never matches inside a character.
  const Chapter ch = Texts({"caf\u00e9 and caf\uFFFD"});
  // 0xA9 is also the second byte of "é" in UTF-8, so a raw byte search would hit the middle of
  // that character at code point 3. Read as U+FFFD, the quotation matches only the real
  // replacement character at 12.
  base::Result<Span> got = ch.Locate({.Pid = 0, .Find = "\xA9"});
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(*got, (Span{12, 13}));
}

// Positions are counted in code points however long the ASCII runs before
// them, an ill-formed byte counting as one.
TEST(Locate, CountsCodePointsAcrossLongRuns) {
  // In the first text "é" adds one extra byte and the emoji three, so "target" stands at byte 42
  // but code point 38.
  const Chapter ch = Texts({"0123456789abcdef \u00e9 0123456789abcdef \U0001F600 target here",
                            "plain ASCII text well past one machine word before the target",
                            "bad \xff byte, then plenty of ASCII before the target"});
  struct Case {
    int64_t pid;
    Span want;
  } cases[] = {{0, {38, 44}}, {1, {55, 61}}, {2, {44, 50}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pid);
    base::Result<Span> got = ch.Locate({.Pid = c.pid, .Find = "target"});
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(LocateComment, SameAsAnEdit) {
  const Chapter ch = Texts({"x y x"});
  // Text plays no part in the lookup: LocateComment copies just Pid, Find and Occurrence into an
  // Edit and calls Locate.
  base::Result<Span> got = ch.LocateComment({.Pid = 0, .Find = "x", .Occurrence = 2, .Text = "why"});
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, (Span{4, 5}));
  // With no Occurrence given, the two matches of "x" are ambiguous, just as for an edit.
  got = ch.LocateComment({.Pid = 0, .Find = "x"});
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().Is(ErrFindAmbiguous));
  got = ch.LocateComment({.Pid = 3, .Find = "x"});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(), "pid 3: no such paragraph");
}

}  // namespace
}  // namespace chapter

/*
 * Checks the text-matching helpers mostly through tables, each row giving an input and the exact
 * result expected. Accented letters, curly apostrophes and ill-formed bytes appear in the inputs
 * because byte offsets and code-point positions part ways there. Error texts are compared whole,
 * so rewording a message in compile or checkGroupRefs means changing the expected strings here
 * too.
 */
#include "rules/match.h"

#include <gtest/gtest.h>

namespace rules {
namespace {

TEST(RuneIndexTest, MapsBytesToCodePoints) {
  EXPECT_EQ(runeIndex("éa"), (std::vector<int64_t>{0, 0, 1, 2}));
  EXPECT_EQ(runeIndex(""), (std::vector<int64_t>{0}));
  // An ill-formed byte is one code point of its own.
  EXPECT_EQ(runeIndex("a\xff" "b"), (std::vector<int64_t>{0, 1, 2, 3}));
}

// In the first row the match starts at byte 3 but at code point 2, since é takes two bytes; a span
// left in bytes would be {3, 10} instead of {2, 9}.
TEST(MatchSpansTest, Table) {
  struct row {
    const char* name;
    std::string text, pattern;
    int64_t group;
    std::vector<chapter::Span> want;
  };
  const row rows[] = {
      {"two-byte letter before the match", "é such as", R"(\bsuch as\b)", 0, {{2, 9}}},
      {"every match", "ab ab ab", "ab", 0, {{0, 2}, {3, 5}, {6, 8}}},
      {"group 1", "x=1 y=2", R"((\w)=(\d))", 2, {{2, 3}, {6, 7}}},
      {"optional group absent", "ab a", "a(b)?", 1, {{1, 2}}},
      {"empty matches add nothing", "abc", "x*", 0, {}},
      {"group beyond the pattern", "ab", "(a)", 2, {}},
      {"negative group", "ab", "(a)", -1, {}},
      {"empty text", "", "a*", 0, {}},
      {"ill-formed byte counts one", "\xff" "ab", "b", 0, {{2, 3}}},
  };
  for (const row& r : rows) {
    base::Regex re = base::Regex::MustCompile(r.pattern);
    // The group goes to matchSpans without passing checkGroupRefs, so the rows with group 2 of 1
    // and group -1 exercise the range check in matchSpans itself.
    EXPECT_EQ(matchSpans(r.text, re, r.group), r.want) << r.name;
  }
}

TEST(RuneCounterTest, WalksForwardAndRestarts) {
  // One counter serves all the calls, so their order matters: each one starts from the position
  // the previous one left.
  runeCounter rc("aé€b");  // bytes: a(0) é(1,2) €(3,4,5) b(6)
  EXPECT_EQ(rc.at(0), 0);
  EXPECT_EQ(rc.at(2), 1);  // inside é
  EXPECT_EQ(rc.at(3), 2);
  EXPECT_EQ(rc.at(6), 3);
  EXPECT_EQ(rc.at(7), 4);
  EXPECT_EQ(rc.at(99), 4);
  // The call with 99 was cut to the text's length and left the counter at byte 7, so offset 1 lies
  // behind it and forces the restart.
  EXPECT_EQ(rc.at(1), 1);  // backwards restarts
}

TEST(MatchCaseTest, Table) {
  struct row {
    std::string found, replacement, want;
  };
  // "UTILIZE" still gives "Use", as only the first letter carries over, and "1st" changes nothing
  // because a digit is not an upper-case letter.
  const row rows[] = {
      {"Utilize", "use", "Use"},   {"UTILIZE", "use", "Use"}, {"utilize", "use", "use"},
      {"1st", "first", "first"},   {"Élan", "élan", "Élan"},  {"", "use", "use"},
      {"Word", "", ""},            {"Ünder", "über", "Über"},
  };
  for (const row& r : rows) EXPECT_EQ(matchCase(r.found, r.replacement), r.want) << r.found;
}

TEST(WordPatternTest, Table) {
  struct row {
    std::string entry, want;
  };
  const row rows[] = {
      {"such as", R"(\bsuch as\b)"},
      {"can't", "\\bcan['\u2019]t\\b"},
      {"can\u2019t", "\\bcan['\u2019]t\\b"},
      {"students'", "\\bstudents['\u2019]"},
      {"e\\.g\\.,?", "e\\.g\\.,?"},       // a regular expression as written
      {"i.e.", "i.e."},                 // a period makes it a pattern
      {"-based", "-based"},             // begins with a hyphen
      {"well-known", R"(\bwell-known\b)"},
      {"'tis", "['\u2019]tis\\b"},
      {"café", "\\bcafé\\b"},
      {"", ""},
  };
  for (const row& r : rows) EXPECT_EQ(wordPattern(r.entry), r.want) << r.entry;

  EXPECT_TRUE(isLiteralWords("it's done"));
  EXPECT_FALSE(isLiteralWords("done-"));
  EXPECT_FALSE(isLiteralWords("a_b"));
  EXPECT_FALSE(isLiteralWords(""));
}

TEST(WordPatternTest, ApostrophesMatchEitherKind) {
  base::Regex re = base::Regex::MustCompile(wordPattern("don't"));
  EXPECT_TRUE(re.Match("I don't know"));
  // The pattern was built from the straight apostrophe, so this match depends on the class that
  // wordPattern puts in its place.
  EXPECT_TRUE(re.Match("I don\u2019t know"));
  EXPECT_FALSE(re.Match("I dont know"));
}

TEST(CompileTest, NamesRuleAndPattern) {
  base::Result<base::Regex> re = compile("tovrel.words.x", "(?i)(abc");
  ASSERT_FALSE(re.ok());
  EXPECT_EQ(re.error().message(),
            "rule tovrel.words.x: bad pattern \"(?i)(abc\": error parsing regexp: missing ): \"(?i)(abc\"");
  EXPECT_TRUE(compile("tovrel.words.x", "a+").ok());
}

TEST(CheckGroupRefsTest, Table) {
  struct row {
    std::string pattern;
    int64_t group;
    std::string tmpl;
    std::string want;  // empty: accepted
  };
  const row rows[] = {
      {"(a)(b)", 2, "${1} $2", ""},
      {"(a)", 0, "$$1 costs", ""},
      {"(a)", 0, "a $ sign and ${ and $", ""},
      {"(?P<word>a)", 0, "$word ${word}", ""},
      {"(a)", 2, "", "rule r.x.y: group 2 is beyond the pattern's 1 groups"},
      {"(a)", 0, "$2", "rule r.x.y: replacement \"$2\" names group \"2\", which the pattern lacks"},
      {"(a)", 0, "$1x", "rule r.x.y: replacement \"$1x\" names group \"1x\", which the pattern lacks"},
      {"(a)", 0, "${name}", "rule r.x.y: replacement \"${name}\" names group \"name\", which the pattern lacks"},
      {"(a)", 0, "$99999999999999999999", "rule r.x.y: replacement \"$99999999999999999999\" names group "
                                          "\"99999999999999999999\", which the pattern lacks"},
  };
  for (const row& r : rows) {
    base::Regex re = base::Regex::MustCompile(r.pattern);
    base::Error e = checkGroupRefs("r.x.y", re, r.group, r.tmpl);
    // An accepted row expects an empty message, which is what the default Error returned by
    // checkGroupRefs carries.
    EXPECT_EQ(e.message(), r.want) << r.pattern << " " << r.tmpl;
  }
}

TEST(SliceRunesTest, Table) {
  EXPECT_EQ(sliceRunes("aéb", {1, 2}), "é");
  EXPECT_EQ(sliceRunes("aéb", {0, 3}), "aéb");
  // The text has three code points, so an end of 4 makes the whole span invalid, although code
  // point 2 exists.
  EXPECT_EQ(sliceRunes("aéb", {2, 4}), "");
  EXPECT_EQ(sliceRunes("aéb", {-1, 1}), "");
}

}  // namespace
}  // namespace rules

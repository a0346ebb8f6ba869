#include "base/regex.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "base/utf8.h"

#include <string>
#include <thread>
#include <vector>

namespace base {
namespace {

// Matches written as "[start,end]" so a table row reads like its result.
std::string Show(const std::vector<ByteSpan>& spans) {
  std::string out;
  for (const ByteSpan& s : spans) {
    if (!out.empty()) out += ' ';
    if (!s.matched()) {
      out += "-";
    } else {
      out += '[';
      out += std::to_string(s.start);
      out += ',';
      out += std::to_string(s.end);
      out += ']';
    }
  }
  return out;
}

TEST(RegexTest, FindAll) {
  struct Case {
    const char* pattern;
    std::string text;
    const char* want;
  };
  const Case cases[] = {
      {"a*", "baaab", "[0,0] [1,4] [5,5]"},
      {"", "ab", "[0,0] [1,1] [2,2]"},
      {"", "", "[0,0]"},
      {"x*", "", "[0,0]"},
      {"a", "", ""},
      // An empty match steps over a whole code point, never into one.
      {"", "é", "[0,0] [2,2]"},
      {"b*", "ébb€", "[0,0] [2,4] [7,7]"},
      // Leftmost-first: the first alternative wins even when a later one is
      // longer.
      {"a|ab", "ab", "[0,1]"},
      {"\\bx", "x xx ax _x x", "[0,1] [2,3] [11,12]"},
      // Offsets are bytes: "é" and "—" take 2 and 3 bytes.
      {"\\pL+", "café—naïve", "[0,5] [8,14]"},
      {"(?i)straße", "Straße STRAẞE strasse", "[0,7] [8,16]"},
      {"(?i)é", "É é", "[0,2] [3,5]"},
      // "." never matches a newline; "$" is the end of the text unless (?m).
      {"a.b", "a\nb axb", "[4,7]"},
      {"b$", "ab\nab", "[4,5]"},
      {"(?m)b$", "ab\nab", "[1,2] [4,5]"},
      {"^a", "ab\nab", "[0,1]"},
      // \b and \w are ASCII: an accented letter is not a word character.
      {"\\b\\w+\\b", "naïve", "[0,2] [4,6]"},
  };
  for (const Case& c : cases) {
    Regex re = Regex::MustCompile(c.pattern);
    EXPECT_EQ(Show(re.FindAll(c.text)), c.want) << c.pattern << " over " << c.text;
  }
}

TEST(RegexTest, FindAllSubmatch) {
  Regex re = Regex::MustCompile("(a)|(b)");
  auto all = re.FindAllSubmatch("ab");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(Show(all[0]), "[0,1] [0,1] -");
  EXPECT_EQ(Show(all[1]), "[1,2] - [1,2]");

  // An optional group that matched nothing is empty, not absent.
  Regex opt = Regex::MustCompile("x(y?)(z)?");
  auto m = opt.FindAllSubmatch("x xyz");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(Show(m[0]), "[0,1] [1,1] -");
  EXPECT_EQ(Show(m[1]), "[2,5] [3,4] [4,5]");
  // The same empty-match rules as FindAll.
  EXPECT_EQ(Regex::MustCompile("(a*)").FindAllSubmatch("baaab").size(), 3u);
}

TEST(RegexTest, FindFromOffsetSeesTheWholeText) {
  struct Case {
    const char* pattern;
    const char* text;
    size_t pos;
    const char* want;  // "" when nothing is found
  };
  const Case cases[] = {
      {"^b", "ab", 1, ""},
      {"(?m)^b", "a\nb", 2, "[2,3]"},
      {"\\bb", "ab", 1, ""},
      {"\\bb", "a b", 2, "[2,3]"},
      {"\\bb", "a b", 1, "[2,3]"},
      {"\\Bb", "ab", 1, "[1,2]"},
      {"b", "abab", 2, "[3,4]"},
      {"a*", "aab", 1, "[1,2]"},
      {"$", "ab", 2, "[2,2]"},
      {"a", "ab", 3, ""},
  };
  for (const Case& c : cases) {
    Regex re = Regex::MustCompile(c.pattern);
    auto m = re.Find(c.text, c.pos);
    EXPECT_EQ(m ? Show({*m}) : "", c.want) << c.pattern << " over " << c.text << " at " << c.pos;
    auto sub = re.FindSubmatch(c.text, c.pos);
    EXPECT_EQ(sub ? Show({(*sub)[0]}) : "", c.want) << c.pattern;
  }
}

TEST(RegexTest, MatchAndGroups) {
  Regex re = Regex::MustCompile("(?P<first>\\w+) (\\w+) (?P<last>\\w+)");
  EXPECT_TRUE(re.Match("say one two three"));
  EXPECT_FALSE(re.Match("one two"));
  EXPECT_EQ(re.NumGroups(), 3);
  EXPECT_EQ(re.GroupNames(), (std::vector<std::string>{"", "first", "", "last"}));
  EXPECT_EQ(re.GroupIndex("last"), 3);
  EXPECT_EQ(re.GroupIndex("missing"), -1);
  EXPECT_EQ(re.pattern(), "(?P<first>\\w+) (\\w+) (?P<last>\\w+)");

  // The empty text is searched like any other (and empty groups are found).
  Regex empty = Regex::MustCompile("()");
  auto m = empty.FindSubmatch(std::string_view());
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(Show(*m), "[0,0] [0,0]");
}

TEST(RegexTest, DefaultMatchesNothing) {
  Regex re;
  EXPECT_FALSE(re.Match(""));
  EXPECT_FALSE(re.Find("abc").has_value());
  EXPECT_TRUE(re.FindAll("abc").empty());
  EXPECT_EQ(re.NumGroups(), 0);
  EXPECT_EQ(re.GroupNames().size(), 1u);
  EXPECT_EQ(re.ReplaceAll("abc", "x"), "abc");
  EXPECT_FALSE(Regex::Searcher(re, "abc").FindSubmatch(0).has_value());
}

TEST(RegexTest, Copies) {
  Regex a = Regex::MustCompile("b+");
  Regex b = a;
  a = Regex::MustCompile("c");
  EXPECT_EQ(Show(b.FindAll("abbc")), "[1,3]");
  EXPECT_EQ(Show(a.FindAll("abbc")), "[3,4]");
}

TEST(RegexTest, CompileError) {
  Result<Regex> r = Regex::Compile("(abc");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "error parsing regexp: missing ): \"(abc\"");

  // No back-references or look-around.
  EXPECT_FALSE(Regex::Compile("(a)\\1").ok());
  EXPECT_FALSE(Regex::Compile("a(?=b)").ok());
  EXPECT_TRUE(Regex::Compile("a(?:b)").ok());
}

TEST(RegexDeathTest, MustCompileStopsOnABadBuiltInPattern) {
  // Compiled on first use: holding the pattern costs nothing, using it stops.
  Regex bad = Regex::MustCompile("a[");
  EXPECT_EQ(bad.pattern(), "a[");
  EXPECT_DEATH(bad.Match("a"), "built-in pattern \"a\\[\" does not compile");
  EXPECT_DEATH(Regex::MustCompile("a[").NumGroups(), "built-in pattern \"a\\[\" does not compile");
}

TEST(RegexTest, Expand) {
  // Group 1 "ab", group 2 ("word") "cd", group 3 did not take part.
  Regex re = Regex::MustCompile("(ab)(?P<word>cd)(x)?");
  const std::string text = "--abcd--";
  auto groups = re.FindSubmatch(text);
  ASSERT_TRUE(groups.has_value());
  struct Case {
    const char* tmpl;
    const char* want;
  };
  const Case cases[] = {
      {"$1", "ab"},
      {"$0", "abcd"},
      {"${1}x", "abx"},
      {"$1x", ""},  // the name is "1x", which is no group
      {"$1-$2", "ab-cd"},
      {"$word", "cd"},
      {"${word}s", "cds"},
      {"$words", ""},
      {"$3", ""},  // did not take part
      {"$9", ""},  // no such group
      {"$01", "ab"},
      {"$$1", "$1"},
      {"$$", "$"},
      {"cost $", "cost $"},
      {"$ 1", "$ 1"},
      {"${1", "${1"},
      {"${}", "${}"},
      {"$-", "$-"},
      {"$1é", ""},  // a letter continues the name, accented or not
      {"$1–$2", "ab–cd"},
      {"no refs", "no refs"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(re.Expand(c.tmpl, text, *groups), c.want) << c.tmpl;
  }
}

TEST(RegexTest, ReplaceAll) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* tmpl;
    const char* want;
  };
  const Case cases[] = {
      {"\\b([Tt]ime) series ([a-z][a-z']+)\\b", "Time series data and time series", "$1-series $2",
       "Time-series data and time series"},
      {"a*", "baaab", "-", "-b-b-"},
      {"", "ab", "|", "|a|b|"},
      {"(\\d)\\s*—\\s*(\\d)", "pages 3 — 5", "$1–$2", "pages 3–5"},
      {"x", "none here", "y", "none here"},
      {"é", "éte é", "e", "ete e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Regex::MustCompile(c.pattern).ReplaceAll(c.text, c.tmpl), c.want) << c.pattern;
  }
}

TEST(RegexTest, QuoteMeta) {
  const std::string literal = "a.b-c d's";
  EXPECT_EQ(QuoteMeta(literal), "a\\.b-c d's");
  EXPECT_EQ(QuoteMeta("\\.+*?()|[]{}^$"), "\\\\\\.\\+\\*\\?\\(\\)\\|\\[\\]\\{\\}\\^\\$");
  EXPECT_EQ(QuoteMeta("naïve—ok"), "naïve—ok");

  Regex re = Regex::MustCompile(QuoteMeta(literal));
  EXPECT_EQ(Show(re.FindAll("xa.b-c d's axb-c d's")), "[1,10]");
  // Every metacharacter quoted comes back as itself.
  const std::string all = "\\.+*?()|[]{}^$";
  EXPECT_EQ(Show(Regex::MustCompile(QuoteMeta(all)).FindAll(all)), "[0,14]");
}

}  // namespace
}  // namespace base

namespace base {
namespace {

// A deferred pattern behaves as the same pattern compiled at once, and
// several threads asking first compile it once between them.
TEST(RegexDeferredTest, BehavesAsCompiled) {
  const std::string text = "Smith & Jones, et al. wrote (x) on 2024-01-02";
  for (const char* pattern : {"(?P<first>\\w+) & (\\w+)", "\\p{L}[\\p{L}\\p{Nd}]{2,}", "(?i)ET AL", "\\d+", "()"}) {
    Regex now = Regex::Compile(pattern).value();
    Regex later = Regex::Deferred(pattern);
    EXPECT_EQ(later.pattern(), pattern);
    EXPECT_EQ(later.Match(text), now.Match(text)) << pattern;
    EXPECT_EQ(later.FindAllSubmatch(text), now.FindAllSubmatch(text)) << pattern;
    EXPECT_EQ(Regex::Deferred(pattern).NumGroups(), now.NumGroups()) << pattern;
    EXPECT_EQ(Regex::Deferred(pattern).GroupNames(), now.GroupNames()) << pattern;
    EXPECT_EQ(Regex::Deferred(pattern).GroupIndex("first"), now.GroupIndex("first")) << pattern;
    EXPECT_EQ(Regex::Deferred(pattern).ReplaceAll(text, "<$0>"), now.ReplaceAll(text, "<$0>")) << pattern;
  }
  Regex shared = Regex::Deferred("[a-z]+");
  std::vector<std::thread> threads;
  std::vector<size_t> found(8);
  for (size_t i = 0; i < found.size(); ++i) {
    threads.emplace_back([&, i] { found[i] = shared.FindAll(text).size(); });
  }
  for (std::thread& t : threads) t.join();
  for (size_t n : found) EXPECT_EQ(n, 7u);  // mith ones et al wrote x on
}

// A deferred pattern serves Latin texts from a program with its classes cut
// down to Latin and common punctuation: every character of that repertoire
// falls in each class exactly as it does in the full class.
TEST(RegexDeferredTest, CutClassesHoldTheSameCharacters) {
  std::vector<char32_t> repertoire;
  for (char32_t r = 0; r <= 0x24F; ++r) repertoire.push_back(r);
  for (char32_t r = 0x2000; r <= 0x207F; ++r) repertoire.push_back(r);
  for (const char* pattern : {"^\\p{L}$", "^\\pL$", "^\\p{Lu}$", "^\\p{Ll}$", "^\\p{N}$", "^\\p{Nd}$",
                              "^[^\\p{L}\\p{N}]$", "^\\S$", "^\\W$", "^\\D$", "^[^\\s\\d]$", "^[^—.]$"}) {
    Regex full = Regex::Compile(pattern).value();
    Regex cut = Regex::Deferred(pattern);
    std::string differ;
    for (char32_t r : repertoire) {
      std::string one;
      utf8::Append(one, r);
      if (cut.Match(one) != full.Match(one)) differ += Sprintf(" %U", r);
    }
    EXPECT_EQ(differ, "") << pattern;
  }
}

// Whatever the text, the two programs of a deferred pattern find what the
// pattern compiled at once finds: a text beyond the repertoire is searched
// with the full classes, and the rewriting leaves escapes, literal
// brackets, POSIX classes, case folding and other classes alone.
// Matching from a position reads what follows as its own text: "^" holds
// there, and a word boundary sees nothing before it.
TEST(RegexTest, SearcherMatchFromStartsATextOfItsOwn) {
  const std::string text = "foobar baz";
  const Regex start = Regex::MustCompile("^bar");
  const Regex boundary = Regex::MustCompile("\\bbar");
  const Regex::Searcher s(start, text), b(boundary, text);
  EXPECT_TRUE(s.MatchFrom(3));
  EXPECT_FALSE(s.MatchFrom(2));
  EXPECT_TRUE(b.MatchFrom(3));
  EXPECT_FALSE(b.MatchFrom(text.size() + 1));
  EXPECT_FALSE(Regex::Searcher(Regex(), text).MatchFrom(0));
}

TEST(RegexDeferredTest, AgreesWithCompiledBeyondTheRepertoire) {
  const std::vector<std::string> patterns = {
      "([\\p{L}\\p{N}-]*)(([^\\s\\d])—([^—\\s](?:[^—.!?;:]{0,80}[^—\\s])?)—(\\S))",
      "\\\\p{L}",          // a backslash, then "p{L}"
      "[]\\p{L}]+",         // "]" as the first member
      "[^]\\p{Nd}]+",       // the same, negated
      "[[:alpha:]\\p{N}]+",  // a POSIX class holds its own "]"
      "[[:^digit:]\\pL]+",
      "[[:]x\\p{L}]+",      // "[:" that opens no POSIX class
      "\\Q\\p{L}\\E",       // quoted: the text "\p{L}"
      "(?i)\\p{Lu}+",       // folded: reaches "ß" through "ẞ"
      "(?i:x)[^a]",         // a fold in a group
      "\\p{Greek}+",        // a class that is not cut
      "\\pL\\PL",           // a negated Unicode class
      "(?P<word>\\p{L}+)\\W+(\\w+)",
      "\\[\\p{L}\\]",       // escaped brackets are no class
      "[\\[\\]]\\S+",
      "(?:^|[^\\w./-])([A-Z]{2,8})s?(?:[^\\w./-]|$)",  // a "-" last in a negated class
      "[^]-a]+",            // a range from a first "]"
      "[^-x]+[^a-]",
      "[\\p{N}-→]+",          // "-" after a class escape is a member
      "[\\p{N}--/]+[^--/]",
  };
  const std::vector<std::string> texts = {
      "the tool—once installed—runs; naïve Ålborg, 3½ ¾ x²",
      "Ωmega, 日本語 and αβγ—δ then ẞ and ß, ǅ",
      "a \\p{L} b ]]x[y] \\Q z",
      "Straße, 5 µm",  // Latin only, but folded "ẞ" and "Μ" lie beyond
      "comment out \" ALL : PARANOID\" in /etc/hosts.deny, ]^_`a -x",
      "\xff\x85 stray bytes \xc3 and a",
      "[word] [x]y and \xE2\x84\xA2 mark",
      "",
  };
  for (const std::string& pattern : patterns) {
    Regex full = Regex::Compile(pattern).value();
    Regex cut = Regex::Deferred(pattern);
    EXPECT_EQ(cut.GroupNames(), full.GroupNames()) << pattern;
    // In both orders: the full program, once built, serves every later text.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[pass ? texts.size() - 1 - i : i];
        EXPECT_EQ(cut.FindAllSubmatch(text), full.FindAllSubmatch(text)) << pattern << " on " << text;
        EXPECT_EQ(cut.Find(text, 3), full.Find(text, 3)) << pattern << " on " << text;
        // And as the first text a fresh copy sees.
        EXPECT_EQ(Regex::Deferred(pattern).FindAllSubmatch(text), full.FindAllSubmatch(text))
            << pattern << " first on " << text;
        // A searcher over the text finds from every position what a search
        // from that position finds, though it chose its program once.
        const Regex::Searcher search(cut, text);
        for (size_t pos = 0; pos <= text.size() + 1; ++pos) {
          EXPECT_EQ(search.FindSubmatch(pos), full.FindSubmatch(text, pos))
              << pattern << " on " << text << " at " << pos;
          // And matches the rest of the text from there as a text of its own.
          const bool rest = pos <= text.size() && full.Match(std::string_view(text).substr(pos));
          EXPECT_EQ(search.MatchFrom(pos), rest) << pattern << " on " << text << " from " << pos;
        }
      }
      cut = Regex::Deferred(pattern);
    }
  }
}

TEST(RegexDeathTest, DeferredStopsOnFirstUseOfABadPattern) {
  Regex bad = Regex::Deferred("a[");
  EXPECT_EQ(bad.pattern(), "a[");
  EXPECT_DEATH(bad.Match("a"), "built-in pattern \"a\\[\" does not compile");
}

}  // namespace
}  // namespace base

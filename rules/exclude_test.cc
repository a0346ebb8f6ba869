// A rule's exclusions answer in one search of their join exactly what
// trying each of them in turn answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "rules/internal/rulefile.h"
#include "styles/styles.h"

namespace rules {
namespace {

bool eachInTurn(const excluder& ex, std::string_view text) {
  return std::any_of(ex.patterns.begin(), ex.patterns.end(), [&](const base::Regex& re) { return re.Match(text); });
}

excluder build(std::vector<std::string> excludes, bool ignoreCase = false) {
  ruleFile f;
  f.ID = "tovrel.test.exclude";
  f.IgnoreCase = ignoreCase;
  f.Exclude = std::move(excludes);
  base::Result<excluder> ex = compileExcludes(f);
  EXPECT_TRUE(ex.ok()) << ex.error().message();
  return ex.ok() ? std::move(ex).value() : excluder{};
}

TEST(ExcludeTest, JoinKeepsEachPatternsFlagsAnchorsAndGroups) {
  struct row {
    std::vector<std::string> excludes;
    bool ignoreCase;
    std::string text;
    bool want;
  };
  const row rows[] = {
      // A flag set inside one pattern stays in it.
      {{"(?i)abc", "XYZ"}, false, "ABC", true},
      {{"(?i)abc", "XYZ"}, false, "xyz", false},
      {{"(?i)abc", "XYZ"}, true, "xyz", true},
      // Anchors keep meaning the ends of the whole text.
      {{"^So\\b", "ly$"}, false, "And So on", false},
      {{"^So\\b", "ly$"}, false, "So far", true},
      {{"^So\\b", "ly$"}, false, "only here", false},
      {{"^So\\b", "ly$"}, false, "Generally", true},
      // A pattern of alternatives stays whole.
      {{"a|b", "^c$"}, false, "xcx", false},
      {{"a|b", "^c$"}, false, "xbx", true},
      // Two patterns naming the same group do not join; each is tried.
      {{"(?P<w>first)", "(?P<w>second)"}, false, "the second one", true},
      {{"(?P<w>first)", "(?P<w>second)"}, false, "the third one", false},
      {{"only"}, false, "only", true},
      {{}, false, "anything", false},
  };
  for (const row& r : rows) {
    const excluder ex = build(r.excludes, r.ignoreCase);
    EXPECT_EQ(ex.excluded(r.text), r.want) << r.text;
    EXPECT_EQ(eachInTurn(ex, r.text), r.want) << r.text;
  }
}

// Every built-in file's exclusions, over texts made of the words and marks
// they name and of a few others.
TEST(ExcludeTest, BuiltInJoinsAgreeWithEachPattern) {
  int files = 0, reached = 0;
  for (const char* folder : {"tovrel", "cmos"}) {
    std::optional<std::vector<base::EmbeddedEntry>> entries = styles::FS().List(folder);
    ASSERT_TRUE(entries);
    for (const base::EmbeddedEntry& e : *entries) {
      std::optional<std::string_view> bytes = styles::FS().Read(std::string(folder) + "/" + std::string(e.name));
      ASSERT_TRUE(bytes) << e.name;
      base::Result<ruleFile> f = parseRuleFile(*bytes);
      ASSERT_TRUE(f.ok()) << e.name;
      if (f->Exclude.size() < 2) continue;
      ++files;
      base::Result<excluder> ex = compileExcludes(*f);
      ASSERT_TRUE(ex.ok()) << e.name;
      // The pieces: every run of letters in the patterns, in its own case
      // and capitalized, every mark they hold, and some numbers.
      std::set<std::string> pieces = {" ", ", ", "'s", "\u2019", "\u2013", "1", "12", "555", "1234", "2024",
                                      "ly", "ed", "The", "x"};
      for (const std::string& p : f->Exclude) {
        std::string word;
        auto endWord = [&] {
          if (!word.empty()) {
            pieces.insert(word);
            std::string cap = word;
            cap[0] = static_cast<char>(cap[0] & ~0x20);
            pieces.insert(cap);
          }
          word.clear();
        };
        for (size_t i = 0; i < p.size(); ++i) {
          const char c = p[i];
          if (c == '\\') {  // an escape such as "\b" names no letter
            endWord();
            ++i;
            continue;
          }
          if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            word.push_back(c);
            continue;
          }
          endWord();
          if (c > ' ' && c < 0x7f) pieces.insert(std::string(1, c));
        }
        endWord();
      }
      const std::vector<std::string> list(pieces.begin(), pieces.end());
      unsigned seed = 11;
      int excluded = 0;
      for (int round = 0; round < 3000; ++round) {
        std::string text;
        seed = seed * 1103515245u + 12345u;
        const int n = 1 + static_cast<int>((seed >> 16) % 5);
        for (int k = 0; k < n; ++k) {
          seed = seed * 1103515245u + 12345u;
          if (k > 0 && (seed >> 28) % 2 == 0) text += ' ';
          text += list[(seed >> 16) % list.size()];
        }
        const bool want = eachInTurn(*ex, text);
        excluded += want;
        ASSERT_EQ(ex->excluded(text), want) << e.name << ": " << text;
      }
      reached += excluded > 0;
    }
  }
  // The texts reach the patterns of most files.
  EXPECT_GT(files, 10);
  EXPECT_GE(reached * 5, files * 4) << reached << " of " << files;
}

}  // namespace
}  // namespace rules

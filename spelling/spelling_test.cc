#include "spelling/spelling.h"

#include <gtest/gtest.h>

#include <string>

#include "base/gzip.h"

namespace spelling {
namespace {

WordList small() {
  return WordList::FromText(
      "kubelet\ndeploy\nstop\ncarry\nbaby\nquick\nkind\nbake\nray\nlike\nhappy\ndon't\no'clock\nx\n"
      "  spaced  \n\nlet\n");
}

TEST(WordListTest, BuiltinHoldsEveryLineOfItsFile) {
  std::optional<std::string_view> gz = Data().Read("words.txt.gz");
  ASSERT_TRUE(gz);
  base::Result<std::string> text = base::Gunzip(*gz);
  ASSERT_TRUE(text.ok()) << text.error().message();
  size_t lines = 0;
  for (char c : *text) lines += c == '\n';
  // A damaged or truncated list would question every word of a chapter
  // without any other sign; the count says so here.
  EXPECT_EQ(WordList::Builtin().size(), lines);
  EXPECT_GT(lines, 200000u);
  EXPECT_EQ(&WordList::Builtin(), &WordList::Builtin());
}

TEST(WordListTest, DamagedDataIsAnError) {
  EXPECT_FALSE(WordList::FromGzip("not gzip").ok());
  EXPECT_EQ(WordList().size(), 0u);
  EXPECT_TRUE(WordList().Suspect("word"));
}

TEST(WordListTest, LinesAreTrimmedAndSurviveMoves) {
  WordList l = small();
  WordList moved = std::move(l);
  EXPECT_TRUE(moved.Has("spaced"));
  EXPECT_TRUE(moved.Has("kubelet"));
  EXPECT_FALSE(moved.Has(""));
  EXPECT_EQ(moved.size(), 16u);
}

TEST(WordListTest, Known) {
  const WordList l = small();
  struct row {
    const char* word;
    bool known;
  };
  const row rows[] = {
      {"kubelet", true},     {"Kubelet", true},     {"KUBELET", true},    {"kubelets", true},
      {"kubelet's", true},   {"kubelets'", true},   {"kubelet\u2019s", true}, {"kubelets\u2019", true},
      {"'kubelet'", true},   {"-kubelet-", true},   {"redeploy", false},  {"stopped", true},
      {"stopping", true},    {"carried", true},     {"babies", true},     {"quickly", true},
      {"kindness", true},    {"baked", true},       {"happily", false},   {"x-ray-like", true},
      {"x-ray-lake", false}, {"ray\u2013like", true}, {"don't", true},    {"don\u2019t", true},
      {"DON\u2019T", true},  {"dont", false},       {"oclock", false},    {"o\u2019clock", true},
      {"let's", true},       {"let\u2019s", true},  {"q", true},          {"", true},
      {"k8s", true},         {"ab\u0663c", true},   {"kubelot", false},   {"bakes", true},
  };
  for (const row& r : rows) EXPECT_EQ(l.Known(r.word), r.known) << r.word;
}

TEST(WordListTest, Suspect) {
  const WordList l = small();
  struct row {
    const char* word;
    bool suspect;
  };
  const row rows[] = {
      {"kubelot", true},      {"kubelot.", true},   {"(kubelot),", true},  {"\u201Ckubelot\u201D", true},
      {"teh", false},         {"zzz", false},       {"Kubelot", false},    {"myFunc", false},
      {"foo.bar", false},     {"foo/bar", false},   {"foo\\bar", false},   {"foo_bar", false},
      {"ab12", false},        {"kubelets", false},  {"redeploy", true},    {"happily", true},
      {"don\u2019t", false},  {"\u00E9bauchx", true}, {"\u0130stanbulx", false},
  };
  for (const row& r : rows) EXPECT_EQ(l.Suspect(r.word), r.suspect) << r.word;
}

// The built-in list: contractions as Word writes them, and plain words.
TEST(WordListTest, BuiltinKnowsOrdinaryEnglish) {
  for (const char* w : {"don\u2019t", "isn\u2019t", "it\u2019s", "kindness", "copyeditor's", "receive",
                        "paragraphs", "well-known", "\u00E9lan"}) {
    EXPECT_FALSE(Suspect(w)) << w;
  }
  for (const char* w : {"recieve", "wrod-cuont", "paragrahp"}) EXPECT_TRUE(Suspect(w)) << w;
}

}  // namespace
}  // namespace spelling

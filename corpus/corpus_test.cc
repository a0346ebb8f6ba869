/*
 * Checks loading, filtering, counting and the derivation of the baseline against expected values
 * that are mostly written out by hand. The load tests put exact bytes into a scratch folder, load
 * them by path and compare the pairs or the error text; most of the others build their pairs in
 * memory. Two tests use a second source of truth: the field walk is held against
 * chapter::NormalizeQuery on generated strings, and the baseline against a committed file. That
 * last test uses relative paths, so it depends on the working directory.
 */
#include "corpus/corpus.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/format.h"
#include "chapter/locate.h"
#include "corpus/internal/testing.h"
#include "corpus/internal/text.h"

namespace corpus {

// googletest finds this by argument-dependent lookup, so it has to stand in Pair's namespace and
// not in the unnamed one below. It prints the two sentences alone: pairs that differ in another
// field, such as Docx, look the same in a failure message.
void PrintTo(const Pair& p, std::ostream* os) { *os << "{" << p.Author << " | " << p.Published << "}"; }

namespace {

using testing::pair;


// A scratch folder per test for corpus files.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep tests that run at the same time apart. remove_all
    // clears what an earlier process with the same id may have left when it ended before TearDown.
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("zoror-corpus-") + std::to_string(getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The result of WriteFile tests true on failure, hence EXPECT_FALSE. The tables below reuse one
  // name for every row, so each call has to replace the content of the one before.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string p = (dir_ / name).string();
    EXPECT_FALSE(base::WriteFile(p, bytes));
    return p;
  }
  // Names a file without creating it, for the missing-file case and for building expected
  // messages.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

using LoadTest = Files;

TEST_F(LoadTest, ReadsBothFormsAndEveryField) {
  const std::string record =
      R"({"author":"A b.","pub":"A c.","docx":3,"pubch":7,"sim":0.5,"product":"P","category":"mechanics",)"
      R"("btype":"body","split":"val","extra":[1,{"x":2}]})";
  // Filled by position, so the values follow the order in which Pair declares its fields. The
  // record's "extra" key has no counterpart here: it shows that an unknown key is skipped even
  // when its value is nested.
  const Pair want{"A b.", "A c.", 3, 7, 0.5, "P", "mechanics", "body", "val"};
  // The same name holds lines in the first round and an array in the other two, so the form must
  // come from the content and not from the extension. The third text puts white space before the
  // bracket.
  for (const std::string& text : {record + "\n", "[" + record + "]", "  \r\n\t[" + record + "]"}) {
    auto got = Load(write("c.json", text));
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(*got, std::vector<Pair>{want}) << text;
  }
  // Keys match without regard to case, as every JSON input of the program.
  auto got = Load(write("c.jsonl", R"({"AUTHOR":"x","Pub":"y"})"));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ((*got)[0].Author, "x");
  EXPECT_EQ((*got)[0].Published, "y");
}

TEST_F(LoadTest, LinesAndElements) {
  struct row {
    std::string name;
    std::string text;
    std::vector<std::string> authors;  // of the pairs loaded
  };
  // Comparing the authors alone shows the number of pairs and their order; an empty string stands
  // for an empty pair.
  const std::vector<row> rows = {
      {"crlf, blank lines and white space around records",
       "\n\n{\"author\":\"a\"}\r\n\n   {\"author\":\"b\"}  \r\n\n", {"a", "b"}},
      {"a null line is an empty pair", "{\"author\":\"a\"}\nnull\n", {"a", ""}},
      {"a null element is an empty pair", "[{\"author\":\"a\"},null]", {"a", ""}},
      {"what follows the array is not read", "[{\"author\":\"a\"}] [{\"author\":\"b\"}] junk", {"a"}},
      {"the last line needs no line ending", "{\"author\":\"a\"}\n{\"author\":\"b\"}", {"a", "b"}},
      {"ill-formed bytes of an array read as U+FFFD", "[{\"author\":\"a\xff\"}]", {"a\xEF\xBF\xBD"}},
      {"ill-formed bytes of a line read as U+FFFD", "{\"author\":\"a\xff\"}", {"a\xEF\xBF\xBD"}},
      {"a repeated key: the last one", "[{\"author\":\"a\",\"author\":\"b\"}]", {"b"}},
  };
  for (const row& r : rows) {
    auto got = Load(write("c", r.text));
    ASSERT_TRUE(got.ok()) << r.name << ": " << got.error().message();
    std::vector<std::string> authors;
    for (const Pair& p : *got) authors.push_back(p.Author);
    EXPECT_EQ(authors, r.authors) << r.name;
  }
}

TEST_F(LoadTest, Errors) {
  struct row {
    std::string name;
    std::string text;
    std::string message;  // %s is the path
  };
  const std::vector<row> rows = {
      {"empty file", "", "reading corpus %s: EOF"},
      {"white space only", " \r\n\t\n", "reading corpus %s: EOF"},
      {"line numbers start at the first record and count blank lines after it",
       "\n\n{}\n\n{\"author\":1}\n", "parsing corpus %s line 3: field \"author\": cannot read a number as a string"},
      {"a field of the wrong type names its field", "{\"docx\":\"3\"}",
       "parsing corpus %s line 1: field \"docx\": cannot read a string as an integer"},
      {"a line that is no object", "{}\n[1]\n", "parsing corpus %s line 2: cannot read an array as an object"},
      {"a byte-order mark makes JSON Lines whose first line fails",
       "\xEF\xBB\xBF{\"author\":\"a\"}\n", "parsing corpus %s line 1: invalid JSON at offset 0"},
      {"an array element of the wrong type names the element", "[{}, {\"sim\":\"x\"}]",
       "parsing corpus %s: element 2: field \"sim\": cannot read a string as a number"},
      {"an array element that is no object", "[{}, 3]", "parsing corpus %s: element 2: cannot read a number as an object"},
      {"an unclosed array", "[{\"author\":\"a\"},", "parsing corpus %s: invalid JSON at offset"},
      {"a list where a sentence belongs", "{\"author\":[\"a\"]}",
       "parsing corpus %s line 1: field \"author\": cannot read an array as a string"},
      {"two records on one line", "{} {}", "parsing corpus %s line 1: invalid JSON at offset 3"},
      {"an empty array", "[]", "corpus %s contains no pairs"},
      {"blank lines with a form feed first", "\f\n\n \n", "corpus %s contains no pairs"},
  };
  for (const row& r : rows) {
    const std::string p = write("c", r.text);
    auto got = Load(p);
    ASSERT_FALSE(got.ok()) << r.name;
    const std::string want = base::Sprintf(r.message, p);
    // Only the start of the message is compared, so a row can stop before a detail such as the
    // offset in an unclosed array.
    EXPECT_EQ(got.error().message().substr(0, want.size()), want) << r.name << ": " << got.error().message();
  }
  auto missing = Load(path("none.jsonl"));
  ASSERT_FALSE(missing.ok());
  // The path appears twice: once from the wording of Load and once from the error of the open call
  // that it wraps.
  EXPECT_EQ(missing.error().message(), base::Sprintf("reading corpus %s: open %s: no such file or directory",
                                                     path("none.jsonl"), path("none.jsonl")));
}

TEST_F(LoadTest, TooLongLineAndDeepNesting) {
  // The second line has 11 bytes before the text and 2 after it, so it is 13 over the limit. The
  // valid first line shows that the number reported is that of the long line.
  std::string longLine = "{\"author\":\"a\"}\n{\"author\":\"" + std::string(kMaxLineBytes, 'x') + "\"}\n";
  auto got = Load(write("long.jsonl", longLine));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(),
            base::Sprintf("reading corpus %s: line 2 is longer than 4194304 bytes", path("long.jsonl")));

  // A line just under the limit is read.
  std::string fits = "{\"author\":\"" + std::string(kMaxLineBytes - 20, 'x') + "\"}";
  ASSERT_TRUE(Load(write("fits.jsonl", fits)).ok());

  // Nesting inside an element is bounded like every other JSON input,
  // without recursion.
  const std::string deep = "[{\"x\":" + std::string(20000, '[') + std::string(20000, ']') + "}]";
  // The brackets balance, so depth is the one thing to object to: 20000 levels against a bound of
  // 10000.
  got = Load(write("deep.json", deep));
  ASSERT_FALSE(got.ok());
  EXPECT_NE(got.error().message().find("element 1: nesting deeper than 10000 levels"), std::string::npos)
      << got.error().message();
}

// Thousands of records, with multi-byte text and long lines across the
// reader's buffer boundaries: the streamed array and the lines agree.
TEST_F(LoadTest, LargeArrayAndLinesAgree) {
  std::string lines, array = "[";
  std::vector<Pair> want;
  for (int i = 0; i < 6000; ++i) {
    Pair p;
    // The run of 0 to 96 letters varies the record length, so record ends and the multi-byte
    // characters fall at shifting offsets.
    p.Author = base::Sprintf("Sentence %d — caf\u00e9 %s.", i, std::string(static_cast<size_t>(i % 97), 'z'));
    p.Published = p.Author + (i % 3 == 0 ? " Edited." : "");
    p.Docx = i % 7;
    p.Product = i % 2 ? "B" : "";
    want.push_back(p);
    const std::string rec = base::Sprintf(R"({"author":%q,"pub":%q,"docx":%d,"product":%q})", p.Author,
                                          p.Published, static_cast<long long>(p.Docx), p.Product);
    // Every fifth line ends in "\r\n", so both endings occur in one file.
    lines += rec + (i % 5 == 0 ? "\r\n" : "\n");
    array += (i ? ",\n" : "") + rec;
  }
  array += "]";
  auto a = Load(write("c.json", array));
  auto l = Load(write("c.jsonl", lines));
  ASSERT_TRUE(a.ok()) << a.error().message();
  ASSERT_TRUE(l.ok()) << l.error().message();
  // Each result is held against `want` and not against the other, so a mistake shared by both
  // forms would still show.
  EXPECT_EQ(*a, want);
  EXPECT_EQ(*l, want);
}

TEST(Select, FiltersExactlyInOrder) {
  const std::vector<Pair> pairs = {
      pair("1", "", 0, "", "mechanics", "val"),
      pair("2", "", 0, "", "voice", "val"),
      pair("3", "", 0, "", "mechanics", "train"),
      pair("4", "", 0, "", "Mechanics", "VAL"),
  };
  // Joining the authors checks membership and order in one string. The fourth pair would turn up
  // in the filtered results if case were ignored.
  auto authors = [](const std::vector<Pair>& ps) {
    std::string s;
    for (const Pair& p : ps) s += p.Author;
    return s;
  };
  EXPECT_EQ(authors(Select(pairs, "", "")), "1234");
  EXPECT_EQ(authors(Select(pairs, "val", "")), "12");
  EXPECT_EQ(authors(Select(pairs, "", "mechanics")), "13");
  EXPECT_EQ(authors(Select(pairs, "val", "mechanics")), "1");
}

TEST(Summarize, CountsAndMeans) {
  // Also shows that the quotients are 0 and not NaN, since a NaN would make the comparison fail.
  EXPECT_EQ(Summarize({}), Stats{});
  const std::vector<Pair> pairs = {
      pair("one two three four five six seven eight nine ten", "one  two three four five six "
                                                                               "seven eight nine ten "),
      pair("a b c d e f g h i j k l m n o p q r s t", "a b c d e f g h i j k l m n o p q r s, t"),
  };
  const Stats s = Summarize(pairs);
  EXPECT_EQ(s.Pairs, 2);
  EXPECT_EQ(s.Changed, 1);  // doubled and trailing spaces are no change; a comma is
  EXPECT_EQ(s.Unchanged, 1);
  EXPECT_EQ(s.ChangedRate, 0.5);
  // 10 words and 20 words; in the second published sentence the comma stays on "s", so its count
  // is 20 as well and both means are 30 / 2.
  EXPECT_EQ(s.AuthorWords, 30);
  EXPECT_EQ(s.PublishedWord, 30);
  EXPECT_EQ(s.MeanAuthorLen, 15);
  EXPECT_EQ(s.MeanPubLen, 15);
  // The no-break space separates words, so the four are "It's", "well-known,", "isn't" and "it?".
  EXPECT_EQ(countFields("It's  well-known,\u00a0isn't it?"), 4);  // punctuation stays on its word
}

// The fast field walk behind Changed and the word counts agrees with the
// normal form every other component compares by.
TEST(Summarize, FieldWalkMatchesNormalizeQuery) {
  // ASCII and Unicode white space, text, and bytes that are not well-formed UTF-8, which must
  // count as text in both readings.
  const std::vector<std::string> pieces = {"a", "b", " ", "  ", "\t", "\r\n", "\u00a0", "\u2003", "\xff", "\xe2\x80",
                                           "\u00e9", ",", "\u3000x"};
  // A fixed seed gives the same strings on every run, so a failure can be repeated. The arithmetic
  // is unsigned and wraps by definition; the shift drops the low bits, which vary least in a
  // generator of this kind.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % pieces.size(); };
  for (int i = 0; i < 5000; ++i) {
    std::string a, b;
    for (int k = 0; k < 6; ++k) a += pieces[next()];
    // Two independent strings seldom have equal normal forms, so every third `b` is `a` plus one
    // piece: added white space must leave the pair unchanged, and added text must not. No piece is
    // empty, so an empty `b` marks the other rounds.
    b = i % 3 == 0 ? a + pieces[next()] : std::string();
    if (b.empty()) {
      for (int k = 0; k < 6; ++k) b += pieces[next()];
    }
    const std::string na = chapter::NormalizeQuery(a), nb = chapter::NormalizeQuery(b);
    EXPECT_EQ(pair(a, b).Changed(), na != nb) << a << " | " << b;
    // The normal form has one space between words and none at the ends, so words are spaces plus
    // one; the empty form needs its own case, or it would count as one word.
    const int64_t fields = na.empty() ? 0 : 1 + static_cast<int64_t>(std::count(na.begin(), na.end(), ' '));
    EXPECT_EQ(countFields(a), fields) << a;
  }
}

TEST(DeriveBaseline, RoundingHalvesAwayFromZeroAndNoNegativeZero) {
  EXPECT_EQ(twoDecimals(0.125), 0.13);
  EXPECT_EQ(twoDecimals(-0.125), -0.13);
  EXPECT_EQ(twoDecimals(0.145), 0.14);  // 0.145 x 100 is just below 14.5
  EXPECT_EQ(twoDecimals(0.2828), 0.28);
  // signbit is needed because -0.0 == 0.0, so EXPECT_EQ could not tell them apart. Here -0.004 x
  // 100 is -0.4, which rounds to -0.
  EXPECT_FALSE(std::signbit(twoDecimals(-0.004)));
  EXPECT_FALSE(std::signbit(twoDecimals(-0.0)));
}

TEST(DeriveBaseline, ToleranceFromTheGroups) {
  // Group "docx-1" grows by a tenth in words, group "docx-2" by three
  // tenths: expected 0.2 overall, s = 0.1414, tolerance 0.28.
  const std::vector<Pair> pairs = {
      pair("a b c d e f g h i j", "a b c d e f g h i j k", 1),
      pair("a b c d e f g h i j", "a b c d e f g h i j k l m", 2),
  };
  voice::Baseline b = DeriveBaseline(pairs);
  ASSERT_EQ(b.size(), 9u);
  // Exact comparison of doubles works because a whole number divided by 100 gives the same double
  // as the two-decimal literal.
  EXPECT_EQ(b["words"], (voice::Band{0.2, 0.28}));
  EXPECT_EQ(b["exclamations"], (voice::Band{0, 0.15}));  // no spread: the floor

  // One product: one group, the floor for every metric, whatever the docx.
  const std::vector<Pair> one = {
      pair("We can't go.", "We cannot go.", 1, "Book"),
      pair("You may go!", "You go.", 2, "Book"),
  };
  // The sentences do change here, but a single group has no spread to measure.
  for (const auto& [metric, band] : DeriveBaseline(one)) EXPECT_EQ(band.Tolerance, 0.15) << metric;
  EXPECT_EQ(group(one[1]), "Book");
  EXPECT_EQ(group(pair("", "", 3)), "docx-3");
  EXPECT_EQ(group(Pair()), "docx-0");
}

// The committed baseline of the small corpus: derived the same, byte for
// byte, and read back with the same bands.
TEST(DeriveBaseline, GoldenFile) {
  // The paths are relative, so the test has to run in the folder that holds testdata, with
  // examples beside that folder.
  auto pairs = Load("../examples/pairs.jsonl");
  ASSERT_TRUE(pairs.ok()) << pairs.error().message();
  // The count is passed to MarshalBaseline as well, so a changed example file stops here with a
  // clearer failure than a difference in bytes.
  ASSERT_EQ(pairs->size(), 15u);
  const voice::Baseline b = DeriveBaseline(*pairs);
  // The bare file name is passed, not the path used to load it, which keeps the location out of
  // the call.
  auto bytes = voice::MarshalBaseline("pairs.jsonl", static_cast<int64_t>(pairs->size()), b);
  ASSERT_TRUE(bytes.ok());
  auto want = base::ReadFile("testdata/pairs-baseline.json");
  ASSERT_TRUE(want.ok());
  EXPECT_EQ(*bytes, *want);
  auto back = voice::ParseBaseline(*want);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(*back, b);
  // Looks for negative zero in the text itself, because the comparison of bands above treats -0
  // and 0 as equal.
  EXPECT_EQ(want->find("-0,"), std::string::npos);
  EXPECT_EQ(want->find("-0\n"), std::string::npos);
}

}  // namespace
}  // namespace corpus

/*
 * Checks the embedded house data through the public readers and, beside them, through the raw tree
 * `FS()`, so a reader that returns other bytes than the tree holds is caught. The first tests fix
 * what the tree contains and parse the profiles and the voice baseline as YAML and JSON. The later
 * ones cover the path rules of `ReadProfile` and the way `Checksum` is built, the latter on small
 * trees made in memory. The tests share only the constant list of profile names and can run in any
 * order.
 */
#include "styles/styles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/jsonparse.h"
#include "base/sha256.h"
#include "base/yaml.h"

namespace styles {
namespace {

// Kept in ascending byte order, because `ProfileNames()` sorts its result and the two vectors are
// compared element by element. A new profile has to be added here at its sorted place.
const std::vector<std::string> kProfiles = {"appendix",    "conversational", "default",
                                            "example-book", "flashcards",    "frontmatter",
                                            "parts",        "preface",       "questions"};

TEST(HouseData, TreeHoldsTheHouseDataOnly) {
  std::vector<std::string> top;
  // The empty path lists the root. Folders get a trailing "/" below, so a file that took a
  // folder's name would not match.
  auto root = FS().List("");
  ASSERT_TRUE(root.has_value());
  for (const base::EmbeddedEntry& e : *root) {
    top.push_back(std::string(e.name) + (e.is_dir ? "/" : ""));
  }
  // The sources and build files beside the data are not embedded.
  EXPECT_EQ(top, (std::vector<std::string>{"cmos/", "profiles/", "tovrel/", "voice-baseline.json",
                                           "word.yml"}));
  EXPECT_TRUE(FS().IsDir("cmos"));
  EXPECT_TRUE(FS().IsDir("tovrel"));
  EXPECT_FALSE(FS().Exists("cmos/.gitkeep"));
}

TEST(HouseData, ProfileNames) { EXPECT_EQ(ProfileNames(), kProfiles); }

// Every built-in profile parses, names itself after its file, sets the
// contractions policy, and switches rules with booleans only.
TEST(HouseData, EveryProfileLoads) {
  for (const std::string& name : kProfiles) {
    SCOPED_TRACE(name);
    base::Result<std::string_view> bytes = ReadProfile(name);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message();
    base::Result<base::yaml::Node> doc = base::yaml::Parse(*bytes);
    ASSERT_TRUE(doc.ok()) << doc.error().message();
    ASSERT_TRUE(doc->IsMapping());
    std::string got;
    // The typed getters return an error that tests true on failure, so `ASSERT_FALSE` here means
    // that the key was there and readable.
    ASSERT_FALSE(base::yaml::GetString(*doc, "name", got));
    EXPECT_EQ(got, name);
    const base::yaml::Node* options = doc->Find("options");
    ASSERT_NE(options, nullptr);
    std::string contractions;
    ASSERT_FALSE(base::yaml::GetString(*options, "contractions", contractions));
    EXPECT_TRUE(std::set<std::string>({"neutral", "expand", "house"}).count(contractions))
        << contractions;
    if (const base::yaml::Node* rules = doc->Find("rules")) {
      ASSERT_TRUE(rules->IsMapping());
      EXPECT_FALSE(rules->members.empty());
      for (const auto& m : rules->members) {
        bool on = false;
        EXPECT_FALSE(base::yaml::AsBool(m.value, on)) << m.key.value;
        // Only the prefix is checked, so group keys such as "tovrel.advice.*" pass as well as full
        // rule ids.
        EXPECT_TRUE(m.key.value.starts_with("tovrel.") || m.key.value.starts_with("cmos."))
            << m.key.value;
      }
    }
  }
}

TEST(HouseData, ProfileContents) {
  struct Case {
    std::string profile;
    std::string rule;
    bool on;
  };
  const Case cases[] = {
      {"default", "tovrel.advice.missing-article", false},
      {"example-book", "tovrel.advice.*", false},
      {"example-book", "cmos.advice.*", false},
      {"example-book", "tovrel.advice.referent", true},
      {"example-book", "tovrel.doc.chapter-furniture", true},
      {"frontmatter", "tovrel.voice.readers-you", false},
      {"preface", "tovrel.acro.tighten", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile + " " + c.rule);
    base::Result<base::yaml::Node> doc = base::yaml::Parse(*ReadProfile(c.profile));
    ASSERT_TRUE(doc.ok());
    // The rule is looked up as a literal key. "tovrel.advice.*" must stand in the profile in just
    // that form; no wildcard is expanded here.
    const base::yaml::Node* v = doc->Find("rules") ? doc->Find("rules")->Find(c.rule) : nullptr;
    ASSERT_NE(v, nullptr);
    // Starts as the opposite of the expected value, so the comparison can pass only if `AsBool`
    // really wrote to it.
    bool on = !c.on;
    ASSERT_FALSE(base::yaml::AsBool(*v, on));
    EXPECT_EQ(on, c.on);
  }
  // "conversational" has no rules key at all.
  base::Result<base::yaml::Node> conv = base::yaml::Parse(*ReadProfile("conversational"));
  ASSERT_TRUE(conv.ok());
  EXPECT_EQ(conv->Find("rules"), nullptr);
}

TEST(HouseData, ReadProfileRefusals) {
  EXPECT_EQ(*ReadProfile("default"), *FS().Read("profiles/default.yml"));
  EXPECT_TRUE(ReadProfile("./default").ok());
  // "../word" becomes "profiles/../word.yml", which cleans to "word.yml". That file exists, so it
  // is the check for the "profiles/" prefix that refuses it, not a failed read. The empty name
  // gives "profiles/.yml", which stays inside the folder but names no file.
  for (std::string_view name : {"nosuch", "", "../word", "../profiles/../word", "../../x", "a/../../word"}) {
    SCOPED_TRACE(name);
    base::Result<std::string_view> r = ReadProfile(name);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().Is(ErrNotExist)) << r.error().message();
  }
  EXPECT_EQ(ReadProfile("nosuch").error().message(),
            "open profiles/nosuch.yml: file does not exist");
}

TEST(HouseData, CatalogAndBaselineAreThere) {
  base::Result<std::string_view> word = ReadWordCatalog();
  ASSERT_TRUE(word.ok());
  EXPECT_EQ(*word, *FS().Read("word.yml"));

  base::Result<std::string_view> bytes = ReadBaseline();
  ASSERT_TRUE(bytes.ok());
  base::Result<base::json::Json> doc = base::json::Parse(*bytes);
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  std::string schema, source;
  int64_t pairs = 0;
  ASSERT_FALSE(base::json::GetString(*doc, "schema", schema));
  ASSERT_FALSE(base::json::GetString(*doc, "source", source));
  ASSERT_FALSE(base::json::GetInt(*doc, "pairs", pairs));
  EXPECT_EQ(schema, "tovrel-zoror/voice-baseline@1");
  EXPECT_FALSE(source.empty());
  EXPECT_EQ(pairs, 949);
  const base::json::Json* metrics = base::json::Find(*doc, "metrics");
  ASSERT_NE(metrics, nullptr);
  ASSERT_TRUE(metrics->is_object());
  std::vector<std::string> keys;
  for (const auto& [k, band] : metrics->items()) {
    keys.push_back(k);
    // Start values that the checks below reject, so a band that leaves either number unset fails.
    // A real expected value of exactly 99 would fail too.
    double expected = 99, tolerance = -1;
    EXPECT_FALSE(base::json::GetDouble(band, "expected", expected)) << k;
    EXPECT_FALSE(base::json::GetDouble(band, "tolerance", tolerance)) << k;
    EXPECT_NE(expected, 99) << k;
    EXPECT_GT(tolerance, 0) << k;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"contractionRate", "exclamations", "hedgePer1k",
                                            "meanSentenceLen", "passiveRate", "questions",
                                            "wePer1k", "words", "youPer1k"}));
  // An expected value may be negative, as here, which is why the loop demands a positive number of
  // the tolerance alone.
  double we = 0;
  ASSERT_FALSE(base::json::GetDouble(*base::json::Find(*metrics, "wePer1k"), "expected", we));
  EXPECT_DOUBLE_EQ(we, -0.33);
}

TEST(HouseData, ChecksumOfTheBuiltInData) {
  std::string sum = Checksum();
  EXPECT_EQ(sum.size(), 16u);
  EXPECT_EQ(sum.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(Checksum(), sum);
  EXPECT_EQ(Checksum(FS()), sum);
}

// The checksum over hand-made trees: any change of a path or of bytes shows,
// empty folders do not.
TEST(HouseData, ChecksumFollowsPathsAndBytes) {
  // Static storage lets the lambda below use the array without capturing it.
  static const std::string_view extraDirs[] = {"x"};
  auto sum = [](std::vector<base::EmbeddedFile> files, bool withDir = false) {
    base::EmbeddedFS fs(files, withDir ? std::span<const std::string_view>(extraDirs)
                                       : std::span<const std::string_view>());
    return Checksum(fs);
  };
  // This local hides the namespace `base` for plain uses of the name, but `base::Sha256` below
  // still compiles, since lookup before "::" ignores variables.
  const std::string base = sum({{"a.yml", "one"}, {"b/c.yml", "two"}});

  // The documented construction: sha256("a.yml" "one" "b/c.yml" "two").
  base::Sha256 h;
  // Path and contents go in with one call here and with two in `Checksum`; the digest depends only
  // on the joined bytes.
  h.Update("a.ymlone");
  h.Update("b/c.ymltwo");
  EXPECT_EQ(base, h.FinishHex().substr(0, 16));

  EXPECT_EQ(sum({{"b/c.yml", "two"}, {"a.yml", "one"}}), base);  // input order is irrelevant
  EXPECT_EQ(sum({{"a.yml", "one"}, {"b/c.yml", "two"}}, true), base);  // folders take no part

  struct Case {
    std::string what;
    std::vector<base::EmbeddedFile> files;
  };
  // In the last case the contents still join to "onetwo", but the hashed stream changes from
  // "a.ymloneb/c.ymltwo" to "a.ymlonb/c.ymletwo", because the second path sits between them. The
  // added file "e" is empty, so its path alone must change the sum.
  const Case changed[] = {
      {"a byte", {{"a.yml", "onE"}, {"b/c.yml", "two"}}},
      {"a path", {{"a.yaml", "one"}, {"b/c.yml", "two"}}},
      {"a folder", {{"a.yml", "one"}, {"d/c.yml", "two"}}},
      {"contents swapped", {{"a.yml", "two"}, {"b/c.yml", "one"}}},
      {"a file added", {{"a.yml", "one"}, {"b/c.yml", "two"}, {"e", ""}}},
      {"a file removed", {{"a.yml", "one"}}},
      {"bytes moved across files", {{"a.yml", "on"}, {"b/c.yml", "etwo"}}},
  };
  for (const Case& c : changed) EXPECT_NE(sum(c.files), base) << c.what;
}

}  // namespace
}  // namespace styles

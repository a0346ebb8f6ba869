/*
 * Pins down how style profiles and per-book decisions are read and applied: which key switches a
 * rule on or off, how YAML is laid over the coded defaults, and how a typed name becomes a file or
 * a built-in profile. Most tests walk a table of rows and print the row's input on failure. Error
 * texts are mostly compared whole, so a reworded message has to be changed here too. Tests that
 * need real files share a fixture that moves the process into its own temporary folder, since
 * relative paths are part of what they check.
 */
#include "rules/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rules {
namespace {

// The "*" stops only at "/", so "cmos.*" spans the later dots and covers
// "cmos.mech.prefix-hyphens", while the longer exact key turns "cmos.mech.thousands-comma" back
// on. "tovrel.words.utilize" stays on because no key matches it: "[st]" rejects "u", and "[^a-r]?"
// takes exactly two characters. The quoted star matches a literal "*" only, so "tovrel.caps.x" is
// on by default.
TEST(EnabledTest, LongestMatchingKeyDecides) {
  Profile p;
  p.Rules = {
      {"tovrel.advice.*", false},
      {"tovrel.advice.referent", true},
      {"cmos.*", false},
      {"cmos.mech.thousands-comma", true},
      {"tovrel.words.[st]*", false},
      {"tovrel.words.[^a-r]?", true},
      {"tovrel.caps.\\*", false},
      {"tovrel.doc.[", false},  // malformed: matches nothing
      {"tovrel.nosuch.rule", false},
  };
  struct row {
    std::string id;
    bool want;
  };
  const row rows[] = {
      {"tovrel.advice.fillers", false},
      {"tovrel.advice.referent", true},
      {"cmos.mech.prefix-hyphens", false},
      {"cmos.mech.thousands-comma", true},
      {"tovrel.words.such-as", false},
      {"tovrel.words.utilize", true},
      {"tovrel.words.sx", true},  // "[^a-r]?" (20 bytes) is longer than "[st]*" (18)
      {"tovrel.words.s", false},  // only "[st]*" matches
      {"tovrel.caps.*", false},
      {"tovrel.caps.x", true},
      {"tovrel.doc.[", false},  // equal to the key
      {"tovrel.doc.x", true},
      {"tovrel.mech.spelling", true},
  };
  for (const row& r : rows) EXPECT_EQ(p.Enabled(r.id), r.want) << r.id;
  // Without a profile there are no keys to consult, so any id is on and any option reads as empty.
  EXPECT_TRUE(Enabled(nullptr, "anything"));
  EXPECT_EQ(Option(nullptr, "contractions"), "");
}

// The result keeps the order of the keys, not of the ids. A malformed pattern is reported like a
// slip, and a repeated key that matches is left out each time.
TEST(UnmatchedRuleKeysTest, IdsPatternsAndSlips) {
  const std::vector<std::string> ids = {"cmos.mech.thousands-comma", "tovrel.words.such-as", "tovrel.words.utilize"};
  const std::vector<std::string> keys = {
      "tovrel.words.such-as",   // an id
      "tovrel.words.such-az",   // a slip
      "tovrel.words.*",         // a pattern that matches
      "cmos.caps.*",            // one that matches nothing
      "tovrel.words.[",         // malformed
      "cmos.mech.thousands-comma",
      "tovrel.words.such-as",   // repeated: matched again
  };
  EXPECT_EQ(UnmatchedRuleKeys(keys, ids),
            (std::vector<std::string>{"tovrel.words.such-az", "cmos.caps.*", "tovrel.words.["}));
  EXPECT_TRUE(UnmatchedRuleKeys({}, ids).empty());
  // With no ids nothing can match, so even a well-formed key comes back.
  EXPECT_EQ(UnmatchedRuleKeys({"a"}, {}), std::vector<std::string>{"a"});
}

// A false result has two meanings that only "ok" tells apart: "a*" on "a/b" is a valid pattern
// that does not match, while "[", a trailing "\" and the class "[]a]" are malformed. In the last,
// a "]" right after "[" does not count as a member of the class.
TEST(PathMatchTest, Table) {
  struct row {
    std::string pattern, name;
    bool want, ok;
  };
  const row rows[] = {
      {"a*", "abc", true, true},      {"a*", "a/b", false, true},  {"a?c", "abc", true, true},
      {"a?c", "a/c", false, true},    {"[a-c]x", "bx", true, true}, {"[^a-c]x", "bx", false, true},
      {"\\[x", "[x", true, true},     {"[", "[", false, false},    {"a\\", "a", false, false},
      {"[]a]", "]", false, false},    {"*x*", "axb", true, true},  {"", "", true, true},
  };
  for (const row& r : rows) {
    // Starts as true, so a row that wants false passes only if pathMatch itself reports the
    // malformed pattern.
    bool ok = true;
    EXPECT_EQ(pathMatch(r.pattern, r.name, ok), r.want) << r.pattern << " " << r.name;
    EXPECT_EQ(ok, r.ok) << r.pattern;
  }
}

// A key without a value acts differently by type: "name:" keeps the default's name, but a null
// "options" empties the map and drops even "contractions: house". An options mapping with entries
// is merged instead, so "acronyms-known" joins the default's entry. An empty string is a value of
// its own and replaces "house".
TEST(ParseProfileTest, DecodesOverTheDefault) {
  struct row {
    const char* name;
    std::string yaml;
    std::string wantName;
    std::map<std::string, bool> wantRules;
    std::map<std::string, std::string> wantOptions;
  };
  const row rows[] = {
      {"empty file", "", "default", {}, {{"contractions", "house"}}},
      {"name without value", "name:\n", "default", {}, {{"contractions", "house"}}},
      {"options keep house", "name: x\noptions:\n  acronyms-known: API, SDK\n", "x", {},
       {{"acronyms-known", "API, SDK"}, {"contractions", "house"}}},
      {"null options drop house", "options: ~\nrules: ~\n", "default", {}, {}},
      {"empty contractions stays empty", "options:\n  contractions: ''\n", "default", {}, {{"contractions", ""}}},
      {"rules and comments", "# c\nrules:\n  \"cmos.*\": false  # off\n  cmos.x.y: true\n", "default",
       {{"cmos.*", false}, {"cmos.x.y", true}}, {{"contractions", "house"}}},
      {"unknown keys ignored", "name: n\nextra: [1, 2]\n", "n", {}, {{"contractions", "house"}}},
  };
  for (const row& r : rows) {
    base::Result<Profile> p = ParseProfile(r.yaml);
    ASSERT_TRUE(p.ok()) << r.name << ": " << p.error().message();
    EXPECT_EQ(p->Name, r.wantName) << r.name;
    EXPECT_EQ(p->Rules, r.wantRules) << r.name;
    EXPECT_EQ(p->Options, r.wantOptions) << r.name;
  }
}

TEST(ParseProfileTest, Refusals) {
  struct row {
    std::string yaml, want;
  };
  const row rows[] = {
      {"name: tight\noptions:\n  contractions: sometimes\n",
       "profile tight: contractions must be neutral, expand, or house (got \"sometimes\")"},
      {"name: a\nname: b\n", "parsing profile: yaml: line 2: mapping key \"name\" already defined at line 1"},
      {"rules:\n  cmos.x.y: yes\n", "parsing profile: yaml: line 2: key \"cmos.x.y\": cannot read \"yes\" as a boolean"},
      {"rules: [a]\n", "parsing profile: yaml: line 1: key \"rules\": cannot read a sequence as a mapping"},
      {"options:\n  k: [a]\n", "parsing profile: yaml: line 2: key \"k\": cannot read a sequence as a string"},
  };
  for (const row& r : rows) {
    base::Result<Profile> p = ParseProfile(r.yaml);
    ASSERT_FALSE(p.ok()) << r.yaml;
    EXPECT_EQ(p.error().message(), r.want);
  }
}

// "tovrel.a" is left out because it is set to true; the other two come back in byte order, not in
// the order written here.
TEST(DisabledRulesTest, SortedFalseKeys) {
  Profile p;
  p.Rules = {{"tovrel.b", false}, {"cmos.*", false}, {"tovrel.a", true}};
  EXPECT_EQ(p.DisabledRules(), (std::vector<std::string>{"cmos.*", "tovrel.b"}));
}

// Runs the test body in a fresh temporary folder, restoring the working
// folder afterwards.
class ProfileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the move below, since TearDown needs the original folder to return to.
    old_ = std::filesystem::current_path();
    // The test's name is part of the folder's name, so tests of this fixture do not share files.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("rules_profile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left, so that old files cannot be
    // taken for this test's.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "sub");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leave the folder before deleting it: some platforms refuse to remove the current working
    // folder.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // The stream is a temporary, closed at the end of the statement, so the text is written out
  // before the next line loads the file. Folders in the path must already exist, which is why
  // SetUp makes "sub".
  static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

  std::filesystem::path old_, dir_;
};

// An empty name gives way to the file's name, and only the last extension is cut:
// "tight.profile.yml" gives "tight.profile".
TEST_F(ProfileFilesTest, FileProfileNames) {
  write("sub/tight.profile.yml", "name: \"\"\noptions:\n  contractions: neutral\n");
  base::Result<Profile> p = LoadProfile("sub/tight.profile.yml");
  ASSERT_TRUE(p.ok()) << p.error().message();
  EXPECT_EQ(p->Name, "tight.profile");
  EXPECT_EQ(p->Option("contractions"), "neutral");

  write("sub\\win.yml", "name: ''\n");  // one file whose name holds a backslash
  p = LoadProfileFile("sub\\win.yml");
  ASSERT_TRUE(p.ok()) << p.error().message();
  // Only "/" separates path elements here, so the backslash stays in the name.
  EXPECT_EQ(p->Name, "sub\\win");

  write("noname.yml", "options: {}\n");
  p = LoadProfile("noname.yml");
  ASSERT_TRUE(p.ok());
  // Leaving "name" out keeps the default's "default", which is not empty, so the file's name is
  // not used.
  EXPECT_EQ(p->Name, "default");
}

TEST_F(ProfileFilesTest, BuiltinByNameAndPathsAsPaths) {
  // A user's file named like a built-in profile is read as that file when
  // the user names it; detection asks for the built-in and gets it.
  write("preface", "name: mine\n");
  base::Result<Profile> mine = LoadProfile("preface");
  ASSERT_TRUE(mine.ok()) << mine.error().message();
  // The bare word counts as a path only because a file of that name now exists in the working
  // folder.
  EXPECT_EQ(mine->Name, "mine");
  base::Result<Profile> builtin = LoadBuiltinProfile("preface");
  ASSERT_TRUE(builtin.ok()) << builtin.error().message();
  EXPECT_NE(builtin->Name, "mine");

  // ".yml" makes it a path even though "preface" is built in.
  base::Result<Profile> missing = LoadProfile("preface.yml");
  ASSERT_FALSE(missing.ok());
  // Only the start is compared, because the rest is the file system's own wording.
  EXPECT_EQ(missing.error().message().rfind("reading profile preface.yml: ", 0), 0u) << missing.error().message();

  for (std::string_view name : {"", "default"}) {
    base::Result<Profile> d = LoadProfile(name);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->Name, "default");
    // DefaultProfile has "house" here, so "expand" shows that the built-in profile was really read
    // and not replaced by the coded fallback.
    EXPECT_EQ(d->Option("contractions"), "expand");
  }

  const std::string want =
      "no built-in profile named \"novel\" (built-in profiles: appendix, conversational, default, example-book, "
      "flashcards, frontmatter, parts, preface, questions); pass a file path to use your own";
  base::Result<Profile> unknown = LoadProfile("novel");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(), want);
  unknown = LoadBuiltinProfile("novel");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(), want);
  // A file called "novel" now exists, which would make LoadProfile read it; LoadBuiltinProfile
  // must still refuse with the same message.
  write("novel", "name: x\n");
  unknown = LoadBuiltinProfile("novel");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(), want);
}

// The suffix test is case-sensitive, so "x.YML" is no path unless such a file exists. The false
// rows therefore rely on the working folder holding no entry of that name.
TEST(LooksLikePathTest, Table) {
  EXPECT_TRUE(looksLikePath("a/b"));
  EXPECT_TRUE(looksLikePath("a\\b"));
  EXPECT_TRUE(looksLikePath("x.yml"));
  EXPECT_TRUE(looksLikePath("x.yaml"));
  EXPECT_FALSE(looksLikePath("x.YML"));
  EXPECT_FALSE(looksLikePath("no-such-profile-here"));
  EXPECT_FALSE(looksLikePath(""));
}

// Each decision comes out under its option name, with "book-" put in front: "data-verb" becomes
// "book-data-verb". A missing "decisions" key and one without a value both give an empty map, not
// an error.
TEST(BookFileTest, Decisions) {
  base::Result<std::map<std::string, std::string>> got = parseBookFile(
      "b/tovrel-book.yml",
      "schema: tovrel-zoror/book@1\ndecisions:\n  data-verb: plural\n  caption-separator: colon\n"
      "  methodology-casing: lowercase\n");
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(*got, (std::map<std::string, std::string>{{"book-caption-separator", "colon"},
                                                      {"book-data-verb", "plural"},
                                                      {"book-methodology-casing", "lowercase"}}));
  for (std::string_view empty : {"schema: tovrel-zoror/book@1\n", "schema: tovrel-zoror/book@1\ndecisions:\n"}) {
    got = parseBookFile("b.yml", empty);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_TRUE(got->empty());
  }
}

// A missing schema is reported as an empty one. Values are case-sensitive, so "Plural" is refused.
// In the row with "zzz" first, the error names "caption-separator", because decisions are examined
// in byte order and not in file order. The repeated "schema" fails as YAML before its value is
// compared.
TEST(BookFileTest, Refusals) {
  struct row {
    std::string yaml, want;
  };
  const row rows[] = {
      {"schema: tovrel-zoror/book@2\n", "p/tovrel-book.yml: schema is \"tovrel-zoror/book@2\", want \"tovrel-zoror/book@1\""},
      {"decisions: {}\n", "p/tovrel-book.yml: schema is \"\", want \"tovrel-zoror/book@1\""},
      {"schema: tovrel-zoror/book@1\ndecisions:\n  data-verb: Plural\n",
       "p/tovrel-book.yml: decision \"data-verb\" must be one of singular, plural, not \"Plural\""},
      {"schema: tovrel-zoror/book@1\ndecisions:\n  oxford-comma: yes\n",
       "p/tovrel-book.yml: unknown decision \"oxford-comma\" (known: caption-separator, data-verb, methodology-casing)"},
      {"schema: tovrel-zoror/book@1\ndecisions:\n  zzz: 1\n  caption-separator: dash\n",
       "p/tovrel-book.yml: decision \"caption-separator\" must be one of endash, colon, not \"dash\""},
      {"schema: a\nschema: b\n", "p/tovrel-book.yml: yaml: line 2: mapping key \"schema\" already defined at line 1"},
  };
  for (const row& r : rows) {
    base::Result<std::map<std::string, std::string>> got = parseBookFile("p/tovrel-book.yml", r.yaml);
    ASSERT_FALSE(got.ok()) << r.yaml;
    EXPECT_EQ(got.error().message(), r.want);
  }
  base::Result<std::map<std::string, std::string>> missing = LoadBookFile("/no/such/dir/tovrel-book.yml");
  ASSERT_FALSE(missing.ok());
  // Looks for the path alone, as the wording around it comes from the file system.
  EXPECT_NE(missing.error().message().find("/no/such/dir/tovrel-book.yml"), std::string::npos);
}

// These are the values ParseProfile starts from, so a change here also shifts the expected options
// in DecodesOverTheDefault.
TEST(DefaultProfileTest, Content) {
  Profile p = DefaultProfile();
  EXPECT_EQ(p.Name, "default");
  EXPECT_TRUE(p.Rules.empty());
  EXPECT_EQ(p.Options, (std::map<std::string, std::string>{{"contractions", "house"}}));
}

}  // namespace
}  // namespace rules

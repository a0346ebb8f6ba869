/*
 * Runs the rules command inside the test process and holds its exit code, standard output and
 * standard error to exact text. The table is taken apart column by column, the JSON is parsed and
 * its key order checked, and the Markdown is compared with strings built from the shared constants
 * below. Profiles come from the built-in names or from small files that a test writes into its
 * scratch folder. Three plain helpers, for the catalogue text, the rule family and line wrapping,
 * are also called directly with made-up input. Within a test, each run replaces the captured
 * output of the run before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/jsonparse.h"
#include "cli/clitest.h"
#include "cli/internal/rules.h"
#include "cli/load.h"
#include "rules/profile.h"
#include "rules/rule.h"
#include "styles/styles.h"

namespace cli {
namespace {

// Compared byte for byte with the start of the Markdown catalogue. It ends in a blank line, so the
// first "## " heading follows directly, even when no rule is listed.
const char kIntro[] =
    "# Tovrel house style rules\n"
    "\n"
    "Every rule `tovrel-zoror` enforces, generated from the rules themselves by\n"
    "`tovrel-prose rules --format md`.\n"
    "\n"
    "Each rule has an identifier you will see in a finding, a severity, and a\n"
    "reference to the section of the house style it comes from. Severity says how\n"
    "much confidence to place in a finding:\n"
    "\n"
    "- **error** \u2014 a house rule with no exceptions.\n"
    "- **warning** \u2014 a rule that holds unless the sentence says otherwise.\n"
    "- **advice** \u2014 a candidate for a human or a model to judge, not an order.\n"
    "\n"
    "Rules marked **autofix** are mechanical enough that `tovrel-prose autofix`\n"
    "applies them without a model. Everything else needs judgement.\n"
    "\n";

// Starts with a blank because the tests put the count in front of it. It fits any count but one: a
// single rule is closed with "1 rule.", which the --id test spells out in full.
const char kClosing[] = " rules. * marks the ones autofix can apply on its own.\n";
const std::string kContractions = "tovrel.voice.contractions";  // a coded rule, always built

// Runs the test in its scratch folder, so files there sit in the working
// folder.
class InFolder {
 public:
  // The old folder is saved in the initialiser, before the body changes it. The working folder
  // belongs to the whole process, so later tests would see the change too.
  explicit InFolder(const std::filesystem::path& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  // Runs on an early return from a failed ASSERT as well, and before the fixture is torn down,
  // since the object is local to the test body.
  ~InFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// Splits at newlines and keeps empty lines, so "a\n\nb\n" gives "a", "" and "b". Text after the
// last newline is dropped: if the command forgot its final newline, the closing line would be
// missing and the checks on ls.back() would fail.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1) {
    out.push_back(s.substr(start, nl - start));
  }
  return out;
}

using RulesCommand = clitest::Captured;

TEST_F(RulesCommand, TableIsAlignedSortedAndCounted) {
  ASSERT_EQ(run({"rules"}), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  std::vector<std::string> ls = lines(out.str());
  // The least a useful table can have is one rule row, the blank line and the closing line. The
  // check also keeps the subtraction below from wrapping round.
  ASSERT_GE(ls.size(), 3u);
  const size_t rows = ls.size() - 2;
  EXPECT_EQ(ls[rows], "");
  EXPECT_EQ(ls.back() + "\n", std::to_string(rows) + kClosing);

  // Every row: the id padded to the longest id, two blanks, the severity in
  // seven columns, the autofix mark, the message.
  size_t width = 0;
  // An id holds no blank, so the first blank in a row ends it. The widest id found here sets the
  // column that the second loop checks, which is why two passes are needed.
  std::vector<std::string> ids;
  for (size_t i = 0; i < rows; ++i) {
    ids.push_back(ls[i].substr(0, ls[i].find(' ')));
    width = std::max(width, ids.back().size());
  }
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  for (size_t i = 0; i < rows; ++i) {
    SCOPED_TRACE(ls[i]);
    // Two blanks, eight characters for the severity and one for the mark put the message at index
    // width + 11. A longer row therefore has at least one character of message, and the indexing
    // below stays in range.
    ASSERT_GT(ls[i].size(), width + 11);
    // The padding shrinks as the id grows: with a width of 30, an id of 20 characters is followed
    // by 12 blanks, and the longest id by 2.
    EXPECT_EQ(ls[i].substr(ids[i].size(), width + 2 - ids[i].size()), std::string(width + 2 - ids[i].size(), ' '));
    // Eight characters are the seven of the severity column and the blank after it, so "error" is
    // followed by three blanks here and "warning" by one.
    const std::string sev = ls[i].substr(width + 2, 8);
    EXPECT_TRUE(sev == "error   " || sev == "warning " || sev == "advice  ") << sev;
    const char mark = ls[i][width + 10];
    EXPECT_TRUE(mark == '*' || mark == ' ');
  }
  // The second blank after "warning" is the autofix column, left empty because this rule cannot be
  // applied mechanically.
  const std::string contractions = base::Sprintf("%-*s  warning  Expand this contraction.",
                                                 static_cast<long long>(width), kContractions);
  EXPECT_NE(std::find(ls.begin(), ls.end(), contractions), ls.end());
  // The default profile switches these off.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "tovrel.doc.chapter-furniture"), 0);

  // --id: only the named rules, the column as wide as the longest of them.
  EXPECT_EQ(run({"rules", "--id", kContractions}), 0);
  EXPECT_EQ(out.str(), kContractions + "  warning  Expand this contraction.\n\n1 rule. * marks the ones autofix can apply on its own.\n");
  // Taken from the listing itself, so the test does not depend on one particular short id. The
  // length check that follows makes sure it differs from the contractions id and that the latter
  // sets the column width.
  const std::string shortest = *std::min_element(
      ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  ASSERT_LT(shortest.size(), kContractions.size());
  // The list has a leading blank, an empty piece and a repeated id. All of that must collapse to
  // two rows, which with the blank line and the closing line makes four.
  EXPECT_EQ(run({"rules", "--id", " " + kContractions + "," + shortest + ",," + shortest}), 0);
  ls = lines(out.str());
  ASSERT_EQ(ls.size(), 4u);
  for (size_t i = 0; i < 2; ++i) {
    // Accepts the two rows in either order. The blank added to the prefix keeps a longer id that
    // merely begins with the shortest one from matching.
    const std::string& id = ls[i].rfind(shortest + " ", 0) == 0 ? shortest : kContractions;
    EXPECT_EQ(ls[i].substr(0, kContractions.size() + 2), id + std::string(kContractions.size() + 2 - id.size(), ' '))
        << ls[i];
    // A character other than a blank right after the two separating blanks shows that the column
    // is no wider than the longer of the two named ids.
    EXPECT_NE(ls[i][kContractions.size() + 2], ' ') << ls[i];
  }
  EXPECT_EQ(ls[3] + "\n", std::string("2") + kClosing);

  // Only commas and blanks: every rule.
  ASSERT_EQ(run({"rules"}), 0);
  const std::string all = out.str();
  EXPECT_EQ(run({"rules", "--id", " , ,"}), 0);
  EXPECT_EQ(out.str(), all);
}

TEST_F(RulesCommand, IdsThatAreNotEnabledAreRefused) {
  // One bad id refuses the whole command, although the contractions rule in the list is enabled.
  // The message names the refused ids once each in byte order, so the capital "T" comes first and
  // the repeated zz.a.b appears once. An id that exists but is switched off is refused like an
  // unknown one.
  EXPECT_EQ(run({"rules", "--id", "zz.a.b, " + kContractions + ",tovrel.doc.chapter-furniture,Tovrel.voice.contractions,zz.a.b"}), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "tovrel-prose: no rule with id Tovrel.voice.contractions, tovrel.doc.chapter-furniture, zz.a.b "
            "is enabled under profile default (--id takes one id or a comma-separated list of exact ids)\n");
  // Exact ids only: a pattern names nothing.
  EXPECT_EQ(run({"rules", "--id", "tovrel.voice.*"}), 2);
}

TEST_F(RulesCommand, JSONListsTheMetadata) {
  // Three ways to ask for JSON must give the same listing. In the last one --json wins over
  // --format=md.
  for (const Args& args : {Args{"rules", "--json"}, Args{"rules", "--format", "json"},
                           Args{"rules", "--format=md", "--json"}}) {
    SCOPED_TRACE(args.back());
    ASSERT_EQ(run(args), 0);
    auto v = base::json::Parse(out.str());
    ASSERT_TRUE(v.ok()) << out.str();
    // rfind with position 0 tests only the start of the text, so this fixes the order of the top
    // keys and the two-space indent.
    EXPECT_EQ(out.str().rfind("{\n  \"schema\": \"tovrel-zoror/rules@1\",\n  \"profile\": \"default\",\n  \"rules\": [\n", 0), 0u);
    const auto& list = (*v)["rules"];
    ASSERT_TRUE(list.is_array());
    ASSERT_FALSE(list.empty());
    // Without this flag the loop would pass even if the contractions rule were missing from the
    // list.
    bool sawContractions = false;
    for (const auto& r : list) {
      std::vector<std::string> keys;
      for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
      // Only the first eight keys and their order are fixed; a rule may carry more keys after
      // them. The size check must come first, or the range below would run past the end.
      ASSERT_GE(keys.size(), 8u);
      EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 8),
                (std::vector<std::string>{"id", "type", "severity", "scope", "autofix", "message", "styleRef", "docs"}));
      if (r["id"] == kContractions) {
        sawContractions = true;
        EXPECT_EQ(r["type"], "policy");
        EXPECT_EQ(r["severity"], "warning");
        EXPECT_EQ(r["scope"], "zoror");
        EXPECT_EQ(r["autofix"], false);
        EXPECT_EQ(r["message"], "Expand this contraction.");
      }
    }
    EXPECT_TRUE(sawContractions);
  }
}

TEST_F(RulesCommand, MarkdownCatalogue) {
  ASSERT_EQ(run({"rules", "--format", "md"}), 0);
  const std::string md = out.str();
  EXPECT_EQ(md.rfind(kIntro, 0), 0u) << md.substr(0, 700);
  EXPECT_NE(md.find("\n## Voice\n\n"), std::string::npos);
  const size_t at = md.find("### `" + kContractions + "`\n\n");
  ASSERT_NE(at, std::string::npos);
  const size_t bullets = md.find("\n\n- Severity: ", at);
  ASSERT_NE(bullets, std::string::npos);
  // Cuts from the blank line before the severity up to the house style bullet, which proves that
  // nothing stands between the two bullets and that no autofix mark follows the severity.
  EXPECT_EQ(md.substr(bullets, md.find("- House style: ", bullets) - bullets),
            "\n\n- Severity: **warning**\n- Applies to: body prose, captions, and info boxes\n");
  // Docs lines are wrapped at 76 bytes.
  for (const std::string& l : lines(md.substr(at, bullets - at))) EXPECT_LE(l.size(), 76u) << l;

  // The rules the profile turns off close it, with exactly one newline.
  auto p = rules::LoadProfile("default");
  ASSERT_TRUE(p.ok());
  std::string tail = "## Rules the default profile turns off\n\n";
  for (const auto& id : p->DisabledRules()) tail += "- `" + id + "`\n";
  // With an empty list the expected tail would be a bare heading and would say nothing about the
  // bullets.
  ASSERT_FALSE(p->DisabledRules().empty());
  EXPECT_EQ(md.substr(md.size() - tail.size()), tail);
}

TEST_F(RulesCommand, MarkdownGroupsFamiliesAndPhrasesScopes) {
  // Severity and style reference are the same for all the made-up rules, so the expected text
  // varies only with id, scope, autofix and docs.
  auto meta = [](std::string id, std::string scope, bool autofix, std::string docs) {
    rules::Meta m;
    m.ID = std::move(id);
    m.Severity = "warning";
    m.Scope = std::move(scope);
    m.Autofix = autofix;
    m.Docs = std::move(docs);
    m.StyleRef = "HS 1";
    return m;
  };
  // The two "words" rules have different prefixes but must share one heading, "Word choice", while
  // "tovrel.x" has too few parts and falls under "other". An empty scope reads the same as
  // "zoror". The uneven blanks and the line break in the first docs text must come out as single
  // blanks.
  const std::vector<rules::Meta> metas = {
      meta("cmos.grammar.a", "all", true, "Docs  of\n a."),
      meta("cmos.words.b", "heading", false, "B."),
      meta("tovrel.words.c", "zoror", false, "C."),
      meta("tovrel.x", "", false, "D."),
  };
  // No switches at all, so the catalogue must end after the last rule, without a section on rules
  // turned off.
  rules::Profile nothingOff;
  nothingOff.Name = "p";
  EXPECT_EQ(rulesMarkdown(metas, nothingOff),
            std::string(kIntro) +
                "## grammar\n\n"
                "### `cmos.grammar.a`\n\nDocs of a.\n\n"
                "- Severity: **warning** \u00b7 **autofix**\n- Applies to: zoror and headings\n- House style: HS 1\n\n"
                "## Word choice\n\n"
                "### `cmos.words.b`\n\nB.\n\n"
                "- Severity: **warning**\n- Applies to: headings\n- House style: HS 1\n\n"
                "### `tovrel.words.c`\n\nC.\n\n"
                "- Severity: **warning**\n- Applies to: body prose, captions, and info boxes\n- House style: HS 1\n\n"
                "## other\n\n"
                "### `tovrel.x`\n\nD.\n\n"
                "- Severity: **warning**\n- Applies to: body prose, captions, and info boxes\n- House style: HS 1\n");

  rules::Profile someOff = nothingOff;
  // Only the switches set to false are listed, so cmos.words.b is left out. The others appear as
  // written, patterns included, and in byte order: a.b.c comes before tovrel.words.* although it
  // is given last.
  someOff.Rules = {{"tovrel.words.*", false}, {"cmos.words.b", true}, {"a.b.c", false}};
  EXPECT_EQ(rulesMarkdown({}, someOff),
            std::string(kIntro) + "## Rules the p profile turns off\n\n- `a.b.c`\n- `tovrel.words.*`\n");
}

TEST(RuleFamily, SecondPartOfThreeOrMore) {
  // The family is the text between the first and second dot, so "cmos.mech.a.b" gives "mech". With
  // fewer than two dots it is "other", but "a..b" does have a middle part, an empty one, and gives
  // "".
  const struct {
    const char *id, *family;
  } cases[] = {{"tovrel.words.such-as", "words"}, {"cmos.mech.a.b", "mech"}, {"tovrel.x", "other"},
               {"plain", "other"}, {"a..b", ""}, {"", "other"}};
  for (const auto& c : cases) EXPECT_EQ(ruleFamily(c.id), c.family) << c.id;
}

TEST(WrapText, ReflowsAtTheWidth) {
  const std::string longWord(80, 'x');
  // At width 7 "aaa bbb" fits, as 3 + 1 + 3 = 7; at width 6 it breaks. The accented letters take
  // two bytes each in UTF-8, so 6 + 1 + 4 = 11 bytes exceed 9 although there are only six
  // characters. The result has no newline at its end, and blank text gives an empty string.
  const struct {
    std::string text;
    size_t width;
    std::string want;
  } cases[] = {
      {"", 76, ""},
      {"  \n\t ", 76, ""},
      {"one  two\nthree ", 76, "one two three"},
      {"aaa bbb ccc", 7, "aaa bbb\nccc"},  // 7 fits exactly
      {"aaa bbb ccc", 6, "aaa\nbbb\nccc"},
      {"a " + longWord + " b", 76, "a\n" + longWord + "\nb"},  // a long word stands alone
      {longWord, 76, longWord},
      {"\u00e9\u00e9\u00e9 \u00e9\u00e9", 9, "\u00e9\u00e9\u00e9\n\u00e9\u00e9"},  // bytes, not code points
  };
  for (const auto& c : cases) EXPECT_EQ(wrapText(c.text, c.width), c.want) << c.text;
}

TEST_F(RulesCommand, FlagAndFormatErrors) {
  const struct {
    Args args;
    // Empty where the flag parser does the refusing; the test then looks only for the usage
    // heading.
    std::string err;  // the start of what standard error says
  } cases[] = {
      {{"rules", "--format", "yaml"}, "tovrel-prose: --format must be table, json, or md (got \"yaml\")\n"},
      {{"rules", "--format", "JSON", "--json"}, "tovrel-prose: --format must be table, json, or md (got \"JSON\")\n"},
      {{"rules", "--verbose"}, ""},
      {{"rules", "-o"}, ""},  // a last "-o" is left to the parser, which refuses it
      {{"rules", "--o=x"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(run(c.args), 2);
    EXPECT_EQ(out.str(), "");
    if (!c.err.empty()) {
      EXPECT_EQ(err.str(), c.err);
    } else {
      EXPECT_NE(err.str().find("Usage of tovrel-prose rules:"), std::string::npos) << err.str();
    }
  }
  // --fail-on is accepted and does nothing.
  EXPECT_EQ(run({"rules", "--fail-on", "whatever", "--id", kContractions}), 0);
}

TEST_F(RulesCommand, ProfilesByNameAndPath) {
  std::string names;
  // Built from the live list, so adding a built-in profile does not break the expected message.
  for (const auto& n : styles::ProfileNames()) names += (names.empty() ? "" : ", ") + n;
  EXPECT_EQ(run({"rules", "--profile", "nope"}), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "tovrel-prose: no built-in profile named \"nope\" (built-in profiles: " + names +
                           "); pass a file path to use your own\n");

  const std::string missing = path("missing.yml");
  EXPECT_EQ(run({"rules", "--profile", missing}), 2);
  // Only the start is compared, because the reason that follows depends on the system.
  EXPECT_EQ(err.str().rfind("tovrel-prose: reading profile " + missing + ": ", 0), 0u) << err.str();

  // A profile file: its name, its policy, its switches.
  const std::string mine = write("mine.yml",
                                 "name: mine\n"
                                 "rules:\n"
                                 "  \"tovrel.voice.*\": false\n"
                                 "  \"tovrel.voice.contractions\": true\n"
                                 "options:\n"
                                 "  contractions: house\n");
  ASSERT_EQ(run({"rules", "--profile", mine}), 0) << err.str();
  EXPECT_EQ(out.str().find("tovrel.voice.hedging"), std::string::npos);
  EXPECT_NE(out.str().find("  advice   House voice uses contractions; consider contracting this.\n"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(run({"rules", "--profile", mine, "--json", "--id", kContractions}), 0);
  EXPECT_NE(out.str().find("\"profile\": \"mine\""), std::string::npos);
  EXPECT_EQ(run({"rules", "--profile", mine, "--id", "tovrel.voice.hedging"}), 2);
  // The message uses the name given inside the file, not the path of the file.
  EXPECT_EQ(err.str(), "tovrel-prose: no rule with id tovrel.voice.hedging is enabled under profile mine "
                       "(--id takes one id or a comma-separated list of exact ids)\n");

  // A profile that enables nothing: an empty listing, "rules" null.
  const std::string none = write("none.yml", "name: none\nrules:\n  \"*\": false\n");
  EXPECT_EQ(run({"rules", "--profile", none}), 0);
  EXPECT_EQ(out.str(), std::string("\n0") + kClosing);
  EXPECT_EQ(run({"rules", "--profile", none, "--json"}), 0);
  EXPECT_EQ(out.str(), "{\n  \"schema\": \"tovrel-zoror/rules@1\",\n  \"profile\": \"none\",\n  \"rules\": null\n}\n");
  EXPECT_EQ(run({"rules", "--profile", none, "--format", "md"}), 0);
  EXPECT_EQ(out.str(), std::string(kIntro) + "## Rules the none profile turns off\n\n- `*`\n");
}

TEST_F(RulesCommand, AutoNeverReadsAProfileFromTheWorkingFolder) {
  // The reference output has to be taken before the files below exist. Each of them turns off all
  // rules, so reading one by mistake would show up at once as another profile name and a null
  // list.
  ASSERT_EQ(run({"rules", "--json"}), 0);
  const std::string builtin = out.str();
  InFolder in(dir());
  write("default", "name: impostor\nrules:\n  \"*\": false\n");
  write("preface", "name: impostor\nrules:\n  \"*\": false\n");
  EXPECT_EQ(run({"rules", "--json"}), 0);
  EXPECT_EQ(out.str(), builtin);
  EXPECT_EQ(run({"rules", "--profile", "auto", "--json"}), 0);
  EXPECT_EQ(out.str(), builtin);
  // A name the user types that names a file is read as that file.
  EXPECT_EQ(run({"rules", "--profile", "preface", "--json"}), 0);
  EXPECT_NE(out.str().find("\"profile\": \"impostor\",\n  \"rules\": null"), std::string::npos) << out.str();
}

TEST_F(RulesCommand, ReportFile) {
  ASSERT_EQ(run({"rules", "--json"}), 0);
  const std::string want = out.str();
  const std::string file = path("rules.json");
  EXPECT_EQ(run({"rules", "-o", path("first.json"), "--json", "-o", file}), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(read(file), want);
  // The helper returns "<missing>" for a file that does not exist, so the earlier -o must not even
  // create its file.
  EXPECT_EQ(read(path("first.json")), "<missing>");  // the last -o wins
  // A refused run still leaves the (empty) report file; the message stays on
  // standard error.
  EXPECT_EQ(run({"rules", "-o=" + file, "--format", "x"}), 2);
  EXPECT_EQ(read(file), "");
  EXPECT_NE(err.str(), "");
}

// The sentence-analysis rules join every set the profile builds, each
// only where the profile enables it.
TEST_F(RulesCommand, ListsTheAdvisoryRulesTheProfileEnables) {
  // Kept in byte order, because the ids are compared with the table rows in the order they are
  // printed.
  const std::vector<std::string> ten = {
      "tovrel.advice.clause-count",    "tovrel.advice.comma-splice", "tovrel.advice.fillers",
      "tovrel.advice.heading-siblings", "tovrel.advice.inline-list", "tovrel.advice.missing-article",
      "tovrel.advice.passive",         "tovrel.advice.referent",     "tovrel.advice.serial-comma",
      "tovrel.advice.which-that"};
  auto listed = [&](const std::vector<std::string>& args) {
    // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and cannot be used
    // in a lambda that returns one.
    EXPECT_EQ(run(args), 0) << err.str();
    std::vector<std::string> ids;
    for (const std::string& l : lines(out.str())) {
      if (l.rfind("tovrel.advice.", 0) == 0) ids.push_back(l.substr(0, l.find(' ')));
    }
    return ids;
  };
  const std::string all = write("all.yml", "name: all\nrules:\n  \"tovrel.advice.*\": true\n");
  EXPECT_EQ(listed({"rules", "--profile", all}), ten);
  // The default profile turns the missing-article check off.
  std::vector<std::string> nine = ten;
  // erase needs a valid position, so the id must stay spelled exactly as in the list above.
  nine.erase(std::find(nine.begin(), nine.end(), "tovrel.advice.missing-article"));
  EXPECT_EQ(listed({"rules"}), nine);
  const std::string one = write("one.yml",
                                "name: one\nrules:\n  \"tovrel.advice.*\": false\n"
                                "  \"tovrel.advice.referent\": true\n");
  EXPECT_EQ(listed({"rules", "--profile", one}), std::vector<std::string>{"tovrel.advice.referent"});
  // With a single id selected, the type and scope found in the output can belong to no other rule.
  EXPECT_EQ(run({"rules", "--profile", all, "--json", "--id", "tovrel.advice.heading-siblings"}), 0);
  EXPECT_NE(out.str().find("\"type\": \"advisory\""), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"scope\": \"heading\""), std::string::npos) << out.str();
}

}  // namespace
}  // namespace cli

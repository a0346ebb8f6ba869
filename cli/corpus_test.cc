/*
 * Runs the corpus command as a user would, through its arguments, and compares exit codes,
 * standard output, standard error and written files. Every test starts with its own copy of the
 * example pairs, and the small corpora for edge cases are written by the tests that need them.
 * Many expectations are whole texts, so a change to the wording, the spacing or the example pairs
 * shows up here. Exit code 2 stands for a refused command line and 3 for a corpus that cannot be
 * read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/jsonparse.h"
#include "cli/clitest.h"

namespace cli {
namespace {

// Fifteen pairs from two books: changed and unchanged ones, categories,
// splits, and a few sentences the house rules fix.
const std::string kPairs = "../examples/pairs.jsonl";
// The full expected output of baseline for these pairs, compared as one string and not field by
// field.
const std::string kPairsBaseline = "../corpus/testdata/pairs-baseline.json";

// Adds a private copy of the pairs to the capturing fixture. Since the tests work on the copy, one
// that tries to write over its corpus cannot harm the example file.
class Corpus : public clitest::Captured {
 protected:
  void SetUp() override {
    // An override replaces the base method, so without this call Captured would never be set up.
    Captured::SetUp();
    pairs = copy(kPairs, "pairs.jsonl");
  }
  // `p` spelled another way: through a subfolder and "..".
  std::string respelled(const std::string& p) {
    // The folder has to exist, because a path through a missing folder does not resolve on POSIX
    // even when ".." follows. Only the file name of `p` is kept, so `p` must lie directly in the
    // test's folder: "pairs.jsonl" there becomes "sub/../pairs.jsonl".
    std::filesystem::create_directories(path("sub"));
    return (std::filesystem::path(path("sub")) / ".." / std::filesystem::path(p).filename()).string();
  }
  std::string pairs;
};

TEST_F(Corpus, Subcommands) {
  EXPECT_EQ(run({"corpus"}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: corpus needs a subcommand: stats, baseline, score, or calibrate\n");
  EXPECT_EQ(run({"corpus", "--json", "stats"}), 2);  // a flag before the name is taken for it
  EXPECT_EQ(err.str(),
            "tovrel-prose: unknown corpus subcommand \"--json\": expected stats, baseline, score, or calibrate\n");
  // Once the subcommand is known, its own flag set reports the error, so the usage text names
  // "corpus stats".
  EXPECT_EQ(run({"corpus", "stats", "--bogus"}), 2);
  EXPECT_NE(err.str().find("Usage of tovrel-prose corpus stats:"), std::string::npos) << err.str();
  // The corpus is named here, so the message must end without the hint about --corpus. The
  // comparison of the whole text checks that.
  EXPECT_EQ(run({"corpus", "stats", "--corpus", path("none.jsonl")}), 3);
  EXPECT_EQ(err.str(), "tovrel-prose: reading corpus " + path("none.jsonl") + ": open " + path("none.jsonl") +
                           ": no such file or directory\n");
}

TEST_F(Corpus, Stats) {
  // The figures follow from the pairs: 11 of 15 is 73%, and 93 and 90 words over 15 pairs give 6.2
  // and 6.0. The categories add up to 14 because one pair has none and is not listed.
  EXPECT_EQ(run({"corpus", "stats", "--corpus", pairs}), 0);
  EXPECT_EQ(out.str(),
            "pairs.jsonl\n"
            "\n"
            "  aligned pairs        15\n"
            "  edited by the editor 11 (73%)\n"
            "  published unchanged  4\n"
            "  mean sentence length 6.2 words author, 6.0 words published\n"
            "  books                2\n"
            "  held-out pairs       3 (the only ones that can fairly score the fine-tuned model)\n"
            "\n"
            "  edits by category, as the human editor made them:\n"
            "    concision       4\n"
            "    mechanics       7\n"
            "    voice           3\n");
  // The same numbers unrounded. A whole mean is written as 6 in JSON where the text form prints
  // 6.0.
  EXPECT_EQ(run({"corpus", "stats", "--corpus", pairs, "--json"}), 0);
  EXPECT_EQ(out.str(),
            "{\n  \"pairs\": 15,\n  \"changed\": 11,\n  \"unchanged\": 4,\n  \"changedRate\": 0.7333333333333333,\n"
            "  \"authorWords\": 93,\n  \"publishedWords\": 90,\n  \"meanAuthorSentenceLen\": 6.2,\n"
            "  \"meanPublishedSentenceLen\": 6\n}\n");

  // Without products, categories or splits: the four lines alone. Upper
  // case sorts first.
  const std::string plain = write("plain.jsonl", "{\"author\":\"a b\",\"pub\":\"a b\"}\n");
  // One unchanged pair gives a rate of 0%, and the report stops after the mean length, without an
  // empty breakdown.
  EXPECT_EQ(run({"corpus", "stats", "--corpus", plain}), 0);
  EXPECT_EQ(out.str(),
            "plain.jsonl\n\n  aligned pairs        1\n  edited by the editor 0 (0%)\n  published unchanged  1\n"
            "  mean sentence length 2.0 words author, 2.0 words published\n");
  // Names that differ only in case are separate categories. These lines carry no sentences at all
  // and still load.
  const std::string cats = write("cats.jsonl", "{\"category\":\"b\"}\n{\"category\":\"B\"}\n{\"category\":\"b\"}\n");
  EXPECT_EQ(run({"corpus", "stats", "--corpus", cats}), 0);
  EXPECT_NE(out.str().find("    B               1\n    b               2\n"), std::string::npos) << out.str();
}

TEST_F(Corpus, ReportFileWhereverItStands) {
  const std::string rep = path("stats.txt");
  // The redirection stands before the subcommand's name here and after its flags in the second
  // run, which also uses the "-o=" spelling.
  EXPECT_EQ(run({"corpus", "-o", rep, "stats", "--corpus", pairs}), 0);
  EXPECT_EQ(out.str(), "");
  // Searching backwards from position 0 can match only at the start, so this checks how the file
  // begins.
  EXPECT_EQ(read(rep).rfind("pairs.jsonl\n\n  aligned pairs        15\n", 0), 0u) << read(rep);
  // The second run writes to the same file, and the check below finds the JSON at its start, so
  // the earlier report was replaced and not appended to.
  EXPECT_EQ(run({"corpus", "stats", "--corpus", pairs, "-o=" + rep, "--json"}), 0);
  EXPECT_EQ(read(rep).rfind("{\n  \"pairs\": 15,", 0), 0u);
}

TEST_F(Corpus, Baseline) {
  const std::string want = read(kPairsBaseline);
  // The three ways out, standard output, "-o" and "--o", must give identical bytes. For the two
  // files, standard output must also stay empty.
  EXPECT_EQ(run({"corpus", "baseline", "--corpus", pairs}), 0);
  EXPECT_EQ(out.str(), want);

  // "-o" is the report redirection; "--o" the subcommand's own file.
  const std::string viaReport = path("a.json"), direct = path("b.json");
  EXPECT_EQ(run({"corpus", "baseline", "--corpus", pairs, "-o", viaReport}), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(read(viaReport), want);
  EXPECT_EQ(run({"corpus", "baseline", "--corpus", pairs, "--o", direct}), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(read(direct), want);

  // The default corpus is a path in the working folder, named when missing.
  EXPECT_EQ(run({"corpus", "baseline"}), 3);
  EXPECT_EQ(err.str(),
            "tovrel-prose: reading corpus tools/tovrel-zoror/reference/corpus/corpus.jsonl: open "
            "tools/tovrel-zoror/reference/corpus/corpus.jsonl: no such file or directory (name the corpus file "
            "with --corpus)\n");
}

// No output may replace the corpus, however spelled, nor the other output.
TEST_F(Corpus, RefusesOutputOverTheCorpus) {
  const std::string original = read(pairs);
  const std::string refused =
      "tovrel-prose: the output file must not be the input file; the original is never modified\n";
  // In every run at least one of the two paths is respelled, so comparing the strings would not
  // notice the clash. The runs cover all four subcommands, and baseline with both of its outputs.
  const std::vector<Args> runs = {
      {"corpus", "stats", "--corpus", pairs, "-o", respelled(pairs)},
      {"corpus", "-o=" + respelled(pairs), "score", "--corpus", pairs},
      {"corpus", "calibrate", "--corpus", respelled(pairs), "-o", pairs},
      {"corpus", "baseline", "--corpus", pairs, "-o", respelled(pairs)},
      {"corpus", "baseline", "--corpus", pairs, "--o", respelled(pairs)},
  };
  for (const Args& args : runs) {
    EXPECT_EQ(run(args), 2) << args[1];
    EXPECT_EQ(err.str(), refused);
  }
  // Neither output exists yet, so the clash has to be found from the paths alone.
  EXPECT_EQ(run({"corpus", "baseline", "--corpus", pairs, "--o", path("b.json"), "-o", respelled(path("b.json"))}),
            2);
  EXPECT_NE(err.str().find("the output files must not be the same file"), std::string::npos) << err.str();
  // The refusals must come before any file is opened for writing: the corpus keeps its content,
  // and the output that was named twice was never created.
  EXPECT_EQ(read(pairs), original);
  EXPECT_FALSE(std::filesystem::exists(path("b.json")));
}

TEST_F(Corpus, Score) {
  // --fail-on comes with the common flags, so score accepts it, and the exit code is still 0. In
  // the report, 4 tried and 11 left alone make 15 pairs, the 4 tried split into 2 closer and 2
  // further, and the category rows sum to 15 only with the blank one.
  EXPECT_EQ(run({"corpus", "score", "--corpus", pairs, "--fail-on", "anything"}), 0);
  EXPECT_EQ(out.str(),
            "Scoring the house-style rules (profile default) against 15 pairs from pairs.jsonl.\n"
            "\n"
            "  proposed an edit for   4 pairs\n"
            "  left unchanged         11 pairs\n"
            "  matched the published  4 pairs exactly\n"
            "  moved closer to it     2 pairs\n"
            "  moved further from it  2 pairs\n"
            "  word overlap with the published text  0.7449 before, 0.7458 after\n"
            "\n"
            "By the kind of edit the human editor made:\n"
            "  category      pairs    tried   better    worse\n"
            "                    1        0        0        0\n"
            "  concision         4        1        1        0\n"
            "  mechanics         7        3        1        2\n"
            "  voice             3        0        0        0\n"
            "\n"
            "Edits by rule:\n"
            "  cmos.mech.unit-plural                 1\n"
            "  cmos.words.utilize                    2\n"
            "  tovrel.mech.unit-space                1\n"
            "\n"
            "The rules alone are the mechanical floor of the house style: a language model has to beat this to be "
            "worth its cost.\n"
            "\n"
            "Read \"moved further\" with care. The measure is word overlap with the published sentence, and it "
            "counts \"However\" and \"However,\" as different words \u2014 so adding a comma, or putting a space in "
            "\"32GB\", scores as a move away unless the editor happened to make the same change in the same "
            "sentence. For punctuation and spacing rules use `corpus calibrate` instead: it asks whether editors "
            "made the change, which is the question that matters.\n");

  // The two filters narrow together: of 4 concision pairs and 3 held-out pairs, 2 are both.
  EXPECT_EQ(run({"corpus", "score", "--corpus", pairs, "--split", "val", "--category", "concision"}), 0);
  EXPECT_EQ(out.str().rfind("Scoring the house-style rules (profile default) against 2 pairs from pairs.jsonl, val "
                            "split, concision edits only.\n",
                            0),
            0u)
      << out.str();

  // No rule fires on the 3 voice pairs, so "byRule" is left out of the document and not written
  // empty.
  EXPECT_EQ(run({"corpus", "score", "--corpus", pairs, "--json", "--category", "voice"}), 0);
  auto v = base::json::Parse(out.str());
  ASSERT_TRUE(v.ok());
  EXPECT_EQ((*v)["pairs"], 3);
  EXPECT_FALSE(v->contains("byRule"));

  // A bad split is refused before the corpus is read.
  EXPECT_EQ(run({"corpus", "score", "--corpus", path("none.jsonl"), "--split", "VAL"}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: --split must be \"val\" or \"train\" (got \"VAL\")\n");
  EXPECT_EQ(run({"corpus", "score", "--corpus", pairs, "--category", "nothing"}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: no pairs in pairs.jsonl match that filter\n");
  // An unknown profile counts as a mistake on the command line, unlike an unreadable corpus, which
  // gives 3.
  EXPECT_EQ(run({"corpus", "score", "--corpus", pairs, "--profile", "no-such-profile"}), 2);
}

TEST_F(Corpus, Calibrate) {
  EXPECT_EQ(run({"corpus", "calibrate", "--corpus", pairs}), 0);
  // Every pair counts, also those the editor left alone: "They utilize a
  // queue." stands unchanged, so utilize is agreed once and kept once.
  EXPECT_EQ(out.str(),
            "How often Tovrel's editors made the change each rule asks for, across 15 mined pairs (profile "
            "default).\n"
            "\n"
            "  rule                            agreed    kept   other  agreement\n"
            "  cmos.mech.unit-plural                1       0       0       100%\n"
            "  cmos.words.utilize                   1       1       0        50%\n"
            "\n"
            "Not measurable this way, because the fix only moves punctuation or whitespace and the needle would be "
            "a comma or a space:\n"
            "  tovrel.mech.unit-space         1 fired\n"
            "\n"
            "Every pair here is a sentence an editor did change, so a kept form means the editor let it stand "
            "\u2014 which cannot be told apart from an oversight. Read a low rate as a reason to demote a rule to "
            "advice, not as proof the rule is wrong.\n");

  EXPECT_EQ(run({"corpus", "calibrate", "--corpus", pairs, "--json"}), 0);
  auto v = base::json::Parse(out.str());
  ASSERT_TRUE(v.ok());
  EXPECT_EQ((*v)["schema"], "tovrel-zoror/calibration@1");
  EXPECT_EQ((*v)["pairs"], 15);
  // Compared as text, so the order of the keys is checked along with the values. The rate is 1 /
  // (1 + 1).
  EXPECT_EQ((*v)["rules"][1].dump(),
            R"({"ruleId":"cmos.words.utilize","agreed":1,"kept":1,"neither":0,"notComparable":0,"rate":0.5})");

  // No rule fires: the head, no rows, the closing line; "rules" is null.
  const std::string quiet = write("quiet.jsonl", "{\"author\":\"It works.\",\"pub\":\"It runs.\"}\n");
  EXPECT_EQ(run({"corpus", "calibrate", "--corpus", quiet, "--json"}), 0);
  EXPECT_EQ(out.str(), "{\n  \"schema\": \"tovrel-zoror/calibration@1\",\n  \"pairs\": 1,\n  \"rules\": null\n}\n");
}

}  // namespace
}  // namespace cli

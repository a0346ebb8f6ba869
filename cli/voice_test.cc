/*
 * Runs the voice command through its command line and checks exit codes, both output streams and
 * the report file. Each test writes its inputs with the fixture, calls run, and then reads what
 * that run printed; jsonOf does the same for a report that is compared field by field. The exit
 * codes checked here are 0 for an unflagged report, 1 for a flagged one, 2 for a refused command
 * line and 3 for an input that cannot be read. Most expected numbers can be worked out by hand
 * from the short texts given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/json.h"
#include "base/jsonparse.h"
#include "cli/clitest.h"

namespace cli {
namespace {

// A heading (not measured), two body paragraphs, a caption (measured) and a
// table cell that may not be edited (not measured).
const char kChapter[] = R"({"schema":"tovrel-zoror/chapter@1","paragraphs":[
{"pid":0,"tag":"H1","text":"Heading words here","editable":true},
{"pid":1,"tag":"P","text":"alpha beta gamma delta.","editable":true},
{"pid":2,"tag":"P","text":"We can't stop now!","editable":true},
{"pid":3,"tag":"CAPTION","text":"Figure one shows it.","editable":true},
{"pid":4,"tag":"P","text":"Cell words","cell":{"row":1,"col":1,"header":true},"editable":false}]})";

class Voice : public clitest::Captured {
 protected:
  // The report of a run with "--json", parsed.
  base::json::Json jsonOf(const Args& args) {
    // The exit code is dropped on purpose of use: a flagged report exits with 1 and still prints
    // complete JSON. Output that does not parse fails the test without ending it, and the caller
    // goes on with an empty value.
    run(args);
    auto v = base::json::Parse(out.str());
    EXPECT_TRUE(v.ok()) << out.str() << err.str();
    return v.ok() ? *v : base::json::Json();
  }

  // An edit list of `edits`, each a JSON object.
  std::string editList(const std::vector<std::string>& edits) {
    // The file name is fixed, so a second call replaces the list written by the first. Run the
    // command on one list before building the next.
    std::string s = R"({"schema":"tovrel-zoror/edits@1","edits":[)";
    for (size_t i = 0; i < edits.size(); ++i) s += (i ? "," : "") + edits[i];
    return write("edits.json", s + "]}");
  }
};

TEST_F(Voice, NeedsAMode) {
  const std::string ch = write("ch.json", kChapter);
  const std::string msg = "tovrel-prose: voice needs either --before and --after, or --chapter and --edits\n";
  // Half a pair selects no mode, and runVoiceBody refuses it before loading anything. That is why
  // the chapter file can stand in for an edit list or a text here.
  for (const Args& args : std::vector<Args>{{"voice"}, {"voice", "--chapter", ch}, {"voice", "--edits", ch},
                                            {"voice", "--before", ch}}) {
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(err.str(), msg);
    EXPECT_EQ(out.str(), "");
  }
  // An unknown flag stops earlier, in Parse. The code is 2 again, but the flag set's usage text is
  // printed.
  EXPECT_EQ(run({"voice", "--bogus"}), 2);
  EXPECT_NE(err.str().find("Usage of tovrel-prose voice:"), std::string::npos) << err.str();
}

TEST_F(Voice, TwoTextsTable) {
  const std::string before = write("before.txt", "The cat sat. The dog ran.");
  const std::string after = write("after.txt", "The cat sat down. The dog ran.");
  EXPECT_EQ(run({"voice", "--before", before, "--after", after}), 0);
  // Six words become seven, and 1/6 is 16.7%, shown as 17%. Two sentences on each side give means
  // of 6/2 = 3.00 and 7/2 = 3.50, the same change. The comparison is exact, so column widths and
  // wording are fixed too.
  EXPECT_EQ(out.str(),
            "Author voice, before and after editing:\n"
            "\n"
            "                             before      after    change\n"
            "  words                        6.00       7.00       17%\n"
            "  mean sentence length         3.00       3.50       17%\n"
            "  contractions per word        0.00       0.00        0%\n"
            "  \"we\" per 1,000 words         0.00       0.00        0%\n"
            "  \"you\" per 1,000 words        0.00       0.00        0%\n"
            "  exclamation marks            0.00       0.00        0%\n"
            "  questions                    0.00       0.00        0%\n"
            "  hedges per 1,000 words       0.00       0.00        0%\n"
            "  passive sentences            0.00       0.00        0%\n"
            "\n"
            "Nothing looks out of place: every measure moved the way a professional copyedit moves it.\n");
  EXPECT_EQ(err.str(), "");

  // JSON: the voice report alone, no "edits".
  base::json::Json v = jsonOf({"voice", "--before", before, "--after", after, "--json"});
  EXPECT_EQ(v["schema"], "tovrel-zoror/voice@1");
  EXPECT_EQ(v["after"]["words"], 7);
  EXPECT_TRUE(v["flags"].is_array());
  // The account exists only when an edit list was measured; comparing two texts leaves it unset.
  EXPECT_FALSE(v.contains("edits"));
}

// A change just below zero is printed as 0%, never -0%.
TEST_F(Voice, NoNegativeZero) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "word ";
  const std::string before = write("before.txt", text);
  // Five bytes are one "word " with its space. The fall from 1000 to 999 is -0.1%, which "%.0f"
  // formats as "-0" before percentCell turns it into "0". Without any full stop the text is a
  // single sentence, so its mean length falls by the same amount.
  const std::string after = write("after.txt", text.substr(5));  // 999 words, one sentence
  EXPECT_EQ(run({"voice", "--before", before, "--after", after}), 0);
  EXPECT_NE(out.str().find("  words                     1000.00     999.00        0%\n"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("  mean sentence length      1000.00     999.00        0%\n"), std::string::npos);
  EXPECT_EQ(out.str().find("-0%"), std::string::npos);
}

TEST_F(Voice, TextInputs) {
  const std::string ch = write("ch.json", kChapter);
  // A chapter JSON on either side is its voice prose: no heading, no
  // locked cell, the caption included.
  base::json::Json v = jsonOf({"voice", "--before", ch, "--after", ch, "--json"});
  EXPECT_EQ(v["before"]["words"], 12);

  // The before side is read first, and its failure ends the run with 3 before the after side is
  // looked at.
  EXPECT_EQ(run({"voice", "--before", path("missing.txt"), "--after", ch}), 3);
  // Searching with rfind from position 0 tests for a prefix. The reason that follows "open " is
  // left unchecked.
  EXPECT_EQ(err.str().rfind("tovrel-prose: reading " + path("missing.txt") + ": open ", 0), 0u) << err.str();

  // "-" names a file of that name here, not standard input.
  const auto cwd = std::filesystem::current_path();
  // The name "-" is relative, so the process has to stand in the test directory while the command
  // runs. The working directory is shared by the whole process and is put back before the result
  // is checked.
  std::filesystem::current_path(dir());
  write("-", "One two three.");
  // Standard input holds four words and the file three, so the count below shows which of them was
  // read.
  setStdin("ignored ignored ignored ignored");
  v = jsonOf({"voice", "--before", "-", "--after", "-", "--json"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(v["before"]["words"], 3);
}

TEST_F(Voice, ChapterAndEdits) {
  const std::string ch = write("ch.json", kChapter);
  // Overlapping edits are both applied, from the higher start down, at the
  // places they had in the unchanged text: "alpha beta omega." and then
  // "alpha b.".
  const std::string edits = editList({
      R"({"pid":1,"find":"beta gamma","replace":"b"})",
      R"({"pid":1,"find":"gamma delta","replace":"omega"})",
      R"({"pid":3,"find":"Figure one","replace":"The very first figure"})",
      R"({"pid":0,"find":"Heading","replace":"Title"})",
      R"({"pid":2,"find":"absent text","replace":"x"})",
  });
  base::json::Json v = jsonOf({"voice", "--chapter", ch, "--edits", edits, "--json"});
  EXPECT_EQ(v["before"]["words"], 12);  // 4 + 4 + 4: no heading, no cell
  // In paragraph 1 "gamma delta" covers 11 to 22 and is replaced first, giving "alpha beta
  // omega."; the span 6 to 16 then covers "beta omega" and leaves "alpha b.", two words. Paragraph
  // 2 keeps its four because "absent text" is not found, and the caption becomes "The very first
  // figure shows it.", six. The heading edit is skipped, as headings are not measured.
  EXPECT_EQ(v["after"]["words"], 2 + 4 + 6);
  ASSERT_TRUE(v.contains("edits"));
  // All five edits are counted, including the two that change no measured text, because the
  // account reads the list and not the chapter. Comparing the dump also fixes the order of the
  // keys.
  EXPECT_EQ(v["edits"].dump(),
            R"({"totalEdits":5,"contractionsExpanded":{"total":0,"ruleBacked":0},)"
            R"("contractionsIntroduced":{"total":0,"ruleBacked":0},"pronounShifts":{"total":0,"ruleBacked":0},)"
            R"("hedgesRemoved":{"total":0,"ruleBacked":0},"fillersRemoved":{"total":0,"ruleBacked":0},)"
            R"("exclamationsRemoved":0})");

  // The text form ends with the account.
  run({"voice", "--chapter", ch, "--edits", edits});
  EXPECT_NE(out.str().find("\nedit-list voice accounting (5 edits):\n"
                           "  contractions expanded    0 (0 rule-backed)\n"
                           "  contractions introduced  0 (0 rule-backed)\n"
                           "  pronoun shifts           0 (0 rule-backed)\n"
                           "  hedges removed           0 (0 rule-backed)\n"
                           "  fillers removed          0 (0 rule-backed)\n"
                           "  exclamations removed     0\n"),
            std::string::npos)
      << out.str();

  // "--chapter" and "--edits" win over "--before" and "--after".
  EXPECT_EQ(jsonOf({"voice", "--before", path("none"), "--after", path("none"), "--chapter", ch, "--edits", edits,
                    "--json"})["after"]["words"],
            12);
  // A chapter or an edit list that cannot be loaded gives 3, whichever of the two it is.
  EXPECT_EQ(run({"voice", "--chapter", path("none.json"), "--edits", edits}), 3);
  EXPECT_EQ(run({"voice", "--chapter", ch, "--edits", path("none.json")}), 3);
}

// The edit-list account and its warnings. Edits on a paragraph the chapter
// lacks change neither text, so only the warnings can flag.
TEST_F(Voice, EditAccounting) {
  const std::string ch = write("ch.json", kChapter);
  // The %q verb quotes and escapes each string for the JSON. Paragraph 99 is not in kChapter, and
  // an edit made without a rule counts as unbacked.
  auto edit = [](std::string find, std::string replace, std::string rule = "") {
    return base::Sprintf(R"({"pid":99,"find":%q,"replace":%q,"rule":%q})", find, replace, rule);
  };
  // The list is taken by value and returned longer, so calls can be nested: the inner one lays
  // down the first group of edits and the outer one appends the second.
  auto repeat = [](std::vector<std::string> list, const std::string& e, int n) {
    for (int i = 0; i < n; ++i) list.push_back(e);
    return list;
  };
  const std::string expand = edit("don't", "do not");
  const std::string plain = edit("big", "large");
  const std::string contractionsWarning =
      "8 of 10 edits expand contractions with no house rule named \u2014 rewording that erodes the register is "
      "flattening, not copyediting. If the book's profile calls for expansion, name tovrel.voice.contractions on "
      "each; otherwise leave the author's register alone.";
  struct row {
    std::string name;
    std::vector<std::string> edits;
    std::vector<std::string> warnings;
  };
  // A warning needs more than 7 unbacked edits that are also at least a quarter of the list. With
  // 8 of 10, 4 * 8 = 32 reaches 10; with 8 of 40, 32 falls short of 40; 7 fails the first test
  // whatever the share; nine backed edits leave 9 - 9 = 0. Exclamations have their own limit, more
  // than 2, and count edits rather than marks, so one edit that drops several counts once.
  const std::vector<row> rows = {
      {"8 unbacked of 10 warn", repeat(repeat({}, expand, 8), plain, 2), {contractionsWarning}},
      {"8 unbacked of 40 do not", repeat(repeat({}, expand, 8), plain, 32), {}},
      {"7 unbacked never warn", repeat({}, expand, 7), {}},
      {"backed ones do not count", repeat({}, edit("don't", "do not", "tovrel.voice.contractions"), 9), {}},
      {"three edits dropping a mark each", repeat({}, edit("Go!", "Go."), 3),
       {"3 exclamation marks removed \u2014 no house rule removes them; enthusiasm is the author's"}},
      {"one edit dropping three marks", {edit("Go! Go! Go!", "Go.")}, {}},
  };
  for (const row& r : rows) {
    base::json::Json v = jsonOf({"voice", "--chapter", ch, "--edits", editList(r.edits), "--json"});
    std::vector<std::string> got;
    for (const auto& f : v["flags"]) {
      // Both texts are the same here, so a flag from any other metric would mean that a measure
      // moved without a change.
      EXPECT_EQ(f["metric"], "editList") << r.name;
      got.push_back(f["message"].get<std::string>());
    }
    EXPECT_EQ(got, r.warnings) << r.name;
    // Warnings join the report's flags, so an edit list alone can turn the exit code to 1 even
    // when the texts are equal.
    EXPECT_EQ(run({"voice", "--chapter", ch, "--edits", editList(r.edits)}), r.warnings.empty() ? 0 : 1) << r.name;
  }

  // One edit can count under several kinds.
  base::json::Json v = jsonOf({"voice", "--chapter", ch, "--edits",
                               editList({edit("We can't", "You cannot", "tovrel.voice.first-person"),
                                         edit("we", "you and we"), edit("we", "we all"), edit("really", ""),
                                         edit("perhaps", "", "tovrel.voice.hedging"), edit("do not", "don't")}),
                               "--json"});
  // The first edit counts twice, as an expanded contraction and as a pronoun shift. Its rule
  // belongs to the pronouns family, so it backs only the shift. "we" to "we all" counts nowhere
  // except in the total.
  const auto& e = v["edits"];
  EXPECT_EQ(e["totalEdits"], 6);
  EXPECT_EQ(e["contractionsExpanded"]["total"], 1);
  EXPECT_EQ(e["contractionsExpanded"]["ruleBacked"], 0);  // a pronoun rule does not back a contraction
  EXPECT_EQ(e["contractionsIntroduced"]["total"], 1);
  EXPECT_EQ(e["pronounShifts"]["total"], 2);  // keeping "we" and adding "you" shifts; adding nothing does not
  // The first edit names the first-person rule; the one that adds "you" beside "we" names none.
  EXPECT_EQ(e["pronounShifts"]["ruleBacked"], 1);
  EXPECT_EQ(e["hedgesRemoved"]["ruleBacked"], 1);
  EXPECT_EQ(e["fillersRemoved"]["total"], 1);

  // In text, warnings are listed and counted with the measures.
  run({"voice", "--chapter", ch, "--edits", editList(rows[0].edits)});
  // The heading counts every flag, so the edit-list warning is the "1 measure" although no row of
  // the table moved.
  EXPECT_NE(out.str().find("\n1 measure moved further than a copyedit usually does:\n  - " + contractionsWarning),
            std::string::npos)
      << out.str();
}

TEST_F(Voice, ReportFile) {
  const std::string before = write("before.txt", "One two.");
  const std::string after = write("after.txt", "One two three!");
  const std::string rep = path("report.txt");
  // The redirection is taken out of the arguments before the other flags are parsed. Standard
  // output stays empty, and the exit code is still that of the report.
  const int code = run({"voice", "-o", rep, "--before", before, "--after", after});
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(read(rep).find("Author voice, before and after editing:"), std::string::npos);
  EXPECT_EQ(code, 1);  // "!" from none: flagged
}

// The report file may not replace any input, however it is spelled.
TEST_F(Voice, RefusesReportOverAnInput) {
  const std::string ch = write("ch.json", kChapter);
  const std::string edits = editList({R"({"pid":1,"find":"beta","replace":"b"})"});
  const std::string text = write("t.txt", "Some text.");
  // The respelled paths go through "sub" and back out with "..", which needs the directory to
  // exist. They differ from the input as strings but lead to the same file.
  std::filesystem::create_directories(path("sub"));
  auto respelled = [&](const std::string& p) {
    return (std::filesystem::path(path("sub")) / ".." / std::filesystem::path(p).filename()).string();
  };
  // The four runs aim the report at the chapter, the edit list, the before text and the after text
  // in turn. They also vary the form, "-o x" or "-o=x", and its place among the flags.
  const std::vector<Args> runs = {
      {"voice", "--chapter", ch, "--edits", edits, "-o", respelled(ch)},
      {"voice", "--chapter", ch, "--edits", edits, "-o=" + respelled(edits)},
      {"voice", "-o", respelled(text), "--before", text, "--after", ch},
      {"voice", "--before", ch, "--after", text, "-o", text},
  };
  for (const Args& args : runs) {
    // The refusal comes before withOutput is called and before any input is loaded.
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(err.str(), "tovrel-prose: the output file must not be the input file; the original is never modified\n");
  }
  // The exit code alone would not show that a file had been truncated first, so the contents are
  // read back.
  EXPECT_EQ(read(ch), kChapter);
  EXPECT_EQ(read(text), "Some text.");
  EXPECT_NE(read(edits).find("beta"), std::string::npos);
}

}  // namespace
}  // namespace cli

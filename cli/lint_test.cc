/*
 * Runs the lint command through whole command lines and checks its exit code, both output streams
 * and the files it writes, then calls the helpers behind its reports directly. The Lint fixture
 * writes a small chapter before each test; run() takes the arguments, and out and err then hold
 * the text of that run alone, so one test can run several commands in turn. Exit code 0 means no
 * finding reached the --fail-on threshold, 1 that one did, 2 that the request was refused, and 3
 * that the chapter could not be loaded. Reports are mostly compared byte for byte, so a change in
 * wording, spacing or key order has to be made here too.
 */
#include "cli/report_lint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/clitest.h"
#include "cli/internal/lint.h"
#include "rules/rule.h"

namespace cli {

namespace {

// A heading, an error (p1) and two warnings, one with a fix (p2).
const char kChapter[] = R"({"schema":"tovrel-zoror/chapter@1","paragraphs":[
{"pid":0,"tag":"H1","style":"Heading1","text":"Reading files","editable":true},
{"pid":1,"tag":"P","style":"BodyText","text":"The table below shows the rows.","editable":true},
{"pid":2,"tag":"P","style":"BodyText","text":"In this chapter we read a file.","editable":true}]})";

// One paragraph on which the default profile finds nothing, used to pin what each report format
// prints when it is empty.
const char kClean[] = R"({"schema":"tovrel-zoror/chapter@1","paragraphs":[
{"pid":0,"tag":"P","style":"BodyText","text":"Open the file.","editable":true}]})";

// The rule's message with the matched text appended. The text and Markdown reports must both carry
// it unchanged, so they share this constant; the JSON test spells it out again because its quotes
// are escaped there.
const std::string kXrefMsg =
    "Cross-reference with \"the following\" or \"the preceding\", never \"above\" or \"below\". "
    "(found \"The table below\")";
const std::string kCommaMsg =
    "Put a comma after the introductory word or phrase. (found \"In this chapter\")";
const std::string kWeMsg =
    "Address the reader as \"you\". First person must earn its place: a genuinely shared \"we\", "
    "the author's own experience or opinion, or Tovrel speaking as the publisher. (found \"we\")";

// Each test gets its own ch.json holding kChapter, so a test that tries to overwrite the chapter
// cannot affect the next one.
class Lint : public clitest::Captured {
 protected:
  void SetUp() override {
    Captured::SetUp();
    in = write("ch.json", kChapter);
  }
  // Path of the chapter as given to -i. The text report prints it in front of each finding, so
  // expected lines are built from it.
  std::string in;
};

// A slip in an id or key names nothing and changes nothing; each is named
// in a note and the run goes on as it would without it.
TEST_F(Lint, IdsAndKeysThatMatchNoRuleAreNamed) {
  const std::string tail = " matches no rule, so it";
  const std::string listed = "; `tovrel-prose rules` lists every rule id\n";
  // The key lacks the second "o" of "person", so it switches off a rule that does not exist.
  const std::string slip = write("slip.yml", "rules:\n  \"tovrel.voice.first-persn\": false\n");
  // One run with a single misspelt id or key. The flag under test must stand at args[3], because
  // the loop below reads it from there.
  struct Case {
    Args args;
    int code;
    std::string note, report;  // the rule set's note; a line of the report
  };
  // Each case names a profile, which keeps the notice about the detected document type out of the
  // error stream. An unknown --rule filters out all three findings and gives 0, while an unknown
  // --off or profile key leaves them in place and gives 1.
  const Case cases[] = {
      {{"lint", "-i", in, "--rule", "tovrel.words.no-such-rule", "--profile", "default"}, 0,
       "tovrel-prose: note: --rule \"tovrel.words.no-such-rule\"" + tail + " keeps no finding" + listed,
       in + ": no findings."},
      {{"lint", "-i", in, "--off", "tovrel.words.no-such-rule", "--profile", "default"}, 1,
       "tovrel-prose: note: --off \"tovrel.words.no-such-rule\"" + tail + " silences nothing" + listed,
       "3 findings: 1 error, 2 warnings, 0 advice."},
      // The misspelt key leaves the first-person rule on.
      {{"lint", "-i", in, "--profile", slip}, 1,
       "tovrel-prose: note: profile " + slip + ": the rule key \"tovrel.voice.first-persn\"" + tail +
           " changes nothing" + listed,
       in + ":2:16 warning: " + kWeMsg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[3]);
    EXPECT_EQ(run(c.args), c.code);
    // The order follows loadRuleSetForOff(): profile keys are checked before the decisions file is
    // looked for, --off entries after it. The note for --rule also comes after the one on the
    // decisions file.
    EXPECT_EQ(err.str(), (c.args[3] == "--profile" ? c.note + noDecisions() : noDecisions() + c.note));
    EXPECT_NE(out.str().find(c.report + "\n"), std::string::npos) << out.str();
  }
}

// Pins the line form path:pid:offset. In paragraph 2 "In this chapter " takes offsets 0 to 15, so
// "we" is reported at 16. The one error is what makes the exit code 1, as warnings alone pass
// under the default threshold.
TEST_F(Lint, TextReport) {
  EXPECT_EQ(run({"lint", "-i", in}), 1);
  // Only the comma finding has a "fix:" line. The cross-reference finding carries a suggestion, as
  // the JSON report shows, but the text report does not print it.
  EXPECT_EQ(out.str(), in + ":1:0 error: " + kXrefMsg + "\n" +              //
                           in + ":2:0 warning: " + kCommaMsg + "\n" +         //
                           "    fix: \"In this chapter\" \u2192 \"In this chapter,\"\n" +  //
                           in + ":2:16 warning: " + kWeMsg + "\n" +           //
                           "\n3 findings: 1 error, 2 warnings, 0 advice.\n");
  // The note on the decisions file precedes the profile notice, and both go to the error stream so
  // that the report can be piped on its own.
  EXPECT_EQ(err.str(), noDecisions() + "tovrel-prose: this reads as chapter, so the default profile is in use.\n");

  std::string clean = write("clean.json", kClean);
  EXPECT_EQ(run({"lint", "-i", clean}), 0);
  EXPECT_EQ(out.str(), clean + ": no findings.\n");
  // A named profile prints no notice.
  EXPECT_EQ(run({"lint", "-i", clean, "--profile", "default"}), 0);
  EXPECT_EQ(err.str(), noDecisions());
}

// The error section comes first although its id, tovrel.xref.above-below, sorts last of the three.
// Within the warnings, tovrel.mech stands before tovrel.voice.
TEST_F(Lint, MarkdownGroupsBySeverityThenRule) {
  EXPECT_EQ(run({"lint", "-i", in, "--format", "md"}), 1);
  // Bold marks the span of the finding within its paragraph. The two spaces that end each message
  // are a Markdown line break, so trimming trailing blanks would change how the report renders.
  EXPECT_EQ(out.str(),
            "# House style report\n\n"
            "Profile **default**. 3 findings: 1 error, 2 warnings, 0 advice.\n\n"
            "## tovrel.xref.above-below (1)\n\n" +
                kXrefMsg +
                "  \n"
                "error \u00b7 house style: STYLE_ANALYSIS \u00a74 Formatting; CMOS 17 \u00a72.39\n\n"
                "| Paragraph | Text |\n| --- | --- |\n"
                "| 1 | **The table below** shows the rows. |\n\n"
                "## tovrel.mech.intro-comma (1)\n\n" +
                kCommaMsg +
                "  \n"
                "warning \u00b7 house style: STYLE_ANALYSIS \u00a74 Punctuation; CMOS 17 "
                "\u00a76.24-6.33\n\n"
                "| Paragraph | Text |\n| --- | --- |\n"
                "| 2 | **In this chapter** we read a file. |\n\n"
                "## tovrel.voice.first-person (1)\n\n" +
                kWeMsg +
                "  \n"
                "warning \u00b7 house style: Editorial point-of-view policy R1-R3; Writers' Guide "
                "rule 6, \u00a72.1\n\n"
                "| Paragraph | Text |\n| --- | --- |\n"
                "| 2 | In this chapter **we** read a file. |\n\n");
  // Markdown prints no profile notice.
  EXPECT_EQ(err.str(), noDecisions());

  // With no findings the counts line still appears, and a closing sentence takes the place of the
  // rule sections.
  std::string clean = write("clean.json", kClean);
  EXPECT_EQ(run({"lint", "-i", clean, "--format", "md"}), 0);
  EXPECT_EQ(out.str(),
            "# House style report\n\n"
            "Profile **default**. 0 findings: 0 errors, 0 warnings, 0 advice.\n\n"
            "Nothing to report: this text follows the house style rules this tool can check.\n");
}

TEST_F(Lint, JSONReport) {
  // "--json" wins over "--format md".
  EXPECT_EQ(run({"lint", "-i", in, "--format", "md", "--json", "--rule", "tovrel.xref.*"}), 1);
  // The span is half open and counted from the paragraph's start: "The table below" has 15
  // characters, giving 0 and 15. The rewording appears under "suggest" and there is no "fix" key,
  // since the rule offers this replacement only as a proposal.
  EXPECT_EQ(out.str(),
            "{\n"
            "  \"schema\": \"tovrel-zoror/diagnostics@1\",\n"
            "  \"profile\": \"default\",\n"
            "  \"counts\": {\n"
            "    \"error\": 1,\n"
            "    \"warning\": 0,\n"
            "    \"advice\": 0\n"
            "  },\n"
            "  \"diagnostics\": [\n"
            "    {\n"
            "      \"pid\": 1,\n"
            "      \"span\": [\n"
            "        0,\n"
            "        15\n"
            "      ],\n"
            "      \"ruleId\": \"tovrel.xref.above-below\",\n"
            "      \"severity\": \"error\",\n"
            "      \"message\": \"Cross-reference with \\\"the following\\\" or \\\"the "
            "preceding\\\", never \\\"above\\\" or \\\"below\\\". (found \\\"The table below\\\")\",\n"
            "      \"styleRef\": \"STYLE_ANALYSIS \u00a74 Formatting; CMOS 17 \u00a72.39\",\n"
            "      \"suggest\": {\n"
            "        \"find\": \"The table below\",\n"
            "        \"replace\": \"The following table\"\n"
            "      },\n"
            "      \"context\": \"\u00abThe table below\u00bb shows the rows.\",\n"
            "      \"why\": \"Page layout moves figures and code, and e-books have no above or "
            "below; the order of the text stays.\",\n"
            "      \"anchor\": {\n"
            "        \"find\": \"The table below\"\n"
            "      }\n"
            "    }\n"
            "  ]\n"
            "}\n");

  // An empty result keeps the full shape, with zero counts and an empty list, so a reader of the
  // JSON needs no special case.
  std::string clean = write("clean.json", kClean);
  EXPECT_EQ(run({"lint", "-i", clean, "--json"}), 0);
  EXPECT_EQ(out.str(),
            "{\n  \"schema\": \"tovrel-zoror/diagnostics@1\",\n  \"profile\": \"default\",\n"
            "  \"counts\": {\n    \"error\": 0,\n    \"warning\": 0,\n    \"advice\": 0\n  },\n"
            "  \"diagnostics\": []\n}\n");
}

// The fix column counts fixes that can be applied as they stand, so the cross-reference rule shows
// 0 despite its suggestion. All three rules have one finding here and are listed by id, not in the
// order they occur in the chapter.
TEST_F(Lint, Summary) {
  EXPECT_EQ(run({"lint", "-i", in, "--summary"}), 1);
  EXPECT_EQ(out.str(),
            "rule                                       severity     n   fix  first example\n"
            "tovrel.mech.intro-comma                     warning     1     1  \"In this chapter\" (p2)\n"
            "tovrel.voice.first-person                   warning     1     0  \"we\" (p2)\n"
            "tovrel.xref.above-below                       error     1     0  \"The table below\" (p1)\n");
  // The notice comes with the text summary too.
  EXPECT_NE(err.str().find("this reads as chapter"), std::string::npos);

  // The filter runs before the exit code is worked out: the error is dropped, one warning is left,
  // and the result is 0.
  EXPECT_EQ(run({"lint", "-i", in, "--summary", "--json", "--rule", "tovrel.mech.*"}), 0);
  EXPECT_EQ(out.str(),
            "{\n  \"rules\": [\n    {\n      \"ruleId\": \"tovrel.mech.intro-comma\",\n"
            "      \"severity\": \"warning\",\n      \"count\": 1,\n      \"fixable\": 1,\n"
            "      \"example\": \"In this chapter\",\n      \"pid\": 2\n    }\n  ],\n"
            "  \"schema\": \"tovrel-zoror/lint-summary@1\"\n}\n");

  std::string clean = write("clean.json", kClean);
  EXPECT_EQ(run({"lint", "-i", clean, "--summary", "--json"}), 0);
  EXPECT_EQ(out.str(), "{\n  \"rules\": [],\n  \"schema\": \"tovrel-zoror/lint-summary@1\"\n}\n");
  // A summary has no Markdown form. Asking for md gives the same table header as the text format,
  // here with no rows below it.
  EXPECT_EQ(run({"lint", "-i", clean, "--summary", "--format", "md"}), 0);
  EXPECT_EQ(out.str(),
            "rule                                       severity     n   fix  first example\n");
}

// Stubs are a starting point for an edit list. Of the three findings only the cross-reference one
// yields a stub; the comma finding has a ready fix and is left out.
TEST_F(Lint, SuggestStubsFile) {
  std::string stubs = path("stubs.json");
  EXPECT_EQ(run({"lint", "-i", in, "--suggest", stubs, "--json"}), 1);
  EXPECT_EQ(read(stubs),
            "{\n  \"schema\": \"tovrel-zoror/edits@1\",\n  \"edits\": [\n    {\n"
            "      \"pid\": 1,\n      \"find\": \"The table below\",\n"
            "      \"replace\": \"The following table\",\n      \"category\": \"mechanics\",\n"
            "      \"rule\": \"tovrel.xref.above-below\",\n"
            "      \"note\": \"suggested by tovrel.xref.above-below \u2014 verify against the "
            "sentence before keeping\"\n    }\n  ]\n}\n");
  // The report still goes to standard output.
  EXPECT_NE(out.str().find("tovrel-zoror/diagnostics@1"), std::string::npos);

  // No matching finding: the file still holds the schema and an empty list.
  EXPECT_EQ(run({"lint", "-i", in, "--suggest", stubs, "--rule", "tovrel.mech.*"}), 0);
  // The path still held the stub of the first run, so this also shows that the file is replaced
  // and not appended to or left stale.
  EXPECT_EQ(read(stubs), "{\n  \"schema\": \"tovrel-zoror/edits@1\",\n  \"edits\": []\n}\n");
}

// Covers both flags that write a file, --suggest and -o, against the chapter being linted.
TEST_F(Lint, OutputsNamingTheInputAreRefused) {
  const std::string refusal =
      "tovrel-prose: the output file must not be the input file; the original is never modified\n";
  // The extra "." makes the text differ while the file is the same, so comparing the two paths as
  // strings would let the chapter be overwritten.
  std::string sameFile = (dir() / "." / "ch.json").string();  // spelled differently
  // The last case joins the flag and its value with "=" and puts it before -i, so the check can
  // depend neither on the order of flags nor on how the value is attached.
  for (const Args& args : {Args{"lint", "-i", in, "--suggest", in},
                           Args{"lint", "-i", in, "--suggest", sameFile},
                           Args{"lint", "-i", in, "-o", in},
                           Args{"lint", "-o=" + sameFile, "-i", in, "--json"}}) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(run(args), 2);
    // The refusal is the whole error output. No note on the decisions file comes before it, so the
    // paths are compared before the rule set's notes are printed.
    EXPECT_EQ(err.str(), refusal);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(read(in), kChapter);
  }
  // A command line the parser refuses writes no report file at all.
  EXPECT_EQ(run({"lint", "-o", in, "-i", in, "--no-such-flag"}), 2);
  EXPECT_EQ(read(in), kChapter);
  // Here the report path is harmless and only the unknown flag is wrong, which shows that parsing
  // must succeed before the report file is created.
  EXPECT_EQ(run({"lint", "-o", path("r.txt"), "-i", in, "--no-such-flag"}), 2);
  EXPECT_FALSE(std::filesystem::exists(path("r.txt")));
}

// A report sent to a file must equal the one printed, byte for byte, and must leave standard
// output empty. The exit code still reflects the findings.
TEST_F(Lint, ReportFile) {
  std::string report = path("report.txt");
  EXPECT_EQ(run({"lint", "-i", in, "--format", "md", "-o", report}), 1);
  EXPECT_EQ(out.str(), "");
  // Taken before the second run, whose output it is compared with.
  std::string viaFile = read(report);
  EXPECT_EQ(run({"lint", "-i", in, "--format", "md"}), 1);
  EXPECT_EQ(viaFile, out.str());
}

TEST_F(Lint, PidRunsOneParagraph) {
  EXPECT_EQ(run({"lint", "-i", in, "--pid", "2", "--json"}), 0);  // warnings only
  EXPECT_EQ(out.str().find("\"pid\": 1"), std::string::npos);
  EXPECT_NE(out.str().find("tovrel.mech.intro-comma"), std::string::npos);
  EXPECT_NE(out.str().find("tovrel.voice.first-person"), std::string::npos);

  // A pid the chapter lacks is a usage error, not an empty report, so a mistyped number cannot
  // pass as a clean paragraph. It is found only after the chapter and rules are loaded, hence the
  // two notes ahead of the message.
  EXPECT_EQ(run({"lint", "-i", in, "--pid", "7"}), 2);
  EXPECT_EQ(err.str(), noDecisions() + "tovrel-prose: this reads as chapter, so the default profile is in use.\n"
                       "tovrel-prose: this chapter has no paragraph 7\n");
  EXPECT_EQ(out.str(), "");
  // Any negative pid lints the whole chapter.
  EXPECT_EQ(run({"lint", "-i", in, "--pid", "-5", "--summary", "--json"}), 1);
  EXPECT_NE(out.str().find("tovrel.xref.above-below"), std::string::npos);
}

// The rule ids each filtered run reports (JSON summary rows, in summary
// order) and its exit code.
TEST_F(Lint, FiltersAndFailOn) {
  // Flags are added to a common command line; ids must match in number and order as well as in
  // name.
  struct Case {
    Args flags;
    std::vector<std::string> ids;
    int code;
  };
  const std::string comma = "tovrel.mech.intro-comma", we = "tovrel.voice.first-person",
                    xref = "tovrel.xref.above-below";
  // --severity is a floor, and a list takes its lowest entry: "error, advice" therefore keeps the
  // warnings between them. For --rule, " , " holds no entry once blanks are trimmed, so it selects
  // nothing rather than everything. Dropping the error with --off leaves two warnings and a result
  // of 0.
  const std::vector<Case> cases = {
      {{}, {comma, we, xref}, 1},
      {{"--severity", "error"}, {xref}, 1},
      {{"--severity", "warning"}, {comma, we, xref}, 1},
      {{"--severity", "error, advice"}, {comma, we, xref}, 1},
      {{"--rule", "tovrel.voice.*"}, {we}, 0},  // warnings alone: 0 under "error"
      {{"--rule", "tovrel.voice.*", "--fail-on", "warning"}, {we}, 1},
      {{"--rule", "tovrel.xref.above-below", "--fail-on", "never"}, {xref}, 0},
      {{"--rule", " , "}, {}, 0},
      {{"--rule", "cmos.*,tovrel.mech.intro-comma"}, {comma}, 0},
      {{"--rule", "tovrel.[m"}, {}, 0},  // malformed pattern: matches nothing
      {{"--off", "tovrel.xref.above-below"}, {comma, we}, 0},
  };
  for (const Case& c : cases) {
    Args args = {"lint", "-i", in, "--summary", "--json"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    SCOPED_TRACE(testing::PrintToString(c.flags));
    EXPECT_EQ(run(args), c.code);
    std::vector<std::string> ids;
    for (size_t at = 0; (at = out.str().find("\"ruleId\": \"", at)) != std::string::npos;) {
      // The searched text, from the quote before ruleId to the quote that opens its value, is 11
      // characters long. Stepping over it puts `at` on the first character of the id and also
      // keeps the next search from finding the same place again.
      at += 11;
      ids.push_back(out.str().substr(at, out.str().find('"', at) - at));
    }
    EXPECT_EQ(ids, c.ids);
  }
}

// Each refusal gives 2 and a single message, with nothing on standard output.
TEST_F(Lint, UsageErrors) {
  struct Case {
    Args args;
    std::string message;
  };
  // Values are case-sensitive, so "Error" and "Warning" are refused. A bad --format is refused
  // even when --json would override it. The empty piece in "error,,advice" is an error, whereas
  // --rule drops blank pieces.
  const std::vector<Case> cases = {
      {{"lint"}, "lint needs an input file: -i chapter.docx"},
      {{"lint", "--json"}, "lint needs an input file: -i chapter.docx"},
      {{"lint", "-i", in, "--fail-on", "Error"},
       "--fail-on must be error, warning, or never (got \"Error\")"},
      {{"lint", "-i", in, "--format", "html", "--json"},
       "--format must be text, json, or md (got \"html\")"},
      {{"lint", "-i", in, "--severity", "Warning"},
       "--severity must be error, warning, or advice (got \"Warning\"); it is a floor, so "
       "\"warning\" already includes error"},
      {{"lint", "-i", in, "--severity", "error,,advice"},
       "--severity must be error, warning, or advice (got \"\"); it is a floor, so \"warning\" "
       "already includes error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run(c.args), 2);
    EXPECT_EQ(err.str(), "tovrel-prose: " + c.message + "\n");
    EXPECT_EQ(out.str(), "");
  }
  // A trailing "-o" is left for the parser, which refuses it.
  EXPECT_EQ(run({"lint", "-i", in, "-o"}), 2);
  // A chapter that cannot be read is a load failure.
  EXPECT_EQ(run({"lint", "-i", path("missing.json")}), 3);
}

// The sample is copied into the test's folder first. Only one expected rule id is looked for, so
// other findings in the sample do not matter to this test.
TEST_F(Lint, LintsAWordDocument) {
  std::string docx = copy(clitest::kSample, "chapter.docx");
  EXPECT_EQ(run({"lint", "-i", docx, "--summary", "--json"}), 1);
  EXPECT_NE(out.str().find("\"ruleId\": \"tovrel.xref.above-below\""), std::string::npos);
}

// ---------------------------------------------------------------------------
// The shared pieces

rules::Diagnostic finding(std::string rule, std::string severity, int64_t pid = 0,
                          chapter::Span span = {0, 1}) {
  // Sets just what filtering, counting and quoting look at. Message, fix, suggestion and anchor
  // keep their defaults, and the tests for stubs fill in the last three.
  rules::Diagnostic d;
  d.RuleID = std::move(rule);
  d.Severity = std::move(severity);
  d.Pid = pid;
  d.Span = span;
  return d;
}

chapter::Paragraph para(int64_t pid, std::string text) {
  chapter::Paragraph p;
  p.Pid = pid;
  p.Tag = "P";
  p.Text = std::move(text);
  return p;
}

// The threshold decides which severities give 1: "error" counts errors alone and "warning" counts
// warnings as well. Advice on its own gives 0 even under "warning".
TEST(ExitForDiagnostics, ThresholdByFailOn) {
  const std::vector<rules::Diagnostic> warnings = {finding("a", "warning"), finding("b", "advice")};
  // The error stands second, so a check that looked only at the first finding would fail here.
  const std::vector<rules::Diagnostic> withError = {finding("a", "advice"), finding("b", "error")};
  EXPECT_EQ(exitForDiagnostics({}, "warning"), 0);
  EXPECT_EQ(exitForDiagnostics(warnings, "error"), 0);
  EXPECT_EQ(exitForDiagnostics(warnings, "warning"), 1);
  EXPECT_EQ(exitForDiagnostics(warnings, "anything"), 0);  // read as "error"
  EXPECT_EQ(exitForDiagnostics(withError, "error"), 1);
  EXPECT_EQ(exitForDiagnostics(withError, "never"), 0);
  EXPECT_EQ(exitForDiagnostics({finding("a", "advice")}, "warning"), 0);
}

TEST(Summarize, CountsFixableAndExamples) {
  chapter::Chapter ch;
  ch.Paragraphs.push_back(para(0, "alpha beta gamma"));
  ch.Paragraphs.push_back(para(1, std::string(100, 'x')));
  // Offsets select the example from the paragraph: in "alpha beta gamma" 6 to 10 is "beta". That
  // text has 16 characters, so a span of 10 to 99 does not fit and gives an empty example instead
  // of a shortened one.
  const std::vector<rules::Diagnostic> ds = {
      finding("r.b.one", "warning", 0, {6, 10}),   // "beta"
      finding("r.a.two", "advice", 1, {0, 100}),    // cut to 80 and "…"
      finding("r.b.one", "error", 1, {0, 1}),       // severity of the first stays
      finding("r.c.three", "error", 9, {0, 1}),     // missing paragraph: no example
      finding("r.d.four", "error", 0, {10, 99}),    // span past the text: no example
  };
  chapter::Edit fix;
  fix.Rule = "r.b.one";
  chapter::Edit other;
  other.Rule = "r.z.none";
  // Fixable counts come from the edits, matched by rule id. Two edits name r.b.one, giving 2; the
  // edit for r.z.none matches no finding and must not add a row.
  std::vector<ruleSummary> rows = summarize(ch, ds, {fix, fix, other});
  // Fields are rule id, severity, count, fixable, example and pid. r.b.one leads with its two
  // findings although r.a.two sorts before it; the rules with one finding each follow by id. The
  // example and pid come from a rule's first finding.
  std::vector<ruleSummary> want = {
      {"r.b.one", "warning", 2, 2, "beta", 0},
      {"r.a.two", "advice", 1, 0, std::string(80, 'x') + "\u2026", 1},
      {"r.c.three", "error", 1, 0, "", 9},
      {"r.d.four", "error", 1, 0, "", 0},
  };
  EXPECT_EQ(rows, want);
}

TEST(MatchingRules, IdsAndGlobs) {
  const std::vector<rules::Diagnostic> ds = {finding("tovrel.caps.title", "warning"),
                                             finding("cmos.mech.am-pm", "error"),
                                             finding("tovrel.caps.products", "advice")};
  // Reduces the kept findings to their ids, so the checks below show both which were kept and in
  // what order.
  auto ids = [&](std::string_view value) {
    std::vector<std::string> out;
    for (const auto& d : matchingRules(ds, value)) out.push_back(d.RuleID);
    return out;
  };
  EXPECT_EQ(ids("tovrel.caps.*"),
            (std::vector<std::string>{"tovrel.caps.title", "tovrel.caps.products"}));
  // The pattern for the title rule is written second, yet its finding comes first: the result
  // keeps the order of the findings, not that of the list. Blanks around an entry are ignored, and
  // "?" stands for one character.
  EXPECT_EQ(ids(" cmos.mech.am-pm , tovrel.caps.t?tle"),
            (std::vector<std::string>{"tovrel.caps.title", "cmos.mech.am-pm"}));
  // "[^t]" rejects a "t" right after the last dot, which leaves out "title" and keeps "products".
  EXPECT_EQ(ids("tovrel.caps.[^t]*"), (std::vector<std::string>{"tovrel.caps.products"}));
  EXPECT_EQ(ids(",,"), std::vector<std::string>{});
}

// Spans and context are counted in code points. The 31 accented letters fill 62 bytes, so a count
// in bytes would put the span inside them and could cut a letter in half.
TEST(QuoteContext, ThirtyCodePointsEachSide) {
  chapter::Chapter ch;
  // 31 "é" (two bytes each), the span "X", then 40 "a".
  std::string before31;
  for (int i = 0; i < 31; ++i) before31 += "\u00e9";
  ch.Paragraphs.push_back(para(0, before31 + "X" + std::string(40, 'a')));
  std::string before30;
  for (int i = 0; i < 30; ++i) before30 += "\u00e9";
  // Of the 31 letters before the span 30 are kept, and of the 40 after it also 30, so both ends
  // get an ellipsis.
  EXPECT_EQ(quoteContext(ch, finding("r", "error", 0, {31, 32})),
            "\u2026" + before30 + "**X**" + std::string(30, 'a') + "\u2026");
  // Exactly 30 letters precede this span, so nothing is cut on the left and no ellipsis stands
  // there. The right side is "X" and 29 of the 40 letters, which is 30 again.
  EXPECT_EQ(quoteContext(ch, finding("r", "error", 0, {30, 31})),
            before30 + "**\u00e9**" + "X" + std::string(29, 'a') + "\u2026");
  // A span running past the end is cut there, with no trailing mark.
  EXPECT_EQ(quoteContext(ch, finding("r", "error", 0, {62, 80})),
            "\u2026" + std::string(30, 'a') + "**" + std::string(10, 'a') + "**");
  // The chapter has no paragraph 5, and the result is an empty string rather than a failure.
  EXPECT_EQ(quoteContext(ch, finding("r", "error", 5, {0, 1})), "");
}

// A bare "|" would end the table cell and a line feed would end the row, so the first is escaped
// and the second becomes a space.
TEST(MdCell, EscapesBarsAndLineFeeds) {
  EXPECT_EQ(mdCell("a|b\nc"), "a\\|b c");
}

// Needs only the captured streams: the findings are built by hand and no chapter is read.
class Stubs : public clitest::Captured {};

TEST_F(Stubs, AnchorsFixesAndSuggestions) {
  // Builds a finding in paragraph 3 in which fix, suggestion and anchor can each be left out,
  // since a stub depends on which of them are present.
  auto stub = [](std::string rule, std::optional<rules::Fix> fix, std::optional<rules::Fix> sug,
                 std::optional<rules::AnchorRef> anchor) {
    rules::Diagnostic d = finding(std::move(rule), "warning", 3);
    d.Fix = std::move(fix);
    d.Suggest = std::move(sug);
    d.Anchor = std::move(anchor);
    return d;
  };
  const std::vector<rules::Diagnostic> ds = {
      // Only a suggestion, anchor equal to its find.
      stub("tovrel.words.such-as", std::nullopt, rules::Fix{"like", "such as"},
           rules::AnchorRef{"like", 2}),
      // The anchor is wider: the first occurrence inside it is replaced.
      stub("tovrel.voice.contractions", rules::Fix{"not", "n't"}, std::nullopt,
           rules::AnchorRef{"do not not", 0}),
      // Anchor that does not contain the find; no anchor; no fix; other rule.
      stub("tovrel.caps.consistency", rules::Fix{"Web", "web"}, std::nullopt,
           rules::AnchorRef{"the site", 0}),
      stub("tovrel.xref.above-below", rules::Fix{"below", "following"}, std::nullopt,
           std::nullopt),
      stub("tovrel.xref.above-below", std::nullopt, std::nullopt, rules::AnchorRef{"below", 0}),
      stub("tovrel.mech.intro-comma", rules::Fix{"So", "So,"}, std::nullopt,
           rules::AnchorRef{"So", 0}),
  };
  // "-" sends the stubs to standard output, where they can be compared without a file.
  EXPECT_EQ(writeSuggestStubs(io(), "-", ds), 0);
  // Two of the six findings give a stub. For the second, "find" is the whole anchor "do not not"
  // and the fix is applied to its first "not", giving "do n't not". Occurrence 2 is written out
  // while 0 is omitted. The intro-comma finding has a matching fix and anchor but still gives
  // nothing, because its rule is not one that stubs are made for.
  EXPECT_EQ(out.str(),
            "{\n  \"schema\": \"tovrel-zoror/edits@1\",\n  \"edits\": [\n"
            "    {\n      \"pid\": 3,\n      \"find\": \"like\",\n      \"replace\": \"such as\",\n"
            "      \"occurrence\": 2,\n      \"category\": \"mechanics\",\n"
            "      \"rule\": \"tovrel.words.such-as\",\n"
            "      \"note\": \"suggested by tovrel.words.such-as \u2014 verify against the sentence "
            "before keeping\"\n    },\n"
            "    {\n      \"pid\": 3,\n      \"find\": \"do not not\",\n"
            "      \"replace\": \"do n't not\",\n      \"category\": \"voice\",\n"
            "      \"rule\": \"tovrel.voice.contractions\",\n"
            "      \"note\": \"suggested by tovrel.voice.contractions \u2014 verify against the "
            "sentence before keeping\"\n    }\n  ]\n}\n");
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

// The files a run reads and the files it writes must all be kept apart. The profile and the
// decisions file count as inputs as much as the chapter does.
TEST_F(Lint, OutputsMayNotShareAFileNorReplaceTheRuleInputs) {
  const std::string profile = write("mine.yml", "name: mine\nrules: {}\n");
  // The name matters: bookFilePath() looks for exactly this file in the chapter's folder, so it is
  // an input although no flag mentions it.
  const std::string book = write("tovrel-book.yml", "schema: tovrel-zoror/book@1\n");
  const std::string x = path("x.txt");
  // Stops before the path, which differs between the cases, so the loop compares only the start of
  // the error output.
  const std::string shared = "tovrel-prose: the output files must not be the same file (-o and --suggest both name ";
  const std::string over = "tovrel-prose: the output file must not be the input file; the original is never modified\n";
  struct Case {
    std::string name;
    Args extra;
    std::string err;  // a prefix
  } cases[] = {
      {"report and stubs", {"-o", x, "--suggest", x}, shared},
      {"report and stubs spelled apart", {"-o", x, "--suggest", (dir() / "." / "x.txt").string()}, shared},
      {"report over the profile file", {"--profile", profile, "-o", profile}, over},
      {"stubs over the profile file", {"--profile", profile, "--suggest", (dir() / "." / "mine.yml").string()},
       over},
      {"report over the decisions file", {"-o", book}, over},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Args args = {"lint", "-i", in};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
    // Nothing may be created before the refusal. This holds for later cases only because no
    // earlier one leaves x.txt behind.
    EXPECT_FALSE(std::filesystem::exists(x));
    EXPECT_EQ(read(profile), "name: mine\nrules: {}\n");
    EXPECT_EQ(read(book), "schema: tovrel-zoror/book@1\n");
  }
  // Standard output twice is no clash; a profile named by its built-in
  // name is no file.
  EXPECT_EQ(run({"lint", "-i", in, "-o", "-", "--suggest", "-"}), 1);
  // "default" must not be taken for a file called default, so a report path beside it is accepted
  // and written.
  EXPECT_EQ(run({"lint", "-i", in, "--profile", "default", "-o", x}), 1);
  EXPECT_TRUE(std::filesystem::exists(x));
}

TEST_F(Lint, AWordDocumentUnderAnotherNameAndAPartOfAChapter) {
  // isDocxPath() accepts ".docx" and ".DOCX" but not this mixed spelling, so the file reaches the
  // Word reader through the check of its first bytes in loadChapterSource().
  EXPECT_EQ(run({"lint", "-i", copy(clitest::kSample, "Chapter.Docx"), "--summary", "--json"}), 1) << err.str();
  EXPECT_NE(out.str().find("tovrel.xref.above-below"), std::string::npos) << out.str();

  // Pids as written: a part of a chapter lints, and --pid finds its own.
  const std::string part = write("part.json", R"({"schema":"tovrel-zoror/chapter@1","paragraphs":[
{"pid":41,"tag":"P","style":"BodyText","text":"The table below shows the rows.","editable":true},
{"pid":7,"tag":"P","style":"BodyText","text":"Open the file.","editable":true}]})");
  EXPECT_EQ(run({"lint", "-i", part, "--profile", "default"}), 1) << err.str();
  // rfind() with position 0 can match only at the start, so this is a prefix test: the first line
  // must carry pid 41, not the paragraph's position 0.
  EXPECT_EQ(out.str().rfind(part + ":41:0 error: ", 0), 0u) << out.str();
  EXPECT_EQ(run({"lint", "-i", part, "--profile", "default", "--pid", "7"}), 0) << err.str();
  // Position 0 exists but no paragraph has the pid 0, so the request is refused. A pid is looked
  // up as an identifier and never used as an index.
  EXPECT_EQ(run({"lint", "-i", part, "--profile", "default", "--pid", "0"}), 2);
  EXPECT_EQ(err.str(), noDecisions() + "tovrel-prose: this chapter has no paragraph 0\n");
}

}  // namespace
}  // namespace cli

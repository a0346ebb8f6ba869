/*
 * Checks the show command from end to end, and its paragraph list parser directly. The fixture
 * writes one small chapter into the scratch folder, and the tests run the command on it and
 * compare the text or JSON report, the messages and the exit codes exactly. The chapter's six
 * paragraphs are built so that each optional fact appears on some and is absent on others. Further
 * tests cover report files, a Word document, and a chapter whose pids neither start at 0 nor stand
 * in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "cli/clitest.h"
#include "cli/internal/show.h"

namespace cli {

namespace {

// A heading; a paragraph with protected, code-shaped and bold spans; a list
// item; a table cell that may not be edited; a finding with only a
// suggestion (p4) and one with a fix (p5).
const char kChapter[] = R"({"schema":"tovrel-zoror/chapter@1","paragraphs":[
{"pid":0,"tag":"H1","style":"Heading1","text":"Reading files","editable":true},
{"pid":1,"tag":"P","style":"BodyText","text":"Run grep -n now, then stop.","protected":[[4,11]],"codeShaped":[[4,8]],"bold":[[0,3]],"editable":true},
{"pid":2,"tag":"P","style":"","text":"One item","list":{"level":0,"ordered":true},"editable":true},
{"pid":3,"tag":"P","text":"Cell text","cell":{"row":2,"col":3,"header":true},"editable":false},
{"pid":4,"tag":"P","style":"BodyText","text":"The table below shows the rows.","editable":true},
{"pid":5,"tag":"P","style":"BodyText","text":"In this chapter you read.","editable":true}]})";

class Show : public clitest::Captured {
 protected:
  // The base set-up comes first because it prepares the folder that write puts the file in. The
  // chapter is written anew for each test, so no test sees changes made by another.
  void SetUp() override {
    Captured::SetUp();
    in = write("ch.json", kChapter);
  }
  std::string in;
};

TEST_F(Show, TextReportWithFacts) {
  // The ids are given out of order and partly as a range; the report must still run from 0 to 3.
  // Paragraph 1 also has a code-shaped span, which the text form does not show.
  EXPECT_EQ(run({"show", "-i", in, "--pid", "3,0-2"}), 0);
  EXPECT_EQ(out.str(),
            "[0|H1] style=Heading1\n"
            "  text: \"Reading files\"\n"
            "\n"
            "[1|P] style=BodyText\n"
            "  text: \"Run grep -n now, then stop.\"\n"
            "  protected [4,11): \"grep -n\"\n"
            "  bold      [0,3): \"Run\"\n"
            "\n"
            "[2|P] list=numbered\n"
            "  text: \"One item\"\n"
            "\n"
            "[3|P] cell=r2c3 NOT-EDITABLE\n"
            "  text: \"Cell text\"\n"
            "\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(Show, Findings) {
  // Covers the three endings of a finding list: none for paragraph 0, a labelled suggestion for 4
  // and a plain fix for 5.
  EXPECT_EQ(run({"show", "-i", in, "--pid", "5,4,0", "--findings"}), 0);  // findings never give 1
  EXPECT_EQ(out.str(),
            "[0|H1] style=Heading1\n"
            "  text: \"Reading files\"\n"
            "\n"
            "[4|P] style=BodyText\n"
            "  text: \"The table below shows the rows.\"\n"
            "  error tovrel.xref.above-below: Cross-reference with \"the following\" or \"the "
            "preceding\", never \"above\" or \"below\". (found \"The table below\")  suggest "
            "\"The table below\" -> \"The following table\"\n"
            "\n"
            "[5|P] style=BodyText\n"
            "  text: \"In this chapter you read.\"\n"
            "  warning tovrel.mech.intro-comma: Put a comma after the introductory word or phrase. "
            "(found \"In this chapter\")  \"In this chapter\" -> \"In this chapter,\"\n"
            "\n");
  // Without the flag no rule runs.
  EXPECT_EQ(run({"show", "-i", in, "--pid", "4"}), 0);
  // The ids of the rules expected above start with this prefix, so its absence shows that the
  // finding for paragraph 4 is gone.
  EXPECT_EQ(out.str().find("tovrel."), std::string::npos);
}

TEST_F(Show, JSONReport) {
  // Between them the two paragraphs show both treatments of missing facts: null for "list" and
  // "protected", no key for "cell", "bold" and "codeShaped". The input gives paragraph 3 no style,
  // which is written as an empty string.
  EXPECT_EQ(run({"show", "-i", in, "--pid", "3,1", "--json"}), 0);
  EXPECT_EQ(out.str(),
            "{\n"
            "  \"schema\": \"tovrel-zoror/show@1\",\n"
            "  \"paragraphs\": [\n"
            "    {\n"
            "      \"pid\": 1,\n"
            "      \"tag\": \"P\",\n"
            "      \"style\": \"BodyText\",\n"
            "      \"text\": \"Run grep -n now, then stop.\",\n"
            "      \"protected\": [\n        [\n          4,\n          11\n        ]\n      ],\n"
            "      \"codeShaped\": [\n        [\n          4,\n          8\n        ]\n      ],\n"
            "      \"bold\": [\n        [\n          0,\n          3\n        ]\n      ],\n"
            "      \"list\": null,\n"
            "      \"editable\": true\n"
            "    },\n"
            "    {\n"
            "      \"pid\": 3,\n"
            "      \"tag\": \"P\",\n"
            "      \"style\": \"\",\n"
            "      \"text\": \"Cell text\",\n"
            "      \"cell\": {\n        \"row\": 2,\n        \"col\": 3,\n        \"header\": true\n"
            "      },\n"
            "      \"protected\": null,\n"
            "      \"list\": null,\n"
            "      \"editable\": false\n"
            "    }\n"
            "  ]\n"
            "}\n");

  EXPECT_EQ(run({"show", "-i", in, "--pid", "2,4", "--json", "--findings"}), 0);
  const std::string& s = out.str();
  EXPECT_NE(s.find("\"list\": {\n        \"level\": 0,\n        \"ordered\": true\n      },"),
            std::string::npos);
  // Only p4 has findings; p2 writes no "findings" key.
  size_t first = s.find("\"findings\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_GT(first, s.find("\"pid\": 4"));
  EXPECT_EQ(s.find("\"findings\"", first + 1), std::string::npos);
  EXPECT_NE(s.find("\"ruleId\": \"tovrel.xref.above-below\""), std::string::npos);
}

TEST_F(Show, ReportFile) {
  std::string report = path("show.txt");
  EXPECT_EQ(run({"show", "-i", in, "--pid", "0", "-o", report}), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(read(report), "[0|H1] style=Heading1\n  text: \"Reading files\"\n\n");

  // A report file naming the input is refused before anything is written.
  for (const std::string& o : {in, (dir() / "." / "ch.json").string()}) {
    EXPECT_EQ(run({"show", "-o", o, "-i", in, "--pid", "0"}), 2);
    EXPECT_EQ(err.str(),
              "tovrel-prose: the output file must not be the input file; the original is never "
              "modified\n");
    // Reading the chapter back proves that the refusal came before the file was opened for
    // writing.
    EXPECT_EQ(read(in), kChapter);
  }
}

TEST_F(Show, UsageErrors) {
  struct Case {
    Args args;
    std::string message;
  };
  const std::string needs = "show needs an input and paragraphs: -i chapter.json --pid 12,40-45";
  // In "4-9" the paragraphs 4 and 5 exist, so the message names 6, the first one missing. " , " is
  // not empty and so passes the check for a missing --pid, but it names nothing. The --fail-on
  // value is checked even though show does not use it for its exit code.
  const std::vector<Case> cases = {
      {{"show", "--pid", "1"}, needs},
      {{"show", "-i", in}, needs},
      {{"show", "-i", in, "--pid", "1", "--fail-on", "sometimes"},
       "--fail-on must be error, warning, or never (got \"sometimes\")"},
      {{"show", "-i", in, "--pid", "4-9"}, "this chapter has no paragraph 6 (it has 6)"},
      {{"show", "-i", in, "--pid", " , "}, "--pid named no paragraphs"},
      {{"show", "-i", in, "--pid", "x-5"}, "--pid: \"x\" is not a paragraph number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run(c.args), 2);
    EXPECT_EQ(err.str(), "tovrel-prose: " + c.message + "\n");
    EXPECT_EQ(out.str(), "");
  }
  // An input that cannot be read gives 3, apart from the 2 for a wrong command line.
  EXPECT_EQ(run({"show", "-i", path("missing.json"), "--pid", "0"}), 3);
  // The unknown profile matters here only because --findings makes the command load the rules.
  EXPECT_EQ(run({"show", "-i", in, "--pid", "0", "--findings", "--profile", "no-such"}), 2);
}

TEST_F(Show, WordDocument) {
  std::string docx = copy(clitest::kSample, "chapter.docx");
  EXPECT_EQ(run({"show", "-i", docx, "--pid", "0"}), 0);
  // Only the start is checked, as the rest depends on the sample document: a Word file must be
  // accepted directly, without a chapter JSON made first.
  EXPECT_EQ(out.str().rfind("[0|", 0), 0u) << out.str();
}

TEST(ParsePidList, Forms) {
  struct Case {
    std::string text;
    std::vector<int64_t> pids;  // empty: an error is expected
    std::string error;
  };
  // "5-" splits into "5" and an empty end, which is what the message quotes. In "1 -y" the start
  // reads as 1 once trimmed, so the end is blamed. "48-52" passes 48 and 49 and stops at 50. The
  // number of twenty nines has only digits but does not fit in 64 bits, so it is refused as not a
  // number.
  const std::vector<Case> cases = {
      {"12", {12}, ""},
      {"40-38", {38, 39, 40}, ""},
      {"12,12,11-12", {11, 12}, ""},
      {" 3 , 1 - 2 ,", {1, 2, 3}, ""},
      {"+4", {4}, ""},
      {",", {}, "--pid named no paragraphs"},
      {" ", {}, "--pid named no paragraphs"},
      {"5-", {}, "--pid: \"\" is not a paragraph number"},
      {"x-5", {}, "--pid: \"x\" is not a paragraph number"},
      {"1 -y", {}, "--pid: \"y\" is not a paragraph number"},
      {"a -b", {}, "--pid: \"a \" is not a paragraph number"},  // the start is tried first
      {"-3", {}, "this chapter has no paragraph -3 (it has 50)"},
      {"-3-5", {}, "--pid: \"-3-5\" is not a paragraph number"},
      {"48-52", {}, "this chapter has no paragraph 50 (it has 50)"},
      {"1,x,99", {}, "--pid: \"x\" is not a paragraph number"},  // first error wins
      {"99999999999999999999", {}, "--pid: \"99999999999999999999\" is not a paragraph number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The form with two arguments, where the valid pids are 0 to 49.
    auto got = parsePidList(c.text, 50);
    if (c.error.empty()) {
      // ASSERT, because reading the value of a failed result in the next line would make no sense.
      ASSERT_TRUE(got.ok()) << got.error().message();
      EXPECT_EQ(*got, c.pids);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().message(), c.error);
    }
  }
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

TEST_F(Show, PidsAsWritten) {
  // Stored in the order 12, 10, 11, so that neither the position in the file nor the count of
  // three can stand in for the pid.
  const std::string part = write("part.json", R"({"schema":"tovrel-zoror/chapter@1","paragraphs":[
{"pid":12,"tag":"P","text":"twelve","editable":true},
{"pid":10,"tag":"P","text":"ten","editable":true},
{"pid":11,"tag":"P","text":"eleven","editable":true}]})");
  EXPECT_EQ(run({"show", "-i", part, "--pid", "10-12"}), 0) << err.str();
  // The output follows the pids, not the order in the file.
  EXPECT_EQ(out.str(),
            "[10|P]\n  text: \"ten\"\n\n[11|P]\n  text: \"eleven\"\n\n[12|P]\n  text: \"twelve\"\n\n");
  // 0 is below the count of three, yet no paragraph has that pid. A check against the count alone
  // would let it through.
  EXPECT_EQ(run({"show", "-i", part, "--pid", "0"}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: this chapter has no paragraph 0 (it has 3)\n");
  // A range runs only as far as the chapter has pids.
  EXPECT_EQ(run({"show", "-i", part, "--pid", "10-9223372036854775807"}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: this chapter has no paragraph 13 (it has 3)\n");
}

}  // namespace
}  // namespace cli

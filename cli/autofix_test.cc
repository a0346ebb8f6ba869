#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "autofix/owed.h"
#include "base/json.h"
#include "base/jsonparse.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "cli/clitest.h"
#include "docx/document.h"
#include "docx/testing.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using clitest::kRevisions;
using clitest::kSameFile;
using clitest::kSample;

std::string para(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }
std::string run(const std::string& text) {
  return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Fixes in three paragraphs, one of them across runs; the last paragraph
// needs none.
std::string fixableDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      para(run("The colour of the centre is grey, we think.")) +
      para(run("In this chapter we look at the ") + run("col") + run("our of things.")) +
      para(run("Nothing else here needs a change."))));
}

std::string cleanDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(para(run("Nothing here needs a change."))));
}

std::string revisedDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:r><w:t xml:space=\"preserve\">The colour </w:t></w:r><w:ins w:id=\"7\" w:author=\"Ann\" "
      "w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t xml:space=\"preserve\">here </w:t></w:r></w:ins>"
      "<w:r><w:t>is grey.</w:t></w:r></w:p>"));
}

using AutofixCommand = clitest::Captured;

// The dry run lists what the real run writes, and real readers see exactly
// those fixes: accepted, the input's text with the listed fixes applied;
// rejected, the input's text.
TEST_F(AutofixCommand, RealReadersSeeTheListedFixes) {
  // The real documents carry tracked changes, which autofix refuses: they
  // are accepted first, as a user would.
  const std::string sample = path("sample.docx"), revisions = path("revisions.docx");
  ASSERT_EQ(run({"accept", "-i", kSample, "-o", sample}), 0) << err.str();
  ASSERT_EQ(run({"accept", "-i", kRevisions, "-o", revisions}), 0) << err.str();
  const std::string inputs[] = {write("fixable.docx", fixableDoc()), sample, revisions};
  const bool pandoc = docx::testdoc::HaveTool("pandoc");
  std::vector<std::string> outputs;
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in);
    const std::string original = read(in);
    const int dry = run({"autofix", "-i", in, "--dry-run", "--json"});
    auto listed = chapter::LoadEditList(out.str());
    ASSERT_TRUE(listed.ok()) << out.str();
    EXPECT_EQ(dry, listed->Edits.empty() ? 0 : 1) << err.str();
    // The revisions document's only candidates, list items opening "First
    // numbered item", prove no missing comma: nothing is listed there, and
    // the real run still writes a faithful copy.
    if (in != revisions) {
      ASSERT_FALSE(listed->Edits.empty());
    }

    const std::string o = path(fs::path(in).stem().string() + "_fixed.docx");
    EXPECT_EQ(run({"autofix", "-i", in, "-o", o, "--json"}), 0) << err.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    if (!listed->Edits.empty()) {
      EXPECT_EQ((*rep)["applied"], listed->Edits.size());
    }
    EXPECT_EQ(read(in), original);
    outputs.push_back(o);

    // The written document holds the listed fixes and nothing else.
    auto before = docx::Open(in);
    ASSERT_TRUE(before.ok());
    auto ch = chapter::Extract(before->get());
    ASSERT_TRUE(ch.ok());
    const chapter::Chapter fixed = autofix::SimulateEdits(*ch, listed->Edits);
    if (!pandoc) continue;
    std::string want = clitest::PandocRead(in, "accept");
    for (size_t i = 0; i < ch->Paragraphs.size(); ++i) {
      const std::string from = clitest::Squeeze(ch->Paragraphs[i].Text), to = clitest::Squeeze(fixed.Paragraphs[i].Text);
      if (from == to) continue;
      const size_t at = want.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      ASSERT_EQ(want.find(from, at + 1), std::string::npos) << from << " is not unique";
      want.replace(at, from.size(), to);
    }
    EXPECT_EQ(clitest::PandocRead(o, "accept"), want);
    EXPECT_EQ(clitest::PandocRead(o, "reject"), clitest::PandocRead(in, "reject"));
  }
  if (!pandoc) GTEST_SKIP() << "pandoc is not installed: autofix's output not checked in a real reader";
  if (!docx::testdoc::HaveTool("soffice")) {
    GTEST_SKIP() << "soffice is not installed: LibreOffice conversion of autofix's output not checked";
  }
  std::string files, log;
  for (const std::string& o : outputs) files += " " + o;
  ASSERT_TRUE(docx::testdoc::OfficeConvert(files, "txt", dir().string(), dir().string() + "/lo", log)) << log;
  for (const std::string& o : outputs) {
    EXPECT_TRUE(fs::exists(dir() / "lo" / (fs::path(o).stem().string() + ".txt"))) << o << ": " << log;
  }
}

TEST_F(AutofixCommand, ReportsAndExitCodes) {
  const std::string in = write("in.docx", fixableDoc());
  const std::string o = path("o.docx");

  // A dry run lists the fixes in plan order and exits 1.
  EXPECT_EQ(run({"autofix", "-i", in, "--dry-run"}), 1) << err.str();
  EXPECT_EQ(out.str(),
            "5 mechanical fixes are available in " + in + " (profile default):\n\n"
            "  paragraph 0  tovrel.consist.us-spelling\n    \"colour\" \u2192 \"color\"\n"
            "  paragraph 0  tovrel.consist.us-spelling\n    \"centre\" \u2192 \"center\"\n"
            "  paragraph 0  tovrel.consist.us-spelling\n    \"grey\" \u2192 \"gray\"\n"
            "  paragraph 1  tovrel.mech.intro-comma\n    \"In this chapter\" \u2192 \"In this chapter,\"\n"
            "  paragraph 1  tovrel.consist.us-spelling\n    \"colour\" \u2192 \"color\"\n"
            "\nRun again without --dry-run to write them as tracked changes.\n");
  EXPECT_FALSE(fs::exists(o));

  // "--report -" puts the edit list ahead of the text; "--fail-on" takes
  // any value.
  EXPECT_EQ(run({"autofix", "-i", in, "-o", o, "--report", "-", "--fail-on", "anything", "--author", ""}), 0)
      << err.str();
  EXPECT_EQ(out.str().rfind("{\n  \"schema\": \"tovrel-zoror/edits@1\",\n  \"edits\": [", 0), 0u) << out.str();
  EXPECT_TRUE(out.str().ends_with(
      "5 mechanical fixes written to " + o + " as tracked changes.\nThese are the fixes that need no judgement. Run "
      "lint on the result to see what is left for an editor or a model.\n"))
      << out.str();
  auto written = docx::Open(o);
  ASSERT_TRUE(written.ok());
  const std::string xml = *docx::testdoc::PartXML(**written, "word/document.xml");
  EXPECT_NE(xml.find("w:author=\"Tovrel CE\""), std::string::npos);

  // The report after writing, with the author as given.
  EXPECT_EQ(run({"autofix", "-i", in, "-o", o, "--json", "--author", ""}), 0);
  EXPECT_EQ(out.str(), "{\n  \"schema\": \"tovrel-zoror/apply-report@1\",\n  \"output\": " + clitest::JSONString(o) +
                           ",\n  \"author\": \"\",\n  \"applied\": 5,\n  \"rejected\": []\n}\n");

  // Nothing to fix: a real run still writes its output; JSON is the empty
  // edit list in both runs.
  const std::string clean = write("clean.docx", cleanDoc());
  fs::remove(o);
  EXPECT_EQ(run({"autofix", "-i", clean, "-o", o}), 0);
  EXPECT_EQ(out.str(), "No mechanical fixes to make in " + clean + ".\n");
  EXPECT_TRUE(fs::exists(o));
  const std::string empty = "{\n  \"schema\": \"tovrel-zoror/edits@1\",\n  \"edits\": []\n}\n";
  for (const char* mode : {"--dry-run", "--json"}) {
    EXPECT_EQ(run({"autofix", "-i", clean, "-o", o, "--json", mode}), 0) << mode;
    EXPECT_EQ(out.str(), empty) << mode;
  }
  // An empty plan's report file is an edit list check-edit reads.
  const std::string rep = path("fixes.json");
  EXPECT_EQ(run({"autofix", "-i", clean, "--dry-run", "--report", rep}), 0);
  EXPECT_EQ(read(rep), empty);
  EXPECT_EQ(run({"check-edit", "--chapter", clean, "--edits", rep}), 0) << err.str();

  // Tracked changes stop a real run before anything is planned; a dry run
  // lists their fixes.
  const std::string revised = write("rev.docx", revisedDoc());
  fs::remove(o);
  EXPECT_EQ(run({"autofix", "-i", revised, "-o", o}), 3);
  EXPECT_EQ(err.str(), "tovrel-prose: " + revised +
                           " already contains tracked changes. Run `tovrel-prose accept` to accept them all, or "
                           "resolve them selectively in Word, then run tovrel-prose again.\n");
  EXPECT_FALSE(fs::exists(o));
  EXPECT_EQ(run({"autofix", "-i", revised, "--dry-run"}), 1);

  struct Case {
    Args args;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {{"autofix", "-o", o}, 2, "tovrel-prose: autofix needs an input file: -i chapter.docx\n"},
      {{"autofix", "-i", in}, 2, "tovrel-prose: autofix needs an output file: -o chapter_fixed.docx (or use --dry-run)\n"},
      {{"autofix", "-i", path("gone.docx"), "-o", o}, 3, "tovrel-prose: reading " + path("gone.docx") + ": "},
      {{"autofix", "-i", in, "-o", o, "--profile", "nope"}, 2, "tovrel-prose: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    fs::remove(o);
    EXPECT_EQ(run(c.args), c.code);
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(o));
  }
}

// Neither output replaces an input or the other output, however spelled,
// in a dry run too, and nothing is written before the refusal.
TEST_F(AutofixCommand, NoOutputReplacesAnInput) {
  fs::create_directories(dir() / "sub");
  const std::string in = write("in.docx", fixableDoc());
  const std::string original = read(in);
  const std::string profile = write("house.yml", "name: house\nrules: {}\n");
  const std::string fresh = path("fresh.docx");
  const std::string spelled = (dir() / "sub" / ".." / "in.docx").string();
  struct Case {
    std::string name;
    Args args;
    std::string err;
  };
  const Case cases[] = {
      {"-o over -i", {"-o", spelled}, kSameFile},
      {"-o over -i in a dry run", {"-o", spelled, "--dry-run"}, kSameFile},
      {"-o over the decisions file", {"-o", path("tovrel-book.yml")}, kSameFile},
      {"-o over the profile", {"-o", profile, "--profile", profile}, kSameFile},
      {"--report over -i", {"-o", fresh, "--report", spelled}, kSameFile},
      {"--report over -i in a dry run", {"--dry-run", "--report", spelled}, kSameFile},
      {"--report over the profile", {"--dry-run", "--report", profile, "--profile", profile}, kSameFile},
      {"--report over -o", {"-o", fresh, "--report", (dir() / "sub" / ".." / "fresh.docx").string()},
       "tovrel-prose: the output files must not be the same file (-o and --report both name " +
           clitest::Quoted((dir() / "sub" / ".." / "fresh.docx").string()) + ")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string profileBefore = read(profile);
    Args args = {"autofix", "-i", in};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(read(in), original);
    EXPECT_EQ(read(profile), profileBefore);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(path("tovrel-book.yml")));
  }
}

}  // namespace
}  // namespace cli

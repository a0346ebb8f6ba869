// A text box that Word stores twice, through the commands: linted and
// counted once, and every write made to both copies.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "base/json.h"
#include "base/jsonparse.h"
#include "cli/clitest.h"
#include "docx/document.h"
#include "docx/testing.h"

namespace cli {
namespace {

using base::json::Json;
using TextBoxCommand = clitest::Captured;

std::string para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// Pid 0 holds the box, whose paragraph Word shows is pid 1 and whose older
// copy is pid 2; pid 3 follows. The box holds `text`.
std::string boxDocumentOf(const std::string& text) {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:r><w:t>The host paragraph says little.</w:t></w:r><w:r>"
      "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Choice Requires=\"wps\"><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/"
      "drawingml/2006/wordprocessingDrawing\"><wp:extent cx=\"2000000\" cy=\"500000\"/><wp:docPr id=\"40\" "
      "name=\"Box\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
      "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp xmlns:wps=\""
      "http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:spPr/><wps:txbx><w:txbxContent>" +
      para(text) +
      "</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing>"
      "</mc:Choice><mc:Fallback><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "style=\"width:150pt;height:40pt\"><v:textbox><w:txbxContent>" +
      para(text) +
      "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>" +
      para("Nothing else here needs a change.")));
}

std::string boxDocument() { return boxDocumentOf("Keep the colour of the box in mind."); }

// The style of each paragraph of the document at `path`, in pid order.
std::vector<std::string> stylesOf(const std::string& path) {
  std::vector<std::string> out;
  auto d = docx::Open(path);
  if (!d.ok()) return out;
  for (const auto& p : (*d)->BodyParagraphs()) out.push_back(p.Style);
  return out;
}

// A style override named on either copy of a text box restyles both, so
// every reader shows it; a split on either copy is refused with its reason,
// the forecast agreeing; and a comment on one copy stops a split of the
// other as it stops one of its own paragraph.
TEST_F(TextBoxCommand, StylesReachBothCopiesAndSplitsAreRefused) {
  const std::string in = write("box.docx", boxDocumentOf("Pack these: tents, ropes and maps."));
  for (int pid : {1, 2}) {
    SCOPED_TRACE(pid);
    const std::string edits =
        write("s.json", base::Sprintf(R"({"edits": [], "styles": [{"pid": %d, "style": "P - Quote"}]})", pid));
    const std::string o = path("styled" + std::to_string(pid) + ".docx");
    ASSERT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits}), 0) << err.str();
    const std::vector<std::string> styles = stylesOf(o);
    ASSERT_EQ(styles.size(), 4u);
    EXPECT_EQ(styles[1], "P-Quote");
    EXPECT_EQ(styles[2], "P-Quote");
    ASSERT_EQ(run({"extract", "-i", o, "-o", path("after.json")}), 0) << err.str();
    auto after = base::json::Parse(read(path("after.json")));
    ASSERT_TRUE(after.ok());
    EXPECT_EQ((*after)["paragraphs"][2]["shadowOf"], 1);
  }

  const struct {
    std::string name, edits, reason;
  } cases[] = {
      {"a split of either copy",
       R"({"edits": [], "splits": [{"pid": 2, "items": ["tents", "ropes", "maps"]}]})", "split_in_twin_text_box"},
      {"a comment on the other copy",
       R"({"edits": [], "comments": [{"pid": 2, "find": "Pack these", "text": "Which list?"}],
           "splits": [{"pid": 1, "items": ["tents", "ropes", "maps"]}]})",
       "split_collision"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string edits = write("split.json", c.edits);
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false", "--json"}), 1)
        << out.str();
    EXPECT_NE(out.str().find("\"" + c.reason + "\""), std::string::npos) << out.str();
    const std::string o = path("split.docx");
    ASSERT_LE(run({"apply", "-i", in, "-o", o, "--edits", edits, "--json"}), 1) << err.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    EXPECT_NE(out.str().find("\"" + c.reason + "\""), std::string::npos) << out.str();
    // Nothing of the split is written: the box reads as before in both copies.
    ASSERT_EQ(run({"extract", "-i", o, "-o", path("after.json")}), 0) << err.str();
    auto after = base::json::Parse(read(path("after.json")));
    ASSERT_TRUE(after.ok());
    EXPECT_EQ((*after)["paragraphs"].size(), 4u);
    EXPECT_EQ((*after)["paragraphs"][1]["text"], "Pack these: tents, ropes and maps.");
    EXPECT_EQ((*after)["paragraphs"][2]["text"], "Pack these: tents, ropes and maps.");
  }
}

// The pids of the findings of a lint report.
std::multiset<int64_t> findingPids(const Json& lint) {
  std::multiset<int64_t> out;
  for (const Json& f : lint["diagnostics"]) out.insert(f["pid"].get<int64_t>());
  return out;
}

TEST_F(TextBoxCommand, TheOlderCopyIsNotLintedOrCounted) {
  const std::string in = write("box.docx", boxDocument());
  ASSERT_EQ(run({"extract", "-i", in, "-o", path("ch.json")}), 0) << err.str();
  auto ch = base::json::Parse(read(path("ch.json")));
  ASSERT_TRUE(ch.ok());
  EXPECT_EQ((*ch)["paragraphs"][2]["text"], "Keep the colour of the box in mind.");
  EXPECT_EQ((*ch)["paragraphs"][2]["shadowOf"], 1);
  EXPECT_FALSE((*ch)["paragraphs"][1].contains("shadowOf"));

  // One finding for the spelling, on the shown copy, and no "repeats"
  // between the copies; the same from the chapter JSON.
  for (const std::string& input : {in, path("ch.json")}) {
    SCOPED_TRACE(input);
    ASSERT_EQ(run({"lint", "-i", input, "--json", "--fail-on", "never"}), 0) << err.str();
    auto lint = base::json::Parse(out.str());
    ASSERT_TRUE(lint.ok()) << out.str();
    const std::multiset<int64_t> pids = findingPids(*lint);
    EXPECT_EQ(pids.count(2), 0u) << out.str();
    EXPECT_EQ(pids.count(1), 1u) << out.str();
  }
  ASSERT_LE(run({"review", "-i", in, "--json", "--fail-on", "never"}), 1) << err.str();
  auto review = base::json::Parse(out.str());
  ASSERT_TRUE(review.ok()) << out.str();
  // The host's words (prose beside its drawing), the box's once, and the
  // last paragraph's.
  EXPECT_EQ((*review)["zororWords"], 5 + 8 + 6);
}

// An edit named on either copy, a comment and a mechanical fix are written
// to both, and the readers see them whichever copy they read.
TEST_F(TextBoxCommand, EveryWriteLandsOnBothCopies) {
  const std::string in = write("box.docx", boxDocument());
  for (int pid : {1, 2}) {
    SCOPED_TRACE(pid);
    const std::string edits = write(
        "e.json", base::Sprintf(R"({"edits": [{"pid": %d, "find": "colour", "replace": "color"}],
                                   "comments": [{"pid": %d, "find": "in mind", "text": "Which box?"}]})",
                                pid, 3 - pid));
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false"}), 0) << out.str();
    const std::string o = path("out" + std::to_string(pid) + ".docx");
    ASSERT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--json"}), 0) << err.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    EXPECT_EQ((*rep)["applied"], 1);
    EXPECT_EQ((*rep)["commentsApplied"], 1);

    ASSERT_EQ(run({"extract", "-i", o, "-o", path("after.json")}), 0) << err.str();
    auto after = base::json::Parse(read(path("after.json")));
    ASSERT_TRUE(after.ok());
    EXPECT_EQ((*after)["paragraphs"][1]["text"], "Keep the color of the box in mind.");
    EXPECT_EQ((*after)["paragraphs"][2]["text"], "Keep the color of the box in mind.");
    EXPECT_EQ((*after)["paragraphs"][2]["shadowOf"], 1);
    EXPECT_EQ(run({"comments", "-i", o, "--json"}), 0) << err.str();
    EXPECT_NE(out.str().find("Which box?"), std::string::npos) << out.str();

    if (docx::testdoc::HaveTool("pandoc")) {
      EXPECT_EQ(clitest::PandocRead(o, "reject").find("color "), std::string::npos);
      const std::string accepted = clitest::PandocRead(o, "accept");
      EXPECT_EQ(accepted.find("colour"), std::string::npos) << accepted;
    }
    const docx::testdoc::ClientTexts texts = docx::testdoc::ReadWithClients(o, dir().string());
    if (texts.office) {
      EXPECT_EQ(texts.office->find("colour"), std::string::npos) << *texts.office;
    }
  }

  // Two different edits of the same words, one on each copy, are one
  // overlap: refused in the forecast and by apply alike, the first written.
  const std::string both = write("both.json", R"({"edits": [{"pid": 1, "find": "colour", "replace": "color"},
                                                            {"pid": 2, "find": "colour", "replace": "hue"}]})");
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", both, "--mechanical=false", "--json"}), 1) << out.str();
  auto forecast = base::json::Parse(out.str());
  ASSERT_TRUE(forecast.ok()) << out.str();
  EXPECT_TRUE((*forecast)["verdicts"][0]["pass"].get<bool>());
  EXPECT_FALSE((*forecast)["verdicts"][1]["pass"].get<bool>());
  ASSERT_EQ(run({"apply", "-i", in, "-o", path("both.docx"), "--edits", both, "--json"}), 1) << err.str();
  auto applied = base::json::Parse(out.str());
  ASSERT_TRUE(applied.ok()) << out.str();
  ASSERT_EQ((*applied)["rejected"].size(), 1u);
  EXPECT_EQ((*applied)["rejected"][0]["reason"], "overlap");
  EXPECT_EQ((*applied)["rejected"][0]["edit"]["pid"], 2);

  // A mechanical fix the rules find on the shown copy reaches the other.
  const std::string fixed = path("fixed.docx");
  ASSERT_EQ(run({"autofix", "-i", in, "-o", fixed}), 0) << err.str() << out.str();
  ASSERT_EQ(run({"extract", "-i", fixed, "-o", path("fixed.json")}), 0) << err.str();
  auto ch = base::json::Parse(read(path("fixed.json")));
  ASSERT_TRUE(ch.ok());
  EXPECT_EQ((*ch)["paragraphs"][1]["text"], (*ch)["paragraphs"][2]["text"]);
  EXPECT_EQ((*ch)["paragraphs"][2]["text"], "Keep the color of the box in mind.");
}

// The italic runs of the main part of the document at `path`, by text.
std::multiset<std::string> italicRuns(const std::string& path) {
  std::multiset<std::string> out;
  auto d = docx::Open(path);
  if (!d.ok()) return out;
  const std::string xml = docx::testdoc::PartXML(**d, "word/document.xml").value_or("");
  auto doc = std::make_unique<pugi::xml_document>();
  if (!doc->load_string(xml.c_str())) return out;
  for (pugi::xpath_node r : doc->select_nodes("//w:r[w:rPr/w:i]")) {
    std::string text;
    for (pugi::xml_node t : r.node().children("w:t")) text += t.text().get();
    out.insert(text);
  }
  return out;
}

// An edit named on one copy and a format named on the other: the format
// moves with the edit mirrored onto its copy, as with an edit on its own
// copy, so the italic lands on the words it quotes in both copies; and a
// format quoting the words the twin's edit changes is refused, by the
// forecast and by apply alike.
TEST_F(TextBoxCommand, AFormatOnOneCopyMovesWithAnEditOnTheOther) {
  const std::string in = write("box.docx", boxDocument());
  const struct {
    const char* name;
    int editPid, formatPid;
    const char* find;  // the edit adds " scheme" after it
    const char* quote;
    bool lands;
  } cases[] = {
      {"edit on the shown copy", 1, 2, "colour", "box", true},
      {"edit on the older copy", 2, 1, "colour", "box", true},
      {"the same edit on both", 0, 2, "colour", "box", true},
      {"a format that the twin's edit cuts", 1, 2, "the colour", "colour", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto editOn = [&](int pid) {
      return base::Sprintf(R"({"pid": %d, "find": "%s", "replace": "%s scheme"})", pid, c.find, c.find);
    };
    const std::string editsJSON = "[" + (c.editPid == 0 ? editOn(1) + ", " + editOn(2) : editOn(c.editPid)) + "]";
    const std::string edits =
        write("f" + std::to_string(n) + ".json",
              base::Sprintf(R"({"edits": %s, "formats": [{"pid": %d, "find": "%s", "add": "italic"}]})", editsJSON,
                            c.formatPid, c.quote));
    const int want = c.lands ? 0 : 1;
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false", "--json"}), want)
        << out.str();
    const std::string forecast = out.str();
    EXPECT_EQ(forecast.find("edited_underneath") == std::string::npos, c.lands) << forecast;
    const std::string o = path("fmt" + std::to_string(n++) + ".docx");
    // apply refuses a format in its report and still writes the edits.
    ASSERT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--json"}), 0) << err.str() << out.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    EXPECT_EQ((*rep)["applied"], c.editPid == 0 ? 2 : 1);
    if (!c.lands) {
      ASSERT_EQ((*rep)["formatsRejected"].size(), 1u) << out.str();
      EXPECT_EQ((*rep)["formatsRejected"][0]["reason"], "edited_underneath");
      EXPECT_TRUE(italicRuns(o).empty());
      continue;
    }
    EXPECT_EQ((*rep)["formatsApplied"], 1) << out.str();
    EXPECT_EQ(italicRuns(o), (std::multiset<std::string>{"box", "box"}));
    ASSERT_EQ(run({"extract", "-i", o, "-o", path("after.json")}), 0) << err.str();
    auto after = base::json::Parse(read(path("after.json")));
    ASSERT_TRUE(after.ok());
    EXPECT_EQ((*after)["paragraphs"][1]["text"], "Keep the colour scheme of the box in mind.");
    EXPECT_EQ((*after)["paragraphs"][2]["text"], "Keep the colour scheme of the box in mind.");
    // Neither reader prints a text box's words as plain text: each reads
    // the document whole, the paragraphs around the box as they were.
    if (docx::testdoc::HaveTool("pandoc")) {
      for (const char* mode : {"accept", "reject"}) {
        const std::string read = clitest::PandocRead(o, mode);
        EXPECT_NE(read.find("Nothing else here needs a change."), std::string::npos) << mode << ": " << read;
      }
    }
    const docx::testdoc::ClientTexts texts = docx::testdoc::ReadWithClients(o, dir().string());
    if (texts.office) {
      EXPECT_NE(texts.office->find("Nothing else here needs a change."), std::string::npos) << *texts.office;
    }
  }
}

}  // namespace
}  // namespace cli

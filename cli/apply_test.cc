#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/jsonparse.h"
#include "chapter/chapter.h"
#include "chapter/extract.h"
#include "cli/clitest.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "docx/zip.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using clitest::kPandoc;
using clitest::kRevisions;
using clitest::kSameFile;
using clitest::kSample;

std::string para(const std::string& text) {
  return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Three plain paragraphs; the second holds "colour", "centre" and "grey",
// which the mechanical plan fixes, and a doubled space.
std::string plainDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      para("Every chapter begins with a question.") + para("The colour of the centre is grey,  we think.") +
      para("Nothing else here needs a change.")));
}

// A deleted paragraph mark joining paragraphs 0 and 1, then a plain one.
std::string mergingDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"A\"/></w:rPr></w:pPr>"
      "<w:r><w:t xml:space=\"preserve\">First half </w:t></w:r></w:p>"
      "<w:p><w:r><w:t>and the rest.</w:t></w:r></w:p>" +
      para("A second paragraph stays.")));
}

// A deleted paragraph mark joining two paragraphs that say nearly the same
// ("Use the tool" occurs in both), then a plain one.
std::string twinDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"A\"/></w:rPr></w:pPr>"
      "<w:r><w:t xml:space=\"preserve\">Use the tool here. </w:t></w:r></w:p>" +
      para("Use the tool there.") + para("Nothing else.")));
}

// An inserted word, no structural change.
std::string insertionDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:r><w:t xml:space=\"preserve\">Some </w:t></w:r><w:ins w:id=\"7\" w:author=\"Ann\" "
      "w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t xml:space=\"preserve\">new </w:t></w:r></w:ins>"
      "<w:r><w:t>words here.</w:t></w:r></w:p>" +
      para("Another paragraph to edit.")));
}

std::string editList(const std::string& edits, const std::string& rest = "") {
  return "{\"edits\": [" + edits + "]" + (rest.empty() ? "" : ", " + rest) + "}";
}

std::string anEdit(int pid, const std::string& find, const std::string& replace) {
  return base::Sprintf("{\"pid\": %d, \"find\": %q, \"replace\": %q}", pid, find, replace);
}

// The chapter JSON of `docxPath`, as extract writes it.
std::string chapterJSON(const std::string& docxPath) {
  auto d = docx::Open(docxPath);
  EXPECT_TRUE(d.ok());
  if (!d.ok()) return "";
  auto ch = chapter::Extract(d->get());
  EXPECT_TRUE(ch.ok());
  ch->SourcePath = docxPath;
  ch->SourceSHA256 = (*d)->SHA256();
  auto bytes = ch->Save();
  return bytes.ok() ? *bytes : "";
}

// The body text of the .docx at `path`: one paragraph a line.
std::string bodyText(const std::string& path) {
  auto d = docx::Open(path);
  if (!d.ok()) return "<" + d.error().message() + ">";
  std::string s;
  for (const auto& p : (*d)->BodyParagraphs()) s += p.Text() + "\n";
  return s;
}

// Every w:date of the main document part of `path`.
std::set<std::string> datesOf(const std::string& path) {
  auto d = docx::Open(path);
  std::set<std::string> out;
  if (!d.ok()) return out;
  auto xml = docx::testdoc::PartXML(**d, "word/document.xml");
  if (!xml) return out;
  static const std::regex date("w:date=\"([^\"]*)\"");
  for (std::sregex_iterator it(xml->begin(), xml->end(), date), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

using ApplyCommand = clitest::Captured;

TEST_F(ApplyCommand, WritesEditsCommentsAndTheReport) {
  const std::string in = write("in.docx", plainDoc());
  const std::string original = read(in);
  const std::string o = path("out.docx");
  const std::string edits = write(
      "edits.json", editList(anEdit(0, "begins with", "opens with") + ", " + anEdit(2, "absent", "x"),
                             "\"comments\": [{\"pid\": 2, \"find\": \"needs a change\", \"text\": \"Check this.\"}]"));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--author", "Ed"}), 1);
  EXPECT_EQ(out.str(),
            "1 edit written to " + o +
                " as tracked changes, attributed to \"Ed\".\n1 comment written, anchored to the text it quotes.\n\n1 edit was refused and not "
                "written:\n  paragraph 2 \u2014 find_missing: \"absent\" does not appear in paragraph 2; quote the "
                "paragraph exactly\n    quoted: \"absent\"\n\nOpen the output in Word to review what was applied.\n")
      << out.str();
  EXPECT_EQ(err.str(), noDecisions());
  EXPECT_EQ(read(in), original);
  EXPECT_NE(bodyText(o).find("Every chapter opens with a question."), std::string::npos) << bodyText(o);

  // The JSON form: "rejected" always, counts left out when zero, the voice
  // of the one applied edit.
  const std::string rep = path("report.json");
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--json", "--report", rep}), 1);
  EXPECT_EQ(read(rep), out.str());
  auto doc = base::json::Parse(out.str());
  ASSERT_TRUE(doc.ok()) << out.str();
  EXPECT_EQ((*doc)["schema"], "tovrel-zoror/apply-report@1");
  EXPECT_EQ((*doc)["author"], "Tovrel CE");
  EXPECT_EQ((*doc)["applied"], 1);
  EXPECT_EQ((*doc)["rejected"].size(), 1u);
  EXPECT_EQ((*doc)["rejected"][0]["reason"], "find_missing");
  EXPECT_EQ((*doc)["commentsApplied"], 1);
  EXPECT_FALSE(doc->contains("formatsApplied"));
  EXPECT_FALSE(doc->contains("spacingDefects"));
  ASSERT_TRUE(doc->contains("voice"));
  EXPECT_EQ((*doc)["voice"]["schema"], "tovrel-zoror/voice@1");
  EXPECT_EQ((*doc)["voice"]["flags"].size(), 0u);

  // Nothing refused, nothing applied: exit 0 and no voice.
  const std::string none = write("none.json", editList(""));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", none, "--json"}), 0);
  EXPECT_EQ(out.str(), "{\n  \"schema\": \"tovrel-zoror/apply-report@1\",\n  \"output\": " + clitest::JSONString(o) +
                           ",\n  \"author\": \"Tovrel CE\",\n  \"applied\": 0,\n  \"editsApplied\": 0,\n  \"rejected\": [],\n"
                           "  \"formatsRejected\": [],\n  \"commentsRejected\": [],\n  \"splitsRejected\": []\n}\n");
}

TEST_F(ApplyCommand, RefusedFormatsAndSplitsDoNotFailTheRun) {
  // With a style sheet, for the list style a split installs.
  const std::string in = write(
      "in.docx", docx::testdoc::Package(docx::testdoc::MainPart(para("Every chapter begins with a question.") +
                                                               para("Nothing else here, nor there.") +
                                                               para("Nothing else here needs a change.")),
                                        {{"word/styles.xml", docx::testdoc::StylesPart("")}}));
  const std::string o = path("out.docx");
  // The edit list on standard input; a format of no known kind and a split
  // whose items are not in the paragraph.
  setStdin(editList(anEdit(0, "question", "query"),
                    "\"formats\": [{\"pid\": 2, \"find\": \"Nothing\", \"add\": \"sparkle\"}], "
                    "\"splits\": [{\"pid\": 2, \"items\": [\"absent\", \"also absent\"]}]"));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", "-"}), 0) << err.str();
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("1 edit written to " + o + " as tracked changes", 0), 0u) << text;
  EXPECT_NE(text.find("  formatting change refused in paragraph 2 \u2014 unknown_format: "), std::string::npos) << text;
  EXPECT_NE(text.find("  split refused on paragraph 2 \u2014 "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("No edits were refused.\n")) << text;

  // "--report -" is standard output, ahead of the text report.
  setStdin(editList(anEdit(0, "question", "query")));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", "-", "--report", "-"}), 0) << err.str();
  EXPECT_EQ(out.str().rfind("{\n  \"schema\": \"tovrel-zoror/apply-report@1\",", 0), 0u) << out.str();
  EXPECT_TRUE(out.str().ends_with("No edits were refused.\n")) << out.str();
}

// An empty --author is reported as given, in the text and in the JSON,
// while the tracked changes are signed with the default author.
TEST_F(ApplyCommand, EmptyAuthorIsReportedAsGiven) {
  const std::string in = write("in.docx", plainDoc());
  const std::string o = path("out.docx");
  const std::string edits = write("e.json", editList(anEdit(0, "question", "query")));
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    Args args = {"apply", "-i", in, "-o", o, "--edits", edits, "--author", ""};
    if (json) args.push_back("--json");
    EXPECT_EQ(run(args), 0) << err.str();
    if (json) {
      auto rep = base::json::Parse(out.str());
      ASSERT_TRUE(rep.ok()) << out.str();
      EXPECT_EQ((*rep)["author"], "");
    } else {
      EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "1 edit written to " + o + " as tracked changes, attributed to \"\".");
    }
    auto d = docx::Open(o);
    ASSERT_TRUE(d.ok());
    EXPECT_NE(docx::testdoc::PartXML(**d, "word/document.xml")->find("w:author=\"Tovrel CE\""), std::string::npos);
  }
}

TEST_F(ApplyCommand, UsageErrorsAndFailures) {
  const std::string in = write("in.docx", plainDoc());
  const std::string revised = write("rev.docx", insertionDoc());
  const std::string merged = write("merge.docx", mergingDoc());
  const std::string edits = write("e.json", editList(anEdit(0, "question", "query")));
  const std::string o = path("o.docx");
  const std::string missing = path("missing.docx");
  struct Case {
    Args args;
    int code;
    std::string err;  // the whole of standard error, or its start when it ends in "…"
  };
  const Case cases[] = {
      {{"apply", "-i", in, "-o", o}, 2, "tovrel-prose: apply needs -i, -o, and --edits\n"},
      {{"apply", "-i", in, "-o", o, "-o", path("b.docx"), "--edits", edits}, 2,
       "invalid value " + clitest::Quoted(path("b.docx")) + " for flag -o: -o given twice…"},
      {{"apply", "-i", missing, "-o", o, "--edits", edits, "--layer", "--accept"}, 3,
       "tovrel-prose: reading " + missing + ": …"},
      {{"apply", "-i", in, "-o", o, "--edits", edits, "--layer", "--accept"}, 2,
       "tovrel-prose: --layer and --accept contradict each other: one keeps the existing revisions pending, the "
       "other resolves them\n"},
      {{"apply", "-i", revised, "-o", o, "--edits", edits}, 3,
       "tovrel-prose: " + revised + " already contains tracked changes. Run `tovrel-prose accept`…"},
      {{"apply", "-i", merged, "-o", o, "--edits", edits, "--layer"}, 3,
       "tovrel-prose: " + merged + " has pending revisions to its structure…"},
      // Style overrides: the style is resolved before the pid is tested,
      // and the number shown is the override's pid, not its place.
      {{"apply", "-i", in, "-o", o, "--edits",
        write("s1.json", editList("", "\"styles\": [{\"pid\": 0, \"style\": \"P - Regular\"}, "
                                      "{\"pid\": 9, \"style\": \"Nope\"}]"))},
       2,
       noDecisions() + "tovrel-prose: styles[9] names \"Nope\", which is not a house style, its display name, or an alias the "
       "catalog knows; `tovrel-prose styles catalog` lists the catalog\n"},
      {{"apply", "-i", in, "-o", o, "--edits",
        write("s2.json", editList("", "\"styles\": [{\"pid\": 3, \"style\": \"P - Regular\"}]"))},
       2, noDecisions() + "tovrel-prose: styles[] names paragraph 3, which this chapter does not have\n"},
      {{"apply", "-i", in, "-o", o, "--edits",
        write("s3.json", editList("", "\"styles\": [{\"pid\": -1, \"style\": \"P-Regular\"}]"))},
       2, noDecisions() + "tovrel-prose: styles[] names paragraph -1, which this chapter does not have\n"},
      {{"apply", "-i", in, "-o", o, "--edits", edits, "--profile", "nope"}, 2, "tovrel-prose: …"},
      {{"apply", "-i", in, "-o", o, "--edits", path("gone.json")}, 3, "tovrel-prose: reading " + path("gone.json") + ": …"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(run(c.args), c.code);
    EXPECT_EQ(out.str(), "");
    clitest::ExpectMessage(err.str(), c.err);
    EXPECT_FALSE(fs::exists(o));
  }
}

// A package without a style sheet is styled all the same: the run gives it
// one, so neither the overrides, nor the house-style pass, nor a split's
// list style cost the batch.
TEST_F(ApplyCommand, APackageWithoutAStyleSheetGetsOne) {
  const std::string in = write("in.docx", plainDoc());
  const std::string edits = write("e.json", editList(anEdit(0, "question", "query")));
  const std::pair<Args, std::string> cases[] = {
      {{"apply", "-i", in, "-o", path("o1.docx"), "--edits",
        write("s4.json", editList("", "\"styles\": [{\"pid\": 0, \"style\": \"P - Regular\"}]"))},
       "P-Regular"},
      {{"apply", "-i", in, "-o", path("o2.docx"), "--edits", edits, "--styles"}, "P-Regular"},
      {{"apply", "-i", in, "-o", path("o3.docx"), "--edits",
        write("sp.json", editList("", "\"splits\": [{\"pid\": 1, \"items\": [\"The colour\"]}]"))},
       "L-Bullets"},
  };
  for (const auto& [args, style] : cases) {
    const std::string& o = args[4];
    SCOPED_TRACE(o);
    EXPECT_EQ(run(args), 0) << err.str();
    auto d = docx::Open(o);
    ASSERT_TRUE(d.ok()) << d.error().message();
    EXPECT_NE(docx::testdoc::PartXML(**d, "word/styles.xml").value_or("").find("w:styleId=\"" + style + "\""),
              std::string::npos);
    EXPECT_NE(docx::testdoc::PartXML(**d, "word/_rels/document.xml.rels").value_or("").find("Target=\"styles.xml\""),
              std::string::npos);
  }
}

TEST_F(ApplyCommand, NoOutputReplacesAnInput) {
  const std::string in = write("in.docx", plainDoc());
  const std::string original = read(in);
  const std::string edits = write("e.json", editList(anEdit(0, "question", "query")));
  const std::string ch = write("ch.json", chapterJSON(in));
  fs::create_directories(dir() / "sub");
  const std::string fresh = path("fresh.docx");
  auto spell = [&](const std::string& p) { return (dir() / "sub" / ".." / fs::path(p).filename()).string(); };
  const Args base = {"apply", "-i", in, "--edits", edits, "--chapter", ch};
  struct Case {
    std::string name, o, report, err;
  };
  const Case cases[] = {
      {"-o over -i", spell(in), "", kSameFile},
      {"-o over the edit list", spell(edits), "", kSameFile},
      {"-o over the chapter", spell(ch), "", kSameFile},
      {"-o over the decisions file", path("tovrel-book.yml"), "", kSameFile},
      {"report over -i", fresh, spell(in), kSameFile},
      {"report over the edit list", fresh, edits, kSameFile},
      {"report over the chapter", fresh, spell(ch), kSameFile},
      {"report over -o", fresh, spell(fresh),
       "tovrel-prose: the report file must not be the output file; the report would replace the new document\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Args args = base;
    args.insert(args.end(), {"-o", c.o});
    if (!c.report.empty()) args.insert(args.end(), {"--report", c.report});
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(read(in), original);
    EXPECT_NE(read(edits), "<missing>");
    EXPECT_FALSE(fs::exists(fresh));
  }
  // Equal texts are refused before the input is even opened.
  EXPECT_EQ(run({"apply", "-i", path("gone.docx"), "-o", path("gone.docx"), "--edits", edits}), 2);
  EXPECT_EQ(err.str(), kSameFile);
  // "-o -" is a file named "-", never standard output, and "--chapter -"
  // names that file too.
  EXPECT_EQ(run({"apply", "-i", in, "-o", "-", "--edits", edits, "--chapter", "-"}), 2);
  EXPECT_EQ(err.str(), kSameFile);
  EXPECT_EQ(run({"apply", "-i", "-", "-o", "-", "--edits", edits}), 2);
  EXPECT_EQ(err.str(), kSameFile);
}

TEST_F(ApplyCommand, StaleExtractCheck) {
  const std::string in = write("in.docx", plainDoc());
  const std::string o = path("o.docx");
  const std::string edits = write("e.json", editList(anEdit(0, "question", "query")));
  std::string good = chapterJSON(in);
  auto sha = [&](const std::string& json) {
    auto ch = chapter::Load(json);
    return ch.ok() ? ch->SourceSHA256 : std::string();
  };
  const std::string realSHA = sha(good);
  ASSERT_EQ(realSHA.size(), 64u);
  auto withSHA = [&](const std::string& value) {
    std::string json = good;
    json.replace(json.find(realSHA), realSHA.size(), value);
    return json;
  };
  std::string upper = realSHA;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string name, json;
    int code;
    std::string err;
  };
  const std::string chPath = path("ch.json");
  const Case cases[] = {
      {"matching", good, 0, noDecisions()},
      {"no checksum", withSHA(""), 0,
       "tovrel-prose: note: " + chPath + " records no source checksum, so it cannot be checked against " + in + "\n" +
           noDecisions()},
      {"letter case differs", withSHA(upper), 2,
       "tovrel-prose: " + chPath + " was extracted from a different file (" + upper.substr(0, 12) + "), not from " +
           in + ". Paragraph numbers are positions in one specific document, so applying these edits could change "
           "the wrong text. Re-extract from " + in + " and rebuild the edit list.\n"},
      {"short checksum shown whole", withSHA("abcd1234"), 2,
       "tovrel-prose: " + chPath + " was extracted from a different file (abcd1234), not from " + in + ". …"},
      {"not chapter JSON", "{\"schema\": \"other\"}", 3,
       "tovrel-prose: " + chPath + ": chapter JSON has schema \"other\"…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("ch.json", c.json);
    fs::remove(o);
    EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--chapter", chPath}), c.code);
    clitest::ExpectMessage(err.str(), c.err);
    EXPECT_EQ(fs::exists(o), c.code == 0);
  }
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--chapter", path("nope.json")}), 3);
  EXPECT_EQ(err.str().rfind("tovrel-prose: reading " + path("nope.json") + ": ", 0), 0u) << err.str();
}

TEST_F(ApplyCommand, AcceptAndLayer) {
  const std::string rev = write("rev.docx", insertionDoc());
  const std::string o = path("o.docx");
  const std::string edits = write("e.json", editList(anEdit(1, "Another", "One more")));

  // --accept: the insertion is settled, and the chapter check still uses
  // the checksum of the input as read.
  const std::string ch = write("ch.json", chapterJSON(rev));
  EXPECT_EQ(run({"apply", "-i", rev, "-o", o, "--edits", edits, "--accept", "--chapter", ch}), 0);
  // Said once the document is written, after the notes of the run.
  EXPECT_EQ(err.str(), noDecisions() + "tovrel-prose apply: accepted 1 existing revision before writing.\n");
  EXPECT_EQ(bodyText(o), "Some new words here.\nOne more paragraph to edit.\n");
  auto d = docx::Open(o);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(docx::testdoc::PartXML(**d, "word/document.xml")->find("Ann"), std::string::npos);

  // --layer: Ann's insertion stays pending under her name.
  EXPECT_EQ(run({"apply", "-i", rev, "-o", o, "--edits", edits, "--layer"}), 0);
  EXPECT_EQ(err.str(), noDecisions());
  d = docx::Open(o);
  ASSERT_TRUE(d.ok());
  EXPECT_NE(docx::testdoc::PartXML(**d, "word/document.xml")->find("w:author=\"Ann\""), std::string::npos);

  // Neither flag does anything to a document without tracked changes.
  const std::string plain = write("plain.docx", plainDoc());
  const std::string e0 = write("e0.json", editList(anEdit(0, "question", "query")));
  for (const char* flag : {"--accept", "--layer"}) {
    EXPECT_EQ(run({"apply", "-i", plain, "-o", o, "--edits", e0, flag}), 0) << flag;
    EXPECT_EQ(err.str(), noDecisions()) << flag;
  }
}

// Pending changes stop apply wherever they stand: in a footnote, a
// header or a comment as in the body, and a table cell inserted or
// deleted as a paragraph's. The message names the parts outside the body;
// --accept settles them all (a deleted cell goes, an inserted one stays)
// and nothing of them is left for a second accept; --layer writes on top
// of those that leave the structure alone and refuses the others; review
// and check-edit say what apply will do.
TEST_F(ApplyCommand, PendingChangesAnywhereStopTheRun) {
  const std::string w = "xmlns:w=\"" + std::string(docx::xml::kMainNamespace) + "\"";
  const std::string stamp = " w:id=\"9\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\"";
  const std::string body = para("Every chapter begins with a question.") + para("Another paragraph to edit.");
  auto inPart = [&](const std::string& kind, const std::string& root) {
    return docx::testdoc::Package(docx::testdoc::MainPart(body), docx::testdoc::RelatedParts(kind, root));
  };
  auto table = [&](const std::string& cellProps) {
    return docx::testdoc::Package(docx::testdoc::MainPart(
        body + "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc>" +
        para("Kept cell.") + "</w:tc><w:tc><w:tcPr>" + cellProps + "</w:tcPr>" + para("Tracked cell.") +
        "</w:tc></w:tr></w:tbl>" + para("After.")));
  };
  const struct {
    std::string name;
    std::string doc;
    std::string where;     // what the stop names after "tracked changes"
    bool structural;       // --layer refuses it
    std::string accepted;  // the body text after --accept
  } cases[] = {
      {"a footnote",
       inPart("footnotes", "<w:footnotes " + w + "><w:footnote w:id=\"1\"><w:p><w:ins" + stamp +
                               "><w:r><w:t>New note words.</w:t></w:r></w:ins></w:p></w:footnote></w:footnotes>"),
       " (in word/footnotes.xml)", false, ""},
      {"a header's deleted paragraph mark",
       inPart("header", "<w:hdr " + w + "><w:p><w:pPr><w:rPr><w:del" + stamp +
                            "/></w:rPr></w:pPr><w:r><w:t>Running </w:t></w:r></w:p><w:p><w:r><w:t>head</w:t>"
                            "</w:r></w:p></w:hdr>"),
       " (in word/header.xml)", true, ""},
      {"a comment",
       inPart("comments", "<w:comments " + w + "><w:comment w:id=\"3\" w:author=\"Bo\"><w:p><w:del" + stamp +
                              "><w:r><w:delText>Old words.</w:delText></w:r></w:del></w:p></w:comment>"
                              "</w:comments>"),
       " (in word/comments.xml)", false, ""},
      {"a deleted cell", table("<w:cellDel" + stamp + "/>"), "", true,
       "Every chapter begins with a question.\nOne more paragraph to edit.\nKept cell.\nAfter.\n"},
      {"an inserted cell", table("<w:cellIns" + stamp + "/>"), "", true,
       "Every chapter begins with a question.\nOne more paragraph to edit.\nKept cell.\nTracked cell.\nAfter.\n"},
  };
  const std::string edits = write("e.json", editList(anEdit(1, "Another", "One more")));
  const std::string o = path("o.docx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = write("in.docx", c.doc);
    EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits}), 3);
    clitest::ExpectMessage(err.str(), "tovrel-prose: " + in + " already contains tracked changes" + c.where +
                                          ". Run `tovrel-prose accept`…");
    EXPECT_FALSE(fs::exists(o));

    // check-edit forecasts the stop, and review says why.
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--json"}), 1);
    EXPECT_NE(out.str().find("\"applyStops\": true"), std::string::npos) << out.str();
    run({"review", "-i", in});
    EXPECT_NE(out.str().find("this document already carries tracked changes" + c.where), std::string::npos)
        << out.str();

    const int layered = run({"apply", "-i", in, "-o", o, "--edits", edits, "--layer"});
    if (c.structural) {
      EXPECT_EQ(layered, 3);
      clitest::ExpectMessage(err.str(), "tovrel-prose: " + in + " has pending revisions to its structure" + c.where +
                                            " \u2014 an inserted or deleted paragraph mark, or a table row or cell in "
                                            "flux…");
      EXPECT_FALSE(fs::exists(o));
    } else {
      EXPECT_EQ(layered, 0) << err.str();
      fs::remove(o);
    }

    EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--accept"}), 0) << err.str();
    if (!c.accepted.empty()) EXPECT_EQ(bodyText(o), c.accepted);
    // accept leaves nothing to accept, in any part, and nothing that
    // stops apply; readers read it alike whichever way they take changes.
    const std::string acc = path("acc.docx"), again = path("again.docx");
    EXPECT_EQ(run({"accept", "-i", in, "-o", acc}), 0) << err.str();
    EXPECT_EQ(run({"accept", "-i", acc, "-o", again}), 0) << err.str();
    EXPECT_NE(out.str().find("carries no tracked changes"), std::string::npos) << out.str();
    EXPECT_EQ(run({"apply", "-i", acc, "-o", again, "--edits", write("e0.json", editList(""))}), 0) << err.str();
    if (docx::testdoc::HaveTool("pandoc")) {
      for (const char* mode : {"accept", "reject"}) {
        const std::string text = clitest::PandocRead(acc, mode);
        EXPECT_NE(text.find("Another paragraph to edit."), std::string::npos) << mode << ": " << text;
        if (c.name == "a deleted cell") EXPECT_EQ(text.find("Tracked cell"), std::string::npos) << mode << ": " << text;
        if (c.name == "an inserted cell") EXPECT_NE(text.find("Tracked cell"), std::string::npos) << mode;
      }
    }
    fs::remove(acc);
    fs::remove(o);
    fs::remove(again);
  }
}

// The edit list names the paragraphs as the user extracted them, before
// the merge: each record lands on the paragraph it named, and the chapter
// JSON extracted then is the one it was written against.
TEST_F(ApplyCommand, AcceptThatMergesParagraphsCarriesThePidsOver) {
  const std::string merged = write("merge.docx", mergingDoc());
  const std::string o = path("o.docx");
  const std::string ch = write("ch.json", chapterJSON(merged));
  const std::string edits = write("e.json", editList(anEdit(2, "stays", "remains") + ", " + anEdit(1, "rest", "remainder")));
  // The joined paragraph is the one accepted revision, said once the
  // document is written.
  const std::string head = "tovrel-prose apply: accepted 1 existing revision before writing.\n";
  EXPECT_EQ(run({"apply", "-i", merged, "-o", o, "--edits", edits, "--accept", "--chapter", ch}), 0) << err.str();
  EXPECT_EQ(err.str(), noDecisions() + head);
  EXPECT_EQ(bodyText(o), "First half and the remainder.\nA second paragraph remains.\n");

  // A quotation the paragraph never held is refused under its own number,
  // and nothing is said of an acceptance when the run stops before writing.
  const std::string stale = write("stale.json", editList(anEdit(0, "rest", "remainder")));
  EXPECT_EQ(run({"apply", "-i", merged, "-o", o, "--edits", stale, "--accept"}), 1);
  EXPECT_NE(out.str().find("paragraph 0 \u2014 find_missing"), std::string::npos) << out.str();
  fs::remove(o);
  EXPECT_EQ(run({"apply", "-i", merged, "-o", o, "--edits", stale, "--accept", "--profile", "nope"}), 2);
  EXPECT_EQ(err.str().find("accepted"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(o));
}

// After the merge a quotation of either twin occurs twice: the edit of the
// second lands on the second, read back by pandoc (accepted and rejected)
// and LibreOffice; a record the merge leaves no place is refused, saying
// why, and a style of a paragraph joined away stops the run before
// anything is written.
TEST_F(ApplyCommand, RecordsOfJoinedParagraphsLandInTheirOwnPart) {
  const std::string in = write("twin.docx", twinDoc());
  const std::string o = path("o.docx");
  const std::string edits = write(
      "e.json", editList(anEdit(1, "Use the tool", "Use the device") + ", " + anEdit(2, "else", "more"),
                         "\"comments\": [{\"pid\": 0, \"find\": \"tool\", \"text\": \"Which tool?\"}], "
                         "\"splits\": [{\"pid\": 0, \"items\": [\"Use\", \"the tool\"]}]"));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--accept", "--json"}), 0) << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["applied"], 2);
  EXPECT_EQ((*rep)["commentsApplied"], 1);
  ASSERT_EQ((*rep)["splitsRejected"].size(), 1u);
  EXPECT_EQ((*rep)["splitsRejected"][0]["reason"], "paragraph_merged");
  EXPECT_EQ((*rep)["splitsRejected"][0]["split"]["pid"], 0);
  EXPECT_NE((*rep)["splitsRejected"][0]["detail"].get<std::string>().find("merged paragraph 0"), std::string::npos);
  EXPECT_EQ(bodyText(o), "Use the tool here. Use the device there.\nNothing more.\n");
  // The comment sits on the first "tool", the one of paragraph 0.
  auto d = docx::Open(o);
  ASSERT_TRUE(d.ok());
  const std::string body = docx::testdoc::PartXML(**d, "word/document.xml").value_or("");
  const size_t mark = body.find("commentRangeStart");
  ASSERT_NE(mark, std::string::npos) << body;
  EXPECT_LT(mark, body.find("here."));
  if (docx::testdoc::HaveTool("pandoc")) {
    const std::string accepted = clitest::PandocRead(o, "accept"), rejected = clitest::PandocRead(o, "reject");
    EXPECT_NE(accepted.find("Use the tool here. Use the device there."), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("Nothing more."), std::string::npos) << accepted;
    EXPECT_NE(rejected.find("Use the tool here. Use the tool there."), std::string::npos) << rejected;
    EXPECT_NE(rejected.find("Nothing else."), std::string::npos) << rejected;
  }
  const docx::testdoc::ClientTexts read = docx::testdoc::ReadWithClients(o, dir().string());
  // LibreOffice's text shows the inserted words and the deleted ones.
  if (read.office) EXPECT_NE(read.office->find("Use the tool here. Use the device"), std::string::npos) << *read.office;

  const std::string style =
      write("s.json", editList(anEdit(1, "there", "here"), "\"styles\": [{\"pid\": 0, \"style\": \"P - Regular\"}]"));
  fs::remove(o);
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", style, "--accept"}), 2);
  EXPECT_EQ(err.str().rfind("tovrel-prose: styles[] names paragraph 0, which cannot be restyled: accepting", 0), 0u)
      << err.str();
  EXPECT_FALSE(fs::exists(o));
}

TEST_F(ApplyCommand, MechanicalFixesAndSpacing) {
  const std::string in = write("in.docx", plainDoc());
  const std::string o = path("o.docx");
  const std::string none = write("none.json", editList(""));

  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", none, "--mechanical", "--json"}), 0) << err.str();
  auto doc = base::json::Parse(out.str());
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ((*doc)["applied"], 3) << out.str();
  EXPECT_EQ((*doc)["editsApplied"], 0) << out.str();
  EXPECT_EQ((*doc)["mechanicalApplied"], 3) << out.str();
  EXPECT_EQ((*doc)["spacingDefects"], 1) << out.str();
  // The text says the fixes as fixes.
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", none, "--mechanical"}), 0) << err.str();
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
            "3 mechanical fixes written to " + o + " as tracked changes, attributed to \"Tovrel CE\"; it holds no "
            "edit of the list.");
  EXPECT_EQ(bodyText(o).find("colour"), std::string::npos) << bodyText(o);
  EXPECT_NE(bodyText(o).find("The color of the center is gray, we think."), std::string::npos) << bodyText(o);

  // "--spacing=false" repairs nothing and leaves the key out.
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", none, "--mechanical", "--spacing=false", "--json"}), 0);
  EXPECT_EQ(out.str().find("spacingDefects"), std::string::npos) << out.str();

  // An edit covering a fix supersedes it, and the text report lists it.
  const std::string covering = write("cover.json", editList(anEdit(1, "colour of the centre", "hue of the center")));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", covering, "--mechanical"}), 0) << err.str();
  EXPECT_NE(out.str().find("  2 mechanical fixes were already covered by one of your edits, so they were not planned "
                           "twice:\n    paragraph 1: \"colour\" (tovrel.consist.us-spelling)\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("  1 whitespace defect was closed up"), std::string::npos) << out.str();

  // An edit whose replacement keeps the defect owes the fix: exit 3 and no
  // output written.
  fs::remove(o);
  const std::string keeping = write("keep.json", editList(anEdit(1, "colour of the centre", "colour of the middle")));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", keeping, "--mechanical"}), 3);
  EXPECT_EQ(err.str(), noDecisions() +
            "tovrel-prose: 1 superseded mechanical fix is still needed after the batch's own edits: the "
            "overlapping edits' replacements keep the defect. Fold each fix into the edit that covers it, then "
            "re-run:\n  pid 1 tovrel.consist.us-spelling: \"colour\" -> \"color\"\n");
  EXPECT_FALSE(fs::exists(o));

  // A covering edit the gates refuse covers nothing: the fix is retained
  // and written, and the refusal is reported.
  const std::string refused = write("ref.json", editList(anEdit(1, "colour of the centre", "colour of the centre")));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", refused, "--mechanical", "--json"}), 1) << err.str();
  doc = base::json::Parse(out.str());
  ASSERT_TRUE(doc.ok());
  EXPECT_FALSE(doc->contains("mechanicalSuperseded")) << out.str();
  EXPECT_EQ((*doc)["applied"], 3) << out.str();
  EXPECT_EQ((*doc)["editsApplied"], 0) << out.str();
  EXPECT_EQ((*doc)["mechanicalApplied"], 3) << out.str();

  // The budget counts the user's edits first: the fixes beyond it are
  // refused.
  const std::string one = write("one.json", editList(anEdit(0, "question", "query")));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", one, "--mechanical", "--budget", "2", "--json"}), 1);
  doc = base::json::Parse(out.str());
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ((*doc)["applied"], 2) << out.str();
  EXPECT_EQ((*doc)["editsApplied"], 1) << out.str();
  EXPECT_EQ((*doc)["mechanicalApplied"], 1) << out.str();
  ASSERT_EQ((*doc)["rejected"].size(), 2u) << out.str();
  EXPECT_EQ((*doc)["rejected"][0]["reason"], "budget_exceeded");
  // Each kind under its own noun, so the edits match the list's count.
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", one, "--mechanical", "--budget", "2"}), 1);
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
            "1 edit and 1 mechanical fix written to " + o + " as tracked changes, attributed to \"Tovrel CE\".");
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", one, "--mechanical"}), 0);
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
            "1 edit and 3 mechanical fixes written to " + o + " as tracked changes, attributed to \"Tovrel CE\".");
}

// The untracked spacing repair, whichever pass runs it, leaves what is not
// prose as it stands: a listing set in the body font, which extraction
// reads as code, keeps its indentation; a table cell and a run of three or
// more spaces keep theirs and are listed; the doubled space in the prose
// is closed up.
TEST_F(ApplyCommand, TheSpacingRepairLeavesCodeTablesAndLayout) {
  const std::string listing = "  &lt;groupId&gt;org.example&lt;/groupId&gt;";
  const std::string in = write(
      "in.docx", docx::testdoc::Package(docx::testdoc::MainPart(
                     para("Add the dependency  to the build file.") + para("&lt;dependency&gt;") + para(listing) +
                     para("&lt;/dependency&gt;") + "<w:tbl><w:tr><w:tc>" + para("Day  Month") +
                     "</w:tc></w:tr></w:tbl>" + para("Name:      Date: the day it was signed."))));
  const std::string o = path("o.docx");
  const std::string none = write("none.json", editList(""));
  const Args runs[] = {
      {"apply", "-i", in, "-o", o, "--edits", none, "--mechanical", "--json"},
      {"apply", "-i", in, "-o", o, "--edits", none, "--styles", "--json"},
      {"styles", "apply", "-i", in, "-o", o, "--json"},
  };
  for (const Args& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[args.size() - 2]);
    ASSERT_EQ(run(args), 0) << err.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    EXPECT_EQ((*rep)["spacingDefects"], 1) << out.str();
    EXPECT_EQ((*rep)["spacingLeft"], base::json::Parse(R"([
      {"pid": 4, "spaces": 2, "reason": "table", "text": "Day  Month"},
      {"pid": 5, "spaces": 6, "reason": "layout", "text": "Name:      Date: the day it was signed."}])")
                                         .value())
        << out.str();
    auto d = docx::Open(o);
    ASSERT_TRUE(d.ok());
    const auto xml = docx::testdoc::PartXML(**d, "word/document.xml");
    ASSERT_TRUE(xml);
    for (const std::string& kept : {">" + listing + "<", std::string(">Day  Month<"), std::string("Name:      Date:"),
                                    std::string("dependency to")}) {
      EXPECT_NE(xml->find(kept), std::string::npos) << kept << "\n" << *xml;
    }
  }
}

TEST_F(ApplyCommand, OneInstantForEveryChangeOfARun) {
  const std::string in = write("in.docx", plainDoc());
  const std::string o = path("o.docx");
  const std::string edits = write(
      "e.json", editList(anEdit(0, "begins", "opens") + ", " + anEdit(2, "Nothing", "No text"),
                         "\"comments\": [{\"pid\": 1, \"find\": \"we think\", \"text\": \"Whose view?\"}], "
                         "\"formats\": [{\"pid\": 1, \"find\": \"grey\", \"add\": \"italic\"}]"));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--mechanical"}), 0) << out.str() << err.str();
  const std::set<std::string> dates = datesOf(o);
  EXPECT_EQ(dates.size(), 1u) << dates.size();
}

TEST_F(ApplyCommand, VoiceFlagsInTheTextReport) {
  const std::string in = write("in.docx", plainDoc());
  const std::string o = path("o.docx");
  // A question added beside the sentence (turning the sentence itself into
  // one is refused as a change of what it says).
  const std::string edits = write("e.json", editList(anEdit(0, "question.", "question. Why?")));
  const int code = run({"apply", "-i", in, "-o", o, "--edits", edits});
  EXPECT_EQ(code, 0) << err.str();
  EXPECT_NE(out.str().find("voice: rhetorical questions rose by 100% against an expected -22%"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("voice flags are advisory;"), std::string::npos);
}

// A manuscript styled its own way: its own style names, a chapter line in
// an outside "Chapter Title" style, a heading in Word's "heading 1", hand
// formatting, a doubled space, an A4 page and Word 2010's compatibility
// mode.
const std::string kStyles =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ChapterTitle\"><w:name w:val=\"Chapter Title\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"BodyText\"><w:name w:val=\"Body Text\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Mine\"><w:name w:val=\"Mine\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"P-Regular\"><w:name w:val=\"P - Regular\"/>"
    "<w:rPr><w:b/></w:rPr></w:style>";

std::string styledPara(const std::string& style, const std::string& text, const std::string& pPr = "",
                       const std::string& rPr = "") {
  return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/>" + pPr + "</w:pPr><w:r>" +
         (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r></w:p>";
}

std::string manuscript() {
  const std::string georgia = "<w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/><w:color w:val=\"FF0000\"/>";
  return docx::testdoc::Package(
      docx::testdoc::MainPart(
          styledPara("ChapterTitle", "Chapter 3: Getting Started", "<w:jc w:val=\"center\"/>", georgia) +
          styledPara("Heading1", "Where the data comes from", "", georgia) +
          styledPara("BodyText", "Most programs begin  with a question about data.", "<w:jc w:val=\"both\"/>",
                     georgia) +
          styledPara("Mine", "Every table has two parts: a header row, a body.", "", georgia) +
          "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
          "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>"),
      {{"word/styles.xml", docx::testdoc::StylesPart(kStyles)},
       {"word/settings.xml", docx::testdoc::kDecl + "<w:settings xmlns:w=\"" +
                                 std::string(docx::xml::kMainNamespace) +
                                 "\"><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
                                 "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"14\"/></w:compat>"
                                 "</w:settings>"}});
}

// The styles of the paragraphs of the .docx at `path`, in pid order.
std::vector<std::string> stylesOf(const std::string& path) {
  auto d = docx::Open(path);
  std::vector<std::string> out;
  if (!d.ok()) return {"<" + d.error().message() + ">"};
  for (const auto& p : (*d)->BodyParagraphs()) out.push_back(p.Style);
  return out;
}

TEST_F(ApplyCommand, StyleOverridesAloneOnlyRestyle) {
  const std::string in = write("in.docx", manuscript());
  const std::string original = read(in);
  const std::string o = path("o.docx");
  // A display name (no note), an alias whose letters differ from the id
  // and name of its style (a note), and two overrides of one paragraph:
  // the later wins.
  const std::string edits = write(
      "e.json", editList("", "\"styles\": [{\"pid\": 3, \"style\": \"P - Regular\"}, "
                             "{\"pid\": 1, \"style\": \"heading 1\"}, {\"pid\": 2, \"style\": \"H2-Heading\"}, "
                             "{\"pid\": 2, \"style\": \"P-Quote\"}]"));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--json"}), 0) << err.str();
  EXPECT_EQ(err.str(), noDecisions() + "tovrel-prose: note: styles[1] \"heading 1\" resolves to H1-Section\n");
  EXPECT_EQ(stylesOf(o), (std::vector<std::string>{"ChapterTitle", "H1-Section", "P-Quote", "P-Regular"}));
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["stylesApplied"], 3);
  // Nothing beyond the overrides: no reconciliation of the document's own
  // P-Regular, no strips, page, compatibility change, spacing or split.
  for (const char* key : {"stylesRedefined", "furnitureFormatting", "dominantFontStripped", "paragraphHandCleared",
                          "sectionsNormalized", "modernized", "spacingDefects", "chapterFurniture"}) {
    EXPECT_FALSE(rep->contains(key)) << key;
  }
  auto d = docx::Open(o);
  ASSERT_TRUE(d.ok());
  EXPECT_NE(docx::testdoc::PartXML(**d, "word/document.xml")->find("begin  with"), std::string::npos);
  const std::string styles = *docx::testdoc::PartXML(**d, "word/styles.xml");
  EXPECT_NE(styles.find("w:styleId=\"H1-Section\""), std::string::npos);
  EXPECT_NE(styles.find("<w:name w:val=\"P - Regular\"/><w:rPr><w:b/></w:rPr>"), std::string::npos) << styles;
  EXPECT_NE(docx::testdoc::PartXML(**d, "word/settings.xml")->find("w:val=\"14\""), std::string::npos);
  EXPECT_EQ(read(in), original);

  // The text report names the restyle.
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits}), 0) << err.str();
  EXPECT_EQ(out.str(), o + " written, attributed to \"Tovrel CE\"; it holds no edit of the list.\n3 paragraphs "
                           "re-styled in the same pass, as tracked style changes.\nNo edits were refused.\n");
}

TEST_F(ApplyCommand, TheHouseStylePass) {
  const std::string in = write("in.docx", manuscript());
  const std::string o = path("o.docx");
  const std::string edits = write("e.json", editList(anEdit(3, "header row", "heading row")));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--styles", "--json"}), 0) << err.str();
  EXPECT_EQ(err.str(), noDecisions() +
            "tovrel-prose: note: 1 style definition rewritten to the house look ([P-Regular]); the manuscript "
            "arrived defining it differently, and Word does not track a change to a definition\n");
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  std::vector<std::string> keys;
  for (const auto& m : rep->items()) keys.push_back(m.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "output", "author", "applied", "editsApplied", "rejected",
                                            "stylesApplied",
                                            "stylesLeft", "spacingDefects", "spacingFixes", "spacingLeft",
                                            "formatsRejected", "commentsRejected", "splitsRejected",
                                            "stylesRedefined", "chapterFurniture",
                                            "furnitureFormatting", "dominantFontStripped", "modernized",
                                            "paragraphHandCleared", "sectionsNormalized", "voice"}));
  EXPECT_EQ((*rep)["stylesApplied"], 3);
  EXPECT_EQ((*rep)["spacingDefects"], 1);
  // The planner moved the chapter line onto HS-ChapterTitle; it had not
  // been split, so the split still comes.
  EXPECT_EQ((*rep)["chapterFurniture"], base::json::Parse("{\"number\": \"3\", \"title\": \"Getting Started\"}").value());
  EXPECT_EQ((*rep)["furnitureFormatting"].size(), 2u);
  EXPECT_EQ((*rep)["dominantFontStripped"]["face"], "Georgia");
  EXPECT_EQ(stylesOf(o), (std::vector<std::string>{"HS-ChapterNumber", "HS-ChapterTitle", "H1-Section", "P-Regular",
                                                   "Mine"}));
  EXPECT_EQ(bodyText(o), "3\nGetting Started\nWhere the data comes from\nMost programs begin with a question about "
                         "data.\nEvery table has two parts: a heading row, a body.\n");
  auto d = docx::Open(o);
  ASSERT_TRUE(d.ok());
  const std::string xml = *docx::testdoc::PartXML(**d, "word/document.xml");
  EXPECT_NE(xml.find("<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"), std::string::npos) << xml;
  EXPECT_NE(docx::testdoc::PartXML(**d, "word/settings.xml")->find("w:val=\"15\""), std::string::npos);
  EXPECT_EQ(datesOf(o).size(), 1u);

  // The text report, in its order.
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--styles"}), 0) << err.str();
  EXPECT_EQ(out.str(),
            "1 edit written to " + o +
                " as tracked changes, attributed to \"Tovrel CE\".\n"
                "3 paragraphs re-styled in the same pass, as tracked style changes.\n"
                "1 paragraph was left as it is for a person to decide:\n"
                "  paragraph 3 \u2014 \"Mine\" is not a house style and not a name the corpus maps\n"
                "    \"Every table has two parts: a header row, a body.\"\n"
                "  1 style definition rewritten to the house look: P-Regular.\n"
                "  The manuscript arrived defining it differently; Word does not track a change to a definition.\n"
                "The chapter opening was reshaped: \"3\" now sits in its own HS - ChapterNumber paragraph and "
                "\"Getting Started\" in HS - ChapterTitle, all tracked.\n"
                "2 re-styled furniture paragraphs had hand formatting cleared (paragraph layout on 1 of them and 2 "
                "runs, tracked); --json lists each paragraph and what came off.\n"
                "The draft's hand-set base font (Georgia) was cleared from 1 run as tracked format revisions; the "
                "house styles now decide the look.\n"
                "1 re-styled paragraph had direct spacing, indents or justification cleared; the styles now decide "
                "the layout.\n"
                "1 section was set to the deliverable page size and margins, as tracked section revisions.\n"
                "The document arrived in Word's compatibility mode and was marked as a current-format file.\n"
                "  1 whitespace defect was closed up without revision marks: house clean-up, left unmarked so "
                "that the review shows only editorial changes (--spacing=false leaves spacing alone).\n"
                "    [2] \"Most programs begin  with a question about data.\" \u2192 \"Most programs begin with a "
                "question about data.\"\n"
                "No edits were refused.\n");

  // "--spacing=false" leaves the doubled space and the key out.
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--styles", "--spacing=false", "--json"}), 0);
  EXPECT_EQ(out.str().find("spacingDefects"), std::string::npos) << out.str();
}

// A contents page keeps Word's contents styles and asks nobody about them;
// paragraphs left for one reason are one entry, with their pids as ranges.
TEST_F(ApplyCommand, TheContentsPageIsKeptAndLeftParagraphsAreNamedTogether) {
  const std::string in = write(
      "in.docx",
      docx::testdoc::Package(docx::testdoc::MainPart(
          styledPara("TOC1", "Introduction 1") + styledPara("TOC2", "Setting up 3") + styledPara("TOC1", "Usage 7") +
          para("Installing the tool takes a few steps, and each of them matters for what follows.") +
          styledPara("Compact", "The first line set compact.") + styledPara("Compact", "The second line set compact.") +
          styledPara("Compact", "The third line set compact.") +
          para("Then the tool is ready for its first real run on a chapter of the book, which is where we begin.") +
          styledPara("Compact", "A fourth line set compact, apart from the rest."))));
  const std::string o = path("o.docx");
  const std::string edits = write("e.json", editList(""));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--styles", "--json"}), 0) << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["stylesLeft"].size(), 4u) << out.str();  // the JSON still lists each
  EXPECT_EQ(stylesOf(o), (std::vector<std::string>{"TOC1", "TOC2", "TOC1", "P-Regular", "Compact", "Compact",
                                                   "Compact", "P-Regular", "Compact"}));
  const std::string entry =
      "paragraphs 4-6 and 8 (4 of them) \u2014 \"Compact\" is not a house style and not a name the corpus maps\n";
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--styles"}), 0) << err.str();
  EXPECT_NE(out.str().find("4 paragraphs were left as they are for a person to decide:\n  " + entry +
                           "    \"The first line set compact.\"\n"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(run({"review", "-i", in}), 1) << err.str();
  EXPECT_NE(out.str().find("  styles         2 unstyled, 2 to re-style, 4 need a person:\n    " + entry +
                           "      \"The first line set compact.\"\n"),
            std::string::npos)
      << out.str();
}

// A paragraph with another editor's pending style revision keeps it: not
// restyled, not counted, not stripped, and named in a note.
// A list typed by hand among unstyled prose, one of its items in a style
// the catalogue does not know, a possible heading, and a heading centred
// by hand.
std::string typedListDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      styledPara("Heading1", "Installing", "<w:jc w:val=\"center\"/>") +
      para("Installing the tool takes a few steps, and each of them matters for what follows.") +
      para("1. Download the archive from the site.") + styledPara("Compact", "2. Unpack it") +
      para("3. Run the installer and follow every prompt it shows you on the way.") + para("Getting started") +
      para("Then the tool is ready for its first real run on a chapter of the book, which is where we begin.")));
}

// The style pass names every paragraph it leaves, with its first words
// and the reason, in the text and the JSON report; the items of a typed
// list are left together, none restyled while one needs a person. Counts
// say what was done: no edit is not "0 tracked changes", and a furniture
// paragraph that lost only its layout is not "0 runs".
TEST_F(ApplyCommand, TheStylePassNamesWhatItLeaves) {
  const std::string in = write("in.docx", typedListDoc());
  const std::string o = path("o.docx");
  const std::string edits = write("e.json", editList(""));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--styles", "--json"}), 0) << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["stylesApplied"], 3);
  const std::string waits = "; but the items of that list keep one face, and paragraph 3 of it needs a person, so the "
                            "list waits for a person, with \"P - Regular\" as the best guess";
  const std::string item = "the paragraph is an item of a list typed by hand (\"1.\" to \"3.\"), with no style";
  EXPECT_EQ((*rep)["stylesLeft"], base::json::Parse(R"([
    {"pid": 2, "from": "", "to": "P-Regular", "reason": )" + clitest::JSONString(item + waits) + R"(,
     "quote": "1. Download the archive from the site."},
    {"pid": 3, "from": "Compact", "to": "P-Regular",
     "reason": "\"Compact\" is not a house style and not a name the corpus maps", "quote": "2. Unpack it"},
    {"pid": 4, "from": "", "to": "P-Regular", "reason": )" + clitest::JSONString(item + waits) + R"(,
     "quote": "3. Run the installer and follow every prompt it shows you on\u2026"},
    {"pid": 5, "from": "", "reason": "the paragraph is short, has no terminal punctuation, and is followed by prose, so it may be a heading; the level needs a person",
     "quote": "Getting started"}])")
                                      .value());
  EXPECT_EQ(stylesOf(o), (std::vector<std::string>{"H1-Section", "P-Regular", "", "Compact", "", "", "P-Regular"}));

  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--styles"}), 0) << err.str();
  EXPECT_EQ(out.str(),
            o + " written, attributed to \"Tovrel CE\"; it holds no edit of the list.\n"
                "3 paragraphs re-styled in the same pass, as tracked style changes.\n"
                "4 paragraphs were left as they are for a person to decide:\n"
                "  paragraphs 2 and 4 \u2014 " + item + waits + " (best guess: P-Regular)\n"
                "    \"1. Download the archive from the site.\"\n"
                "  paragraph 3 \u2014 \"Compact\" is not a house style and not a name the corpus maps (best guess: "
                "P-Regular)\n"
                "    \"2. Unpack it\"\n"
                "  paragraph 5 \u2014 the paragraph is short, has no terminal punctuation, and is followed by prose, "
                "so it may be a heading; the level needs a person\n"
                "    \"Getting started\"\n"
                "1 re-styled furniture paragraph had hand formatting cleared (paragraph layout, tracked); --json "
                "lists each paragraph and what came off.\n"
                "No edits were refused.\n");

  // Review names the same paragraphs.
  EXPECT_EQ(run({"review", "-i", in, "--json"}), 1) << err.str();
  auto bundle = base::json::Parse(out.str());
  ASSERT_TRUE(bundle.ok()) << out.str();
  EXPECT_EQ((*bundle)["styles"]["needsAPerson"], 4);
  EXPECT_EQ((*bundle)["styles"]["left"], (*rep)["stylesLeft"]);
  EXPECT_EQ(run({"review", "-i", in}), 1) << err.str();
  EXPECT_NE(out.str().find("  styles         5 unstyled, 3 to re-style, 4 need a person:\n"
                           "    paragraphs 2 and 4 \u2014 " + item + waits + " (best guess: P-Regular)\n"
                           "      \"1. Download the archive from the site.\"\n"),
            std::string::npos)
      << out.str();

  // With every item sure, the whole list is restyled.
  const std::string sure = write(
      "sure.docx", docx::testdoc::Package(docx::testdoc::MainPart(
                       para("1. Download the archive from the site.") + para("2. Unpack it") +
                       para("3. Run the installer and follow every prompt it shows you on the way."))));
  EXPECT_EQ(run({"apply", "-i", sure, "-o", o, "--edits", edits, "--styles", "--json"}), 0) << err.str();
  rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["stylesApplied"], 3);
  EXPECT_FALSE(rep->contains("stylesLeft"));
  EXPECT_EQ(stylesOf(o), (std::vector<std::string>{"P-Regular", "P-Regular", "P-Regular"}));
}

// The text view drops a space before a closing mark: "type a .)" reads
// "type a.)". An edit of "a.)" takes that space with it, tracked, so that
// accepting reads as the replacement says and rejecting gives the
// original back; check-edit passes what apply writes.
TEST_F(ApplyCommand, AnEditBesideAHiddenSpaceReadsAsItsReplacement) {
  const std::string in = write(
      "in.docx", docx::testdoc::Package(docx::testdoc::MainPart(
                     para("When the prompt comes back at the end of the whole step, type a .)") +
                     para("At the end of the sentence stands a full stop ."))));
  const std::string o = path("o.docx");
  const std::string edits =
      write("e.json", editList(anEdit(0, "a.)", "a dot.)") + ", " + anEdit(1, "stop.", "stop:")));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits}), 0) << out.str() << err.str();
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits}), 0) << out.str() << err.str();
  EXPECT_EQ(bodyText(o), "When the prompt comes back at the end of the whole step, type a dot.)\n"
                         "At the end of the sentence stands a full stop:\n");
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: the written edit not read back";
  // Read unsqueezed: a doubled space is the fault.
  std::string accepted, rejected;
  ASSERT_TRUE(docx::testdoc::RunTool("pandoc --track-changes=accept --wrap=none -t plain '" + o + "'", accepted));
  ASSERT_TRUE(docx::testdoc::RunTool("pandoc --track-changes=reject --wrap=none -t plain '" + o + "'", rejected));
  EXPECT_EQ(accepted, "When the prompt comes back at the end of the whole step, type a dot.)\n\n"
                      "At the end of the sentence stands a full stop:\n");
  EXPECT_EQ(rejected, "When the prompt comes back at the end of the whole step, type a .)\n\n"
                      "At the end of the sentence stands a full stop .\n");
  const docx::testdoc::ClientTexts read = docx::testdoc::ReadWithClients(o, dir().string());
  if (read.office) EXPECT_NE(read.office->find("type a "), std::string::npos) << *read.office;
}

TEST_F(ApplyCommand, AnotherEditorsStyleRevisionStands) {
  const std::string theirs =
      "<w:jc w:val=\"both\"/><w:pPrChange w:id=\"5\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\"><w:pPr/>"
      "</w:pPrChange>";
  const std::string in = write(
      "in.docx", docx::testdoc::Package(
                     docx::testdoc::MainPart(styledPara("Heading1", "Their heading", theirs, "<w:b/>") +
                                             styledPara("Heading1", "Our heading", "", "<w:b/>")),
                     {{"word/styles.xml", docx::testdoc::StylesPart(kStyles)}}));
  const std::string o = path("o.docx");
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", write("e.json", editList("")), "--styles", "--json"}), 0)
      << err.str();
  EXPECT_NE(err.str().find("tovrel-prose: note: 1 paragraph kept another editor's pending style revision (pid "
                           "[0]); Word holds one style revision per paragraph, so theirs stands\n"),
            std::string::npos)
      << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["stylesApplied"], 1);
  ASSERT_EQ((*rep)["furnitureFormatting"].size(), 1u) << out.str();
  EXPECT_EQ((*rep)["furnitureFormatting"][0]["pid"], 1);
  EXPECT_EQ(stylesOf(o), (std::vector<std::string>{"Heading1", "H1-Section"}));
  const std::string xml = *docx::testdoc::PartXML(*docx::Open(o).value(), "word/document.xml");
  EXPECT_NE(xml.find("<w:jc w:val=\"both\"/><w:pPrChange w:id=\"5\" w:author=\"Ann\""), std::string::npos) << xml;
}

// The original properties that the change records of the .docx at `path`
// give back on rejection: the w:pStyle of every w:pPrChange and the faces
// of every w:rPrChange.
std::vector<std::string> originalsOf(const std::string& path, const std::string& record, const std::string& attr) {
  auto d = docx::Open(path);
  if (!d.ok()) return {"<unreadable>"};
  const std::string xml = *docx::testdoc::PartXML(**d, "word/document.xml");
  std::vector<std::string> out;
  const std::regex change("<w:" + record + "\\b[^>]*>(.*?)</w:" + record + ">");
  const std::regex value(attr + "=\"([^\"]*)\"");
  for (std::sregex_iterator it(xml.begin(), xml.end(), change), end; it != end; ++it) {
    const std::string inner = (*it)[1];
    std::smatch m;
    out.push_back(std::regex_search(inner, m, value) ? std::string(m[1]) : "");
  }
  return out;
}

// A paragraph restyled or stripped by the house-style pass and then
// formatted or split by the batch, or split again as the chapter opening:
// every second change keeps the first one's original properties, so
// rejecting in Word gives back the author's paragraph, not the pass's.
TEST_F(ApplyCommand, AParagraphChangedTwiceKeepsItsOriginal) {
  const std::string in = write("in.docx", manuscript());
  const std::string o = path("o.docx");
  const std::string edits = write(
      "e.json", editList("", "\"styles\": [{\"pid\": 3, \"style\": \"P-Quote\"}], "
                             "\"formats\": [{\"pid\": 1, \"find\": \"the data\", \"add\": \"italic\"}], "
                             "\"splits\": [{\"pid\": 3, \"items\": [\"a header row\", \"a body.\"]}]"));
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--styles", "--json"}), 0) << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["formatsApplied"], 1) << out.str();
  EXPECT_EQ((*rep)["splitsApplied"], 1) << out.str();
  ASSERT_TRUE(rep->contains("chapterFurniture")) << out.str();
  // Number, title, heading, body, lead-in and items: the author's styles.
  EXPECT_EQ(originalsOf(o, "pPrChange", "w:val"),
            (std::vector<std::string>{"ChapterTitle", "ChapterTitle", "Heading1", "BodyText", "Mine", "Mine", "Mine"}));
  // Every run came with a hand-set Georgia; every run record keeps it.
  const std::vector<std::string> faces = originalsOf(o, "rPrChange", "w:ascii");
  EXPECT_FALSE(faces.empty());
  for (const std::string& f : faces) EXPECT_EQ(f, "Georgia");
  EXPECT_EQ(datesOf(o).size(), 1u);
}

// The revision ids of the main document part and the comment ids, which
// share one counter: no id may repeat.
std::vector<std::string> repeatedIds(const std::string& path) {
  auto d = docx::Open(path);
  EXPECT_TRUE(d.ok());
  if (!d.ok()) return {"<unreadable>"};
  std::map<std::string, int> seen;
  static const std::regex revision(R"re(<w:(ins|del|rPrChange|pPrChange|moveFrom|moveTo|numberingChange)\b[^>]*\bw:id="([^"]*)")re");
  static const std::regex comment(R"re(<w:comment\b[^>]*\bw:id="([^"]*)")re");
  if (auto xml = docx::testdoc::PartXML(**d, "word/document.xml")) {
    for (std::sregex_iterator it(xml->begin(), xml->end(), revision), end; it != end; ++it) ++seen[(*it)[2]];
  }
  if (docx::testdoc::StoredPart(**d, "word/comments.xml")) {
    if (auto xml = docx::testdoc::PartXML(**d, "word/comments.xml")) {
      for (std::sregex_iterator it(xml->begin(), xml->end(), comment), end; it != end; ++it) ++seen[(*it)[1]];
    }
  }
  std::vector<std::string> out;
  for (const auto& [id, n] : seen) {
    if (n > 1) out.push_back(id);
  }
  return out;
}

TEST_F(ApplyCommand, RealReadersSeeTheBatch) {
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: apply not checked in a real reader";
  struct Change {
    std::string from, to;
  };
  struct Case {
    std::string name, fixture, edits;
    Args flags;
    std::vector<Change> changes;  // in the accepted text, each once
    std::vector<std::string> refused;  // reasons, in order
    // pandoc does not undo a rejected paragraph-property change, so a
    // rejected split into a list still reads as list items (and, with a
    // footnote in the paragraph, it moves the lead-in into the note): such
    // a case checks the accepted text; LibreOffice still converts it.
    bool checkReject = true;
  };
  const std::string flaw = anEdit(1, "arrives with flaws", "arrives with errors");
  const Case cases[] = {
      {"plain edits, a deletion, a comment and a format", kPandoc,
       editList(anEdit(1, "Most programs begin", "Most programs start") + ", " +
                    anEdit(3, "holds one line per customer", "holds one row for each customer") + ", " +
                    "{\"pid\": 1, \"find\": \"This chapter looks at those questions through a small example.\", "
                    "\"replace\": \"\", \"intent\": \"delete\"}" + ", " + anEdit(42, "nothing", "x"),
                "\"comments\": [{\"pid\": 5, \"find\": \"Three things\", \"text\": \"Only three?\"}], "
                "\"formats\": [{\"pid\": 17, \"find\": \"kept as it is\", \"add\": \"italic\"}]"),
       {},
       {{"Most programs begin", "Most programs start"},
        {"holds one line per customer", "holds one row for each customer"},
        {"[1] This chapter looks at those questions through a small example.", "[1]"}},
       {"pid_range"}},
      {"an insertion and words across runs", kRevisions,
       editList(anEdit(3, "with bold care", "with great care") + ", " + anEdit(2, "marks this", "marks that")),
       {"--accept"},
       {{"with bold care", "with great care"}, {"marks this", "marks that"}},
       {}},
      {"mechanical fixes on accepted changes", kRevisions, editList(anEdit(3, "with bold care", "with great care")),
       {"--accept", "--mechanical"},
       {{"with bold care", "with great care"}},
       {}},
      {"layered over pending changes", kRevisions, editList(anEdit(2, "marks this", "marks that")),
       {"--layer"},
       {{"marks this", "marks that"}},
       {}},
      {"sample chapter, accepted, mechanical", kSample, editList(flaw), {"--accept", "--mechanical"},
       {{"arrives with flaws", "arrives with errors"}, {"In this chapter we", "In this chapter, we"}},
       {}},
      {"sample chapter, layered", kSample,
       editList(flaw + ", " + anEdit(2, "download from", "get from") + ", " + anEdit(2, "flaws", "x"),
                "\"comments\": [{\"pid\": 8, \"find\": \"exactly as\", \"text\": \"As exported when?\"}]"),
       {"--layer"},
       {{"arrives with flaws", "arrives with errors"}, {"download from", "get from"}},
       {"find_missing"}},
      {"a restyle by the edit list", kPandoc,
       editList(anEdit(3, "holds one line", "holds one row"),
                "\"styles\": [{\"pid\": 5, \"style\": \"P - Quote\"}, {\"pid\": 2, \"style\": \"H2 - Heading\"}]"),
       {},
       {{"holds one line", "holds one row"}},
       {}},
      {"a split", kPandoc,
       editList(anEdit(3, "holds one line", "holds one row"),
                "\"splits\": [{\"pid\": 1, \"items\": [\"where it comes from\", \"how much of it there is\", "
                "\"and what shape it takes. This chapter looks at those questions through a small example.\"]}]"),
       {},
       {{"holds one line", "holds one row"},
        {"data: where it comes from, how much of it there is, and", "data: - where it comes from - how much of it there is - and"}},
       {},
       false},
      {"the house styles and the chapter opening", kSample, editList(flaw), {"--accept", "--styles"},
       {{"arrives with flaws", "arrives with errors"}, {"Chapter 3: Cleaning Messy Data", "3 Cleaning Messy Data"}},
       {}},
  };
  std::vector<std::string> outputs;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = copy(c.fixture, "in" + std::to_string(i) + ".docx");
    const std::string original = read(in);
    const std::string o = path("out" + std::to_string(i) + ".docx");
    const std::string edits = write("edits" + std::to_string(i) + ".json", c.edits);
    ++i;
    Args args = {"apply", "-i", in, "-o", o, "--edits", edits, "--json"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(run(args), c.refused.empty() ? 0 : 1) << err.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str() << err.str();
    std::vector<std::string> reasons;
    for (const auto& r : (*rep)["rejected"]) reasons.push_back(r["reason"].get<std::string>());
    EXPECT_EQ(reasons, c.refused) << out.str();
    EXPECT_EQ(read(in), original);
    // The writers' ids never repeat; an id the input already repeated
    // (LibreOffice numbers comments and revisions apart) may stay.
    const std::vector<std::string> inputRepeats = repeatedIds(in);
    for (const std::string& id : repeatedIds(o)) {
      EXPECT_NE(std::find(inputRepeats.begin(), inputRepeats.end(), id), inputRepeats.end()) << "id " << id;
    }

    const bool accepted = std::find(c.flags.begin(), c.flags.end(), "--accept") != c.flags.end();
    const std::string before = clitest::PandocRead(in, "accept");
    std::string want = before;
    for (const Change& ch : c.changes) {
      const size_t at = want.find(ch.from);
      ASSERT_NE(at, std::string::npos) << ch.from;
      ASSERT_EQ(want.find(ch.from, at + 1), std::string::npos) << ch.from << " is not unique";
      want.replace(at, ch.from.size(), ch.to);
    }
    EXPECT_EQ(clitest::PandocRead(o, "accept"), want);
    // Rejecting gives back the original: the accepted input after
    // --accept, the input with its own changes rejected otherwise.
    if (c.checkReject) {
      EXPECT_EQ(clitest::PandocRead(o, "reject"), accepted ? before : clitest::PandocRead(in, "reject"));
    }
    outputs.push_back(o);
  }
  if (!docx::testdoc::HaveTool("soffice")) {
    GTEST_SKIP() << "soffice is not installed: LibreOffice conversion of apply's output not checked";
  }
  std::string files, log;
  for (const std::string& o : outputs) files += " " + o;
  ASSERT_TRUE(docx::testdoc::OfficeConvert(files, "txt", dir().string(), dir().string() + "/lo", log)) << log;
  for (const std::string& o : outputs) {
    EXPECT_TRUE(fs::exists(dir() / "lo" / (fs::path(o).stem().string() + ".txt"))) << o << ": " << log;
  }
}

// A link's text, a field's result and a table of contents keep what they
// are: a respelling of a link's words is written inside the link, which
// keeps its text once accepted; a respelling of a cross-reference's result
// and any change in a paragraph wholly inside a table of contents are
// refused as protected text (Word makes field results anew), and
// check-edit says the same.
TEST_F(ApplyCommand, LinksFieldsAndContentsKeepWhatTheyAre) {
  const std::string r = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  auto fld = [](const std::string& type) { return "<w:r><w:fldChar w:fldCharType=\"" + type + "\"/></w:r>"; };
  auto text = [](const std::string& t) { return "<w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>"; };
  const std::string body =
      "<w:p>" + text("Host it on ") + "<w:hyperlink " + r + " r:id=\"rId9\">" + text("Github") + "</w:hyperlink>" +
      text(" today.") + "</w:p>" + "<w:p>" + text("See ") + fld("begin") +
      "<w:r><w:instrText xml:space=\"preserve\"> REF _Ref1 \\h </w:instrText></w:r>" + fld("separate") +
      text("Github") + fld("end") + text(" for more.") + "</w:p>" + "<w:p>" + fld("begin") +
      "<w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" </w:instrText></w:r>" + fld("separate") +
      text("Getting started 1") + "</w:p><w:p>" + text("Hosting on Github 2") + fld("end") + "</w:p>" + "<w:p>" +
      text("The end of the chapter.") + "</w:p>";
  const std::string rels =
      docx::testdoc::kDecl +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
      "Target=\"https://github.com/\" TargetMode=\"External\"/></Relationships>";
  const std::string in = write(
      "in.docx", docx::testdoc::Package(docx::testdoc::MainPart(body), {{"word/_rels/document.xml.rels", rels}}));
  const std::string edits = write(
      "edits.json", "{\"edits\": [" + anEdit(0, "Github", "GitHub") + ", " + anEdit(1, "Github", "GitHub") + ", " +
                        anEdit(3, "Hosting on Github", "Hosting on GitHub") + ", " +
                        anEdit(3, "Hosting on Github 2", "Hosting on Github 2 and more") + "]}");
  const std::string o = path("out.docx");
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "apply" : "check-edit");
    Args args = apply ? Args{"apply", "-i", in, "-o", o, "--edits", edits, "--json"}
                      : Args{"check-edit", "--chapter", in, "--edits", edits, "--json"};
    EXPECT_EQ(run(args), 1) << err.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    std::vector<std::pair<int64_t, std::string>> refused;
    if (apply) {
      for (const auto& x : (*rep)["rejected"]) refused.emplace_back(x["edit"]["pid"], x["reason"]);
    } else {
      for (const auto& v : (*rep)["verdicts"]) {
        for (const auto& c : v["checks"]) {
          if (c["pass"].get<bool>()) continue;
          refused.emplace_back(v["edit"]["pid"], c["name"]);  // apply's reason: the first failure
          break;
        }
      }
    }
    EXPECT_EQ(refused, (std::vector<std::pair<int64_t, std::string>>{
                           {1, "protected_span"}, {3, "protected_span"}, {3, "protected_span"}}))
        << out.str();
  }
  // The link holds the change, so it keeps its text either way.
  std::string accepted, rejected;
  if (docx::testdoc::HaveTool("pandoc")) {
    ASSERT_TRUE(docx::testdoc::RunTool("pandoc --track-changes=accept -t markdown " + o, accepted)) << accepted;
    ASSERT_TRUE(docx::testdoc::RunTool("pandoc --track-changes=reject -t markdown " + o, rejected)) << rejected;
    EXPECT_NE(accepted.find("Host it on [GitHub](https://github.com/) today."), std::string::npos) << accepted;
    EXPECT_NE(rejected.find("Host it on [Github](https://github.com/) today."), std::string::npos) << rejected;
  }
  if (docx::testdoc::HaveTool("soffice")) {
    std::string log;
    ASSERT_TRUE(docx::testdoc::OfficeConvert(o, "txt", dir().string(), dir().string() + "/lo", log)) << log;
    EXPECT_TRUE(fs::exists(dir() / "lo" / "out.txt")) << log;
  }
}

// The first copyedit as the README gives it, on a chapter as Word writes
// one with a contents page: the house page is narrower than the author's A4,
// and the contents' right-aligned page numbers would fall past its margin
// and vanish. Their tab stops move to the margin, so LibreOffice still
// prints each heading with its page number on one line, and the A4 paper
// code goes with the A4 size.
TEST_F(ApplyCommand, FirstCopyeditKeepsTheContentsPageNumbers) {
  auto fld = [](const std::string& type) { return "<w:r><w:fldChar w:fldCharType=\"" + type + "\"/></w:r>"; };
  auto text = [](const std::string& t) { return "<w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>"; };
  const std::string tabs = "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"9016\"/></w:tabs>";
  auto entry = [&](const std::string& style, const std::string& title, const std::string& page,
                   const std::string& before, const std::string& after) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/>" + tabs + "</w:pPr>" + before + text(title) +
           "<w:r><w:tab/></w:r>" + text(page) + after + "</w:p>";
  };
  auto heading = [&](const std::string& style, const std::string& words) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>" + text(words) + "</w:p>";
  };
  const std::string body =
      heading("Title", "Working with the build") +
      "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/><w:docPartUnique/>"
      "</w:docPartObj></w:sdtPr><w:sdtContent>" +
      heading("TOCHeading", "Contents") +
      entry("TOC1", "Getting started", "1",
            fld("begin") + "<w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" \\h \\z \\u </w:instrText></w:r>" +
                fld("separate"),
            "") +
      entry("TOC2", "Installing the tools", "1", "", "") + entry("TOC1", "Running the tests", "2", "", fld("end")) +
      "</w:sdtContent></w:sdt>" + heading("Heading1", "Getting started") +
      para("Every chapter begins with a question about the colour of the build.") +
      heading("Heading2", "Installing the tools") + para("The tools install with one command.") +
      "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" + heading("Heading1", "Running the tests") +
      para("The tests run in a minute.") +
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\" w:code=\"9\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
      "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
  auto style = [](const std::string& id, const std::string& name) {
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name + "\"/></w:style>";
  };
  const std::string styles = docx::testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>" +
      style("Title", "Title") + style("Heading1", "heading 1") + style("Heading2", "heading 2") +
      style("TOCHeading", "TOC Heading") + style("TOC1", "toc 1") + style("TOC2", "toc 2"));
  const std::string in = write("chapter.docx", docx::testdoc::Package(docx::testdoc::MainPart(body),
                                                                      {{"word/styles.xml", styles}}));
  const std::string chapter = path("chapter.json");
  ASSERT_EQ(run(Args{"extract", "-i", in, "-o", chapter}), 0) << err.str();
  const std::string edits = write("edits.json", editList(anEdit(11, "in a minute", "in about a minute")));
  const std::string o = path("chapter_CE.docx");
  const int code = run(Args{"apply", "-i", in, "-o", o, "--edits", edits, "--chapter", chapter, "--accept",
                            "--mechanical", "--styles"});
  ASSERT_LE(code, 1) << err.str() << out.str();
  EXPECT_NE(err.str().find("3 paragraphs had tab stops that the narrower house page put past its right margin"),
            std::string::npos)
      << err.str();

  auto d = docx::Open(o);
  ASSERT_TRUE(d.ok()) << d.error().message();
  const std::string* xml = docx::testdoc::StoredPart(**d, "word/document.xml");
  ASSERT_TRUE(xml);
  const std::string moved = "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"7920\"/></w:tabs>";
  size_t n = 0;
  for (size_t at = xml->find(moved); at != std::string::npos; at = xml->find(moved, at + 1)) ++n;
  EXPECT_EQ(n, 3u) << *xml;
  EXPECT_EQ(xml->find("w:code=\"9\"/><w:pgMar w:top=\"2347\""), std::string::npos) << *xml;
  EXPECT_NE(xml->find("<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"), std::string::npos) << *xml;

  if (!docx::testdoc::HaveTool("soffice") || !docx::testdoc::HaveTool("pdftotext")) {
    GTEST_SKIP() << "soffice or pdftotext is not installed: the contents page as printed not checked";
  }
  std::string log;
  ASSERT_TRUE(docx::testdoc::OfficeConvert(o, "pdf", dir().string(), dir().string() + "/lo", log)) << log;
  std::string printed;
  ASSERT_TRUE(docx::testdoc::RunTool("pdftotext -layout " + dir().string() + "/lo/chapter_CE.pdf -", printed))
      << printed;
  // Each word, page numbers included, lies within the house page's right
  // margin: 8.5 in less 1.5 in is 504 points from the left edge. Past it,
  // Word drops what a tab stop there aligns.
  std::string boxes;
  ASSERT_TRUE(docx::testdoc::RunTool("pdftotext -bbox " + dir().string() + "/lo/chapter_CE.pdf -", boxes)) << boxes;
  const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
  size_t words = 0;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it, ++words) {
    EXPECT_LE(std::stod((*it)[1].str()), 505.0) << (*it)[2].str();
  }
  EXPECT_GT(words, 20u) << boxes;
  for (const std::string& line : {"Getting started", "Installing the tools", "Running the tests"}) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(printed, m, std::regex(std::string(line) + "[ .]+[0-9]+\n"))) << line << ":\n"
                                                                                                 << printed;
  }
}

// A part is the one the package names: comments kept in
// "word/comments1.xml", styles in "word/styles2.xml" (their relationships
// and content types pointing there), or parts under another letter case
// ("word/Comments.xml", "word/fonttable.xml", the relationships part
// "word/_rels/Document.xml.rels") are read and written where they are.
// apply adds no second part beside one, the comment written shows among
// the document's own in LibreOffice, and the program reads its own output.
TEST_F(ApplyCommand, WritesEachPartWhereThePackageKeepsIt) {
  const std::string w = "xmlns:w=\"" + std::string(docx::xml::kMainNamespace) + "\"";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string ct = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  auto package = [&](const std::string& relsName, const std::string& comments, const std::string& styles,
                     const std::string& fonts) {
    auto target = [](const std::string& n) { return n.substr(5); };  // beside word/document.xml
    const std::string body =
        "<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>The first paragraph holds a comment.</w:t></w:r>"
        "<w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference w:id=\"1\"/></w:r></w:p>" +
        para("The second paragraph gets one.");
    return docx::testdoc::Package(
        docx::testdoc::MainPart(body),
        {{"[Content_Types].xml",
          docx::testdoc::kDecl +
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/word/document.xml\" ContentType=\"" + ct + "document.main+xml\"/>"
              "<Override PartName=\"/" + comments + "\" ContentType=\"" + ct + "comments+xml\"/>"
              "<Override PartName=\"/" + styles + "\" ContentType=\"" + ct + "styles+xml\"/>"
              "<Override PartName=\"/" + fonts + "\" ContentType=\"" + ct + "fontTable+xml\"/></Types>"},
         {relsName, docx::testdoc::kDecl +
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "comments\" Target=\"" + target(comments) + "\"/>"
                        "<Relationship Id=\"rId2\" Type=\"" + rel + "styles\" Target=\"" + target(styles) + "\"/>"
                        "<Relationship Id=\"rId3\" Type=\"" + rel + "fontTable\" Target=\"" + target(fonts) + "\"/>"
                        "</Relationships>"},
         {comments, docx::testdoc::kDecl + "<w:comments " + w + "><w:comment w:id=\"1\" w:author=\"Ann\" "
                        "w:initials=\"A\"><w:p><w:r><w:t>An old query.</w:t></w:r></w:p></w:comment></w:comments>"},
         {styles, docx::testdoc::StylesPart("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
                                            "<w:name w:val=\"Normal\"/></w:style>")},
         {fonts, docx::testdoc::kDecl + "<w:fonts " + w + "><w:font w:name=\"Calibri\"/></w:fonts>"}});
  };
  const struct {
    std::string name, rels, comments, styles, fonts;
    bool officeReads;  // LibreOffice finds the relationships part
  } cases[] = {
      {"named otherwise", "word/_rels/document.xml.rels", "word/comments1.xml", "word/styles2.xml",
       "word/fontTable3.xml", true},
      {"in another case", "word/_rels/document.xml.rels", "word/Comments.xml", "word/Styles.xml",
       "word/fonttable.xml", true},
      {"relationships in another case", "word/_rels/Document.xml.rels", "word/comments.xml", "word/styles.xml",
       "word/fontTable.xml", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = write(c.name + ".docx", package(c.rels, c.comments, c.styles, c.fonts));
    // The comment already there is seen.
    ASSERT_EQ(run(Args{"comments", "--json", "-i", in}), 0) << err.str();
    EXPECT_NE(out.str().find("\"count\": 1,"), std::string::npos) << out.str();
    const std::string edits = write("edits.json", "{\"comments\": [{\"pid\": 1, \"find\": \"gets one\", \"text\": "
                                                  "\"A new query.\"}]}");
    const std::string o = path(c.name + " out.docx");
    ASSERT_EQ(run(Args{"apply", "-i", in, "-o", o, "--edits", edits, "--styles"}), 0) << err.str() << out.str();

    // The same entries, no new one, each in its place.
    const std::string bytes = read(o);
    auto entries = docx::zip::ReadDirectory(bytes);
    ASSERT_TRUE(entries.ok()) << entries.error().message();
    std::vector<std::string> names;
    for (const auto& e : *entries) names.push_back(e.header.name);
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml", c.rels,
                                               c.comments, c.styles, c.fonts}));
    auto part = [&](const std::string& name) -> std::string {
      for (const auto& e : *entries) {
        if (e.header.name == name) return docx::zip::Extract(bytes, e).value();
      }
      return "";
    };
    EXPECT_NE(part(c.comments).find("A new query."), std::string::npos) << part(c.comments);
    EXPECT_NE(part(c.styles).find("w:styleId=\"P-Regular\""), std::string::npos) << part(c.styles);
    EXPECT_NE(part(c.fonts).find("Crimson Pro"), std::string::npos) << part(c.fonts);
    // The declarations name the parts as held, once each.
    const std::string types = part("[Content_Types].xml");
    EXPECT_EQ(types.find("comments+xml"), types.rfind("comments+xml")) << types;
    EXPECT_EQ(part(c.rels).find("rId4"), std::string::npos) << part(c.rels);

    // The program reads what it wrote, both comments with it.
    ASSERT_EQ(run(Args{"comments", "--json", "-i", o}), 0) << err.str();
    EXPECT_NE(out.str().find("\"count\": 2,"), std::string::npos) << out.str();
    if (c.officeReads && docx::testdoc::HaveTool("soffice")) {
      std::string log;
      ASSERT_TRUE(docx::testdoc::OfficeConvert("'" + o + "'", "fodt", dir().string(), dir().string() + "/lo", log))
          << log;
      const std::string fodt = read(dir().string() + "/lo/" + c.name + " out.fodt");
      EXPECT_NE(fodt.find("An old query."), std::string::npos) << log;
      EXPECT_NE(fodt.find("A new query."), std::string::npos) << log;
    }
  }
}

}  // namespace
}  // namespace cli

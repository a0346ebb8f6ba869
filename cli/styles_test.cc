#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/jsonparse.h"
#include "cli/clitest.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "wordstyle/wordstyle.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using clitest::kSameFile;

// The real manuscript of the acceptance test: headings set by hand in the
// body style, a "Chapter 3: Getting Started" opening (see testdata/README.md).
const std::string kUnstyled = "testdata/unstyled-chapter.docx";

std::string para(const std::string& style, const std::string& text, const std::string& pPr = "") {
  const std::string props = style.empty() && pPr.empty() ? ""
                            : "<w:pPr>" + (style.empty() ? "" : "<w:pStyle w:val=\"" + style + "\"/>") + pPr +
                                  "</w:pPr>";
  return "<w:p>" + props + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

std::string style(const std::string& id, const std::string& name, const std::string& inner = "") {
  return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name + "\"/>" + inner +
         "</w:style>";
}

// The manuscript's own style names.
const std::string kOwnStyles = style("Normal", "Normal") + style("Heading1", "heading 1") +
                               style("BodyText", "Body Text") + style("Mine", "Mine") +
                               style("ChapterTitle", "Chapter Title");

std::string docWith(const std::string& body, const std::string& styles = kOwnStyles) {
  return docx::testdoc::Package(docx::testdoc::MainPart(body),
                                {{"word/styles.xml", docx::testdoc::StylesPart(styles)}});
}

// A chapter opening in an outside "Chapter Title" style, a heading, body
// text with a doubled space, and a paragraph the planner cannot place.
std::string chapterDoc() {
  return docWith(para("ChapterTitle", "Chapter 3: Getting Started", "<w:jc w:val=\"center\"/>") +
                 para("Heading1", "Where the data comes from") +
                 para("BodyText", "Most programs begin  with a question.") + para("Mine", "Something odd."));
}

// The styles of the paragraphs of the .docx at `path`, in pid order.
std::vector<std::string> stylesOf(const std::string& path) {
  auto d = docx::Open(path);
  if (!d.ok()) return {"<" + d.error().message() + ">"};
  std::vector<std::string> out;
  for (const auto& p : (*d)->BodyParagraphs()) out.push_back(p.Style);
  return out;
}

std::string documentXML(const std::string& path) {
  auto d = docx::Open(path);
  if (!d.ok()) return "<" + d.error().message() + ">";
  return *docx::testdoc::PartXML(**d, "word/document.xml");
}

using StylesCommand = clitest::Captured;

TEST_F(StylesCommand, ActionsAndUsage) {
  const std::string in = write("in.docx", chapterDoc());
  const std::string o = path("o.docx");
  struct Case {
    Args args;
    int code;
    std::string err;  // the whole of standard error, or its start when it ends in "…"
  };
  const Case cases[] = {
      {{"styles"}, 2, "tovrel-prose styles: say what to do \u2014 report, apply or catalog\n\nUsage of tovrel-prose styles:\n…"},
      {{"styles", "help"}, 0, "Usage of tovrel-prose styles:\n\n  styles report -i x.docx     what each…"},
      {{"styles", "--help"}, 0, "Usage of tovrel-prose styles:\n…"},
      {{"styles", "fix"}, 2, "tovrel-prose styles: unknown action \"fix\" (report, apply or catalog)\n\nUsage of tovrel-prose styles:\n…"},
      {{"styles", "report"}, 2, "tovrel-prose styles: -i is required\n"},
      {{"styles", "apply", "-i", in}, 2, "tovrel-prose styles apply: -o is required\n"},
      {{"styles", "apply", "-i", in, "-o", o, "-o", path("b.docx")}, 2, "invalid value " + clitest::Quoted(path("b.docx")) + " for flag -o: -o given twice…"},
      {{"styles", "report", "-i", path("gone.docx")}, 3, "tovrel-prose styles: reading " + path("gone.docx") + ": …"},
      {{"styles", "apply", "-i", path("gone.docx"), "-o", o}, 3, "tovrel-prose styles: reading " + path("gone.docx") + ": …"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(run(c.args), c.code);
    EXPECT_EQ(out.str(), "");
    clitest::ExpectMessage(err.str(), c.err);
    EXPECT_FALSE(fs::exists(o));
  }
  EXPECT_EQ(run({"styles", "help"}), 0);
  EXPECT_TRUE(err.str().ends_with("  --review         also apply the changes the tool is unsure about\n")) << err.str();
}

TEST_F(StylesCommand, NoOutputReplacesTheInput) {
  const std::string in = write("in.docx", chapterDoc());
  const std::string original = read(in);
  fs::create_directories(dir() / "sub");
  const std::string spelled = (dir() / "sub" / ".." / "in.docx").string();
  const std::string fresh = path("fresh.docx");
  struct Case {
    std::string name;
    Args args;
    std::string err;
  };
  const Case cases[] = {
      {"apply -o over -i", {"styles", "apply", "-i", in, "-o", spelled}, kSameFile},
      {"apply --report over -i", {"styles", "apply", "-i", in, "-o", fresh, "--report", spelled}, kSameFile},
      {"apply --report over -o", {"styles", "apply", "-i", in, "-o", fresh, "--report", path("sub/../fresh.docx")},
       "tovrel-prose: the output files must not be the same file (-o and --report both name …"},
      {"report -o over -i", {"styles", "report", "-i", in, "-o", spelled}, kSameFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.args), 2);
    clitest::ExpectMessage(err.str(), c.err);
    EXPECT_EQ(read(in), original);
    EXPECT_FALSE(fs::exists(fresh));
  }
}

TEST_F(StylesCommand, TheReport) {
  // Ties of the summary: two decisions each for three (target, reason)
  // pairs, met in the opposite of the order they print in.
  std::string body = para("", "An unstyled line of text.") + para("", "Another unstyled line.") +
                     para("BodyText", "A body paragraph.") + para("BodyText", "Another body paragraph.") +
                     para("Heading1", "Where it starts") + para("Heading1", "Where it goes");
  // Eleven paragraphs for a person: ten shown, then the rest counted; a
  // 61-code-point quote is cut, a 60-code-point one (with a curly quote)
  // stays whole.
  const std::string sixty = "\u201cA\u201d" + std::string(57, 'x');
  body += para("Mine", sixty) + para("Mine", sixty + "y");
  for (int i = 0; i < 9; ++i) body += para("Mine", "Odd " + std::to_string(i) + ".");
  const std::string in = write("in.docx", docWith(body));

  EXPECT_EQ(run({"styles", "report", "-i", in}), 1) << err.str();
  const std::string want =
      in +
      "\n  paragraphs      17\n  unstyled        2\n  to re-style     6\n  needs a person  11\n"
      "  missing styles  H1-Section, P-Regular\n"
      "\nwhat would change:\n"
      "     2  H1-Section \u2014 \"heading 1\" is the house style \"H1 - Section\" under another name\n"
      "     2  P-Regular \u2014 \"Body Text\" is the house style \"P - Regular\" under another name\n"
      "     2  P-Regular \u2014 the paragraph is a sentence with no style\n"
      "\nleft for a person:\n"
      "  paragraph 6 \u2014 \"Mine\" is not a house style and not a name the corpus maps\n    \"" + sixty + "\"\n"
      "  paragraph 7 \u2014 \"Mine\" is not a house style and not a name the corpus maps\n    \"" + sixty + "\u2026\"\n";
  EXPECT_EQ(out.str().substr(0, want.size()), want) << out.str();
  EXPECT_TRUE(out.str().ends_with("    \"Odd 7.\"\n  \u2026 and 1 more\n")) << out.str();
  EXPECT_EQ(err.str(), "");

  // JSON: exit 0 whatever the plan holds; "<>&" escaped on standard output.
  EXPECT_EQ(run({"styles", "report", "-i", in, "--json"}), 0);
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["schema"], "tovrel-zoror/styles@1");
  EXPECT_EQ((*rep)["generation"], "author-guide");
  EXPECT_EQ((*rep)["confident"].size(), 6u);
  EXPECT_EQ((*rep)["needsReview"].size(), 11u);
  EXPECT_FALSE((*rep)["needsReview"][0].contains("to"));
  EXPECT_FALSE(rep->contains("applied"));

  // "-o" names the report file: everything goes there, nothing on stdout.
  const std::string file = path("report.txt");
  EXPECT_EQ(run({"styles", "report", "-i", in, "-o", file}), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(read(file).substr(0, want.size()), want);

  // Nothing to plan: 0 and 0, exit 0; nulls in JSON.
  const std::string house = write("house.docx", docWith(para("P-Regular", "Already in the house style."),
                                                        style("P-Regular", "P - Regular")));
  EXPECT_EQ(run({"styles", "report", "-i", house}), 0);
  EXPECT_EQ(out.str(), house + "\n  paragraphs      1\n  unstyled        0\n  to re-style     0\n  needs a person  0\n");
  EXPECT_EQ(run({"styles", "report", "-i", house, "--json"}), 0);
  EXPECT_EQ(out.str(), "{\n  \"schema\": \"tovrel-zoror/styles@1\",\n  \"sourcePath\": " + clitest::JSONString(house) +
                           ",\n  \"generation\": \"author-guide\",\n  \"paragraphs\": 1,\n  \"unstyled\": 0,\n"
                           "  \"missingStyles\": null,\n  \"confident\": null,\n  \"needsReview\": null\n}\n");
}

TEST_F(StylesCommand, ApplyWritesThePlan) {
  const std::string in = write("in.docx", chapterDoc());
  const std::string original = read(in);
  const std::string o = path("o.docx");
  const std::string rep = path("rep.json");
  EXPECT_EQ(run({"styles", "apply", "-i", in, "-o", o, "--author", "Ed", "--json", "--report", rep}), 0) << err.str();
  EXPECT_EQ(read(in), original);
  auto doc = base::json::Parse(out.str());
  ASSERT_TRUE(doc.ok()) << out.str();
  std::vector<std::string> keys;
  for (const auto& m : doc->items()) keys.push_back(m.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "sourcePath", "generation", "paragraphs", "unstyled",
                                            "missingStyles", "confident", "needsReview", "spacingDefects",
                                            "spacingFixes", "chapterFurniture", "furnitureFormatting", "applied",
                                            "installedStyles", "output"}))
      << out.str();
  EXPECT_EQ((*doc)["applied"], 3);
  EXPECT_EQ((*doc)["spacingDefects"], 1);
  // The planner moved the chapter line onto HS-ChapterTitle; as it
  // arrived it was not split, so the split still comes.
  EXPECT_EQ((*doc)["chapterFurniture"]["number"], "3");
  EXPECT_EQ((*doc)["chapterFurniture"]["title"], "Getting Started");
  EXPECT_EQ((*doc)["output"], o);
  // The file report is the same record, not escaped.
  EXPECT_EQ(base::json::Parse(read(rep)).value(), *doc);
  EXPECT_EQ(stylesOf(o),
            (std::vector<std::string>{"HS-ChapterNumber", "HS-ChapterTitle", "H1-Section", "P-Regular", "Mine"}));
  const std::string xml = documentXML(o);
  // One instant for every change, all by Ed.
  std::set<std::string> dates;
  static const std::regex date("w:date=\"([^\"]*)\"");
  for (std::sregex_iterator it(xml.begin(), xml.end(), date), end; it != end; ++it) dates.insert((*it)[1]);
  EXPECT_EQ(dates.size(), 1u);
  EXPECT_EQ(xml.find("Tovrel CE"), std::string::npos);
  // Restyled, then split: both halves of the chapter line give back the
  // author's own style on rejection.
  static const std::regex original_("<w:pPrChange\\b[^>]*><w:pPr><w:pStyle w:val=\"([^\"]*)\"");
  std::vector<std::string> originals;
  for (std::sregex_iterator it(xml.begin(), xml.end(), original_), end; it != end; ++it) originals.push_back((*it)[1]);
  EXPECT_EQ(originals, (std::vector<std::string>{"ChapterTitle", "ChapterTitle", "Heading1", "BodyText"}));

  // The text form; the uncertain paragraph is left alone without --review.
  EXPECT_EQ(run({"styles", "apply", "-i", in, "-o", o, "--author", ""}), 0) << err.str();
  // An empty author is said as given; the changes carry the default one.
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "3 paragraphs re-styled in " + o + ", attributed to \"\".");
  EXPECT_NE(documentXML(o).find("w:author=\"Tovrel CE\""), std::string::npos);
  EXPECT_NE(out.str().find("  1 run had its spacing normalized without revision marks: house clean-up"),
            std::string::npos)
      << out.str();
  EXPECT_TRUE(out.str().ends_with(
      "  1 paragraph was left alone because the evidence was not conclusive. Run `styles report` to see it.\n"))
      << out.str();
  // With --review the uncertain paragraphs are not "left alone"; this one
  // has no best guess, so nothing more is written.
  EXPECT_EQ(run({"styles", "apply", "-i", in, "-o", o, "--review"}), 0) << err.str();
  EXPECT_EQ(out.str().find("left alone"), std::string::npos) << out.str();
  EXPECT_EQ(stylesOf(o).back(), "Mine");
  // "--spacing=false": no key and the doubled space stays.
  EXPECT_EQ(run({"styles", "apply", "-i", in, "-o", o, "--spacing=false", "--json"}), 0);
  EXPECT_EQ(out.str().find("spacingDefects"), std::string::npos);
  EXPECT_NE(documentXML(o).find("begin  with"), std::string::npos);
}

TEST_F(StylesCommand, InstallStylesOff) {
  // The document lacks the planned targets: the style writer refuses the
  // whole list and nothing is written.
  const std::string lacking = write("lacking.docx", chapterDoc());
  const std::string o = path("o.docx");
  EXPECT_EQ(run({"styles", "apply", "-i", lacking, "-o", o, "--install-styles=false"}), 3);
  EXPECT_EQ(err.str(), "tovrel-prose styles apply: style change: paragraph 0 names style \"HS-ChapterTitle\", which "
                       "this document does not define\n");
  EXPECT_FALSE(fs::exists(o));

  // The targets are there, and HS-ChapterNumber is defined its own way:
  // the split still installs its two styles and reconciles them with every
  // house style the document defines (H1-Section and P-Regular as well),
  // and the report says so rather than rewriting a definition behind the
  // user's back.
  const std::string styles = kOwnStyles + style("H1-Section", "H1 - Section") + style("P-Regular", "P - Regular") +
                             style("HS-ChapterNumber", "HS - ChapterNumber", "<w:rPr><w:i/></w:rPr>");
  const std::string own = write("own.docx", docWith(para("", "Chapter 3: Getting Started") +
                                                     para("Heading1", "Where the data comes from"),
                                                     styles));
  EXPECT_EQ(run({"styles", "apply", "-i", own, "-o", o, "--install-styles=false", "--json"}), 0) << err.str();
  auto doc = base::json::Parse(out.str());
  ASSERT_TRUE(doc.ok()) << out.str();
  EXPECT_EQ((*doc)["installedStyles"], base::json::Parse("[\"HS-ChapterTitle\"]").value()) << out.str();
  EXPECT_EQ((*doc)["stylesRedefined"], base::json::Parse("[\"H1-Section\", \"HS-ChapterNumber\", \"P-Regular\"]").value())
      << out.str();
  ASSERT_TRUE(doc->contains("chapterFurniture"));
}

TEST_F(StylesCommand, PendingChanges) {
  // Tracked text changes: the report works, apply refuses.
  const std::string revised = write(
      "rev.docx", docWith("<w:p><w:ins w:id=\"1\" w:author=\"Ann\"><w:r><w:t>New</w:t></w:r></w:ins></w:p>" +
                          para("BodyText", "Text.")));
  const std::string o = path("o.docx");
  EXPECT_EQ(run({"styles", "report", "-i", revised}), 1);
  EXPECT_EQ(run({"styles", "apply", "-i", revised, "-o", o}), 3);
  EXPECT_EQ(err.str(), "tovrel-prose styles apply: " + revised +
                           " already contains tracked changes. Run `tovrel-prose accept` first, or resolve them in "
                           "Word.\n");
  EXPECT_FALSE(fs::exists(o));

  // Another editor's pending style revision stands, and is noted.
  const std::string theirs = write(
      "theirs.docx",
      docWith(para("BodyText", "Their paragraph.",
                   "<w:pPrChange w:id=\"5\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\"><w:pPr/></w:pPrChange>") +
              para("BodyText", "Ours.")));
  EXPECT_EQ(run({"styles", "apply", "-i", theirs, "-o", o, "--json"}), 0) << err.str();
  EXPECT_EQ(err.str(), "tovrel-prose: note: 1 paragraph kept another editor's pending style revision (pid [0]); "
                       "Word holds one style revision per paragraph, so theirs stands\n");
  EXPECT_EQ(base::json::Parse(out.str()).value()["applied"], 1);
  EXPECT_EQ(stylesOf(o), (std::vector<std::string>{"BodyText", "P-Regular"}));
}

// The acceptance run on a real manuscript: LibreOffice shows the house
// style names; with the changes accepted the opening reads as two
// paragraphs, rejected as the author's one line.
TEST_F(StylesCommand, RealReadersSeeTheHouseStyles) {
  const std::string in = copy(kUnstyled, "in.docx");
  const std::string original = read(in);
  const std::string o = path("out.docx");
  EXPECT_EQ(run({"styles", "apply", "-i", in, "-o", o, "--json"}), 0) << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["chapterFurniture"]["title"], "Getting Started");
  EXPECT_EQ(read(in), original);

  if (!docx::testdoc::HaveTool("pandoc")) {
    GTEST_SKIP() << "pandoc is not installed: styles apply not checked in a real reader";
  }
  std::string accepted, rejected;
  ASSERT_TRUE(docx::testdoc::RunTool("pandoc --track-changes=accept --wrap=none -t plain '" + o + "'", accepted));
  ASSERT_TRUE(docx::testdoc::RunTool("pandoc --track-changes=reject --wrap=none -t plain '" + o + "'", rejected));
  EXPECT_EQ(accepted.rfind("3\n\nGetting Started\n\nEvery project starts", 0), 0u) << accepted;
  EXPECT_EQ(rejected.rfind("Chapter 3: Getting Started\n\nEvery project starts", 0), 0u) << rejected;

  if (!docx::testdoc::HaveTool("soffice")) {
    GTEST_SKIP() << "soffice is not installed: LibreOffice's view of styles apply not checked";
  }
  std::string log;
  ASSERT_TRUE(docx::testdoc::OfficeConvert(o, "fodt", dir().string(), dir().string() + "/lo", log)) << log;
  const std::string fodt = read((dir() / "lo" / "out.fodt").string());
  for (const char* name : {"HS - ChapterNumber", "HS - ChapterTitle", "P - Regular"}) {
    EXPECT_NE(fodt.find(std::string("style:display-name=\"") + name + "\""), std::string::npos) << name;
  }
  // The paragraphs carry them: each paragraph's automatic style is based
  // on the house style.
  std::map<std::string, std::string> parent;
  static const std::regex automatic(
      "style:name=\"([^\"]*)\" style:family=\"paragraph\" style:parent-style-name=\"([^\"]*)\"");
  for (std::sregex_iterator it(fodt.begin(), fodt.end(), automatic), end; it != end; ++it) parent[(*it)[1]] = (*it)[2];
  auto styleOf = [&](const std::string& text) {
    const std::regex p("<text:[ph] text:style-name=\"([^\"]*)\"[^>]*>(?:(?!</text:[ph]>).)*" + text);
    std::smatch m;
    return std::regex_search(fodt, m, p) ? parent[m[1]] : std::string("<no paragraph with ") + text + ">";
  };
  EXPECT_EQ(styleOf(">3<"), "HS_20_-_20_ChapterNumber");
  EXPECT_EQ(styleOf(">Getting Started<"), "HS_20_-_20_ChapterTitle");
  EXPECT_EQ(styleOf("Taking Stock"), "P_20_-_20_Regular");
}

// "styles catalog" lists every house style with its id, display name and
// kind, in catalogue order, as text and as JSON. It is the command the
// refusal of an unknown style names, in check-edit and in apply.
TEST_F(StylesCommand, CatalogListsTheHouseStyles) {
  auto cat = wordstyle::Load();
  ASSERT_TRUE(cat.ok()) << cat.error().message();
  ASSERT_FALSE(cat->Styles.empty());

  EXPECT_EQ(run({"styles", "catalog", "--json"}), 0) << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["schema"], "tovrel-zoror/style-catalog@1");
  ASSERT_EQ((*rep)["styles"].size(), cat->Styles.size());
  for (size_t i = 0; i < cat->Styles.size(); ++i) {
    const wordstyle::Style& st = cat->Styles[i];
    EXPECT_EQ((*rep)["styles"][i], base::json::Json({{"id", st.ID}, {"name", st.Name}, {"kind", st.Kind}}));
  }

  EXPECT_EQ(run({"styles", "catalog"}), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  std::vector<std::string> lines;
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), cat->Styles.size() + 2) << out.str();
  EXPECT_EQ(lines[0], std::to_string(cat->Styles.size()) + " house styles:");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("  id +display name +kind"))) << lines[1];
  for (size_t i = 0; i < cat->Styles.size(); ++i) {
    const wordstyle::Style& st = cat->Styles[i];
    // The columns line up: each starts where the heading's does.
    const std::string& l = lines[i + 2];
    EXPECT_EQ(l.substr(0, 2 + st.ID.size()), "  " + st.ID) << l;
    EXPECT_EQ(l.find(st.Name, 2 + st.ID.size()), lines[1].find("display name")) << l;
    EXPECT_EQ(l.rfind(st.Kind), lines[1].find("kind")) << l;
    EXPECT_TRUE(l.ends_with(st.Kind)) << l;
  }
  EXPECT_EQ(run({"styles", "catalog", "--nope"}), 2);

  // The refusal's pointer: the backquoted command runs and lists the styles.
  const std::string ch = write("ch.json", R"({"schema":"tovrel-zoror/chapter@1","paragraphs":[)"
                                          R"({"pid":0,"tag":"P","text":"Plain text.","editable":true}]})");
  const std::string edits = write("e.json", R"({"edits": [], "styles": [{"pid": 0, "style": "Nope"}]})");
  EXPECT_EQ(run({"check-edit", "--chapter", ch, "--edits", edits, "--json", "--mechanical=false"}), 1);
  rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  const std::string detail = (*rep)["stylesRejected"][0]["detail"];
  std::smatch named;
  ASSERT_TRUE(std::regex_search(detail, named, std::regex("`tovrel-prose ([^`]+)` lists the catalog"))) << detail;
  Args pointed;
  std::istringstream words(named[1].str());
  for (std::string w; words >> w;) pointed.push_back(w);
  EXPECT_EQ(pointed, (Args{"styles", "catalog"}));
  EXPECT_EQ(run(pointed), 0);
  EXPECT_NE(out.str().find("  " + cat->Styles[0].ID + " "), std::string::npos) << out.str();

  const std::string doc = write("in.docx", chapterDoc());
  EXPECT_EQ(run({"apply", "-i", doc, "-o", path("o.docx"), "--edits", edits}), 2);
  EXPECT_NE(err.str().find("`tovrel-prose styles catalog` lists the catalog"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace cli

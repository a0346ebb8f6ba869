// The house-style pass on packages as Word writes them: numbered lists and
// numbered headings, a main part under another name, no style sheet. Each
// output is read back here and, where they are installed, by pandoc (with
// the tracked changes accepted and rejected) and LibreOffice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/jsonparse.h"
#include "chapter/extract.h"
#include "cli/clitest.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "docx/zip.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using docx::testdoc::kDecl;

const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

std::string para(const std::string& text, const std::string& pPr = "") {
  return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

std::string numPr(const std::string& numId, const std::string& ilvl = "0") {
  return "<w:numPr><w:ilvl w:val=\"" + ilvl + "\"/><w:numId w:val=\"" + numId + "\"/></w:numPr>";
}

std::string styled(const std::string& id, const std::string& more = "") {
  return "<w:pStyle w:val=\"" + id + "\"/>" + more;
}

// One numbering level of `fmt`.
std::string level(int i, const std::string& fmt, const std::string& text) {
  return "<w:lvl w:ilvl=\"" + std::to_string(i) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" + fmt +
         "\"/><w:lvlText w:val=\"" + text + "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" +
         std::to_string(720 * (i + 1)) + "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
}

// A package of `parts` in this order, the main part named `main`.
std::string package(const std::string& main, const std::vector<docx::testdoc::Part>& parts) {
  std::vector<docx::testdoc::Part> all = {
      {"[Content_Types].xml",
       kDecl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/" +
           main + "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                  "</Types>"},
      {"_rels/.rels", kDecl + kRels + "<Relationship Id=\"rId1\" Type=\"" + kR + "/officeDocument\" Target=\"" + main +
                          "\"/></Relationships>"}};
  all.insert(all.end(), parts.begin(), parts.end());
  docx::zip::Writer w;
  for (const auto& p : all) EXPECT_FALSE(w.Add(docx::zip::NewHeader(p.name), p.data)) << p.name;
  auto bytes = w.Finish();
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : "";
}

// A package of a main part holding `body`, with its style sheet and
// numbering part.
std::string listPackage(const std::string& body, const std::string& styles, const std::string& numbering) {
  return package("word/document.xml",
                 {{"word/document.xml", docx::testdoc::MainPart(body)},
                  {"word/_rels/document.xml.rels",
                   kDecl + kRels + "<Relationship Id=\"rId1\" Type=\"" + kR +
                       "/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" Type=\"" + kR +
                       "/numbering\" Target=\"numbering.xml\"/></Relationships>"},
                  {"word/styles.xml", styles},
                  {"word/numbering.xml", numbering}});
}

// A chapter as Word numbers one: a heading numbered through its style, a
// numbered list in "List Paragraph" continued by a "Normal" item, a
// bulleted "List Paragraph" item, and a closing sentence. The numbering
// part closes with the cleanup mark Word writes.
std::string numberedChapter() {
  std::string decimal, bullets;
  for (int i = 0; i < 9; ++i) decimal += level(i, i == 1 ? "lowerLetter" : "decimal", "%" + std::to_string(i + 1) + ".");
  for (int i = 0; i < 9; ++i) bullets += level(i, "bullet", "o");
  const std::string numbering =
      kDecl + "<w:numbering xmlns:w=\"" + kW + "\"><w:abstractNum w:abstractNumId=\"0\">" + decimal +
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\">" + bullets +
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"2\">" + level(0, "decimal", "%1.") +
      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\">"
      "<w:abstractNumId w:val=\"1\"/></w:num><w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>"
      "<w:numIdMacAtCleanup w:val=\"3\"/></w:numbering>";
  const std::string styles = docx::testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:keepNext/>" + numPr("3") + "<w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr></w:style>");
  const std::string body =
      para("Background", styled("Heading1")) + para("Open the valve.", styled("ListParagraph", numPr("1"))) +
      para("Check the gauge.", styled("ListParagraph", numPr("1"))) +
      para("Note the reading.", styled("ListParagraph", numPr("1", "1"))) +
      para("Close the valve.", styled("Normal", numPr("1"))) +
      para("Keep the log nearby.", styled("ListParagraph", numPr("2"))) +
      para("The procedure ends with the valve closed.", styled("Normal"));
  return listPackage(body, styles, numbering);
}

// The w:numPr of each body paragraph of `path` (empty where it has none).
std::vector<std::string> numberingOf(const std::string& path) {
  auto d = docx::Open(path);
  if (!d.ok()) return {d.error().message()};
  std::vector<std::string> out;
  auto xml = docx::testdoc::PartXML(**d, "word/document.xml");
  if (!xml) return {"<no main part>"};
  for (size_t at = xml->find("<w:p>"); at != std::string::npos; at = xml->find("<w:p>", at + 1)) {
    const size_t end = xml->find("</w:p>", at);
    const std::string p = xml->substr(at, end - at);
    // The live properties only: the change record holds the old ones.
    const std::string live = p.substr(0, p.find("<w:pPrChange"));
    const size_t a = live.find("<w:numPr>");
    out.push_back(a == std::string::npos ? "" : live.substr(a, live.find("</w:numPr>", a) + 10 - a));
  }
  return out;
}

// What LibreOffice reads as plain text from each of `paths` (by file stem),
// or nothing when it is not installed.
std::vector<std::string> officeTexts(const std::vector<std::string>& paths, const std::string& dir) {
  std::vector<std::string> out;
  if (!docx::testdoc::HaveTool("soffice")) return out;
  std::string all, printed;
  for (const std::string& p : paths) all += " '" + p + "'";
  EXPECT_TRUE(docx::testdoc::OfficeConvert(all, "txt:Text", dir, dir + "/lo", printed)) << printed;
  for (const std::string& p : paths) {
    std::ifstream in(dir + "/lo/" + fs::path(p).stem().string() + ".txt", std::ios::binary);
    EXPECT_TRUE(bool(in)) << "LibreOffice wrote no text for " << p << ": " << printed;
    out.push_back(clitest::Squeeze(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
  }
  return out;
}

using HousePass = clitest::Captured;

// Restyled onto the house styles, every numbered item keeps its number:
// the "List Paragraph" items and the "Normal" item Word numbers with them
// take the numbered list style and stay one list, counting on, the heading
// keeps the numbering its old style gave it, and only the bullet stays a
// bullet.
TEST_F(HousePass, NumberedListsAndHeadingsKeepTheirNumbers) {
  const std::string in = write("numbered.docx", numberedChapter());
  const std::string styled = path("styled.docx");
  const std::string applied = path("applied.docx");
  ASSERT_EQ(run({"styles", "apply", "-i", in, "-o", styled}), 0) << err.str();
  ASSERT_EQ(run({"apply", "-i", in, "-o", applied, "--edits", write("e.json", "{\"edits\": []}"), "--styles"}), 0)
      << err.str();

  for (const std::string& out : {styled, applied}) {
    SCOPED_TRACE(out);
    auto d = docx::Open(out);
    ASSERT_TRUE(d.ok()) << d.error().message();
    std::vector<std::string> styles;
    for (const auto& p : (*d)->BodyParagraphs()) styles.push_back(p.Style);
    EXPECT_EQ(styles, (std::vector<std::string>{"H1-Section", "L-Numbers", "L-Numbers", "L-Numbers", "L-Numbers",
                                                "L-Bullets", "P-Regular"}));
    const std::vector<std::string> numbers = numberingOf(out);
    ASSERT_EQ(numbers.size(), 7u);
    EXPECT_EQ(numbers[0], numPr("3"));  // from the heading's old style
    // One list, counting on: the whole old list became one house list.
    const size_t at = numbers[1].find("w:numId w:val=\"");
    ASSERT_NE(at, std::string::npos) << numbers[1];
    const std::string list = numbers[1].substr(at + 15, numbers[1].find('"', at + 15) - at - 15);
    for (size_t i : {1, 2, 4}) EXPECT_EQ(numbers[i], numPr(list)) << i;
    EXPECT_EQ(numbers[3], numPr(list, "1"));
    EXPECT_NE(numbers[5], numPr(list)) << "the bullet stays out of the numbered list";
    EXPECT_EQ(numbers[6], "");
    // The numbering part keeps its closing mark last.
    auto num = docx::testdoc::PartXML(**d, "word/numbering.xml");
    ASSERT_TRUE(num);
    EXPECT_TRUE(num->ends_with("<w:numIdMacAtCleanup w:val=\"3\"/></w:numbering>")) << *num;
  }

  if (docx::testdoc::HaveTool("pandoc")) {
    // Accepted or rejected, the list reads the same: numbered throughout.
    for (const char* mode : {"accept", "reject"}) {
      SCOPED_TRACE(mode);
      const std::string text = clitest::PandocRead(styled, mode);
      EXPECT_NE(text.find("1. Open the valve. 2. Check the gauge. a. Note the reading. 3. Close the valve."),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("- Keep the log nearby."), std::string::npos) << text;
    }
  }
  const std::vector<std::string> office = officeTexts({styled, applied}, dir().string());
  for (const std::string& text : office) {
    EXPECT_NE(text.find("1. Background"), std::string::npos) << text;
    EXPECT_NE(text.find("3. Close the valve."), std::string::npos) << text;
  }
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: the lists not read by pandoc";
  if (office.empty()) GTEST_SKIP() << "soffice is not installed: the lists not read by LibreOffice";
}

// A chapter whose lists Word draws through numbering on "Normal" and
// "List Paragraph" paragraphs: bullets (one nested), a numbered list with
// an indented, unnumbered "List Paragraph" under its first item, and a code
// line inside a bulleted item.
std::string listChapter() {
  std::string bullets, decimal;
  for (int i = 0; i < 9; ++i) bullets += level(i, "bullet", "o");
  for (int i = 0; i < 9; ++i) decimal += level(i, "decimal", "%" + std::to_string(i + 1) + ".");
  const std::string numbering =
      kDecl + "<w:numbering xmlns:w=\"" + kW + "\"><w:abstractNum w:abstractNumId=\"0\">" + bullets +
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\">" + decimal +
      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\">"
      "<w:abstractNumId w:val=\"1\"/></w:num><w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "</w:numbering>";
  const std::string styles = docx::testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"SourceCode\"><w:name w:val=\"Source Code\"/>"
      "<w:basedOn w:val=\"Normal\"/></w:style>");
  const std::string body =
      para("You will need:", styled("Normal")) + para("Milk", styled("Normal", numPr("1"))) +
      para("Brown eggs", styled("Normal", numPr("1", "1"))) + para("Flour", styled("Normal", numPr("1"))) +
      para("Preheat the oven.", styled("ListParagraph", numPr("2"))) +
      para("Use the middle rack.", styled("ListParagraph")) +
      para("Bake for an hour.", styled("ListParagraph", numPr("2"))) +
      para("Tools:", styled("Normal")) + para("A timer, set with", styled("Normal", numPr("3"))) +
      para("timer --minutes 60", styled("SourceCode", numPr("3"))) +
      para("Serve it warm.", styled("Normal"));
  return listPackage(body, styles, numbering);
}

// Every paragraph Word bullets or numbers stays a list item of its kind
// and level through the house styles, accepted or rejected; the "List
// Paragraph" that Word neither numbers nor bullets takes the house style
// that keeps it unbulleted, and the run says so; the code line in a
// bulleted item keeps its place in the list.
// A numbering part that cannot be read stops the pass before anything is
// decided from it: no note computed as if the lists had no numbering (that
// they took a style that keeps them unbulleted) comes before the failure.
TEST_F(HousePass, NothingIsDecidedFromAPartThatFailed) {
  const std::string styles = docx::testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/></w:style>");
  const std::string body = para("A paragraph before the list.") +
                           para("One item.", styled("ListParagraph", numPr("1"))) +
                           para("Another item.", styled("ListParagraph", numPr("1"))) + para("After the list.");
  const std::string in =
      write("broken.docx", listPackage(body, styles, kDecl + "<w:numbering xmlns:w=\"" + kW + "\"><w:num>"));
  const std::string edits = write("e.json", "{\"edits\": []}");
  const struct {
    std::string name;
    Args args;
  } cases[] = {
      {"apply", {"apply", "-i", in, "-o", path("out.docx"), "--edits", edits, "--styles"}},
      {"styles apply", {"styles", "apply", "-i", in, "-o", path("out.docx")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.args), 3) << err.str();
    EXPECT_NE(err.str().find("parsing word/numbering.xml"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("unbulleted"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(path("out.docx")));
  }
}

TEST_F(HousePass, ListItemsStayItemsAndTextUnderAnItemGainsNoBullet) {
  const std::string in = write("lists.docx", listChapter());
  const std::string styled = path("lists-styled.docx");
  const std::string applied = path("lists-applied.docx");
  const std::string note =
      "tovrel-prose: note: 1 paragraph in a list style or on a list level that Word neither numbers nor bullets took "
      "\"L - Regular\", which keeps it unbulleted (pid [5]); number or bullet in Word any that is meant to be a list "
      "item\n";
  ASSERT_EQ(run({"styles", "apply", "-i", in, "-o", styled}), 0) << err.str();
  EXPECT_NE(err.str().find(note), std::string::npos) << err.str();
  ASSERT_EQ(run({"apply", "-i", in, "-o", applied, "--edits", write("e.json", "{\"edits\": []}"), "--styles", "--json"}),
            0)
      << err.str();
  EXPECT_NE(err.str().find(note), std::string::npos) << err.str();
  ASSERT_EQ(run({"apply", "-i", in, "-o", path("lists-text.docx"), "--edits", path("e.json"), "--styles"}), 0)
      << err.str();
  EXPECT_NE(err.str().find(note), std::string::npos) << err.str();

  for (const std::string& o : {styled, applied}) {
    SCOPED_TRACE(o);
    auto d = docx::Open(o);
    ASSERT_TRUE(d.ok()) << d.error().message();
    std::vector<std::string> styles;
    for (const auto& p : (*d)->BodyParagraphs()) styles.push_back(p.Style);
    EXPECT_EQ(styles, (std::vector<std::string>{"P-Regular", "L-Bullets", "L2-Bullets", "L-Bullets", "L-Numbers",
                                                "L-Regular", "L-Numbers", "P-Regular", "L-Bullets", "SC-Source",
                                                "P-Regular"}));
    const std::vector<std::string> numbers = numberingOf(o);
    ASSERT_EQ(numbers.size(), 11u);
    // The house list style numbers through its style; the text under the
    // item switches that off on itself.
    EXPECT_EQ(numbers[5], numPr("0")) << "no number for the text under an item";
    EXPECT_NE(numbers[1], "");
    EXPECT_EQ(numbers[3], numbers[1]);
    EXPECT_NE(numbers[4], "");
    EXPECT_EQ(numbers[6], numbers[4]);
    EXPECT_EQ(numbers[9], numPr("3")) << "the code line stays in its list";
    EXPECT_EQ(numbers[8], numPr("3")) << "its list is shared with the code line";
  }
  // Accepted or rejected, the lists read as the author's: bullets,
  // numbers counting on past the text under the first step, and the code
  // line in its item.
  if (docx::testdoc::HaveTool("pandoc")) {
    for (const std::string& o : {styled, applied}) {
      for (const char* mode : {"accept", "reject"}) {
        SCOPED_TRACE(o + " " + mode);
        EXPECT_EQ(clitest::PandocRead(o, mode),
                  "You will need: - Milk - Brown eggs - Flour 1. Preheat the oven. Use the middle rack. 2. Bake for an "
                  "hour. Tools: - A timer, set with - timer --minutes 60 Serve it warm.");
      }
    }
  }
  const std::vector<std::string> office = officeTexts({styled, applied}, dir().string());
  for (const std::string& text : office) {
    EXPECT_NE(text.find("You will need: \u2022 Milk \u25e6 Brown eggs \u2022 Flour 1. Preheat the oven. Use the middle "
                        "rack. 2. Bake for an hour. Tools: \u2022 A timer, set with \u2022 timer --minutes 60 Serve it "
                        "warm."),
              std::string::npos)
        << text;
  }
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: the lists not read by pandoc";
  if (office.empty()) GTEST_SKIP() << "soffice is not installed: the lists not read by LibreOffice";
}

// A chapter as other tools write lists and text: an item's continuation on
// a bullet level whose text is blank, a "Compact" item bulleted through its
// own numbering, a style that switches its numbered base style's numbering
// off, a non-breaking hyphen, and a paragraph with words beside a picture.
std::string showingChapter() {
  std::string bullets, decimal;
  for (int i = 0; i < 9; ++i) bullets += level(i, "bullet", "o");
  for (int i = 0; i < 9; ++i) decimal += level(i, "decimal", "%" + std::to_string(i + 1) + ".");
  const std::string numbering =
      kDecl + "<w:numbering xmlns:w=\"" + kW + "\"><w:abstractNum w:abstractNumId=\"0\">" + bullets +
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\">" + decimal +
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"2\">" + level(0, "bullet", " ") +
      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\">"
      "<w:abstractNumId w:val=\"1\"/></w:num><w:num w:numId=\"5\"><w:abstractNumId w:val=\"2\"/></w:num>"
      "</w:numbering>";
  const std::string styles = docx::testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Compact\"><w:name w:val=\"Compact\"/><w:basedOn w:val=\"Normal\"/>"
      "</w:style><w:style w:type=\"paragraph\" w:styleId=\"Steps\"><w:name w:val=\"Steps\"/><w:basedOn "
      "w:val=\"Normal\"/><w:pPr>" + numPr("2") + "</w:pPr></w:style><w:style w:type=\"paragraph\" "
      "w:styleId=\"Plain\"><w:name w:val=\"Plain\"/><w:basedOn w:val=\"Steps\"/><w:pPr><w:numPr><w:numId "
      "w:val=\"0\"/></w:numPr></w:pPr></w:style>");
  const std::string kWP = "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";
  const std::string picture = "<w:r><w:drawing><wp:inline " + kWP + "><wp:extent cx=\"9525\" cy=\"9525\"/>"
                              "<wp:docPr id=\"1\" name=\"Icon\"/></wp:inline></w:drawing></w:r>";
  const std::string bold = "<w:rPr><w:b/></w:rPr>";
  const std::string body =
      para("Steps:", styled("Normal")) + para("Mix the flour.", styled("Normal", numPr("2"))) +
      para("Stir it well, then rest it.", numPr("5")) + para("Bake it.", styled("Normal", numPr("2"))) +
      para("Milk", styled("Compact", numPr("1"))) + para("Plain words.", styled("Plain")) +
      "<w:p><w:pPr>" + styled("Normal") + "</w:pPr><w:r><w:t>A non</w:t><w:noBreakHyphen/><w:t xml:space=\"preserve\">"
      "breaking hyphen.</w:t></w:r></w:p>"
      "<w:p><w:r>" + bold + "<w:t xml:space=\"preserve\">This picture </w:t></w:r>" + picture + "<w:r>" + bold +
      "<w:t xml:space=\"preserve\"> is an identicon.</w:t></w:r></w:p>";
  return listPackage(body, styles, numbering);
}

// Lists and text read as Word shows them, and the style pass keeps them
// so: the continuation gains no bullet, the "Compact" item is an item
// and keeps its bullet through an override, the paragraph whose style
// switches numbering off gains no number through one, the non-breaking
// hyphen reads as itself, and the words beside the picture stay prose,
// bold.
TEST_F(HousePass, ListsAndTextStayAsWordShowsThem) {
  const std::string in = write("showing.docx", showingChapter());
  const std::string chapter = path("showing.json");
  ASSERT_EQ(run({"extract", "-i", in, "-o", chapter}), 0) << err.str();
  auto ch = base::json::Parse(*base::ReadFile(chapter));
  ASSERT_TRUE(ch.ok());
  const auto& ps = (*ch)["paragraphs"];
  ASSERT_EQ(ps.size(), 8u);
  EXPECT_TRUE(ps[2]["list"].is_null()) << "the continuation is no item";
  EXPECT_EQ(ps[4]["list"]["ordered"], false) << "Word bullets the Compact paragraph";
  EXPECT_TRUE(ps[5]["list"].is_null()) << "its style switches the numbering off";
  EXPECT_EQ(ps[6]["text"], "A non\u2011breaking hyphen.");
  EXPECT_EQ(ps[7]["tag"], "P");
  EXPECT_EQ(ps[7]["editable"], true) << "words beside a picture are prose";

  const std::string o = path("showing-styled.docx");
  const std::string edits = write(
      "e.json", "{\"edits\": [], \"styles\": [{\"pid\": 4, \"style\": \"P - Regular\"}, {\"pid\": 5, \"style\": "
                "\"P - Regular\"}]}");
  ASSERT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--styles"}), 0) << err.str();
  auto d = docx::Open(o);
  ASSERT_TRUE(d.ok()) << d.error().message();
  std::vector<std::string> styles;
  for (const auto& p : (*d)->BodyParagraphs()) styles.push_back(p.Style);
  EXPECT_EQ(styles, (std::vector<std::string>{"P-Regular", "L-Numbers", "L-Regular", "L-Numbers", "P-Regular",
                                              "P-Regular", "P-Regular", "P-Regular"}));
  const std::vector<std::string> numbers = numberingOf(o);
  ASSERT_EQ(numbers.size(), 8u);
  EXPECT_TRUE(numbers[2] == "" || numbers[2] == numPr("0")) << numbers[2];
  EXPECT_EQ(numbers[4], numPr("1")) << "the override keeps the bullet";
  EXPECT_EQ(numbers[5], "") << "the override adds no number";
  auto out = chapter::Extract(d->get());
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->Paragraphs[7].Bold, (std::vector<chapter::Span>{{0, 13}, {14, 31}})) << "the bold stays";
  EXPECT_EQ(out->Paragraphs[6].Text, "A non\u2011breaking hyphen.");

  if (docx::testdoc::HaveTool("pandoc")) {
    for (const char* mode : {"accept", "reject"}) {
      SCOPED_TRACE(mode);
      EXPECT_EQ(clitest::PandocRead(o, mode),
                "Steps: 1. Mix the flour. Stir it well, then rest it. 2. Bake it. - Milk Plain words. A "
                "non\u2011breaking hyphen. This picture is an identicon.");
    }
  }
  const std::vector<std::string> office = officeTexts({o}, dir().string());
  for (const std::string& text : office) {
    EXPECT_NE(text.find("Steps: 1. Mix the flour. Stir it well, then rest it. 2. Bake it. \u2022 Milk Plain words. A "
                        "non\u2011breaking hyphen."),
              std::string::npos)
        << text;
  }
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: not read by pandoc";
  if (office.empty()) GTEST_SKIP() << "soffice is not installed: not read by LibreOffice";
}

// When "Normal" itself numbers, Word numbers every paragraph without a
// style: extraction reads them as items and the style pass keeps their
// numbers.
TEST_F(HousePass, NumbersFromTheDefaultStyleStay) {
  std::string decimal;
  for (int i = 0; i < 9; ++i) decimal += level(i, "decimal", "%" + std::to_string(i + 1) + ".");
  const std::string numbering = kDecl + "<w:numbering xmlns:w=\"" + kW + "\"><w:abstractNum w:abstractNumId=\"1\">" +
                                decimal + "</w:abstractNum><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
                                "</w:numbering>";
  const std::string styles = docx::testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr>" +
      numPr("2") + "</w:pPr></w:style>");
  const std::string in =
      write("normal.docx", listPackage(para("Open the valve.") + para("Close the valve."), styles, numbering));
  const std::string chapter = path("normal.json");
  ASSERT_EQ(run({"extract", "-i", in, "-o", chapter}), 0) << err.str();
  auto ch = base::json::Parse(*base::ReadFile(chapter));
  ASSERT_TRUE(ch.ok());
  for (int i = 0; i < 2; ++i) EXPECT_EQ((*ch)["paragraphs"][i]["list"]["ordered"], true) << i;

  const std::string o = path("normal-styled.docx");
  ASSERT_EQ(run({"apply", "-i", in, "-o", o, "--edits", write("e.json", "{\"edits\": []}"), "--styles"}), 0)
      << err.str();
  if (docx::testdoc::HaveTool("pandoc")) {
    for (const char* mode : {"accept", "reject"}) {
      EXPECT_EQ(clitest::PandocRead(o, mode), "1. Open the valve. 2. Close the valve.") << mode;
    }
  }
  const std::vector<std::string> office = officeTexts({o}, dir().string());
  for (const std::string& text : office) {
    EXPECT_NE(text.find("1. Open the valve. 2. Close the valve."), std::string::npos) << text;
  }
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: not read by pandoc";
  if (office.empty()) GTEST_SKIP() << "soffice is not installed: not read by LibreOffice";
}

// The cells of a table end in one style: the table style where the pass is
// sure of every cell, blank cells too, and all as they were where it is not.
TEST_F(HousePass, TheCellsOfATableEndInOneStyle) {
  auto cell = [](const std::string& p) { return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + p + "</w:tc>"; };
  auto table = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
    return "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
           "<w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" + cell(a) + cell(b) + "</w:tr><w:tr>" + cell(c) + cell(d) +
           "</w:tr></w:tbl>";
  };
  const std::string styles = docx::testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Compact\"><w:name w:val=\"Compact\"/><w:rPr><w:rFonts "
      "w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/></w:rPr></w:style>");
  const std::string body =
      para("Before the tables.", styled("Normal")) +
      table(para("Name", styled("Normal")), para("Role", styled("Normal")), para("Ann", styled("Normal")),
            "<w:p/>") +
      para("Between them.", styled("Normal")) +
      table(para("Name", styled("Compact")), para("Role", styled("Compact")), para("Ann went home."),
            para("She edits.")) +
      para("After them.", styled("Normal"));
  const std::string in = write("tables.docx", listPackage(body, styles, kDecl + "<w:numbering xmlns:w=\"" + kW +
                                                                           "\"/>"));
  const std::string o = path("tables-styled.docx");
  ASSERT_EQ(run({"apply", "-i", in, "-o", o, "--edits", write("e.json", "{\"edits\": []}"), "--styles"}), 0)
      << err.str();
  auto d = docx::Open(o);
  ASSERT_TRUE(d.ok()) << d.error().message();
  std::vector<std::string> got;
  for (const auto& p : (*d)->BodyParagraphs()) got.push_back(p.Style);
  EXPECT_EQ(got, (std::vector<std::string>{"P-Regular", "TS-Table", "TS-Table", "TS-Table", "TS-Table", "P-Regular",
                                           "Compact", "Compact", "", "", "P-Regular"}));
  // Asked to apply what needs a person too, the second table turns whole.
  const std::string reviewed = path("tables-reviewed.docx");
  ASSERT_EQ(run({"styles", "apply", "-i", in, "-o", reviewed, "--review"}), 0) << err.str();
  auto r = docx::Open(reviewed);
  ASSERT_TRUE(r.ok()) << r.error().message();
  got.clear();
  for (const auto& p : (*r)->BodyParagraphs()) got.push_back(p.Style);
  EXPECT_EQ(got, (std::vector<std::string>{"P-Regular", "TS-Table", "TS-Table", "TS-Table", "TS-Table", "P-Regular",
                                           "TS-Table", "TS-Table", "TS-Table", "TS-Table", "P-Regular"}));
  const std::string text = "Before the tables. Name Role Ann Between them. Name Role Ann went home. She edits. After them.";
  if (docx::testdoc::HaveTool("pandoc")) {
    for (const char* mode : {"accept", "reject"}) {
      const std::string read = clitest::PandocRead(o, mode);
      for (const char* words : {"Before the tables.", "Ann went home.", "She edits.", "After them."}) {
        EXPECT_NE(read.find(words), std::string::npos) << mode << ": " << read;
      }
    }
  }
  const std::vector<std::string> office = officeTexts({o}, dir().string());
  for (const std::string& t : office) EXPECT_NE(t.find(text), std::string::npos) << t;
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: not read by pandoc";
  if (office.empty()) GTEST_SKIP() << "soffice is not installed: not read by LibreOffice";
}

// A section whose page another editor has changed, with that change still
// pending, keeps it (rejecting it must give back their original), and the
// run names the section and the page to give it by hand, with the text
// report and with the JSON one; the other section takes the house page.
TEST_F(HousePass, ASectionWithAnotherEditorsPendingChangeIsNamedAndLeftAlone) {
  const std::string a4 = "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
                         "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>";
  const std::string theirs = "<w:sectPr>" + a4 +
                             "<w:sectPrChange w:id=\"7\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\"><w:sectPr>"
                             "<w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:sectPrChange></w:sectPr>";
  const std::string body = para("The first part ends here.", theirs) + para("The second part begins.") +
                           "<w:sectPr>" + a4 + "</w:sectPr>";
  const std::string in = write("sections.docx", docx::testdoc::Package(docx::testdoc::MainPart(body)));
  const std::string note =
      "tovrel-prose: note: section 1, which ends with paragraph 0, kept its page size and margins: \"Ann\"'s change "
      "to that section is still pending, and Word holds one revision per section, so theirs stands; once it is "
      "resolved in Word, set the section's page by hand to 8.5 in by 11 in, with margins of 1.63 in top, 1.5 in "
      "right, 1.88 in bottom and 1.5 in left, header 1.37 in, footer 1.63 in and gutter 0 in\n";
  const std::string edits = write("e.json", "{\"edits\": []}");
  const std::string text = path("sections-text.docx");
  const std::string json = path("sections-json.docx");
  ASSERT_EQ(run({"apply", "-i", in, "-o", text, "--edits", edits, "--styles"}), 0) << err.str();
  EXPECT_NE(err.str().find(note), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("1 section was set to the deliverable page size and margins"), std::string::npos)
      << out.str();
  ASSERT_EQ(run({"apply", "-i", in, "-o", json, "--edits", edits, "--styles", "--json"}), 0) << err.str();
  EXPECT_NE(err.str().find(note), std::string::npos) << err.str();
  auto report = base::json::Parse(out.str());
  ASSERT_TRUE(report.ok()) << out.str();
  EXPECT_EQ((*report)["sectionsNormalized"], 1) << out.str();

  for (const std::string& o : {text, json}) {
    auto saved = docx::Open(o);
    ASSERT_TRUE(saved.ok()) << saved.error().message();
    auto xml = docx::testdoc::PartXML(**saved, "word/document.xml");
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find(theirs), std::string::npos) << *xml;  // their change, as it was
    EXPECT_NE(xml->find("<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"), std::string::npos) << *xml;
  }
  if (docx::testdoc::HaveTool("pandoc")) {
    for (const char* mode : {"accept", "reject"}) {
      EXPECT_EQ(clitest::PandocRead(json, mode), "The first part ends here. The second part begins.") << mode;
    }
  }
  const std::vector<std::string> office = officeTexts({json}, dir().string());
  for (const std::string& t : office) EXPECT_NE(t.find("The second part begins."), std::string::npos) << t;
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: not read by pandoc";
  if (office.empty()) GTEST_SKIP() << "soffice is not installed: not read by LibreOffice";
}

// A main part that Word saved as "word/document2.xml", and no style sheet:
// the pass finds the main part through the package relationship, gives the
// package a style sheet and numbering, and declares both beside that main
// part, where readers look for them.
TEST_F(HousePass, AMainPartUnderAnotherNameAndNoStyleSheet) {
  const std::string body = para("Install the package first.") +
                           para("Open the valve.", numPr("1")) +  // numbered without any numbering part
                           para("Then read the gauge and note what it says.");
  const std::string in = write(
      "renamed.docx",
      package("word/document2.xml",
              {{"word/document2.xml", docx::testdoc::MainPart(body)},
               {"word/_rels/document2.xml.rels", kDecl + kRels + "</Relationships>"}}));
  const std::string styled = path("renamed-styled.docx");
  const std::string applied = path("renamed-applied.docx");
  ASSERT_EQ(run({"styles", "apply", "-i", in, "-o", styled}), 0) << err.str();
  ASSERT_EQ(run({"apply", "-i", in, "-o", applied, "--edits",
                 write("e.json", "{\"edits\": [{\"pid\": 0, \"find\": \"package\", \"replace\": \"bundle\"}]}"),
                 "--styles"}),
            0)
      << err.str();
  for (const std::string& out : {styled, applied}) {
    SCOPED_TRACE(out);
    auto d = docx::Open(out);
    ASSERT_TRUE(d.ok()) << d.error().message();
    EXPECT_EQ((*d)->BodyParagraphs().at(0).Style, "P-Regular");
    EXPECT_FALSE(docx::testdoc::StoredPart(**d, "word/document.xml"));
    EXPECT_FALSE(docx::testdoc::StoredPart(**d, "word/_rels/document.xml.rels"));
    const std::string* rels = docx::testdoc::StoredPart(**d, "word/_rels/document2.xml.rels");
    ASSERT_TRUE(rels);
    EXPECT_NE(rels->find("/styles\" Target=\"styles.xml\""), std::string::npos) << *rels;
    const std::string* styles = docx::testdoc::StoredPart(**d, "word/styles.xml");
    ASSERT_TRUE(styles);
    EXPECT_NE(styles->find("w:styleId=\"P-Regular\""), std::string::npos);
  }
  if (docx::testdoc::HaveTool("pandoc")) {
    for (const char* mode : {"accept", "reject"}) {
      EXPECT_NE(clitest::PandocRead(styled, mode).find("Then read the gauge and note what it says."),
                std::string::npos)
          << mode;
    }
    EXPECT_NE(clitest::PandocRead(applied, "accept").find("Install the bundle first."), std::string::npos);
    EXPECT_NE(clitest::PandocRead(applied, "reject").find("Install the package first."), std::string::npos);
  }
  const std::vector<std::string> office = officeTexts({styled, applied}, dir().string());
  for (const std::string& text : office) {
    EXPECT_NE(text.find("Then read the gauge and note what it says."), std::string::npos) << text;
  }
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: not read by pandoc";
  if (office.empty()) GTEST_SKIP() << "soffice is not installed: not read by LibreOffice";
}

// The same renamed main part without a style sheet, written by apply with
// a comment, inline code and a list split, with and without the house
// styles: every part a writer adds is declared beside "word/document2.xml".
TEST_F(HousePass, AMainPartUnderAnotherNameTakesCommentsCodeAndASplit) {
  const std::string body = para("Install the package first.") + para("Bring: a wrench, a torch, and gloves.") +
                           para("Then run make and read the gauge.");
  const std::string in = write(
      "renamed2.docx",
      package("word/document2.xml",
              {{"word/document2.xml", docx::testdoc::MainPart(body)},
               {"word/_rels/document2.xml.rels", kDecl + kRels + "</Relationships>"}}));
  const std::string edits = write(
      "e2.json",
      "{\"edits\": [{\"pid\": 0, \"find\": \"package\", \"replace\": \"bundle\"}], "
      "\"comments\": [{\"pid\": 2, \"find\": \"the gauge\", \"text\": \"Which gauge?\"}], "
      "\"formats\": [{\"pid\": 2, \"find\": \"make\", \"add\": \"code\"}], "
      "\"splits\": [{\"pid\": 1, \"items\": [\"a wrench\", \"a torch\", \"gloves.\"]}]}");
  const std::string plain = path("renamed2-plain.docx");
  const std::string house = path("renamed2-house.docx");
  for (const std::string& out : {plain, house}) {
    SCOPED_TRACE(out);
    Args args = {"apply", "-i", in, "-o", out, "--edits", edits, "--json"};
    if (out == house) args.push_back("--styles");
    ASSERT_EQ(run(args), 0) << err.str() << out;
    auto report = base::json::Parse(this->out.str());
    ASSERT_TRUE(report.ok()) << this->out.str();
    EXPECT_EQ((*report)["commentsApplied"], 1) << this->out.str();
    EXPECT_EQ((*report)["splitsApplied"], 1) << this->out.str();
    EXPECT_EQ((*report)["formatsApplied"], 1) << this->out.str();
    auto d = docx::Open(out);
    ASSERT_TRUE(d.ok()) << d.error().message();
    EXPECT_FALSE(docx::testdoc::StoredPart(**d, "word/document.xml"));
    EXPECT_FALSE(docx::testdoc::StoredPart(**d, "word/_rels/document.xml.rels"));
    const std::string* rels = docx::testdoc::StoredPart(**d, "word/_rels/document2.xml.rels");
    ASSERT_TRUE(rels);
    for (const char* decl : {"/comments\" Target=\"comments.xml\"", "/styles\" Target=\"styles.xml\"",
                             "/numbering\" Target=\"numbering.xml\""}) {
      EXPECT_NE(rels->find(decl), std::string::npos) << decl << " in " << *rels;
    }
    const std::string* styles = docx::testdoc::StoredPart(**d, "word/styles.xml");
    ASSERT_TRUE(styles);
    EXPECT_NE(styles->find("w:styleId=\"CodeChar\""), std::string::npos) << *styles;
    ASSERT_TRUE(docx::testdoc::StoredPart(**d, "word/comments.xml"));
  }
  if (docx::testdoc::HaveTool("pandoc")) {
    for (const std::string& out : {plain, house}) {
      const std::string accepted = clitest::PandocRead(out, "accept");
      EXPECT_NE(accepted.find("Install the bundle first."), std::string::npos) << accepted;
      EXPECT_NE(accepted.find("a torch"), std::string::npos) << accepted;
      EXPECT_EQ(accepted.find("a wrench, a torch"), std::string::npos) << accepted;
      const std::string rejected = clitest::PandocRead(out, "reject");
      EXPECT_NE(rejected.find("Bring: a wrench, a torch, and gloves."), std::string::npos) << rejected;
      EXPECT_NE(rejected.find("Install the package first."), std::string::npos) << rejected;
    }
  }
  const std::vector<std::string> office = officeTexts({plain, house}, dir().string());
  for (const std::string& text : office) {
    EXPECT_NE(text.find("Then run make and read the gauge."), std::string::npos) << text;
    EXPECT_NE(text.find("a torch"), std::string::npos) << text;
  }
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: not read by pandoc";
  if (office.empty()) GTEST_SKIP() << "soffice is not installed: not read by LibreOffice";
}

// A chapter opening whose markup the Word layer cannot cut or delete: the
// chapter line inside a content control, and a copy of the title holding an
// equation. The opening holds only that one piece back, with a note naming
// the paragraph; the rest of the run is written and saved, and both clients
// read it, accepted and rejected.
TEST_F(HousePass, AnOpeningThatCannotBeCutCostsOnlyThatPiece) {
  const std::string math =
      "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:r><m:t>x</m:t></m:r>"
      "</m:oMath>";
  const std::string opens = "<w:r><w:t xml:space=\"preserve\">";
  const std::string body = para("The data arrived late.") + para("Nobody had checked it.");
  struct Case {
    std::string name;
    std::string opening;
    std::string note;          // what the run notes, after the prefix
    std::string split;         // what the chapter line reads as, accepted
  } cases[] = {
      {"control",
       para("Cleaning Messy Data") + "<w:p><w:sdt><w:sdtContent>" + opens +
           "Chapter 3: Cleaning Messy Data</w:t></w:r></w:sdtContent></w:sdt></w:p>",
       "the chapter opening at paragraph 1 (\"Chapter 3: Cleaning Messy Data\") was left as it arrived, not split "
       "into a chapter number and a title, because its markup cannot be cut there without breaking an element that "
       "must stay whole (item start 1 maps to an element outside the paragraph); split it by hand and style the "
       "parts HS-ChapterNumber and HS-ChapterTitle",
       "Cleaning Messy Data Chapter 3: Cleaning Messy Data The data"},
      {"equation",
       "<w:p>" + opens + "Sums of </w:t></w:r>" + math + "</w:p><w:p>" + opens + "Chapter 3: Sums of </w:t></w:r>" + math +
           "</w:p>",
       "paragraph 0 (\"Sums of \xEF\xBF\xBC\"), a copy of the chapter title before the chapter opening, was kept "
       "because its markup cannot be deleted as a tracked change (deleting paragraph 0: span [0 9] covers an "
       "equation, which is not edited as a tracked change); delete it by hand",
       "3 Sums of"},
  };
  const std::string edits =
      write("e.json", "{\"edits\": [{\"pid\": 2, \"find\": \"late\", \"replace\": \"on time\"}]}");
  std::vector<std::string> outputs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = write(c.name + ".docx", package("word/document.xml",
                                                           {{"word/document.xml", docx::testdoc::MainPart(c.opening + body)},
                                                            {"word/_rels/document.xml.rels",
                                                             kDecl + kRels + "<Relationship Id=\"rId1\" Type=\"" + kR +
                                                                 "/styles\" Target=\"styles.xml\"/></Relationships>"},
                                                            {"word/styles.xml", docx::testdoc::StylesPart("")}}));
    const std::string styled = path(c.name + "-styled.docx");
    const std::string applied = path(c.name + "-applied.docx");
    ASSERT_EQ(run({"styles", "apply", "-i", in, "-o", styled}), 0) << err.str();
    EXPECT_NE(err.str().find("tovrel-prose: note: " + c.note + "\n"), std::string::npos) << err.str();
    ASSERT_EQ(run({"apply", "-i", in, "-o", applied, "--edits", edits, "--styles", "--json"}), 0) << err.str();
    EXPECT_NE(err.str().find("tovrel-prose: note: " + c.note + "\n"), std::string::npos) << err.str();
    auto report = base::json::Parse(out.str());
    ASSERT_TRUE(report.ok()) << out.str();
    EXPECT_EQ((*report)["applied"], 1) << out.str();
    EXPECT_EQ(report->contains("chapterFurniture"), c.name == "equation") << out.str();
    for (const std::string& o : {styled, applied}) {
      auto d = docx::Open(o);
      ASSERT_TRUE(d.ok()) << d.error().message();
      // The body beyond the opening is restyled all the same.
      EXPECT_EQ((*d)->BodyParagraphs().back().Style, "P-Regular") << o;
      outputs.push_back(o);
    }
  }
  if (docx::testdoc::HaveTool("pandoc")) {
    for (size_t i = 0; i < outputs.size(); ++i) {
      SCOPED_TRACE(outputs[i]);
      const Case& c = cases[i / 2];
      const bool applied = i % 2 == 1;
      const std::string accepted = clitest::PandocRead(outputs[i], "accept");
      const std::string rejected = clitest::PandocRead(outputs[i], "reject");
      EXPECT_NE(accepted.find(c.split), std::string::npos) << accepted;
      EXPECT_NE(accepted.find(applied ? "arrived on time." : "arrived late."), std::string::npos) << accepted;
      EXPECT_NE(rejected.find("The data arrived late. Nobody had checked it."), std::string::npos) << rejected;
      EXPECT_NE(rejected.find("Chapter 3:"), std::string::npos) << rejected;
    }
  }
  const std::vector<std::string> office = officeTexts(outputs, dir().string());
  for (const std::string& text : office) EXPECT_NE(text.find("Nobody had checked it."), std::string::npos) << text;
  if (!docx::testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: not read by pandoc";
  if (office.empty()) GTEST_SKIP() << "soffice is not installed: not read by LibreOffice";
}

}  // namespace
}  // namespace cli

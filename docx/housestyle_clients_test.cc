// Real readers open what the house-style writers produce: LibreOffice
// converts every document and shows the tracked property changes, pandoc
// reads the same text (the normalised text where spacing changed), and
// every property element stands in schema order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file.h"
#include "docx/document.h"
#include "docx/fonthints.h"
#include "docx/geometry.h"
#include "docx/housestyles.h"
#include "docx/internal/document.h"
#include "docx/internal/schemaorder_testing.h"
#include "docx/restyle.h"
#include "docx/spacing.h"
#include "docx/strip.h"
#include "docx/testing.h"

namespace docx {
namespace {

using namespace std::chrono;
const std::string kNS(xml::kMainNamespace);
// The author and time are fixed, so the change records the services stamp with them do not vary
// with the clock.
const RedlineOptions kStamp{"Ed", sys_days{2024y / 3 / 5} + 14h + 7min + 9s};
// Lengths are the attribute text itself, in twentieths of a point, 1440 to the inch: 12240 / 1440
// = 8.5in wide and 15840 / 1440 = 11in high, the page the test later looks for in LibreOffice's
// output.
const SectionGeometry kHouse{"12240", "15840", "2347", "2160", "2707", "2160", "1973", "2347", "0"};
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// No fixture has a paragraph style with this id, so it has to be added before anything can be
// restyled to it. One fixture holds the id as a character style, to make the addition fail.
const StyleDefinition kQuote{.ID = "HS-Quote", .Name = "HS Quote", .Font = "Crimson Pro", .Size = 22,
                             .Justify = "both", .SpaceBefore = 120, .SpaceAfter = 120, .Line = 259,
                             .IndentLeft = 720, .KeepNext = true, .Shading = "F2F2F2"};
// The house sheet already defines this id, with numbering but no spacing or indents, so the
// writers meet an existing style there. The other two sheets lack it.
const StyleDefinition kList{.ID = "ListBullet", .Name = "List Bullet", .SpaceAfter = 60, .IndentLeft = 720,
                            .IndentHanging = 360, .KeepNext = true};

// The ids rId1 and rId2 are taken here, so relationships passed in must use others; the house
// fixture adds rId3 and rId9.
std::string rels(const std::string& more) {
  return testdoc::kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"" + kR + "/styles\" Target=\"styles.xml\"/>"
                          "<Relationship Id=\"rId2\" Type=\"" + kR + "/settings\" Target=\"settings.xml\"/>" +
         more + "</Relationships>";
}

// One input document. The name also picks the special cases in the test and becomes the file name
// of the saved .docx and its .fodt.
struct Fixture {
  std::string name;
  std::string body;
  std::vector<testdoc::Part> parts;
  std::string wantText;  // what pandoc reads afterwards (a piece of it)
  std::string prefix = "w";
};

// One rich document that exercises the services, one whose style sheet binds the namespace to
// another prefix, and one whose sheet makes adding the styles fail.
std::vector<Fixture> fixtures() {
  const std::string sheet = "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List Bullet\"/>"
                            "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>";
  // There is no w:compat here. The schema puts it after w:defaultTabStop and before w:rsids, so an
  // element merely appended at the end would fail the order check.
  const std::string settings = testdoc::kDecl + "<w:settings xmlns:w=\"" + kNS +
                               "\"><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/><w:rsids>"
                               "<w:rsidRoot w:val=\"00A1\"/></w:rsids><w:themeFontLang w:val=\"en-US\"/></w:settings>";
  // Consolas has an entry without w:altName or w:family. The schema wants the first before
  // w:panose1 and the second between w:charset and w:pitch. Crimson Pro has no entry at all.
  const std::string fonts = testdoc::kDecl + "<w:fonts xmlns:w=\"" + kNS +
                            "\"><w:font w:name=\"Consolas\"><w:panose1 w:val=\"020B0609020204030204\"/>"
                            "<w:charset w:val=\"00\"/><w:pitch w:val=\"fixed\"/><w:sig w:usb0=\"E00006FF\" "
                            "w:usb1=\"0000FCFF\" w:usb2=\"00000001\" w:usb3=\"00000000\" w:csb0=\"0000019F\" "
                            "w:csb1=\"00000000\"/></w:font></w:fonts>";
  const std::string header = testdoc::kDecl + "<w:hdr xmlns:w=\"" + kNS + "\"><w:p><w:r><w:t>Running head</w:t></w:r>"
                             "</w:p></w:hdr>";
  const std::string hand = "<w:pPr><w:spacing w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr>";
  const std::string arial = "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:b/><w:sz w:val=\"28\"/></w:rPr>";
  std::vector<Fixture> out;
  // Paragraph 0 carries the direct formatting that the strips and the restyle act on. Paragraph 3
  // ends a portrait A4 section with a header, and the body's own section is landscape A4. The
  // expected text keeps its spaced ellipsis and the space before the comma, and stops at x, ahead
  // of the code's spacing.
  out.push_back({"house",
                 "<w:p>" + hand + "<w:r>" + arial + "<w:t>Quoted  words .</w:t></w:r></w:p>"
                 "<w:p><w:r><w:t xml:space=\"preserve\">So . . . it went (on ,) with </w:t></w:r><w:r><w:rPr><w:rFonts "
                 "w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr><w:t>x  = 1 ;</w:t></w:r></w:p>"
                 "<w:p><w:pPr><w:pStyle w:val=\"ListBullet\"/></w:pPr><w:r><w:t>Item</w:t></w:r></w:p>"
                 "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId9\"/>"
                 "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
                 "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:pPr>"
                 "<w:r><w:t>End of part one</w:t></w:r></w:p>"
                 "<w:p><w:r><w:t>Wide</w:t></w:r></w:p>"
                 "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:top=\"1440\" "
                 "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" "
                 "w:gutter=\"0\"/></w:sectPr>",
                 {{"word/styles.xml", testdoc::StylesPart(sheet)},
                  {"word/settings.xml", settings},
                  {"word/fontTable.xml", fonts},
                  {"word/header1.xml", header},
                  {"word/_rels/document.xml.rels",
                   rels("<Relationship Id=\"rId9\" Type=\"" + kR + "/header\" Target=\"header1.xml\"/>"
                        "<Relationship Id=\"rId3\" Type=\"" + kR + "/fontTable\" Target=\"fontTable.xml\"/>")}},
                 "So . . . it went (on ,) with x"});
  // The prefix s is bound to the same namespace as w elsewhere, so the writers must add their
  // elements to this sheet under s.
  out.push_back({"prefixed", "<w:p><w:r><w:t>Plain  text</w:t></w:r></w:p>",
                 {{"word/styles.xml", testdoc::kDecl + "<s:styles xmlns:s=\"" + kNS +
                                          "\"><s:style s:type=\"paragraph\" s:styleId=\"Normal\"><s:name "
                                          "s:val=\"Normal\"/></s:style></s:styles>"}},
                 "Plain text"});
  // Style ids are shared by all style types, so a paragraph style HS-Quote cannot be added beside
  // this character style.
  out.push_back({"charclash", "<w:p><w:r><w:rStyle w:val=\"HS-Quote\"/><w:t>Clash</w:t></w:r></w:p>",
                 {{"word/styles.xml", testdoc::StylesPart("<w:style w:type=\"character\" w:styleId=\"HS-Quote\">"
                                                          "<w:name w:val=\"Quote Char\"/></w:style>")}},
                 "Clash"});
  return out;
}

// Fixes a body's r: prefix: the header reference needs it bound.
std::string mainPart(const std::string& body) {
  std::string m = testdoc::MainPart(body);
  const std::string open = "<w:document ";
  // The text goes in just after the space that ends the match, and its own trailing space parts it
  // from the next attribute. This relies on the main part's root tag starting with exactly that
  // text.
  m.insert(m.find(open) + open.size(), "xmlns:r=\"" + kR + "\" ");
  return m;
}

TEST(HouseStyleWriters, RealReadersOpenWhatTheyWrite) {
  const std::string dir = testdoc::TempPath("housestyle_real");
  std::filesystem::create_directories(dir);
  std::string paths;
  std::vector<Fixture> fx = fixtures();
  for (const Fixture& f : fx) {
    auto d = testdoc::Open(mainPart(f.body), f.parts);
    ASSERT_TRUE(d) << f.name;
    // This comes first because the reconciling and the restyle below need the styles to be
    // present.
    auto added = EnsureStyles(*d, {kQuote, kList});
    if (f.name == "charclash") {
      // The refused document still goes through the remaining services, the save and both readers,
      // so a failed addition must leave it usable.
      ASSERT_FALSE(added.ok());
      EXPECT_NE(added.error().message().find("\"HS-Quote\""), std::string::npos);
    } else {
      ASSERT_TRUE(added.ok()) << f.name << ": " << added.error().message();
      ASSERT_TRUE(ReconcileStyles(*d, {kQuote, kList}).ok());
      // The style reader matches the main document's prefix, so a sheet
      // of its own prefix is restyled against only in Word itself.
      if (f.name != "prefixed") {
        ASSERT_TRUE(ApplyStyleChanges(*d, {{.Pid = 0, .StyleID = "HS-Quote"}}, kStamp).ok());
      }
    }
    // The result tests true when it holds an error, so false is success here, the reverse of the
    // ok() checks around it.
    ASSERT_FALSE(EnsureFontHints(*d, {{"Crimson Pro", "Georgia", "roman"}, {"Consolas", "Courier New", "modern"}}));
    NormalizeSectionGeometry(*d, kStamp, kHouse);
    ASSERT_TRUE(EnsureModernCompatibility(*d).ok());
    NormalizeSpacing(*d, {});
    StripFurnitureFormatting(*d, {0}, kStamp);
    StripDominantDirectFont(*d, {0, 1}, kStamp);
    // In the house fixture paragraph 0 was already restyled under the same stamp. A w:pPr holds at
    // most one w:pPrChange, as its last child, so this second tracked edit must fit in with the
    // first.
    StripParagraphHand(*d, {0}, kStamp);
    for (const char* part : {"word/document.xml", "word/styles.xml", "word/settings.xml", "word/fontTable.xml"}) {
      xml::Tree* t = wdoc(*d).parsedPart(part);
      // A fixture need not have every part; the prefixed one, for instance, supplies only a style
      // sheet.
      if (!t) continue;
      auto s = xml::Serialize(*t);
      ASSERT_TRUE(s.ok());
      // An empty string means no fault. The prefix is chosen per part, since the prefixed fixture
      // uses s in its style sheet alone and w in its body.
      EXPECT_EQ(testdoc::SchemaOrderFault(*s, f.name == "prefixed" && std::string(part) == "word/styles.xml" ? "s" : "w"),
                "")
          << f.name << " " << part;
    }
    const std::string path = dir + "/" + f.name + ".docx";
    ASSERT_TRUE(d->Save(path).ok());
    // Paths gather into one space-separated argument list, so that a single LibreOffice run after
    // the loop converts every document.
    paths += " " + path;
    if (testdoc::HaveTool("pandoc")) {
      std::string out;
      // Without --wrap=none pandoc could break a line inside the expected text and the search
      // would miss it. Its error output is merged in so that a failure shows it.
      ASSERT_TRUE(testdoc::RunTool("pandoc --wrap=none -t plain " + path + " 2>&1", out)) << out;
      EXPECT_NE(out.find(f.wantText), std::string::npos) << f.name << ": " << out;
    }
  }
  if (!testdoc::HaveTool("soffice")) {
    // The directory goes first because GTEST_SKIP returns from the test at once.
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "soffice is not installed: LibreOffice reading of the house-style writers not checked";
  }
  std::string out;
  // The fodt format is a single uncompressed XML file, so the checks below can search it as plain
  // text.
  ASSERT_TRUE(testdoc::OfficeConvert(paths, "fodt", dir, dir, out)) << out;
  for (const Fixture& f : fx) {
    auto fodt = base::ReadFile(dir + "/" + f.name + ".fodt");
    ASSERT_TRUE(fodt.ok()) << "LibreOffice wrote nothing for " << f.name << ": " << out;
    if (f.name == "house") {
      // Tracked property changes: the restyle, the strips and the page.
      EXPECT_NE(fodt->find("<text:format-change"), std::string::npos) << f.name;
      // The header is reached only through the first section's reference, so finding its text
      // shows that the reference outlived the change of page geometry.
      EXPECT_NE(fodt->find("Running head"), std::string::npos);
      // The landscape A4 section took the house page and lost its flag.
      EXPECT_EQ(fodt->find("style:print-orientation=\"landscape\""), std::string::npos);
      EXPECT_NE(fodt->find("fo:page-width=\"8.5in\" fo:page-height=\"11in\""), std::string::npos);
    }
  }
  // The skip waits until here so that a missing pandoc does not keep the LibreOffice checks from
  // running.
  if (!testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: text not checked in pandoc";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace docx

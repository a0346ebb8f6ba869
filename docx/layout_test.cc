// Font hints, page geometry, compatibility mode and the package's part
// declarations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/document.h"
#include "docx/fonthints.h"
#include "docx/geometry.h"
#include "docx/internal/document.h"
#include "docx/internal/package.h"
#include "docx/internal/schemaorder_testing.h"
#include "docx/testing.h"

namespace docx {
namespace {

using namespace std::chrono;
const std::string kNS(xml::kMainNamespace);
const RedlineOptions kStamp{"Ed", sys_days{2024y / 3 / 5} + 14h + 7min + 9s};
const std::string kMark = "w:author=\"Ed\" w:date=\"2024-03-05T14:07:09Z\"";
const SectionGeometry kHouse{"12240", "15840", "2347", "2160", "2707", "2160", "1973", "2347", "0"};
const std::string kHousePage =
    "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"2347\" w:right=\"2160\" w:bottom=\"2707\" w:left=\"2160\" "
    "w:header=\"1973\" w:footer=\"2347\" w:gutter=\"0\"/>";
const std::vector<FontHint> kHints = {{"Jost* Medium", "Arial", "swiss"},
                                      {"Jost*", "Arial", "swiss"},
                                      {"Crimson Pro", "Georgia", "roman"},
                                      {"Consolas", "Courier New", "modern"}};

std::string partXML(Document& d, std::string_view name) {
  xml::Tree* t = wdoc(d).parsedPart(name);
  if (!t) return "(none)";
  auto s = xml::Serialize(*t);
  return s.ok() ? *s : s.error().message();
}

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
  return n;
}

TEST(FreeRelationshipID, IsAlwaysFree) {
  struct Case {
    std::string ids;
    std::string want;
  } cases[] = {
      {"", "rId1"},
      {"<R Id=\"rId9\"/><R Id=\"rId12\"/><R Id=\"rIdX\"/>", "rId13"},
      // Too large for 64 bits: not a number, so not the largest.
      {"<R Id=\"rId99999999999999999999\"/><R Id=\"rId3\"/>", "rId4"},
      // The largest number there is: counting goes on from 1 past what is taken.
      {"<R Id=\"rId9223372036854775807\"/><R Id=\"rId1\"/>", "rId2"},
      // "rId2" is written as "rId02" too: the candidate is raised while taken.
      {"<R Id=\"rId01\"/><R Id=\"rId2\"/><R Id=\"rId3\"/>", "rId4"},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    std::string xml = "<Relationships>" + c.ids + "</Relationships>";
    for (size_t i; (i = xml.find("<R ")) != std::string::npos;) xml.replace(i, 3, "<Relationship ");
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    EXPECT_EQ(freeRelationshipID(doc.first_child()), c.want) << c.ids;
  }
}

TEST(EnsureFontHints, CreatesAndDeclaresTheFontTableOnce) {
  // The main document binds the namespace as its default and as "w".
  auto d = testdoc::OpenBody("<w:p/>", {{"word/_rels/document.xml.rels",
                                         testdoc::kDecl +
                                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                             "relationships\"><Relationship Id=\"rId99999999999999999999\" Type=\"t\" "
                                             "Target=\"x\"/><Relationship Id=\"rId1\" Type=\"t\" Target=\"y\"/>"
                                             "</Relationships>"}});
  ASSERT_TRUE(d);
  for (int round = 0; round < 2; ++round) {
    ASSERT_FALSE(EnsureFontHints(*d, kHints));
  }
  const std::string fonts = partXML(*d, "word/fontTable.xml");
  EXPECT_EQ(fonts, testdoc::kDecl.substr(0, testdoc::kDecl.size() - 1) + "<w:fonts xmlns:w=\"" + kNS + "\">" +
                       "<w:font w:name=\"Jost* Medium\"><w:altName w:val=\"Arial\"/><w:family w:val=\"swiss\"/></w:font>"
                       "<w:font w:name=\"Jost*\"><w:altName w:val=\"Arial\"/><w:family w:val=\"swiss\"/></w:font>"
                       "<w:font w:name=\"Crimson Pro\"><w:altName w:val=\"Georgia\"/><w:family w:val=\"roman\"/></w:font>"
                       "<w:font w:name=\"Consolas\"><w:altName w:val=\"Courier New\"/><w:family w:val=\"modern\"/>"
                       "</w:font></w:fonts>");
  const std::string types = partXML(*d, "[Content_Types].xml");
  EXPECT_EQ(count(types, "PartName=\"/word/fontTable.xml\""), 1u);
  const std::string rels = partXML(*d, "word/_rels/document.xml.rels");
  EXPECT_EQ(count(rels, "relationships/fontTable"), 1u);
  EXPECT_NE(rels.find("Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable\""),
            std::string::npos)
      << rels;
}

TEST(EnsureFontHints, AWordEntryTakesEachHintAtItsSchemaPlace) {
  // Word writes panose, charset, family, pitch and sig; a table in its own prefix.
  const std::string table = testdoc::kDecl + "<f:fonts xmlns:f=\"" + kNS +
                            "\"><f:font f:name=\"Consolas\"><f:panose1 f:val=\"020B0609020204030204\"/>"
                            "<f:charset f:val=\"00\"/><f:pitch f:val=\"fixed\"/><f:sig f:usb0=\"E00006FF\"/></f:font>"
                            "<f:font f:name=\"Crimson Pro\"><f:family f:val=\"auto\"/></f:font></f:fonts>";
  auto d = testdoc::OpenBody("<w:p/>", {{"word/fontTable.xml", table}});
  ASSERT_TRUE(d);
  ASSERT_FALSE(EnsureFontHints(*d, kHints));
  const std::string fonts = partXML(*d, "word/fontTable.xml");
  EXPECT_NE(fonts.find("<f:font f:name=\"Consolas\"><f:altName f:val=\"Courier New\"/><f:panose1 "
                       "f:val=\"020B0609020204030204\"/><f:charset f:val=\"00\"/><f:family f:val=\"modern\"/>"
                       "<f:pitch f:val=\"fixed\"/>"),
            std::string::npos)
      << fonts;
  // An entry's own family stays, whatever it is.
  EXPECT_NE(fonts.find("<f:font f:name=\"Crimson Pro\"><f:altName f:val=\"Georgia\"/><f:family f:val=\"auto\"/></f:font>"),
            std::string::npos);
  EXPECT_EQ(fonts.find("w:"), std::string::npos);
  EXPECT_EQ(testdoc::SchemaOrderFault(fonts, "f"), "");
}

TEST(NormalizeSectionGeometry, ChangesSectionsInForceOnly) {
  const std::string off = "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
                          "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>";
  auto d = testdoc::OpenBody(
      // A paragraph section with header references and an old record of its own.
      "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId5\" xmlns:r=\"urn:r\"/>" + off +
      "<w:sectPrChange w:id=\"1\" w:author=\"Ed\"><w:sectPr><w:pgSz w:w=\"1\" w:h=\"2\"/></w:sectPr></w:sectPrChange>"
      "</w:sectPr><w:pPrChange w:id=\"2\" w:author=\"Ed\"><w:pPr><w:sectPr>" + off +
      "</w:sectPr></w:pPr></w:pPrChange></w:pPr></w:p>"
      // One already house-shaped, one of another author.
      "<w:p><w:pPr><w:sectPr>" + kHousePage + "</w:sectPr></w:pPr></w:p>"
      "<w:p><w:pPr><w:sectPr>" + off + "<w:sectPrChange w:id=\"3\" w:author=\"Other\"><w:sectPr/></w:sectPrChange>"
      "</w:sectPr></w:pPr></w:p>"
      "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId6\" xmlns:r=\"urn:r\"/>"
      "<w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"landscape\"/><w:pgMar w:top=\"02347\" w:right=\"2160\" "
      "w:bottom=\"2707\" w:left=\"2160\" w:header=\"1973\" w:footer=\"2347\" w:gutter=\"0\"/></w:sectPr>");
  ASSERT_TRUE(d);
  GeometryResult r = NormalizeSectionGeometry(*d, kStamp, kHouse);
  EXPECT_EQ(r.Changed, 2);
  EXPECT_EQ(r.Skipped, 1);
  EXPECT_EQ(r.Kept, (std::vector<KeptSection>{{3, 2, "Other"}}));
  const std::string body = partXML(*d, "word/document.xml");
  // The own earlier record's original stands; the pPrChange image is untouched.
  EXPECT_NE(body.find(kHousePage + "<w:sectPrChange w:id=\"5\" " + kMark +
                      "><w:sectPr><w:pgSz w:w=\"1\" w:h=\"2\"/></w:sectPr></w:sectPrChange></w:sectPr>"
                      "<w:pPrChange w:id=\"2\" w:author=\"Ed\"><w:pPr><w:sectPr>" + off + "</w:sectPr>"),
            std::string::npos)
      << body;
  // The record holds the page as it was, orientation included, and no
  // references; the live page loses its orientation with its size.
  EXPECT_NE(body.find("<w:sectPrChange w:id=\"6\" " + kMark + "><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\" "
                      "w:orient=\"landscape\"/><w:pgMar w:top=\"02347\""),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("r:id=\"rId6\" xmlns:r=\"urn:r\"/>" + kHousePage), std::string::npos) << body;
  EXPECT_NE(body.find("<w:sectPrChange w:id=\"3\" w:author=\"Other\"><w:sectPr/></w:sectPrChange>"), std::string::npos);
  EXPECT_EQ(testdoc::SchemaOrderFault(body), "");
  EXPECT_EQ(NormalizeSectionGeometry(*d, kStamp, kHouse).Changed, 0);
}

// A section kept for another author's pending change is named by its place
// and its last paragraph: for the body's own section, the last paragraph
// before it, a table's included.
TEST(NormalizeSectionGeometry, NamesTheSectionsItKept) {
  const std::string theirs = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1\" w:right=\"1\" "
                             "w:bottom=\"1\" w:left=\"1\" w:header=\"1\" w:footer=\"1\" w:gutter=\"0\"/>"
                             "<w:sectPrChange w:id=\"3\" w:author=\"Ann\"><w:sectPr/></w:sectPrChange></w:sectPr>";
  const struct {
    std::string name, body;
    std::vector<KeptSection> want;
  } cases[] = {
      {"the body's own, after a table",
       "<w:p><w:r><w:t>One</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr>"
       "</w:tbl>" + theirs,
       {{1, 1, "Ann"}}},
      {"in a paragraph, then the body's",
       "<w:p><w:pPr>" + theirs + "</w:pPr><w:r><w:t>One</w:t></w:r></w:p><w:p><w:r><w:t>Two</w:t></w:r></w:p>" + theirs,
       {{1, 0, "Ann"}, {2, 1, "Ann"}}},
      {"no paragraph before it", theirs, {{1, -1, "Ann"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody(c.body);
    ASSERT_TRUE(d);
    GeometryResult r = NormalizeSectionGeometry(*d, kStamp, kHouse);
    EXPECT_EQ(r.Changed, 0);
    EXPECT_EQ(r.Skipped, int64_t(c.want.size()));
    EXPECT_EQ(r.Kept, c.want);
  }
}

// The page size alone decides whether a section conforms; a page given the
// house size loses its orientation flag, one that has it keeps its flag.
TEST(NormalizeSectionGeometry, OrientationPlaysNoPartInTheSizeTest) {
  const std::string margins = "<w:pgMar w:top=\"2347\" w:right=\"2160\" w:bottom=\"2707\" w:left=\"2160\" "
                              "w:header=\"1973\" w:footer=\"2347\" w:gutter=\"0\"/>";
  struct Case {
    std::string pgSz;
    int64_t changed;
    std::string want;
  } cases[] = {
      {"<w:pgSz w:w=\"12240\" w:h=\"15840\" w:orient=\"landscape\"/>", 0,
       "<w:pgSz w:w=\"12240\" w:h=\"15840\" w:orient=\"landscape\"/>"},
      {"<w:pgSz w:w=\"12240\" w:h=\"15840\" w:orient=\"portrait\"/>", 0,
       "<w:pgSz w:w=\"12240\" w:h=\"15840\" w:orient=\"portrait\"/>"},
      // The house page turned is another size.
      {"<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>", 1, "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"},
      // The paper code names the old size: it goes with it (A4 is 9).
      {"<w:pgSz w:orient=\"landscape\" w:w=\"16838\" w:h=\"11906\" w:code=\"9\"/>", 1,
       "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"},
      {"<w:pgSz w:w=\"11906\" w:h=\"16838\" w:code=\"9\"/>", 1, "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"},
      // A page of the house size keeps its code (Letter is 1).
      {"<w:pgSz w:w=\"12240\" w:h=\"15840\" w:code=\"1\"/>", 0, "<w:pgSz w:w=\"12240\" w:h=\"15840\" w:code=\"1\"/>"},
      {"<w:pgSz w:w=\"11906\" w:h=\"16838\"/>", 1, "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"},
  };
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody("<w:p/><w:sectPr>" + c.pgSz + margins + "</w:sectPr>");
    ASSERT_TRUE(d);
    EXPECT_EQ(NormalizeSectionGeometry(*d, kStamp, kHouse).Changed, c.changed) << c.pgSz;
    const std::string body = partXML(*d, "word/document.xml");
    EXPECT_NE(body.find("<w:sectPr>" + c.want + margins), std::string::npos) << body;
    // The record keeps the page as it was, flag and all.
    if (c.changed) {
      EXPECT_NE(body.find("<w:sectPr>" + c.pgSz + margins + "</w:sectPr></w:sectPrChange>"), std::string::npos)
          << body;
    }
    EXPECT_EQ(testdoc::SchemaOrderFault(body), "");
  }
}

// A tab stop that stood within the author's right margin and falls past the
// house page's narrower one (a contents page's right-aligned page numbers,
// which would not show) moves to the new margin, as a tracked change; stops
// that fit, stops past the old margin already, cleared stops and the
// columns of cells and text boxes are left alone, and another author's
// pending paragraph revision keeps its paragraph as it was.
TEST(NormalizeSectionGeometry, MovesTabStopsThePagePutsPastItsMargin) {
  // A4 with inch margins: a 9026-twip column; the house page's is 7920.
  const std::string a4 = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\" w:code=\"9\"/><w:pgMar w:top=\"1440\" "
                         "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" "
                         "w:gutter=\"0\"/></w:sectPr>";
  auto tab = [](const std::string& val, const std::string& pos) {
    return "<w:tab w:val=\"" + val + "\" w:leader=\"dot\" w:pos=\"" + pos + "\"/>";
  };
  auto para = [](const std::string& pPr, const std::string& text) {
    return "<w:p><w:pPr>" + pPr + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r><w:r><w:tab/><w:t>3</w:t></w:r></w:p>";
  };
  const std::string toc = "<w:pStyle w:val=\"TOC1\"/>";
  const std::string body =
      para(toc + "<w:tabs>" + tab("right", "9016") + "</w:tabs>", "Getting started") +                  // 0: moves
      para(toc + "<w:tabs>" + tab("left", "4000") + tab("left", "8500") + tab("right", "9016") + "</w:tabs>",
           "Two stops meet") +                                                                          // 1: one stays
      para("<w:tabs>" + tab("right", "7000") + "</w:tabs>", "Fits") +                                    // 2
      para("<w:tabs>" + tab("right", "9500") + "</w:tabs>", "Past the old margin too") +                 // 3
      para("<w:tabs>" + tab("clear", "9016") + "</w:tabs>", "Cleared") +                                 // 4
      "<w:tbl><w:tr><w:tc>" + para("<w:tabs>" + tab("right", "9016") + "</w:tabs>", "In a cell") +      // 5
      "</w:tc></w:tr></w:tbl>" +
      para("<w:tabs>" + tab("right", "9016") + "</w:tabs><w:pPrChange w:id=\"4\" w:author=\"Ann\"><w:pPr/>"
           "</w:pPrChange>", "Theirs") +                                                                // 6: kept
      para("<w:tabs>" + tab("right", "9016") + "</w:tabs><w:pPrChange w:id=\"5\" w:author=\"Ed\"><w:pPr>"
           "<w:jc w:val=\"center\"/></w:pPr></w:pPrChange>", "Ours before") +                         // 7: moves
      // A stop its style gives it, through the style it is based on.
      para("<w:pStyle w:val=\"TOC2\"/>", "From the style") +                                             // 8: moves
      para("<w:pStyle w:val=\"TOC2\"/><w:tabs>" + tab("clear", "9016") + "</w:tabs>", "Cleared here") +  // 9
      a4;
  const std::string styles = testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:styleId=\"TOCBase\"><w:name w:val=\"toc base\"/><w:pPr><w:tabs>" +
      tab("right", "9016") + "</w:tabs></w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"TOC2\">"
      "<w:name w:val=\"toc 2\"/><w:basedOn w:val=\"TOCBase\"/></w:style>");
  auto d = testdoc::OpenBody(body, {{"word/styles.xml", styles}});
  ASSERT_TRUE(d);
  GeometryResult r = NormalizeSectionGeometry(*d, kStamp, kHouse);
  EXPECT_EQ(r.Changed, 1);
  EXPECT_EQ(r.TabsMoved, (std::vector<int64_t>{0, 1, 7, 8}));
  EXPECT_EQ(r.TabsKept, (std::vector<int64_t>{6}));
  const std::string xml = partXML(*d, "word/document.xml");
  EXPECT_NE(xml.find("<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"7920\"/></w:tabs>"
                     "<w:pPrChange w:id=\""),
            std::string::npos)
      << xml;
  // The record gives back the stop where it stood.
  EXPECT_NE(xml.find(kMark + "><w:pPr>" + toc + "<w:tabs>" + tab("right", "9016") + "</w:tabs></w:pPr></w:pPrChange>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<w:tabs>" + tab("left", "4000") + "<w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"7920\"/>"
                     "</w:tabs>"),
            std::string::npos)
      << xml;
  for (const std::string& kept : {tab("right", "7000"), tab("right", "9500"), tab("clear", "9016")}) {
    EXPECT_NE(xml.find("<w:tabs>" + kept + "</w:tabs></w:pPr>"), std::string::npos) << kept;
  }
  // The cell's, Ann's, and the records of paragraphs 0 and 1.
  EXPECT_EQ(count(xml, tab("right", "9016")), 4u) << xml;
  // The style's stop is cleared in the paragraph and set anew at the margin.
  EXPECT_NE(xml.find("<w:pPr><w:pStyle w:val=\"TOC2\"/><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" "
                     "w:pos=\"7920\"/><w:tab w:val=\"clear\" w:pos=\"9016\"/></w:tabs><w:pPrChange"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<w:pPr><w:pStyle w:val=\"TOC2\"/><w:tabs>" + tab("clear", "9016") + "</w:tabs></w:pPr>"),
            std::string::npos)
      << xml;
  // Our own earlier record keeps the original it holds.
  EXPECT_EQ(xml.find("w:id=\"5\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:pPr><w:jc w:val=\"center\"/></w:pPr></w:pPrChange>"), std::string::npos) << xml;
  EXPECT_EQ(testdoc::SchemaOrderFault(xml), "");
  // Done once: a second pass finds the page and the stops in place.
  GeometryResult again = NormalizeSectionGeometry(*d, kStamp, kHouse);
  EXPECT_EQ(again.Changed, 0);
  EXPECT_TRUE(again.TabsMoved.empty());
}

TEST(EnsureModernCompatibility, ComparesTheModeAsText) {
  const std::string uri = "http://schemas.microsoft.com/office/word";
  auto setting = [&](const std::string& val) {
    return "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"" + uri + "\"" + val + "/></w:compat>";
  };
  struct Case {
    std::string inner;
    bool changed;
    std::string want;
  } cases[] = {
      {setting(" w:val=\"14\""), true, setting(" w:val=\"15\"")},
      {setting(" w:val=\"15\""), false, setting(" w:val=\"15\"")},
      {setting(" w:val=\"16\""), false, setting(" w:val=\"16\"")},
      // Byte by byte: "9" is not below "15", "100" and "1" are.
      {setting(" w:val=\"9\""), false, setting(" w:val=\"9\"")},
      {setting(" w:val=\"100\""), true, setting(" w:val=\"15\"")},
      {setting(" w:val=\"1\""), true, setting(" w:val=\"15\"")},
      {setting(" w:val=\"\""), true, setting(" w:val=\"15\"")},
      {setting(""), true, setting(" w:val=\"15\"")},
      // Only the first compatibilityMode setting is read.
      {"<w:compat><w:compatSetting w:name=\"other\" w:val=\"1\"/><w:compatSetting w:name=\"compatibilityMode\" "
       "w:val=\"12\"/><w:compatSetting w:name=\"compatibilityMode\" w:val=\"3\"/></w:compat>",
       true,
       "<w:compat><w:compatSetting w:name=\"other\" w:val=\"1\"/><w:compatSetting w:name=\"compatibilityMode\" "
       "w:val=\"15\"/><w:compatSetting w:name=\"compatibilityMode\" w:val=\"3\"/></w:compat>"},
      // A new compat goes before the later settings.
      {"<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/><w:rsids/><m:mathPr xmlns:m=\"urn:m\"/>"
       "<w:themeFontLang w:val=\"en-US\"/>",
       true,
       "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/>" + setting(" w:val=\"15\"") +
           "<w:rsids/><m:mathPr xmlns:m=\"urn:m\"/><w:themeFontLang w:val=\"en-US\"/>"},
  };
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody(
        "<w:p/>", {{"word/settings.xml", testdoc::kDecl + "<w:settings xmlns:w=\"" + kNS + "\">" + c.inner +
                                             "</w:settings>"}});
    ASSERT_TRUE(d);
    auto got = EnsureModernCompatibility(*d);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(*got, c.changed) << c.inner;
    const std::string xml = partXML(*d, "word/settings.xml");
    EXPECT_NE(xml.find("\">" + c.want + "</w:settings>"), std::string::npos) << xml;
    EXPECT_EQ(testdoc::SchemaOrderFault(xml), "");
  }
  auto none = testdoc::OpenBody("<w:p/>");
  EXPECT_FALSE(EnsureModernCompatibility(*none).value());
}

}  // namespace
}  // namespace docx

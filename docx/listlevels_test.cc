/*
 * Runs ListLevels and ListItems over small documents built in memory and compares the whole result
 * vector with the expected one. A result's place in the vector is its paragraph's place in the
 * body. The style sheet and the numbering part are handed over as strings, and the first two tests
 * end by asking parsedPart for them: it must still give null, since a read that registered a part
 * would show there.
 */
#include "docx/listlevels.h"

#include <gtest/gtest.h>

#include "docx/internal/document.h"
#include "docx/testing.h"

namespace docx {
namespace {

// Reading the levels leaves the style sheet unregistered, so a document
// that is only extracted saves its styles part as it was stored; only the
// paragraphs asked for are looked at.
TEST(ListLevels, ReadTheStyleSheetWithoutRegisteringIt) {
  // The first paragraph has only a style and the second only its own w:numPr, so the two levels
  // come by different routes. The style names a level but no w:numId: a level is found even where
  // there is no list.
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:pStyle w:val=\"ListBullet2\"/></w:pPr><w:r><w:t>Item.</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"3\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>Own.</w:t></w:r></w:p>",
      {{"word/styles.xml", testdoc::StylesPart(R"(<w:style w:type="paragraph" w:styleId="ListBullet2">)"
                                               R"(<w:pPr><w:numPr><w:ilvl w:val="1"/></w:numPr></w:pPr></w:style>)")}});
  ASSERT_TRUE(d);
  EXPECT_EQ(ListLevels(*d, {true, true}), (std::vector<int64_t>{1, 3}));
  // The unwanted first paragraph reports 0 although its style says 1, so a 0 can also mean that
  // nobody looked.
  EXPECT_EQ(ListLevels(*d, {false, true}), (std::vector<int64_t>{0, 3}));
  // An empty vector differs in length from the two paragraphs, which asks for both.
  EXPECT_EQ(ListLevels(*d, {}), (std::vector<int64_t>{1, 3}));
  // Checked last, since the calls above had to read the sheet to find the 1.
  EXPECT_EQ(wdoc(*d).parsedPart("word/styles.xml"), nullptr);
}

// Whether Word bullets or numbers a paragraph, read as Word reads it: the
// paragraph's own w:numId, else its style chain's, "0" switching it off
// (on a style too), and the level's format deciding which.
TEST(ListItems, AsWordListsEachParagraph) {
  // Each level of the one definition has its own trait: 0 bullets, 1 letters, 2 has format none, 3
  // is empty, 5 is a bullet with blank text, 6 a picture bullet, 7 a number with empty text. Level
  // 4 is absent, and a case below depends on that. Instance 2 shares the definition but overrides
  // level 0 with decimal.
  const std::string numbering =
      testdoc::kDecl + "<w:numbering xmlns:w=\"" + std::string(xml::kMainNamespace) +
      "\"><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/></w:lvl><w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"none\"/>"
      "</w:lvl><w:lvl w:ilvl=\"3\"/><w:lvl w:ilvl=\"5\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\" \"/></w:lvl>"
      "<w:lvl w:ilvl=\"6\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\"/><w:lvlPicBulletId w:val=\"0\"/></w:lvl>"
      "<w:lvl w:ilvl=\"7\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\">"
      "<w:numFmt w:val=\"decimal\"/></w:lvl></w:lvlOverride></w:num></w:numbering>";
  // Instance and level are searched for separately along the chain: Deeper has level 1 itself and
  // takes instance 1 from Bullets, which together give lowerLetter.
  const std::string styles = testdoc::StylesPart(
      R"(<w:style w:type="paragraph" w:styleId="Bullets"><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Deeper"><w:basedOn w:val="Bullets"/><w:pPr><w:numPr>)"
      R"(<w:ilvl w:val="1"/></w:numPr></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Off"><w:basedOn w:val="Bullets"/><w:pPr><w:numPr>)"
      R"(<w:numId w:val="0"/></w:numPr></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Normal"/>)");
  auto para = [](const std::string& style, const std::string& numPr) {
    std::string pPr = (style.empty() ? "" : "<w:pStyle w:val=\"" + style + "\"/>") + numPr;
    return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + "<w:r><w:t>x</w:t></w:r></w:p>";
  };
  // An empty argument omits its element, so a call with only a level leaves the instance to the
  // style.
  auto own = [](const std::string& numId, const std::string& ilvl = "") {
    return "<w:numPr>" + (ilvl.empty() ? "" : "<w:ilvl w:val=\"" + ilvl + "\"/>") +
           (numId.empty() ? "" : "<w:numId w:val=\"" + numId + "\"/>") + "</w:numPr>";
  };
  // An expected {} also demands that Blank is false, which tells a level that is not defined from
  // one that draws nothing.
  const struct {
    std::string name, body;
    ListItem want;
  } cases[] = {
      {"no numbering", para("Normal", ""), {}},
      {"own bullets", para("Normal", own("1")), {"bullet", 0}},
      {"own numbers at a deeper level", para("", own("1", "1")), {"number", 1}},
      {"a level override's format first", para("", own("2", "0")), {"number", 0}},
      {"own numbering switched off", para("Bullets", own("0")), {}},
      {"through the style", para("Bullets", ""), {"bullet", 0}},
      {"through the style it is based on, at its level", para("Deeper", ""), {"number", 1}},
      {"own level, the style's list", para("Bullets", own("", "1")), {"number", 1}},
      {"a style that switches its parent's list off", para("Off", ""), {}},
      // A level that shows nothing lists nothing: the paragraph continues
      // an item.
      {"a level that shows nothing", para("", own("1", "2")), {"", 0, true}},
      {"a bullet level whose text is blank", para("", own("1", "5")), {"", 0, true}},
      {"a number level whose text is blank", para("", own("1", "7")), {"", 0, true}},
      {"a picture bullet, which has no text", para("", own("1", "6")), {"bullet", 6}},
      {"a level without a format numbers", para("", own("1", "3")), {"number", 3}},
      {"a level the definition lacks", para("", own("1", "4")), {}},
      {"an instance nobody defines", para("", own("9")), {}},
  };
  std::string body;
  for (const auto& c : cases) body += c.body;
  auto d = testdoc::OpenBody(body, {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
  ASSERT_TRUE(d);
  const std::vector<ListItem> got = ListItems(*d, {});
  // Has to stop the test on a mismatch, because the loop below uses the same index for both
  // arrays.
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].want) << cases[i].name;
  // Only the wanted paragraphs are read; neither part is registered.
  std::vector<bool> want(got.size(), false);
  // Paragraphs 1 and 5 both bullet in the full read above, so an empty item at 5 can only come
  // from its flag.
  want[1] = true;
  const std::vector<ListItem> one = ListItems(*d, want);
  EXPECT_EQ(one[1], (ListItem{"bullet", 0}));
  EXPECT_EQ(one[5], ListItem{});
  EXPECT_EQ(wdoc(*d).parsedPart("word/styles.xml"), nullptr);
  EXPECT_EQ(wdoc(*d).parsedPart("word/numbering.xml"), nullptr);
}

// A paragraph without a style, or with one the sheet lacks, numbers as the
// default paragraph style does; a style with no w:basedOn does not.
TEST(ListItems, TheDefaultStyleListsParagraphsWithoutOne) {
  const std::string numbering =
      testdoc::kDecl + "<w:numbering xmlns:w=\"" + std::string(xml::kMainNamespace) +
      "\"><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/>"
      "</w:num></w:numbering>";
  // Normal carries w:default and names no level; Plain has neither numbering nor a parent.
  const std::string styles = testdoc::StylesPart(
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:pPr><w:numPr><w:numId w:val="1"/>)"
      R"(</w:numPr></w:pPr></w:style><w:style w:type="paragraph" w:styleId="Plain"/>)");
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"Gone\"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Plain\"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p>",
      {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
  ASSERT_TRUE(d);
  // The first two paragraphs fall back to Normal and get level 0. Plain is in the sheet, so its
  // chain starts and ends with itself and does not reach the default.
  EXPECT_EQ(ListItems(*d, {}), (std::vector<ListItem>{{"number", 0}, {"number", 0}, {}}));
}

}  // namespace
}  // namespace docx

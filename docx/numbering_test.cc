/*
 * Exercises how list numbering is created in, and read from, a Word package. Small packages are
 * built from XML fragments, the numbering functions query or edit the open document, and the
 * affected parts are serialized and compared as text or searched for fragments. Those text matches
 * are literal, so element and attribute order count as much as values. A definition
 * (w:abstractNum) holds the level layout, an instance (w:num) points to a definition, and
 * paragraphs and styles refer to instances through w:numId. Each test opens its own document, so
 * ids and edits do not carry over.
 */
#include "docx/internal/document.h"
#include "docx/internal/numbering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/document.h"
#include "docx/restyle.h"
#include "docx/styles.h"
#include "docx/testing.h"
#include "docx/zip.h"

namespace docx {
namespace {

using testdoc::Part;

// Held as a std::string so that it can be joined to the XML literals with +.
const std::string kNS(xml::kMainNamespace);

Part styles(const std::string& inner) { return {"word/styles.xml", testdoc::StylesPart(inner)}; }

// The fragment goes in unchanged, so a test decides which siblings exist and in what order. That
// matters for id selection and insertion position.
Part numbering(const std::string& inner) {
  return {"word/numbering.xml", testdoc::kDecl + "<w:numbering xmlns:w=\"" + kNS + "\">" + inner + "</w:numbering>"};
}

std::string serialized(const xml::Tree& t) {
  // A failed serialization is recorded with EXPECT because gtest's ASSERT macros need a void
  // function. The empty result then lets the caller's comparison run instead of dereferencing an
  // error.
  auto s = xml::Serialize(t);
  EXPECT_TRUE(s.ok()) << s.error().message();
  return s.ok() ? *s : std::string();
}

std::string partXML(Document& d, std::string_view name) {
  // Reads the tree held by the open document, so edits show up before any Save. A null tree
  // becomes a readable marker, which makes a failed comparison say that the part is absent.
  xml::Tree* t = wdoc(d).parsedPart(name);
  return t ? serialized(*t) : "<missing>";
}

// The house bullet definition, level by level (left indent, glyph, font).
std::string bulletLevel(int i, const std::string& glyph, const std::string& font, const std::string& pStyle = "") {
  // Level 0 breaks the 720-per-level pattern: the indents run 717, 1440, 2160 and so on up to 6480
  // for level 8.
  const int left = i == 0 ? 717 : 720 * (i + 1);
  // The optional w:pStyle sits between w:numFmt and w:lvlText, where the schema's fixed child
  // order puts it. This text is matched whole, so a reordered child counts as a difference.
  return "<w:lvl w:ilvl=\"" + std::to_string(i) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/>" +
         (pStyle.empty() ? "" : "<w:pStyle w:val=\"" + pStyle + "\"/>") + "<w:lvlText w:val=\"" + glyph + "\"/>" +
         "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + std::to_string(left) +
         "\" w:hanging=\"360\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font +
         "\" w:hint=\"default\"/></w:rPr></w:lvl>";
}

// Starts with no numbering part and a list style that has no w:numPr, so one call has to create
// the part, a definition, an instance, the style's link and both package declarations.
TEST(Numbering, FirstBulletListCreatesAndDeclaresThePart) {
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t>Item</w:t></w:r></w:p>",
      {styles("<w:style w:type=\"paragraph\" w:styleId=\"Normal\"/>"
              "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:rPr><w:b/></w:rPr></w:style>"),
       {"word/_rels/document.xml.rels",
        testdoc::kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"t1\" Target=\"styles.xml\"/>"
                         "<Relationship Id=\"rId12\" Type=\"t2\" Target=\"x.xml\"/>"
                         "<Relationship Id=\"rIdX\" Type=\"t3\" Target=\"y.xml\"/></Relationships>"}});
  ASSERT_TRUE(d);
  auto abs = ensureListAbstract(*d, "bullet", "ListBullet");
  ASSERT_TRUE(abs.ok()) << abs.error().message();
  // With no earlier definitions to count from, ids begin at 1 rather than 0; w:numId 0 is the
  // value that switches numbering off.
  EXPECT_EQ(*abs, "1");

  const std::string glyphs[3] = {"\xEF\x82\xB7", "o", "\xEF\x82\xA7"};
  const std::string fonts[3] = {"Symbol", "Courier New", "Wingdings"};
  std::string levels;
  // Glyph and font repeat every three levels, so level 3 looks like level 0 and level 8 like level
  // 2. Only level 0 names the list style.
  for (int i = 0; i < 9; ++i) levels += bulletLevel(i, glyphs[i % 3], fonts[i % 3], i == 0 ? "ListBullet" : "");
  // Compares the whole part, so an extra level, a missing instance or a stray attribute fails
  // here. The declaration is expected without the last character of kDecl.
  EXPECT_EQ(partXML(*d, kNumberingPartName),
            testdoc::kDecl.substr(0, testdoc::kDecl.size() - 1) + "<w:numbering xmlns:w=\"" + kNS +
                "\"><w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"hybridMultilevel\"/>" + levels +
                "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>");

  // The list style numbers with the new instance; its w:pPr goes before its w:rPr.
  const std::string st = partXML(*d, "word/styles.xml");
  EXPECT_NE(st.find("<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:pPr><w:numPr><w:numId "
                    "w:val=\"1\"/></w:numPr></w:pPr><w:rPr><w:b/></w:rPr></w:style>"),
            std::string::npos)
      << st;
  const std::string ct = partXML(*d, "[Content_Types].xml");
  // Including the closing tag in the searched text also proves that the override was appended as
  // the last child.
  EXPECT_NE(ct.find("<Override PartName=\"/word/numbering.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/></Types>"),
            std::string::npos)
      << ct;
  const std::string rels = partXML(*d, "word/_rels/document.xml.rels");
  // The new id follows the largest numeric suffix: rId1 and rId12 give rId13. Counting the three
  // relationships would have given rId4, and rIdX has no number to take part.
  const std::string rel = "<Relationship Id=\"rId13\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/numbering\" Target=\"numbering.xml\"/></Relationships>";
  EXPECT_NE(rels.find(rel), std::string::npos) << rels;

  // A second definition finds both declarations in place.
  ASSERT_TRUE(allocateNumInstance(*d, "1", {}).ok());
  // Both parts are compared with the text captured before the second call, so a duplicate override
  // or relationship would show up as a difference.
  EXPECT_EQ(partXML(*d, "[Content_Types].xml"), ct);
  EXPECT_EQ(partXML(*d, "word/_rels/document.xml.rels"), rels);

  // Saved as a new part after the stored ones.
  const std::string path = testdoc::TempPath("docx_numbering_test_out.docx");
  ASSERT_TRUE(d->Save(path).ok());
  auto again = Open(path);
  ASSERT_TRUE(again.ok()) << again.error().message();
  // Calling back() on an empty vector is undefined, so the test stops here if no parts were read.
  ASSERT_FALSE(wdoc(**again).parts().empty());
  EXPECT_EQ(wdoc(**again).parts().back().name, "word/numbering.xml");
}

// The package holds nothing but the main document, so there is no content types part or
// relationships part to add a declaration to.
TEST(Numbering, PackageWithoutDeclaringPartsStillGetsItsPart) {
  zip::Writer w;
  ASSERT_TRUE(w.Add(zip::NewHeader("word/document.xml"), testdoc::MainPart("<w:p/>")).ok());
  auto bytes = w.Finish();
  ASSERT_TRUE(bytes.ok());
  auto d = openBytes(*bytes, "bare.docx");
  ASSERT_TRUE(d.ok()) << d.error().message();
  // Passing true asks for the part to be created when it is absent. Creation must succeed even
  // though neither declaration can be written.
  auto np = numberingRoot(**d, true);
  ASSERT_TRUE(np.ok()) << np.error().message();
  EXPECT_EQ(std::string(np->root.name()), "w:numbering");
  // The two declaring parts stay absent: they are edited when present but not made up along the
  // way.
  EXPECT_EQ(wdoc(**d).parsedPart("[Content_Types].xml"), nullptr);
  EXPECT_EQ(wdoc(**d).parsedPart("word/_rels/document.xml.rels"), nullptr);
}

// Ids are listed with gaps, out of order and with one that is not a number, so neither a count nor
// the last entry gives the right answer.
TEST(Numbering, NewIdsFollowTheLargestAndNumberedLevelsFollowTheHouseLayout) {
  auto d = testdoc::OpenBody("<w:p/>", {numbering(
      "<w:abstractNum w:abstractNumId=\"3\"/><w:abstractNum w:abstractNumId=\"7\"/>"
      "<w:abstractNum w:abstractNumId=\"x\"/>"
      "<w:num w:numId=\"1\"/><w:num w:numId=\"5\"/><w:num w:numId=\"2\"/>")});
  ASSERT_TRUE(d);
  // Definition 3 has no levels to copy, yet the new definition comes out with the house levels
  // checked below.
  auto def = cloneListAbstract(*d, "number", "", "3");
  ASSERT_TRUE(def.ok());
  // The largest numeric id is 7, so the next is 8; the id "x" is passed over.
  EXPECT_EQ(*def, "8");
  // Each pair is a level and its start value: {"0", "4"} makes level 0 of this instance begin at 4
  // without touching the shared definition.
  auto inst = allocateNumInstance(*d, "8", {{"0", "4"}, {"2", "1"}});
  ASSERT_TRUE(inst.ok());
  // Follows the largest instance id, 5, although the last one listed is 2. Instance ids are
  // counted apart from definition ids.
  EXPECT_EQ(*inst, "6");
  const std::string xmlText = partXML(*d, kNumberingPartName);
  // Definitions go before the first instance; instances at the end.
  EXPECT_LT(xmlText.find("w:abstractNumId=\"8\""), xmlText.find("<w:num w:numId=\"1\""));
  EXPECT_NE(xmlText.find("<w:num w:numId=\"6\"><w:abstractNumId w:val=\"8\"/><w:lvlOverride w:ilvl=\"0\">"
                         "<w:startOverride w:val=\"4\"/></w:lvlOverride><w:lvlOverride w:ilvl=\"2\">"
                         "<w:startOverride w:val=\"1\"/></w:lvlOverride></w:num></w:numbering>"),
            std::string::npos);
  // The placeholder in w:lvlText counts from one while w:ilvl counts from zero, so level 2 shows
  // %3. This level is right-aligned with a hanging indent of 180, unlike the bullets' left
  // alignment and 360.
  EXPECT_NE(xmlText.find("<w:lvl w:ilvl=\"2\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText "
                         "w:val=\"%3.\"/><w:lvlJc w:val=\"right\"/><w:pPr><w:ind w:left=\"2160\" "
                         "w:hanging=\"180\"/></w:pPr></w:lvl>"),
            std::string::npos);
  // Number formats also cycle by three: 8 % 3 is 2, so level 8 is lowerRoman like level 2.
  EXPECT_NE(xmlText.find("<w:lvl w:ilvl=\"8\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText "
                         "w:val=\"%9.\"/>"),
            std::string::npos);
}

// Word closes many numbering parts with n:numIdMacAtCleanup, which the
// schema puts after every definition and instance: new ones go before it.
TEST(Numbering, NewDefinitionsAndInstancesGoBeforeTheClosingCleanupMark) {
  // Carries the root's closing tag, so an ends_with match shows that nothing was placed after the
  // mark.
  const std::string cleanup = "<w:numIdMacAtCleanup w:val=\"2\"/></w:numbering>";
  auto withInstance = testdoc::OpenBody("<w:p/>", {numbering("<w:abstractNum w:abstractNumId=\"1\"/><w:num "
                                                             "w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
                                                             "<w:numIdMacAtCleanup w:val=\"2\"/>")});
  ASSERT_TRUE(withInstance);
  ASSERT_EQ(allocateNumInstance(*withInstance, "1", {}).value(), "2");
  const std::string one = partXML(*withInstance, kNumberingPartName);
  EXPECT_TRUE(one.ends_with("<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num><w:num w:numId=\"2\">"
                            "<w:abstractNumId w:val=\"1\"/></w:num>" + cleanup))
      << one;

  // Here the mark is the only child, so there is no existing definition or instance to insert next
  // to. The requested source, 9, does not exist either, and a definition is still made.
  auto bare = testdoc::OpenBody("<w:p/>", {numbering("<w:numIdMacAtCleanup w:val=\"2\"/>")});
  ASSERT_TRUE(bare);
  ASSERT_EQ(cloneListAbstract(*bare, "number", "", "9").value(), "1");
  ASSERT_EQ(allocateNumInstance(*bare, "1", {}).value(), "1");
  const std::string two = partXML(*bare, kNumberingPartName);
  // The definition has to precede the instance even when both are new, and the mark must still
  // close the part.
  EXPECT_LT(two.find("<w:abstractNum w:abstractNumId=\"1\">"), two.find("<w:num w:numId=\"1\">"));
  EXPECT_TRUE(two.ends_with("<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>" + cleanup)) << two;
}

// A and B are based on each other, so a walk that did not remember visited styles would never
// return.
TEST(Numbering, StyleReferencesFollowBasedOnAndStopAtLoops) {
  auto d = testdoc::OpenBody("<w:p/>", {styles(
      "<w:style w:styleId=\"A\"><w:basedOn w:val=\"B\"/></w:style>"
      "<w:style w:styleId=\"B\"><w:basedOn w:val=\"A\"/></w:style>"
      "<w:style w:styleId=\"Base\"><w:pPr><w:numPr><w:numId w:val=\"4\"/></w:numPr></w:pPr></w:style>"
      "<w:style w:styleId=\"Child\"><w:basedOn w:val=\"Base\"/></w:style>"
      "<w:style w:styleId=\"Off\"><w:pPr><w:numPr><w:numId w:val=\"0\"/></w:numPr></w:pPr></w:style>")});
  ASSERT_TRUE(d);
  EXPECT_EQ(styleListReference(*d, "A"), std::nullopt);
  // Child has no w:numPr and takes instance 4 from Base. Base gives no w:ilvl, so the level is
  // reported as "0".
  EXPECT_EQ(styleListReference(*d, "Child"), (listReference{"4", "0"}));
  EXPECT_EQ(styleListReference(*d, "Off"), std::nullopt);
  // This sheet marks no style as default, so an unknown style has nothing to fall back on. The
  // next test has a default and gets a reference for the same name.
  EXPECT_EQ(styleListReference(*d, "Missing"), std::nullopt);
}

// A style's w:numId "0" switches off what its base would give, so the walk
// ends there; a paragraph without a style (or with one the sheet lacks) is
// in the default paragraph style and numbers as it does.
TEST(Numbering, StyleReferencesEndAtASwitchAndStartAtTheDefaultStyle) {
  auto d = testdoc::OpenBody("<w:p/>", {styles(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr><w:numPr>"
      "<w:numId w:val=\"5\"/></w:numPr></w:pPr></w:style>"
      "<w:style w:styleId=\"Base\"><w:pPr><w:numPr><w:numId w:val=\"4\"/></w:numPr></w:pPr></w:style>"
      "<w:style w:styleId=\"Hushed\"><w:basedOn w:val=\"Base\"/><w:pPr><w:numPr><w:numId w:val=\"0\"/></w:numPr>"
      "</w:pPr></w:style>"
      "<w:style w:styleId=\"HushedChild\"><w:basedOn w:val=\"Hushed\"/></w:style>")});
  ASSERT_TRUE(d);
  EXPECT_EQ(styleListReference(*d, "Hushed"), std::nullopt);
  // The walk goes from HushedChild to Hushed, meets 0 and stops. It neither reaches Base's 4 nor
  // falls back to Normal's 5.
  EXPECT_EQ(styleListReference(*d, "HushedChild"), std::nullopt);
  EXPECT_EQ(styleListReference(*d, ""), (listReference{"5", "0"}));
  EXPECT_EQ(styleListReference(*d, "Missing"), (listReference{"5", "0"}));
  // Base itself still numbers, so the empty results above come from the switch and not from an
  // unreadable base.
  EXPECT_EQ(styleListReference(*d, "Base"), (listReference{"4", "0"}));
}

// Restyled to running text, a paragraph the default style numbers keeps
// its number, written on itself; one whose style switches its base's
// numbering off gains none.
TEST(Numbering, PlansKeepTheDefaultStylesNumbersAndAddNoneASwitchTookAway) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t>Numbered by Normal.</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Hushed\"/></w:pPr><w:r><w:t>No number.</w:t></w:r></w:p>",
      {styles("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr><w:numPr>"
              "<w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style>"
              "<w:style w:styleId=\"Base\"><w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style>"
              "<w:style w:styleId=\"Hushed\"><w:basedOn w:val=\"Base\"/><w:pPr><w:numPr><w:numId w:val=\"0\"/>"
              "</w:numPr></w:pPr></w:style><w:style w:styleId=\"Body\"/>"),
       numbering("<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
                 "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"2\"><w:abstractNumId "
                 "w:val=\"1\"/></w:num>")});
  ASSERT_TRUE(d);
  // Each request gives a paragraph's position, its new style and a list kind, empty for running
  // text. Body has no numbering and no base, so it cannot supply the number paragraph 0 would
  // lose.
  auto plans = planListNumbering(*d, {{0, "Body", ""}, {1, "Body", ""}});
  ASSERT_TRUE(plans.ok()) << plans.error().message();
  // The whole map is compared, so paragraph 1 must be absent, not present with an empty plan.
  // Paragraph 0 gets instance 2 at level 0, with false because it has no w:numPr of its own to
  // remove.
  std::map<int64_t, listPlan> want = {{0, listPlan{listReference{"2", "0"}, false}}};
  EXPECT_EQ(*plans, want);
}

// Planning: a table of paragraphs and the plans a batch gives them.
TEST(Numbering, PlansForOwnAndSuppressedNumbering) {
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"0\"/></w:numPr></w:pPr></w:p>"  // switched off
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:p>"  // own list
      "<w:p><w:pPr><w:pStyle w:val=\"Numbered\"/></w:pPr></w:p>",                                 // through style
      {styles("<w:style w:styleId=\"Numbered\"><w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style>"
              "<w:style w:styleId=\"Body\"/>"),
       numbering("<w:abstractNum w:abstractNumId=\"1\"/><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>")});
  ASSERT_TRUE(d);
  // Paragraph 2 is numbered by a style it is leaving on purpose, so the number goes with the
  // style. This differs from numbering by the default style, which the previous test keeps.
  auto plans = planListNumbering(*d, {{0, "Numbered", "bullet"}, {1, "Body", ""}, {2, "Body", ""}});
  ASSERT_TRUE(plans.ok()) << plans.error().message();
  // Pid 0 is switched off (no plan); pid 1 loses its own numbering; pid 2
  // numbers only through its old style (no plan).
  std::map<int64_t, listPlan> want = {{1, listPlan{std::nullopt, true}}};
  EXPECT_EQ(*plans, want);
  // The style already numbers, so no definition was added.
  EXPECT_EQ(partXML(*d, kNumberingPartName).find("w:abstractNumId=\"2\""), std::string::npos);
}

}  // namespace
}  // namespace docx

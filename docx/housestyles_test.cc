/*
 * Checks the building, installing and reconciling of house styles on small documents made from
 * literal XML. Expectations are largely on serialised text, so the order of elements and
 * attributes is part of what is tested, with testdoc::SchemaOrderFault as a second check on child
 * order. The tests share kShadedQuote as their full definition, and some go on to StyleDefs or
 * ApplyStyleChanges to show that the written sheet can be used by the rest of the library.
 */
#include "docx/housestyles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/internal/schemaorder_testing.h"
#include "docx/restyle.h"
#include "docx/styles.h"
#include "docx/testing.h"

namespace docx {
namespace {

using testdoc::Part;
// Held as a string so that it can be joined with + into the literal sheets and expected texts.
const std::string kNS(xml::kMainNamespace);

// Serialises the parsed tree, so edits show without saving. A missing part or a failed
// serialisation comes back as text and shows up in the failing expectation.
std::string stylesXML(Document& d) {
  xml::Tree* t = wdoc(d).parsedPart("word/styles.xml");
  if (!t) return "(none)";
  auto s = xml::Serialize(*t);
  return s.ok() ? *s : s.error().message();
}

std::string built(const StyleDefinition& def, const std::string& prefix = "w") {
  pugi::xml_document scratch;
  pugi::xml_node st = buildStyleElement(scratch, xml::Prefixed(prefix), def);
  pugi::xml_document out;
  // Copied into a second document as EnsureStyles copies into the sheet. Printing a whole document
  // would add an XML declaration, hence the format flag below.
  out.append_copy(st);
  struct sw : pugi::xml_writer {
    std::string s;
    void write(const void* d, size_t n) override { s.append(static_cast<const char*>(d), n); }
  } w;
  out.print(w, "", pugi::format_raw | pugi::format_no_declaration);
  return w.s;
}

// Takes w:style elements written with the w prefix; tests that need another prefix or a sheet
// without a root pass a whole part to testdoc::OpenBody.
std::unique_ptr<Document> withStyles(const std::string& styles) {
  return testdoc::OpenBody("<w:p/>", {{"word/styles.xml", testdoc::StylesPart(styles)}});
}

// Sets paragraph and run properties together and leaves Bold, Color and IndentHanging at their
// defaults, so their absence from the output is tested too. Outline 0 with OutlineSet must still
// produce a w:outlineLvl.
const StyleDefinition kShadedQuote{.ID = "HS-Quote", .Name = "HS Quote", .BasedOn = "Normal", .Font = "Crimson Pro",
                                   .Size = 22, .Italic = true, .Justify = "both", .SpaceBefore = 120,
                                   .SpaceAfter = 120, .Line = 259, .IndentLeft = 720, .Outline = 0,
                                   .OutlineSet = true, .KeepNext = true, .Shading = "F2F2F2"};

TEST(BuildStyleElement, WritesEachFieldAtItsSchemaPlace) {
  // The small cases cover the limits one at a time: an empty name is still written, an unset
  // outline is not, a single spacing value brings no other attributes, and a negative indent
  // counts as set. The last case fills both property groups.
  struct Case {
    StyleDefinition def;
    std::string want;
  } cases[] = {
      {{.ID = "A", .Name = "A"},
       R"(<w:style w:type="paragraph" w:styleId="A"><w:name w:val="A"/><w:qFormat/></w:style>)"},
      {{.ID = "A", .Name = ""}, R"(<w:style w:type="paragraph" w:styleId="A"><w:name w:val=""/><w:qFormat/></w:style>)"},
      {{.ID = "A", .Name = "A", .Outline = 0, .OutlineSet = false},
       R"(<w:style w:type="paragraph" w:styleId="A"><w:name w:val="A"/><w:qFormat/></w:style>)"},
      {{.ID = "A", .Name = "A", .SpaceAfter = 120},
       R"(<w:style w:type="paragraph" w:styleId="A"><w:name w:val="A"/><w:qFormat/><w:pPr><w:spacing w:after="120"/></w:pPr></w:style>)"},
      {{.ID = "A", .Name = "A", .IndentHanging = -360},
       R"(<w:style w:type="paragraph" w:styleId="A"><w:name w:val="A"/><w:qFormat/><w:pPr><w:ind w:hanging="-360"/></w:pPr></w:style>)"},
      // Shading stands before spacing and justification, as the schema has it.
      {kShadedQuote,
       R"(<w:style w:type="paragraph" w:styleId="HS-Quote"><w:name w:val="HS Quote"/><w:basedOn w:val="Normal"/><w:qFormat/>)"
       R"(<w:pPr><w:keepNext/><w:shd w:val="clear" w:color="auto" w:fill="F2F2F2"/><w:spacing w:before="120" w:after="120" w:line="259" w:lineRule="auto"/>)"
       R"(<w:ind w:left="720"/><w:jc w:val="both"/><w:outlineLvl w:val="0"/></w:pPr>)"
       R"(<w:rPr><w:rFonts w:ascii="Crimson Pro" w:hAnsi="Crimson Pro" w:cs="Crimson Pro"/><w:i/><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr></w:style>)"},
  };
  for (const Case& c : cases) {
    const std::string got = built(c.def);
    EXPECT_EQ(got, c.want);
    // Tests the order apart from the expected text, so a wrong order copied into `want` would
    // still fail.
    EXPECT_EQ(testdoc::SchemaOrderFault(got), "") << got;
  }
}

TEST(EnsureStyles, AddsWhatIsMissingOnceAndLeavesPresentStylesAlone) {
  // The sheet's HS-Quote has a name and nothing else, unlike kShadedQuote, so any rewriting of it
  // would show.
  auto d = withStyles(R"(<w:style w:type="paragraph" w:styleId="HS-Quote"><w:name w:val="Mine"/></w:style>)");
  ASSERT_TRUE(d);
  const StyleDefinition body{.ID = "HS-Body", .Name = "HS Body", .BasedOn = "Normal"};
  // One id already present, one missing and one repeated: only the first HS-Body may be added.
  auto added = EnsureStyles(*d, {kShadedQuote, body, body});
  ASSERT_TRUE(added.ok()) << added.error().message();
  EXPECT_EQ(*added, std::vector<std::string>{"HS-Body"});
  const std::string xml = stylesXML(*d);
  EXPECT_NE(xml.find(R"(<w:style w:type="paragraph" w:styleId="HS-Quote"><w:name w:val="Mine"/></w:style>)"),
            std::string::npos);
  // Only the id is spelled with a hyphen; the name "HS Body" does not match, so one style gives
  // exactly one hit.
  EXPECT_EQ(xml.find("HS-Body"), xml.rfind("HS-Body"));  // listed twice, added once
  auto defs = StyleDefs(*d);
  ASSERT_TRUE(defs.ok());
  EXPECT_EQ(defs->count("HS-Body"), 1u);
  // A second run finds everything.
  EXPECT_EQ(EnsureStyles(*d, {kShadedQuote, body}).value(), std::vector<std::string>{});
}

TEST(EnsureStyles, RefusesAnIdHeldByAnotherKindOfStyle) {
  struct Case {
    std::string styles;
    std::string want;
  } cases[] = {
      {R"(<w:style w:type="character" w:styleId="HS-Quote"/>)",
       "style \"HS-Quote\" cannot be installed: this document already uses the id for a character style"},
      {R"(<w:style w:type="table" w:styleId="HS-Quote"/>)",
       "style \"HS-Quote\" cannot be installed: this document already uses the id for a table style"},
  };
  for (const Case& c : cases) {
    auto d = withStyles(c.styles);
    ASSERT_TRUE(d);
    const std::string before = stylesXML(*d);
    // HS-Other is free and stands before the clashing definition. Checking and adding in a single
    // loop would have written it before the error came.
    auto added = EnsureStyles(*d, {{.ID = "HS-Other", .Name = "O"}, kShadedQuote});
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().message(), c.want);
    EXPECT_EQ(stylesXML(*d).find("HS-Other"), std::string::npos);  // nothing written
  }
  // A sheet that parses but has no root element cannot take styles.
  auto rootless = testdoc::OpenBody("<w:p/>", {{"word/styles.xml", "<?xml version=\"1.0\"?><!-- none -->"}});
  ASSERT_TRUE(rootless);
  EXPECT_EQ(EnsureStyles(*rootless, {kShadedQuote}).error().message(),
            "this document has no word/styles.xml, so styles cannot be installed into it");
  // Installing needs a root and fails, but reconciling has no style to compare and reports an
  // empty list.
  EXPECT_TRUE(ReconcileStyles(*rootless, {kShadedQuote}).value().empty());
}

// A package without a style sheet gets one, declared in the package, once
// there is a style to install; the installed style can then be applied.
TEST(EnsureStyles, CreatesAndDeclaresTheStyleSheetAPackageLacks) {
  // No style sheet is passed, so the package starts without one.
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  EXPECT_TRUE(EnsureStyles(*d, {}).value().empty());
  EXPECT_EQ(wdoc(*d).parsedPart("word/styles.xml"), nullptr);  // nothing to install, nothing made

  auto added = EnsureStyles(*d, {kShadedQuote});
  ASSERT_TRUE(added.ok()) << added.error().message();
  EXPECT_EQ(*added, std::vector<std::string>{"HS-Quote"});
  // Applying the style shows that the new sheet is found in the open document, not just present as
  // text.
  auto applied = ApplyStyleChanges(*d, {{0, "HS-Quote", ""}}, {"Ed", {}});
  ASSERT_TRUE(applied.ok()) << applied.error().message();

  const std::string styles = testdoc::PartXML(*d, "word/styles.xml").value_or("<missing>");
  // The style follows the root's start tag directly: a created sheet begins with no styles of its
  // own.
  EXPECT_TRUE(styles.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:styles xmlns:w=\"" +
                                 kNS + "\"><w:style w:type=\"paragraph\" w:styleId=\"HS-Quote\">"))
      << styles;
  // A package part needs a content type, and the main part needs a relationship to it, or a reader
  // would not find the sheet.
  EXPECT_NE(testdoc::PartXML(*d, "[Content_Types].xml").value_or("")
                .find("<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"),
            std::string::npos);
  const std::string rels = testdoc::PartXML(*d, "word/_rels/document.xml.rels").value_or("");
  // The target is relative to the folder of word/document.xml, so "styles.xml" means
  // word/styles.xml.
  EXPECT_NE(rels.find("Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                      "Target=\"styles.xml\"/>"),
            std::string::npos)
      << rels;
  EXPECT_EQ(testdoc::SchemaOrderFault(styles), "");
}

TEST(ReconcileStyles, RewritesTheDefinitionInForceInSchemaOrder) {
  // A list style with keepNext and numbering, with children after its
  // properties, defined twice: the first definition is the one in force
  // (Word applies it, and the numbering writers look it up), so it gets
  // the house look and the later one is left alone.
  auto d = withStyles(
      R"(<w:style w:type="paragraph" w:styleId="HS-List"><w:name w:val="HS List"/><w:next w:val="Normal"/>)"
      R"(<w:qFormat/><w:pPr><w:numPr><w:numId w:val="4"/></w:numPr><w:jc w:val="left"/></w:pPr>)"
      R"(<w:rPr><w:b/></w:rPr><w:tblPr/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="HS-List"><w:name w:val="Later"/></w:style>)");
  ASSERT_TRUE(d);
  // Sets neither Justify nor Bold, so the old w:jc and w:b have to disappear while w:numPr stays.
  const StyleDefinition list{.ID = "HS-List", .Name = "HS List", .BasedOn = "HS-Body", .Size = 20, .SpaceAfter = 60,
                             .KeepNext = true};
  // The repeated definition must not put the id in the result twice.
  auto changed = ReconcileStyles(*d, {list, list});
  ASSERT_TRUE(changed.ok()) << changed.error().message();
  EXPECT_EQ(*changed, std::vector<std::string>{"HS-List"});
  const std::string xml = stylesXML(*d);
  EXPECT_NE(xml.find(R"(<w:style w:type="paragraph" w:styleId="HS-List"><w:name w:val="Later"/></w:style>)"),
            std::string::npos);
  // The new w:basedOn lands between name and next, the kept w:numPr between keepNext and spacing,
  // and w:tblPr still follows the run properties.
  EXPECT_NE(xml.find(R"(<w:name w:val="HS List"/><w:basedOn w:val="HS-Body"/><w:next w:val="Normal"/><w:qFormat/>)"
                     R"(<w:pPr><w:keepNext/><w:numPr><w:numId w:val="4"/></w:numPr><w:spacing w:after="60"/></w:pPr>)"
                     R"(<w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr><w:tblPr/></w:style>)"),
            std::string::npos)
      << xml;
  EXPECT_EQ(testdoc::SchemaOrderFault(xml), "");
  // Now it matches: nothing more to do.
  EXPECT_TRUE(ReconcileStyles(*d, {list}).value().empty());
}

TEST(ReconcileStyles, AStyleJustInstalledMatchesAndAttributeOrderCounts) {
  // Has the same values as the definition below, 60 before and 120 after, but with the two
  // attributes the other way round.
  auto d = withStyles(R"(<w:style w:type="paragraph" w:styleId="A"><w:name w:val="A"/><w:pPr>)"
                      R"(<w:spacing w:after="120" w:before="60"/></w:pPr></w:style>)");
  ASSERT_TRUE(d);
  const StyleDefinition a{.ID = "A", .Name = "A", .SpaceBefore = 60, .SpaceAfter = 120};
  // Installed and compared styles both come from buildStyleElement, so HS-Quote must match at
  // once.
  ASSERT_TRUE(EnsureStyles(*d, {kShadedQuote}).ok());
  // Only A is reported, for its attribute order alone. The rewrite puts w:before first, so the
  // second run finds no difference.
  EXPECT_EQ(ReconcileStyles(*d, {kShadedQuote, a}).value(), std::vector<std::string>{"A"});
  EXPECT_EQ(ReconcileStyles(*d, {kShadedQuote, a}).value(), std::vector<std::string>{});
  // A character style with a house id is not turned into a paragraph style.
  auto e = withStyles(R"(<w:style w:type="character" w:styleId="A"/>)");
  EXPECT_TRUE(ReconcileStyles(*e, {a}).value().empty());
}

TEST(HouseStyles, AStyleSheetWithItsOwnPrefixIsWrittenWithIt) {
  const std::string sheet = testdoc::kDecl + "<s:styles xmlns:s=\"" + kNS +
                            "\"><s:style s:type=\"paragraph\" s:styleId=\"A\"><s:name s:val=\"A\"/></s:style>"
                            "<s:style s:type=\"character\" s:styleId=\"C\"/></s:styles>";
  auto d = testdoc::OpenBody("<w:p/>", {{"word/styles.xml", sheet}});
  ASSERT_TRUE(d);
  // The clash is seen only if type and id are read through the sheet's own prefix.
  EXPECT_EQ(EnsureStyles(*d, {{.ID = "C", .Name = "C"}}).error().message(),
            "style \"C\" cannot be installed: this document already uses the id for a character style");
  EXPECT_EQ(EnsureStyles(*d, {kShadedQuote, {.ID = "A", .Name = "A"}}).value(), std::vector<std::string>{"HS-Quote"});
  // The bold flag gives A a run property it lacks, so the rewriting path is tested with this
  // prefix as well.
  EXPECT_EQ(ReconcileStyles(*d, {{.ID = "A", .Name = "A", .Bold = true}}).value(), std::vector<std::string>{"A"});
  const std::string xml = stylesXML(*d);
  // Neither the sheet nor the namespace name contains "w:", so a hit would mean a prefix fixed in
  // the code.
  EXPECT_EQ(xml.find("w:"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<s:style s:type=\"paragraph\" s:styleId=\"HS-Quote\"><s:name s:val=\"HS Quote\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<s:rPr><s:b/></s:rPr>"), std::string::npos);
  EXPECT_EQ(testdoc::SchemaOrderFault(xml, "s"), "");

  // A sheet binding the namespace only as its default gets the prefix declared.
  auto e = testdoc::OpenBody("<w:p/>", {{"word/styles.xml", testdoc::kDecl + "<styles xmlns=\"" + kNS + "\"/>"}});
  ASSERT_TRUE(e);
  ASSERT_TRUE(EnsureStyles(*e, {kShadedQuote}).ok());
  // The default declaration stays and xmlns:w is added after it; without that, the new w:style
  // would have an unbound prefix.
  EXPECT_NE(stylesXML(*e).find("<styles xmlns=\"" + kNS + "\" xmlns:w=\"" + kNS + "\"><w:style"), std::string::npos);
}

TEST(HouseStyles, StylesInstalledInAPrefixedSheetCanBeApplied) {
  // The sheet uses s while the document body uses w, so each part has to be read with its own
  // prefix.
  const std::string sheet = testdoc::kDecl + "<s:styles xmlns:s=\"" + kNS +
                            "\"><s:style s:type=\"paragraph\" s:styleId=\"Normal\"><s:name s:val=\"Normal\"/>"
                            "</s:style><s:style s:type=\"character\" s:styleId=\"C\"/></s:styles>";
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>x</w:t></w:r></w:p>", {{"word/styles.xml", sheet}});
  ASSERT_TRUE(d);
  ASSERT_TRUE(EnsureStyles(*d, {kShadedQuote}).ok());
  auto defs = StyleDefs(*d);
  ASSERT_TRUE(defs.ok());
  // Normal and the installed HS-Quote.
  ASSERT_EQ(defs->size(), 2u);  // the character style is not a paragraph style
  EXPECT_EQ(defs->at("Normal").Name, "Normal");
  EXPECT_EQ(defs->at("HS-Quote").Name, "HS Quote");
  EXPECT_EQ(defs->at("HS-Quote").BasedOn, "Normal");
  // Paragraph 0 is the only one in the body.
  auto skipped = ApplyStyleChanges(*d, {{.Pid = 0, .StyleID = "HS-Quote"}}, {"Ed", {}});
  ASSERT_TRUE(skipped.ok()) << skipped.error().message();
  // Read back from the paragraph itself, so a change that was skipped without an error would fail
  // here.
  EXPECT_EQ(d->BodyParagraphs()[0].Style, "HS-Quote");
}

}  // namespace
}  // namespace docx

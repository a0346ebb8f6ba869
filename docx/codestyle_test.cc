/*
 * Exercises EnsureCodeCharacterStyle on small packages, checking both the style id it returns and
 * the exact text of the style sheet afterwards. Cases build a document through testdoc, make the
 * call, then read the parsed sheet back through stylesXML, so an unwanted edit shows as well as a
 * missing one. Two tests also save the document and open it again, to check what reaches the
 * stored package. The last test covers sheets that cannot be used.
 */
#include "docx/codestyle.h"

#include <gtest/gtest.h>

#include <string>

#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/testing.h"
#include "docx/xml.h"

namespace docx {
namespace {

// Compared as text, so attribute order and the absence of white space matter. It is bound to the
// "w" prefix; a test using another prefix has to spell out its own expectation.
const std::string kAdded =
    R"(<w:style w:type="character" w:styleId="CodeChar"><w:name w:val="Code Char"/><w:rPr>)"
    R"(<w:rFonts w:ascii="Consolas" w:hAnsi="Consolas" w:cs="Consolas"/></w:rPr></w:style>)";

// The style sheet's root as it now stands, "<none>" when it was never read.
std::string stylesXML(Document& d) {
  xml::Tree* t = wdoc(d).parsedPart("word/styles.xml");
  if (!t) return "<none>";
  auto s = xml::Serialize(*t);
  // A serialisation error becomes the returned text, so the caller's comparison fails and prints
  // the reason.
  return s.ok() ? *s : s.error().message();
}

// A style qualifies by its id, ignoring case, or by a monospace face in w:ascii or w:hAnsi; w:cs
// alone does not count, as the Georgia case shows. The style element may have another prefix, but
// its type attribute may not. Sheet order decides: "Verbatim" wins although "CodeChar" itself
// comes later.
TEST(EnsureCodeCharacterStyle, FindsAnExistingStyleOrAddsCodeChar) {
  struct Case {
    const char* name;
    std::string styles;
    std::string want;
    bool added;  // CodeChar appended as the root's last child
  } cases[] = {
      {"an id reading as code", R"(<w:style w:type="character" w:styleId="InlineCODE"/>)", "InlineCODE", false},
      {"an id reading as source, lower case", R"(<w:style w:type="character" w:styleId="sourcetext"/>)",
       "sourcetext", false},
      {"a monospace face in w:ascii",
       R"(<w:style w:type="character" w:styleId="Typed"><w:rPr><w:rFonts w:ascii="Courier New"/></w:rPr></w:style>)",
       "Typed", false},
      {"a monospace face in w:hAnsi",
       R"(<w:style w:type="character" w:styleId="Typed"><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Menlo"/></w:rPr>)"
       R"(</w:style>)",
       "Typed", false},
      {"the first that qualifies, in the sheet's order",
       R"(<w:style w:type="character" w:styleId="Strong"/><w:style w:type="character" w:styleId="Verbatim"/>)"
       R"(<w:style w:type="character" w:styleId="CodeChar"/>)",
       "Verbatim", false},
      {"a style element under another prefix",
       R"(<s:style xmlns:s="urn:s" w:type="character" w:styleId="Listing"/>)", "Listing", false},
      {"a paragraph style named Code is not taken",
       R"(<w:style w:type="paragraph" w:styleId="Code"><w:name w:val="Code"/><w:rPr><w:rFonts w:ascii="Consolas"/>)"
       R"(</w:rPr></w:style>)",
       "CodeChar", true},
      {"nor a style without a type", R"(<w:style w:styleId="SourceCode"/>)", "CodeChar", true},
      {"nor a type of another prefix", R"(<w:style x:type="character" w:styleId="SourceCode"/>)", "CodeChar", true},
      {"nor one without an id", R"(<w:style w:type="character"><w:name w:val="Code"/></w:style>)", "CodeChar", true},
      {"nor a proportional face",
       R"(<w:style w:type="character" w:styleId="Emphasis"><w:rPr><w:rFonts w:ascii="Georgia" w:cs="Consolas"/>)"
       R"(</w:rPr></w:style>)",
       "CodeChar", true},
      {"an empty sheet", "", "CodeChar", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own document, because the call may change the sheet.
    auto d = testdoc::OpenBody("<w:p/>", {{"word/styles.xml", testdoc::StylesPart(c.styles)}});
    ASSERT_TRUE(d);
    auto id = EnsureCodeCharacterStyle(*d);
    ASSERT_TRUE(id.ok()) << id.error().message();
    EXPECT_EQ(*id, c.want);
    // When nothing is added, this is the input sheet itself, so finding a style must leave the
    // sheet unchanged.
    const std::string want = testdoc::StylesPart(c.styles + (c.added ? kAdded : ""));
    EXPECT_EQ(stylesXML(*d), want);
  }
}

TEST(EnsureCodeCharacterStyle, AddsOnceAndIsSaved) {
  auto d = testdoc::OpenBody("<w:p/>", {{"word/styles.xml", testdoc::StylesPart("")}});
  ASSERT_TRUE(d);
  EXPECT_EQ(EnsureCodeCharacterStyle(*d).value(), "CodeChar");
  // The second call must find the style the first one added, since its id reads as code.
  EXPECT_EQ(EnsureCodeCharacterStyle(*d).value(), "CodeChar");
  const std::string sheet = stylesXML(*d);
  // The two searches agree only if the id occurs no more than once. The style's display name,
  // "Code Char", has a space and so is not counted.
  EXPECT_EQ(sheet.find("CodeChar"), sheet.rfind("CodeChar")) << sheet;

  const std::string path = testdoc::TempPath("code.docx");
  ASSERT_TRUE(d->Save(path).ok());
  auto again = Open(path);
  ASSERT_TRUE(again.ok()) << again.error().message();
  EXPECT_EQ(EnsureCodeCharacterStyle(**again).value(), "CodeChar");
  // Equality covers both the round trip through the file and the call just made, which must not
  // append a second style.
  EXPECT_EQ(stylesXML(**again), sheet);
}

// Names are the main document's: a document binding the main namespace to
// "x" gets an x:style.
TEST(EnsureCodeCharacterStyle, MainDocumentPrefix) {
  const std::string ns(xml::kMainNamespace);
  auto d = testdoc::OpenBody(
      "<x:p/>",
      {{"word/styles.xml", "<x:styles xmlns:x=\"" + ns + "\"><x:style x:type=\"character\" x:styleId=\"Strong\"/>"
                           "</x:styles>"}},
      "x");
  ASSERT_TRUE(d);
  EXPECT_EQ(EnsureCodeCharacterStyle(*d).value(), "CodeChar");
  // The existing style stays first, and the new one takes "x" on its elements and attributes
  // alike.
  EXPECT_EQ(stylesXML(*d),
            "<x:styles xmlns:x=\"" + ns +
                R"("><x:style x:type="character" x:styleId="Strong"/><x:style x:type="character" x:styleId="CodeChar">)"
                R"(<x:name x:val="Code Char"/><x:rPr><x:rFonts x:ascii="Consolas" x:hAnsi="Consolas" x:cs="Consolas"/>)"
                R"(</x:rPr></x:style></x:styles>)");
}

// A package without a style sheet gets one, declared beside its main part,
// and the code style in it.
TEST(EnsureCodeCharacterStyle, CreatesAMissingStyleSheet) {
  auto d = testdoc::OpenBody("<w:p/>");
  ASSERT_TRUE(d);
  EXPECT_EQ(EnsureCodeCharacterStyle(*d).value(), "CodeChar");
  // The last character of kDecl is cut because the created sheet's root follows its declaration
  // directly.
  EXPECT_EQ(stylesXML(*d), testdoc::kDecl.substr(0, testdoc::kDecl.size() - 1) + "<w:styles xmlns:w=\"" + std::string(xml::kMainNamespace) + "\">" + kAdded + "</w:styles>");

  const std::string path = testdoc::TempPath("code-nosheet.docx");
  ASSERT_TRUE(d->Save(path).ok());
  auto again = Open(path);
  ASSERT_TRUE(again.ok()) << again.error().message();
  const std::string* types = testdoc::StoredPart(**again, "[Content_Types].xml");
  const std::string* rels = testdoc::StoredPart(**again, "word/_rels/document.xml.rels");
  // Both pointers are checked before the searches below dereference them.
  ASSERT_TRUE(types && rels);
  EXPECT_NE(types->find("PartName=\"/word/styles.xml\""), std::string::npos) << *types;
  // The target is relative to the main part's folder, whereas the content type entry names the
  // part from the package root.
  EXPECT_NE(rels->find("relationships/styles\" Target=\"styles.xml\""), std::string::npos) << *rels;
  EXPECT_EQ(EnsureCodeCharacterStyle(**again).value(), "CodeChar");
}

TEST(EnsureCodeCharacterStyle, NoUsableStyleSheet) {
  const std::string kNoSheet = "this document has no word/styles.xml, so a character style cannot be installed";
  // Well-formed enough to open, but with no root element to hold a style.
  const std::string rootlessXML = "<?xml version=\"1.0\"?><!-- none -->";
  auto rootless = testdoc::OpenBody("<w:p/>", {{"word/styles.xml", rootlessXML}});
  ASSERT_TRUE(rootless);
  auto id = EnsureCodeCharacterStyle(*rootless);
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error().message(), kNoSheet);
  // The refused call must leave the sheet as it was.
  EXPECT_EQ(stylesXML(*rootless), rootlessXML);

  // A sheet that does not parse stops Open, before any writer meets it.
  auto broken = openBytes(
      testdoc::Package(testdoc::MainPart("<w:p/>"), {{"word/styles.xml", "<w:styles><w:style></w:styles>"}}),
      "in.docx");
  ASSERT_FALSE(broken.ok());
  // Searching from position 0 tests for a prefix, leaving the parser's own detail free to vary.
  EXPECT_EQ(broken.error().message().rfind("parsing word/styles.xml: ", 0), 0u) << broken.error().message();
}

}  // namespace
}  // namespace docx

/*
 * Checks the paragraph-style catalogue, the shared style-sheet tree and the per-paragraph facts
 * against small documents put together from XML strings. The helpers build a sheet, a paragraph or
 * a run; a test opens a document from these and compares what the readers return. Where a case
 * table is joined into one body, case i becomes paragraph i, so the table order is also the order
 * of the paragraphs and facts. Registering or editing a part's tree changes what later calls on
 * the same document see, so the steps in the tests that do this can't be reordered.
 */
#include "docx/styles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/file.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "docx/zip.h"
#include "docx/internal/document.h"
#include "docx/internal/styles.h"

namespace docx {
namespace {

using testdoc::Part;

// Names the part as the readers look it up; `inner` becomes the content of the sheet's root, so it
// holds whole w:style or w:docDefaults elements.
Part styles(const std::string& inner) { return {"word/styles.xml", testdoc::StylesPart(inner)}; }

// An empty `pPr` leaves the w:pPr element out altogether instead of writing an empty one. Both
// strings go in as raw markup, so w:pPr children and whole runs can be passed.
std::string para(const std::string& pPr, const std::string& runs) {
  return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + runs + "</w:p>";
}

// `text` is not escaped, so a case must not hold a bare & or <. The xml:space attribute marks the
// blanks in it as content, which matters for the cases made of blanks alone.
std::string run(const std::string& rPr, const std::string& text) {
  return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}

// A failed read is recorded but does not stop the test, and yields an empty vector: an index into
// the result is valid only when the read succeeded.
std::vector<ParagraphFacts> facts(Document& d) {
  auto f = Facts(d);
  EXPECT_TRUE(f.ok()) << f.error().message();
  return f.ok() ? std::move(f).value() : std::vector<ParagraphFacts>{};
}

// The bytes Save writes for one part.
std::string savedPart(const Document& d, const std::string& name) {
  const std::string path = testdoc::TempPath("docx_styles_test_out.docx");
  base::Error err = d.Save(path);
  EXPECT_TRUE(err.ok()) << err.message();
  std::string bytes = base::ReadFile(path).value();
  const auto dir = zip::ReadDirectory(bytes);
  for (const zip::Entry& e : dir.value()) {
    if (e.header.name == name) return zip::Extract(bytes, e).value();
  }
  // A marker instead of an empty string, so that an absent part can't be taken for one saved with
  // no content.
  return "<missing>";
}

// One sheet with an element for each filter in StyleDefs: the type, the id, the prefix and the
// repeated id.
TEST(StyleDefs, Catalogue) {
  auto d = testdoc::OpenBody("<w:p/>", {styles(
      "<w:docDefaults/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:basedOn w:val=\"Normal\"/></w:style>"
      "<w:style w:styleId=\"NoType\"><w:name w:val=\"\"/><w:basedOn/></w:style>"  // no type: a paragraph style
      "<w:style w:type=\"\" w:styleId=\"EmptyType\"/>"
      "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"Grid\"/>"
      "<w:style w:type=\"numbering\" w:styleId=\"Outline\"/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"\"><w:name w:val=\"No id\"/></w:style>"
      "<w:style w:type=\"Paragraph\" w:styleId=\"CaseCounts\"/>"
      "<x:style w:type=\"paragraph\" w:styleId=\"OtherPrefix\" xmlns:x=\"urn:x\"/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"Later\"/></w:style>")});
  ASSERT_TRUE(d);
  auto defs = StyleDefs(*d);
  ASSERT_TRUE(defs.ok()) << defs.error().message();
  // The whole map is compared, so an element wrongly let in fails the test too. "Paragraph" is
  // left out because the type is matched by exact case. The second Heading1 replaces the whole
  // entry: its BasedOn is empty, not the "Normal" of the first. NoType's empty w:name falls back
  // to the id, and its w:basedOn without a w:val reads as empty.
  EXPECT_EQ(*defs, (std::map<std::string, StyleDef>{
                       {"Heading1", {"Heading1", "Later", ""}},  // the later element replaces the earlier
                       {"NoType", {"NoType", "NoType", ""}},
                       {"EmptyType", {"EmptyType", "EmptyType", ""}},
                   }));
}

// Elements are matched by the prefix the sheet's root gives, here m, and the catalogue follows
// edits to the registered tree.
TEST(StyleDefs, OtherMainPrefixAndLiveTree) {
  const std::string ns(xml::kMainNamespace);
  // The last argument makes m the main document's prefix as well, so that the paragraph's m:pStyle
  // is read. The w:style in the sheet is a decoy: under an m root it must not be taken for a
  // style.
  auto d = testdoc::OpenBody(
      "<m:p><m:pPr><m:pStyle m:val=\"Body\"/></m:pPr></m:p>",
      {{"word/styles.xml", "<m:styles xmlns:m=\"" + ns + "\"><m:style m:styleId=\"Body\"><m:name m:val=\"Body Text\"/>"
                           "<m:basedOn m:val=\"Normal\"/></m:style><w:style w:styleId=\"W\"/></m:styles>"}},
      "m");
  ASSERT_TRUE(d);
  auto defs = StyleDefs(*d);
  ASSERT_TRUE(defs.ok());
  EXPECT_EQ(*defs, (std::map<std::string, StyleDef>{{"Body", {"Body", "Body Text", "Normal"}}}));

  // The catalogue is built afresh from the registered tree on each call.
  auto tree = stylesDoc(*d);
  ASSERT_TRUE(tree.ok());
  // The edit goes straight into the tree that stylesDoc handed out. pugixml knows nothing of
  // namespaces, so the prefix is written out in the name.
  pugi::xml_node added = (*tree)->Root().append_child("m:style");
  // An id is enough for an entry: without a type the element counts as a paragraph style.
  added.append_attribute("m:styleId") = "Added";
  EXPECT_EQ(StyleDefs(*d)->count("Added"), 1u);
  EXPECT_EQ(facts(*d).at(0).StyleName, "Body Text");
}

TEST(StylesDoc, RegisteredOnceAndSaved) {
  // The style is written with a separate end tag on purpose. Serialising the tree turns it into
  // the short form, so the search in the saved bytes at the end succeeds only if the part was
  // written from the tree and not copied.
  auto d = testdoc::OpenBody("<w:p/>", {styles("<w:style w:styleId=\"A\"></w:style>")});
  ASSERT_TRUE(d);
  // Opening has parsed the sheet already to find the code styles, but that tree is not registered
  // until stylesDoc asks for it.
  EXPECT_EQ(wdoc(*d).parsedPart("word/styles.xml"), nullptr);
  auto first = stylesDoc(*d);
  ASSERT_TRUE(first.ok());
  ASSERT_NE(*first, nullptr);
  // The second call finds the registered tree and returns the same pointer. Two trees for one part
  // would let an edit in one be lost to readers of the other.
  EXPECT_EQ(stylesDoc(*d).value(), *first);
  EXPECT_EQ(wdoc(*d).parsedPart("word/styles.xml"), *first);
  EXPECT_EQ(wdoc(*d).editPart("word/styles.xml").value(), *first);
  // Only read, yet written back re-serialised.
  EXPECT_NE(savedPart(*d, "word/styles.xml").find("<w:style w:styleId=\"A\"/>"), std::string::npos);
}

TEST(StylesDoc, MissingRootlessAndBrokenParts) {
  auto none = testdoc::OpenBody("<w:p><w:pPr><w:pStyle w:val=\"X\"/></w:pPr><w:r><w:t>Hi</w:t></w:r></w:p>");
  ASSERT_TRUE(none);
  // No sheet is a success holding a null pointer, not an error, so callers have to test both.
  EXPECT_EQ(stylesDoc(*none).value(), nullptr);
  EXPECT_TRUE(StyleDefs(*none)->empty());
  auto f = facts(*none);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].Style, "X");
  // The id stays in Style even when nothing defines it; only the name needs the catalogue.
  EXPECT_EQ(f[0].StyleName, "");
  EXPECT_EQ(f[0].Text, "Hi");
  // Reading the catalogue and the facts must not bring a sheet into being; that is left to
  // createStylesDoc.
  EXPECT_EQ(wdoc(*none).parsedPart("word/styles.xml"), nullptr);

  // A part without a root element is registered all the same and reads as
  // an empty catalogue (editPart would refuse it).
  auto rootless = testdoc::OpenBody("<w:p/>", {{"word/styles.xml", "<?xml version=\"1.0\"?><!-- none -->"}});
  ASSERT_TRUE(rootless);
  auto tree = stylesDoc(*rootless);
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  ASSERT_NE(*tree, nullptr);
  EXPECT_EQ(wdoc(*rootless).parsedPart("word/styles.xml"), *tree);
  EXPECT_TRUE(StyleDefs(*rootless)->empty());
  EXPECT_EQ(facts(*rootless).size(), 1u);

  // A sheet that does not parse stops Open itself, so no reader of the
  // styles meets it.
  auto bad = openBytes(
      testdoc::Package(testdoc::MainPart("<w:p/>"), {{"word/styles.xml", "<w:styles><w:style></w:styles>"}}),
      "in.docx");
  ASSERT_FALSE(bad.ok());
  // rfind from position 0 is a test for the prefix only, which leaves the parser's own wording
  // after it free to change.
  EXPECT_EQ(bad.error().message().rfind("parsing word/styles.xml: ", 0), 0u) << bad.error().message();
}

// Each paragraph of the body isolates one way in which a style name, a list mark or a picture is
// found or passed over.
TEST(Facts, StyleNamesListsAndDrawings) {
  const std::string body =
      para("<w:pStyle w:val=\"Quote\"/>", run("", "A quote")) +           // 0: a paragraph style
      para("<w:pStyle w:val=\"Strong\"/>", run("", "b")) +                // 1: a character style's id
      para("<w:pStyle w:val=\"Missing\"/>", run("", "c")) +               // 2: no such style
      para("<w:pStyle w:val=\"ListBullet\"/>", run("", "d")) +            // 3: numbered only through its style
      para("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>", run("", "e")) +  // 4
      para("", "<w:del w:id=\"1\"><w:r><w:drawing/></w:r></w:del>") +     // 5: a picture in a deletion
      para("", "<w:r><w:pict/></w:r>") +                                  // 6
      para("", run("", "Plain")) +                                        // 7
      para("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"0\"/></w:numPr>", run("", "f"));  // 8: numbering off
  // Strong is a character style and Missing is not defined at all; both must end without a
  // StyleName. ListBullet has no w:name, so its name is its id, and its w:numPr sits in the style
  // and not in the paragraph.
  auto d = testdoc::OpenBody(
      body, {styles("<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Block Quote\"/></w:style>"
                    "<w:style w:type=\"character\" w:styleId=\"Strong\"/>"
                    "<w:style w:styleId=\"ListBullet\"><w:pPr><w:numPr><w:numId w:val=\"1\"/>"
                    "</w:numPr></w:pPr></w:style>")});
  ASSERT_TRUE(d);
  auto f = facts(*d);
  ASSERT_EQ(f.size(), 9u);
  for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].Pid, int64_t(i));
  EXPECT_EQ(f[0].StyleName, "Block Quote");
  EXPECT_EQ(f[0].Text, "A quote");
  EXPECT_EQ(f[1].StyleName, "");
  EXPECT_EQ(f[2].StyleName, "");
  EXPECT_EQ(f[3].StyleName, "ListBullet");
  EXPECT_FALSE(f[3].Bulleted);
  EXPECT_TRUE(f[4].Bulleted);
  EXPECT_TRUE(f[5].HasDrawing);
  // A picture inside a deletion still sets HasDrawing but adds nothing to the text, whereas a live
  // one shows up there as U+FFFC (see OptionsSpareWork).
  EXPECT_EQ(f[5].Text, "");
  EXPECT_TRUE(f[6].HasDrawing);
  // The values follow the order of the fields in ParagraphFacts, the five flags being Numbered,
  // Bulleted, Monospaced, HasDrawing and Shaded. Table is left to its default 0, outside tables. A
  // field added before Table shifts this list.
  EXPECT_EQ(f[7], (ParagraphFacts{7, "", "", "Plain", false, false, false, false, false}));
  // With numId 0 the whole list branch in Facts is skipped, so neither flag is set although the
  // w:numPr is there.
  EXPECT_FALSE(f[8].Bulleted);
  EXPECT_FALSE(f[8].Numbered);
}

// A list in the options counts only when it has one entry per paragraph; here first three entries
// for three paragraphs, then one.
TEST(Facts, OptionsSpareWork) {
  const std::string mono = "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/>";
  const std::string body = para("", "<w:r><w:drawing/></w:r>" + run(mono, "x")) +
                           para("", run(mono, "y")) + para("", run("", "z"));
  auto d = testdoc::OpenBody(body);
  ASSERT_TRUE(d);
  FactsOptions opts;
  opts.Texts = {"given 0", "given 1", "given 2"};
  opts.Walk = {false, true, false};
  // Facts takes the options by value and moves the texts out of its own copy, so `opts` is still
  // whole for the second call.
  auto f = Facts(*d, opts);
  ASSERT_TRUE(f.ok()) << f.error().message();
  ASSERT_EQ(f->size(), 3u);
  EXPECT_EQ((*f)[0].Text, "given 0");
  EXPECT_FALSE((*f)[0].HasDrawing);  // not walked
  // The run is in Courier New, but the flag of this paragraph is false, so only its style could
  // make it monospaced, and the document has no sheet.
  EXPECT_FALSE((*f)[0].Monospaced);
  EXPECT_TRUE((*f)[1].Monospaced);
  // Lists of another length are ignored: the texts are built and every
  // paragraph is walked.
  opts.Texts = {"one"};
  opts.Walk = {false};
  f = Facts(*d, opts);
  ASSERT_TRUE(f.ok());
  // The views are built this time: U+FFFC stands for the drawing, followed by the text of the run.
  EXPECT_EQ((*f)[0].Text, "\uFFFCx");
  EXPECT_TRUE((*f)[0].HasDrawing);
  EXPECT_TRUE((*f)[0].Monospaced);
}

// Follows w:numPr through instance, definition, override and style link to a level's format, and
// checks that Bulleted does not depend on what is found there.
TEST(Facts, NumberedOrBulleted) {
  // The numbering part binds the main namespace to n while the document uses w, so the formats are
  // found only if that part's own prefix is used.
  const std::string ns(xml::kMainNamespace);
  // Instance 1: decimal at level 0, bullets at level 1. Instance 2: level 0
  // overridden to bullets. Instance 3: links to the numbering style
  // "OutlineList", whose own instance 4 numbers in upper Roman. Instance 5:
  // a level without a format (decimal). Instance 6: the level names "none".
  // Instance 7: a style link that loops back to itself.
  const std::string numbering =
      "<n:numbering xmlns:n=\"" + ns + "\">"
      "<n:abstractNum n:abstractNumId=\"10\"><n:lvl n:ilvl=\"0\"><n:numFmt n:val=\"decimal\"/></n:lvl>"
      "<n:lvl n:ilvl=\"1\"><n:numFmt n:val=\"bullet\"/></n:lvl></n:abstractNum>"
      "<n:abstractNum n:abstractNumId=\"11\"><n:numStyleLink n:val=\"OutlineList\"/></n:abstractNum>"
      "<n:abstractNum n:abstractNumId=\"12\"><n:styleLink n:val=\"OutlineList\"/>"
      "<n:lvl n:ilvl=\"0\"><n:numFmt n:val=\"upperRoman\"/></n:lvl></n:abstractNum>"
      "<n:abstractNum n:abstractNumId=\"13\"><n:lvl n:ilvl=\"0\"/></n:abstractNum>"
      "<n:abstractNum n:abstractNumId=\"14\"><n:lvl n:ilvl=\"0\"><n:numFmt n:val=\"none\"/></n:lvl></n:abstractNum>"
      "<n:abstractNum n:abstractNumId=\"15\"><n:numStyleLink n:val=\"Loop\"/></n:abstractNum>"
      "<n:num n:numId=\"1\"><n:abstractNumId n:val=\"10\"/></n:num>"
      "<n:num n:numId=\"2\"><n:abstractNumId n:val=\"10\"/><n:lvlOverride n:ilvl=\"0\"><n:lvl n:ilvl=\"0\">"
      "<n:numFmt n:val=\"bullet\"/></n:lvl></n:lvlOverride></n:num>"
      "<n:num n:numId=\"3\"><n:abstractNumId n:val=\"11\"/></n:num>"
      "<n:num n:numId=\"4\"><n:abstractNumId n:val=\"12\"/></n:num>"
      "<n:num n:numId=\"5\"><n:abstractNumId n:val=\"13\"/></n:num>"
      "<n:num n:numId=\"6\"><n:abstractNumId n:val=\"14\"/></n:num>"
      "<n:num n:numId=\"7\"><n:abstractNumId n:val=\"15\"/></n:num>"
      "</n:numbering>";
  // An empty `ilvl` leaves the element out, which must read as level 0: the case {"1", ""} expects
  // the decimal format of level 0, not the bullet of level 1.
  auto numPr = [](const std::string& numId, const std::string& ilvl) {
    return "<w:numPr>" + (ilvl.empty() ? "" : "<w:ilvl w:val=\"" + ilvl + "\"/>") + "<w:numId w:val=\"" + numId +
           "\"/></w:numPr>";
  };
  struct Case {
    std::string numId, ilvl;
    bool numbered;
  };
  // Instance 3 leads to definition 11, which has no levels, only the link to OutlineList; that
  // style's numId 4 leads to definition 12 and upperRoman, hence numbered. Instance 7 leads
  // through Loop back to 7, and the lookup must end there without a format. Instance 99 does not
  // exist, so its paragraph is bulleted but not numbered.
  const Case cases[] = {
      {"1", "0", true},  {"1", "", true},    {"1", "1", false}, {"1", "5", false},  // no such level: cannot tell
      {"2", "0", false}, {"3", "0", true},   {"5", "0", true},  {"6", "0", false},
      {"7", "0", false}, {"99", "0", false}, {"0", "0", false},
  };
  std::string body;
  for (const Case& c : cases) body += para(numPr(c.numId, c.ilvl), run("", "item"));
  // The linked styles are of type numbering, so the paragraph catalogue leaves them out; the
  // lookup of formats has to find them in the sheet by itself.
  const Part sheet = styles(
      "<w:style w:type=\"numbering\" w:styleId=\"OutlineList\"><w:pPr><w:numPr><w:numId w:val=\"4\"/></w:numPr>"
      "</w:pPr></w:style><w:style w:type=\"numbering\" w:styleId=\"Loop\"><w:pPr><w:numPr><w:numId w:val=\"7\"/>"
      "</w:numPr></w:pPr></w:style>");
  auto d = testdoc::OpenBody(body, {sheet, {"word/numbering.xml", numbering}});
  ASSERT_TRUE(d);
  auto f = facts(*d);
  ASSERT_EQ(f.size(), std::size(cases));
  for (size_t i = 0; i < f.size(); ++i) {
    EXPECT_EQ(f[i].Numbered, cases[i].numbered) << "numId " << cases[i].numId << " ilvl " << cases[i].ilvl;
    // Every own w:numPr but numId 0, which switches numbering off.
    EXPECT_EQ(f[i].Bulleted, cases[i].numId != "0") << i;
  }
  // Reading facts leaves the numbering part unregistered.
  EXPECT_EQ(wdoc(*d).parsedPart("word/numbering.xml"), nullptr);

  // Without a numbering part, or with one that does not parse, nothing is
  // numbered.
  for (const std::vector<Part>& extra :
       {std::vector<Part>{sheet}, std::vector<Part>{sheet, {"word/numbering.xml", "<n:numbering>&bad;"}}}) {
    auto e = testdoc::OpenBody(body, extra);
    // This also shows that a broken numbering part does not keep a document from opening, unlike a
    // broken style sheet.
    ASSERT_TRUE(e);
    for (const ParagraphFacts& pf : facts(*e)) EXPECT_FALSE(pf.Numbered) << pf.Pid;
  }
}

// Reads the facts before and after an edit to the numbering tree of one document; the first read
// has to come before editPart registers it.
TEST(Facts, NumberingTreeOfTheRunWins) {
  // A numbering part some writer already registered is the one read.
  const std::string ns(xml::kMainNamespace);
  auto d = testdoc::OpenBody(para("<w:numPr><w:numId w:val=\"1\"/></w:numPr>", run("", "item")),
                             {{"word/numbering.xml",
                               "<w:numbering xmlns:w=\"" + ns + "\"><w:abstractNum w:abstractNumId=\"1\">"
                               "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
                               "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>"}});
  ASSERT_TRUE(d);
  EXPECT_FALSE(facts(*d).at(0).Numbered);
  // From here on the document has a registered tree for the part, and the edit below exists only
  // there, not in the stored bytes.
  xml::Tree* tree = wdoc(*d).editPart("word/numbering.xml").value();
  tree->Root().child("w:abstractNum").child("w:lvl").child("w:numFmt").attribute("w:val") = "decimal";
  // Facts looks the formats up afresh on each call, so the changed level shows at once.
  EXPECT_TRUE(facts(*d).at(0).Numbered);
}

// Covers the run test alone: no paragraph here has a style and the sheet sets no default face, so
// a true flag in the facts can only come from the runs.
TEST(Facts, Monospaced) {
  const std::string consolas = "<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/>";
  struct Case {
    const char* name;
    std::string runs;
    bool want;
  };
  // Runs whose text is blank are skipped, and at least one run must be left: "a" in Consolas
  // beside "  " is monospaced, while blanks alone are not, whatever their face. The deleted run is
  // skipped in the same way, as its w:delText gives no run text. Mono counts as a code style
  // through its Menlo face, and SourceX does not because the sheet lacks it.
  const Case cases[] = {
      {"all Consolas", run(consolas, "int x;") + run(consolas, " y"), true},
      {"Georgia among Consolas",
       run(consolas, "a") + run("<w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/>", "b") + run(consolas, "c"),
       false},
      {"code character style without fonts", run("<w:rStyle w:val=\"VerbatimChar\"/>", "ls -l"), true},
      {"code style id from a monospace face", run("<w:rStyle w:val=\"Mono\"/>", "x"), true},
      {"a code-looking name that is no code style of the document", run("<w:rStyle w:val=\"SourceX\"/>", "x"), false},
      {"hAnsi alone names the face", run("<w:rFonts w:hAnsi=\"Courier New\"/>", "x"), true},
      {"a run without properties", run(consolas, "a") + run("", "b"), false},
      {"a blank run without properties is passed over", run(consolas, "a") + run("", "  "), true},
      {"no text at all", "<w:r><w:tab/></w:r>", false},
      {"only blank runs", run(consolas, " ") + run("", "\t"), false},
      {"a run in a hyperlink counts", run(consolas, "a") + "<w:hyperlink>" + run("", "b") + "</w:hyperlink>", false},
      {"deleted text is no run text",
       run(consolas, "a") + "<w:del w:id=\"1\"><w:r><w:delText>b</w:delText></w:r></w:del>", true},
  };
  std::string body;
  for (const Case& c : cases) body += para("", c.runs);
  auto d = testdoc::OpenBody(
      body, {styles("<w:style w:type=\"character\" w:styleId=\"VerbatimChar\"/>"
                    "<w:style w:type=\"character\" w:styleId=\"Mono\"><w:rPr><w:rFonts w:ascii=\"Menlo\"/></w:rPr>"
                    "</w:style>")});
  ASSERT_TRUE(d);
  const auto& paras = d->BodyParagraphs();
  ASSERT_EQ(paras.size(), std::size(cases));
  auto f = facts(*d);
  for (size_t i = 0; i < paras.size(); ++i) {
    // The direct call starts with an empty cache, while Facts carries one cache through all the
    // paragraphs. The table order makes use of that: SourceX comes right after Mono, so a
    // remembered answer not tied to its style id would wrongly make it true.
    EXPECT_EQ(paragraphIsMonospaced(*d, paras[i]), cases[i].want) << cases[i].name;
    EXPECT_EQ(f[i].Monospaced, cases[i].want) << cases[i].name;
  }
}

// A paragraph style's face, through w:basedOn and then the document
// defaults: what the spacing repair leaves alone (Monospaced) and what
// marks code lines (CodeLines, and so Facts), which a manuscript typed
// wholly in a monospace face has none of.
TEST(Facts, MonospacedByTheStylesFace) {
  // Only c names a face; c2 gets it through w:basedOn. Normal names none and there are no document
  // defaults, so the default style is not monospaced and the face of c stands out as code.
  const std::string sheet =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"c\"><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"c2\"><w:basedOn w:val=\"c\"/></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"chars\"><w:rPr><w:rFonts w:ascii=\"Consolas\"/></w:rPr></w:style>";
  // The face comes from the document defaults: Normal and c name none and fall back to Courier
  // New. As the default style is then monospaced, CodeLines is false for every style. Body names
  // Georgia itself, which ends the search before the defaults are asked.
  const std::string courier =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/></w:rPr>"
      "</w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"c\"><w:basedOn w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:rPr><w:rFonts w:ascii=\"Georgia\"/></w:rPr></w:style>";
  struct Case {
    std::string sheet, style;
    bool monospaced, codeLines;
  } cases[] = {
      {sheet, "c", true, true},
      {sheet, "c2", true, true},
      {sheet, "Normal", false, false},
      {sheet, "", false, false},
      {sheet, "Missing", false, false},
      {sheet, "chars", false, false},  // a character style is no paragraph style
      {courier, "c", true, false},
      {courier, "", true, false},
      {courier, "Missing", true, false},
      {courier, "Body", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style + (c.sheet == sheet ? " in the sheet" : " in the Courier sheet"));
    // The run carries no font of its own, so the walk over the runs finds it not monospaced and a
    // true flag in the facts must come from the style.
    auto d = testdoc::OpenBody(para(c.style.empty() ? "" : "<w:pStyle w:val=\"" + c.style + "\"/>", run("", "x = 1")),
                               {styles(c.sheet)});
    ASSERT_TRUE(d);
    // Read before the facts are, so the sheet is not registered yet and is looked at without
    // registering it.
    const MonospacedStyles mono = MonospacedParagraphStyles(*d);
    EXPECT_EQ(mono.Monospaced(c.style), c.monospaced);
    EXPECT_EQ(mono.CodeLines(c.style), c.codeLines);
    EXPECT_EQ(facts(*d)[0].Monospaced, c.codeLines);
    // The face of a style is read without walking the runs.
    FactsOptions spare;
    // One flag for the one paragraph: the count matches, so the list is honoured and the runs are
    // not walked.
    spare.Walk = {false};
    auto f = Facts(*d, spare);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ((*f)[0].Monospaced, c.codeLines);
  }
}

// A real fill on the paragraph settles the answer; otherwise every run with text needs a real fill
// of its own.
TEST(Facts, Shaded) {
  // The same element serves in w:pPr and in w:rPr, so one helper fills both columns of the table.
  auto shd = [](const std::string& fill) { return "<w:shd w:val=\"clear\" w:fill=\"" + fill + "\"/>"; };
  struct Case {
    const char* name;
    std::string pPr, runs;
    bool want;
  };
  // Fills are compared by exact case, so "FFFFFF" is no fill but "ffffff" is. Unlike the monospace
  // test, this one skips only runs whose text is empty: a run holding a single blank counts, so
  // "a" filled beside " " unfilled is not shaded, while a run with just a tab is passed over.
  const Case cases[] = {
      {"paragraph fill", shd("D9D9D9"), run("", "text"), true},
      {"paragraph fill auto", shd("auto"), run("", "text"), false},
      {"paragraph fill FFFFFF", shd("FFFFFF"), run("", "text"), false},
      {"paragraph fill ffffff is real", shd("ffffff"), run("", "text"), true},
      {"paragraph fill empty", shd(""), run("", "text"), false},
      {"every run filled", "", run(shd("EEEEEE"), "a") + run(shd("CCCCCC"), "b"), true},
      {"one run not filled", "", run(shd("EEEEEE"), "a") + run("", "b"), false},
      {"one run filled auto", "", run(shd("EEEEEE"), "a") + run(shd("auto"), "b"), false},
      {"a single blank with a real fill", "", run(shd("EEEEEE"), " "), true},
      {"a blank run without fill counts", "", run(shd("EEEEEE"), "a") + run("", " "), false},
      {"an empty run is passed over", "", run(shd("EEEEEE"), "a") + "<w:r><w:tab/></w:r>", true},
      {"no runs", "", "", false},
  };
  std::string body;
  for (const Case& c : cases) body += para(c.pPr, c.runs);
  auto d = testdoc::OpenBody(body);
  ASSERT_TRUE(d);
  const auto& paras = d->BodyParagraphs();
  ASSERT_EQ(paras.size(), std::size(cases));
  auto f = facts(*d);
  for (size_t i = 0; i < paras.size(); ++i) {
    // Checked directly and through Facts, whose default options leave the shading test switched
    // on.
    EXPECT_EQ(paragraphIsShaded(*d, paras[i]), cases[i].want) << cases[i].name;
    EXPECT_EQ(f[i].Shaded, cases[i].want) << cases[i].name;
  }
}

}  // namespace
}  // namespace docx

#include "chapter/extract.h"

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/regex.h"
#include "base/utf8.h"

#include "docx/document.h"
#include "docx/testing.h"

namespace chapter {
namespace {

using docx::testdoc::OpenBody;
using docx::testdoc::Part;
using docx::testdoc::StylesPart;
using Spans = std::vector<Span>;

// A paragraph with style id `style` (none when empty) holding `runs`.
std::string Body(const std::string& style, const std::string& runs) {
  std::string p = "<w:p>";
  if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
  return p + runs + "</w:p>";
}

std::string TextRun(const std::string& text, const std::string& rPr = "") {
  return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}

const std::string kMono = "<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/>";
const std::string kDrawing = "<w:r><w:drawing/></w:r>";

// Both extractions of a document; a failure is a test failure.
struct Both {
  Chapter classified;
  Chapter raw;
};

Both ExtractBoth(const std::string& body, const std::vector<Part>& extra = {}) {
  Both b;
  auto d = OpenBody(body, extra);
  if (!d) return b;
  auto c = Extract(d.get());
  EXPECT_TRUE(c.ok()) << c.error().message();
  if (c.ok()) b.classified = *c;
  auto r = ExtractRaw(d.get());
  EXPECT_TRUE(r.ok()) << r.error().message();
  if (r.ok()) b.raw = *r;
  return b;
}

// Save and Load give the chapter back unchanged.
void ExpectRoundTrip(Chapter ch) {
  base::Result<std::string> json = ch.Save();
  ASSERT_TRUE(json.ok()) << json.error().message();
  base::Result<Chapter> back = Load(*json);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(*back, ch);
  base::Result<std::string> again = back->Save();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *json);
}

TEST(Extract, NoDocument) {
  for (auto f : {Extract, ExtractRaw}) {
    auto c = f(nullptr);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().message(), "no document to extract");
  }
}

TEST(Extract, ChapterHeader) {
  auto d = OpenBody(Body("", TextRun("One.")) + Body("", TextRun("Two.")));
  ASSERT_TRUE(d);
  auto c = Extract(d.get());
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->Schema, "tovrel-zoror/chapter@1");
  EXPECT_EQ(c->SourcePath, "test.docx");
  EXPECT_EQ(c->SourceSHA256, d->SHA256());
  EXPECT_EQ(c->SourceSHA256.size(), 64u);
  ASSERT_EQ(c->Paragraphs.size(), 2u);
  EXPECT_EQ(c->Paragraphs[1].Pid, 1);
  EXPECT_EQ(c->Paragraphs[1].Text, "Two.");
}

// The block kind, under the planner and from the paragraph's own style.
struct Shape {
  std::string tag;
  std::optional<ListInfo> list;
  bool editable;
};

struct KindCase {
  std::string name;
  std::string body;  // one paragraph
  Shape classified;  // under Extract
  Shape raw;         // under ExtractRaw
  std::vector<Part> extra = {};
};

// Instance 1 numbers; instances 2 and 3 bullet, at every level.
const std::string kNumbering = [] {
  std::string bullets;
  for (int i = 0; i < 9; ++i) bullets += "<w:lvl w:ilvl=\"" + std::to_string(i) + "\"><w:numFmt w:val=\"bullet\"/></w:lvl>";
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                     R"(<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                     R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>)"
                     R"(<w:abstractNum w:abstractNumId="1">)") +
         bullets +
         R"(</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)"
         R"(<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>)"
         R"(<w:num w:numId="3"><w:abstractNumId w:val="1"/></w:num></w:numbering>)";
}();
const Part kNumberingPart{"word/numbering.xml", kNumbering};

// Instance 4 bullets with a level whose text is blank, as other tools
// write the level of an item's continuation paragraphs.
const std::string kBlankLevelNumbering =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:abstractNum w:abstractNumId="5"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/><w:lvlText w:val=""/></w:lvl>)"
    R"(</w:abstractNum><w:num w:numId="4"><w:abstractNumId w:val="5"/></w:num></w:numbering>)";

// A paragraph of style `style` (none when empty) in list instance `numId`.
std::string ListPara(const std::string& text, const std::string& numId = "1", const std::string& style = "") {
  return "<w:p><w:pPr>" + (style.empty() ? "" : "<w:pStyle w:val=\"" + style + "\"/>") +
         "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + numId + "\"/></w:numPr></w:pPr>" + TextRun(text) + "</w:p>";
}

TEST(Extract, Kinds) {
  const std::optional<ListInfo> none;
  const ListInfo bullet{0, false}, ordered{0, true};
  const std::vector<KindCase> cases = {
      {"normal", Body("Normal", TextRun("A plain sentence.")), {"P", none, true}, {"P", none, true}},
      {"unstyled command", Body("", TextRun("sudo make install")), {"CODE", none, false}, {"P", none, true}},
      {"unstyled caption", Body("", TextRun("Figure 3.2: Architecture")), {"CAPTION", none, true}, {"P", none, true}},
      {"unstyled picture", Body("", kDrawing), {"P", none, false}, {"P", none, true}},
      // Words beside a picture are prose: only a paragraph of pictures alone
      // is a figure.
      {"unstyled picture with words", Body("", TextRun("This picture ") + kDrawing + TextRun(" is an identicon.")),
       {"P", none, true}, {"P", none, true}},
      {"unstyled monospace", Body("", TextRun("x", kMono) + TextRun(" ") + TextRun("y", kMono)), {"CODE", none, false},
       {"P", none, true}},
      // Shading is not copied to the planner: no callout by shading.
      {"unstyled shaded note",
       "<w:p><w:pPr><w:shd w:val=\"clear\" w:fill=\"E2EFD9\"/></w:pPr>" + TextRun("NOTE: Back up first.") + "</w:p>",
       {"P", none, true}, {"P", none, true}},
      {"unstyled numbered", ListPara("Load the file."), {"P", ordered, true}, {"P", none, true}, {kNumberingPart}},
      {"unstyled bulleted", ListPara("Load the file.", "2"), {"P", bullet, true}, {"P", none, true}, {kNumberingPart}},
      // Word draws neither bullet nor number without a numbering definition.
      {"numbering nobody defines lists nothing", ListPara("Load the file.", "9"), {"P", none, true}, {"P", none, true},
       {kNumberingPart}},
      {"house numbered id", Body("L-Numbers", TextRun("Step one.")), {"P", ordered, true}, {"P", ordered, true}},
      {"alias of numbered", ListPara("Step one.", "1", "L1-Numbered"), {"P", ordered, true}, {"P", ordered, true},
       {kNumberingPart}},
      {"alias of bullets", ListPara("An item.", "2", "ListParagraph"), {"P", bullet, true}, {"P", bullet, true},
       {kNumberingPart}},
      // A bullet style's paragraph that Word neither numbers nor bullets is
      // indented text under an item, not an item.
      {"unnumbered alias of bullets", Body("ListParagraph", TextRun("More about it.")), {"P", none, true},
       {"P", bullet, true}},
      {"numbered alias of bullets", ListPara("An item.", "1", "ListParagraph"), {"P", ordered, true},
       {"P", bullet, true}, {kNumberingPart}},
      // Word bullets a "Normal" paragraph: an item all the same.
      {"bulleted normal", ListPara("An item.", "2", "Normal"), {"P", bullet, true}, {"P", none, true},
       {kNumberingPart}},
      {"heading 4", Body("Heading4", TextRun("Deep")), {"H4", none, true}, {"H4", none, true}},
      // The catalogue folds Word's fifth level into its fourth.
      {"heading 5", Body("Heading5", TextRun("Deeper")), {"H4", none, true}, {"H5", none, true}},
      {"heading 7", Body("Heading7", TextRun("Deepest")), {"H2", none, true}, {"H2", none, true}},
      {"title", Body("Title", TextRun("Book")), {"H1", none, true}, {"H1", none, true}},
      {"caption style", Body("Caption", TextRun("Figure 1: A")), {"CAPTION", none, true}, {"CAPTION", none, true}},
      {"figure style", Body("Figure", kDrawing), {"P", none, false}, {"P", none, false}},
      {"table style", Body("TableContents", TextRun("cell")), {"P", none, false}, {"P", none, false}},
      {"code style", Body("SourceCode", TextRun("x = 1")), {"CODE", none, false}, {"CODE", none, false}},
      {"house code id", Body("P-Source", TextRun("x = 1")), {"CODE", none, false}, {"CODE", none, false}},
      {"infobox by name", Body("Note", TextRun("Mind the gap.")), {"INFOBOX", none, true}, {"INFOBOX", none, true}},
      {"callout alias", Body("callout", TextRun("Mind the gap.")), {"INFOBOX", none, true}, {"INFOBOX", none, true}},
      // Word bullets or numbers a paragraph whose style names no list: an
      // item all the same.
      {"bulleted compact", ListPara("An item.", "2", "Compact"), {"P", bullet, true}, {"P", none, true},
       {kNumberingPart}},
      {"numbered block text", ListPara("A step.", "1", "BlockText"), {"P", ordered, true}, {"P", none, true},
       {kNumberingPart}},
      // Numbering in the default paragraph style numbers every paragraph
      // without a style of its own.
      {"numbered through the default style", Body("", TextRun("A step.")), {"P", ordered, true}, {"P", none, true},
       {kNumberingPart,
        {"word/styles.xml", StylesPart("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
                                       "<w:name w:val=\"Normal\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
                                       "</w:pPr></w:style>")}}},
      // A style that sets w:numId 0 ends its base style's numbering.
      {"numbering switched off by the style",
       Body("Plain", TextRun("A sentence.")), {"P", none, true}, {"P", none, true},
       {kNumberingPart,
        {"word/styles.xml",
         StylesPart("<w:style w:type=\"paragraph\" w:styleId=\"Steps\"><w:name w:val=\"Steps\"/><w:pPr><w:numPr>"
                    "<w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style><w:style w:type=\"paragraph\" "
                    "w:styleId=\"Plain\"><w:name w:val=\"Plain\"/><w:basedOn w:val=\"Steps\"/><w:pPr><w:numPr>"
                    "<w:numId w:val=\"0\"/></w:numPr></w:pPr></w:style>")}}},
      // A level whose text is blank shows nothing: the paragraph continues
      // an item and is none itself.
      {"blank bullet level", ListPara("More about it.", "4", "ListParagraph"), {"P", none, true}, {"P", bullet, true},
       {{"word/numbering.xml", kBlankLevelNumbering}}},
      // The planner's kind wins over what the style name reads as.
      {"alias beats name", ListPara("An item.", "2", "TS-TableBullet"), {"P", bullet, true}, {"P", none, false},
       {kNumberingPart}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Both b = ExtractBoth(c.body, c.extra);
    ASSERT_EQ(b.classified.Paragraphs.size(), 1u);
    ASSERT_EQ(b.raw.Paragraphs.size(), 1u);
    const Paragraph& p = b.classified.Paragraphs[0];
    const Paragraph& r = b.raw.Paragraphs[0];
    EXPECT_EQ(p.Tag, c.classified.tag);
    EXPECT_EQ(p.List, c.classified.list);
    EXPECT_EQ(p.Editable, c.classified.editable);
    EXPECT_EQ(r.Tag, c.raw.tag);
    EXPECT_EQ(r.List, c.raw.list);
    EXPECT_EQ(r.Editable, c.raw.editable);
    // The style is the paragraph's own, whatever the planner says.
    EXPECT_EQ(p.Style, r.Style);
  }
}

TEST(Extract, CodeParagraphIsProtectedWhole) {
  Both b = ExtractBoth(Body("", TextRun("sudo make install")) + Body("SourceCode", "") +
                       Body("SourceCode", TextRun("run --all myFunc()")));
  const Paragraph& cmd = b.classified.Paragraphs[0];
  EXPECT_EQ(cmd.Style, "");
  EXPECT_EQ(cmd.Protected, (Spans{{0, 17}}));
  EXPECT_TRUE(cmd.CodeShaped.empty());
  EXPECT_TRUE(b.raw.Paragraphs[0].Protected.empty());
  EXPECT_EQ(b.classified.Paragraphs[1].Protected, (Spans{{0, 0}}));
  EXPECT_EQ(b.classified.Paragraphs[2].Protected, (Spans{{0, 18}}));
  EXPECT_TRUE(b.classified.Paragraphs[2].CodeShaped.empty());
  ExpectRoundTrip(b.classified);
}

// Spans follow the kind the planner settles on, whichever way it moves a
// paragraph: out of code (a style id that reads as code, named as a list
// style), into code (an unstyled command), or neither.
TEST(Extract, SpansFollowThePlannersKind) {
  const std::string text = "Call myFunc() now";
  const std::string runs = TextRun("Call ") + TextRun("myFunc", "<w:b/>") + TextRun("() now");
  Both b = ExtractBoth(Body("MyCode", runs) + Body("", TextRun("sudo make ") + TextRun("install", "<w:b/>")) +
                           Body("MyCode", kDrawing) + Body("Normal", runs),
                       {{"word/styles.xml", StylesPart("<w:style w:type=\"paragraph\" w:styleId=\"MyCode\">"
                                                       "<w:name w:val=\"List Bullet\"/><w:pPr><w:numPr><w:numId "
                                                       "w:val=\"2\"/></w:numPr></w:pPr></w:style>")},
                        kNumberingPart});
  ASSERT_EQ(b.classified.Paragraphs.size(), 4u);
  const auto& ps = b.classified.Paragraphs;
  const auto& rs = b.raw.Paragraphs;
  // Out of code: the guard spans of prose.
  EXPECT_EQ(rs[0].Tag, "CODE");
  EXPECT_EQ(rs[0].Protected, (Spans{{0, 17}}));
  EXPECT_EQ(ps[0].Tag, "P");
  EXPECT_EQ(ps[0].List, (ListInfo{0, false}));
  EXPECT_EQ(ps[0].Text, text);
  EXPECT_EQ(ps[0].Protected, (Spans{{5, 11}}));
  EXPECT_EQ(ps[0].CodeShaped, (Spans{{5, 11}}));
  EXPECT_EQ(ps[0].Bold, (Spans{{5, 11}}));
  EXPECT_EQ(ps[0].Bold, rs[0].Bold);
  // Into code: protected whole, bold as read.
  EXPECT_EQ(rs[1].Tag, "P");
  EXPECT_EQ(ps[1].Tag, "CODE");
  EXPECT_EQ(ps[1].Protected, (Spans{{0, 17}}));
  EXPECT_TRUE(ps[1].CodeShaped.empty());
  EXPECT_EQ(ps[1].Bold, (Spans{{10, 17}}));
  // A picture alone reads empty under either kind.
  EXPECT_EQ(ps[2].Text, "");
  EXPECT_EQ(rs[2].Text, "");
  EXPECT_EQ(rs[2].Protected, (Spans{{0, 0}}));
  // Unmoved.
  EXPECT_EQ(ps[3], rs[3]);
  EXPECT_EQ(ps[3].Protected, (Spans{{5, 11}}));
  ExpectRoundTrip(b.classified);
  ExpectRoundTrip(b.raw);
}

// Code lines set in a paragraph style of their own whose face is a
// monospace one (directly or through w:basedOn), whatever the style is
// called, are code under both extractions: not editable and protected
// whole. A manuscript typed wholly in a monospace face says nothing by its
// faces.
TEST(Extract, CodeLinesInAMonospacedParagraphStyle) {
  const std::string sheet = StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"c\"><w:name w:val=\"c\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"c2\"><w:basedOn w:val=\"c\"/><w:rPr><w:sz w:val=\"18\"/></w:rPr>"
      "</w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"themed\"><w:basedOn w:val=\"c\"/>"
      "<w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:basedOn w:val=\"c\"/></w:style>");
  const std::string courier = StylesPart(
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/></w:rPr>"
      "</w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"c\"><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr></w:style>");
  const std::string line = "sleep .5 # 12345 ms, then call myFunc()";
  struct Case {
    std::string name, sheet, style, tag;
  } cases[] = {
      {"own face", sheet, "c", "CODE"},
      {"face through basedOn", sheet, "c2", "CODE"},
      {"a theme font is no monospace face", sheet, "themed", "P"},
      {"the default paragraph style", sheet, "Normal", "P"},
      {"no style", sheet, "", "P"},
      {"a name that says its kind", sheet, "Heading2", "H2"},
      {"a manuscript typed in a monospace face", courier, "c", "P"},
      {"and its unstyled paragraphs", courier, "", "P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Both b = ExtractBoth(Body(c.style, TextRun(line)), {{"word/styles.xml", c.sheet}});
    ASSERT_EQ(b.classified.Paragraphs.size(), 1u);
    for (const Paragraph* p : {&b.classified.Paragraphs[0], &b.raw.Paragraphs[0]}) {
      EXPECT_EQ(p->Tag, c.tag);
      EXPECT_EQ(p->Style, c.style);
      EXPECT_EQ(p->Text, line);
      if (c.tag == "CODE") {
        EXPECT_FALSE(p->Editable);
        EXPECT_EQ(p->Protected, (Spans{{0, 39}}));
        EXPECT_TRUE(p->CodeShaped.empty());
      } else {
        EXPECT_TRUE(p->Editable);
        EXPECT_EQ(p->Protected, (Spans{{31, 37}}));  // myFunc
      }
    }
  }
}

// A style sheet that does not parse is no sheet to read as absent: the
// document does not open, so nothing is extracted from a wrong reading.
TEST(Extract, StyleSheetThatDoesNotParseStopsTheReading) {
  const std::string body = Body("", TextRun("sudo make install")) + Body("Heading5", TextRun("Deeper"));
  auto d = docx::openBytes(docx::testdoc::Package(docx::testdoc::MainPart(body), {{"word/styles.xml", "<w:styles"}}),
                           "in.docx");
  ASSERT_FALSE(d.ok());
  EXPECT_TRUE(d.error().message().starts_with("parsing word/styles.xml: ")) << d.error().message();
}

TEST(Extract, StyleNameFromStyleSheet) {
  // A document style id that is no alias, whose display name is one.
  Both b = ExtractBoth(Body("MyList", TextRun("An item.")),
                       {{"word/styles.xml", StylesPart("<w:style w:type=\"paragraph\" w:styleId=\"MyList\">"
                                                       "<w:name w:val=\"List Bullet\"/><w:pPr><w:numPr><w:numId "
                                                       "w:val=\"2\"/></w:numPr></w:pPr></w:style>")},
                        kNumberingPart});
  EXPECT_EQ(b.classified.Paragraphs[0].List, (ListInfo{0, false}));
  EXPECT_EQ(b.classified.Paragraphs[0].Style, "MyList");
  EXPECT_FALSE(b.raw.Paragraphs[0].List);
}

struct SpanCase {
  std::string text;
  Spans protect;
  Spans code;
};

TEST(Extract, GuardPatterns) {
  const std::vector<SpanCase> cases = {
      {"Call myFunc() with --verbose, then open /usr/local/bin first", {{5, 11}, {19, 28}, {40, 54}},
       {{5, 11}, {19, 28}, {40, 54}}},
      // A full stop after a path belongs to the path.
      {"Open /usr/bin.", {{5, 14}}, {{5, 14}}},
      {"Buy an iPhone on eBay today", {{7, 13}, {17, 21}}, {}},
      {"The DevOps team", {{4, 10}}, {}},
      {"A well-known rule and/or another", {}, {}},
      {"Use `make all` now", {{4, 14}}, {{4, 14}}},
      {"See https://example.org/a?b=1 today", {{4, 29}}, {{4, 29}}},
      {"Set $HOME_DIR first", {{4, 13}}, {{4, 13}}},
      {"Call os.path.join(a) once", {{5, 18}}, {{5, 18}}},
      // A manual page's section belongs to its name.
      {"See the dirvish.conf(5) manual page", {{8, 23}}, {{8, 23}}},
      {"the max_value field", {{4, 13}}, {{4, 13}}},
      {"try version2Beta now", {{4, 16}}, {{4, 16}}},
      {"-v prints more", {{0, 2}}, {{0, 2}}},
      {"set log:level here", {{4, 13}}, {{4, 13}}},
      {"open C:\\Windows\\System32 now", {{7, 24}}, {{7, 24}}},
      {"A plain sentence, nothing more.", {}, {}},
      // Offsets are code points: "é" is two bytes.
      {"Café uses myFunc here", {{10, 16}}, {{10, 16}}},
      // Two tokens that touch join into one span.
      {"`ls`--all now", {{0, 9}}, {{0, 9}}},
      // Tokens at the very edges of the text, and after a letter beyond
      // ASCII, which is not a word character here.
      {"/ab", {{0, 3}}, {{0, 3}}},
      {"x:Y", {{0, 3}}, {{0, 3}}},
      // Between words, or after a word's punctuation, two hyphens are a
      // dash typed as hyphens, as old prose sets it; a flag stands apart.
      {"é--all", {}, {}},
      {"the deck;--well-worn boards, the wind--cold and wet--came", {}, {}},
      {"the deck; --well-worn is a flag", {{10, 21}}, {{10, 21}}},
      {"pass (--dry-run) or \"--force\"", {{6, 15}, {21, 28}}, {{6, 15}, {21, 28}}},
      {"$_t", {{0, 3}}, {{0, 3}}},
      {"a_b", {{0, 3}}, {{0, 3}}},
      {"\\Ab", {{0, 3}}, {{0, 3}}},
      {"aB", {{0, 2}}, {{0, 2}}},
      {"$a.b(", {{0, 5}}, {{0, 5}}},
      // Near misses: each has the row's key character but not its shape.
      {"a - b, 5-a, /, a/bc, _x, a:, a.(b), $1, \\1, one `tick", {}, {}},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.text);
    Both b = ExtractBoth(Body("Normal", TextRun(c.text)));
    const Paragraph& p = b.classified.Paragraphs[0];
    EXPECT_EQ(p.Text, c.text);
    EXPECT_EQ(p.Protected, c.protect);
    EXPECT_EQ(p.CodeShaped, c.code);
    EXPECT_EQ(b.raw.Paragraphs[0].Protected, c.protect);
  }
}

// `s` sorted by start, spans that touch or overlap joined.
Spans mergedSpans(Spans s) {
  std::sort(s.begin(), s.end(), [](const Span& x, const Span& y) { return x.Start < y.Start; });
  Spans out;
  for (const Span& x : s) {
    if (!out.empty() && x.Start <= out.back().End) {
      out.back().End = std::max(out.back().End, x.End);
    } else {
      out.push_back(x);
    }
  }
  return out;
}

// Addresses, file and package names are literals: each is code-shaped
// (so protected) where its shape or its context proves it, and English
// that merely looks alike is left alone. Tokens are named by their text;
// every text here is ASCII, so bytes are code points.
TEST(Extract, AddressesFileAndPackageNames) {
  struct Case {
    std::string text;
    std::vector<std::string> code;      // code-shaped, so protected too
    std::vector<std::string> nameOnly;  // protected, not code-shaped
  };
  const std::vector<Case> cases = {
      {"Write to ann.lee+books@example.co.uk today.", {"ann.lee+books@example.co.uk"}, {}},
      {"Clone github.com/user/repo first.", {"github.com/user/repo"}, {}},
      {"See example.org for more.", {"example.org"}, {}},
      {"Fetch git://host/repo.git now", {"git://host/repo.git"}, {}},
      {"Load gauss-fit.js and setup.py, then archive.tar.gz.", {"gauss-fit.js", "setup.py", "archive.tar.gz"}, {}},
      {"Edit README.md and the .gitignore file.", {"README.md", ".gitignore"}, {}},
      {"Keep src/main/java and refs/heads/ apart from docs/ here.", {"src/main/java", "refs/heads/", "docs/"}, {}},
      {"Set branch.main.remote or 1.month.ago there.", {"branch.main.remote", "1.month.ago"}, {}},
      {"Add @types/node and mark it @Override.", {"@types/node", "@Override"}, {}},
      {"Run pip install bayes-tools now.", {"bayes-tools"}, {}},
      {"The scikit-learn library and the left-pad package.", {"scikit-learn", "left-pad"}, {}},
      // Names of products and firms are protected but not code.
      {"Node.js runs on Amazon.com servers.", {}, {"Node.js", "Amazon.com"}},
      // English that shares a mark with these shapes.
      {"A well-known library, a built-in module and/or a high-level package.", {}, {}},
      {"A config-style package file and a pre-existing package stay prose.", {}, {}},
      {"Read it, e.g. at 9 a.m., in the U.S. or in Figure 1.c of vol. 2.", {}, {}},
      {"Ask for Ann, a.k.a the boss.", {}, {}},
      {"It runs on a.c. or d.c. power.", {}, {}},
      {"Due 12/25/2024, or 3/4/5 at worst.", {}, {}},
      {"Meet me @ noon; the 50/50 split and TCP/IP stay.", {}, {}},
      {"It ended.The next one began.", {}, {}},
      // Markup is a literal whole, brackets and all; menu paths, key
      // chords and shortcodes too, as names rather than code.
      {"Put it inside <x:item>, close it with </x:item> or <br/>, and see <a href=\"#top\">.",
       {"<x:item>", "</x:item>", "<br/>", "<a href=\"#top\">"}, {}},
      {"Write &amp; or &#160; or &#x2014; there.", {"&amp;", "&#160;", "&#x2014;"}, {}},
      {"Choose File > Save As, then Edit > Find and Replace.", {}, {"File > Save As", "Edit > Find"}},
      {"Open Help > User's Manual now.", {}, {"Help > User's Manual"}},
      {"Press Ctrl+Shift+T or Cmd + K, then Ctrl-C and Alt+F4.", {}, {"Ctrl+Shift+T", "Cmd + K", "Ctrl-C", "Alt+F4"}},
      {"Wrap it in [code] and [/code] or [gallery ids=\"1,2\"].", {}, {"[code]", "[/code]", "[gallery ids=\"1,2\"]"}},
      // Their marks in English.
      {"A Windows-based tool: if a < b and c > d, [t]hey say, AT&T; stays [emphasis added].", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Spans code, protect;
    auto at = [&](const std::string& tok) {
      const size_t k = c.text.find(tok);
      EXPECT_NE(k, std::string::npos) << tok;
      return Span{int64_t(k), int64_t(k + tok.size())};
    };
    for (const std::string& t : c.code) code.push_back(at(t));
    for (const std::string& t : c.nameOnly) protect.push_back(at(t));
    protect.insert(protect.end(), code.begin(), code.end());
    std::sort(code.begin(), code.end(), [](const Span& a, const Span& b) { return a.Start < b.Start; });
    std::sort(protect.begin(), protect.end(), [](const Span& a, const Span& b) { return a.Start < b.Start; });
    std::string escaped;
    for (char ch : c.text) escaped += ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : ch == '&' ? "&amp;" : std::string(1, ch);
    Both b = ExtractBoth(Body("Normal", TextRun(escaped)));
    const Paragraph& p = b.classified.Paragraphs[0];
    EXPECT_EQ(p.Protected, protect);
    EXPECT_EQ(p.CodeShaped, code);
  }
}

// The whole-word rows are tested word by word rather than searched; over
// many texts built only of word characters, blanks and a letter beyond
// ASCII (so no other row can match), they mark exactly what their patterns
// find.
TEST(Extract, WordRowsMatchTheirPatterns) {
  const base::Regex camel = base::Regex::MustCompile(R"(\b[a-z][a-z0-9]*[A-Z]\w*\b)");
  const base::Regex snake = base::Regex::MustCompile(R"(\b[A-Za-z0-9]+_[A-Za-z0-9_]+\b)");
  const base::Regex inner = base::Regex::MustCompile(R"(\b[A-Z][a-z]+[A-Z]\w*\b)");
  const std::vector<std::string> alphabet = {"a", "b", "B", "Z", "_", "1", " ", "é"};
  std::mt19937 rng(7);
  std::vector<std::string> texts;
  std::string body;
  for (int i = 0; i < 3000; ++i) {
    std::string t;
    for (int n = int(rng() % 12); n > 0; --n) t += alphabet[rng() % alphabet.size()];
    texts.push_back(t);
    body += Body("Normal", TextRun(t));
  }
  Both b = ExtractBoth(body);
  ASSERT_EQ(b.classified.Paragraphs.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    // The text view folds runs of blanks; the patterns see what it gives.
    const Paragraph& p = b.classified.Paragraphs[i];
    const std::string& t = p.Text;
    base::utf8::OffsetMap runes(t);
    Spans protect, code;
    for (const base::Regex* re : {&camel, &snake, &inner}) {
      for (const base::ByteSpan& m : re->FindAll(t)) {
        const Span s{int64_t(runes.RuneOf(m.start)), int64_t(runes.RuneOf(m.end))};
        protect.push_back(s);
        if (re != &inner) code.push_back(s);
      }
    }
    EXPECT_EQ(p.Protected, mergedSpans(protect)) << "text \"" << t << "\"";
    EXPECT_EQ(p.CodeShaped, mergedSpans(code)) << "text \"" << t << "\"";
  }
}

// The scan that spares rows their searches, and its skip over plain
// bytes, change no result: over long random texts dense with every row's
// key characters, each paragraph's spans are exactly what searching every
// row's pattern over the whole text gives.
TEST(Extract, GuardsMatchAFullSearchOfEveryRow) {
  // A row's marked texts that its filter drops, or that are names and
  // so protected only; the alphabet below can form only the modifier
  // parts "well" and "known".
  const base::Regex product = base::Regex::MustCompile(R"(^[A-Z][a-z0-9]+\.[^./]*$)");
  const base::Regex english = base::Regex::MustCompile(R"(^(well|known)-|-(well|known)$)");
  const base::Regex apart = base::Regex::MustCompile(R"(^\w(?:\.\w)*$)");
  const base::Regex digits = base::Regex::MustCompile(R"(^[^A-Za-z]*$)");
  struct Row {
    base::Regex re;
    int group;
    bool code;
    const base::Regex* drop = nullptr;
    const base::Regex* name = nullptr;
  };
  const std::string files =
      "(?:js|mjs|cjs|ts|tsx|jsx|py|pyc|ipynb|rb|go|rs|java|kt|scala|swift|c|h|cc|cpp|cxx|hpp|hh|cs|php|pl|pm|lua|"
      "sh|bash|zsh|ps1|bat|md|rst|txt|tex|bib|json|jsonl|yml|yaml|toml|xml|html|htm|css|scss|sass|csv|tsv|sql|"
      "db|sqlite|ini|cfg|conf|env|lock|log|pdf|png|jpg|jpeg|gif|svg|webp|ico|bmp|tif|tiff|mp3|mp4|wav|zip|gz|"
      "tgz|tar|bz2|xz|jar|war|whl|deb|rpm|dmg|exe|dll|so|dylib|lib|bin|iso|img|docx|xlsx|pptx|odt|epub|mk|"
      "cmake|gradle|proto|wasm|vue|dart|ex|exs|erl|hs|clj|el|vim|nix|tf|pem|crt)";
  const std::string domains =
      "(?:com|org|net|io|dev|edu|gov|info|app|ai|uk|de|fr|nl|eu|ca|au|jp|ch|se|tv|xyz|cloud|tech|site|blog)";
  const std::vector<Row> rows = {
      {base::Regex::MustCompile("`[^`]+`"), 0, true},
      {base::Regex::MustCompile(R"(\b[A-Za-z][A-Za-z0-9+.-]*://\S+)"), 0, true},
      {base::Regex::MustCompile(R"(\$[A-Za-z_][\w.]*)"), 0, true},
      {base::Regex::MustCompile(R"(\b[\w$]+(?:\.[\w$]+)+\()"), 0, true},
      {base::Regex::MustCompile(R"(\b[a-z][a-z0-9]*[A-Z]\w*\b)"), 0, true},
      {base::Regex::MustCompile(R"(\b[A-Za-z0-9]+_[A-Za-z0-9_]+\b)"), 0, true},
      {base::Regex::MustCompile(R"((^|[\s(\[{"'`=|\x{201C}\x{2018}])(--?[A-Za-z][\w-]*))"), 2, true},
      {base::Regex::MustCompile(R"((^|\s)(/[\w./-]{2,}))"), 2, true},
      {base::Regex::MustCompile(R"(\b[A-Za-z][\w.-]*:[A-Za-z][\w./-]*)"), 0, true},
      {base::Regex::MustCompile(R"(\\[A-Za-z][\w\\]*)"), 0, true},
      {base::Regex::MustCompile(R"(\b[A-Z][a-z]+[A-Z]\w*\b)"), 0, false},
      {base::Regex::MustCompile(R"(\bwww\.[\w.-]+)"), 0, false},
      {base::Regex::MustCompile(R"(\b[\w.+-]+@\w[\w-]*(?:\.[\w-]+)*\.[A-Za-z]{2,}\b)"), 0, true},
      {base::Regex::MustCompile(R"((^|[^\w.@+-])(@\w[\w-]*(?:/[\w.-]+)*))"), 2, true},
      {base::Regex::MustCompile(R"(\b(?:[A-Za-z0-9][\w-]*\.)+)" + domains +
                                R"(\b(?:/[\w~%+#=?&-]+(?:\.[\w~%+#=?&-]+)*)*/?)"),
       0, true, nullptr, &product},
      {base::Regex::MustCompile(R"(\b[\w-]*[A-Za-z_][\w-]*(?:\.[\w-]+)*\.)" + files + R"(\b)"), 0, true, &apart,
       &product},
      {base::Regex::MustCompile(R"((^|[^\w.])(\.[a-z][\w-]*(?:\.[\w-]+)*))"), 2, true},
      {base::Regex::MustCompile(R"((\b\w[\w.-]*/(?:[\w.-]+/[\w./-]*)?)(?:$|[^\w./-]))"), 1, true, &digits},
      {base::Regex::MustCompile(R"(\b\w+(?:\.[a-z_]\w*){2,}\b)"), 0, true, &apart},
      {base::Regex::MustCompile(R"(\b(?:install|installs|installed|installing|uninstall|reinstall|import|imports)\s+)"
                                R"((?:--?[\w-]+\s+)*([a-z][a-z0-9]*(?:-[a-z0-9]+)+))"),
       1, true, &english},
      {base::Regex::MustCompile(R"(\b([a-z][a-z0-9]*(?:-[a-z0-9]+)+)\s+(?:package|packages|library|libraries|)"
                                R"(module|modules|crate|crates|gem|gems|plugin|plugins|extension|extensions)\b)"),
       1, true, &english},
      {base::Regex::MustCompile(R"(<(?:/?[A-Za-z_][\w:.-]*(?:\s[^<>]*)?/?|[!?][A-Za-z][^<>]*|!--[^<>]*--)>)"), 0, true},
      {base::Regex::MustCompile(R"(&(?:[A-Za-z][A-Za-z0-9]+|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});)"), 0, true},
      {base::Regex::MustCompile(R"(\[/?[A-Za-z][\w-]+(?:\s+[\w-]+=(?:"[^"\]]*"|'[^'\]]*'|[^\s\]]+))*\s*/?\])"), 0,
       false},
      {base::Regex::MustCompile(
           R"(\b[A-Z][\w&-]*(?:\s?(?:>|\x{2192}|\x{25B8})\s?[A-Z][\w&-]*(?:['\x{2019}][a-z]+)?(?: [A-Z][\w&-]*(?:['\x{2019}][a-z]+)?)*\x{2026}?)+)"),
       0, false},
      {base::Regex::MustCompile(
           R"((?:^|\W)((?:Ctrl|Ctl|Control|Alt|AltGr|Shift|Cmd|Command|Option|Opt|Win|Windows|Super|Meta|Fn|)"
           "\u2318|\u2325|\u21E7|\u2303"
           R"()(?:\s?\+\s?(?:(?:Ctrl|Ctl|Control|Alt|AltGr|Shift|Cmd|Command|Option|Opt|Win|Windows|Super|Meta|Fn|)"
           "\u2318|\u2325|\u21E7|\u2303"
           R"()|F[0-9]{1,2}\b|[A-Za-z0-9]+\b|[=`/\\\[\]-]))+|)"
           R"((?:Ctrl|Ctl|Control|Alt|AltGr|Shift|Cmd|Command|Option|Opt|Win|Windows|Super|Meta|Fn|)"
           "\u2318|\u2325|\u21E7|\u2303"
           R"()-(?:[A-Za-z0-9]|F[0-9]{1,2})\b))"),
       1, false},
  };
  const std::vector<std::string> brands = {"macOS", "iOS", "iPadOS", "watchOS", "tvOS", "visionOS",
                                           "iPhone", "iPad", "iMac", "iCloud", "eBay"};
  // Plain stretches longer than the skip's stride, so that marks fall at
  // every offset within it and past its end. The pieces are XML: "&lt;"
  // reads "<".
  const std::vector<std::string> alphabet = {
      "a", "b", "B", "Z", "_", "1", " ", "é", "`", ":", "/", "$", "(", ".", "-", "\\", "http", "://", "www",
      "iPhone", "eBay", "x", "lorem ipsum dolor sit amet ", "consecteturadipiscingelit", "@", "js", ".com",
      "Node", "install ", " package", "well", "known", "a-b", "&lt;", "&gt;", "&amp;amp;", "&amp;", ";", "[", "]", "+", "Ctrl", "File",
      " > ", "\u2192", "#"};
  std::mt19937 rng(11);
  std::vector<std::string> texts;
  std::string body;
  for (int i = 0; i < 1500; ++i) {
    std::string t;
    for (int n = int(rng() % 40); n > 0; --n) t += alphabet[rng() % alphabet.size()];
    texts.push_back(t);
    body += Body("Normal", TextRun(t));
  }
  auto d = OpenBody(body);
  ASSERT_TRUE(d);
  base::Result<Chapter> ch = ExtractRaw(d.get());
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  ASSERT_EQ(ch->Paragraphs.size(), texts.size());
  for (const Paragraph& p : ch->Paragraphs) {
    const std::string& t = p.Text;
    base::utf8::OffsetMap runes(t);
    Spans protect, code;
    for (const Row& row : rows) {
      for (const std::vector<base::ByteSpan>& m : row.re.FindAllSubmatch(t)) {
        const base::ByteSpan& g = m[size_t(row.group)];
        if (!g.matched() || g.size() == 0) continue;
        const Span s{int64_t(runes.RuneOf(g.start)), int64_t(runes.RuneOf(g.end))};
        const std::string text = t.substr(g.start, g.size());
        if (row.drop && row.drop->Match(text)) continue;
        protect.push_back(s);
        if (row.name && row.name->Match(text)) continue;
        if (row.code && std::find(brands.begin(), brands.end(), text) == brands.end()) code.push_back(s);
      }
    }
    EXPECT_EQ(p.Protected, mergedSpans(protect)) << "text \"" << t << "\"";
    EXPECT_EQ(p.CodeShaped, mergedSpans(code)) << "text \"" << t << "\"";
  }
}

TEST(Extract, CodeShapedLeavesOutDocumentSpans) {
  const std::string url = "https://example.org/guide";
  Both b = ExtractBoth(
      // The URL as a hyperlink: the run protects it, so it is not code.
      Body("Normal", TextRun("See ") + "<w:hyperlink><w:r><w:t>" + url + "</w:t></w:r></w:hyperlink>" + TextRun(" now")) +
      // The same URL typed as plain text is both.
      Body("Normal", TextRun("See " + url + " now")) +
      // A code run touching a guard token: one protected span, but the
      // token does not overlap the run, so it stays code-shaped.
      Body("Normal", TextRun("go ", kMono) + TextRun("--x later")) +
      // A code run in a character style inside prose: protected, not code.
      Body("Normal", TextRun("Call ") + TextRun("make_test()", "<w:rStyle w:val=\"CodeChar\"/>") + TextRun(" now")));
  const auto& ps = b.classified.Paragraphs;
  EXPECT_EQ(ps[0].Protected, (Spans{{4, 29}}));
  EXPECT_TRUE(ps[0].CodeShaped.empty());
  EXPECT_EQ(ps[1].Protected, (Spans{{4, 29}}));
  EXPECT_EQ(ps[1].CodeShaped, (Spans{{4, 29}}));
  EXPECT_EQ(ps[2].Text, "go --x later");
  EXPECT_EQ(ps[2].Protected, (Spans{{0, 6}}));
  EXPECT_EQ(ps[2].CodeShaped, (Spans{{3, 6}}));
  EXPECT_EQ(ps[3].Protected, (Spans{{5, 16}}));
  EXPECT_TRUE(ps[3].CodeShaped.empty());
  ExpectRoundTrip(b.classified);
}

TEST(Extract, TabsAndObjectsAreProtected) {
  Both b = ExtractBoth(Body("Normal", TextRun("Hello") + "<w:r><w:tab/></w:r>" + TextRun("world")) +
                       Body("Normal", kDrawing + TextRun(" Figure one")));
  EXPECT_EQ(b.classified.Paragraphs[0].Text, "Hello world");
  EXPECT_EQ(b.classified.Paragraphs[0].Protected, (Spans{{5, 6}}));
  // An object with text beside it stays in the text.
  EXPECT_EQ(b.classified.Paragraphs[1].Text, "\xEF\xBF\xBC Figure one");
  EXPECT_EQ(b.classified.Paragraphs[1].Protected, (Spans{{0, 1}}));
}

TEST(Extract, PictureOnlyParagraph) {
  // A picture and white space: no text to edit, so no spans either (they
  // would lie outside the empty text, which a chapter JSON may not hold).
  const std::string body =
      Body("", kDrawing + TextRun("  ", "<w:b/>")) + Body("Normal", kDrawing + TextRun("  ", "<w:b/>") + kDrawing);
  Both b = ExtractBoth(body);
  for (const Chapter* ch : {&b.classified, &b.raw}) {
    for (const Paragraph& p : ch->Paragraphs) {
      EXPECT_EQ(p.Text, "");
      EXPECT_TRUE(p.Protected.empty());
      EXPECT_TRUE(p.CodeShaped.empty());
      EXPECT_TRUE(p.Bold.empty());
    }
    ExpectRoundTrip(*ch);
  }
  // Unstyled, the planner reads it as a figure; by its own style it is prose.
  EXPECT_FALSE(b.classified.Paragraphs[0].Editable);
  EXPECT_TRUE(b.raw.Paragraphs[0].Editable);
  EXPECT_TRUE(b.classified.Paragraphs[1].Editable);
}

TEST(Extract, Bold) {
  Both b = ExtractBoth(Body("Normal", TextRun("Be ") + TextRun("bold", "<w:b/>") + TextRun(" and ") +
                                          TextRun("not", "<w:b w:val=\"false\"/>") + TextRun(" but ") +
                                          TextRun("strong", "<w:rStyle w:val=\"Strong\"/>") + TextRun("ly") +
                                          TextRun(" so", "<w:b w:val=\"1\"/>")));
  const Paragraph& p = b.classified.Paragraphs[0];
  EXPECT_EQ(p.Text, "Be bold and not but strongly so");
  EXPECT_EQ(p.Bold, (Spans{{3, 7}, {20, 26}, {28, 31}}));
  ExpectRoundTrip(b.classified);
}

TEST(Extract, Cells) {
  auto cell = [](const std::string& t) { return "<w:tc>" + Body("", TextRun(t)) + "</w:tc>"; };
  Both b = ExtractBoth(Body("Normal", TextRun("Before the table.")) + "<w:tbl><w:tr>" + cell("Name") + cell("Value") +
                       "</w:tr><w:tr>" + cell("alpha") + cell("1") + "</w:tr></w:tbl>");
  const auto& ps = b.classified.Paragraphs;
  ASSERT_EQ(ps.size(), 5u);
  EXPECT_FALSE(ps[0].Cell);
  EXPECT_EQ(ps[1].Cell, (Cell{1, 1, true}));
  EXPECT_EQ(ps[2].Cell, (Cell{1, 2, true}));
  EXPECT_EQ(ps[3].Cell, (Cell{2, 1, false}));
  EXPECT_EQ(ps[4].Cell, (Cell{2, 2, false}));
  EXPECT_EQ(ps[4].Text, "1");
  EXPECT_EQ(b.classified.TextView(),
            "[0|P] Before the table.\n[1|P r1c1 hdr] Name\n[2|P r1c2 hdr] Value\n[3|P r2c1] alpha\n[4|P r2c2] 1\n");
}

// ---------------------------------------------------------------------------
// Real documents

struct Expect {
  int64_t pid;
  std::string tag;
  std::string style;
  std::string textStart;
  Spans protect;
  Spans code;
  Spans bold;
  std::optional<ListInfo> list;
  bool editable;
};

void CheckFixture(const std::string& path, const std::vector<Expect>& want, size_t paragraphs) {
  SCOPED_TRACE(path);
  auto d = docx::Open(path);
  ASSERT_TRUE(d.ok()) << d.error().message();
  auto c = Extract(d->get());
  ASSERT_TRUE(c.ok()) << c.error().message();
  EXPECT_EQ(c->SourcePath, path);
  EXPECT_EQ(c->SourceSHA256, (*d)->SHA256());
  EXPECT_EQ(c->Paragraphs.size(), paragraphs);
  for (const Expect& e : want) {
    SCOPED_TRACE(e.pid);
    const Paragraph* p = c->Para(e.pid);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Tag, e.tag);
    EXPECT_EQ(p->Style, e.style);
    EXPECT_EQ(p->Text.substr(0, e.textStart.size()), e.textStart);
    EXPECT_EQ(p->Protected, e.protect);
    EXPECT_EQ(p->CodeShaped, e.code);
    EXPECT_EQ(p->Bold, e.bold);
    EXPECT_EQ(p->List, e.list);
    EXPECT_EQ(p->Editable, e.editable);
  }
  ExpectRoundTrip(*c);
  auto raw = ExtractRaw(d->get());
  ASSERT_TRUE(raw.ok());
  ExpectRoundTrip(*raw);
}

TEST(ExtractRealDocuments, LibreOfficeRevisions) {
  CheckFixture("../docx/testdata/lo-revisions.docx",
               {
                   {0, "H1", "Heading1", "Chapter One", {}, {}, {}, std::nullopt, true},
                   // The view reads with the tracked changes accepted.
                   {1, "P", "Normal", "This sentence has newly inserted words and deleted ones.", {}, {}, {},
                    std::nullopt, true},
                   // A hyperlink and a code character style; bold.
                   {3, "P", "Normal", "Read the guide and run make test with bold care.", {{5, 14}, {23, 32}}, {},
                    {{38, 47}}, std::nullopt, true},
               },
               12);
}

TEST(ExtractRealDocuments, Pandoc) {
  CheckFixture("../docx/testdata/pandoc-chapter.docx",
               {
                   {0, "H1", "Heading1", "The Shape of Data", {}, {}, {}, std::nullopt, true},
                   {2, "H2", "Heading2", "A first look", {}, {}, {}, std::nullopt, true},
                   // Inline code, bold and a hyperlink.
                   {3, "P", "FirstParagraph", "Consider the file records.csv,", {{18, 29}, {91, 94}, {110, 132}}, {},
                    {{56, 64}}, std::nullopt, true},
                   {4, "CODE", "SourceCode", "import csv with open(\"records.csv\") as f:", {{0, 68}}, {}, {},
                    std::nullopt, false},
               },
               18);
}

TEST(ExtractRealDocuments, SampleChapter) {
  CheckFixture("../examples/chapter.docx",
               {
                   {0, "H1", "Heading1", "Chapter 3: Cleaning Messy Data", {}, {}, {}, std::nullopt, true},
                   {5, "P", "ListBullet", "missing values", {}, {}, {}, ListInfo{0, false}, true},
                   {9, "P", "TableContents", "Customer", {}, {}, {{0, 8}}, std::nullopt, false},
                   {20, "P", "ListNumber", "Load the file", {}, {}, {}, ListInfo{0, true}, true},
                   {25, "CODE", "SourceCode", "orders = pd.read_csv(\"orders.csv\")", {{0, 34}}, {}, {}, std::nullopt,
                    false},
                   {28, "P", "Figure", "", {}, {}, {}, std::nullopt, false},
                   {29, "CAPTION", "Caption", "Figure 3.1: Row counts", {}, {}, {}, std::nullopt, true},
               },
               32);
}

// A list item's level is the one Word draws it at: the w:ilvl of its own
// numbering, else of its style's (through w:basedOn), else 0. Without it a
// nested list of one style merges with its parent.
TEST(Extract, ListLevels) {
  auto item = [](const std::string& style, const std::string& ilvl, const std::string& text) {
    std::string pPr = "<w:pStyle w:val=\"" + style + "\"/>";
    if (!ilvl.empty()) pPr += "<w:numPr><w:ilvl w:val=\"" + ilvl + "\"/><w:numId w:val=\"3\"/></w:numPr>";
    return "<w:p><w:pPr>" + pPr + "</w:pPr>" + TextRun(text) + "</w:p>";
  };
  const std::vector<Part> styles = {{"word/styles.xml",
                                     StylesPart(R"(<w:style w:type="paragraph" w:styleId="ListBullet2">)"
                                                R"(<w:name w:val="List Bullet 2"/><w:pPr><w:numPr><w:ilvl w:val="1"/>)"
                                                R"(<w:numId w:val="3"/></w:numPr></w:pPr></w:style>)"
                                                R"(<w:style w:type="paragraph" w:styleId="ListBulletDeep">)"
                                                R"(<w:basedOn w:val="ListBullet2"/></w:style>)"
                                                R"(<w:style w:type="paragraph" w:styleId="BulletLoopA">)"
                                                R"(<w:basedOn w:val="BulletLoopB"/></w:style>)"
                                                R"(<w:style w:type="paragraph" w:styleId="BulletLoopB">)"
                                                R"(<w:name w:val="List Bullet"/><w:basedOn w:val="BulletLoopA"/>)"
                                                R"(<w:pPr><w:numPr><w:numId w:val="3"/></w:numPr></w:pPr></w:style>)"
                                                R"(<w:style w:type="paragraph" w:styleId="ListBullet">)"
                                                R"(<w:name w:val="List Bullet"/><w:pPr><w:numPr><w:numId w:val="3"/>)"
                                                R"(</w:numPr></w:pPr></w:style>)")}};
  struct row {
    std::string name, body;
    int64_t level;
  };
  const std::vector<row> rows = {
      {"own level", item("ListBullet", "2", "Nested."), 2},
      {"own level 0", item("ListBullet", "0", "Top."), 0},
      {"through the style", item("ListBullet2", "", "Nested."), 1},
      {"through the style it is based on", item("ListBulletDeep", "", "Nested."), 1},
      {"own level beats the style's", item("ListBullet2", "0", "Top."), 0},
      {"no level anywhere", item("ListBullet", "", "Top."), 0},
      {"out of range", item("ListBullet", "12", "Top."), 0},
      {"not a number", item("ListBullet", "x", "Top."), 0},
      {"a loop of styles ends", item("BulletLoopA", "", "Top."), 0},
  };
  std::vector<Part> parts = styles;
  parts.push_back(kNumberingPart);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    Both b = ExtractBoth(r.body, parts);
    ASSERT_EQ(b.raw.Paragraphs.size(), 1u);
    ASSERT_TRUE(b.raw.Paragraphs[0].List);
    EXPECT_EQ(b.raw.Paragraphs[0].List->Level, r.level);
    ASSERT_TRUE(b.classified.Paragraphs[0].List);
    EXPECT_EQ(b.classified.Paragraphs[0].List->Level, r.level);
  }

  // A nested list inside its parent: the levels tell them apart.
  Both b = ExtractBoth(item("ListBullet", "0", "One.") + item("ListBullet", "1", "One a.") +
                       item("ListBullet", "1", "One b.") + item("ListBullet", "0", "Two.") +
                       Body("Normal", TextRun("Body.")));
  std::vector<std::optional<ListInfo>> got;
  for (const Paragraph& p : b.raw.Paragraphs) got.push_back(p.List);
  EXPECT_EQ(got, (std::vector<std::optional<ListInfo>>{ListInfo{0, false}, ListInfo{1, false}, ListInfo{1, false},
                                                       ListInfo{0, false}, std::nullopt}));
  ExpectRoundTrip(b.raw);
}

}  // namespace
}  // namespace chapter

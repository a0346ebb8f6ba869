#include "docx/spacing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/testing.h"

namespace docx {
namespace {

std::string t(const std::string& s) { return "<w:t xml:space=\"preserve\">" + s + "</w:t>"; }
std::string r(const std::string& s) { return "<w:r>" + t(s) + "</w:r>"; }
std::string p(const std::string& inner) { return "<w:p>" + inner + "</w:p>"; }

std::string bodyXML(Document& d) {
  auto s = xml::Serialize(wdoc(d).doc());
  const size_t a = s->find("<w:body>"), b = s->rfind("</w:body>");
  return s->substr(a + 8, b - a - 8);
}

TEST(CollapseSpaces, ClosesUpOnlyAStraySpace) {
  struct Case {
    std::vector<std::string> in;
    bool endsText;
    std::vector<std::string> want;
    int64_t removed;
  } cases[] = {
      {{"word ."}, true, {"word."}, 1},
      // At a group's end where more text follows (code, a symbol, a break).
      {{"word ."}, false, {"word ."}, 0},
      {{"a ?b"}, true, {"a ?b"}, 0},
      // A mark between spaces is a symbol being written about.
      {{"a , b"}, true, {"a , b"}, 0},
      {{"Run git add . to stage"}, true, {"Run git add . to stage"}, 0},
      {{"Use ! to negate"}, true, {"Use ! to negate"}, 0},
      {{"a ? in a pattern"}, true, {"a ? in a pattern"}, 0},
      {{"then , . (a period)"}, true, {"then , . (a period)"}, 0},
      {{"x .\ty"}, true, {"x .\ty"}, 0},
      {{"x ;\u00A0y"}, true, {"x ;\u00A0y"}, 0},
      // After anything but a word, a number or a quotation, likewise.
      {{"test [ !"}, true, {"test [ !"}, 0},
      {{"a && ;"}, true, {"a && ;"}, 0},
      {{"[ !]"}, true, {"[ !]"}, 0},
      {{" ."}, true, {" ."}, 0},
      // Before a closing bracket or quotation the mark may be the literal
      // being written about, and keeps its space.
      {{"see (the list ,)"}, true, {"see (the list ,)"}, 0},
      {{"bound to (C-x !) and (type ?)"}, true, {"bound to (C-x !) and (type ?)"}, 0},
      {{"page 12 ;\u2019"}, true, {"page 12 ;\u2019"}, 0},
      {{"said .\u201D"}, true, {"said .\u201D"}, 0},
      // Closed up onto a word, a number or a quotation where the text ends.
      {{"(see above) ."}, true, {"(see above)."}, 1},
      {{"\u201Cquoted\u201D ."}, true, {"\u201Cquoted\u201D."}, 1},
      {{"page 12 ;"}, true, {"page 12;"}, 1},
      {{"caf\u00E9 ?"}, true, {"caf\u00E9?"}, 1},
      {{"cafe\u0301 !"}, true, {"cafe\u0301!"}, 1},
      {{"two  words"}, true, {"two words"}, 1},
      // Three or more spaces in a row lay out a line: none goes.
      {{"three   words"}, true, {"three   words"}, 0},
      {{"word   ."}, true, {"word   ."}, 0},
      {{"two  and   three"}, true, {"two and   three"}, 1},
      {{"a ", " ", " b"}, true, {"a ", " ", " b"}, 0},
      {{"end ", " next"}, true, {"end", " next"}, 1},
      {{" ", " x"}, true, {"", " x"}, 1},
      {{"v .5"}, true, {"v .5"}, 0},
      // A spaced ellipsis keeps its spaces; a run of spaces inside it still closes up.
      {{"and so . . . on"}, true, {"and so . . . on"}, 0},
      {{"it ended . . ."}, true, {"it ended . . ."}, 0},
      {{"wait .  . ."}, true, {"wait . . ."}, 1},
      {{"a\u00A0 ."}, true, {"a\u00A0."}, 1},
  };
  for (const Case& c : cases) {
    int64_t removed = -1;
    EXPECT_EQ(collapseSpaces(c.in, c.endsText, removed), c.want) << c.in[0];
    EXPECT_EQ(removed, c.removed) << c.in[0];
  }
}

// Text set apart by its formatting (false in `plain`) keeps its spaces,
// and so do the spaces beside it.
TEST(CollapseSpaces, LeavesTextSetApartAndTheSpacesBesideIt) {
  struct Case {
    std::vector<std::string> in;
    std::vector<bool> plain;
    std::vector<std::string> want;
  } cases[] = {
      // A bold or monospaced mark after "(using ".
      {{"(using ", ".", ")"}, {true, false, true}, {"(using ", ".", ")"}},
      {{"ends with ", "."}, {true, false}, {"ends with ", "."}},
      {{"ends with ", "."}, {true, true}, {"ends with", "."}},
      // A mark after a word set apart, the space plain.
      {{"the ", "Times", " ."}, {true, false, true}, {"the ", "Times", " ."}},
      // Doubled spaces inside a run set apart, and one shared with it.
      {{"a ", "b  c", " d"}, {true, false, true}, {"a ", "b  c", " d"}},
      {{"a ", " b"}, {true, false}, {"a ", " b"}},
      // Beside it, the ordinary text is repaired.
      {{"x  y ", "Bold", "  z"}, {true, false, true}, {"x y ", "Bold", " z"}},
  };
  for (const Case& c : cases) {
    int64_t removed = -1;
    EXPECT_EQ(collapseSpaces(c.in, true, removed, c.plain), c.want) << c.in[0] << c.in[1];
  }
}

TEST(SpacingWindow, CutsFortyCodePointsEitherSide) {
  // The first change at code point 100: windows from 60 to 140.
  std::string before(99, 'a'), after(99, 'a');
  before += "  " + std::string(99, 'b');
  after += " " + std::string(99, 'b');
  std::string b, a;
  spacingWindow(before, after, b, a);
  EXPECT_EQ(b, "\u2026" + std::string(39, 'a') + "  " + std::string(39, 'b') + "\u2026");
  EXPECT_EQ(a, "\u2026" + std::string(39, 'a') + " " + std::string(40, 'b') + "\u2026");
}

TEST(NormalizeSpacing, ChangesOnlyTextNoAuthorChoseAndReportsIt) {
  auto d = testdoc::OpenBody(
      // Inline code keeps its spaces and bounds the text around it.
      p(r("Call  it ") + "<w:r><w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr>" + t("f(a , b)") +
        "</w:r>" + r(" , then stop .")) +
      // Before a picture the space goes: the text ends there; before a
      // break it stays, as before white space.
      p(r("see .") + "<w:r><w:drawing/></w:r>" + r(" and x .") + "<w:r><w:br/></w:r>" + r("y")) +
      // A carriage return does not end the group.
      p("<w:r>" + t("a .") + "<w:cr/>" + t("b") + "</w:r>") +
      p("<w:pPr><w:pStyle w:val=\"SourceCode\"/></w:pPr>" + r("x  = 1 ;")) +
      p("<w:ins w:id=\"1\" w:author=\"A\">" + r("new  text") + "</w:ins>") +
      p(r("Chicago . . . kept")));
  ASSERT_TRUE(d);
  const std::string untouched3 = p("<w:pPr><w:pStyle w:val=\"SourceCode\"/></w:pPr>" + r("x  = 1 ;"));
  std::vector<std::string> views;
  for (const ParagraphXML& q : d->BodyParagraphs()) views.push_back(q.Text());
  std::vector<SpacingFix> fixes = NormalizeSpacing(*d, {}).Fixes;
  ASSERT_EQ(fixes.size(), 3u);
  EXPECT_EQ(fixes[0], (SpacingFix{0, 1, "Call  it ", "Call it "}));
  // The comma after code has no word before it in its group, so it stays.
  EXPECT_EQ(fixes[1], (SpacingFix{0, 1, " , then stop .", " , then stop."}));
  EXPECT_EQ(fixes[2], (SpacingFix{1, 1, "see .", "see."}));
  const std::string body = bodyXML(*d);
  EXPECT_NE(body.find(t("f(a , b)")), std::string::npos);
  EXPECT_NE(body.find(t("see.") + "</w:r><w:r><w:drawing/>"), std::string::npos) << body;
  EXPECT_NE(body.find(t(" and x .") + "</w:r><w:r><w:br/>"), std::string::npos) << body;
  EXPECT_NE(body.find(t("a .") + "<w:cr/>"), std::string::npos);
  EXPECT_NE(body.find(untouched3), std::string::npos);
  EXPECT_NE(body.find(t("new  text")), std::string::npos);
  // The text view reads as it did, but where the space before a picture went.
  views[1] = "see.\uFFFC and x. y";
  for (const ParagraphXML& q : d->BodyParagraphs()) EXPECT_EQ(q.Text(), views[size_t(q.Index)]) << q.Index;
  EXPECT_TRUE(NormalizeSpacing(*d, {}).Fixes.empty());
}

// Each case is one paragraph, normalised alone; the body must then read as
// `want` (the same XML, normalised by the same serialiser).
TEST(NormalizeSpacing, NeverTouchesLinksFieldsOrCode) {
  const std::string code = "<w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr>";
  auto fld = [](const std::string& type) { return "<w:r><w:fldChar w:fldCharType=\"" + type + "\"/></w:r>"; };
  const std::string instr = "<w:r><w:instrText xml:space=\"preserve\"> REF  x </w:instrText></w:r>";
  struct Case {
    std::string in, want;
  } cases[] = {
      // A link's text stays; the text around it is repaired apart.
      {p(r("see  the") + "<w:hyperlink w:anchor=\"x\">" + r("page  one .") + "</w:hyperlink>" + r(" and  more .")),
       p(r("see the") + "<w:hyperlink w:anchor=\"x\">" + r("page  one .") + "</w:hyperlink>" + r(" and more."))},
      {p(r("a link follows .") + "<w:hyperlink w:anchor=\"x\">" + r("here") + "</w:hyperlink>"),
       p(r("a link follows .") + "<w:hyperlink w:anchor=\"x\">" + r("here") + "</w:hyperlink>")},
      // A complex field's result, from its first field character to its last.
      {p(r("a  b") + fld("begin") + instr + fld("separate") + r("res  ult .") + fld("end") + r(" c  d .")),
       p(r("a b") + fld("begin") + instr + fld("separate") + r("res  ult .") + fld("end") + r(" c d."))},
      // Nested fields: the outer one is open until its own end.
      {p(fld("begin") + fld("begin") + fld("end") + r("still  field") + fld("end") + r("free  now")),
       p(fld("begin") + fld("begin") + fld("end") + r("still  field") + fld("end") + r("free now"))},
      // A field opened inside code and closed outside it.
      {p("<w:r>" + code + "<w:fldChar w:fldCharType=\"begin\"/>" + t("x") + "</w:r>" + r("res  ult") + fld("end") +
         r("out  side")),
       p("<w:r>" + code + "<w:fldChar w:fldCharType=\"begin\"/>" + t("x") + "</w:r>" + r("res  ult") + fld("end") +
         r("out side"))},
      // A result that runs over paragraphs (a generated bibliography or
      // contents list) is the field's until its end, whatever paragraph
      // it began in.
      {p(r("Sources:  x") + fld("begin") + instr + fld("separate") + r("Ames  2020 .")) + p(r("Bell  2021 .")) +
           p(r("Cole ,  2022 .") + fld("end") + r(" More  here .")),
       p(r("Sources: x") + fld("begin") + instr + fld("separate") + r("Ames  2020 .")) + p(r("Bell  2021 .")) +
           p(r("Cole ,  2022 .") + fld("end") + r(" More here."))},
      {p(fld("begin") + instr + fld("separate") + r("1  Intro .")) + p(fld("begin") + fld("end") + r("2  Body ,")) +
           p(r("3  End") + fld("end")) + p(r("after  it .")),
       p(fld("begin") + instr + fld("separate") + r("1  Intro .")) + p(fld("begin") + fld("end") + r("2  Body ,")) +
           p(r("3  End") + fld("end")) + p(r("after it."))},
      {p("<w:fldSimple w:instr=\" PAGE \">" + r("1  2") + "</w:fldSimple>" + r("x  y")),
       p("<w:fldSimple w:instr=\" PAGE \">" + r("1  2") + "</w:fldSimple>" + r("x y"))},
      {p("<w:r>" + code + t("git add  .") + "</w:r>"), p("<w:r>" + code + t("git add  .") + "</w:r>")},
      // Literals in plain text, as a manual and a man page write them.
      {p(r("Type git add . to stage, use ! to negate, a ? in a glob, and [ ! -f x ] or a &amp;&amp; ;")),
       p(r("Type git add . to stage, use ! to negate, a ? in a glob, and [ ! -f x ] or a &amp;&amp; ;"))},
      // A picture ends the text; a symbol, an equation and a tab do not.
      {p(r("a picture follows .") + "<w:r><w:pict/></w:r>" + r("an object .") + "<w:r><w:object/></w:r>"),
       p(r("a picture follows.") + "<w:r><w:pict/></w:r>" + r("an object.") + "<w:r><w:object/></w:r>")},
      {p(r("a symbol .") + "<w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r>" + r("a tab .") + "<w:r><w:tab/></w:r>" +
         r("x")),
       p(r("a symbol .") + "<w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r>" + r("a tab .") + "<w:r><w:tab/></w:r>" +
         r("x"))},
  };
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody(c.in);
    auto want = testdoc::OpenBody(c.want);
    auto byGroups = testdoc::OpenBody(c.in);
    ASSERT_TRUE(d && want && byGroups);
    const std::vector<SpacingFix> fixes = NormalizeSpacing(*d, {}).Fixes;
    EXPECT_EQ(bodyXML(*d), bodyXML(*want)) << c.in;
    EXPECT_EQ(fixes.empty(), c.in == c.want) << c.in;
    // The one-walk pass agrees with textGroups and collapseSpaces.
    for (const ParagraphXML& q : byGroups->BodyParagraphs()) {
      for (const textGroup& g : textGroups(*byGroups, q)) {
        std::vector<std::string> texts;
        for (pugi::xml_node n : g.texts) texts.push_back(n.child_value());
        int64_t removed = 0;
        const std::vector<std::string> now = collapseSpaces(texts, g.endsText, removed);
        for (size_t i = 0; i < now.size(); ++i) g.texts[i].first_child().set_value(now[i].c_str());
      }
    }
    EXPECT_EQ(bodyXML(*byGroups), bodyXML(*want)) << c.in;
  }
}

// Code lines in a paragraph style that sets a monospace face, whatever it
// is called, and text set apart by its run formatting keep their spaces.
TEST(NormalizeSpacing, LeavesMonospacedStylesAndTextSetApart) {
  const std::string sheet = testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"c\"><w:name w:val=\"c\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"c2\"><w:basedOn w:val=\"c\"/><w:rPr><w:sz w:val=\"18\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"lm\"><w:rPr><w:rFonts w:ascii=\"Liberation Mono\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"themed\"><w:basedOn w:val=\"c\"/>"
      "<w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"loop\"><w:basedOn w:val=\"loop2\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"loop2\"><w:basedOn w:val=\"loop\"/></w:style>");
  // Every face in Courier New unless a style says otherwise.
  const std::string courierDefaults = testdoc::StylesPart(
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/></w:rPr>"
      "</w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:rPr><w:rFonts w:ascii=\"Georgia\"/></w:rPr></w:style>");
  auto styled = [](const std::string& style, const std::string& runs) {
    return p("<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>" + runs);
  };
  auto with = [](const std::string& rPr, const std::string& s) { return "<w:r><w:rPr>" + rPr + "</w:rPr>" + t(s) + "</w:r>"; };
  const std::string tnr = "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>";
  struct Case {
    std::string sheet, in, want;
  } cases[] = {
      {sheet, styled("c", r("    if (a  &amp;&amp; b) ;")), styled("c", r("    if (a  &amp;&amp; b) ;"))},
      {sheet, styled("c2", r("  x  = 1 .")), styled("c2", r("  x  = 1 ."))},
      {sheet, styled("lm", r("a  b .")), styled("lm", r("a  b ."))},
      // A theme font is no monospace face; a chain that loops ends.
      {sheet, styled("themed", r("a  b .")), styled("themed", r("a b."))},
      {sheet, styled("loop", r("a  b .")), styled("loop", r("a b."))},
      {sheet, styled("Normal", r("a  b .")), styled("Normal", r("a b."))},
      {sheet, p(r("a  b .")), p(r("a b."))},
      {courierDefaults, p(r("  a  b .")), p(r("  a  b ."))},
      {courierDefaults, styled("Missing", r("  a  b .")), styled("Missing", r("  a  b ."))},
      {courierDefaults, styled("Body", r("a  b .")), styled("Body", r("a b."))},
      // A bold or monospaced mark after "(using ", a mark after a word in
      // another face, and a run in another face.
      {sheet, p(r("Quit (using ") + with("<w:b/>", ".") + r(") or stop ") + with("<w:b/>", ".")),
       p(r("Quit (using ") + with("<w:b/>", ".") + r(") or stop ") + with("<w:b/>", "."))},
      {sheet, p(r("call (using ") + with("<w:rFonts w:ascii=\"Liberation Mono\"/>", ".") + r(")")),
       p(r("call (using ") + with("<w:rFonts w:ascii=\"Liberation Mono\"/>", ".") + r(")"))},
      {sheet, p(r("see  the ") + with("<w:rFonts w:ascii=\"Georgia\"/>", "x  y") + r(" .")),
       p(r("see the ") + with("<w:rFonts w:ascii=\"Georgia\"/>", "x  y") + r(" ."))},
      // Keys in a list, plain: a mark before a closing bracket stays.
      {sheet, p(r("Press (C-x !) or (type ?) now .")), p(r("Press (C-x !) or (type ?) now."))},
      // Every run in one direct face is the ordinary text; language,
      // proofing and a toggle switched off do not show.
      {sheet,
       p(with(tnr + "<w:lang w:val=\"en-GB\"/>", "word  next") + with(tnr + "<w:noProof/><w:b w:val=\"0\"/>", " end ."))
           ,
       p(with(tnr + "<w:lang w:val=\"en-GB\"/>", "word next") + with(tnr + "<w:noProof/><w:b w:val=\"0\"/>", " end."))},
      // A paragraph mostly in italics: the italics are its ordinary text.
      {sheet, p(with("<w:i/>", "An  epigraph in italics ") + r("x") + with("<w:i/>", " .")),
       p(with("<w:i/>", "An epigraph in italics ") + r("x") + with("<w:i/>", " ."))},
      {sheet, p(with("<w:i/>", "An  epigraph in italics .")), p(with("<w:i/>", "An epigraph in italics."))},
  };
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody(c.in, {{"word/styles.xml", c.sheet}});
    auto want = testdoc::OpenBody(c.want);
    ASSERT_TRUE(d && want);
    NormalizeSpacing(*d, {});
    EXPECT_EQ(bodyXML(*d), bodyXML(*want)) << c.in;
  }
}

// What is not prose stays as it stands: code the caller names, table
// cells and runs of three or more spaces (listed as left), the spaces
// beside a note mark, and spaces that draw something. Doubled spaces in
// prose beside them are still closed up.
TEST(NormalizeSpacing, LeavesWhatIsNotProseAndListsTheLayoutItLeft) {
  const std::string sheet = testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Rule\"><w:rPr><w:u w:val=\"single\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Plain\"><w:basedOn w:val=\"Rule\"/>"
      "<w:rPr><w:u w:val=\"none\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Blank\"><w:rPr><w:shd w:val=\"clear\" w:fill=\"D9D9D9\"/></w:rPr>"
      "</w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Marked\"><w:basedOn w:val=\"Blank\"/></w:style>");
  auto with = [](const std::string& rPr, const std::string& s) { return "<w:r><w:rPr>" + rPr + "</w:rPr>" + t(s) + "</w:r>"; };
  auto styled = [](const std::string& style, const std::string& runs) {
    return p("<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>" + runs);
  };
  auto cell = [](const std::string& paras) { return "<w:tbl><w:tr><w:tc>" + paras + "</w:tc></w:tr></w:tbl>"; };
  const std::string note = "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"1\"/></w:r>";
  const std::string endnote = "<w:r><w:endnoteReference w:id=\"2\"/></w:r>";
  const std::string rule(68, ' ');
  const std::string listing = r("    &lt;dependency&gt;  &lt;scope&gt;test&lt;/scope&gt;");
  struct Case {
    std::string name, in, want;
    std::vector<SpacingLeft> left;
    std::vector<int64_t> passOver;
  } cases[] = {
      // Code that extraction reads as code, in the body font and no code
      // style: the caller names it and its indentation stays.
      {"listing", p(listing) + p(r("Add  it .")), p(listing) + p(r("Add it.")), {}, {0}},
      // Layout: a form's alignment and a letter's, listed; the doubled
      // space beside it in the same line is a slip.
      {"form", p(r("First                    Middle  name")), p(r("First                    Middle name")),
       {{0, 20, "layout", "First                    Middle  name"}}},
      {"indent", p(r("      Day               Month")), p(r("      Day               Month")),
       {{0, 6, "layout", "      Day               Month"}, {0, 15, "layout", "      Day               Month"}}},
      {"blank before a mark", p(r("Signed   .")), p(r("Signed   .")), {{0, 3, "layout", "Signed   ."}}},
      {"across runs", p(r("Total ") + r(" ") + r(" due")), p(r("Total ") + r(" ") + r(" due")),
       {{0, 3, "layout", "Total   due"}}},
      {"sentence", p(r("It ended.  Then it began  .")), p(r("It ended. Then it began.")), {}},
      // A table cell keeps every space and lists what the text alone would lose.
      {"cell", cell(p(r("Day  Month ."))) + p(r("After  it")), cell(p(r("Day  Month ."))) + p(r("After it")),
       {{0, 2, "table", "Day  Month ."}, {0, 1, "table", "Day  Month ."}}},
      // A note mark stands between the spaces beside it.
      {"footnote", p(r("school. ") + note + r(" Later  on")), p(r("school. ") + note + r(" Later on")), {}},
      {"endnote", p(r("end ") + endnote + r(" .")), p(r("end ") + endnote + r(" .")), {}},
      {"before a note", p(r("word  ") + note + r(" next")), p(r("word ") + note + r(" next")), {}},
      // Spaces that draw: the rule of a signature line (most of the
      // paragraph's text), struck, highlighted, shaded or bordered spaces,
      // by the run, its character style or its paragraph style.
      {"signature rule", p(r("Signature: ") + with("<w:u w:val=\"single\"/>", rule)),
       p(r("Signature: ") + with("<w:u w:val=\"single\"/>", rule)), {}},
      {"underlined", p(with("<w:u w:val=\"single\"/>", "a  b")), p(with("<w:u w:val=\"single\"/>", "a  b")), {}},
      {"struck", p(with("<w:strike/>", "a  b")), p(with("<w:strike/>", "a  b")), {}},
      {"double struck", p(with("<w:dstrike w:val=\"1\"/>", "a  b")), p(with("<w:dstrike w:val=\"1\"/>", "a  b")), {}},
      {"highlighted", p(with("<w:highlight w:val=\"yellow\"/>", "a  b")),
       p(with("<w:highlight w:val=\"yellow\"/>", "a  b")), {}},
      {"shaded", p(with("<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/>", "a  b")),
       p(with("<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/>", "a  b")), {}},
      {"bordered", p(with("<w:bdr w:val=\"single\" w:sz=\"4\"/>", "a  b")),
       p(with("<w:bdr w:val=\"single\" w:sz=\"4\"/>", "a  b")), {}},
      {"character style", p(with("<w:rStyle w:val=\"Marked\"/>", "a  b")), p(with("<w:rStyle w:val=\"Marked\"/>", "a  b")),
       {}},
      {"paragraph style", styled("Rule", r("a  b")), styled("Rule", r("a  b")), {}},
      {"blank beside prose", p(r("Name  and ") + with("<w:u w:val=\"single\"/>", "  ") + r(" date")),
       p(r("Name and ") + with("<w:u w:val=\"single\"/>", "  ") + r(" date")), {}},
      // Formatting that draws nothing on a space is no reason to leave it.
      {"not struck", p(with("<w:strike w:val=\"0\"/>", "a  b")), p(with("<w:strike w:val=\"0\"/>", "a b")), {}},
      {"no underline", p(with("<w:u w:val=\"none\"/>", "a  b")), p(with("<w:u w:val=\"none\"/>", "a b")), {}},
      {"words underlined", p(with("<w:u w:val=\"words\"/>", "a  b")), p(with("<w:u w:val=\"words\"/>", "a b")), {}},
      {"no highlight", p(with("<w:highlight w:val=\"none\"/>", "a  b")), p(with("<w:highlight w:val=\"none\"/>", "a b")),
       {}},
      {"white fill", p(with("<w:shd w:val=\"clear\" w:fill=\"FFFFFF\"/>", "a  b")),
       p(with("<w:shd w:val=\"clear\" w:fill=\"FFFFFF\"/>", "a b")), {}},
      {"style switched off", styled("Plain", r("a  b")), styled("Plain", r("a b")), {}},
      {"run switched off", styled("Rule", with("<w:u w:val=\"none\"/>", "a  b")),
       styled("Rule", with("<w:u w:val=\"none\"/>", "a b")), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody(c.in, {{"word/styles.xml", sheet}});
    auto want = testdoc::OpenBody(c.want);
    ASSERT_TRUE(d && want);
    const SpacingResult got = NormalizeSpacing(*d, c.passOver);
    EXPECT_EQ(bodyXML(*d), bodyXML(*want));
    EXPECT_EQ(got.Left, c.left);
    EXPECT_EQ(got.Fixes.empty(), c.in == c.want);
  }
}

// What the repair left, read back by real readers: pandoc, with the
// document's changes accepted and rejected alike, still sees the space
// before the note mark, and LibreOffice every space of the table cell,
// the form, the signature rule, the listing and the tracked paragraph.
TEST(NormalizeSpacing, RealReadersSeeWhatItLeft) {
  const std::string rule(68, ' ');
  const std::string body =
      p(r("She left school. ") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + r(" Later  she wrote.")) +
      "<w:tbl><w:tr><w:tc>" + p(r("Day  Month  Year")) + "</w:tc></w:tr></w:tbl>" +
      p(r("First                    Middle")) + p(r("Signature: ") + "<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr>" +
                                                 t(rule) + "</w:r>") +
      p(r("    &lt;item  key=\"a\"/&gt;")) + p("<w:ins w:id=\"9\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\">" +
                                          r("Tracked  text") + "</w:ins>");
  auto d = testdoc::OpenBody(body, testdoc::FootnoteParts("A note."));
  ASSERT_TRUE(d);
  const int64_t listing = 4;
  const SpacingResult got = NormalizeSpacing(*d, std::vector<int64_t>{listing});
  ASSERT_EQ(got.Fixes.size(), 1u);
  EXPECT_EQ(got.Fixes[0], (SpacingFix{0, 1, " Later  she wrote.", " Later she wrote."}));
  ASSERT_EQ(got.Left.size(), 3u);
  EXPECT_EQ(got.Left[2], (SpacingLeft{2, 20, "layout", "First                    Middle"}));
  const std::string dir = testdoc::TempPath("spacing_real");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/left.docx";
  ASSERT_TRUE(d->Save(path).ok());
  if (testdoc::HaveTool("pandoc")) {
    for (const char* mode : {"accept", "reject"}) {
      std::string out;
      ASSERT_TRUE(testdoc::RunTool(std::string("pandoc --track-changes=") + mode + " --wrap=none -t plain " + path, out))
          << out;
      EXPECT_NE(out.find("She left school. [1] Later she wrote."), std::string::npos) << mode << "\n" << out;
    }
  }
  if (testdoc::HaveTool("soffice")) {
    const testdoc::ClientTexts read = testdoc::ReadWithClients(path, dir);
    ASSERT_TRUE(read.office);
    for (const std::string& want : {std::string("Day  Month  Year"), std::string("First                    Middle"),
                                    "Signature: " + rule, std::string("    <item  key=\"a\"/>"),
                                    std::string("Tracked  text")}) {
      EXPECT_NE(read.office->find(want), std::string::npos) << want << "\n" << *read.office;
    }
  }
  std::filesystem::remove_all(dir);
}

// The byte screens that pass most text over (sixteen bytes at a time, and
// piece by piece across a group) against collapseSpaces itself: every
// pattern at every offset around the screens' block edges, whole and split
// between two runs, under the usual prefix, another letter and a longer
// one.
TEST(NormalizeSpacing, AgreesWithCollapseSpacesAtEveryOffset) {
  const std::vector<std::string> patterns = {"  ",         " ,",          " ;x",    "a . . . b", "x",
                                            " ! ",        "a b",         " .",     "a  \u00e9 ,", "x\u00e9 ?)",
                                            "a\u00A0 ;\"", "[ !]",        "+\u00A0 ,", " .\u00A0", " ?\u201D"};
  struct text {
    std::vector<std::string> pieces;
  };
  std::vector<text> texts;
  for (size_t k = 0; k < 40; ++k) {
    for (const std::string& pat : patterns) {
      const std::string whole = std::string(k, 'a') + pat + std::string(k % 7, 'b');
      texts.push_back({{whole}});
      // Split where the pattern starts and inside it.
      for (size_t at : {k, k + 1}) {
        if (at < whole.size()) texts.push_back({{whole.substr(0, at), whole.substr(at)}});
      }
    }
  }
  // Plain, and with the second piece in bold: the bold piece is set apart
  // unless it holds more of the text (the first piece wins a tie).
  for (const bool bold : {false, true}) {
    for (const std::string prefix : {"w", "x", "ns1"}) {
      SCOPED_TRACE(prefix + (bold ? " bold" : ""));
      std::string body;
      for (const text& tx : texts) {
        body += "<" + prefix + ":p>";
        for (size_t k = 0; k < tx.pieces.size(); ++k) {
          const std::string rPr = bold && k == 1 ? "<" + prefix + ":rPr><" + prefix + ":b/></" + prefix + ":rPr>" : "";
          body += "<" + prefix + ":r>" + rPr + "<" + prefix + ":t xml:space=\"preserve\">" + tx.pieces[k] + "</" +
                  prefix + ":t></" + prefix + ":r>";
        }
        body += "</" + prefix + ":p>";
      }
      auto d = testdoc::OpenBody(body, {}, prefix);
      ASSERT_TRUE(d);
      std::vector<int64_t> removedBy(texts.size(), 0);
      for (const SpacingFix& f : NormalizeSpacing(*d, {}).Fixes) removedBy[size_t(f.Pid)] += f.Count;
      ASSERT_EQ(d->BodyParagraphs().size(), texts.size());
      for (size_t i = 0; i < texts.size(); ++i) {
        const std::vector<std::string>& pieces = texts[i].pieces;
        std::vector<bool> plain(pieces.size(), true);
        if (bold && pieces.size() == 2) {
          const bool boldWins = pieces[1].size() > pieces[0].size();
          plain = {!boldWins, boldWins};
        }
        int64_t removed = 0;
        const std::vector<std::string> want = collapseSpaces(pieces, true, removed, plain);
        std::vector<std::string> got;
        for (pugi::xml_node run : d->BodyParagraphs()[i].el.children()) got.push_back(run.last_child().child_value());
        EXPECT_EQ(got, want) << pieces[0];
        EXPECT_EQ(removedBy[i], removed) << pieces[0];
      }
    }
  }
}

}  // namespace
}  // namespace docx

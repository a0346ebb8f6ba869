// The text view of a paragraph: what reads, what is protected, what is
// bold, and the map back to the characters of the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "docx/paragraph.h"
#include "docx/redline.h"
#include "docx/testing.h"
#include "docx/internal/document.h"
#include "docx/internal/readings_testing.h"
#include "docx/internal/symfonts.h"
#include "docx/internal/textmap.h"

namespace docx {
namespace {

using Spans = std::vector<Span>;

// `text` and `rPr` go into the markup unescaped, so a caller has to pass "&" and "<" as entities.
// An empty `rPr` leaves the w:rPr element out altogether instead of writing an empty one.
// xml:space="preserve" marks blanks at the ends of `text` as content, which cases such as run("
// Hello   world  ") depend on.
std::string run(const std::string& text, const std::string& rPr = "") {
  return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}
// A tab in a run of its own, which can stand between two run() calls. It has no run properties, so
// any protection of the space it reads as comes from the tab itself.
const std::string kTab = "<w:r><w:tab/></w:r>";
const std::string kBr = "<w:r><w:br/></w:r>";
// MainPart binds the main namespace alone, so a fragment with m: elements carries this declaration
// on its outermost m: element.
const std::string kMathNs = "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// Spans recomputed from the map's entries, to check the span functions
// against the map.
Spans spansOf(const textMap& m, bool runeRef::*flag) {
  // Walks the entries in view order and joins flagged neighbours into half-open spans. Flags 0 1 1
  // 0 1 give {1, 3} and {4, 5}. Because `flag` is a pointer to member, the same walk serves both
  // isProtected and bold.
  Spans out;
  for (size_t i = 0; i < m.refs.size(); ++i) {
    if (!(m.refs[i].*flag)) continue;
    // End is exclusive, so a span that ends at i touches character i and grows by one. Any gap
    // makes the last End smaller than i and starts a new span.
    if (!out.empty() && out.back().End == int64_t(i)) {
      out.back().End++;
    } else {
      out.push_back({int64_t(i), int64_t(i) + 1});
    }
  }
  return out;
}

// One paragraph and what should be read from it. The spans count code points of `text`, not bytes:
// "café" with a blank and an emoji takes 10 bytes, yet its bold span is {0, 6}.
struct ViewCase {
  // Becomes the last part of the GoogleTest test name, so it has to be unique among the cases and
  // made of letters, digits and underscores.
  const char* name;
  std::string content;  // the children of one w:p
  std::string text;
  Spans prot;
  Spans bold;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when it prints the
// parameter. Without it, a listing or a failure would show the raw bytes of the struct.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class TextView : public ::testing::TestWithParam<ViewCase> {};

// Reads one paragraph in three ways and holds them against each other: through the public
// functions of ParagraphXML, through the full map of buildTextMap, and through the raw map of
// buildRawMap. A change to one of these that the others do not follow fails here, even where the
// text itself still comes out right.
TEST_P(TextView, ReadsAsExpected) {
  const ViewCase& c = GetParam();
  auto d = testdoc::OpenBody("<w:p>" + c.content + "</w:p>");
  ASSERT_TRUE(d);
  // This has to stop the test, since the next line takes element 0.
  ASSERT_FALSE(d->BodyParagraphs().empty());
  // A reference into the document that `d` owns, so `d` has to outlive it.
  const ParagraphXML& p = d->BodyParagraphs()[0];
  EXPECT_EQ(p.Text(), c.text);
  EXPECT_EQ(p.ProtectedSpans(), c.prot);
  EXPECT_EQ(p.BoldSpans(), c.bold);

  // The full map agrees with the quick paths and holds together.
  const textMap m = buildTextMap(p);
  EXPECT_EQ(m.text, c.text);
  EXPECT_EQ(m.runes, base::utf8::Decode(c.text));
  // refs, idx and runes run in parallel, one entry for each character of the view. The size checks
  // are ASSERTs because spansOf and the loop below index the three by the same i.
  ASSERT_EQ(m.refs.size(), m.runes.size());
  ASSERT_EQ(m.idx.size(), m.runes.size());
  EXPECT_EQ(spansOf(m, &runeRef::isProtected), c.prot);
  EXPECT_EQ(spansOf(m, &runeRef::bold), c.bold);
  for (size_t i = 0; i < m.runes.size(); ++i) {
    // idx leads from a view position to a raw position. An index out of range ends the test here,
    // before the lines below use it on raw.
    ASSERT_LT(size_t(m.idx[i]), m.raw.size());
    if (i > 0) {
      // Strictly rising: no two view characters share a raw character, and the view keeps document
      // order. Gaps are allowed, and they are where white space was collapsed or dropped.
      EXPECT_LT(m.idx[i - 1], m.idx[i]);
    }
    EXPECT_EQ(m.refs[i].ch, m.raw[size_t(m.idx[i])].ch);
    // A view space may stand for a tab, a break or a no-break space, so its entry can hold another
    // character. In "Hello", tab, "world", runes[5] is a space while refs[5].ch is a tab. Any
    // other view character has to equal its source.
    if (m.runes[i] != U' ') {
      EXPECT_EQ(m.refs[i].ch, m.runes[i]);
    }
  }

  // The writers' raw map places by the same positions.
  const textMap r = buildRawMap(p);
  // The raw map is compared by text, idx and raw entries only. Its protected and bold flags are
  // not looked at, so this test does not promise that buildRawMap fills them.
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.idx, m.idx);
  // The loop below indexes both raw lists by the same i, so a difference in length has to stop the
  // test first.
  ASSERT_EQ(r.raw.size(), m.raw.size());
  for (size_t i = 0; i < r.raw.size(); ++i) {
    EXPECT_EQ(r.raw[i].ch, m.raw[i].ch);
    EXPECT_EQ(r.raw[i].run, m.raw[i].run);
    EXPECT_EQ(r.raw[i].child, m.raw[i].child);
    EXPECT_EQ(r.raw[i].off, m.raw[i].off);
  }
}

// Spelled as UTF-8 bytes, and as separate constants so that text can follow them. A hex escape
// takes in every hex digit after it, so "\x91" directly followed by b would read as one longer
// escape; this is also why some literals in the cases are split in two.
const std::string kObj = "\xEF\xBF\xBC";        // U+FFFC
const std::string kRdq = "\xE2\x80\x9D";        // U+201D
const std::string kNbsp = "\xC2\xA0";           // U+00A0
const std::string kEmSpace = "\xE2\x80\x83";    // U+2003
const std::string kIdeoSpace = "\xE3\x80\x80";  // U+3000
const std::string kZwsp = "\xE2\x80\x8B";       // U+200B, not white space

// A stretch of white space reads as one space that takes its flags from the stretch's first
// character. In "Hello", tab, "world" the space comes from the tab, so {5, 6} is protected; with a
// blank before the tab it comes from the blank, and nothing is. White space before a mark is
// dropped when the mark ends the text or a closing character or white space follows: "word ."
// reads "word.", while "a .b" and "wait ?!" keep theirs.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextView,
    ::testing::Values(
        ViewCase{"Empty", "", "", {}, {}},
        ViewCase{"OnlyProperties", "<w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>", "", {}, {}},
        ViewCase{"OnlyWhite", run("  ") + kTab + kBr + run(" " + kNbsp + " "), "", {}, {}},
        ViewCase{"Picture", "<w:r><w:drawing><wp:inline xmlns:wp=\"wp\"/></w:drawing></w:r>", kObj, {{0, 1}}, {}},
        ViewCase{"TabBetweenWords", run("Hello") + kTab + run("world"), "Hello world", {{5, 6}}, {}},
        ViewCase{"SpaceThenTab", run("Hello ") + kTab + run("world"), "Hello world", {}, {}},
        ViewCase{"TabThenSpace", run("Hello") + kTab + run(" world"), "Hello world", {{5, 6}}, {}},
        ViewCase{"LeadingTrailing", kBr + run("  Hello   world  ") + kBr + kTab, "Hello world", {}, {}},
        ViewCase{"OtherWhiteSpace", run("a" + kNbsp + kEmSpace + "b" + kIdeoSpace + "c"), "a b c", {}, {}},
        ViewCase{"ZeroWidthSpaceIsText", run("a" + kZwsp + "b"), "a" + kZwsp + "b", {}, {}},
        ViewCase{"BreakBetweenWords",
                 run("one") + kBr + run("two") + "<w:r><w:cr/></w:r>" + run("three"),
                 "one two three",
                 {{3, 4}, {7, 8}},
                 {}},
        ViewCase{"MarkAtEnd", run("word ."), "word.", {}, {}},
        ViewCase{"MarkBeforeSpace", run("word . Next"), "word. Next", {}, {}},
        ViewCase{"MarkBeforeWord", run("a .b"), "a .b", {}, {}},
        ViewCase{"MarkBeforeQuote", run("end ," + kRdq), "end," + kRdq, {}, {}},
        ViewCase{"QuestionAtEnd", run("x ?"), "x?", {}, {}},
        ViewCase{"MarkBeforeTab", run("a ;") + kTab + run("b"), "a; b", {{2, 3}}, {}},
        ViewCase{"TabBeforeMark", run("a") + kTab + run("! b"), "a! b", {}, {}},
        ViewCase{"ParenKeepsSpaces", run("a ) b"), "a ) b", {}, {}},
        ViewCase{"MarksBeforeMarks", run("wait ?!"), "wait ?!", {}, {}},
        ViewCase{"LeadingMark", run(" . a"), ". a", {}, {}},
        ViewCase{"Deleted",
                 run("a ") + "<w:del w:id=\"1\" w:author=\"A\"><w:r><w:delText>b</w:delText></w:r></w:del>" + run(" c"),
                 "a c",
                 {},
                 {}},
        ViewCase{"MovedAway",
                 run("a ") + "<w:moveFrom w:id=\"1\"><w:r><w:t>b</w:t></w:r></w:moveFrom>" + "<w:moveTo w:id=\"2\">" +
                     run("d") + "</w:moveTo>",
                 "a d",
                 {},
                 {}},
        ViewCase{"Inserted",
                 run("a ") + "<w:ins w:id=\"1\" w:author=\"A\">" + run("new ") + "</w:ins>" + run("b"),
                 "a new b",
                 {},
                 {}},
        ViewCase{"Hyperlink",
                 run("see ") + "<w:hyperlink r:id=\"rId5\" xmlns:r=\"r\">" + run("the site") + "</w:hyperlink>" +
                     run(" now"),
                 "see the site now",
                 {{4, 12}},
                 {}},
        ViewCase{"SimpleField",
                 run("page ") + "<w:fldSimple w:instr=\" PAGE \">" + run("7") + "</w:fldSimple>",
                 "page 7",
                 {{5, 6}},
                 {}},
        // Word rebuilds a complex field's result on every update: it is
        // protected like a simple field's, however its runs are cut.
        ViewCase{"ComplexField",
                 run("see ") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" +
                     "<w:r><w:instrText xml:space=\"preserve\"> REF _Ref1 \\h </w:instrText></w:r>" +
                     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("Table 2") +
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
                 "see Table 2",
                 {{4, 11}},
                 {}},
        ViewCase{"ComplexFieldSharingRunsWithText",
                 "<w:r><w:t xml:space=\"preserve\">see </w:t><w:fldChar w:fldCharType=\"begin\"/>"
                 "<w:instrText> PAGEREF p1 </w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:t>12</w:t></w:r>"
                 "<w:r><w:t>3</w:t><w:fldChar w:fldCharType=\"end\"/><w:t xml:space=\"preserve\"> on</w:t></w:r>",
                 "see 123 on",
                 {{4, 7}},
                 {}},
        ViewCase{"NestedComplexFieldsAndALinkInTheResult",
                 "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> IF </w:instrText></w:r>"
                 "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> REF a </w:instrText></w:r>"
                 "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("one") +
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                     "<w:hyperlink w:anchor=\"a\">" + run(" two") + "</w:hyperlink>" +
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + run(" three"),
                 "one two three",
                 {{0, 7}},
                 {}},
        ViewCase{"FieldWithoutResult",
                 run("index") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" +
                     "<w:r><w:instrText> XE \"index\" </w:instrText></w:r>" +
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + run(" entry"),
                 "index entry",
                 {},
                 {}},
        ViewCase{"MonospaceFaces",
                 run("a ", "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/>") + run("b ") +
                     run("c", "<w:rFonts w:hAnsi=\"Consolas\"/>"),
                 "a b c",
                 {{0, 2}, {4, 5}},
                 {}},
        ViewCase{
            "FaceBeatsCodeStyle", run("x", "<w:rStyle w:val=\"CodeChar\"/><w:rFonts w:ascii=\"Arial\"/>"), "x", {}, {}},
        ViewCase{"ThemeBeatsCodeStyle",
                 run("x", "<w:rStyle w:val=\"CodeChar\"/><w:rFonts w:asciiTheme=\"minorHAnsi\"/>"),
                 "x",
                 {},
                 {}},
        ViewCase{"HintOnlyLeavesCodeStyle",
                 run("x", "<w:rStyle w:val=\"CodeChar\"/><w:rFonts w:hint=\"eastAsia\"/>"),
                 "x",
                 {{0, 1}},
                 {}},
        ViewCase{"CodeStyleName", run("ab", "<w:rStyle w:val=\"SourceText\"/>") + run(" c"), "ab c", {{0, 2}}, {}},
        ViewCase{
            "ProtectedSpaceFromTab", run("a", "<w:rStyle w:val=\"CodeChar\"/>") + kTab + run("b"), "a b", {{0, 2}}, {}},
        ViewCase{"BoldRules",
                 run("a", "<w:b w:val=\"false\"/>") + run("b", "<w:b w:val=\"1\"/>") + run("c", "<w:b/>") +
                     run("d", "<w:rStyle w:val=\"Strong\"/>") +
                     run("e", "<w:rStyle w:val=\"Strong\"/><w:b w:val=\"0\"/>") + run("f", "<w:b w:val=\"off\"/>") +
                     run("g", "<w:rStyle w:val=\"myStrongEmphasis\"/>") + run("h", "<w:bCs/>"),
                 "abcdefgh",
                 {},
                 {{1, 4}, {6, 7}}},
        ViewCase{"BoldTabButNotObject",
                 "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:tab/><w:t>b</w:t><w:drawing/></w:r>",
                 "a b" + kObj,
                 {{1, 2}, {3, 4}},
                 {{0, 3}}},
        ViewCase{"TextBoxWordsStayOut",
                 run("host ") + "<w:r><w:pict><v:shape xmlns:v=\"v\"><v:textbox><w:txbxContent><w:p>" + run("boxed") +
                     "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>" + run(" text"),
                 "host " + kObj + " text",
                 {{5, 6}},
                 {}},
        ViewCase{"Equation",
                 run("so ") + "<m:oMath " + kMathNs + "><m:r><m:t>x=1</m:t></m:r></m:oMath>" + run(" and ") +
                     "<m:oMathPara " + kMathNs + "><m:oMath><m:r><m:t>y</m:t></m:r></m:oMath></m:oMathPara>",
                 "so " + kObj + " and " + kObj,
                 {{3, 4}, {9, 10}},
                 {}},
        ViewCase{"AlternateContentInRun",
                 "<w:r><w:t>a</w:t><mc:AlternateContent xmlns:mc=\"mc\"><mc:Choice Requires=\"wps\"><w:drawing/>"
                 "</mc:Choice><mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent><w:t>b</w:t></w:r>",
                 "ab",
                 {},
                 {}},
        ViewCase{"ContainersAreEntered",
                 "<w:sdt><w:sdtContent>" + run("in ") + "</w:sdtContent></w:sdt><w:smartTag>" + run("tag ") +
                     "</w:smartTag><w:customXml><w:bookmarkStart w:id=\"0\"/>" + run("xml") +
                     "<w:bookmarkEnd w:id=\"0\"/></w:customXml>",
                 "in tag xml",
                 {},
                 {}},
        // A non-breaking hyphen reads as the character it prints, U+2011;
        // a soft hyphen, which prints only at a line end, reads as nothing.
        ViewCase{"IgnoredRunChildren",
                 "<w:r><w:t>a</w:t><w:softHyphen/><w:noBreakHyphen/>"
                 "<w:lastRenderedPageBreak/><w:footnoteReference w:id=\"1\"/><w:t>b</w:t></w:r>",
                 "a\xE2\x80\x91" "b",
                 {},
                 {}},
        // A literal soft hyphen is as invisible as the element.
        ViewCase{"SoftHyphens", run("an ex\xC2\xAD" "am") + "<w:r><w:softHyphen/></w:r>" + run("ple"), "an example", {}, {}},
        ViewCase{"SoftHyphenAmongSpaces", run("a \xC2\xAD b \xC2\xAD") + "<w:r><w:softHyphen/></w:r>" + run(" ."),
                 "a b.", {}, {}},
        // A symbol font's character reads as its Unicode character where
        // it has one, else as an object; protected either way.
        ViewCase{"SymbolArrow",
                 run("Press the ") + "<w:r><w:sym w:font=\"Symbol\" w:char=\"F0AE\"/></w:r>" + run(" key"),
                 "Press the \xE2\x86\x92 key", {{10, 11}}, {}},
        ViewCase{"SymbolWithoutPrivateUseAndBold",
                 "<w:r><w:rPr><w:b/></w:rPr><w:sym w:font=\"Symbol\" w:char=\"61\"/></w:r>" + run("-helix"),
                 "\xCE\xB1-helix", {{0, 1}}, {{0, 1}}},
        ViewCase{"WingdingsCheckMark", "<w:r><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r>" + run(" done"),
                 "\xE2\x9C\x93 done", {{0, 1}}, {}},
        ViewCase{"UnmappedSymbols",
                 "<w:r><w:sym w:font=\"Wingdings 3\" w:char=\"F0C6\"/><w:sym w:char=\"F0E0\"/>"
                 "<w:sym w:font=\"Symbol\" w:char=\"zz\"/><w:sym w:font=\"Symbol\"/></w:r>",
                 kObj + kObj + kObj + kObj, {{0, 4}}, {}},
        ViewCase{"SymbolInAUnicodeFace",
                 run("a") + "<w:r><w:sym w:font=\"Times New Roman\" w:char=\"2014\"/></w:r>" + run("b"),
                 "a\xE2\x80\x94" "b", {{1, 2}}, {}},
        // A positional tab is a tab.
        ViewCase{"PositionalTab",
                 run("Name") + "<w:r><w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/></w:r>" +
                     run("Page"),
                 "Name Page", {{4, 5}}, {}},
        // A ruby reads as its base text, protected; its guide is left out.
        ViewCase{"Ruby",
                 run("Read ") +
                     "<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\"/></w:rubyPr><w:rt><w:r><w:t>kan</w:t></w:r>"
                     "</w:rt><w:rubyBase><w:r><w:rPr><w:b/></w:rPr><w:t>\xE6\xBC\xA2</w:t></w:r></w:rubyBase></w:ruby></w:r>" +
                     run(" now"),
                 "Read \xE6\xBC\xA2 now", {{5, 6}}, {{5, 6}}},
        ViewCase{"RubyWithinARubyIsAnObject",
                 "<w:r><w:ruby><w:rt><w:r><w:t>g</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>a</w:t><w:ruby><w:rt/>"
                 "<w:rubyBase><w:r><w:t>b</w:t></w:r></w:rubyBase></w:ruby></w:r></w:rubyBase></w:ruby></w:r>",
                 "a" + kObj, {{0, 2}}, {}},
        ViewCase{"TextStopsAtOtherTokens", "<w:r><w:t>a<!-- note -->b<?pi x?>c</w:t></w:r>", "ab", {}, {}},
        ViewCase{
            "NonASCII", run("caf\xC3\xA9 \xF0\x9F\x98\x80", "<w:b/>"), "caf\xC3\xA9 \xF0\x9F\x98\x80", {}, {{0, 6}}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// Of the protected text, the results of simple and complex fields are
// field results (Word makes them anew); a link's text, code and tabs are
// not, unless they stand in a result.
TEST(TextMap, FieldResultsAmongTheProtectedText) {
  // Opens a field and stops right after the "separate" character, so whatever a case appends next
  // is the field's result until `end` closes it.
  const std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> REF a "
                            "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  // `protectedSpans` has to cover `fields`, as a field result is one kind of protected text. In
  // "see Table 2 x" the result is {4, 11} and the tab after it gives the space at 11. The two
  // touch, so protection reads as one span {4, 12} while the field result stays {4, 11}.
  const struct {
    const char* name;
    std::string body;
    Spans protectedSpans, fields;
  } cases[] = {
      {"a link", run("see ") + "<w:hyperlink w:anchor=\"a\">" + run("the site") + "</w:hyperlink>", {{4, 12}}, {}},
      {"a simple field", run("page ") + "<w:fldSimple w:instr=\" PAGE \">" + run("7") + "</w:fldSimple>", {{5, 6}},
       {{5, 6}}},
      {"a complex field and a tab", run("see ") + begin + run("Table 2") + end + "<w:r><w:tab/></w:r>" + run("x"),
       {{4, 12}}, {{4, 11}}},
      {"a link in a result", run("see ") + begin + "<w:hyperlink w:anchor=\"a\">" + run("one") + "</w:hyperlink>" +
                                 end + run(" on"),
       {{4, 7}}, {{4, 7}}},
  };
  for (const auto& c : cases) {
    auto d = testdoc::OpenBody("<w:p>" + c.body + "</w:p>");
    ASSERT_TRUE(d) << c.name;
    // One call gives the text and both lists of spans, so Protected and FieldResults are counted
    // over the same view.
    const TextSpans ts = d->BodyParagraphs()[0].TextAndSpans();
    EXPECT_EQ(ts.Protected, c.protectedSpans) << c.name;
    EXPECT_EQ(ts.FieldResults, c.fields) << c.name;
  }
}

// A field whose result runs over paragraphs (a generated bibliography or
// contents) protects every paragraph it covers, up to its end; the index
// says how many fields are open where each paragraph starts.
TEST(TextMap, AFieldResultRunsOverParagraphs) {
  const std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> ADDIN BIB "
                            "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  // One field spread over four paragraphs: it opens after "Sources: " in the first, has no field
  // character in the second, closes after "Cole." in the third, and is over before the fourth.
  auto d = testdoc::OpenBody("<w:p>" + run("Sources: ") + begin + run("Ames.") + "</w:p><w:p>" + run("Bell.") +
                             "</w:p><w:p>" + run("Cole.") + end + run(" After.") + "</w:p><w:p>" + run("Plain.") +
                             "</w:p>");
  ASSERT_TRUE(d);
  const std::vector<ParagraphXML>& ps = d->BodyParagraphs();
  ASSERT_EQ(ps.size(), 4u);
  // openFields is the state at the start of a paragraph. The first has 0 although a field opens
  // inside it, and the third has 1 although the field closes inside it.
  const std::vector<int64_t> open = {ps[0].openFields, ps[1].openFields, ps[2].openFields, ps[3].openFields};
  EXPECT_EQ(open, (std::vector<int64_t>{0, 1, 1, 0}));
  // "Sources: " is 9 characters long and "Ames." 5, hence {9, 14}. In the third paragraph only
  // "Cole." is covered; " After." follows the end character and can be edited.
  const std::vector<Spans> want = {{{9, 14}}, {{0, 5}}, {{0, 5}}, {}};
  // The same spans are asked for by each route: the quick function, both lists of TextAndSpans,
  // and the flags of the full map. The second and third paragraphs come out right only if a route
  // starts from openFields, since neither holds the character that opened the field.
  for (size_t i = 0; i < ps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ps[i].ProtectedSpans(), want[i]);
    EXPECT_EQ(ps[i].TextAndSpans().Protected, want[i]);
    EXPECT_EQ(ps[i].TextAndSpans().FieldResults, want[i]);
    EXPECT_EQ(spansOf(buildTextMap(ps[i]), &runeRef::isProtected), want[i]);
  }
  // The map names each result by its raw characters and field characters.
  const textMap first = buildTextMap(ps[0]), inner = buildTextMap(ps[1]), last = buildTextMap(ps[2]);
  ASSERT_EQ(first.fields.size(), 1u);
  // from and to are raw positions. They equal the view's {9, 14} here because this paragraph has
  // no white space to collapse.
  EXPECT_EQ(first.fields[0].from, 9);
  EXPECT_EQ(first.fields[0].to, 14);
  // begin and end test false when that field character lies in another paragraph. Here the field
  // opens in the paragraph and runs on past it.
  EXPECT_TRUE(first.fields[0].begin && !first.fields[0].end);
  // The middle paragraph holds no field character at all and still gets an entry, with neither end
  // set. Code that uses an entry therefore has to test begin and end first.
  ASSERT_EQ(inner.fields.size(), 1u);
  EXPECT_TRUE(!inner.fields[0].begin && !inner.fields[0].end);
  ASSERT_EQ(last.fields.size(), 1u);
  // The result stops before " After.", although the paragraph's raw text goes on.
  EXPECT_EQ(last.fields[0].to, 5);
  EXPECT_TRUE(!last.fields[0].begin && last.fields[0].end);
}

// Follows single characters back to their run, its container, the child element and the offset in
// it. The text is spread over a plain run, an inserted run and a linked run, so that each
// container differs.
TEST(TextMap, EntriesLeadBackToTheDocument) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t>ab</w:t></w:r><w:ins w:id=\"1\"><w:r><w:t xml:space=\"preserve\">"
      "c \xC3\xA9</w:t><w:tab/></w:r></w:ins><w:hyperlink><w:r><w:t>d</w:t></w:r></w:hyperlink>"
      "</w:p>");
  ASSERT_TRUE(d);
  const ParagraphXML& p = d->BodyParagraphs()[0];
  const textMap m = buildTextMap(p);
  ASSERT_EQ(m.text, "abc \xC3\xA9 d");
  ASSERT_EQ(m.raw.size(), 7u);  // a b c space é tab d

  // The nodes are looked up in the same tree the map was built from. pugixml compares nodes by
  // identity, so the checks below fail on an equal-looking node from elsewhere.
  pugi::xml_node r1 = p.el.child("w:r");
  pugi::xml_node ins = p.el.child("w:ins");
  pugi::xml_node r2 = ins.child("w:r");
  pugi::xml_node link = p.el.child("w:hyperlink");

  EXPECT_EQ(m.refs[1].run, r1);
  // The container is the element that directly holds the run: the paragraph here, the w:ins or the
  // w:hyperlink further down.
  EXPECT_EQ(m.refs[1].container, p.el);
  EXPECT_EQ(m.refs[1].child, r1.child("w:t"));
  // Counted from 0 inside the one w:t, so "b" of "ab" is at 1. The count starts again in each
  // child element.
  EXPECT_EQ(m.refs[1].off, 1);
  EXPECT_FALSE(m.refs[1].inIns);

  EXPECT_EQ(m.refs[4].ch, U'\u00E9');
  // "é" follows "c" and a blank in its own w:t, though it is character 4 of the paragraph.
  EXPECT_EQ(m.refs[4].off, 2);  // code points, not bytes
  EXPECT_EQ(m.refs[4].container, ins);
  EXPECT_TRUE(m.refs[4].inIns);

  // The view's space after "é" stands for the tab: its entry is the tab's.
  EXPECT_EQ(m.refs[5].ch, U'\t');
  EXPECT_EQ(m.refs[5].child, r2.child("w:tab"));
  // The tab element stands for one character, so its offset is 0.
  EXPECT_EQ(m.refs[5].off, 0);
  EXPECT_TRUE(m.refs[5].isProtected);
  // Raw and view run one to one here, since no white space was collapsed or dropped.
  EXPECT_EQ(m.idx, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));

  EXPECT_EQ(m.refs[6].container, link);
  // The w:hyperlink has neither a target nor an anchor; being inside the element is enough to
  // protect the text.
  EXPECT_TRUE(m.refs[6].isProtected);
}

TEST(TextMap, RawRangeCoversCollapsedWhiteSpace) {
  // Raw: "a", three spaces, a tab, "b", a space, ".", a space, then "c".
  auto d = testdoc::OpenBody("<w:p>" + run("a   ") + kTab + run("b . c") + "</w:p>");
  ASSERT_TRUE(d);
  const textMap m = buildTextMap(d->BodyParagraphs()[0]);
  ASSERT_EQ(m.text, "a b. c");
  EXPECT_EQ(m.raw.size(), 10u);
  // View "a b. c" against raw positions: a is 0, the space is 1 (the first of the white stretch 1
  // to 4), b is 5, the mark is 7, the next space is 8 and c is 9. Raw 2, 3, 4 and 6 have no view
  // character.
  EXPECT_EQ(m.idx, (std::vector<int64_t>{0, 1, 5, 7, 8, 9}));

  // A view span and the raw span it should give; std::nullopt stands for a span that rangeless
  // input cannot be mapped to.
  struct Row {
    Span view;
    std::optional<Span> raw;
  };
  // Each valid row runs from idx[Start] to one past idx[End - 1]. {0, 3} gives 0 and idx[2] + 1 =
  // 6, which takes in the whole white stretch; {0, 2} gives idx[1] + 1 = 2 and leaves the rest of
  // the stretch outside. An empty span, a reversed one, a negative start and an end past the 6
  // view characters give no range.
  const Row rows[] = {
      {{0, 3}, Span{0, 6}},                          // "a b": the whole white stretch
      {{0, 2}, Span{0, 2}},                          // ends on a view space: after its first character
      {{1, 2}, Span{1, 2}},   {{2, 4}, Span{5, 8}},  // "b.": the dropped space before the mark too
      {{5, 6}, Span{9, 10}},  {{0, 6}, Span{0, 10}},   {{3, 3}, std::nullopt},
      {{4, 2}, std::nullopt}, {{-1, 2}, std::nullopt}, {{0, 7}, std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(m.rawRange(r.view), r.raw) << r.view.Start << "," << r.view.End;
  }
}

TEST(TextMap, CodeStylesFromTheStyleSheetProtect) {
  // Neither run below names a face itself, so the face has to be found through the style id.
  // "Plain" is the counter-check: having a style from the sheet does not protect a run, only a
  // monospace face such as Menlo does.
  const std::string styles =
      "<w:style w:type=\"character\" w:styleId=\"Mono\"><w:rPr><w:rFonts w:ascii=\"Menlo\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Plain\"><w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr></w:style>";
  auto d = testdoc::OpenBody(
      "<w:p>" + run("a", "<w:rStyle w:val=\"Mono\"/>") + run("b", "<w:rStyle w:val=\"Plain\"/>") + "</w:p>",
      {{"word/styles.xml", testdoc::StylesPart(styles)}});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->BodyParagraphs()[0].ProtectedSpans(), (Spans{{0, 1}}));
}

TEST(TextMap, AnotherPrefixThroughout) {
  // "w:" elements mean nothing here; only the bound prefix counts.
  const std::string body =
      "<x:p><x:r><x:rPr><x:b/></x:rPr><x:t>Bold</x:t></x:r><x:r><x:tab/><x:t>code</x:t></x:r>"
      "<x:del><x:r><x:delText>gone</x:delText></x:r></x:del>"
      "<x:hyperlink><x:r><x:t xml:space=\"preserve\"> link</x:t></x:r></x:hyperlink>"
      "<w:r><w:t>foreign</w:t></w:r></x:p>";
  // The third argument makes MainPart bind "x" and write the document and body elements with it,
  // so "w" is not declared anywhere in this part.
  auto d = testdoc::OpenBody(body, {}, "x");
  ASSERT_TRUE(d);
  // Checked first, because every expectation below depends on the document having taken "x" as its
  // prefix.
  ASSERT_EQ(wdoc(*d).wPrefix(), "x");
  ASSERT_EQ(d->BodyParagraphs().size(), 1u);
  const ParagraphXML& p = d->BodyParagraphs()[0];
  EXPECT_EQ(p.Text(), "Bold code link");
  // {4, 5} is the space that stands for the tab. {9, 14} is " link" with its leading blank, which
  // lies inside the hyperlink's run and so is protected with it.
  EXPECT_EQ(p.ProtectedSpans(), (Spans{{4, 5}, {9, 14}}));
  EXPECT_EQ(p.BoldSpans(), (Spans{{0, 4}}));
}

// The accepted characters are white space, straight quotes, closing brackets and closing quotes.
// Opening brackets and quotes, letters, a full stop and the zero-width space, which is no white
// space, are refused. This agrees with the view cases: a comma before a closing quote loses the
// blank in front of it, while "a .b" keeps its blank.
TEST(TextMap, ClosesClauseBefore) {
  for (char32_t r :
       {U' ', U'\t', U'\n', U'\u00A0', U'\u3000', U'"', U'\'', U')', U']', U'}', U'\u00BB', U'\u2019', U'\u201D'}) {
    // The cast makes a failure print the code as a number.
    EXPECT_TRUE(closesClauseBefore(r)) << uint32_t(r);
  }
  for (char32_t r : {U'a', U'(', U'\u201C', U'\u2018', U'\u00AB', U'.', U'\u200B'}) {
    EXPECT_FALSE(closesClauseBefore(r)) << uint32_t(r);
  }
}

// A non-breaking hyphen is one character of the text, U+2011: an edit can
// quote it, and the writer keeps it where the edit does not reach it and
// deletes it, tracked, where the edit replaces it. pandoc reads the same,
// changes accepted and rejected, and LibreOffice opens what was written.
TEST(TextMap, ANonBreakingHyphenIsACharacterEditsQuoteAndKeep) {
  const std::string nbh = "\xE2\x80\x91";
  const std::string body = "<w:p><w:r><w:t>A non</w:t><w:noBreakHyphen/><w:t xml:space=\"preserve\">breaking "
                           "hyphen stays.</w:t></w:r></w:p>";
  // `accepted` is in the notation of Reading, which writes the hyphen element as [nbh], while
  // `text` holds the real character U+2011. Telling them apart shows whether the element survived
  // or was turned into plain text.
  const struct {
    const char* name;
    std::string find, replace, accepted, text;
  } cases[] = {
      {"beside it", "stays", "holds", "A non[nbh]breaking hyphen holds.", "A non" + nbh + "breaking hyphen holds."},
      {"over it", "non" + nbh + "breaking", "nonbreaking", "A nonbreaking hyphen stays.", "A nonbreaking hyphen stays."},
      {"up to it", "A non", "One non", "One non[nbh]breaking hyphen stays.",
       "One non" + nbh + "breaking hyphen stays."},
  };
  // Asked once before the loop, because each HaveTool call may start a shell.
  const bool pandoc = testdoc::HaveTool("pandoc");
  // TempPath only makes up a name, so the folder has to be created before anything is saved in it.
  const std::string dir = testdoc::TempPath("nbh");
  std::filesystem::create_directories(dir);
  std::string files;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document for each case, so that one case's tracked changes are not in the next one's
    // text.
    auto d = testdoc::OpenBody(body);
    ASSERT_TRUE(d);
    const std::string text = d->BodyParagraphs()[0].Text();
    ASSERT_EQ(text, "A non" + nbh + "breaking hyphen stays.");
    const size_t at = text.find(c.find);
    ASSERT_NE(at, std::string::npos);
    // find gives a byte offset, but an edit is placed by code points. For "stays" the byte offset
    // is 24; the hyphen takes 3 bytes and counts as one character, so s is 22 and the span is {22,
    // 27}.
    const int64_t s = int64_t(base::utf8::Count(text.substr(0, at)));
    ASSERT_TRUE(ApplyEdits(*d, {{0, {s, s + int64_t(base::utf8::Count(c.find))}, c.replace}}, {"Ed", {}}).ok());
    const pugi::xml_node p = d->BodyParagraphs()[0].el;
    EXPECT_EQ(testdoc::Reading(p, true), c.accepted);
    // The same in all cases: whatever the edit did, rejecting it has to give back the original,
    // with the hyphen still an element.
    EXPECT_EQ(testdoc::Reading(p, false), "A non[nbh]breaking hyphen stays.");
    EXPECT_EQ(d->BodyParagraphs()[0].Text(), c.text);
    // The files are numbered from 0 without gaps, which the check after the LibreOffice run relies
    // on to find its output.
    const std::string path = dir + "/nbh" + std::to_string(n++) + ".docx";
    ASSERT_TRUE(d->Save(path).ok());
    files += " " + path;
    // Only the pandoc checks are left in this pass, so skipping them still leaves the file in
    // `files` for LibreOffice.
    if (!pandoc) continue;
    std::string out;
    ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=accept -t plain " + path, out)) << out;
    EXPECT_EQ(out, c.text + "\n");
    ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=reject -t plain " + path, out)) << out;
    EXPECT_EQ(out, "A non" + nbh + "breaking hyphen stays.\n");
  }
  // All documents are converted in one start, after the loop. The output folder is the same as the
  // input folder, and the texts get the .txt ending beside the .docx files.
  if (testdoc::HaveTool("soffice")) {
    std::string out;
    EXPECT_TRUE(testdoc::OfficeConvert(files, "txt", dir, dir, out)) << out;
    // Looks for each output by name, so a document that was passed over is noticed. The content is
    // not compared.
    for (int i = 0; i < n; ++i) EXPECT_TRUE(std::filesystem::exists(dir + "/nbh" + std::to_string(i) + ".txt")) << out;
  }
  // An ASSERT that fails leaves the test before this line; the folder is then removed by the
  // listener TempPath registered it with.
  std::filesystem::remove_all(dir);
}

// The Symbol and Wingdings faces read through their code charts; other
// symbol faces, and codes a chart leaves without a character, read as
// nothing this table can name.
TEST(TextMap, SymbolFontCharacters) {
  // `want` is 0 where no character can be named. For Symbol and Wingdings, 0xF0FE and 0xFE are the
  // same code and "symbol" matches in any case, but 0x141 is not cut down to 0x41. For Arial the
  // code is taken as Unicode itself, so 0x263A stays 0x263A, while private-use codes, control
  // codes and values above 0x10FFFF give 0. Webdings 0x41 gives 0, not "A".
  const struct {
    const char* font;
    uint32_t code;
    char32_t want;
  } cases[] = {
      {"Symbol", 0x41, 0x0391},   {"Symbol", 0x57, 0x03A9},   {"Symbol", 0x61, 0x03B1},   {"Symbol", 0x7E, 0x223C},
      {"Symbol", 0xA5, 0x221E},   {"Symbol", 0xAE, 0x2192},   {"Symbol", 0xB0, 0x00B0},   {"Symbol", 0xD6, 0x221A},
      {"Symbol", 0xE5, 0x2211},   {"Symbol", 0xF2, 0x222B},   {"Symbol", 0xFE, 0x23AD},   {"Symbol", 0xF0FE, 0x23AD},
      {"symbol", 0xF0B4, 0x00D7}, {"Symbol", 0x60, 0},        {"Symbol", 0x85, 0},        {"Symbol", 0x1F, 0},
      {"Symbol", 0x141, 0},       {"Wingdings", 0xF04A, 0x263A}, {"Wingdings", 0xFC, 0x2713},
      {"Wingdings", 0x22, 0x2702}, {"Wingdings", 0x5E, 0x2648}, {"Wingdings", 0x69, 0x2653},
      {"Wingdings", 0x81, 0x2460}, {"Wingdings", 0x8C, 0x2776}, {"Wingdings", 0x95, 0x277F},
      {"Wingdings", 0xC2, 0x1F55B}, {"Wingdings", 0xE8, 0},     {"Webdings", 0x41, 0},      {"Wingdings 2", 0x50, 0},
      {"Arial", 0x263A, 0x263A},  {"Arial", 0xF041, 0},       {"Arial", 0x07, 0},         {"", 0xE000, 0},
      {"Arial", 0x110000, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uint32_t(SymbolCharacter(c.font, c.code)), uint32_t(c.want)) << c.font << " " << std::hex << c.code;
  }
}

// Edits beside a symbol, a positional tab, soft hyphens and a ruby, and
// over soft hyphens: each stays where it was, with its kind, and the
// words the edits quote change. pandoc reads the written documents as it
// reads the originals with the edits made (changes accepted) and as the
// originals (rejected), and LibreOffice opens them.
TEST(TextMap, EditsKeepSymbolsTabsSoftHyphensAndRuby) {
  const std::string ruby =
      "<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\"/></w:rubyPr><w:rt><w:r><w:t>kan</w:t></w:r></w:rt>"
      "<w:rubyBase><w:r><w:t>\xE6\xBC\xA2</w:t></w:r></w:rubyBase></w:ruby></w:r>";
  // `find` and `replace` are in terms of the view, where soft hyphens do not show, so "example of
  // hyphens" is found although its characters lie in several runs with hyphens among them.
  // `accepted` and `rejected` are in the notation of Reading, where [sym], [ptab] and [shy] stand
  // for elements and ^( ) for a ruby's guide.
  const struct {
    const char* name;
    std::string content;
    std::string text, find, replace, accepted, rejected;
  } cases[] = {
      {"symbol", run("Press the ") + "<w:r><w:sym w:font=\"Symbol\" w:char=\"F0AE\"/></w:r>" + run(" key now."),
       "Press the \xE2\x86\x92 key now.", "key now", "key again", "Press the [sym] key again.",
       "Press the [sym] key now."},
      {"positional tab", run("Name") + "<w:r><w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/></w:r>" + run("Page"),
       "Name Page", "Name", "Title", "Title[ptab]Page", "Name[ptab]Page"},
      {"soft hyphens inside the quote", run("an ex\xC2\xAD" "am") + "<w:r><w:softHyphen/></w:r>" + run("ple of hy\xC2\xADphens"),
       "an example of hyphens", "example of hyphens", "example for hyphens",
       "an ex\xC2\xAD" "am[shy]ple for hy\xC2\xADphens", "an ex\xC2\xAD" "am[shy]ple of hy\xC2\xADphens"},
      {"soft hyphens beside the change", run("an ex\xC2\xAD" "am") + "<w:r><w:softHyphen/></w:r>" + run("ple"),
       "an example", "an", "one", "one ex\xC2\xAD" "am[shy]ple", "an ex\xC2\xAD" "am[shy]ple"},
      {"ruby", run("Read ") + ruby + run(" now."), "Read \xE6\xBC\xA2 now.", "now", "today",
       "Read ^(kan)\xE6\xBC\xA2 today.", "Read ^(kan)\xE6\xBC\xA2 now."},
      {"right after a ruby", run("Read ") + ruby + run(" now."), "Read \xE6\xBC\xA2 now.", " now", ", now",
       "Read ^(kan)\xE6\xBC\xA2, now.", "Read ^(kan)\xE6\xBC\xA2 now."},
  };
  const bool pandoc = testdoc::HaveTool("pandoc");
  const std::string dir = testdoc::TempPath("shown");
  std::filesystem::create_directories(dir);
  std::string files;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = "<w:p>" + c.content + "</w:p>";
    auto d = testdoc::OpenBody(body);
    ASSERT_TRUE(d);
    const std::string text = d->BodyParagraphs()[0].Text();
    ASSERT_EQ(text, c.text);
    // Saved before the edit, so that pandoc can read the untouched document for comparison. The
    // counter is raised only when the edited file is named, so both files of a case share a
    // number.
    const std::string orig = dir + "/orig" + std::to_string(n) + ".docx";
    ASSERT_TRUE(d->Save(orig).ok());
    const size_t at = text.find(c.find);
    ASSERT_NE(at, std::string::npos);
    // For the symbol case the arrow is 3 bytes and one character: "key now" is at byte 14 but
    // starts at character 12, which gives the span {12, 19}.
    const int64_t s = int64_t(base::utf8::Count(text.substr(0, at)));
    ASSERT_TRUE(ApplyEdits(*d, {{0, {s, s + int64_t(base::utf8::Count(c.find))}, c.replace}}, {"Ed", {}}).ok());
    const pugi::xml_node p = d->BodyParagraphs()[0].el;
    EXPECT_EQ(testdoc::Reading(p, true), c.accepted);
    EXPECT_EQ(testdoc::Reading(p, false), c.rejected);
    // A ruby's base and guide are never written into.
    for (pugi::xpath_node n : p.select_nodes(".//w:rubyBase | .//w:rt")) {
      // The loop's own n is a node and hides the file counter until the loop ends. select_node
      // gives an empty result, which tests false, when there is no tracked change below the node.
      EXPECT_FALSE(n.node().select_node(".//w:ins | .//w:del")) << testdoc::Reading(n.node(), true);
    }
    std::string want = text;
    // Here the byte offset is right, since `want` is a byte string; s would miss wherever a
    // multi-byte character comes first.
    want.replace(at, c.find.size(), c.replace);
    EXPECT_EQ(d->BodyParagraphs()[0].Text(), want);
    const std::string path = dir + "/shown" + std::to_string(n++) + ".docx";
    ASSERT_TRUE(d->Save(path).ok());
    files += " " + path;
    if (!pandoc) continue;
    // pandoc prints soft hyphens; the comparison is of the words.
    auto visible = [](std::string s) {
      // Each pass takes out one soft hyphen, 2 bytes in UTF-8, and searches again from the start;
      // the string gets shorter each time, so the loop ends.
      for (size_t at; (at = s.find("\xC2\xAD")) != std::string::npos;) s.erase(at, 2);
      return s;
    };
    // The baseline is pandoc's own reading of the original, not c.text, because pandoc shows some
    // of these elements in its own way.
    std::string before, out;
    ASSERT_TRUE(testdoc::RunTool("pandoc -t plain " + orig, before)) << before;
    // Has to come before the search below: with soft hyphens left in, "example of hyphens" would
    // not be found in pandoc's output.
    before = visible(before);
    const size_t was = before.find(c.find);
    ASSERT_NE(was, std::string::npos) << before;
    std::string edited = before;
    edited.replace(was, c.find.size(), c.replace);
    ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=accept -t plain " + path, out)) << out;
    // pandoc leaves a ruby out, so beside one it reads the edit with the
    // ruby's place as a space.
    if (std::string(c.name) != "right after a ruby") {
      // No newline is added, as `edited` still has the one pandoc put at the end of `before`.
      EXPECT_EQ(visible(out), edited);
    } else {
      // Replacing " now" in pandoc's reading of the original would give "Read, now.", without the
      // blank that stands before the comma here, so this case has its result written out.
      EXPECT_EQ(visible(out), "Read , now.\n");
    }
    ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=reject -t plain " + path, out)) << out;
    EXPECT_EQ(visible(out), before);
  }
  if (testdoc::HaveTool("soffice")) {
    std::string out;
    EXPECT_TRUE(testdoc::OfficeConvert(files, "txt", dir, dir, out)) << out;
    // Only the edited documents were listed in `files`, so no text is expected for the originals.
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(std::filesystem::exists(dir + "/shown" + std::to_string(i) + ".txt")) << out;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace docx

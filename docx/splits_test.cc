/*
 * Runs tracked paragraph splits, paragraph deletions and paragraph-mark changes on small in-memory
 * documents and compares the resulting WordprocessingML with literal strings. Most tests open a
 * body through testdoc::OpenBody, call ApplySplits or DeleteParagraph with one fixed stamp, then
 * look at the result in two ways: bodyXML serialises the tree, and texts reads the paragraph
 * index. The revision ids in the expected strings follow the order in which the code writes its
 * changes, so reordering those writes breaks the tests even when the markup stays equivalent. The
 * last test saves a real file and has pandoc and LibreOffice read it, as far as they are
 * installed.
 */
#include "docx/splits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/file.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/testing.h"

namespace docx {
namespace {

using namespace std::chrono;
// One fixed author and time for every revision, so the markup can be compared as plain strings.
// mark() spells the same instant out again, so the two must be changed together.
const RedlineOptions kStamp{"Ed", sys_days{2024y / 3 / 5} + 14h + 7min + 9s};

// The stamp's attributes after w:id.
std::string mark(const std::string& p = "w") {
  // Both attributes take the prefix under test, as WordprocessingML attributes are
  // namespace-qualified like its elements.
  return p + ":author=\"Ed\" " + p + ":date=\"2024-03-05T14:07:09Z\"";
}

// The serialised children of the main document's body.
std::string bodyXML(Document& d, const std::string& p = "w") {
  auto s = xml::Serialize(wdoc(d).doc());
  EXPECT_TRUE(s.ok());
  // The tags are searched for as bare text: a body start tag carrying attributes would not be
  // found.
  const std::string open = "<" + p + ":body>", close = "</" + p + ":body>";
  const size_t a = s->find(open), b = s->rfind(close);
  // When either tag is missing the whole document comes back, so a failed comparison prints what
  // was really there.
  return a == std::string::npos || b == std::string::npos ? *s : s->substr(a + open.size(), b - a - open.size());
}

// Reads through the paragraph index and not the tree, so it also shows whether the index was
// rebuilt after a split. Text under a tracked deletion is not part of the result.
std::vector<std::string> texts(const Document& d) {
  std::vector<std::string> out;
  for (const ParagraphXML& p : d.BodyParagraphs()) out.push_back(p.Text());
  return out;
}

const std::string kTools = "<w:p><w:r><w:t>Tools: hammer, saw</w:t></w:r></w:p>";
// Offsets count characters of "Tools: hammer, saw", and separators are half-open ranges: {6, 7} is
// the space after the colon, {13, 15} the comma and space, while "hammer" starts at 7 and "saw" at
// 15. What stands before the first start, "Tools:", is the lead-in.
const LocatedSplit kToolsSplit{.ParaIndex = 0,
                               .ItemStarts = {7, 15},
                               .Separators = {{6, 7}, {13, 15}},
                               .StyleID = "L-Bullets",
                               .List = "bullet",
                               .ItemStyles = {}};

TEST(ApplySplits, SplitsALeadInAndTwoItemsIntoANewBulletList) {
  auto d = testdoc::OpenBody(kTools + "<w:p><w:r><w:t>After</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  auto err = ApplySplits(*d, {kToolsSplit}, kStamp);
  ASSERT_FALSE(err) << err.message();
  const std::string m = mark();
  // The properties both items gain. The numId here must be the instance looked up in the numbering
  // part below.
  const std::string item = "<w:pStyle w:val=\"L-Bullets\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>";
  // The ids show the order of writing: separators are deleted from the back (2 is the comma, 3 the
  // space), then the new paragraph marks are recorded (4, 5), then the restyling (6, 7). The last
  // paragraph has no inserted mark, since it keeps the original one; rejecting the other marks
  // joins the text into one paragraph again. The lead-in gets no style and so no w:pPrChange.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:pPr><w:rPr><w:ins w:id=\"4\" " + m + "/></w:rPr></w:pPr>"
            "<w:r><w:t xml:space=\"preserve\">Tools:</w:t></w:r>"
            "<w:del w:id=\"3\" " + m + "><w:r><w:delText xml:space=\"preserve\"> </w:delText></w:r></w:del></w:p>"
            "<w:p><w:pPr>" + item + "<w:rPr><w:ins w:id=\"5\" " + m + "/></w:rPr>"
            "<w:pPrChange w:id=\"6\" " + m + "><w:pPr/></w:pPrChange></w:pPr>"
            "<w:r><w:t xml:space=\"preserve\">hammer</w:t></w:r>"
            "<w:del w:id=\"2\" " + m + "><w:r><w:delText xml:space=\"preserve\">, </w:delText></w:r></w:del></w:p>"
            "<w:p><w:pPr>" + item + "<w:pPrChange w:id=\"7\" " + m + "><w:pPr/></w:pPrChange></w:pPr>"
            "<w:r><w:t xml:space=\"preserve\">saw</w:t></w:r></w:p>"
            "<w:p><w:r><w:t>After</w:t></w:r></w:p>");
  // The items' instance restarts level 0 at 1, whatever list the style feeds.
  xml::Tree* numbering = wdoc(*d).parsedPart("word/numbering.xml");
  ASSERT_TRUE(numbering);
  EXPECT_NE(xml::Serialize(*numbering)->find("<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride "
                                             "w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"),
            std::string::npos);
  // The index is rebuilt: the paragraph that was 1 is now 3.
  EXPECT_EQ(texts(*d), (std::vector<std::string>{"Tools:", "hammer", "saw", "After"}));
  // Index 1 is "hammer", the first item; the style is read from the rebuilt index.
  EXPECT_EQ(d->BodyParagraphs()[1].Style, "L-Bullets");
  EXPECT_TRUE(d->HasStructuralRevisions());
}

TEST(ApplySplits, ItemStylesWithoutLeadInStyleEveryParagraphWithoutNumbering) {
  // A chapter opening holding number and title; the first item starts at 0,
  // so the paragraph itself becomes the first item and is restyled too.
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t xml:space=\"preserve\">1 </w:t></w:r>"
      "<w:r><w:t>Beginnings</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // In "1 Beginnings" the number is at 0, the space at 1 and the title at 2. The starts are out of
  // order on purpose: item styles go to the items in text order, so "HS-ChapterNumber" lands on
  // the item at 0 although 2 is listed first.
  LocatedSplit s{.ParaIndex = 0,
                 .ItemStarts = {2, 0},
                 .Separators = {{1, 2}},
                 .StyleID = "",
                 .List = "",
                 .ItemStyles = {"HS-ChapterNumber", "HS-ChapterTitle"}};
  auto err = ApplySplits(*d, {s}, kStamp);
  ASSERT_FALSE(err) << err.message();
  const std::string m = mark();
  // Each w:pPrChange keeps the old Title style, so rejecting it restores both halves. The second
  // run is moved uncut and therefore gains no xml:space attribute, unlike the first, which was cut
  // at its space.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:pPr><w:pStyle w:val=\"HS-ChapterNumber\"/><w:rPr><w:ins w:id=\"3\" " + m + "/></w:rPr>"
            "<w:pPrChange w:id=\"4\" " + m + "><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr></w:pPrChange></w:pPr>"
            "<w:r><w:t xml:space=\"preserve\">1</w:t></w:r>"
            "<w:del w:id=\"2\" " + m + "><w:r><w:delText xml:space=\"preserve\"> </w:delText></w:r></w:del></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"HS-ChapterTitle\"/>"
            "<w:pPrChange w:id=\"5\" " + m + "><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr></w:pPrChange></w:pPr>"
            "<w:r><w:t>Beginnings</w:t></w:r></w:p>");
  // An empty List asks for no numbering, so no parsed numbering part is expected.
  EXPECT_EQ(wdoc(*d).parsedPart("word/numbering.xml"), nullptr);
}

// A w:sectPr in a paragraph's properties ends a section at that paragraph. Copied along with w:jc,
// it would turn one section into three, so it must stay with the paragraph that holds the original
// mark.
TEST(ApplySplits, OnlyTheLastParagraphKeepsTheSectionBreak) {
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:jc w:val=\"left\"/><w:sectPr><w:pgSz w:w=\"12240\"/></w:sectPr></w:pPr>"
      "<w:r><w:t>Tools: hammer, saw</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  LocatedSplit s = kToolsSplit;
  s.StyleID = "";  // no restyle: the copied properties alone
  s.List = "";
  auto err = ApplySplits(*d, {s}, kStamp);
  ASSERT_FALSE(err) << err.message();
  const std::string m = mark();
  // The alignment is on all three paragraphs, and without a restyle there is no w:pPrChange: the
  // ids stop at 5.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:pPr><w:jc w:val=\"left\"/><w:rPr><w:ins w:id=\"4\" " + m + "/></w:rPr></w:pPr>"
            "<w:r><w:t xml:space=\"preserve\">Tools:</w:t></w:r>"
            "<w:del w:id=\"3\" " + m + "><w:r><w:delText xml:space=\"preserve\"> </w:delText></w:r></w:del></w:p>"
            "<w:p><w:pPr><w:jc w:val=\"left\"/><w:rPr><w:ins w:id=\"5\" " + m + "/></w:rPr></w:pPr>"
            "<w:r><w:t xml:space=\"preserve\">hammer</w:t></w:r>"
            "<w:del w:id=\"2\" " + m + "><w:r><w:delText xml:space=\"preserve\">, </w:delText></w:r></w:del></w:p>"
            "<w:p><w:pPr><w:jc w:val=\"left\"/><w:sectPr><w:pgSz w:w=\"12240\"/></w:sectPr></w:pPr>"
            "<w:r><w:t xml:space=\"preserve\">saw</w:t></w:r></w:p>");
}

// The schema wants w:sectPr ahead of w:pPrChange inside w:pPr, so a change record appended after
// the restyle must come behind the section break.
TEST(ApplySplits, SectionBreakStaysBeforeTheStyleChangeRecord) {
  auto d = testdoc::OpenBody("<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>Tools: hammer, saw</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  LocatedSplit s = kToolsSplit;
  s.List = "";
  ASSERT_FALSE(ApplySplits(*d, {s}, kStamp));
  const std::string body = bodyXML(*d);
  // The two searches agree when the element occurs at most once; the next expectation shows that
  // it does occur, on the paragraph of "saw".
  EXPECT_EQ(body.find("<w:sectPr/>"), body.rfind("<w:sectPr/>")) << body;
  // Id 7 is the second item's record, after two deletions, two marks and the first item's record.
  // The recorded old properties are empty: the section break is not part of them.
  EXPECT_NE(body.find("<w:sectPr/><w:pPrChange w:id=\"7\" " + mark() + "><w:pPr/></w:pPrChange></w:pPr>"
                      "<w:r><w:t xml:space=\"preserve\">saw"),
            std::string::npos)
      << body;
}

TEST(ApplySplits, AnItemInAHyperlinkTakesTheWholeHyperlink) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t xml:space=\"preserve\">See: </w:t></w:r>"
      "<w:hyperlink r:id=\"rId9\" xmlns:r=\"urn:r\"><w:r><w:t>the site</w:t></w:r><w:r><w:t> now</w:t></w:r></w:hyperlink></w:p>");
  ASSERT_TRUE(d);
  // "See:" ends at 4 and the link text begins at 5, the very first character of the hyperlink. The
  // cut can therefore go in front of the w:hyperlink element, which moves whole with both its runs
  // and its r:id.
  LocatedSplit s{.ParaIndex = 0, .ItemStarts = {5}, .Separators = {{4, 5}}, .StyleID = "", .List = "", .ItemStyles = {}};
  ASSERT_FALSE(ApplySplits(*d, {s}, kStamp));
  EXPECT_EQ(texts(*d), (std::vector<std::string>{"See:", "the site now"}));
  const std::string body = bodyXML(*d);
  EXPECT_NE(body.find("</w:p><w:p><w:hyperlink r:id=\"rId9\" xmlns:r=\"urn:r\"><w:r><w:t>the site</w:t></w:r><w:r><w:t> "
                      "now</w:t></w:r></w:hyperlink></w:p>"),
            std::string::npos)
      << body;
}

TEST(ApplySplits, TouchingItemsInOneRunAreCutApart) {
  // The locator deletes the space after the colon and finds nothing between
  // the two grades: "B" starts in the middle of the run "AB.".
  auto d = testdoc::OpenBody("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Grades: AB.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // "A" is at 8 and "B" at 9, with only the space at 7 deleted. Once that space is gone the starts
  // have to be moved back by one, to 7 and 8, before they are looked up.
  LocatedSplit s{.ParaIndex = 0, .ItemStarts = {8, 9}, .Separators = {{7, 8}}, .StyleID = "", .List = "", .ItemStyles = {}};
  auto err = ApplySplits(*d, {s}, kStamp);
  ASSERT_FALSE(err) << err.message();
  const std::string m = mark();
  const std::string b = "<w:rPr><w:b/></w:rPr>";
  // Each piece of the cut run needs its own copy of w:rPr, or the bold would be lost. The
  // paragraph "A" holds no w:del, as nothing separated it from "B".
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:pPr><w:rPr><w:ins w:id=\"3\" " + m + "/></w:rPr></w:pPr>"
            "<w:r>" + b + "<w:t xml:space=\"preserve\">Grades:</w:t></w:r>"
            "<w:del w:id=\"2\" " + m + "><w:r>" + b + "<w:delText xml:space=\"preserve\"> </w:delText></w:r></w:del></w:p>"
            "<w:p><w:pPr><w:rPr><w:ins w:id=\"4\" " + m + "/></w:rPr></w:pPr>"
            "<w:r>" + b + "<w:t xml:space=\"preserve\">A</w:t></w:r></w:p>"
            "<w:p><w:r>" + b + "<w:t xml:space=\"preserve\">B.</w:t></w:r></w:p>");
  EXPECT_EQ(texts(*d), (std::vector<std::string>{"Grades:", "A", "B."}));
}

TEST(ApplySplits, ItemStartsMidRunAreCutAtTheirPlace) {
  struct Case {
    const char* name;
    std::string body;
    LocatedSplit split;
    std::vector<std::string> want;
  };
  // In the first case "A" is at 8, the separator covers 9 and 10, and the starts 11 and 12 then
  // cut "BC." between its letters. In the second, "Keys: " fills 0 to 5, so 7 falls inside the run
  // "xy". The third cuts "hammer" at 9 and deletes nothing. In the last, the w:tab counts as one
  // character at 2 and is itself the separator, so 3 is the start of the run's second w:t.
  const Case cases[] = {
      {"after a deleted separator in the same run", "<w:p><w:r><w:t>Grades: A, BC.</w:t></w:r></w:p>",
       {.ParaIndex = 0, .ItemStarts = {8, 11, 12}, .Separators = {{7, 8}, {9, 11}}, .StyleID = "", .List = "", .ItemStyles = {}},
       {"Grades:", "A", "B", "C."}},
      {"after a deleted separator in an earlier run",
       "<w:p><w:r><w:t xml:space=\"preserve\">Keys: </w:t></w:r><w:r><w:t>xy</w:t></w:r></w:p>",
       {.ParaIndex = 0, .ItemStarts = {6, 7}, .Separators = {{5, 6}}, .StyleID = "", .List = "", .ItemStyles = {}},
       {"Keys:", "x", "y"}},
      {"no separator at all", kTools,
       {.ParaIndex = 0, .ItemStarts = {9}, .Separators = {}, .StyleID = "", .List = "", .ItemStyles = {}},
       {"Tools: ha", "mmer, saw"}},
      {"at the second text of a run", "<w:p><w:r><w:t>ab</w:t><w:tab/><w:t>cd</w:t></w:r></w:p>",
       {.ParaIndex = 0, .ItemStarts = {0, 3}, .Separators = {{2, 3}}, .StyleID = "", .List = "", .ItemStyles = {}},
       {"ab", "cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A split changes the document, so each case opens its own.
    auto d = testdoc::OpenBody(c.body);
    ASSERT_TRUE(d);
    auto err = ApplySplits(*d, {c.split}, kStamp);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(texts(*d), c.want);
  }
}

// ParaIndex refers to the document as it was before the call. The second split must still find
// paragraph 9 after the first has added two paragraphs above it.
TEST(ApplySplits, SplitsOfSeveralParagraphsAllFindTheirOwnPid) {
  std::string body;
  for (int i = 0; i < 11; ++i) {
    body += i == 3 || i == 9 ? kTools : "<w:p><w:r><w:t>P" + std::to_string(i) + "</w:t></w:r></w:p>";
  }
  auto d = testdoc::OpenBody(body);
  ASSERT_TRUE(d);
  LocatedSplit a = kToolsSplit, b = kToolsSplit;
  a.ParaIndex = 3;
  b.ParaIndex = 9;
  auto err = ApplySplits(*d, {a, b}, kStamp);
  ASSERT_FALSE(err) << err.message();
  const auto t = texts(*d);
  // Eleven paragraphs, and each of the two splits turns one into three: 11 + 2 + 2 = 15.
  ASSERT_EQ(t.size(), 15u);
  EXPECT_EQ(t[3], "Tools:");
  EXPECT_EQ(t[5], "saw");
  EXPECT_EQ(t[6], "P4");
  // Paragraph 9 has moved down by the two paragraphs added at 3, so its lead-in is at 11 and its
  // items at 12 and 13.
  EXPECT_EQ(t[11], "Tools:");
  EXPECT_EQ(t[14], "P10");  // was 10: two paragraphs added at 3 and two at 9
}

// The main namespace may be bound to a prefix other than w. New elements and attributes have to
// use the document's own prefix, as a hard-coded "w:" would be unbound here.
TEST(ApplySplits, PrefixOtherThanW) {
  auto d = testdoc::OpenBody("<x:p><x:r><x:t>Tools: hammer, saw</x:t></x:r></x:p>", {}, "x");
  ASSERT_TRUE(d);
  auto err = ApplySplits(*d, {kToolsSplit}, kStamp);
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(texts(*d), (std::vector<std::string>{"Tools:", "hammer", "saw"}));
  const std::string body = bodyXML(*d, "x");
  // Covers the whole body, so one stray "w:" in a deletion, mark or property fails the test.
  EXPECT_EQ(body.find("w:"), std::string::npos) << body;
  EXPECT_NE(body.find("<x:p><x:pPr><x:pStyle x:val=\"L-Bullets\"/><x:numPr><x:ilvl x:val=\"0\"/>"), std::string::npos)
      << body;
  EXPECT_NE(body.find("<x:rPr><x:ins x:id=\"5\" " + mark("x") + "/></x:rPr>"), std::string::npos) << body;
}

// Each case is a split that cannot be carried out, called without a refusal list, so the reason
// comes back as the returned error.
TEST(ApplySplits, Refusals) {
  struct Case {
    const char* name;
    std::string body;
    LocatedSplit split;
    // Compared in full, offsets included. A start inside a separator is reported as given, while
    // later checks report it after the deleted characters before it are taken off: 18 behind the
    // separator {13, 15} becomes 16.
    std::string want;
  };
  // In the case of two items in one hyperlink, the text is "See: a, b" with starts 5 and 8. Three
  // characters are deleted before 8, so the 5 in the message is the second item, not the first,
  // whose shifted start is 4. That item would need the hyperlink cut in two. In the nested case
  // "x" sits in a w:ins inside the hyperlink, two levels below the paragraph. In the last case a
  // start at 0 leaves no lead-in, which makes three items.
  const Case cases[] = {
      {"pid out of range", kTools, {.ParaIndex = 1, .ItemStarts = {7}, .Separators = {}, .StyleID = "", .List = "", .ItemStyles = {}},
       "split names paragraph 1, which this document does not have"},
      {"negative pid", kTools, {.ParaIndex = -1, .ItemStarts = {7}, .Separators = {}, .StyleID = "", .List = "", .ItemStyles = {}},
       "split names paragraph -1, which this document does not have"},
      {"start inside separator", kTools,
       {.ParaIndex = 0, .ItemStarts = {14}, .Separators = {{13, 15}}, .StyleID = "", .List = "", .ItemStyles = {}},
       "splitting paragraph 0: item start 14 falls inside a deleted separator"},
      {"start past the end", kTools,
       {.ParaIndex = 0, .ItemStarts = {18}, .Separators = {{13, 15}}, .StyleID = "", .List = "", .ItemStyles = {}},
       "splitting paragraph 0: item start 16 is outside the paragraph"},
      {"start mid-run inside a hyperlink",
       "<w:p><w:r><w:t xml:space=\"preserve\">See: </w:t></w:r><w:hyperlink><w:r><w:t>ab</w:t></w:r></w:hyperlink></w:p>",
       {.ParaIndex = 0, .ItemStarts = {6}, .Separators = {}, .StyleID = "", .List = "", .ItemStyles = {}},
       "splitting paragraph 0: item start 6 does not fall on an element boundary"},
      {"start mid-run in a run that cannot be cut", "<w:p><w:r><w:t>ab</w:t><w:sym w:char=\"F0E0\"/></w:r></w:p>",
       {.ParaIndex = 0, .ItemStarts = {1}, .Separators = {}, .StyleID = "", .List = "", .ItemStyles = {}},
       "splitting paragraph 0: item start 1 does not fall on an element boundary"},
      {"item after text of its own hyperlink",
       "<w:p><w:r><w:t xml:space=\"preserve\">See: </w:t></w:r><w:hyperlink><w:r><w:t xml:space=\"preserve\">a, </w:t>"
       "</w:r><w:r><w:t>b</w:t></w:r></w:hyperlink></w:p>",
       {.ParaIndex = 0, .ItemStarts = {5, 8}, .Separators = {{4, 5}, {6, 8}}, .StyleID = "", .List = "", .ItemStyles = {}},
       "splitting paragraph 0: item start 5 does not fall on an element boundary"},
      {"nested container",
       "<w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r><w:hyperlink><w:ins w:id=\"90\" w:author=\"A\"><w:r><w:t>x</w:t>"
       "</w:r></w:ins></w:hyperlink></w:p>",
       {.ParaIndex = 0, .ItemStarts = {4}, .Separators = {}, .StyleID = "", .List = "", .ItemStyles = {}},
       "splitting paragraph 0: item start 4 maps to an element outside the paragraph"},
      {"item styles miscounted", kTools,
       {.ParaIndex = 0, .ItemStarts = {0, 7, 15}, .Separators = {{6, 7}, {13, 15}}, .StyleID = "", .List = "",
        .ItemStyles = {"A", "B"}},
       "splitting paragraph 0: split names 2 item styles for 3 items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody(c.body);
    ASSERT_TRUE(d);
    EXPECT_EQ(ApplySplits(*d, {c.split}, kStamp).message(), c.want);
  }
}

// A split its paragraph's markup cannot take leaves that paragraph exactly
// as it was; given a list for them, the other splits are still written, and
// CheckSplit forecasts the same refusals without writing anything.
TEST(ApplySplits, ASplitTheMarkupCannotTakeLeavesItsParagraphAlone) {
  // The equation counts as one character: "Sums: a" is 0 to 6, the equation is 7, the space 8 and
  // "b" 9. The separator {7, 9} therefore takes in the equation.
  const std::string equation =
      "<w:p><w:r><w:t xml:space=\"preserve\">Sums: a</w:t></w:r><m:oMath "
      "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:r><m:t>x</m:t></m:r></m:oMath>"
      "<w:r><w:t xml:space=\"preserve\"> b</w:t></w:r></w:p>";
  // The run lies inside w:sdtContent and not directly in the paragraph, so there is no child of
  // the paragraph to cut before.
  const std::string control =
      "<w:p><w:sdt><w:sdtContent><w:r><w:t>Pets: cats, dogs</w:t></w:r></w:sdtContent></w:sdt></w:p>";
  // The list order differs from the paragraph order on purpose: the entries name paragraphs 2, 0
  // and 1, and the one that can be written stands between the two that cannot.
  const std::vector<LocatedSplit> splits = {
      {.ParaIndex = 2, .ItemStarts = {6, 12}, .Separators = {{5, 6}, {10, 12}}, .StyleID = "", .List = "",
       .ItemStyles = {}},
      kToolsSplit,
      {.ParaIndex = 1, .ItemStarts = {6, 9}, .Separators = {{5, 6}, {7, 9}}, .StyleID = "", .List = "",
       .ItemStyles = {}},
  };
  // The bare reasons, as both CheckSplit and the refusal list give them. An error returned by
  // ApplySplits puts "splitting paragraph N: " in front.
  const std::vector<std::string> want = {
      "item start 5 maps to an element outside the paragraph",  // shifted past the deleted space
      "span [7 9] covers an equation, which is not edited as a tracked change",
  };
  auto d = testdoc::OpenBody(kTools + equation + control);
  ASSERT_TRUE(d);
  const std::string before = bodyXML(*d);
  std::vector<std::string> checked;
  for (const LocatedSplit& s : splits) {
    // An error tests true when it is set, so the split of paragraph 0 adds nothing here.
    if (base::Error err = CheckSplit(*d, s, kStamp)) checked.push_back(err.message());
  }
  EXPECT_EQ(checked, want);
  EXPECT_EQ(bodyXML(*d), before) << "a forecast writes nothing";

  std::vector<SplitRefusal> refused;
  base::Error err = ApplySplits(*d, splits, kStamp, &refused);
  // With a list to take them, refusals do not count as failure of the call.
  ASSERT_FALSE(err) << err.message();
  ASSERT_EQ(refused.size(), 2u);
  // Index is the position in `splits`, not the paragraph: entries 0 and 2 were refused, which name
  // paragraphs 2 and 1.
  EXPECT_EQ(refused[0].Index, 0u);
  EXPECT_EQ(refused[1].Index, 2u);
  EXPECT_EQ((std::vector<std::string>{refused[0].Why.message(), refused[1].Why.message()}), want);
  // The three bytes are the UTF-8 form of U+FFFC, the character that stands for the equation in
  // the paragraph's text.
  EXPECT_EQ(texts(*d), (std::vector<std::string>{"Tools:", "hammer", "saw", "Sums: a\xEF\xBF\xBC b", "Pets: cats, dogs"}));
  const std::string after = bodyXML(*d);
  // Both refused paragraphs must still be there byte for byte, side by side.
  EXPECT_NE(after.find(equation + control), std::string::npos) << after;

  // Without a list the first such split ends the call, its paragraph as it was.
  auto e = testdoc::OpenBody(equation);
  ASSERT_TRUE(e);
  EXPECT_EQ(ApplySplits(*e, {{.ParaIndex = 0, .ItemStarts = {6, 9}, .Separators = {{5, 6}, {7, 9}}, .StyleID = "",
                              .List = "", .ItemStyles = {}}},
                        kStamp)
                .message(),
            "splitting paragraph 0: " + want[1]);
  EXPECT_EQ(bodyXML(*e), equation);
}

TEST(ApplySplits, MiscountedItemStylesFailAfterTheParagraphsAreMade) {
  auto d = testdoc::OpenBody(kTools);
  ASSERT_TRUE(d);
  LocatedSplit s = kToolsSplit;
  // Three names match the three resulting paragraphs but not the two items, since the lead-in
  // "Tools:" is not counted as one.
  s.ItemStyles = {"A", "B", "C"};
  ASSERT_TRUE(ApplySplits(*d, {s}, kStamp));
  // Nothing rolled back and the index not rebuilt: still one indexed
  // paragraph, though the body now holds three.
  EXPECT_EQ(d->BodyParagraphs().size(), 1u);
  // Rebuilding the index by hand brings out the paragraphs the failed call had already made.
  wdoc(*d).indexParagraphs();
  EXPECT_EQ(texts(*d), (std::vector<std::string>{"Tools:", "hammer", "saw"}));
}

TEST(DeleteParagraph, DeletesTextAndMarkOnce) {
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Stray </w:t></w:r>"
      "<w:r><w:rPr><w:i/></w:rPr><w:t>title</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>Kept</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // The first paragraph has two runs, the second none, so together they cover deleting text with
  // the mark and deleting the mark alone.
  ASSERT_FALSE(DeleteParagraph(*d, 0, kStamp));
  ASSERT_FALSE(DeleteParagraph(*d, 1, kStamp));
  ASSERT_FALSE(DeleteParagraph(*d, 1, kStamp));  // a second call adds no second marker
  const std::string m = mark();
  const std::string body = bodyXML(*d);
  // One w:del wraps both runs, each keeping its own formatting, and its id 2 comes before the
  // mark's 3: text first, then mark. The empty paragraph takes only a mark, id 4, and the repeated
  // call has used no further id.
  EXPECT_EQ(body.substr(0, body.find("<w:p><w:r><w:t>Kept")),
            "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:del w:id=\"3\" " + m + "/></w:rPr></w:pPr>"
            "<w:del w:id=\"2\" " + m + "><w:r><w:delText xml:space=\"preserve\">Stray </w:delText></w:r>"
            "<w:r><w:rPr><w:i/></w:rPr><w:delText xml:space=\"preserve\">title</w:delText></w:r></w:del></w:p>"
            "<w:p><w:pPr><w:rPr><w:del w:id=\"4\" " + m + "/></w:rPr></w:pPr></w:p>");
  EXPECT_EQ(texts(*d), (std::vector<std::string>{"", "", "Kept"}));  // pids unchanged
  // Valid indexes are 0 to 2, as paragraphs with a tracked deletion remain in the document.
  EXPECT_EQ(DeleteParagraph(*d, 3, kStamp).message(), "delete: no paragraph 3 in this document");
  EXPECT_EQ(DeleteParagraph(*d, -1, kStamp).message(), "delete: no paragraph -1 in this document");
}

// An equation has no tracked deletion here: the paragraph holding one is
// refused before anything is written, its text and mark as they were.
TEST(DeleteParagraph, AParagraphWithAnEquationIsRefusedUntouched) {
  const std::string body =
      "<w:p><w:r><w:t xml:space=\"preserve\">Sum </w:t></w:r><m:oMath "
      "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:r><m:t>x</m:t></m:r></m:oMath></w:p>";
  auto d = testdoc::OpenBody(body);
  ASSERT_TRUE(d);
  // "Sum " is four characters and the equation one, hence the span from 0 to 5.
  EXPECT_EQ(DeleteParagraph(*d, 0, kStamp).message(),
            "deleting paragraph 0: span [0 5] covers an equation, which is not edited as a tracked change");
  EXPECT_EQ(bodyXML(*d), body);
}

TEST(DeleteParagraph, PrefixOtherThanW) {
  auto d = testdoc::OpenBody("<x:p><x:r><x:t>Gone</x:t></x:r></x:p>", {}, "x");
  ASSERT_TRUE(d);
  ASSERT_FALSE(DeleteParagraph(*d, 0, kStamp));
  // xml:space keeps its xml prefix whatever the document uses for its own namespace, as that
  // prefix is fixed by XML itself.
  EXPECT_EQ(bodyXML(*d, "x"), "<x:p><x:pPr><x:rPr><x:del x:id=\"3\" " + mark("x") + "/></x:rPr></x:pPr><x:del x:id=\"2\" " +
                                  mark("x") + "><x:r><x:delText xml:space=\"preserve\">Gone</x:delText></x:r></x:del></x:p>");
}

TEST(MarkParagraph, DeletedMarkFollowsAnInsertedOne) {
  auto d = testdoc::OpenBody("<w:p><w:pPr><w:sectPr/></w:pPr></w:p>");
  ASSERT_TRUE(d);
  pugi::xml_node p = d->BodyParagraphs()[0].el;
  // Deleting an inserted mark keeps both records side by side. The second insertion finds a w:ins
  // already there and must leave it alone, which the ids 2 and 3 below confirm.
  markParagraphInserted(*d, p, kStamp);
  markParagraphDeleted(*d, p, kStamp);
  markParagraphInserted(*d, p, kStamp);
  // w:rPr before w:sectPr and w:ins before w:del, as the schema orders them.
  EXPECT_EQ(bodyXML(*d), "<w:p><w:pPr><w:rPr><w:ins w:id=\"2\" " + mark() + "/><w:del w:id=\"3\" " + mark() +
                             "/></w:rPr><w:sectPr/></w:pPr></w:p>");
}

using testdoc::HaveTool;

TEST(ApplySplits, PandocReadsItemsAcceptedAndTheParagraphRejected) {
  const bool pandoc = HaveTool("pandoc"), office = HaveTool("soffice");
  // Skips at once only when both programs are absent; with one of them the test runs its half and
  // reports the other as skipped at the end.
  if (!pandoc && !office) GTEST_SKIP() << "neither pandoc nor soffice is installed: real-client check of splits not run";
  auto d = testdoc::OpenBody(kTools + "<w:p><w:r><w:t>After</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  ASSERT_FALSE(ApplySplits(*d, {kToolsSplit}, kStamp));
  const std::string dir = testdoc::TempPath("splits_real");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/split.docx";
  ASSERT_FALSE(d->Save(path));
  if (pandoc) {
    // Has pandoc write the document as plain text with its tracked changes accepted or rejected.
    // The lambda returns a value, so it can use EXPECT but not ASSERT, which returns nothing.
    auto read = [&](const std::string& mode) {
      const std::string out = dir + "/" + mode + ".txt";
      EXPECT_EQ(std::system(("pandoc --track-changes=" + mode + " -t plain -o " + out + " " + path).c_str()), 0);
      auto text = base::ReadFile(out);
      EXPECT_TRUE(text.ok());
      return text.ok() ? *text : std::string();
    };
    const std::string accepted = read("accept");
    EXPECT_NE(accepted.find("Tools:\n\n"), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("hammer\n"), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("saw\n"), std::string::npos) << accepted;
    // Accepting the changes removes the separators, so no comma may follow "hammer".
    EXPECT_EQ(accepted.find("hammer,"), std::string::npos) << accepted;
    const std::string rejected = read("reject");
    // Rejecting them must drop the new marks and restore the separators, giving back the original
    // single paragraph.
    EXPECT_NE(rejected.find("Tools: hammer, saw\n\nAfter"), std::string::npos) << rejected;
  }
  if (office) {
    std::string out;
    ASSERT_TRUE(testdoc::OfficeConvert(path, "txt", dir, dir + "/lo", out)) << out;
    // The converted file takes its name from split.docx.
    auto text = base::ReadFile(dir + "/lo/split.txt");
    ASSERT_TRUE(text.ok()) << "LibreOffice wrote no text: " << out;
    // The text shows the tracked deletions still in place, so the
    // separators stay; what counts is that the items are paragraphs.
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(*text);
    while (std::getline(in, line)) {
      if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // the byte-order mark
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      lines.push_back(line);
    }
    // "hammer," keeps its comma because the deleted text is still shown; the space behind it was
    // trimmed above.
    EXPECT_EQ(lines, (std::vector<std::string>{"Tools:", "hammer,", "saw", "After"})) << *text;
  }
  // GTEST_SKIP returns from the test, so the directory has to be removed before the two checks
  // below.
  std::filesystem::remove_all(dir);
  if (!pandoc) GTEST_SKIP() << "pandoc is not installed: pandoc reading of splits not checked";
  if (!office) GTEST_SKIP() << "soffice is not installed: LibreOffice conversion of splits not checked";
}

}  // namespace
}  // namespace docx

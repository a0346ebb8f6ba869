// The paragraph index (pids, styles, table cells), the id counter, the code
// styles, the revision questions, and the text view's quick paths against
// a plain reading of the tree.
#include "docx/paragraph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "docx/internal/document.h"
#include "docx/internal/textmap.h"

namespace docx {
namespace {

// Neither argument is escaped, so a caller must not pass a bare "&" or "<". An empty style leaves
// out the whole w:pPr, which is a different input from a w:pPr without a w:pStyle; the tests that
// need the latter write it by hand.
std::string para(const std::string& text, const std::string& style = "") {
  std::string p = "<w:p>";
  if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
  return p + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
}
// These three builders nest as table(row(cell(para(...)))), and sibling rows, cells or paragraphs
// are passed as one concatenated string. The empty w:tcPr and w:tblPr put a property element ahead
// of the content, so the index has to count cells and rows rather than child positions.
std::string cell(const std::string& content) { return "<w:tc><w:tcPr/>" + content + "</w:tc>"; }
std::string row(const std::string& cells) { return "<w:tr>" + cells + "</w:tr>"; }
std::string table(const std::string& rows) { return "<w:tbl><w:tblPr/>" + rows + "</w:tbl>"; }

// A text box as Word writes it, both as a drawing and as its VML fallback.
std::string textBox(const std::string& paras) {
  // The same paragraphs go into the Choice and the Fallback, so each one passed in is indexed
  // twice: two paragraphs in the box add four pids, the drawing's pair before the VML pair.
  return "<w:r><mc:AlternateContent xmlns:mc=\"mc\"><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor xmlns:wp=\"wp\">"
         "<wp:docPr id=\"40\" name=\"Box\"/><a:graphic xmlns:a=\"a\"><a:graphicData><wps:wsp xmlns:wps=\"wps\">"
         "<wps:txbx><w:txbxContent>" +
         paras +
         "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
         "<mc:Fallback><w:pict><v:shape xmlns:v=\"v\"><v:textbox><w:txbxContent>" +
         paras + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
}

// The part of an index record the tests compare as a value. The pid has no field, since the place
// in the vector stands for it and indexOf checks that the two agree.
struct Indexed {
  std::string text;
  std::optional<CellRef> cell;
  // Lets EXPECT_EQ compare whole vectors of records, so a missing, extra or misplaced paragraph
  // fails the same check as a wrong cell.
  bool operator==(const Indexed&) const = default;
};

// Flattens the index into comparable records. On the way it checks that the pid equals the
// record's place and that the record points back at its own document. Both checks are non-fatal,
// so a wrong pid still leaves the full list for the caller's comparison.
std::vector<Indexed> indexOf(const Document& d) {
  std::vector<Indexed> out;
  for (size_t i = 0; i < d.BodyParagraphs().size(); ++i) {
    const ParagraphXML& p = d.BodyParagraphs()[i];
    EXPECT_EQ(p.Index, int64_t(i));
    EXPECT_EQ(p.doc, &d);
    out.push_back({p.Text(), p.Cell});
  }
  return out;
}

// Shorthand that converts to an empty optional CellRef and keeps the expected lists readable.
const std::nullopt_t none = std::nullopt;

TEST(Index, TableCellsCountWithinTheInnermostTable) {
  auto d = testdoc::OpenBody(para("before") +
                             table(row(cell(para("a")) + cell(para("b"))) + row(cell(para("c")) + cell(para("d")))) +
                             para("after") + "<w:sectPr/>");
  ASSERT_TRUE(d);
  // The column starts again at 1 in each row, so "c" is row 2, column 1, and Header turns false
  // there. The trailing w:sectPr adds no record, and "after" has no cell because the table has
  // closed before it.
  EXPECT_EQ(indexOf(*d), (std::vector<Indexed>{{"before", none},
                                               {"a", CellRef{1, 1, true}},
                                               {"b", CellRef{1, 2, true}},
                                               {"c", CellRef{2, 1, false}},
                                               {"d", CellRef{2, 2, false}},
                                               {"after", none}}));
}

TEST(Index, NestedTableThenOuterCellAgain) {
  // The inner table stands between two paragraphs of the outer cell. Its counts have to be kept
  // apart from the outer ones: after i21 at row 2, column 1, the paragraph o12b must read row 1,
  // column 2 again, as o12a did.
  const std::string inner = table(row(cell(para("i11")) + cell(para("i12"))) + row(cell(para("i21"))));
  auto d = testdoc::OpenBody(
      table(row(cell(para("o11")) + cell(para("o12a") + inner + para("o12b")))) +
      // Rows and cells wrapped in content controls count among their table's rows.
      table("<w:sdt><w:sdtContent>" + row(cell(para("s11"))) + row(cell(para("s21"))) + "</w:sdtContent></w:sdt>"));
  ASSERT_TRUE(d);
  EXPECT_EQ(indexOf(*d), (std::vector<Indexed>{{"o11", CellRef{1, 1, true}},
                                               {"o12a", CellRef{1, 2, true}},
                                               {"i11", CellRef{1, 1, true}},
                                               {"i12", CellRef{1, 2, true}},
                                               {"i21", CellRef{2, 1, false}},
                                               {"o12b", CellRef{1, 2, true}},
                                               {"s11", CellRef{1, 1, true}},
                                               {"s21", CellRef{2, 1, false}}}));
}

// A row or cell inside a content control (or custom markup) takes its
// place among its table's rows or its row's cells, as Word shows it.
TEST(Index, WrappedRowsAndCellsCountAmongTheirNeighbours) {
  const std::string sdt = "<w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent>";
  const std::string end = "</w:sdtContent></w:sdt>";
  // Three kinds of wrapping: single cells in controls of their own beside bare cells, a whole row
  // in a control with a cell in w:customXml, and a cell two controls deep. A count restarted at
  // each wrapper would give r1c3 column 1 instead of 3, and r2c2 column 1 instead of 2.
  auto d = testdoc::OpenBody(table(
      row(cell(para("r1c1")) + sdt + cell(para("r1c2")) + end + sdt + cell(para("r1c3")) + end + cell(para("r1c4"))) +
      sdt + row(cell(para("r2c1")) + "<w:customXml w:element=\"x\">" + cell(para("r2c2")) + "</w:customXml>") + end +
      row(sdt + sdt + cell(para("r3c1")) + end + end + cell(para("r3c2")))));
  ASSERT_TRUE(d);
  EXPECT_EQ(indexOf(*d), (std::vector<Indexed>{{"r1c1", CellRef{1, 1, true}},
                                               {"r1c2", CellRef{1, 2, true}},
                                               {"r1c3", CellRef{1, 3, true}},
                                               {"r1c4", CellRef{1, 4, true}},
                                               {"r2c1", CellRef{2, 1, false}},
                                               {"r2c2", CellRef{2, 2, false}},
                                               {"r3c1", CellRef{3, 1, false}},
                                               {"r3c2", CellRef{3, 2, false}}}));
}

TEST(Index, CellsOutsideRowsAndRowsWithoutCells) {
  // A w:tc under no row has no position; a paragraph straight in a row has
  // column 0 and so none either.
  auto d = testdoc::OpenBody(cell(para("loose")) + table("<w:tr>" + para("in row") + "</w:tr>"));
  ASSERT_TRUE(d);
  EXPECT_EQ(indexOf(*d), (std::vector<Indexed>{{"loose", none}, {"in row", none}}));
}

TEST(Index, TextBoxesAreNumberedAfterTheirHostInBothBranches) {
  // The pids run 0 first, 1 host, 2 and 3 the Choice copies, 4 and 5 the Fallback copies, 6 the
  // paragraph in the cell, 7 and 8 its two boxed copies, 9 last. The host reads "host" alone,
  // without the boxed text. Paragraphs boxed inside a cell take that cell's position.
  auto d = testdoc::OpenBody(para("first") + "<w:p><w:r><w:t>host</w:t></w:r>" + textBox(para("box1") + para("box2")) +
                             "</w:p>" + table(row(cell("<w:p>" + textBox(para("in cell")) + "</w:p>"))) + para("last"));
  ASSERT_TRUE(d);
  EXPECT_EQ(indexOf(*d), (std::vector<Indexed>{{"first", none},
                                               {"host", none},
                                               {"box1", none},
                                               {"box2", none},
                                               {"box1", none},
                                               {"box2", none},
                                               {"", CellRef{1, 1, true}},
                                               {"in cell", CellRef{1, 1, true}},
                                               {"in cell", CellRef{1, 1, true}},
                                               {"last", none}}));
}

TEST(Index, StylesAndKinds) {
  // Four ways to have no style must all give an empty string: no w:pPr, a w:pStyle without w:val,
  // a w:pPr without a w:pStyle, and an empty w:val. The empty style is then classified as body
  // text.
  auto d = testdoc::OpenBody("<w:p/>" + para("h", "Heading2") + "<w:p><w:pPr><w:pStyle/></w:pPr></w:p>" +
                             "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>" + para("c", "SourceCode") +
                             "<w:p><w:pPr><w:pStyle w:val=\"\"/></w:pPr></w:p>");
  ASSERT_TRUE(d);
  const auto& ps = d->BodyParagraphs();
  ASSERT_EQ(ps.size(), 6u);
  const std::vector<std::string> styles = {"", "Heading2", "", "", "SourceCode", ""};
  for (size_t i = 0; i < ps.size(); ++i) EXPECT_EQ(ps[i].Style, styles[i]) << i;
  EXPECT_EQ(ps[0].Kind(), (Classified{"body", 0}));
  EXPECT_EQ(ps[1].Kind(), (Classified{"heading", 2}));
  EXPECT_EQ(ps[4].Kind(), (Classified{"code", 0}));
}

TEST(Index, ReindexingFollowsTheTree) {
  auto d = testdoc::OpenBody(para("a") + para("b"));
  ASSERT_TRUE(d);
  pugi::xml_node body = wdoc(*d).body();
  // The tree is edited directly, behind the index, so the records do not follow by themselves.
  // Until indexParagraphs runs, the first record still names the paragraph removed below; that is
  // why the check in between asks for the count and reads no text.
  pugi::xml_node p = body.append_child("w:p");
  p.append_child("w:r").append_child("w:t").text() = "c";
  wdoc(*d).doc().Remove(body.first_child());
  EXPECT_EQ(d->BodyParagraphs().size(), 2u);  // unchanged until asked
  // The pids are handed out afresh from the tree: "b" moves from 1 to 0 and the appended "c"
  // becomes 1.
  wdoc(*d).indexParagraphs();
  EXPECT_EQ(indexOf(*d), (std::vector<Indexed>{{"b", none}, {"c", none}}));
}

TEST(Index, DeepNestingNeedsNoRecursion) {
  // Nearly as deep as the parser allows, with a paragraph at the bottom and
  // a run deep inside it.
  const int levels = 4500;
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<w:customXml>";
    close += "</w:customXml>";
  }
  std::string tagOpen, tagClose;
  for (int i = 0; i < levels; ++i) {
    tagOpen += "<w:smartTag>";
    tagClose += "</w:smartTag>";
  }
  const std::string inner = tagOpen +
                            "<w:r><w:t>deep</w:t></w:r><w:ins w:id=\"5\"><w:r><w:t xml:space=\"preserve\"> down</w:t>"
                            "</w:r></w:ins>" +
                            tagClose;
  // The paragraph sits under 4500 w:customXml elements and its runs under 4500 w:smartTag elements
  // more, so about 9000 levels in one branch. A walk that called itself once per level could run
  // out of stack here. The shallow "next" after it shows that the walk climbs all the way back
  // out.
  auto d = testdoc::OpenBody(open + "<w:p>" + inner + "</w:p>" + close + para("next"));
  ASSERT_TRUE(d);
  ASSERT_EQ(d->BodyParagraphs().size(), 2u);
  const ParagraphXML& p = d->BodyParagraphs()[0];
  EXPECT_EQ(p.Text(), "deep down");
  // Text and the text map are asked separately, as are the revision questions and the largest id
  // below, so that each of them has to cope with the depth.
  EXPECT_EQ(buildTextMap(p).text, "deep down");
  EXPECT_TRUE(p.HasRevisions());
  EXPECT_TRUE(d->HasRevisions());
  // An inserted run is a pending change but leaves the paragraphs, rows and cells as they are, so
  // it is not structural.
  EXPECT_FALSE(d->HasStructuralRevisions());
  EXPECT_EQ(wdoc(*d).maxRevisionID(), 5);
  EXPECT_EQ(d->BodyParagraphs()[1].Text(), "next");
}

TEST(IdCounter, SeededPastTheLargestNumericID) {
  struct Case {
    const char* name;
    std::string body;
    // The largest id the document should be found to use; 0 when it has none that counts.
    int64_t max;
    // The first id handed out, as text because it is written into an attribute. It is max + 2: the
    // counter is seeded at max + 1 and steps before it answers, so a largest id of 7 gives a
    // counter of 8 and a first id of "9".
    std::string first;
  };
  // What counts as a number: "+4" reads as 4, "-20" never beats the starting 0, and "x", "5a" and
  // the empty string are passed over, as is a value of twenty digits that does not fit 64 bits.
  // The unprefixed ids 900 and 800 belong to other elements' own numbering and must not lift the
  // result above 4.
  const Case cases[] = {
      {"none", para("x"), 0, "2"},
      {"mixed",
       "<w:p><w:ins w:id=\"3\"><w:r><w:t>a</w:t></w:r></w:ins><w:bookmarkStart w:id=\"7\"/>"
       "<w:commentRangeStart w:id=\"x\"/></w:p>",
       7, "9"},
      {"signs and unprefixed ids",
       "<w:p><w:bookmarkStart w:id=\"+4\"/><w:bookmarkStart w:id=\"-20\"/><w:bookmarkStart w:id=\"\"/>"
       "<w:bookmarkStart w:id=\"5a\"/><w:r><w:drawing><wp:docPr xmlns:wp=\"wp\" id=\"900\"/></w:drawing></w:r>"
       "<w:r><w:t id=\"800\">a</w:t></w:r></w:p>",
       4, "6"},
      {"too large to read", "<w:p><w:bookmarkStart w:id=\"99999999999999999999\"/><w:del w:id=\"12\"/></w:p>", 12,
       "14"},
      {"in section properties", para("a") + "<w:sectPr><w:pgSz/><w:sectPrChange w:id=\"41\"/></w:sectPr>", 41, "43"},
  };
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody(c.body);
    ASSERT_TRUE(d) << c.name;
    EXPECT_EQ(wdoc(*d).maxRevisionID(), c.max) << c.name;
    EXPECT_EQ(wdoc(*d).revSeq(), c.max + 1) << c.name;
    // Has to come last, because this call moves the counter that the line above reads.
    EXPECT_EQ(wdoc(*d).nextRevisionID(), c.first) << c.name;
  }
}

// Only the ids of revisions, comments and bookmarks share the counter's
// store, wherever in the main part they stand; an id on any other element
// (the document, the body, a background) numbers something else.
TEST(IdCounter, IdsOutsideTheBodyCountToo) {
  const std::string ns = std::string(xml::kMainNamespace);
  for (const std::string& where : {std::string("root"), std::string("body"), std::string("background")}) {
    // The whole part is written out here because the ids under test stand on or beside the body
    // rather than in it. In the background case the element's own 40 is ignored, while the 30 on
    // the w:ins inside it counts although it lies outside the body; the next id is therefore 32.
    std::string doc = testdoc::kDecl + "<w:document xmlns:w=\"" + ns + "\"" + (where == "root" ? " w:id=\"30\"" : "") +
                      ">" + (where == "background" ? "<w:background w:id=\"40\"><w:ins w:id=\"30\"/></w:background>" : "") +
                      "<w:body" + (where == "body" ? " w:id=\"30\"" : "") + ">" + para("a") + "</w:body></w:document>";
    auto d = testdoc::Open(doc);
    ASSERT_TRUE(d) << where;
    EXPECT_EQ(wdoc(*d).maxRevisionID(), where == "background" ? 30 : 0) << where;
    EXPECT_EQ(wdoc(*d).nextRevisionID(), where == "background" ? "32" : "2") << where;
  }
}

TEST(IdCounter, SharedRisingAndSaturating) {
  auto d = testdoc::OpenBody("<w:p><w:ins w:id=\"10\"/></w:p>");
  ASSERT_TRUE(d);
  // Seeded at 11, the counter gives 12. The comment id that follows is 13 and not 12 again,
  // because revisions and comments draw on one counter.
  EXPECT_EQ(wdoc(*d).nextRevisionID(), "12");
  EXPECT_EQ(wdoc(*d).nextCommentID(), "13");
  wdoc(*d).raiseRevSeq(5);  // never lowered
  EXPECT_EQ(wdoc(*d).nextRevisionID(), "14");
  // Raising sets the counter itself and not the next id, so 40 makes the next answer 41. The
  // earlier raise to 5 was below the 13 already reached and changed nothing.
  wdoc(*d).raiseRevSeq(40);
  EXPECT_EQ(wdoc(*d).nextCommentID(), "41");
  wdoc(*d).indexParagraphs();  // re-indexing leaves the counter alone
  EXPECT_EQ(wdoc(*d).revSeq(), 41);

  const std::string max = std::to_string(std::numeric_limits<int64_t>::max());
  auto full = testdoc::OpenBody("<w:p><w:ins w:id=\"" + max + "\"/></w:p>");
  ASSERT_TRUE(full);
  // Seeding at one past the largest id would overflow 64 bits here, so the counter stays at the
  // maximum instead of wrapping to a negative number.
  EXPECT_EQ(wdoc(*full).revSeq(), std::numeric_limits<int64_t>::max());
  // Never past the most Word reads (Save then refuses the package).
  EXPECT_EQ(wdoc(*full).nextRevisionID(), "2147483647");
  EXPECT_EQ(wdoc(*full).nextCommentID(), "2147483647");
}

TEST(CodeStyles, ByNameOrMonospaceFonts) {
  // SourceBlock counts by its name alone, having no fonts, and Mono by its font. Plain has
  // neither. The last three must leave nothing behind: a code font under an empty id, a style with
  // a code-like w:name but no id, and a style outside the main namespace.
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"SourceBlock\"/>"
      "<w:style w:type=\"character\" w:styleId=\"Mono\"><w:rPr><w:rFonts w:ascii=\"Menlo\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Deep\"><w:pPr/><w:rPr><w:rFonts w:hAnsi=\"DejaVu\"/>"
      "<w:rFonts w:ascii=\"Sans Mono\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Plain\"><w:rPr><w:rFonts w:ascii=\"Arial\" "
      "w:hAnsi=\"Arial\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"\"><w:rPr><w:rFonts w:ascii=\"Consolas\"/></w:rPr></w:style>"
      "<w:style w:type=\"table\"><w:name w:val=\"Code\"/></w:style>"
      "<x:style xmlns:x=\"x\" x:styleId=\"Foreign\"><x:rFonts x:ascii=\"Consolas\"/></x:style>";
  auto d = testdoc::OpenBody(para("a"), {{"word/styles.xml", testdoc::StylesPart(styles)}});
  ASSERT_TRUE(d);
  EXPECT_TRUE(wdoc(*d).isCodeStyle("SourceBlock"));
  EXPECT_TRUE(wdoc(*d).isCodeStyle("Mono"));
  // Values of all w:rFonts are joined in order: "DejaVu Sans Mono".
  EXPECT_TRUE(wdoc(*d).isCodeStyle("Deep"));
  EXPECT_FALSE(wdoc(*d).isCodeStyle("Plain"));
  EXPECT_FALSE(wdoc(*d).isCodeStyle(""));
  EXPECT_FALSE(wdoc(*d).isCodeStyle("Foreign"));
  // Only the style sheet as stored counts: nothing is registered for saving.
  EXPECT_TRUE(wdoc(*d).collectCodeStyles().ok());
  EXPECT_TRUE(wdoc(*d).isCodeStyle("Mono"));
}

// No style sheet, or one without a root element, is no code style; a
// sheet that is there but does not parse is no sheet to read as absent,
// and fails Open by name.
TEST(CodeStyles, MissingOrBrokenStyleSheet) {
  // Two sheets without styles: no part at all, and a part that holds just an XML declaration.
  // "Code" would pass as a name, yet it is no code style here because no sheet defines it. The
  // document must still open and be indexed.
  for (const std::vector<testdoc::Part>& parts :
       {std::vector<testdoc::Part>{}, std::vector<testdoc::Part>{{"word/styles.xml", "<?xml version=\"1.0\"?>"}}}) {
    auto d = testdoc::OpenBody(para("a"), parts);
    ASSERT_TRUE(d);
    EXPECT_FALSE(wdoc(*d).isCodeStyle("Code"));
    EXPECT_EQ(d->BodyParagraphs().size(), 1u);
  }
  for (const std::string& sheet :
       {std::string("<w:styles><w:style>&bogus;</w:styles>"), std::string("<w:styles><w:style></w:styles>")}) {
    // Opened through openBytes rather than OpenBody because the error itself is under test. Both
    // sheets leave a w:style unclosed, and the first also uses an undeclared entity. Only the
    // start of the message, which names the part, is held; the parser's own wording after it may
    // vary.
    auto d = openBytes(testdoc::Package(testdoc::MainPart(para("a")), {{"word/styles.xml", sheet}}), "in.docx");
    ASSERT_FALSE(d.ok()) << sheet;
    EXPECT_TRUE(d.error().message().starts_with("parsing word/styles.xml: ")) << d.error().message();
  }
}

TEST(Revisions, ParagraphAndStructuralQuestions) {
  const std::string tcell = cell(para("c"));
  struct Case {
    const char* name;
    std::string body;
    bool paragraph;   // HasRevisions of the document
    bool structural;  // HasStructuralRevisions
  };
  // A change is structural here when it adds or removes a row, a cell or a paragraph mark. A cell
  // merge, a moved mark and changed runs are pending without being structural. Recorded formatting
  // changes and bare move range markers count as neither.
  const Case cases[] = {
      {"nothing", para("a") + table(row(tcell)), false, false},
      // A row or cell in flux is a pending change of the document, though
      // of no paragraph.
      {"row insertion", table("<w:tr><w:trPr><w:ins w:id=\"1\" w:author=\"A\"/></w:trPr>" + tcell + "</w:tr>"), true,
       true},
      {"cell deletion", table(row("<w:tc><w:tcPr><w:cellDel w:id=\"1\"/></w:tcPr>" + para("c") + "</w:tc>")), true,
       true},
      {"cell insertion", table(row("<w:tc><w:tcPr><w:cellIns w:id=\"1\"/></w:tcPr>" + para("c") + "</w:tc>")), true,
       true},
      {"cell merge", table(row("<w:tc><w:tcPr><w:cellMerge w:id=\"1\" w:vMerge=\"cont\"/></w:tcPr>" + para("c") +
                               "</w:tc>")),
       true, false},
      {"inserted run", "<w:p><w:ins w:id=\"1\"><w:r><w:t>a</w:t></w:r></w:ins></w:p>", true, false},
      {"deleted run in a hyperlink",
       "<w:p><w:hyperlink><w:del w:id=\"1\"><w:r><w:delText>a</w:delText></w:r></w:del></w:hyperlink></w:p>", true,
       false},
      {"moved run", "<w:p><w:moveTo w:id=\"1\"><w:r><w:t>a</w:t></w:r></w:moveTo></w:p>", true, false},
      {"inserted mark", "<w:p><w:pPr><w:rPr><w:ins w:id=\"1\"/></w:rPr></w:pPr><w:r><w:t>a</w:t></w:r></w:p>", true,
       true},
      {"deleted mark", "<w:p><w:pPr><w:rPr><w:del w:id=\"1\"/></w:rPr></w:pPr></w:p>", true, true},
      {"moved mark", "<w:p><w:pPr><w:rPr><w:moveFrom w:id=\"1\"/></w:rPr></w:pPr></w:p>", true, false},
      {"formatting only",
       "<w:p><w:pPr><w:pPrChange w:id=\"1\"><w:pPr/></w:pPrChange></w:pPr><w:r><w:rPr><w:b/>"
       "<w:rPrChange w:id=\"2\"><w:rPr/></w:rPrChange></w:rPr><w:t>a</w:t></w:r></w:p>" +
           table("<w:tr><w:trPr><w:trPrChange w:id=\"3\"/></w:trPr>" + tcell + "</w:tr>"),
       false, false},
      {"move range markers only",
       "<w:p><w:moveFromRangeStart w:id=\"1\" w:name=\"m\"/><w:r><w:t>a</w:t></w:r><w:moveFromRangeEnd "
       "w:id=\"1\"/></w:p>",
       false, false},
  };
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody(c.body);
    ASSERT_TRUE(d) << c.name;
    EXPECT_EQ(d->HasRevisions(), c.paragraph) << c.name;
    EXPECT_EQ(d->HasStructuralRevisions(), c.structural) << c.name;
  }
}

TEST(Revisions, InsideATextBoxCountForTheTextBoxParagraph) {
  // The insertion lies in the tree below the host's w:p, but it belongs to the boxed paragraph's
  // two copies, pids 1 and 2. The host at pid 0 must answer no, so the search has to stop at a
  // nested w:p.
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>host</w:t></w:r>" +
                             textBox("<w:p><w:ins w:id=\"1\"><w:r><w:t>new</w:t></w:r></w:ins></w:p>") + "</w:p>");
  ASSERT_TRUE(d);
  const auto& ps = d->BodyParagraphs();
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_FALSE(ps[0].HasRevisions());
  EXPECT_TRUE(ps[1].HasRevisions());
  EXPECT_TRUE(ps[2].HasRevisions());
  EXPECT_EQ(ps[1].Text(), "new");
}

TEST(Prefix, AnotherPrefixThroughout) {
  // The main namespace is bound to "x" here, which makes the w:p in the middle a foreign element.
  // It gets no pid, and its id 90 is not counted, so four paragraph-like elements outside and
  // inside the table give three records and the largest id is 8.
  const std::string body =
      "<x:p><x:pPr><x:pStyle x:val=\"Title\"/></x:pPr><x:r><x:t>t</x:t></x:r></x:p>"
      "<x:tbl><x:tr><x:tc><x:p><x:ins x:id=\"6\"><x:r><x:t>c</x:t></x:r></x:ins></x:p></x:tc></x:tr></x:tbl>"
      "<w:p><w:pPr><w:rPr><w:ins w:id=\"90\"/></w:rPr></w:pPr></w:p>"
      "<x:p><x:pPr><x:rPr><x:del x:id=\"8\"/></x:rPr></x:pPr></x:p>";
  auto d = testdoc::OpenBody(body, {}, "x");
  ASSERT_TRUE(d);
  ASSERT_EQ(wdoc(*d).wPrefix(), "x");
  EXPECT_EQ(indexOf(*d), (std::vector<Indexed>{{"t", none}, {"c", CellRef{1, 1, true}}, {"", none}}));
  EXPECT_EQ(d->BodyParagraphs()[0].Style, "Title");
  EXPECT_EQ(wdoc(*d).maxRevisionID(), 8);  // w:id="90" is not the main namespace here
  EXPECT_TRUE(d->BodyParagraphs()[1].HasRevisions());
  EXPECT_TRUE(d->HasStructuralRevisions());
  EXPECT_EQ(wdoc(*d).nextRevisionID(), "10");
}

// A plain reading of a paragraph's text view, one character at a time and
// by the library's own accessors, to hold the quick paths to: the kept
// characters in document order, then the view with white space collapsed.
struct plainEntry {
  char32_t ch;
  // For a character of a run these are the w:r, its direct parent, and the child of the run that
  // holds the character. An equation has no run of its own, so run and child are both the equation
  // element.
  pugi::xml_node run, container, child;
  // Code points before this one in its w:t or w:delText, counted across the text nodes and CDATA
  // sections inside it. Tabs, breaks, objects and equations have 0.
  int64_t off;
  bool inIns;
};

struct plainView {
  // The kept characters before white space is collapsed.
  std::vector<plainEntry> raw;
  std::string text;
  // One entry for each code point of text: the place in raw it stands for. For the raw characters
  // "a", space, space, "b" the text is "a b" and idx is 0, 1, 3.
  std::vector<int64_t> idx;
};

// An element outside the "w:" prefix gives an empty string, which matches none of the names the
// walk tests for. This ties the plain reading to documents that bind the main namespace to "w".
std::string localOf(const char* name) {
  std::string n = name;
  return n.rfind("w:", 0) == 0 ? n.substr(2) : "";
}

// Equations live in a namespace of their own, so they are recognised by the name after whatever
// prefix they carry.
std::string anyLocalOf(const char* name) {
  std::string n = name;
  const size_t colon = n.find(':');
  return colon == std::string::npos ? n : n.substr(colon + 1);
}

// Looks at the run's direct children and goes no deeper, so text boxed inside a drawing or w:pict
// is represented by that object's one character. Field codes in w:instrText match no branch and
// add nothing.
void plainRun(pugi::xml_node run, pugi::xml_node container, bool ins, bool del, std::vector<plainEntry>& out) {
  for (pugi::xml_node c : run.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string l = localOf(c.name());
    auto one = [&](char32_t ch) {
      if (!del) out.push_back({ch, run, container, c, 0, ins});
    };
    if (l == "t" || l == "delText") {
      int64_t off = 0;
      for (pugi::xml_node d : c.children()) {
        // A comment is stepped over and the text goes on after it, whereas another kind of node,
        // such as a processing instruction, ends the text. With the nodes "a", comment, "b",
        // processing instruction, "c" in the tree, the result is "ab".
        if (d.type() == pugi::node_comment) continue;
        if (d.type() != pugi::node_pcdata && d.type() != pugi::node_cdata) break;
        for (char32_t ch : base::utf8::Decode(d.value())) {
          if (!del) out.push_back({ch, run, container, c, off, ins});
          ++off;
        }
      }
    } else if (l == "drawing" || l == "object" || l == "pict") {
      one(0xFFFC);
    } else if (l == "tab") {
      one(U'\t');
    } else if (l == "br" || l == "cr") {
      one(U'\n');
    }
  }
}

// Carries the revision state down the tree in two flags that are set on the way in and never
// cleared below, so a deletion inside an insertion still drops its text. It calls itself for each
// level, unlike what the deep nesting test asks of the indexed code, and suits shallow trees.
void plainWalk(pugi::xml_node parent, bool ins, bool del, std::vector<plainEntry>& out) {
  for (pugi::xml_node n : parent.children()) {
    if (n.type() != pugi::node_element) continue;
    const std::string l = localOf(n.name());
    // A nested paragraph has a pid and a text view of its own, so nothing of it may appear here.
    if (l == "p") continue;
    if (l == "r") {
      plainRun(n, parent, ins, del, out);
    } else if (l == "ins" || l == "moveTo") {
      // With changes accepted, the target of a move reads as inserted text and its source as
      // deleted text.
      plainWalk(n, true, del, out);
    } else if (l == "del" || l == "moveFrom") {
      plainWalk(n, ins, true, out);
    } else if (const std::string any = anyLocalOf(n.name()); any == "oMath" || any == "oMathPara") {
      if (!del) out.push_back({0xFFFC, n, parent, n, 0, ins});
    } else {
      // Hyperlinks, simple fields, content controls, smart tags and unknown elements are
      // transparent: their runs read in place, with this element as the container. Property
      // elements come through here as well and add nothing, as they hold no runs.
      plainWalk(n, ins, del, out);
    }
  }
}

bool plainWhite(char32_t r) { return r < 0x80 ? r == ' ' || (r >= 0x09 && r <= 0x0D) : base::unicode::IsSpace(r); }
bool plainMark(char32_t r) { return r == '!' || r == ',' || r == '.' || r == ';' || r == '?'; }

plainView plainRead(const ParagraphXML& p) {
  plainView v;
  plainWalk(p.el, false, false, v.raw);
  // A stretch of white space reads as one space standing for its first
  // character, except at either end and before a clause mark that ends the
  // text or comes before a character that closesClauseBefore.
  int64_t white = -1;
  // Turns true with the first character that is not white space; before that, white space is
  // discarded, which removes it at the start of the paragraph.
  bool any = false;
  auto emit = [&](char32_t ch, int64_t at) {
    base::utf8::Append(v.text, ch);
    v.idx.push_back(at);
  };
  for (size_t i = 0; i < v.raw.size(); ++i) {
    const char32_t c = v.raw[i].ch;
    if (plainWhite(c)) {
      if (any && white < 0) white = int64_t(i);
      continue;
    }
    if (white >= 0) {
      // The character after the mark is looked up in the raw list, where white space is still
      // present and counts as closing. So "b . c" reads "b. c", while in "wait ?!" the space
      // stays, because "!" is not a closing character.
      const bool drop = plainMark(c) && (i + 1 == v.raw.size() || closesClauseBefore(v.raw[i + 1].ch));
      if (!drop) emit(U' ', white);
      white = -1;
    }
    emit(c, int64_t(i));
    any = true;
  }
  return v;
}

// Every quick path of `p` against the plain reading.
void expectAsPlainlyRead(const ParagraphXML& p) {
  const plainView want = plainRead(p);
  EXPECT_EQ(p.Text(), want.text);

  const TextSpans ts = p.TextAndSpans();
  EXPECT_EQ(ts.Text, want.text);
  EXPECT_EQ(ts.Runes, int64_t(want.idx.size()));
  EXPECT_EQ(ts.Protected, p.ProtectedSpans());
  EXPECT_EQ(ts.Bold, p.BoldSpans());

  const textMap full = buildTextMap(p);
  textMap raw;
  raw.raw.resize(3);  // whatever a reused map held goes
  raw.idx = {7};
  raw.text = "stale";
  // The map is filled with leftovers first because callers may pass one that served another
  // paragraph; an entry that survived would show up as a wrong size or text below.
  buildRawMapInto(p, raw);
  const textMap& reused = raw;
  for (const textMap* m : {&full, &reused}) {
    EXPECT_EQ(m->text, want.text);
    EXPECT_EQ(m->idx, want.idx);
    // Fatal, because the loop below indexes the map's entries by the expected count.
    ASSERT_EQ(m->raw.size(), want.raw.size());
    for (size_t i = 0; i < want.raw.size(); ++i) {
      SCOPED_TRACE("raw entry " + std::to_string(i));
      const runeRef& got = m->raw[i];
      const plainEntry& w = want.raw[i];
      EXPECT_EQ(got.ch, w.ch);
      EXPECT_EQ(got.run, w.run);
      EXPECT_EQ(got.container, w.container);
      EXPECT_EQ(got.child, w.child);
      EXPECT_EQ(got.off, w.off);
      EXPECT_EQ(got.inIns, w.inIns);
      EXPECT_FALSE(got.inDel);
    }
  }
  // The view's own entries are the raw ones they stand for, and its spans
  // are those the entries carry.
  ASSERT_EQ(full.refs.size(), want.idx.size());
  ASSERT_EQ(full.runes, base::utf8::Decode(want.text));
  std::vector<Span> prot, bold;
  // Builds maximal spans from single positions given in rising order, lengthening the last span
  // when the new position touches it. Positions 2, 3 and 5 give [2, 4) and [5, 6).
  auto grow = [](std::vector<Span>& spans, int64_t at) {
    if (!spans.empty() && spans.back().End == at) {
      spans.back().End++;
    } else {
      spans.push_back({at, at + 1});
    }
  };
  for (size_t i = 0; i < full.refs.size(); ++i) {
    const runeRef& r = full.refs[i];
    const runeRef& from = full.raw[size_t(full.idx[i])];
    // An entry keeps the character it was read from, even where the view shows another: a tab that
    // collapses to a space is still a tab here, although the view's own code point, checked above,
    // is a space.
    EXPECT_EQ(r.ch, from.ch);
    EXPECT_EQ(r.child, from.child);
    EXPECT_EQ(r.off, from.off);
    // A collapsed stretch takes its protection and bold from its first character alone, since that
    // is the entry idx points to.
    EXPECT_EQ(r.isProtected, from.isProtected);
    EXPECT_EQ(r.bold, from.bold);
    if (r.isProtected) grow(prot, int64_t(i));
    if (r.bold) grow(bold, int64_t(i));
  }
  EXPECT_EQ(ts.Protected, prot);
  EXPECT_EQ(ts.Bold, bold);
}

// The text is not escaped. xml:space marks white space at either end as content, which the
// collapsing cases rely on; the plain reading itself does not look at the attribute.
std::string wt(const std::string& text) { return "<w:t xml:space=\"preserve\">" + text + "</w:t>"; }
std::string wr(const std::string& text, const std::string& rPr = "") {
  return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + wt(text) + "</w:r>";
}

const std::string kCode = "<w:rStyle w:val=\"CodeChar\"/>";
const std::string kBold = "<w:b/>";
const std::string kE = "\xC3\xA9";         // U+00E9
const std::string kNb = "\xC2\xA0";        // U+00A0, white space
const std::string kRq = "\xE2\x80\x9D";    // U+201D, closes a clause
const std::string kFace = "\xF0\x9F\x98\x80";  // U+1F600

TEST(QuickPaths, ShapesReadAsPlainlyRead) {
  const std::string math = "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";
  std::string deepOpen, deepClose;
  for (int i = 0; i < 40; ++i) {
    // One w:ins stands among 40 wrappers, with 19 smart tags between it and the runs, so its state
    // has to be carried down through them. The closing tags are put in front as they are made,
    // which leaves them in reverse order.
    deepOpen += i == 20 ? "<w:ins w:id=\"9\">" : "<w:smartTag>";
    deepClose = (i == 20 ? "</w:ins>" : "</w:smartTag>") + deepClose;
  }
  // Many shapes put the deciding characters in different runs. The spaces and tabs around the lone
  // "." collapse to give "lead and trail.", and the ";" followed by ")" in the next run loses the
  // space before it. Likewise "moved here ," drops its space because U+201D follows outside the
  // w:moveTo.
  const std::vector<std::string> shapes = {
      "",
      wr("plain words in one run, long enough for several blocks of eight"),
      wr("The copyeditor reads", kBold) + wr(" paragraph 1 with care; ") + wr("make_test()", kCode) +
          "<w:r><w:tab/>" + wt("ends the sentence .  Then   another follows.") + "</w:r>",
      wr("a") + "<w:r><w:tab/><w:br/><w:cr/></w:r>" + wr("b ") + "<w:r><w:tab/></w:r>" + wr(" . c"),
      wr("see ") + "<w:hyperlink r:id=\"rId1\" xmlns:r=\"r\">" + wr("the site") + "</w:hyperlink>" + wr(" , now"),
      wr("page ") + "<w:fldSimple w:instr=\" PAGE \">" + wr("7") + "</w:fldSimple>" +
          "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> REF x </w:instrText></w:r>" +
          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + wr("Table 2") +
          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
      "<w:smartTag>" + wr("tagged ") + "</w:smartTag><w:sdt><w:sdtContent>" + wr("content  control") +
          "</w:sdtContent></w:sdt><w:customXml>" + wr(" xml.") + "</w:customXml>",
      wr("kept ") + "<w:ins w:id=\"1\">" + wr("new words ") + "</w:ins><w:del w:id=\"2\"><w:r>" +
          "<w:delText>old words</w:delText></w:r></w:del>" + wr(" end ."),
      "<w:moveFrom w:id=\"3\">" + wr("moved away") + "</w:moveFrom>" + wr("stays ") + "<w:moveTo w:id=\"4\">" +
          wr("moved here ,") + "</w:moveTo>" + wr(kRq),
      wr("so ") + "<m:oMath " + math + "><m:r><m:t>x=1</m:t></m:r></m:oMath>" + wr(" and ") + "<m:oMathPara " +
          math + "><m:oMath><m:r><m:t>y</m:t></m:r></m:oMath></m:oMathPara>" +
          "<w:del w:id=\"5\"><m:oMath " + math + "/></w:del>",
      wr("caf" + kE + " na" + kE + "ve " + kFace + " r" + kE + "sum" + kE + "s, and more" + kNb + kNb + "text"),
      wr("ascii then " + kE + " at byte eleven, then ascii again for a while"),
      wr("  lead and trail  ") + wr("  ") + wr("\t.\t"),
      "<w:r>" + wt("one ") + "<w:t>two</w:t><w:t xml:space=\"preserve\"> three</w:t><w:tab/>" + wt("four") +
          "</w:r>",
      "<w:r><w:t>a<!-- note -->b<![CDATA[ c d ]]>e<?pi x?>f</w:t></w:r>",
      "<w:r><w:t>wait ?!</w:t><w:drawing/><w:t xml:space=\"preserve\"> x ;</w:t></w:r>" + wr(") y"),
      "<w:r><w:t>host </w:t><w:pict><v:shape xmlns:v=\"v\"><v:textbox><w:txbxContent><w:p>" + wr("boxed") +
          "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>" + wr(" text"),
      deepOpen + wr("deep ") + "<w:del w:id=\"8\">" + wr("gone") + "</w:del>" + wr("down , here") + deepClose,
  };
  std::string body;
  for (const std::string& s : shapes) body += "<w:p>" + s + "</w:p>";
  auto d = testdoc::OpenBody(body);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->BodyParagraphs().size(), shapes.size() + 1);  // the text box's paragraph too
  for (const ParagraphXML& p : d->BodyParagraphs()) {
    // The pid in the trace leads back to the shape: it is the place in the list up to the text
    // box's host at 16. The boxed paragraph is 17, which puts the last shape at 18.
    SCOPED_TRACE("pid " + std::to_string(p.Index));
    expectAsPlainlyRead(p);
  }
}

TEST(QuickPaths, MadeUpTextsReadAsPlainlyRead) {
  // Texts of every length up to a few blocks of eight bytes, from pieces
  // that collapse, close clauses, or are not ASCII, split over runs,
  // texts and revisions: the fast stretches start and stop everywhere.
  const std::vector<std::string> pieces = {"a", "b", "word", " ", " ", "  ", ".", ",", "?", "!", ";", ")", "\"",
                                           "'", kE, kNb, kRq, kFace, "\t", "x1"};
  // A fixed start makes the texts the same on every run, so a failing pid can be reproduced. It
  // must not be 0, because the shifts and exclusive ors below would then give 0 for ever.
  uint64_t seed = 88172645463325252ull;
  auto next = [&seed](uint64_t n) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed % n;
  };
  std::string body;
  int paras = 0;
  for (int length = 0; length < 40; ++length) {
    for (int variant = 0; variant < 6; ++variant) {
      std::string content, text;
      // Closes the text gathered so far as an insertion, bold run, code run, deletion or plain
      // run; plain has two chances in six. A deletion takes its text out of the view, so white
      // space and marks on either side of it meet. Empty text returns before a number is drawn.
      auto flush = [&] {
        if (text.empty()) return;
        switch (next(6)) {
          case 0:
            content += "<w:ins w:id=\"1\">" + wr(text) + "</w:ins>";
            break;
          case 1:
            content += wr(text, kBold);
            break;
          case 2:
            content += wr(text, kCode);
            break;
          case 3:
            content +=
                "<w:del w:id=\"2\"><w:r><w:delText xml:space=\"preserve\">" + text + "</w:delText></w:r></w:del>";
            break;
          default:
            content += wr(text);
        }
        text.clear();
      };
      for (int k = 0; k < length; ++k) {
        text += pieces[next(pieces.size())];
        // Variant 0 is never split midway, so its text lies in a single element and gives the
        // longest unbroken stretches. The others close the text after a piece about one time in
        // nine, and a third of those breaks add a tab in a run of its own.
        if (variant > 0 && next(9) == 0) {
          flush();
          if (next(3) == 0) content += "<w:r><w:tab/></w:r>";
        }
      }
      // Writes what was gathered since the last break. Length 0 has nothing to write and leaves an
      // empty paragraph, which is tested too.
      flush();
      body += "<w:p>" + content + "</w:p>";
      ++paras;
    }
  }
  auto d = testdoc::OpenBody(body);
  ASSERT_TRUE(d);
  // Forty lengths in six variants make 240 paragraphs, none nested, so the pid divided by 6 is the
  // number of pieces and the remainder is the variant.
  ASSERT_EQ(d->BodyParagraphs().size(), size_t(paras));
  for (const ParagraphXML& p : d->BodyParagraphs()) {
    SCOPED_TRACE("pid " + std::to_string(p.Index));
    expectAsPlainlyRead(p);
  }
}

}  // namespace
}  // namespace docx

/*
 * Checks the acceptance of tracked changes by building small documents from XML strings, accepting
 * them, and comparing the XML, counts, paragraph ids and removed nodes with expected values.
 * String helpers write the fragments, which are wrapped in a body, packed into a zip in memory and
 * opened; the result is serialised and set against an expected body put through the same parser
 * and serialiser. A shared table of cases supplies input, output and counts for the exact
 * comparisons. Further tests cover renumbering, the pid map, deep nesting and the parts beside the
 * body, and some also read the saved file with pandoc or LibreOffice when those are installed.
 */
#include "docx/accept.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/file.h"
#include "base/json.h"
#include "base/utf8.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"
#include "docx/testing.h"
#include "docx/xml.h"
#include "docx/zip.h"

namespace docx {
namespace {

// The namespace that makes an element part of the main vocabulary. The fixtures bind it to "w" or
// "x", so the tests can tell matching by namespace from matching by the letter.
const std::string kMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Wraps body content in a complete document part whose main namespace is bound to `prefix`.
// `extraAttrs` is spliced directly behind a closing quote, so a caller that passes attributes must
// begin them with a space. The body content is not rewritten: it must already use the same prefix.
std::string mainPart(const std::string& body, const std::string& prefix = "w", const std::string& extraAttrs = "") {
  const std::string p = prefix + ":";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p + "document xmlns:" + prefix + "=\"" +
         kMainNs + "\"" + extraAttrs + "><" + p + "body>" + body + "</" + p + "body></" + p + "document>";
}

// Builds a package of two entries, the content types and the document. It holds no relationships,
// so the main part names no header, note or comment part and the counts of a test built on it come
// from the body alone.
std::string pack(const std::string& documentXml) {
  zip::Writer w;
  zip::Header types;
  types.name = "[Content_Types].xml";
  EXPECT_TRUE(w.Add(types, "<Types xmlns=\"t\"/>").ok());
  zip::Header doc;
  doc.name = "word/document.xml";
  EXPECT_TRUE(w.Add(doc, documentXml).ok());
  return w.Finish().value();
}

// Opens a document part through the same path as a stored file. The EXPECT inside a helper does
// not stop the calling test, so a failed open comes back as null and each caller has to ASSERT the
// pointer before using it.
std::unique_ptr<Document> openXml(const std::string& documentXml) {
  auto d = openBytes(pack(documentXml), "in.docx");
  EXPECT_TRUE(d.ok()) << d.error().message();
  return d.ok() ? std::move(d).value() : nullptr;
}

// The four counts of an acceptance, which must have succeeded.
AcceptReport countsOf(const base::Result<AcceptReport>& r) {
  // gtest evaluates the streamed message only when the check fails, so error() is not asked of a
  // successful result. The early return then keeps the code below from reading a value that is not
  // there.
  EXPECT_TRUE(r.ok()) << r.error().message();
  if (!r.ok()) return {};
  // Copies the counts and leaves Parts and Pids empty. AcceptReport's equality compares all
  // members, so without this an expectation written with counts alone would fail on any document
  // that has paragraphs.
  return {.Insertions = r->Insertions,
          .Deletions = r->Deletions,
          .ParagraphsMerged = r->ParagraphsMerged,
          .FormatChanges = r->FormatChanges};
}

// The main document part as Save would write it.
std::string serialized(const Document& d) {
  // Reads the tree in memory rather than a saved file, so the comparison shows the nodes
  // acceptance left in place and nothing of the packaging.
  auto s = xml::Serialize(wdoc(d).doc());
  EXPECT_TRUE(s.ok()) << s.error().message();
  return s.ok() ? *s : "";
}

// `documentXml` as the serialiser writes it, to compare with.
std::string canonical(const std::string& documentXml) {
  // Sends the expected XML through the parser and the serialiser, as the document under test went.
  // Differences that are only a matter of writing, such as how an empty element is closed, then
  // drop out and a plain string comparison is enough.
  auto t = xml::Parse(documentXml);
  EXPECT_TRUE(t.ok()) << t.error().message();
  return t.ok() ? xml::Serialize(*t).value() : "";
}

// Every "w:" of a fixture written with the usual prefix, under another.
std::string withPrefix(std::string s, const std::string& prefix) {
  // Fixtures are written once with "w:" and moved to another prefix by text replacement; for "w"
  // itself there is nothing to do.
  if (prefix == "w") return s;
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A "w:" counts as a prefix only at the start or after '<', '/' or a space, the places where
    // an element or attribute name begins. With prefix "x", `<w:p w:id="1"></w:p>` becomes `<x:p
    // x:id="1"></x:p>`, while a "w:" that follows another letter or a quote is copied as it is.
    // Fixture text with a word ending in a free-standing " w:" would be rewritten too, so such
    // text must be avoided.
    if (s.compare(i, 2, "w:") == 0 && (i == 0 || s[i - 1] == '<' || s[i - 1] == '/' || s[i - 1] == ' ')) {
      out += prefix + ":";
      // Together with the loop's own step this skips both characters of "w:", so the colon is not
      // copied a second time after the new prefix.
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Stamp attributes of a tracked change.
const std::string kStamp = " w:id=\"1\" w:author=\"A\" w:date=\"2024-01-02T03:04:05Z\"";
// The wrapper form of a tracked insertion: it stands around content and is expected to be
// unwrapped. All stamps share one id, so fixtures nest and repeat these freely and acceptance has
// to go by the elements, not by distinct ids.
std::string ins(const std::string& inner) { return "<w:ins" + kStamp + ">" + inner + "</w:ins>"; }
// The wrapper form of a deletion, removed together with what it holds. It differs from the empty
// w:del in kMarkDeleted, which says that the paragraph mark itself was deleted.
std::string del(const std::string& inner) { return "<w:del" + kStamp + ">" + inner + "</w:del>"; }
std::string run(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
// Text inside a deletion stands in w:delText rather than w:t. Fixtures use this form for content
// that must disappear, so a leftover shows up both as text and as an element name.
std::string delRun(const std::string& text) { return "<w:r><w:delText>" + text + "</w:delText></w:r>"; }
// An empty w:del among the properties of a paragraph's mark. It deletes no content: it asks for
// the paragraph to be joined to the one after it.
const std::string kMarkDeleted = "<w:rPr><w:del" + kStamp + "/></w:rPr>";
// The style serves as the paragraph's name in these tests. A join keeps the later paragraph's
// properties, so when A's mark is deleted and B follows, the expected result is one para("B", ...)
// holding A's runs and then B's. A w:pPr is written in each case, which makes it visible whose
// properties survived.
std::string para(const std::string& style, const std::string& content, bool markDeleted = false) {
  std::string ppr = "<w:pStyle w:val=\"" + style + "\"/>" + (markDeleted ? kMarkDeleted : "");
  return "<w:p><w:pPr>" + ppr + "</w:pPr>" + content + "</w:p>";
}
// Starts and ends are separate empty elements matched by id, so a fixture can put one end inside
// removed content and the other outside. That is how the cases test that a bookmark is not left
// with a single end.
std::string bmStart(int id, const std::string& name) {
  return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + name + "\"/>";
}
std::string bmEnd(int id) { return "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>"; }
// The cell carries a property element without any marker, which acceptance must leave exactly as
// it is. Cells that are tracked themselves are written out by hand in the cases instead.
std::string cell(const std::string& content) {
  return "<w:tc><w:tcPr><w:tcW w:w=\"100\"/></w:tcPr>" + content + "</w:tc>";
}
// Comment range marks pair by id as bookmarks do, but they are tied to a third piece, the
// reference run from cmRef. A comment is whole only when all three survive, so the cases move them
// together.
std::string cmStart(int id) { return "<w:commentRangeStart w:id=\"" + std::to_string(id) + "\"/>"; }
std::string cmEnd(int id) { return "<w:commentRangeEnd w:id=\"" + std::to_string(id) + "\"/>"; }
// A comment's reference run, as Word writes it.
std::string cmRef(int id) {
  // The reference sits in a run of its own with its own properties, and such a run is expected to
  // be kept unchanged. The case where it shares a run with deleted text is spelt out in the table,
  // because there the expected new run has no properties.
  return "<w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr><w:commentReference w:id=\"" +
         std::to_string(id) + "\"/></w:r>";
}
// Puts whole paragraphs inside a run of another paragraph. They are body paragraphs with pids of
// their own, numbered after their host, so this fixture shows joins happening at two levels at
// once. The "v" prefix must be declared by the document that uses it.
std::string textBox(const std::string& paras) {
  return "<w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + paras +
         "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
}

// One row of the table. The name is used as the trace message on a failure, so it should say which
// rule the row covers.
struct Case {
  const char* name;
  // Written with the "w" prefix whatever the test runs under; withPrefix converts it when needed.
  std::string in;   // body content
  // Compared exactly, empty leftovers included. A run whose only property was a format change
  // keeps an empty w:rPr, while a paragraph mark's w:rPr that has become empty is removed and
  // leaves an empty w:pPr behind. A new row has to follow these forms.
  std::string out;  // body content after acceptance
  // Counts are part of the contract. A deleted mark counts as ParagraphsMerged when the paragraph
  // is joined, and as a deletion when nothing stands behind it to be joined to and the marker is
  // merely cleared.
  AcceptReport want;
  // Left behind on purpose, so a second acceptance still finds the
  // document structurally revised.
  bool leavesStructural = false;
};

// Builds the table afresh on each call, so tests can walk it without sharing state. To add a rule,
// add a row: the exact comparison under both prefixes, the check that a second acceptance finds
// nothing, and the comparison of HasRevisions with the paragraphs' own answers then apply to it
// without further code.
std::vector<Case> cases() {
  // Elements whose names only begin like tracked ones.
  const std::string lookalikes =
      "<w:tbl><w:tblPr><w:tblBorders><w:insideH w:val=\"single\"/><w:insideV w:val=\"single\"/></w:tblBorders>"
      "</w:tblPr><w:tr><w:tblPrEx><w:tblW w:w=\"0\"/></w:tblPrEx><w:trPr><w:trHeight w:val=\"1\"/></w:trPr><w:tc>"
      "<w:tcPr><w:tcW w:w=\"1\"/><w:vMerge/></w:tcPr><w:p><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
                   "<w:rPr><w:rtl/></w:rPr></w:pPr>" +
          run("a") + "</w:p></w:tc></w:tr></w:tbl>";
  // Counts worth tracing when a row changes. The property-change row expects 8 format changes: one
  // each for numbering, paragraph, table, row, cell and section, and two for runs. The grid row
  // expects 4: the grid, the property exception and two cell merges. In the deleted-row case the
  // deletion nested in that row is not counted, which gives 1, while the inserted row's marker and
  // the inserted run inside it give 2 insertions.
  return {
      {"inserted run unwrapped",
       para("A", run("a") + ins(run("b") + run("c")) + run("d")),
       para("A", run("a") + run("b") + run("c") + run("d")),
       {.Insertions = 1}},
      {"deleted run removed",
       para("A", run("a") + del(delRun("gone") + delRun("too")) + run("d")),
       para("A", run("a") + run("d")),
       {.Deletions = 1}},
      {"insertion holding a deletion",
       para("A", ins(run("kept") + del(delRun("gone")))),
       para("A", run("kept")),
       {.Insertions = 1, .Deletions = 1}},
      {"insertion inside a hyperlink and a content control",
       para("A", "<w:hyperlink r:id=\"rId1\">" + ins(run("link")) + "</w:hyperlink><w:sdt><w:sdtContent>" +
                     del(delRun("x")) + run("y") + "</w:sdtContent></w:sdt>"),
       para("A", "<w:hyperlink r:id=\"rId1\">" + run("link") + "</w:hyperlink><w:sdt><w:sdtContent>" + run("y") +
                     "</w:sdtContent></w:sdt>"),
       {.Insertions = 1, .Deletions = 1}},
      {"empty wrappers",
       para("A", run("a") + "<w:ins" + kStamp + "/><w:del" + kStamp + "/>"),
       para("A", run("a")),
       {.Insertions = 1, .Deletions = 1}},
      {"moved passage",
       para("A", "<w:moveFromRangeStart w:id=\"5\" w:name=\"m\"/><w:moveFrom" + kStamp + ">" + delRun("moved") +
                     "</w:moveFrom><w:moveFromRangeEnd w:id=\"5\"/>" + run("stays")) +
           "<w:moveToRangeStart w:id=\"6\" w:name=\"m\"/>" +
           para("B", "<w:moveTo" + kStamp + ">" + run("moved") + "</w:moveTo>") + "<w:moveToRangeEnd w:id=\"6\"/>",
       para("A", run("stays")) + para("B", run("moved")),
       {.Insertions = 1, .Deletions = 1}},
      {"deleted mark joins two paragraphs",
       para("A", run("one") + "<w:bookmarkStart w:id=\"9\" w:name=\"b\"/> " + run("two"), true) +
           para("B", run("three")),
       "<w:p><w:pPr><w:pStyle w:val=\"B\"/></w:pPr>" + run("one") + "<w:bookmarkStart w:id=\"9\" w:name=\"b\"/> " +
           run("two") + run("three") + "</w:p>",
       {.ParagraphsMerged = 1}},
      {"three paragraphs, two marks deleted",
       para("A", run("1"), true) + para("B", run("2"), true) + para("C", run("3")) + para("D", run("4")),
       para("C", run("1") + run("2") + run("3")) + para("D", run("4")),
       {.ParagraphsMerged = 2}},
      {"wholly deleted paragraph vanishes",
       para("A", del(delRun("all gone")), true) + para("B", run("next")),
       para("B", run("next")),
       {.Deletions = 1, .ParagraphsMerged = 1}},
      {"mark moved away joins too",
       "<w:p><w:pPr><w:rPr><w:moveFrom" + kStamp + "/></w:rPr></w:pPr>" + run("a") + "</w:p>" + para("B", run("b")),
       para("B", run("a") + run("b")),
       {.ParagraphsMerged = 1}},
      {"joined into a paragraph without properties",
       para("A", run("a"), true) + "<w:p>" + run("b") + "</w:p>",
       "<w:p>" + run("a") + run("b") + "</w:p>",
       {.ParagraphsMerged = 1}},
      {"the joined paragraph's properties are dropped, section properties included",
       "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:del" + kStamp +
           "/><w:b/></w:rPr><w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr></w:pPr>" + run("a") + "</w:p>" +
           para("B", run("b")),
       para("B", run("a") + run("b")),
       {.ParagraphsMerged = 1}},
      {"deleted and inserted mark: both markers go with the join",
       "<w:p><w:pPr><w:rPr><w:ins" + kStamp + "/><w:del" + kStamp + "/></w:rPr></w:pPr>" + run("a") + "</w:p>" +
           para("B", run("b")),
       para("B", run("a") + run("b")),
       {.ParagraphsMerged = 1}},
      {"deleted mark before a table is only cleared",
       para("A", run("a"), true) + "<w:tbl><w:tr>" + cell(para("C", run("c"))) + "</w:tr></w:tbl>" +
           para("B", run("b")),
       "<w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr>" + run("a") + "</w:p><w:tbl><w:tr>" + cell(para("C", run("c"))) +
           "</w:tr></w:tbl>" + para("B", run("b")),
       {.Deletions = 1}},
      {"deleted marks in a table cell",
       "<w:tbl><w:tr>" + cell(para("A", run("a"), true) + para("B", run("b"), true)) + "</w:tr></w:tbl>" +
           para("C", run("c")),
       // The last paragraph of the cell has nothing to join: its mark is
       // cleared, the cell's paragraphs never reach outside the cell.
       "<w:tbl><w:tr>" + cell(para("B", run("a") + run("b"))) + "</w:tr></w:tbl>" + para("C", run("c")),
       {.Deletions = 1, .ParagraphsMerged = 1}},
      {"deleted marks in a text box, and the host joined after",
       para("H", run("host") + textBox(para("T1", run("t1"), true) + para("T2", run("t2"))), true) +
           para("N", run("next")),
       para("N", run("host") + textBox(para("T2", run("t1") + run("t2"))) + run("next")),
       {.ParagraphsMerged = 2}},
      {"inserted paragraph mark loses its marker",
       "<w:p><w:pPr><w:rPr><w:ins" + kStamp + "/></w:rPr></w:pPr>" + run("a") + "</w:p>" +
           "<w:p><w:pPr><w:rPr><w:b/><w:ins" + kStamp + "/></w:rPr></w:pPr>" + run("b") + "</w:p>",
       "<w:p><w:pPr/>" + run("a") + "</w:p><w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr>" + run("b") + "</w:p>",
       {.Insertions = 2}},
      {"deleted row removed, inserted row kept",
       "<w:tbl><w:tblPr/><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" + cell(para("A", del(delRun("r1")))) +
           "</w:tr><w:tr><w:trPr><w:ins" + kStamp + "/></w:trPr>" + cell(para("B", ins(run("r2")))) + "</w:tr><w:tr>" +
           cell(para("C", run("r3"))) + "</w:tr></w:tbl>",
       "<w:tbl><w:tblPr/><w:tr><w:trPr/>" + cell(para("B", run("r2"))) + "</w:tr><w:tr>" + cell(para("C", run("r3"))) +
           "</w:tr></w:tbl>",
       // The deleted row's own deletion inside it is not counted: the row
       // goes whole.
       {.Insertions = 2, .Deletions = 1}},
      {"a table whose every row is deleted goes too",
       para("A", run("a")) + "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:trPr><w:del" +
           kStamp + "/></w:trPr>" + cell(para("B", run("b"))) + "</w:tr><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" +
           cell(para("C", run("c"))) + "</w:tr></w:tbl>" + para("D", run("d")),
       para("A", run("a")) + para("D", run("d")),
       {.Deletions = 2}},
      {"property-change records dropped",
       "<w:p><w:pPr><w:pStyle w:val=\"New\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/>"
       "<w:numberingChange" +
           kStamp + " w:original=\"1.\"/></w:numPr><w:pPrChange" + kStamp +
           "><w:pPr><w:pStyle w:val=\"Old\"/></w:pPr></w:pPrChange></w:pPr><w:r><w:rPr><w:b/><w:rPrChange" + kStamp +
           "><w:rPr/></w:rPrChange></w:rPr><w:t>bold</w:t></w:r><w:r><w:rPr><w:rPrChange" + kStamp +
           "><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr><w:t>plain</w:t></w:r></w:p>"
           "<w:tbl><w:tblPr><w:tblW w:w=\"0\"/><w:tblPrChange" +
           kStamp + "><w:tblPr/></w:tblPrChange></w:tblPr><w:tr><w:trPr><w:jc w:val=\"left\"/><w:trPrChange" + kStamp +
           "><w:trPr/></w:trPrChange></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"1\"/><w:tcPrChange" + kStamp +
           "><w:tcPr/></w:tcPrChange></w:tcPr>" + para("C", run("c")) +
           "</w:tc></w:tr></w:tbl><w:sectPr><w:pgSz w:w=\"2\"/><w:sectPrChange" + kStamp +
           "><w:sectPr/></w:sectPrChange></w:sectPr>",
       "<w:p><w:pPr><w:pStyle w:val=\"New\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr>"
       "<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:rPr/><w:t>plain</w:t></w:r></w:p>"
       "<w:tbl><w:tblPr><w:tblW w:w=\"0\"/></w:tblPr><w:tr><w:trPr><w:jc w:val=\"left\"/></w:trPr>"
       "<w:tc><w:tcPr><w:tcW w:w=\"1\"/></w:tcPr>" +
           para("C", run("c")) + "</w:tc></w:tr></w:tbl><w:sectPr><w:pgSz w:w=\"2\"/></w:sectPr>",
       {.FormatChanges = 8}},
      {"mark with a format change and an emptied inner rPr",
       "<w:p><w:pPr><w:rPr><w:rPrChange" + kStamp + "><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr></w:pPr>" + run("a") +
           "</w:p>",
       "<w:p><w:pPr/>" + run("a") + "</w:p>",
       {.FormatChanges = 1}},
      {"inserted cell loses its marker",
       "<w:tbl><w:tr><w:tc><w:tcPr><w:cellIns" + kStamp + "/></w:tcPr>" + para("A", run("a")) +
           "</w:tc></w:tr></w:tbl>",
       "<w:tbl><w:tr><w:tc><w:tcPr/>" + para("A", run("a")) + "</w:tc></w:tr></w:tbl>",
       {.Insertions = 1}},
      {"a deleted cell goes and the cells after it move up",
       "<w:tbl><w:tr><w:tc><w:tcPr><w:cellDel" + kStamp + "/></w:tcPr>" + para("A", run("a")) + "</w:tc>" +
           cell(para("B", run("b"))) + "</w:tr></w:tbl>",
       "<w:tbl><w:tr>" + cell(para("B", run("b"))) + "</w:tr></w:tbl>",
       {.Deletions = 1}},
      {"a row left without cells goes, and a table left without rows",
       "<w:tbl><w:tr><w:tc><w:tcPr><w:cellDel" + kStamp + "/></w:tcPr>" + para("A", bmStart(4, "k") + run("a")) +
           "</w:tc></w:tr><w:tr>" + cell(para("B", run("b"))) + "</w:tr></w:tbl><w:tbl><w:tr><w:tc><w:tcPr><w:cellDel" +
           kStamp + "/></w:tcPr>" + para("C", run("c")) + "</w:tc></w:tr></w:tbl>" + para("D", bmEnd(4) + run("d")),
       "<w:tbl>" + bmStart(4, "k") + "<w:tr>" + cell(para("B", run("b"))) + "</w:tr></w:tbl>" +
           para("D", bmEnd(4) + run("d")),
       {.Deletions = 2}},
      {"grid and property exception changes dropped, tracked merges settled",
       "<w:tbl><w:tblGrid><w:gridCol w:w=\"1\"/><w:tblGridChange w:id=\"3\"><w:tblGrid/></w:tblGridChange>"
       "</w:tblGrid><w:tr><w:tblPrEx><w:jc w:val=\"left\"/><w:tblPrExChange" +
           kStamp + "><w:tblPrEx/></w:tblPrExChange></w:tblPrEx><w:tc><w:tcPr><w:tcW w:w=\"1\"/><w:vAlign "
           "w:val=\"top\"/><w:cellMerge" + kStamp + " w:vMerge=\"rest\"/></w:tcPr>" + para("A", run("a")) +
           "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:cellMerge" + kStamp + " w:vMerge=\"cont\" w:vMergeOrig=\"rest\"/>"
           "</w:tcPr>" + para("B", "") + "</w:tc></w:tr></w:tbl>",
       "<w:tbl><w:tblGrid><w:gridCol w:w=\"1\"/></w:tblGrid><w:tr><w:tblPrEx><w:jc w:val=\"left\"/></w:tblPrEx>"
       "<w:tc><w:tcPr><w:tcW w:w=\"1\"/><w:vMerge w:val=\"restart\"/><w:vAlign w:val=\"top\"/></w:tcPr>" +
           para("A", run("a")) + "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr>" + para("B", "") +
           "</w:tc></w:tr></w:tbl>",
       {.FormatChanges = 4}},
      {"tracked custom XML markup keeps its state, the records go",
       para("A", "<w:customXmlInsRangeStart" + kStamp + "/>" + run("a") + "<w:customXmlInsRangeEnd w:id=\"1\"/>" +
                     "<w:customXmlDelRangeStart" + kStamp + "/>" + run("b") + "<w:customXmlDelRangeEnd w:id=\"1\"/>" +
                     "<w:customXmlMoveToRangeStart" + kStamp + "/><w:customXmlMoveToRangeEnd w:id=\"1\"/>" +
                     "<w:customXmlMoveFromRangeStart" + kStamp + "/><w:customXmlMoveFromRangeEnd w:id=\"1\"/>"),
       para("A", run("a") + run("b")),
       {.Insertions = 2, .Deletions = 2}},
      {"a moved paragraph leaves no paragraph where it stood",
       "<w:moveFromRangeStart w:id=\"10\" w:name=\"move1\"/><w:p><w:pPr><w:pStyle w:val=\"A\"/><w:rPr><w:moveFrom" +
           kStamp + "/></w:rPr></w:pPr><w:moveFrom" + kStamp + ">" + delRun("Moved.") +
           "</w:moveFrom></w:p><w:moveFromRangeEnd w:id=\"10\"/>" + para("B", run("b")) +
           "<w:p><w:pPr><w:pStyle w:val=\"A\"/><w:rPr><w:moveTo" + kStamp +
           "/></w:rPr></w:pPr><w:moveToRangeStart w:id=\"11\" w:name=\"move1\"/><w:moveTo" + kStamp + ">" +
           run("Moved.") + "</w:moveTo><w:moveToRangeEnd w:id=\"11\"/></w:p>" + para("C", run("c")),
       para("B", run("b")) + para("A", run("Moved.")) + para("C", run("c")),
       {.Insertions = 2, .Deletions = 1, .ParagraphsMerged = 1}},
      {"a deleted paragraph before a bookmark's end is joined past it",
       para("A", del(delRun("gone")), true) + bmEnd(4) + "<w:proofErr w:type=\"spellStart\"/>" + para("B", run("b")),
       para("B", bmEnd(4) + "<w:proofErr w:type=\"spellStart\"/>" + run("b")),
       {.Deletions = 1, .ParagraphsMerged = 1}},
      {"both branches of alternate content",
       para("A", "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + ins(run("c")) + "</mc:Choice><mc:Fallback>" +
                     ins(run("f")) + "</mc:Fallback></mc:AlternateContent>"),
       para("A", "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + run("c") + "</mc:Choice><mc:Fallback>" +
                     run("f") + "</mc:Fallback></mc:AlternateContent>"),
       {.Insertions = 2}},
      {"names that only begin like tracked ones stay", lookalikes, lookalikes, {}},
      // Bookmarks and comment ranges outlive the content they stood in.
      {"a bookmark end and a comment range start in a deleted run stay in place",
       para("A", bmStart(7, "fig") + run("a") + del(delRun("gone") + bmEnd(7) + "<w:commentRangeStart w:id=\"3\"/>") +
                     run("d") + "<w:commentRangeEnd w:id=\"3\"/>"),
       para("A", bmStart(7, "fig") + run("a") + bmEnd(7) + "<w:commentRangeStart w:id=\"3\"/>" + run("d") +
                     "<w:commentRangeEnd w:id=\"3\"/>"),
       {.Deletions = 1}},
      {"marks inside a content control inside a deletion",
       para("A", del("<w:sdt><w:sdtContent>" + bmStart(1, "x") + delRun("x") + bmEnd(1) + "</w:sdtContent></w:sdt>")),
       para("A", bmStart(1, "x") + bmEnd(1)),
       {.Deletions = 1}},
      {"a wholly deleted paragraph leaves its bookmark to the next",
       para("A", del(delRun("all gone") + bmEnd(7)), true) + para("B", run("next")),
       para("B", bmEnd(7) + run("next")),
       {.Deletions = 1, .ParagraphsMerged = 1}},
      {"a deleted row leaves its bookmarks between the rows",
       "<w:tbl><w:tblPr/><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" +
           cell(para("A", bmStart(8, "row") + run("r1"))) + "</w:tr><w:tr>" + cell(para("B", run("r2") + bmEnd(8))) +
           "</w:tr></w:tbl>",
       "<w:tbl><w:tblPr/>" + bmStart(8, "row") + "<w:tr>" + cell(para("B", run("r2") + bmEnd(8))) + "</w:tr></w:tbl>",
       {.Deletions = 1}},
      {"a table whose rows are all deleted leaves its bookmarks where it stood",
       para("A", run("a") + bmStart(8, "t")) + "<w:tbl><w:tblPr/><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" +
           cell(para("B", run("b") + bmEnd(8))) + "</w:tr></w:tbl>" + para("D", run("d")),
       para("A", run("a") + bmStart(8, "t")) + bmEnd(8) + para("D", run("d")),
       {.Deletions = 1}},
      {"a moved passage keeps its bookmark at the source, unless it was moved too",
       para("A", "<w:moveFrom" + kStamp + ">" + bmStart(4, "m") + delRun("moved") + bmEnd(4) + bmStart(5, "n") +
                     "</w:moveFrom>" + run("stays") + bmEnd(5)) +
           para("B", "<w:moveTo" + kStamp + ">" + bmStart(4, "m") + run("moved") + bmEnd(4) + "</w:moveTo>"),
       para("A", bmStart(5, "n") + run("stays") + bmEnd(5)) + para("B", bmStart(4, "m") + run("moved") + bmEnd(4)),
       {.Insertions = 1, .Deletions = 1}},
      // A comment keeps its reference where its range marks are kept: in
      // its own run where the content was, or, where no run may stand, in
      // the paragraph beside.
      {"a comment's reference run in a deletion stays in place",
       para("A", cmStart(3) + run("kept") + cmEnd(3) + del(delRun("gone") + cmRef(3)) + run("d")),
       para("A", cmStart(3) + run("kept") + cmEnd(3) + cmRef(3) + run("d")),
       {.Deletions = 1}},
      {"a reference sharing a run with deleted text gets a run of its own",
       para("A", del(cmStart(4) + "<w:r><w:delText>all gone</w:delText>" + cmEnd(4) +
                     "<w:commentReference w:id=\"4\"/></w:r>") + run("d")),
       para("A", cmStart(4) + cmEnd(4) + "<w:r><w:commentReference w:id=\"4\"/></w:r>" + run("d")),
       {.Deletions = 1}},
      {"a comment in a deleted row goes to the next paragraph, a bookmark between the rows",
       "<w:tbl><w:tblPr/><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" +
           cell(para("A", cmStart(5) + bmStart(10, "r") + run("r1") + cmEnd(5) + cmRef(5))) + "</w:tr><w:tr>" +
           cell(para("B", run("r2"))) + "</w:tr></w:tbl>",
       "<w:tbl><w:tblPr/>" + bmStart(10, "r") + "<w:tr>" + cell(para("B", cmStart(5) + cmEnd(5) + cmRef(5) + run("r2"))) +
           "</w:tr></w:tbl>",
       {.Deletions = 1}},
      {"a comment in a table whose rows are all deleted, and one in the last content",
       para("A", run("a")) + "<w:tbl><w:tblPr/><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" +
           cell(para("B", cmStart(6) + run("b") + cmEnd(6) + cmRef(6))) + "</w:tr><w:tr><w:trPr><w:del" + kStamp +
           "/></w:trPr>" + cell(para("C", cmStart(7) + run("c") + cmEnd(7) + cmRef(7))) + "</w:tr></w:tbl>" +
           para("D", run("d")) + "<w:tbl><w:tblPr/><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" +
           cell(para("E", cmStart(8) + run("e") + cmEnd(8) + cmRef(8))) + "</w:tr></w:tbl>",
       para("A", run("a")) + para("D", cmStart(6) + cmEnd(6) + cmRef(6) + cmStart(7) + cmEnd(7) + cmRef(7) +
                                        run("d") + cmStart(8) + cmEnd(8) + cmRef(8)),
       {.Deletions = 3}},
      {"a moved comment keeps one reference, at its destination",
       para("A", "<w:moveFrom" + kStamp + ">" + cmStart(9) + delRun("moved") + cmEnd(9) + cmRef(9) + "</w:moveFrom>" +
                     run("stays")) +
           para("B", "<w:moveTo" + kStamp + ">" + cmStart(9) + run("moved") + cmEnd(9) + cmRef(9) + "</w:moveTo>"),
       para("A", run("stays")) + para("B", cmStart(9) + run("moved") + cmEnd(9) + cmRef(9)),
       {.Insertions = 1, .Deletions = 1}},
      {"no tracked changes",
       para("A", run("a")) + para("B", "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> b </w:t></w:r>"),
       para("A", run("a")) + para("B", "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> b </w:t></w:r>"),
       {}},
  };
}

// The parameter is the prefix that stands for the main namespace, so each instance walks the whole
// table under one prefix.
class AcceptCases : public ::testing::TestWithParam<std::string> {};

// Each case, under the usual prefix and another: the exact XML after
// acceptance, the counts, and a second acceptance that finds nothing.
TEST_P(AcceptCases, BodyAndCounts) {
  const std::string prefix = GetParam();
  // The fixtures also use names under "v", "mc" and "r". Those prefixes stay as written when "w"
  // is replaced, so they are declared the same way in both runs.
  const std::string ns = " xmlns:v=\"urn:v\" xmlns:mc=\"urn:mc\" xmlns:r=\"urn:r\"";
  // The table is a temporary, but the range-based for keeps it alive until the loop ends, so the
  // references to its rows stay valid.
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    auto d = openXml(mainPart(withPrefix(c.in, prefix), prefix, ns));
    // A fatal check ends the whole test, not just this row, so the rows after a document that does
    // not open are not run. The comparisons below are EXPECTs and let the loop go on.
    ASSERT_TRUE(d);
    const AcceptReport got = countsOf(AcceptRevisions(*d));
    // Both sides pass through the same serialiser and carry the same prefix and declarations, so
    // any difference lies in the structure. This also catches content that was kept but stands in
    // the wrong order.
    EXPECT_EQ(serialized(*d), canonical(mainPart(withPrefix(c.out, prefix), prefix, ns)));
    // On a mismatch the message prints the counts as JSON, which is easier to read than a dump of
    // the struct.
    EXPECT_EQ(got, c.want) << base::json::Encode(got.ToJSON()).value();
    // Asks the document itself and not just the XML: the answer must reflect the changed tree,
    // since writers refuse documents that still say they have revisions.
    EXPECT_FALSE(d->HasRevisions());
    EXPECT_EQ(d->HasStructuralRevisions(), c.leavesStructural);

    // Acceptance must be idempotent. The second run has to report nothing and also leave the XML
    // unchanged; the counts alone would miss a run that rearranges nodes without counting
    // anything.
    const std::string once = serialized(*d);
    EXPECT_TRUE(countsOf(AcceptRevisions(*d)).Empty());
    EXPECT_EQ(serialized(*d), once);
  }
}

// Under "x" an implementation that looks for the literal "w:ins" finds nothing, and the rows with
// tracked changes fail.
INSTANTIATE_TEST_SUITE_P(Prefixes, AcceptCases, ::testing::Values("w", "x"));

// The document-wide answer is the paragraphs' answers taken together, and
// a table row or cell tracked as inserted, deleted or merged.
TEST(Accept, DocumentHasRevisionsWhenAParagraphOrATableHas) {
  const std::string ns = " xmlns:v=\"urn:v\" xmlns:mc=\"urn:mc\" xmlns:r=\"urn:r\"";
  // Finds tracked rows and cells straight from the fixture's text, independently of the code under
  // test. The first half skips self-closed elements at the start of w:trPr and then wants ins or
  // del; the second takes the three cell markers. The character after the name must be a space,
  // slash or bracket, so `<w:trPr><w:jc w:val="left"/><w:trPrChange ...` does not match.
  const std::regex table("<w:trPr>(<[^>]*/>)*<w:(ins|del)[ />]|<w:cell(Ins|Del|Merge)[ />]");
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    auto d = openXml(mainPart(c.in, "w", ns));
    ASSERT_TRUE(d);
    // Seeded with the table markers because no paragraph reports a row or a cell. The paragraphs'
    // answers are then added to it, and the result must equal the document's answer in both
    // directions, so a false positive fails as well as a miss.
    bool any = std::regex_search(c.in, table);
    for (const ParagraphXML& p : d->BodyParagraphs()) any = any || p.HasRevisions();
    EXPECT_EQ(d->HasRevisions(), any);
  }
}

// What acceptance takes out of the tree, in the order it does: paragraphs
// are joined innermost first (a text box's before its host's), then one
// walk of the body removes deletions, rows and markers as it meets them.
TEST(Accept, RemovedNodesInOrder) {
  // Before acceptance the paragraphs are A, T1, T2, B, C, D and E with pids 0 to 6: text box
  // paragraphs come right after their host. The fixture combines a join inside a text box, a join
  // of its host, a deletion, a deleted row, an insertion and a moved passage, so the order of
  // these steps can be told from the removed nodes.
  auto d = openXml(mainPart(
      para("A", run("a") + textBox(para("T1", run("t1"), true) + para("T2", run("t2"))) + del(delRun("x")), true) +
          para("B", run("b")) + "<w:tbl><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" + cell(para("C", run("c"))) +
          "</w:tr><w:tr>" + cell(para("D", ins(run("d")))) + "</w:tr></w:tbl>" +
          para("E", "<w:moveFromRangeStart w:id=\"5\" w:name=\"m\"/><w:moveFrom" + kStamp + ">" + delRun("m") +
                        "</w:moveFrom><w:moveFromRangeEnd w:id=\"5\"/>" + run("e")),
      "w", " xmlns:v=\"urn:v\""));
  ASSERT_TRUE(d);
  auto accepted = AcceptRevisions(*d);
  // The three deletions are the w:del around "x", the row of C and the w:moveFrom. The two deleted
  // marks count as joins instead, and the range markers of the move are not counted at all.
  EXPECT_EQ(countsOf(accepted), (AcceptReport{.Insertions = 1, .Deletions = 3, .ParagraphsMerged = 2}));
  // The text box went with the joined paragraph's content, after the
  // paragraph it now stands in; the pid map follows it.
  std::vector<int64_t> pids;
  for (const PidPlace& p : accepted->Pids) pids.push_back(p.Pid);
  // A goes into B, which becomes 0. T1 goes into T2, which becomes 1 because its box now stands in
  // B. C went with its row and gets -1, and D and E move up to 2 and 3.
  EXPECT_EQ(pids, (std::vector<int64_t>{0, 1, 1, 0, -1, 2, 3}));
  xml::Tree& tree = wdoc(*d).doc();
  std::vector<std::string> removed;
  // Holders of removed nodes are siblings at the top of the tree, beside the document's own root,
  // so the loop picks them out with IsHolder. Their children are read in order, and that order is
  // what the expectation below fixes.
  for (pugi::xml_node top = tree.Top().first_child(); top; top = top.next_sibling()) {
    if (!tree.IsHolder(top)) continue;
    for (pugi::xml_node n = top.first_child(); n; n = n.next_sibling()) {
      std::string name = n.name();
      // A removed paragraph keeps its properties, so its style still tells which one it was.
      // Without it, T1 and A would both read as plain "w:p" and a swapped order would go
      // unnoticed.
      if (name == "w:p") name += std::string(" ") + n.child("w:pPr").child("w:pStyle").attribute("w:val").value();
      removed.push_back(name);
    }
  }
  // Each join leaves three nodes: the deletion marker, the w:rPr it emptied, then the paragraph.
  // T1's group comes before A's because inner joins are done first. The rest follows document
  // order in one walk: the w:del around "x", which by then stands in B, the row, the unwrapped
  // w:ins, then the move's start, source and end.
  EXPECT_EQ(removed, (std::vector<std::string>{"w:del", "w:rPr", "w:p T1", "w:del", "w:rPr", "w:p A", "w:del", "w:tr",
                                               "w:ins", "w:moveFromRangeStart", "w:moveFrom", "w:moveFromRangeEnd"}));
  std::vector<std::string> texts;
  for (const ParagraphXML& p : d->BodyParagraphs()) texts.push_back(p.Text());
  // U+FFFC is the object replacement character, which stands for the text box in its host's text.
  // The escape takes exactly four hex digits, so the "b" after it is a letter of its own and not
  // part of the code.
  EXPECT_EQ(texts, (std::vector<std::string>{"a\uFFFCb", "t1t2", "d", "e"}));
}

// Rows and cells are numbered among their parent's children, an empty row
// or cell counted too, and a row inside a content control among its
// table's rows; the index after acceptance numbers them afresh.
TEST(Accept, CellsAreNumberedAfreshAfterAcceptance) {
  // The table starts with a deleted row, so all row numbers shift by one. An empty cell, two rows
  // inside a content control and an empty row follow, each of which must take up a number even
  // though no paragraph stands in the empty ones.
  auto d = openXml(mainPart("<w:tbl><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" + cell(para("G", run("gone"))) +
                            "</w:tr><w:tr><w:tc/>" + cell(para("A", run("a"))) +
                            "</w:tr><w:sdt><w:sdtContent><w:tr>" + cell(para("S", run("s1"))) + "</w:tr><w:tr>" +
                            cell(para("S", run("s2"))) + "</w:tr></w:sdtContent></w:sdt><w:tr/><w:tr>" +
                            cell(para("B", run("b"))) + "</w:tr></w:tbl>" + para("Z", run("after"))));
  ASSERT_TRUE(d);
  // The empty row and the empty cell were there from the start and are left alone. Only the
  // tracked row counts: a row is removed for want of cells when acceptance took its cells away.
  EXPECT_EQ(countsOf(AcceptRevisions(*d)), (AcceptReport{.Deletions = 1}));
  std::vector<std::pair<std::string, std::optional<CellRef>>> got;
  for (const ParagraphXML& p : d->BodyParagraphs()) got.emplace_back(p.Text(), p.Cell);
  // A stands in column 2 of row 1 because the empty cell is column 1, and its row is now the
  // header because the row above it is gone. The content control's rows are 2 and 3, the empty row
  // is 4, so B is in row 5. The last paragraph is outside any table and has no cell.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::optional<CellRef>>>{{"a", CellRef{1, 2, true}},
                                                                              {"s1", CellRef{2, 1, false}},
                                                                              {"s2", CellRef{3, 1, false}},
                                                                              {"b", CellRef{5, 1, false}},
                                                                              {"after", std::nullopt}}));
}

TEST(Accept, OnlyTheMainPrefixIsMatched) {
  // "x" is the main namespace here; "w" names something else entirely.
  auto d =
      openXml(mainPart("<x:p><x:r><x:t>a</x:t></x:r><w:ins w:id=\"1\"><x:r><x:t>b</x:t></x:r></w:ins>"
                       "<x:ins x:id=\"2\"><x:r><x:t>c</x:t></x:r></x:ins></x:p>",
                       "x", " xmlns:w=\"urn:other\""));
  ASSERT_TRUE(d);
  // One insertion and not two: the w:ins here belongs to another namespace although its name is
  // the usual spelling of a tracked insertion.
  EXPECT_EQ(countsOf(AcceptRevisions(*d)), (AcceptReport{.Insertions = 1}));
  // The foreign element has to stay with its content and attributes, while the x:ins beside it is
  // unwrapped. Matching by local name alone would fail here.
  EXPECT_EQ(serialized(*d),
            canonical(mainPart("<x:p><x:r><x:t>a</x:t></x:r><w:ins w:id=\"1\"><x:r><x:t>b</x:t></x:r></w:ins>"
                               "<x:r><x:t>c</x:t></x:r></x:p>",
                               "x", " xmlns:w=\"urn:other\"")));
}

TEST(Accept, ParagraphsAreRenumberedAndOldRecordsStaySafe) {
  // Two joins, one in the body and one in a table cell, plus a deletion in a paragraph that also
  // receives joined content. Five paragraphs become three: A goes into B and C into D, while E is
  // only renumbered.
  auto d = openXml(mainPart(para("A", run("one"), true) + para("B", del(delRun("x")) + run("two")) + "<w:tbl><w:tr>" +
                            cell(para("C", run("c1"), true) + para("D", run("c2"))) + "</w:tr></w:tbl>" +
                            para("E", run("end"))));
  ASSERT_TRUE(d);
  // Copied by value on purpose. Acceptance rebuilds the paragraph index, so a reference would show
  // the new records, and the checks at the end need the old ones.
  const std::vector<ParagraphXML> before = d->BodyParagraphs();
  ASSERT_EQ(before.size(), 5u);

  EXPECT_EQ(countsOf(AcceptRevisions(*d)), (AcceptReport{.Deletions = 1, .ParagraphsMerged = 2}));

  const auto& after = d->BodyParagraphs();
  // Fatal because the loop below indexes lists of three; a different size would read past their
  // end.
  ASSERT_EQ(after.size(), 3u);
  const std::vector<std::string> styles = {"B", "D", "E"};
  const std::vector<std::string> texts = {"onetwo", "c1c2", "end"};
  for (size_t i = 0; i < after.size(); ++i) {
    // Pids have no gaps after acceptance: a paragraph's index equals its position in the list,
    // which lets callers use a pid directly as a subscript.
    EXPECT_EQ(after[i].Index, int64_t(i));
    EXPECT_EQ(after[i].Style, styles[i]);
    EXPECT_EQ(after[i].Text(), texts[i]);
  }
  // The first row is the header, as before. The joined paragraph in the cell still carries its
  // position, which shows that cells are worked out again for the new records and not just for
  // paragraphs that were left alone.
  EXPECT_EQ(after[1].Cell, (CellRef{.Row = 1, .Col = 1, .Header = true}));
  EXPECT_FALSE(after[2].Cell);

  // The joined-away paragraphs are out of the saved tree but their records
  // still point at live nodes that hold just their properties.
  EXPECT_STREQ(before[0].el.name(), "w:p");
  EXPECT_TRUE(before[0].el.child("w:pPr"));
  EXPECT_FALSE(before[0].el.child("w:r"));
  EXPECT_EQ(before[0].Text(), "");
  // B's element is the same node before and after. A join moves content into the later paragraph
  // and creates no new one, so a record held from before still leads to the surviving paragraph
  // even though its pid changed from 1 to 0.
  EXPECT_EQ(before[1].el, after[0].el);
}

TEST(Accept, NoTrackedChangesLeavesEverythingAsItWas) {
  const std::string xml = mainPart(para("A", run("a")) + "<w:tbl><w:tr>" + cell(para("B", run("b"))) +
                                   "</w:tr></w:tbl><w:sectPr><w:pgSz w:w=\"2\"/></w:sectPr>");
  auto d = openXml(xml);
  ASSERT_TRUE(d);
  const std::vector<ParagraphXML> before = d->BodyParagraphs();
  const AcceptReport r = countsOf(AcceptRevisions(*d));
  EXPECT_TRUE(r.Empty());
  EXPECT_EQ(serialized(*d), canonical(xml));
  ASSERT_EQ(d->BodyParagraphs().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    // Compares the nodes themselves. Equal XML alone would also pass if the tree had been rebuilt,
    // and records fetched earlier would then point at nodes that no longer belong to the document.
    EXPECT_EQ(d->BodyParagraphs()[i].el, before[i].el);
    EXPECT_EQ(d->BodyParagraphs()[i].Index, before[i].Index);
  }
}

TEST(Accept, ReportEmptyAndJSON) {
  EXPECT_TRUE(AcceptReport{}.Empty());
  // One report for each count, with just that count set. A count left out of Empty's condition
  // would make its report look empty and fail here.
  for (AcceptReport r : {AcceptReport{.Insertions = 1}, AcceptReport{.Deletions = 1},
                         AcceptReport{.ParagraphsMerged = 1}, AcceptReport{.FormatChanges = 1}}) {
    EXPECT_FALSE(r.Empty());
  }
  const AcceptReport r{.Insertions = 3, .Deletions = 0, .ParagraphsMerged = 2, .FormatChanges = 7};
  // Fixes the order of the members, the two-space indent and the closing newline. The zero for
  // deletions must still be written, since readers of the JSON may rely on all four members being
  // present.
  EXPECT_EQ(base::json::Encode(r.ToJSON()).value(),
            "{\n  \"insertions\": 3,\n  \"deletions\": 0,\n  \"paragraphsMerged\": 2,\n  \"formatChanges\": 7\n}\n");
}

TEST(Accept, DeepDocumentsNeedNoDeepRecursion) {
  // Insertions nested thousands deep, and a deleted mark at the bottom of
  // thousands of content controls: both walks go all the way down.
  constexpr int kDepth = 4900;  // two elements a level, below the reader's limit
  std::string nestedIns, close;
  // The comma joins both appends into one loop body, so there are as many closing tags as opening
  // ones.
  for (int i = 0; i < kDepth; ++i) nestedIns += "<w:ins w:id=\"1\">", close += "</w:ins>";
  std::string sdtOpen, sdtClose;
  // Each level adds two elements, so 4,890 levels nest 9,780 deep, about twice the depth of the
  // insertions. The deleted mark and the paragraph it joins stand at the very bottom, so finding
  // them takes the full descent.
  for (int i = 0; i < kDepth - 10; ++i) sdtOpen += "<w:sdt><w:sdtContent>", sdtClose += "</w:sdtContent></w:sdt>";
  auto d = openXml(mainPart(para("A", nestedIns + run("deep") + close) + sdtOpen + para("B", run("b"), true) +
                            para("C", run("c")) + sdtClose));
  ASSERT_TRUE(d);
  // The nesting is counted level by level, giving 4,900 insertions. The joined mark is not a
  // deletion, so no other count is expected.
  EXPECT_EQ(countsOf(AcceptRevisions(*d)), (AcceptReport{.Insertions = kDepth, .ParagraphsMerged = 1}));
  // The insertions disappear entirely and leave one run, while the content controls remain at full
  // depth because they are not tracked changes.
  EXPECT_EQ(serialized(*d),
            canonical(mainPart(para("A", run("deep")) + sdtOpen + para("C", run("b") + run("c")) + sdtClose)));
  ASSERT_EQ(d->BodyParagraphs().size(), 2u);
  EXPECT_EQ(d->BodyParagraphs()[1].Text(), "bc");
}

// What acceptance leaves of bookmarks in removed content (between rows, at
// the body's level, beside a removed deletion) opens in real readers, and
// a cross-reference still finds its bookmark.
TEST(Accept, KeptBookmarksReadInRealReaders) {
  // Leading and trailing blanks in w:t may be dropped by readers unless xml:space="preserve" is
  // set. The sentences below are split across runs at such blanks, so the words would run together
  // without it.
  auto spaced = [](const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; };
  // Three bookmarks, each with one end in removed content. Bookmark 7 ends in a deleted run and is
  // the target of the link, 8 starts in a deleted row and ends in the next one, and 9 ends in a
  // table that disappears entirely. Each tests another place where the rescued mark has to stand.
  auto d = testdoc::OpenBody(
      para("A", spaced("See ") + "<w:hyperlink w:anchor=\"fig\">" + run("the figure") + "</w:hyperlink>" + run(".")) +
      para("B", bmStart(7, "fig") + run("Figure") + del(delRun(" one") + bmEnd(7)) + spaced(" shows it.")) +
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:trPr><w:del" + kStamp +
      "/></w:trPr>" + cell(para("C", bmStart(8, "row") + run("gone"))) + "</w:tr><w:tr>" +
      cell(para("D", run("kept") + bmEnd(8))) + "</w:tr></w:tbl>" + para("E", run("Between") + bmStart(9, "t")) +
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:trPr><w:del" + kStamp +
      "/></w:trPr>" + cell(para("F", run("all gone") + bmEnd(9))) + "</w:tr></w:tbl>" + para("G", run("End.")));
  ASSERT_TRUE(d);
  // Called for its check that the acceptance succeeded; the counts themselves are not of interest
  // here.
  countsOf(AcceptRevisions(*d));
  const std::string xml = serialized(*d);
  // The surviving marks are looked up first, in memory, so that a lost mark is reported as such
  // and not as a reader's odd output.
  for (const std::string& mark : {bmEnd(7), bmStart(8, "row"), bmEnd(9)}) {
    EXPECT_NE(xml.find(mark), std::string::npos) << mark << " " << xml;
  }
  const std::string dir = testdoc::TempPath("accept_real");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/accepted.docx";
  ASSERT_FALSE(d->Save(path));
  const testdoc::ClientTexts t = testdoc::ReadWithClients(path, dir);
  for (const std::optional<std::string>& text : {t.pandoc, t.office}) {
    // A reader that gave no text is skipped, so the test also runs on machines where one of the
    // tools is not installed.
    if (!text) continue;
    // "Figure shows it." checks more than the kept words: the deleted " one" stood between them,
    // so the piece is found only if that text is gone and the blank before "shows" survived.
    for (const char* want : {"See the figure.", "Figure shows it.", "kept", "Between", "End."}) {
      EXPECT_NE(text->find(want), std::string::npos) << want << ": " << *text;
    }
    EXPECT_EQ(text->find("gone"), std::string::npos) << *text;
  }
  if (testdoc::HaveTool("pandoc")) {
    std::string html;
    ASSERT_TRUE(testdoc::RunTool("pandoc -t html " + path + " 2>&1", html)) << html;
    // The link and its target are checked apart. An href without a matching id would mean that the
    // bookmark was lost and the cross-reference leads nowhere.
    EXPECT_NE(html.find("href=\"#fig\""), std::string::npos) << html;
    EXPECT_NE(html.find("id=\"fig\""), std::string::npos) << html;
  }
}

// A comment whose reference run went with deleted text, and one wholly in
// a deleted row, stay whole after acceptance: pandoc reads the accepted
// text either way it treats changes, and LibreOffice shows both comments.
TEST(Accept, KeptCommentsReadInRealReaders) {
  const std::vector<testdoc::Part> parts = testdoc::CommentParts(
      "<w:comment w:id=\"1\" w:author=\"Ed\" w:date=\"2024-01-02T03:04:05Z\"><w:p><w:r><w:t>Why this?</w:t>"
      "</w:r></w:p></w:comment><w:comment w:id=\"2\" w:author=\"Ed\" w:date=\"2024-01-02T03:04:05Z\"><w:p><w:r>"
      "<w:t>Row note.</w:t></w:r></w:p></w:comment>");
  auto spaced = [](const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; };
  // Comment 1 keeps both range marks and has its reference inside a deletion; comment 2 lies
  // wholly in a deleted row. The first reference should stay where it was, the second comment's
  // pieces should move into the next row's paragraph.
  auto d = testdoc::OpenBody(
      para("A", spaced("Keep ") + cmStart(1) + run("this") + cmEnd(1) +
                    del("<w:r><w:delText xml:space=\"preserve\"> and that</w:delText></w:r>" + cmRef(1)) +
                    spaced(" here.")) +
          "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:trPr><w:del" + kStamp +
          "/></w:trPr>" + cell(para("B", cmStart(2) + run("gone") + cmEnd(2) + cmRef(2))) + "</w:tr><w:tr>" +
          cell(para("C", run("Kept row"))) + "</w:tr></w:tbl>" + para("D", run("End.")),
      parts);
  ASSERT_TRUE(d);
  countsOf(AcceptRevisions(*d));
  const std::string xml = serialized(*d);
  // The comments part still lists both comments, so each needs its reference in the body or it
  // would have no place in the text.
  for (int id : {1, 2}) {
    EXPECT_NE(xml.find("<w:commentReference w:id=\"" + std::to_string(id) + "\"/>"), std::string::npos) << xml;
  }
  const std::string dir = testdoc::TempPath("accept_comments_real");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/accepted.docx";
  ASSERT_FALSE(d->Save(path));
  if (testdoc::HaveTool("pandoc")) {
    // With no tracked change left, accepting and rejecting must give the same text. If a deletion
    // had been missed, "reject" would bring back "that" or "gone".
    for (const char* mode : {"accept", "reject"}) {
      std::string out;
      ASSERT_TRUE(testdoc::RunTool(std::string("pandoc --track-changes=") + mode + " -t plain --wrap=none " + path +
                                       " 2>&1",
                                   out))
          << out;
      for (const char* want : {"Keep this here.", "Kept row", "End."}) {
        EXPECT_NE(out.find(want), std::string::npos) << mode << " " << want << ": " << out;
      }
      EXPECT_EQ(out.find("that"), std::string::npos) << mode << ": " << out;
      EXPECT_EQ(out.find("gone"), std::string::npos) << mode << ": " << out;
    }
    std::string all;
    // Asks pandoc for comments as well as changes, which the plain-text runs above do not show, so
    // the comments' own words can be looked for.
    ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=all -t markdown --wrap=none " + path + " 2>&1", all)) << all;
    EXPECT_NE(all.find("Why this?"), std::string::npos) << all;
    EXPECT_NE(all.find("Row note."), std::string::npos) << all;
  }
  if (testdoc::HaveTool("soffice")) {
    std::string out;
    // Flat ODT is a single uncompressed XML file, so the comments can be searched for as text
    // without unpacking anything.
    ASSERT_TRUE(testdoc::OfficeConvert(path, "fodt", dir, dir, out)) << out;
    auto fodt = base::ReadFile(dir + "/accepted.fodt");
    ASSERT_TRUE(fodt.ok()) << "LibreOffice wrote nothing: " << out;
    // Each comment LibreOffice shows, by its text.
    std::vector<std::string> notes;
    // The blank after the name is part of the pattern: it keeps `<office:annotation-end` from
    // being counted as a comment of its own. Each search starts one character further on, so the
    // loop moves past the match it has just handled.
    for (size_t at = fodt->find("<office:annotation "); at != std::string::npos;
         at = fodt->find("<office:annotation ", at + 1)) {
      const size_t close = fodt->find("</office:annotation>", at);
      ASSERT_NE(close, std::string::npos);
      const std::string note = fodt->substr(at, close - at);
      // Records the known text and not the whole annotation, which also holds the author and date
      // in LibreOffice's markup.
      for (const char* text : {"Why this?", "Row note."}) {
        if (note.find(text) != std::string::npos) notes.push_back(text);
      }
    }
    // An exact list, so a comment shown twice or in the wrong order fails as well as a missing
    // one.
    EXPECT_EQ(notes, (std::vector<std::string>{"Why this?", "Row note."})) << *fodt;
  }
}

TEST(Accept, RealDocumentReadsAsItsTextViewsSaid) {
  // The text view reads every paragraph with its tracked changes accepted,
  // so accepting them for real must not change what any paragraph says.
  auto bytes = base::ReadFile("testdata/lo-revisions.docx");
  ASSERT_TRUE(bytes.ok()) << bytes.error().message();
  auto d = openBytes(*bytes, "lo-revisions.docx");
  ASSERT_TRUE(d.ok()) << d.error().message();
  Document& doc = **d;
  ASSERT_TRUE(doc.HasRevisions());
  std::vector<std::string> before;
  // Texts are taken as strings before acceptance, because the same records would read a changed
  // tree afterwards.
  for (const auto& p : doc.BodyParagraphs()) before.push_back(p.Text());

  auto accepted = AcceptRevisions(doc);
  ASSERT_TRUE(accepted.ok()) << accepted.error().message();
  const AcceptReport& r = *accepted;
  EXPECT_GT(r.Insertions, 0);
  EXPECT_GT(r.Deletions, 0);
  EXPECT_FALSE(doc.HasRevisions());
  EXPECT_FALSE(doc.HasStructuralRevisions());
  std::vector<std::string> after;
  for (const auto& p : doc.BodyParagraphs()) after.push_back(p.Text());
  // Without joins the paragraphs are expected to line up one to one, so the lists can be compared
  // whole. With joins, the pid map below has to say where each text went.
  if (r.ParagraphsMerged == 0) {
    EXPECT_EQ(after, before);
  }
  // Each paragraph's text is where the pid map puts it.
  ASSERT_EQ(r.Pids.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const PidPlace& at = r.Pids[i];
    // Pid -1 marks a paragraph that was removed with its row or cell; it has no text to compare
    // and must not be used as a subscript.
    if (at.Pid < 0) continue;
    ASSERT_LT(at.Pid, int64_t(after.size()));
    if (!at.Joined) {
      EXPECT_EQ(after[at.Pid], before[i]) << i;
      continue;
    }
    EXPECT_EQ(at.Text, before[i]) << i;
    // Within counts code points, while the text is UTF-8 bytes. Decoding first keeps the cut right
    // where a character takes more than one byte; taking substr of the encoded string would go
    // wrong from the first such character on.
    const std::u32string view = base::utf8::Decode(after[at.Pid]);
    EXPECT_EQ(base::utf8::Encode(view.substr(at.Within.Start, at.Within.Len())), before[i]) << i;
  }
  EXPECT_TRUE(countsOf(AcceptRevisions(doc)).Empty());
}

// The pid map: where each paragraph of the document as it was stands in
// the accepted one, and for a joined paragraph, where its text lies in
// the merged one.
TEST(Accept, PidMapSaysWhereEveryParagraphWent) {
  // Covers each kind of entry: untouched paragraphs, a pair joined with a blank at the junction, a
  // chain of three with an empty one in the middle, one lost with its row, and paragraphs that
  // only move up.
  auto d = openXml(mainPart(
      para("A", run("Intro.")) + para("B", "<w:r><w:t xml:space=\"preserve\">Use the tool here. </w:t></w:r>", true) +
      para("C", run("Use the tool there.")) + para("D", run("one"), true) + para("E", "", true) +
      para("F", run("three")) + "<w:tbl><w:tr><w:trPr><w:del" + kStamp + "/></w:trPr>" +
      cell(para("G", run("gone"))) + "</w:tr><w:tr>" + cell(para("H", run("kept"))) + "</w:tr></w:tbl>" +
      para("I", run("End."))));
  ASSERT_TRUE(d);
  auto r = AcceptRevisions(*d);
  ASSERT_TRUE(r.ok());
  std::vector<std::string> texts;
  for (const ParagraphXML& p : d->BodyParagraphs()) texts.push_back(p.Text());
  // The blank at the end of B is dropped from B's own text view but separates the sentences in the
  // joined one. D and F had none, so "one" and "three" meet directly.
  EXPECT_EQ(texts, (std::vector<std::string>{"Intro.", "Use the tool here. Use the tool there.", "onethree", "kept",
                                             "End."}));
  // In the first join, B's 18 code points fill 0 to 18. The blank at position 18 belongs to
  // neither part, so C starts at 19 and ends at 19 + 19 = 38. In the chain, "one" is 0 to 3, the
  // empty paragraph is the empty span 3 to 3, and "three" is 3 to 8. Own is true just for C and F,
  // whose elements survived the joins.
  const std::vector<PidPlace> want = {
      {.Pid = 0},
      {.Pid = 1, .Own = false, .Joined = true, .Within = {0, 18}, .Text = "Use the tool here."},
      {.Pid = 1, .Joined = true, .Within = {19, 38}, .Text = "Use the tool there."},
      {.Pid = 2, .Own = false, .Joined = true, .Within = {0, 3}, .Text = "one"},
      {.Pid = 2, .Own = false, .Joined = true, .Within = {3, 3}, .Text = ""},
      {.Pid = 2, .Joined = true, .Within = {3, 8}, .Text = "three"},
      {.Pid = -1},  // its row was deleted
      {.Pid = 3},
      {.Pid = 4},
  };
  EXPECT_EQ(r->Pids, want);
  // The markers that told the parts apart are gone.
  EXPECT_EQ(serialized(*d).find("<!--"), std::string::npos) << serialized(*d);
}

// Headers, footers, notes and comments are accepted too, each counted;
// a part without tracked changes is left as stored, and one that cannot
// be read fails the acceptance before anything changes.
TEST(Accept, EveryPartThatHoldsTrackedChanges) {
  const std::string w = "xmlns:w=\"" + std::string(xml::kMainNamespace) + "\"";
  std::vector<testdoc::Part> parts = testdoc::RelatedParts(
      "footer", "<w:ftr " + w + "><w:p>" + run("Page ") + ins(run("one")) + del(delRun("two")) + "</w:p></w:ftr>");
  // A second story, related beside the footer.
  parts[1].data.replace(parts[1].data.find("</Relationships>"), 0,
                        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/footnotes\" Target=\"footnotes.xml\"/>"
                        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/comments\" Target=\"comments.xml\"/>");
  // The note holds a deleted mark, so joins have to work outside the body too. These paragraphs
  // have no pids, and the result is therefore checked in the part's XML.
  parts.push_back({"word/footnotes.xml", testdoc::kDecl + "<w:footnotes " + w + "><w:footnote w:id=\"1\">" +
                                             para("N", run("a"), true) + para("N", run("b")) +
                                             "</w:footnote></w:footnotes>"});
  const std::string comments = testdoc::kDecl + "<w:comments " + w + "><w:comment w:id=\"5\"><w:p>" +
                               run("Nothing pending.") + "</w:p></w:comment></w:comments>";
  parts.push_back({"word/comments.xml", comments});
  auto d = testdoc::OpenBody(para("P", ins(run("body"))), parts);
  ASSERT_TRUE(d);
  auto r = AcceptRevisions(*d);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // The totals are sums over the parts: one insertion in the body and one in the footer, one
  // deletion in the footer, one join in the footnotes.
  EXPECT_EQ(countsOf(r), (AcceptReport{.Insertions = 2, .Deletions = 1, .ParagraphsMerged = 1}));
  // The main part comes first, then the others as the relationships name them. The comments part
  // was reached but held nothing pending, so it has no entry.
  EXPECT_EQ(r->Parts, (std::vector<PartAccepted>{{"word/document.xml", true, 1, 0, 0, 0},
                                                 {"word/footer.xml", false, 1, 1, 0, 0},
                                                 {"word/footnotes.xml", false, 0, 0, 1, 0}}));
  const std::string footer = testdoc::PartXML(*d, "word/footer.xml").value_or("");
  EXPECT_NE(footer.find("one"), std::string::npos) << footer;
  // Looking for "w:del" also catches a leftover w:delText, since the longer name begins with it.
  for (const char* gone : {"w:ins", "w:del", "two"}) EXPECT_EQ(footer.find(gone), std::string::npos) << footer;
  const std::string notes = testdoc::PartXML(*d, "word/footnotes.xml").value_or("");
  // Both runs directly next to each other show that the two paragraphs of the note became one,
  // with the first one's content in front.
  EXPECT_NE(notes.find("<w:t>a</w:t></w:r><w:r><w:t>b</w:t>"), std::string::npos) << notes;
  // No tree is held for the comments part after acceptance, which is how a part without tracked
  // changes stays exactly as it was stored.
  EXPECT_FALSE(testdoc::HasPartTree(*d, "word/comments.xml"));
  EXPECT_TRUE(countsOf(AcceptRevisions(*d)).Empty());

  // A part that does not parse: the acceptance fails, the body untouched.
  parts[2].data = testdoc::kDecl + "<w:ftr " + w + "><w:p>" + ins(run("x")) + "</w:ftr>";
  d = testdoc::OpenBody(para("P", ins(run("body"))), parts);
  ASSERT_TRUE(d);
  auto bad = AcceptRevisions(*d);
  ASSERT_FALSE(bad.ok());
  // The message has to name the part, or a user with several headers and footers could not tell
  // which one is damaged.
  EXPECT_NE(bad.error().message().find("word/footer.xml"), std::string::npos) << bad.error().message();
  // The insertion in the body is still pending, so the other parts are read before the main one is
  // changed. Accepting first and reading later would leave a half-accepted document.
  EXPECT_TRUE(d->HasRevisions());
}

// Every tracked state the Word layer knows, in the body and in a header, a
// footnote and a comment: once accepted and saved, no part of the package
// holds a revision element, and real readers read the text Word's Accept
// All leaves, whether they take changes as accepted or rejected.
TEST(Accept, NoRevisionElementIsLeftInAnyPart) {
  const std::string w = "xmlns:w=\"" + kMainNs + "\"";
  // Ends in a slash so that the relationship types can be built by appending a name. The namespace
  // itself has none, so the last character is cut off where the root element is written.
  const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string ct = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  const std::string stamp = kStamp;
  // The inserted-mark counterpart of kMarkDeleted. It belongs inside a paragraph's properties,
  // where acceptance removes the marker and keeps the paragraph.
  const std::string mark = "<w:rPr><w:ins" + stamp + "/></w:rPr>";
  // Text that must survive and text that must go use different words throughout: what is removed
  // contains "gone", "old" or "cut", except for the move source, which repeats "Moved." to show
  // that a passage is read just once. Keep to these words when adding a tracked form, because the
  // checks at the end search for them.
  const std::string body =
      // An inserted mark, an insertion, a deletion, a run's and a
      // paragraph's format change, a numbering change.
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"0\"/><w:numberingChange" + stamp +
      " w:original=\"\"/></w:numPr>" + mark + "<w:pPrChange" + stamp + "><w:pPr/></w:pPrChange></w:pPr>" +
      ins("<w:r><w:t xml:space=\"preserve\">Kept </w:t></w:r>") + del(delRun("gone ")) + "<w:r><w:rPr><w:b/><w:rPrChange" + stamp +
      "><w:rPr/></w:rPrChange></w:rPr><w:t>first.</w:t></w:r></w:p>"
      // A moved paragraph, its source and destination.
      "<w:moveFromRangeStart w:id=\"20\" w:name=\"move1\" w:author=\"A\"/><w:p><w:pPr><w:rPr><w:moveFrom" + stamp +
      "/></w:rPr></w:pPr><w:moveFrom" + stamp + ">" + delRun("Moved.") +
      "</w:moveFrom></w:p><w:moveFromRangeEnd w:id=\"20\"/>" + "<w:p>" + run("Second.") + "</w:p>" +
      "<w:p><w:pPr><w:rPr><w:moveTo" + stamp + "/></w:rPr></w:pPr><w:moveToRangeStart w:id=\"21\" w:name=\"move1\" "
      "w:author=\"A\"/><w:moveTo" + stamp + ">" + run("Moved.") + "</w:moveTo><w:moveToRangeEnd w:id=\"21\"/></w:p>"
      // Custom XML markup tracked.
      "<w:p><w:customXmlInsRangeStart" + stamp + "/>" + run("Third.") + "<w:customXmlInsRangeEnd w:id=\"1\"/>"
      "<w:customXmlDelRangeStart" + stamp + "/><w:customXmlDelRangeEnd w:id=\"1\"/><w:customXmlMoveFromRangeStart" +
      stamp + "/><w:customXmlMoveFromRangeEnd w:id=\"1\"/><w:customXmlMoveToRangeStart" + stamp +
      "/><w:customXmlMoveToRangeEnd w:id=\"1\"/></w:p>"
      // A table: its properties, grid, row, property exception and cells
      // changed; an inserted row, a deleted row, inserted, deleted and
      // merged cells.
      "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblPrChange" + stamp +
      "><w:tblPr/></w:tblPrChange></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
      "<w:tblGridChange w:id=\"30\"><w:tblGrid/></w:tblGridChange></w:tblGrid>"
      "<w:tr><w:tblPrEx><w:jc w:val=\"left\"/><w:tblPrExChange" + stamp + "><w:tblPrEx/></w:tblPrExChange>"
      "</w:tblPrEx><w:trPr><w:trPrChange" + stamp + "><w:trPr/></w:trPrChange><w:ins" + stamp + "/></w:trPr>"
      "<w:tc><w:tcPr><w:tcW w:w=\"3000\"/><w:cellIns" + stamp + "/><w:tcPrChange" + stamp +
      "><w:tcPr/></w:tcPrChange></w:tcPr><w:p>" + run("Cell one.") + "</w:p></w:tc>"
      "<w:tc><w:tcPr><w:tcW w:w=\"3000\"/><w:cellDel" + stamp + "/></w:tcPr><w:p>" + run("Cell gone.") +
      "</w:p></w:tc>" + cell("<w:p>" + run("Cell two.") + "</w:p>") + "</w:tr>"
      "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"3000\"/><w:cellMerge" + stamp + " w:vMerge=\"rest\"/></w:tcPr><w:p>" +
      run("Cell three.") + "</w:p></w:tc>" + cell("<w:p>" + run("Cell four.") + "</w:p>") + "</w:tr>"
      "<w:tr><w:trPr><w:del" + stamp + "/></w:trPr>" + cell("<w:p>" + run("Row gone.") + "</w:p>") +
      cell("<w:p/>") + "</w:tr></w:tbl>"
      // A deleted mark joins two paragraphs; the section's change.
      "<w:p><w:pPr>" + kMarkDeleted + "</w:pPr><w:r><w:t xml:space=\"preserve\">Last </w:t></w:r></w:p><w:p>" +
      run("words.") +
      "<w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
      "<w:sectPrChange" + stamp + "><w:sectPr/></w:sectPrChange></w:sectPr>";
  // The relationships are what leads acceptance from the main part to the header, the notes and
  // the comments. A part that is packed but not related would not be reached this way, so a new
  // story needs an entry there as well as a content type.
  const std::vector<testdoc::Part> parts = {
      {"[Content_Types].xml",
       testdoc::kDecl +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"" + ct + "document.main+xml\"/>"
           "<Override PartName=\"/word/header1.xml\" ContentType=\"" + ct + "header+xml\"/>"
           "<Override PartName=\"/word/footnotes.xml\" ContentType=\"" + ct + "footnotes+xml\"/>"
           "<Override PartName=\"/word/comments.xml\" ContentType=\"" + ct + "comments+xml\"/></Types>"},
      {"word/_rels/document.xml.rels",
       testdoc::kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rIdH\" Type=\"" + r + "header\" Target=\"header1.xml\"/>"
                        "<Relationship Id=\"rIdF\" Type=\"" + r + "footnotes\" Target=\"footnotes.xml\"/>"
                        "<Relationship Id=\"rIdC\" Type=\"" + r + "comments\" Target=\"comments.xml\"/>"
                        "</Relationships>"},
      {"word/header1.xml",
       testdoc::kDecl + "<w:hdr " + w + "><w:p>" + run("Header ") + ins(run("new")) + del(delRun("old")) +
           "</w:p><w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
           cell("<w:p>" + run("Head cell.") + "</w:p>") + "<w:tc><w:tcPr><w:cellDel" + stamp + "/></w:tcPr><w:p>" +
           run("Head gone.") + "</w:p></w:tc></w:tr></w:tbl><w:p/></w:hdr>"},
      {"word/footnotes.xml",
       testdoc::kDecl + "<w:footnotes " + w +
           "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
           "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r>"
           "</w:p></w:footnote><w:footnote w:id=\"1\"><w:p><w:pPr>" + kMarkDeleted + "</w:pPr>"
           "<w:r><w:footnoteRef/></w:r>" + run(" Note ") + del(delRun("cut ")) + "</w:p><w:p>" +
           ins(run("text.")) + "</w:p></w:footnote></w:footnotes>"},
      {"word/comments.xml", testdoc::kDecl + "<w:comments " + w + "><w:comment w:id=\"50\" w:author=\"B\"><w:p>" +
                                run("A comment ") + ins(run("added.")) + "</w:p></w:comment></w:comments>"},
  };
  const std::string main =
      testdoc::kDecl + "<w:document " + w + " xmlns:r=\"" + r.substr(0, r.size() - 1) + "\"><w:body>" + body +
      "</w:body></w:document>";
  auto d = openBytes(testdoc::Package(main, parts), "in.docx");
  ASSERT_TRUE(d.ok()) << d.error().message();
  auto accepted = AcceptRevisions(**d);
  ASSERT_TRUE(accepted.ok()) << accepted.error().message();
  const std::string path = testdoc::TempPath("docx_accept_every_revision.docx");
  // From here on the test works with the saved file, so changes that were made in memory but not
  // written to their part are caught.
  ASSERT_TRUE((*d)->Save(path).ok());

  // Local names without a prefix, so an element is found whichever prefix its part uses. The list
  // includes the text form delText and both ends of each range, as a single leftover end would
  // also be a revision element.
  const std::set<std::string> revisions = {
      "cellDel", "cellIns", "cellMerge", "customXmlDelRangeEnd", "customXmlDelRangeStart", "customXmlInsRangeEnd",
      "customXmlInsRangeStart", "customXmlMoveFromRangeEnd", "customXmlMoveFromRangeStart",
      "customXmlMoveToRangeEnd", "customXmlMoveToRangeStart", "del", "delText", "ins", "moveFrom",
      "moveFromRangeEnd", "moveFromRangeStart", "moveTo", "moveToRangeEnd", "moveToRangeStart", "numberingChange",
      "pPrChange", "rPrChange", "sectPrChange", "tblGridChange", "tblPrChange", "tblPrExChange", "tcPrChange",
      "trPrChange"};
  auto saved = base::ReadFile(path);
  ASSERT_TRUE(saved.ok());
  auto dir = zip::ReadDirectory(*saved);
  ASSERT_TRUE(dir.ok()) << dir.error().message();
  size_t partsRead = 0;
  for (const zip::Entry& e : *dir) {
    // Relationship parts end in ".rels" and are passed over; they hold no document content. The
    // content types part ends in ".xml" and is read along with the others.
    if (!e.header.name.ends_with(".xml")) continue;
    auto data = zip::Extract(*saved, e);
    ASSERT_TRUE(data.ok()) << e.header.name;
    auto tree = xml::Parse(*data);
    ASSERT_TRUE(tree.ok()) << e.header.name;
    ++partsRead;
    // Steps through the tree in a loop bounded by the root, without recursion. Text nodes have no
    // name to compare and are skipped.
    for (pugi::xml_node n = tree->Root(); n; n = xml::Next(n, tree->Root())) {
      if (n.type() != pugi::node_element) continue;
      EXPECT_FALSE(revisions.count(std::string(xml::LocalName(n)))) << e.header.name << ": " << n.name();
    }
  }
  // Guards the loop above: if the saved package lacked a part, or none matched the suffix, the
  // search would find no revision element and pass without having looked.
  EXPECT_EQ(partsRead, 5u);  // the types, the document, the header, the notes and the comments
  // Opening the saved bytes again checks that the result is a readable document, and that its
  // revision flags come from what was written and not from state kept in the first object.
  auto again = openBytes(*saved, "out.docx");
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE((*again)->HasRevisions());
  EXPECT_FALSE((*again)->HasStructuralRevisions());
  std::vector<std::string> texts;
  for (const ParagraphXML& p : (*again)->BodyParagraphs()) texts.push_back(p.Text());
  // "Moved." stands after "Second.", at its destination, and its source leaves no empty paragraph
  // behind. The deleted cell and row are missing from the list, and "Last words." comes from two
  // joined paragraphs.
  EXPECT_EQ(texts, (std::vector<std::string>{"Kept first.", "Second.", "Moved.", "Third.", "Cell one.", "Cell two.",
                                             "Cell three.", "Cell four.", "Last words."}));

  // What every reader shows, and what none may.
  const std::vector<std::string> shown = {"Kept first.", "Second.", "Moved.", "Third.", "Cell one.", "Cell two.",
                                          "Cell three.", "Cell four.", "Last words.", "Header new", "Head cell.",
                                          "Note text."};
  const std::vector<std::string> gone = {"gone", "old", "cut"};
  // One check for all readers, with the reader's name in each message so that a failure shows who
  // read it differently.
  auto check = [&](const std::string& reader, const std::string& text) {
    for (const std::string& piece : shown) EXPECT_NE(text.find(piece), std::string::npos) << reader << ": " << piece;
    for (const std::string& piece : gone) EXPECT_EQ(text.find(piece), std::string::npos) << reader << ": " << piece;
    // Moved once, read once.
    EXPECT_EQ(text.find("Moved."), text.rfind("Moved.")) << reader << ": " << text;
  };
  if (testdoc::HaveTool("pandoc")) {
    // Both modes must print the same text, since a saved file without revision elements leaves
    // nothing to accept or reject.
    for (const char* mode : {"accept", "reject"}) {
      std::string text;
      ASSERT_TRUE(testdoc::RunTool(std::string("pandoc --track-changes=") + mode + " --wrap=none -t plain " + path +
                                       " 2>&1",
                                   text))
          << text;
      // pandoc reads neither headers nor comments as text.
      check(std::string("pandoc, changes taken as ") + mode, text + " Header new Head cell.");
    }
  }
  if (testdoc::HaveTool("soffice")) {
    const std::string lo = testdoc::TempPath("docx_accept_every_revision_lo");
    std::filesystem::create_directories(lo);
    const testdoc::ClientTexts read = testdoc::ReadWithClients(path, lo);
    // The tool is known to be installed at this point, so a missing text means that it could not
    // read the document and is a failure, not a reason to skip.
    ASSERT_TRUE(read.office);
    // The header and the note are added here for the same reason, which leaves the body's pieces
    // as what this reader has to show.
    check("LibreOffice", *read.office + " Header new Head cell. Note text.");
  }
}

}  // namespace
}  // namespace docx

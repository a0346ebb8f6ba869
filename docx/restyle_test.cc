/*
 * Exercises ApplyStyleChanges on small documents built from XML strings and compares the
 * serialised result with the exact text expected. A test opens a body with its style sheet and,
 * where lists matter, a numbering part, applies a batch under one fixed stamp, then reads back the
 * body and the parts the batch may have touched. Because the comparison is by text, attribute
 * order, child order and record ids all count as behaviour here. Paragraphs are addressed by pid,
 * counted from 0 in body order. The last test saves a document and has other programs read it
 * instead.
 */
#include "docx/restyle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/internal/numbering.h"
#include "docx/testing.h"

namespace docx {
namespace {

using namespace std::chrono;
using testdoc::Part;

// Held as a std::string so that it can be joined with + in the XML below.
const std::string kNS(xml::kMainNamespace);
// A fixed time, so that the records written are the same on every run. The calendar date has to
// become sys_days before hours can be added to it.
const RedlineOptions kStamp{"Ed", sys_days{2024y / 3 / 5} + 14h + 7min + 9s};
// How kStamp appears on a record, to the second and in UTC. The attribute names carry the w
// prefix, so a document with another prefix has to spell its stamp out.
const std::string kMark = "w:author=\"Ed\" w:date=\"2024-03-05T14:07:09Z\"";

// The style sheet most tests share. Heading1 and ListBullet have no numbering, ListNumber numbers
// through instance 2 without naming a level, and Code is a character style, there to be refused as
// a paragraph style. With `p` the whole sheet is written under another namespace prefix.
std::string stylesXML(const std::string& p = "w") {
  auto st = [&](const std::string& type, const std::string& id, const std::string& inner = "") {
    return "<" + p + ":style " + p + ":type=\"" + type + "\" " + p + ":styleId=\"" + id + "\">" + inner + "</" + p +
           ":style>";
  };
  return testdoc::kDecl + "<" + p + ":styles xmlns:" + p + "=\"" + kNS + "\">" + st("paragraph", "Normal") +
         st("paragraph", "Heading1") + st("paragraph", "ListBullet") +
         st("paragraph", "ListNumber", "<" + p + ":pPr><" + p + ":numPr><" + p + ":numId " + p + ":val=\"2\"/></" + p +
                                           ":numPr></" + p + ":pPr>") +
         st("character", "Code") + "</" + p + ":styles>";
}

// Definition 3 starts its first level at 5, and instance 2 of it restarts level 1 at 3. The two
// ids differ, so a mix-up of definition and instance shows in the output. The next free ids are
// then 4 for a definition and 3 for an instance, which the list tests below count on.
Part numberingStartingAt5() {
  return {"word/numbering.xml",
          testdoc::kDecl + "<w:numbering xmlns:w=\"" + kNS +
              "\"><w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"5\"/>"
              "<w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum><w:num w:numId=\"2\"><w:abstractNumId "
              "w:val=\"3\"/><w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"3\"/></w:lvlOverride></w:num>"
              "</w:numbering>"};
}

// Adds the shared style sheet to the parts of the package. A test that needs its own
// word/styles.xml calls testdoc::OpenBody directly, since the part would otherwise be given twice.
// Callers check the pointer before they use it.
std::unique_ptr<Document> openWith(const std::string& body, std::vector<Part> extra = {}) {
  extra.insert(extra.begin(), Part{"word/styles.xml", stylesXML()});
  return testdoc::OpenBody(body, extra);
}

// The serialised children of the main document's body.
std::string bodyXML(Document& d, const std::string& p = "w") {
  auto s = xml::Serialize(wdoc(d).doc());
  EXPECT_TRUE(s.ok());
  const std::string open = "<" + p + ":body>", close = "</" + p + ":body>";
  // The first opening tag and the last closing tag bound the body. When either is not found the
  // whole document is returned, so a failed comparison shows what was written instead of an empty
  // string.
  const size_t a = s->find(open), b = s->rfind(close);
  return a == std::string::npos || b == std::string::npos ? *s : s->substr(a + open.size(), b - a - open.size());
}

// Reads a part as it stands in memory, without saving. A part with no parsed tree gives
// "<missing>" and a serialising error gives its message, so a failed search that prints the text
// also tells why.
std::string partXML(Document& d, std::string_view name) {
  xml::Tree* t = wdoc(d).parsedPart(name);
  if (!t) return "<missing>";
  auto s = xml::Serialize(*t);
  return s.ok() ? *s : s.error().message();
}

// Applies the batch as "Ed" and returns the skipped pids. On an error it returns {-1}, which no
// real result can equal because a pid below 0 is refused, so the caller's own comparison fails as
// well.
std::vector<int64_t> apply(Document& d, const std::vector<StyleChange>& changes) {
  auto r = ApplyStyleChanges(d, changes, kStamp);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : std::vector<int64_t>{-1};
}

// Covers the three things that can happen to w:pStyle: its value is replaced (pid 0), it is added
// to a paragraph that has no w:pPr at all (pid 1), and it is removed by an empty style id (pid 2).
TEST(ApplyStyleChanges, RecordsTheOldPropertiesInAParagraphPropertyChange) {
  auto d = openWith(
      "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr>"
      "<w:sectPr><w:pgSz w:w=\"12240\"/></w:sectPr></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>Bare</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Gone</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  EXPECT_EQ(apply(*d, {{0, "Heading1", ""}, {1, "Heading1", ""}, {2, "", ""}}), std::vector<int64_t>{});
  // The record of pid 0 holds the old style and w:jc, but not w:rPr or w:sectPr, which stay only
  // among the live properties. Pid 1 had no properties, so its record holds an empty w:pPr:
  // rejecting the change leaves it bare. Ids rise in the order of the changes, 2, 3, 4, and each
  // record is the last child of its w:pPr.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr>"
            "<w:sectPr><w:pgSz w:w=\"12240\"/></w:sectPr><w:pPrChange w:id=\"2\" " + kMark +
            "><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"center\"/></w:pPr></w:pPrChange></w:pPr>"
            "<w:r><w:t>Title</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:pPrChange w:id=\"3\" " + kMark +
            "><w:pPr/></w:pPrChange></w:pPr><w:r><w:t>Bare</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pPrChange w:id=\"4\" " + kMark +
            "><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr></w:pPrChange></w:pPr><w:r><w:t>Gone</w:t></w:r></w:p>");
  // setStyle updates the indexed paragraph along with the XML, so the new style is visible without
  // building the index again.
  EXPECT_EQ(d->BodyParagraphs()[0].Style, "Heading1");
  EXPECT_EQ(d->BodyParagraphs()[2].Style, "");
  EXPECT_EQ(wdoc(*d).parsedPart(kNumberingPartName), nullptr);  // no list asked, no numbering part
}

// The three pending records differ only in what matters to the skip rule: another author, no
// author, and the stamp's own author. A missing w:author reads as empty, and an empty author does
// not block the change.
TEST(ApplyStyleChanges, PendingChangeOfAnotherAuthorIsSkippedAndReported) {
  const std::string other = "<w:pPrChange w:id=\"1\" w:author=\"Someone\" w:date=\"2020-01-01T00:00:00Z\">"
                            "<w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr></w:pPrChange>";
  auto d = openWith(
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>" + other + "</w:pPr><w:r><w:t>Theirs</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:pPrChange w:id=\"1\" w:date=\"2020-01-01T00:00:00Z\">"
      "<w:pPr/></w:pPrChange></w:pPr></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:pPrChange w:id=\"1\" w:author=\"Ed\"><w:pPr>"
      "<w:pStyle w:val=\"Normal\"/></w:pPr></w:pPrChange></w:pPr></w:p>");
  ASSERT_TRUE(d);
  EXPECT_EQ(apply(*d, {{0, "Normal", ""}, {1, "Normal", ""}, {2, "Normal", ""}}), std::vector<int64_t>{0});
  // The skipped paragraph never reaches setStyle, so its text is unchanged and it uses up no id:
  // the two renewed records get 3 and 4. In the last paragraph the new style equals the recorded
  // original, Normal to Normal, and the record is still written.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>" + other + "</w:pPr><w:r><w:t>Theirs</w:t></w:r></w:p>"
            // A record without an author, or by the same author, is renewed
            // with its original properties kept: rejecting gives back what
            // the author had before any of our runs.
            "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:pPrChange w:id=\"3\" " + kMark +
            "><w:pPr/></w:pPrChange></w:pPr></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:pPrChange w:id=\"4\" " + kMark +
            "><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr></w:pPrChange></w:pPr></w:p>");
  EXPECT_EQ(d->BodyParagraphs()[0].Style, "Heading1");
}

// The first and third batches begin with a valid change. If checking and writing were done in one
// pass, pid 0 would already be Heading1 when the second change failed, and the comparison with the
// body from before would show it.
TEST(ApplyStyleChanges, BadChangesFailBeforeAnythingIsWritten) {
  struct Case {
    std::vector<StyleChange> changes;
    std::string message;
  };
  // With one paragraph in the document, only pid 0 exists, so 5 and -1 test both ends of the
  // range. "Nope" is not defined at all, while "Code" is defined but as a character style, and
  // both give the same message.
  const std::vector<Case> cases = {
      {{{0, "Heading1", ""}, {5, "Heading1", ""}}, "style change: no paragraph 5 in this document"},
      {{{-1, "Heading1", ""}}, "style change: no paragraph -1 in this document"},
      {{{0, "Heading1", ""}, {0, "Nope", ""}},
       "style change: paragraph 0 names style \"Nope\", which this document does not define"},
      {{{0, "Code", ""}}, "style change: paragraph 0 names style \"Code\", which this document does not define"},
  };
  for (const Case& c : cases) {
    // A fresh document for every case, so that one case cannot change what the next one starts
    // from.
    auto d = openWith("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
    ASSERT_TRUE(d);
    const std::string before = bodyXML(*d);
    auto r = ApplyStyleChanges(*d, c.changes, kStamp);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_EQ(bodyXML(*d), before) << c.message;
  }
}

// Follows a new list through every part it needs: the paragraph, the numbering definition and
// instance, the link from the style, and the two package entries that make the new part known.
TEST(ApplyStyleChanges, ListStyleWithoutNumberingBuildsAndDeclaresIt) {
  // The relationships part is given with rId1 in use, so the entry added for the numbering part
  // has to take the next id, rId2.
  auto d = openWith("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t>One</w:t></w:r></w:p>",
                    {{"word/_rels/document.xml.rels",
                      testdoc::kDecl +
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"t\" Target=\"styles.xml\"/></Relationships>"}});
  ASSERT_TRUE(d);
  EXPECT_EQ(apply(*d, {{0, "ListBullet", "bullet"}}), std::vector<int64_t>{});
  // The paragraph numbers through its new style: only the style changes on it.
  EXPECT_EQ(bodyXML(*d), "<w:p><w:pPr><w:pStyle w:val=\"ListBullet\"/><w:pPrChange w:id=\"2\" " + kMark +
                             "><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr></w:pPrChange></w:pPr>"
                             "<w:r><w:t>One</w:t></w:r></w:p>");
  const std::string num = partXML(*d, kNumberingPartName);
  EXPECT_NE(num.find("<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"hybridMultilevel\"/>"
                     "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/>"),
            std::string::npos)
      << num;
  // The closing tag in the searched text pins the instance as the last child. The format wants
  // w:num elements after all w:abstractNum elements.
  EXPECT_NE(num.find("<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>"),
            std::string::npos);
  // The style names the instance but no level. This link is what lets the paragraph number without
  // a w:numPr of its own.
  EXPECT_NE(partXML(*d, "word/styles.xml")
                .find("<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:pPr><w:numPr><w:numId "
                      "w:val=\"1\"/></w:numPr></w:pPr></w:style>"),
            std::string::npos);
  // A package part needs both a content type and a relationship from the document that uses it.
  // Without them a reader would not find the numbering or know what it is.
  EXPECT_NE(partXML(*d, "[Content_Types].xml").find("<Override PartName=\"/word/numbering.xml\""),
            std::string::npos);
  EXPECT_NE(partXML(*d, "word/_rels/document.xml.rels")
                .find("<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/numbering\" Target=\"numbering.xml\"/>"),
            std::string::npos);
}

// A numbered list (definition 3, starting at 5, instance 2 with a restart
// of level 1) in pids 0 and 1, and a plain paragraph in pid 2.
const std::string kListBody =
    "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/></w:numPr>"
    "<w:jc w:val=\"left\"/></w:pPr><w:r><w:t>A</w:t></w:r></w:p>"
    "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>"
    "</w:pPr><w:r><w:t>B</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>C</w:t></w:r></w:p>";

// Both paragraphs that use instance 2 move to a list style in one batch, so nothing stays behind
// in the old list and it can be replaced as a whole.
TEST(ApplyStyleChanges, WholeListRestyledBecomesANewHouseListKeepingItsStart) {
  auto d = openWith(kListBody, {numberingStartingAt5()});
  ASSERT_TRUE(d);
  EXPECT_EQ(apply(*d, {{0, "ListBullet", "bullet"}, {1, "ListBullet", "bullet"}}), std::vector<int64_t>{});
  const std::string num = partXML(*d, kNumberingPartName);
  // ListBullet had no numbering: a definition (4) and instance (3) for it;
  // then the old list is cloned (5, first level starting at 5) with a new
  // instance (4) that keeps the old restart.
  EXPECT_NE(num.find("<w:abstractNum w:abstractNumId=\"5\"><w:multiLevelType w:val=\"hybridMultilevel\"/>"
                     "<w:lvl w:ilvl=\"0\"><w:start w:val=\"5\"/><w:numFmt w:val=\"bullet\"/>"),
            std::string::npos)
      << num;
  // The searched text is one unbroken run up to the end of the part, so it also proves that
  // exactly instances 3 and 4 follow there, in that order, and that the restart of level 1 at 3
  // was carried over to 4.
  EXPECT_NE(num.find("<w:num w:numId=\"3\"><w:abstractNumId w:val=\"4\"/></w:num>"
                     "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"5\"/><w:lvlOverride w:ilvl=\"1\">"
                     "<w:startOverride w:val=\"3\"/></w:lvlOverride></w:num></w:numbering>"),
            std::string::npos)
      << num;
  // Each item keeps its level, 1 and 0, while its instance goes from 2 to 4. The new w:numPr of
  // pid 0 stands between w:pStyle and w:jc, and its record still names instance 2, so rejecting
  // puts the item back in the old list. Pid 2 was not named and stays as it was.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:pPr><w:pStyle w:val=\"ListBullet\"/><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"4\"/>"
            "</w:numPr><w:jc w:val=\"left\"/><w:pPrChange w:id=\"2\" " + kMark +
            "><w:pPr><w:pStyle w:val=\"Normal\"/><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/></w:numPr>"
            "<w:jc w:val=\"left\"/></w:pPr></w:pPrChange></w:pPr><w:r><w:t>A</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"ListBullet\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"4\"/>"
            "</w:numPr><w:pPrChange w:id=\"3\" " + kMark +
            "><w:pPr><w:pStyle w:val=\"Normal\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>"
            "</w:pPr></w:pPrChange></w:pPr><w:r><w:t>B</w:t></w:r></w:p>"
            "<w:p><w:r><w:t>C</w:t></w:r></w:p>");
}

// Pid 0 also numbers with instance 2 but is not in the batch, so the list is only partly restyled.
// Moving pid 1 to a new instance would break the count between the two.
TEST(ApplyStyleChanges, SharedListAndNumberingStyleAreReused) {
  auto d = openWith(kListBody, {numberingStartingAt5()});
  ASSERT_TRUE(d);
  const std::string numBefore = partXML(*d, kNumberingPartName);  // "<missing>": not parsed yet
  // ListNumber already numbers with instance 2 (definition 3): reused, even
  // for a bullet request. Pid 1 stays in the list it shares with pid 0.
  EXPECT_EQ(apply(*d, {{1, "ListNumber", "bullet"}, {2, "ListNumber", "number"}}), std::vector<int64_t>{});
  const std::string num = partXML(*d, kNumberingPartName);
  // 4 and 3 are the ids a new definition and a new instance would get, so their absence shows that
  // nothing was added.
  EXPECT_EQ(num.find("w:abstractNumId=\"4\""), std::string::npos) << num;
  EXPECT_EQ(num.find("w:numId=\"3\""), std::string::npos) << num;
  // The comparison starts at the first paragraph with the new style, which leaves pid 0 out. Pid 1
  // keeps its own level and instance, while pid 2, which had no numbering, gets only the style and
  // numbers through it.
  EXPECT_EQ(bodyXML(*d).substr(bodyXML(*d).find("<w:p><w:pPr><w:pStyle w:val=\"ListNumber\"/>")),
            "<w:p><w:pPr><w:pStyle w:val=\"ListNumber\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/>"
            "</w:numPr><w:pPrChange w:id=\"2\" " + kMark +
            "><w:pPr><w:pStyle w:val=\"Normal\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>"
            "</w:pPr></w:pPrChange></w:pPr><w:r><w:t>B</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"ListNumber\"/><w:pPrChange w:id=\"3\" " + kMark +
            "><w:pPr/></w:pPrChange></w:pPr><w:r><w:t>C</w:t></w:r></w:p>");
}

// A restyle to a style outside the lists takes a bulleted paragraph out of
// its list but keeps a numbered one numbered: its numbers are part of what
// the reader reads ("1.2 Background", "Step 3"), and accepting the change
// would otherwise drop them for good. Numbered and bulleted are told apart
// by the format of the level the paragraph draws with.
TEST(ApplyStyleChanges, ARestyleOutsideTheListsKeepsNumbersAndDropsBullets) {
  // Instance 2 is numbered at level 0 and bulleted at level 1. Instances 5 and 6 share the
  // bulleted definition 4, but 6 overrides level 0 with decimal. The format therefore has to be
  // looked up by instance, level and override: 5 at level 0 is a bullet, 6 at level 0 is a number.
  // No instance 9 exists.
  const Part numbering{
      "word/numbering.xml",
      testdoc::kDecl + "<w:numbering xmlns:w=\"" + kNS +
          "\"><w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"upperRoman\"/></w:lvl>"
          "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
          "<w:abstractNum w:abstractNumId=\"4\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
          "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"3\"/></w:num>"
          "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"4\"/></w:num>"
          "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"4\"/><w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\">"
          "<w:numFmt w:val=\"decimal\"/></w:lvl></w:lvlOverride></w:num></w:numbering>"};
  auto style = [](const std::string& id, const std::string& numId) {
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" +
           numId + "\"/></w:numPr></w:pPr></w:style>";
  };
  // UnderItem has no numbering of its own and gets instance 2 only through w:basedOn, so a lookup
  // that read just the named style would take it for an unnumbered one.
  const Part styles{"word/styles.xml",
                    testdoc::StylesPart("<w:style w:type=\"paragraph\" w:styleId=\"Normal\"/>"
                                        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"/>" +
                                        style("NumberedHeading", "2") + style("BulletList", "5") +
                                        style("ListNumber", "2") +
                                        "<w:style w:type=\"paragraph\" w:styleId=\"UnderItem\"><w:basedOn "
                                        "w:val=\"ListNumber\"/></w:style>")};
  auto own = [](const std::string& ilvl, const std::string& numId) {
    return "<w:numPr><w:ilvl w:val=\"" + ilvl + "\"/><w:numId w:val=\"" + numId + "\"/></w:numPr>";
  };
  // One paragraph per row, going from properties `pPr` to style `to`. For example own("1", "2")
  // draws with level 1 of instance 2, a bullet, so its w:numPr goes; own("0", "2") draws with
  // upperRoman, so it stays. A w:numId of 0 in `live` means numbering is switched off on the
  // paragraph itself.
  struct Case {
    std::string name, pPr, to, live;  // live: the paragraph properties after, less the change record
    bool keep = false;                // KeepNumbering
  } cases[] = {
      {"own numbers stay", "<w:pStyle w:val=\"Normal\"/>" + own("0", "2"), "Heading1",
       "<w:pStyle w:val=\"Heading1\"/>" + own("0", "2")},
      {"an override's numbers stay", "<w:pStyle w:val=\"Normal\"/>" + own("0", "6"), "Heading1",
       "<w:pStyle w:val=\"Heading1\"/>" + own("0", "6")},
      {"own bullets go", "<w:pStyle w:val=\"Normal\"/>" + own("0", "5"), "Heading1", "<w:pStyle w:val=\"Heading1\"/>"},
      {"a bullet level of a numbered list goes", "<w:pStyle w:val=\"Normal\"/>" + own("1", "2"), "Heading1",
       "<w:pStyle w:val=\"Heading1\"/>"},
      {"numbering nobody defines goes", "<w:pStyle w:val=\"Normal\"/>" + own("0", "9"), "Heading1",
       "<w:pStyle w:val=\"Heading1\"/>"},
      {"the old style's numbers move onto the paragraph", "<w:pStyle w:val=\"NumberedHeading\"/>", "Heading1",
       "<w:pStyle w:val=\"Heading1\"/>" + own("0", "2")},
      {"a new style that numbers needs no copy", "<w:pStyle w:val=\"NumberedHeading\"/>", "ListNumber",
       "<w:pStyle w:val=\"ListNumber\"/>"},
      {"the old style's bullets are not copied", "<w:pStyle w:val=\"BulletList\"/>", "Heading1",
       "<w:pStyle w:val=\"Heading1\"/>"},
      // Kept as Word lists it: a bulleted code line stays an item.
      {"kept bullets stay", "<w:pStyle w:val=\"Normal\"/>" + own("0", "5"), "Heading1",
       "<w:pStyle w:val=\"Heading1\"/>" + own("0", "5"), true},
      {"the old style's bullets move onto the paragraph when kept", "<w:pStyle w:val=\"BulletList\"/>", "Heading1",
       "<w:pStyle w:val=\"Heading1\"/>" + own("0", "5"), true},
      {"kept, an unlisted paragraph stays unlisted", "<w:pStyle w:val=\"Normal\"/>", "Heading1",
       "<w:pStyle w:val=\"Heading1\"/>", true},
      // A new style that numbers through the style it is based on would
      // number a paragraph that had no number: switched off on it instead.
      {"an unlisted paragraph stays unlisted under a style that numbers", "<w:pStyle w:val=\"Normal\"/>",
       "UnderItem", "<w:pStyle w:val=\"UnderItem\"/>" + own("0", "0")},
      {"bullets that go do not give way to the new style's numbers", "<w:pStyle w:val=\"Normal\"/>" + own("0", "5"),
       "UnderItem", "<w:pStyle w:val=\"UnderItem\"/>" + own("0", "0")},
      {"own numbers stay under a style that numbers", "<w:pStyle w:val=\"Normal\"/>" + own("0", "2"), "UnderItem",
       "<w:pStyle w:val=\"UnderItem\"/>" + own("0", "2")},
      {"numbering switched off stays off", "<w:pStyle w:val=\"Normal\"/>" + own("0", "0"), "UnderItem",
       "<w:pStyle w:val=\"UnderItem\"/>" + own("0", "0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `pPr` is both the input and, further down, the expected content of the record, so whatever
    // happens to the live numbering, the record must hold the old properties unchanged.
    auto d = testdoc::OpenBody("<w:p><w:pPr>" + c.pPr + "</w:pPr><w:r><w:t>Background</w:t></w:r></w:p>",
                               {styles, numbering});
    ASSERT_TRUE(d);
    // The empty list kind is what makes this a restyle outside the lists, even in the rows where
    // the new style numbers.
    EXPECT_EQ(apply(*d, {{0, c.to, "", c.keep}}), std::vector<int64_t>{});
    EXPECT_EQ(bodyXML(*d), "<w:p><w:pPr>" + c.live + "<w:pPrChange w:id=\"2\" " + kMark + "><w:pPr>" + c.pPr +
                               "</w:pPr></w:pPrChange></w:pPr><w:r><w:t>Background</w:t></w:r></w:p>");
  }
}

// A numbered paragraph restyled outside the lists stays in its list, so
// that list is not all restyled: the items that move to a list style keep
// its instance, and the list counts on without a break.
TEST(ApplyStyleChanges, AListKeptByOneOfItsItemsIsNotRebuilt) {
  auto d = openWith(kListBody, {numberingStartingAt5()});
  ASSERT_TRUE(d);
  // Pid 1 asks for no list, but it draws with the decimal level 0 of instance 2, so it keeps its
  // numbering. That leaves a member in the old list, and pid 0 has to stay in it too.
  EXPECT_EQ(apply(*d, {{0, "ListBullet", "number"}, {1, "Normal", ""}}), std::vector<int64_t>{});
  const std::string body = bodyXML(*d);
  EXPECT_EQ(body.find("<w:numId w:val=\"3\"/>"), std::string::npos) << body;
  // Pid 0 takes the list style but keeps level 1 of instance 2 as its own numbering, which holds
  // it in the list it shares with pid 1.
  EXPECT_TRUE(body.starts_with("<w:p><w:pPr><w:pStyle w:val=\"ListBullet\"/><w:numPr><w:ilvl w:val=\"1\"/>"
                               "<w:numId w:val=\"2\"/></w:numPr>"))
      << body;
  EXPECT_NE(body.find("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId "
                      "w:val=\"2\"/></w:numPr><w:pPrChange"),
            std::string::npos)
      << body;
}

// A house list style is given its numbering in the batch that first needs
// it; a paragraph restyled earlier in the same batch to a style based on
// it, and unlisted before, stays unlisted.
TEST(ApplyStyleChanges, AStyleBasedOnAListStyleNumberedInTheSameBatchAddsNoNumber) {
  // When the batch starts no style numbers: UnderItem is based on Numbers, and Numbers gets its
  // numbering only from the second change. Planning pid 0 by the style sheet as it stood at that
  // moment would miss the number it is about to inherit.
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t>Under the item</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t>An item</w:t></w:r></w:p>",
      {{"word/styles.xml",
        testdoc::StylesPart("<w:style w:type=\"paragraph\" w:styleId=\"Normal\"/>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Numbers\"><w:basedOn w:val=\"Normal\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"UnderItem\"><w:basedOn w:val=\"Numbers\"/>"
                            "</w:style>")}});
  ASSERT_TRUE(d);
  EXPECT_EQ(apply(*d, {{0, "UnderItem", ""}, {1, "Numbers", "number"}}), std::vector<int64_t>{});
  // Makes sure that the style did receive its numbering in this batch; without that, pid 0 would
  // have nothing to switch off.
  EXPECT_NE(partXML(*d, "word/styles.xml").find("w:styleId=\"Numbers\"><w:basedOn w:val=\"Normal\"/><w:pPr><w:numPr>"),
            std::string::npos);
  const std::string body = bodyXML(*d);
  EXPECT_TRUE(body.starts_with("<w:p><w:pPr><w:pStyle w:val=\"UnderItem\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId "
                               "w:val=\"0\"/></w:numPr><w:pPrChange"))
      << body;
  // The record follows w:pStyle directly, so the item has no w:numPr of its own and numbers
  // through the style.
  EXPECT_NE(body.find("<w:p><w:pPr><w:pStyle w:val=\"Numbers\"/><w:pPrChange"), std::string::npos) << body;
}

// The prefix is whatever the document binds to the namespace, so the body, the record, the style's
// new numbering and the newly made numbering part must all use x here.
TEST(ApplyStyleChanges, AnotherPrefixIsReadAndWritten) {
  auto d = testdoc::OpenBody("<x:p><x:pPr><x:pStyle x:val=\"Normal\"/></x:pPr><x:r><x:t>One</x:t></x:r></x:p>",
                             {{"word/styles.xml", stylesXML("x")}}, "x");
  ASSERT_TRUE(d);
  EXPECT_EQ(apply(*d, {{0, "ListBullet", "bullet"}}), std::vector<int64_t>{});
  EXPECT_EQ(bodyXML(*d, "x"), "<x:p><x:pPr><x:pStyle x:val=\"ListBullet\"/><x:pPrChange x:id=\"2\" x:author=\"Ed\" "
                              "x:date=\"2024-03-05T14:07:09Z\"><x:pPr><x:pStyle x:val=\"Normal\"/></x:pPr>"
                              "</x:pPrChange></x:pPr><x:r><x:t>One</x:t></x:r></x:p>");
  const std::string num = partXML(*d, kNumberingPartName);
  // Limiting rfind to offset 200 accepts only a match near the start of the part. The root element
  // has to come straight after the XML declaration, at one less than the length of kDecl.
  EXPECT_EQ(num.rfind("<x:numbering xmlns:x=\"" + kNS + "\"><x:abstractNum x:abstractNumId=\"1\">", 200),
            testdoc::kDecl.size() - 1)
      << num;
  EXPECT_NE(partXML(*d, "word/styles.xml").find("<x:pPr><x:numPr><x:numId x:val=\"1\"/></x:numPr></x:pPr>"),
            std::string::npos);
}

// Real clients read what we write. Skipped, visibly, where a tool is missing.
TEST(ApplyStyleChanges, RealClientsReadARestyledDocument) {
  auto d = openWith("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t>Restyled heading</w:t></w:r></w:p>"
                    "<w:p><w:r><w:t>First item</w:t></w:r></w:p><w:p><w:r><w:t>Second item</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // One heading and two items of a list style without numbering, so the saved package contains a
  // numbering part made by the batch as well as change records.
  EXPECT_EQ(apply(*d, {{0, "Heading1", ""}, {1, "ListBullet", "bullet"}, {2, "ListBullet", "bullet"}}),
            std::vector<int64_t>{});
  const std::string dir = testdoc::TempPath("docx_restyle_real");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/restyled.docx";
  ASSERT_TRUE(d->Save(path).ok());
  // A client that is not installed leaves its text unset, so each one is checked only when it gave
  // an answer.
  const testdoc::ClientTexts t = testdoc::ReadWithClients(path, dir);
  if (t.pandoc) {
    EXPECT_NE(t.pandoc->find("Restyled heading"), std::string::npos) << *t.pandoc;
    EXPECT_NE(t.pandoc->find("Second item"), std::string::npos) << *t.pandoc;
  }
  if (t.office) {
    EXPECT_NE(t.office->find("First item"), std::string::npos) << *t.office;
  }
  // Has to come before the skips below, because GTEST_SKIP returns from the test and would leave
  // the directory behind. The checks stand above for the same reason: a missing pandoc must not
  // keep the LibreOffice text from being checked.
  std::filesystem::remove_all(dir);
  if (!t.pandoc) GTEST_SKIP() << "pandoc is not installed: not checked in pandoc";
  if (!t.office) GTEST_SKIP() << "soffice is not installed: not checked in LibreOffice";
}

}  // namespace
}  // namespace docx

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"
#include "docx/comments.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "docx/internal/comments.h"
#include "docx/internal/document.h"

namespace docx {
namespace {

using testdoc::Part;

// A comments part binding `prefix` to the main namespace.
Part commentsPart(const std::string& comments, const std::string& prefix = "w") {
  return {"word/comments.xml", testdoc::kDecl + "<" + prefix + ":comments xmlns:" + prefix + "=\"" +
                                   std::string(xml::kMainNamespace) + "\">" + comments + "</" + prefix +
                                   ":comments>"};
}

std::string comment(const std::string& id, const std::string& text, const std::string& attrs = "") {
  return "<w:comment w:id=\"" + id + "\" w:author=\"Ann Editor\"" + attrs + "><w:p><w:r><w:t>" + text +
         "</w:t></w:r></w:p></w:comment>";
}

std::vector<WrittenComment> read(Document& d) {
  auto list = Comments(d);
  EXPECT_TRUE(list.ok()) << list.error().message();
  return list.ok() ? std::move(list).value() : std::vector<WrittenComment>{};
}

TEST(Comments, AnchorsAcrossRunsAndParagraphs) {
  const std::string body =
      // pid 0: a range that runs on into the next paragraph is cut at the
      // end of this one.
      "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:commentRangeStart w:id=\"1\"/>"
      "<w:r><w:t xml:space=\"preserve\">from here </w:t><w:tab/><w:t>on</w:t></w:r></w:p>"
      // pid 1
      "<w:p><w:r><w:t>still</w:t></w:r><w:commentRangeEnd w:id=\"1\"/></w:p>"
      // pid 2: 'the results' over two runs, one inserted, a deletion between
      "<w:p><w:r><w:t xml:space=\"preserve\">We saw </w:t></w:r><w:commentRangeStart w:id=\"2\"/>"
      "<w:r><w:t xml:space=\"preserve\">the </w:t></w:r>"
      "<w:del w:id=\"9\"><w:r><w:delText>old </w:delText></w:r></w:del>"
      "<w:ins w:id=\"10\"><w:r><w:t>results</w:t></w:r></w:ins><w:commentRangeEnd w:id=\"2\"/>"
      "<w:r><w:commentReference w:id=\"2\"/></w:r><w:r><w:t>.</w:t></w:r></w:p>"
      // pid 3: markers written '007' anchor comment 7
      "<w:p><w:commentRangeStart w:id=\"007\"/><w:r><w:t>seven</w:t></w:r><w:commentRangeEnd w:id=\"007\"/></w:p>";
  auto d = testdoc::OpenBody(
      body, {commentsPart(comment("2", "Which results?") + comment("1", "Long range") + comment("7", "Lucky"))});
  ASSERT_TRUE(d);
  std::vector<WrittenComment> got = read(*d);
  ASSERT_EQ(got.size(), 3u);
  // In the order of the comments part, each knowing where its range start
  // stands among the body's.
  EXPECT_EQ(got[0], (WrittenComment{2, "Ann Editor", "", "", "Which results?", 2, "the results", 1}));
  EXPECT_EQ(got[1], (WrittenComment{1, "Ann Editor", "", "", "Long range", 0, "from here on", 0}));
  EXPECT_EQ(got[2], (WrittenComment{7, "Ann Editor", "", "", "Lucky", 3, "seven", 2}));
}

TEST(Comments, UnanchoredCommentsAndTextBoxes) {
  // The range start of comment 5 stands in a text box: it belongs to the
  // host paragraph (pid 0), not to the text box paragraph (pid 1). Comment 6
  // has no range; comment 8's range is in another part.
  const std::string body =
      "<w:p><w:r><w:t>Host</w:t></w:r><w:r><w:pict><v:shape xmlns:v=\"urn:v\"><w:txbxContent>"
      "<w:p><w:commentRangeStart w:id=\"5\"/><w:r><w:t>boxed</w:t></w:r><w:commentRangeEnd w:id=\"5\"/></w:p>"
      "</w:txbxContent></v:shape></w:pict></w:r></w:p>"
      "<w:p><w:r><w:t>Plain</w:t></w:r></w:p>";
  auto d = testdoc::OpenBody(body,
                             {commentsPart(comment("5", "Box") + comment("6", "Nowhere") + comment("8", "Header"))});
  ASSERT_TRUE(d);
  ASSERT_EQ(d->BodyParagraphs().size(), 3u);
  std::vector<WrittenComment> got = read(*d);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Pid, 0);
  EXPECT_EQ(got[0].Anchor, "boxed");
  EXPECT_EQ(got[1].Pid, -1);
  EXPECT_EQ(got[1].Anchor, "");
  EXPECT_EQ(got[2].Pid, -1);
}

TEST(Comments, AttributesIdsAndText) {
  const std::string comments =
      // Initials and date as stored; two paragraphs joined by a line feed,
      // a tab kept, a break read as a line feed, a hyperlink in its place,
      // deleted text and field codes left out, white space trimmed.
      "<w:comment w:id=\"3\" w:author=\"Ann Editor\" w:initials=\"AE\" w:date=\"2024-05-01T10:00:00Z\">"
      "<w:p><w:r><w:t xml:space=\"preserve\">  First\tline </w:t></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">see </w:t></w:r><w:hyperlink r:id=\"rId9\" xmlns:r=\"urn:r\">"
      "<w:r><w:t>the link</w:t></w:r></w:hyperlink><w:r><w:br/><w:t>then</w:t>"
      "<w:delText>gone</w:delText><w:instrText>PAGE</w:instrText></w:r></w:p>"
      "</w:comment>"
      // Left out: an id that does not read, no id at all, an id of another prefix.
      + comment("x", "bad") + "<w:comment w:author=\"A\"><w:p/></w:comment>" +
      "<w:comment id=\"4\"><w:p/></w:comment>" +
      // Kept: a signed id; no author; text directly in the comment.
      "<w:comment w:id=\"+12\"><w:r><w:t>bare</w:t></w:r></w:comment>";
  auto d = testdoc::OpenBody("<w:p/>", {commentsPart(comments)});
  ASSERT_TRUE(d);
  std::vector<WrittenComment> got = read(*d);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (WrittenComment{3, "Ann Editor", "AE", "2024-05-01T10:00:00Z",
                                    "First\tline \nsee the link\nthen", -1, ""}));
  EXPECT_EQ(got[1], (WrittenComment{12, "", "", "", "bare", -1, ""}));
}

TEST(Comments, OtherPrefixes) {
  // The main document binds the main namespace to "m", the comments part to
  // "c": each part is read with its own prefix.
  const std::string body =
      "<m:p><m:commentRangeStart m:id=\"1\"/><m:r><m:t>marked</m:t></m:r><m:commentRangeEnd m:id=\"1\"/></m:p>";
  const std::string comments =
      "<c:comment c:id=\"1\" c:author=\"Bo\" c:initials=\"B\"><c:p><c:r><c:t>one</c:t></c:r></c:p>"
      "<c:p><c:r><c:t>two</c:t></c:r></c:p><w:p><w:r><w:t>not a paragraph of c</w:t></w:r></w:p></c:comment>"
      // Attributes under another prefix are not read.
      "<c:comment w:id=\"2\"><c:p/></c:comment>";
  auto d = testdoc::OpenBody(body, {commentsPart(comments, "c")}, "m");
  ASSERT_TRUE(d);
  std::vector<WrittenComment> got = read(*d);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (WrittenComment{1, "Bo", "B", "", "one\ntwo", 0, "marked", 0}));
}

TEST(Comments, MissingAndBrokenParts) {
  auto none = testdoc::OpenBody("<w:p/>");
  ASSERT_TRUE(none);
  auto empty = Comments(*none);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(wdoc(*none).parsedPart("word/comments.xml"), nullptr);

  auto bad = testdoc::OpenBody("<w:p/>", {{"word/comments.xml", "<w:comments>&nbsp;</w:comments>"}});
  ASSERT_TRUE(bad);
  auto err = Comments(*bad);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.error().message(), "parsing word/comments.xml: line 1: undefined entity &nbsp;");

  auto rootless = testdoc::OpenBody("<w:p/>", {{"word/comments.xml", "<?xml version=\"1.0\"?>"}});
  ASSERT_TRUE(rootless);
  auto err2 = Comments(*rootless);
  ASSERT_FALSE(err2.ok());
  EXPECT_EQ(err2.error().message(), "word/comments.xml has no root element");
}

TEST(Comments, ReadingRegistersThePart) {
  auto d = testdoc::OpenBody("<w:p/>", {commentsPart(comment("1", "x"))});
  ASSERT_TRUE(d);
  read(*d);
  xml::Tree* tree = wdoc(*d).parsedPart("word/comments.xml");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(wdoc(*d).editPart("word/comments.xml").value(), tree);
}

TEST(Comments, OverlappingRangesInOneParagraph) {
  // a [1 b [2 c ]1 d ]2 e, and a third range that is never closed.
  const std::string body =
      "<w:p><w:r><w:t xml:space=\"preserve\">a </w:t></w:r><w:commentRangeStart w:id=\"1\"/>"
      "<w:r><w:t xml:space=\"preserve\">b </w:t></w:r><w:commentRangeStart w:id=\"2\"/>"
      "<w:r><w:t xml:space=\"preserve\">c </w:t></w:r><w:commentRangeEnd w:id=\"1\"/>"
      "<w:r><w:t xml:space=\"preserve\">d </w:t></w:r><w:commentRangeEnd w:id=\"2\"/>"
      "<w:commentRangeStart w:id=\"3\"/><w:r><w:t>e</w:t></w:r></w:p>";
  auto d = testdoc::OpenBody(body);
  ASSERT_TRUE(d);
  const ParagraphXML& p = d->BodyParagraphs().at(0);
  EXPECT_EQ(markedTexts(*d, p, {1, 2, 3, 4}),
            (std::map<int64_t, markedRange>{
                {1, {"b c", true}}, {2, {"c d", true}}, {3, {"e", true}}, {4, {"", false}}}));
  EXPECT_EQ(markedText(*d, p, 2), (markedRange{"c d", true}));
  EXPECT_EQ(commentAnchors(*d),
            (std::map<int64_t, commentAnchor>{{1, {0, "b c", 0}}, {2, {0, "c d", 1}}, {3, {0, "e", 2}}}));
}

TEST(Comments, AnAnchorReadsAsTheTextViewReadsIt) {
  // A line break, a carriage return or a tab inside the range parts its
  // words with one space, however many stand together.
  const std::string range = "<w:commentRangeStart w:id=\"1\"/>";
  struct Case {
    std::string name, runs, want;
  } cases[] = {
      {"line break", "<w:r><w:t>--verbose</w:t><w:br/><w:t>make all</w:t></w:r>", "--verbose make all"},
      {"carriage return", "<w:r><w:t>one</w:t><w:cr/></w:r><w:r><w:t>two</w:t></w:r>", "one two"},
      {"tab", "<w:r><w:t>name</w:t><w:tab/><w:t>value</w:t></w:r>", "name value"},
      {"a break beside spaces", "<w:r><w:t xml:space=\"preserve\">end </w:t><w:br/><w:t xml:space=\"preserve\">  "
                                "start</w:t></w:r>",
       "end start"},
      {"a break at the end", "<w:r><w:t>last</w:t><w:br/></w:r>", "last"},
  };
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody("<w:p>" + range + c.runs + "<w:commentRangeEnd w:id=\"1\"/></w:p>");
    ASSERT_TRUE(d) << c.name;
    EXPECT_EQ(markedText(*d, d->BodyParagraphs().at(0), 1), (markedRange{c.want, true})) << c.name;
  }
}

TEST(Comments, MarkerContentIsNotWalkedForItsOwnID) {
  // Markers are empty in real documents; one with content is, for its own
  // id, an element whose children are not walked, and for other ids an
  // element like any other.
  const std::string body =
      "<w:p><w:commentRangeStart w:id=\"1\"/><w:commentRangeStart w:id=\"2\"><w:r><w:t>inner</w:t></w:r>"
      "</w:commentRangeStart><w:r><w:t xml:space=\"preserve\"> outer</w:t></w:r></w:p>";
  auto d = testdoc::OpenBody(body);
  ASSERT_TRUE(d);
  const ParagraphXML& p = d->BodyParagraphs().at(0);
  EXPECT_EQ(markedTexts(*d, p, {1, 2}),
            (std::map<int64_t, markedRange>{{1, {"inner outer", true}}, {2, {"outer", true}}}));
}

TEST(Comments, ParseDecimalID) {
  struct Case {
    std::string in;
    bool ok;
    int64_t want;
  };
  const Case cases[] = {
      {"7", true, 7},         {"007", true, 7},     {"+3", true, 3},   {"-2", true, -2},
      {"", false, 0},         {"x", false, 0},      {"1x", false, 0},  {" 1", false, 0},
      {"+", false, 0},        {"-", false, 0},      {"+-1", false, 0}, {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
  };
  for (const Case& c : cases) {
    int64_t got = 0;
    EXPECT_EQ(parseDecimalID(c.in, got), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(got, c.want) << c.in;
    }
  }
}

TEST(Comments, JSONForm) {
  WrittenComment full{3, "Ann", "A", "2024-05-01T10:00:00Z", "Line one\nline two", 2, "the results"};
  EXPECT_EQ(base::json::Encode(full.ToJSON()).value(),
            "{\n  \"id\": 3,\n  \"author\": \"Ann\",\n  \"initials\": \"A\",\n  \"date\": \"2024-05-01T10:00:00Z\",\n"
            "  \"text\": \"Line one\\nline two\",\n  \"pid\": 2,\n  \"anchor\": \"the results\"\n}\n");
  WrittenComment bare{5, "", "", "", "", -1, ""};
  EXPECT_EQ(base::json::Encode(bare.ToJSON()).value(),
            "{\n  \"id\": 5,\n  \"author\": \"\",\n  \"text\": \"\",\n  \"pid\": -1\n}\n");
}

}  // namespace
}  // namespace docx

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "docx/comments.h"
#include "docx/document.h"
#include "docx/formats.h"
#include "docx/redline.h"
#include "docx/testing.h"

namespace docx {
namespace {

const std::chrono::system_clock::time_point kWhen{std::chrono::seconds(1700000000)};

std::string para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// A text box as Word writes it: the drawing (the choice) and its VML copy
// (the fallback), each with its own paragraphs.
std::string textBox(const std::string& choice, const std::string& fallback) {
  return "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor xmlns:wp=\"wp\"><wp:docPr id=\"40\" name=\"Box\"/>"
         "<a:graphic xmlns:a=\"a\"><a:graphicData><wps:wsp xmlns:wps=\"wps\"><wps:txbx><w:txbxContent>" +
         choice +
         "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
         "<mc:Fallback><w:pict><v:shape xmlns:v=\"v\"><v:textbox><w:txbxContent>" +
         fallback + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
}

// Pid 0 holds the box; 1 and 2 are its shown paragraphs, 3 and 4 their
// copies; 5 follows.
std::string boxBody() {
  const std::string box = para("Keep the colour.") + para("Second line.");
  return "<w:p><w:r><w:t>Host.</w:t></w:r>" + textBox(box, box) + "</w:p>" + para("After.");
}

std::vector<int64_t> shadowsOf(const Document& d) {
  std::vector<int64_t> out;
  for (const ParagraphXML& p : d.BodyParagraphs()) out.push_back(p.ShadowOf);
  return out;
}

// The fallback's paragraphs shadow the choice's, k-th for k-th, only when
// the two branches read alike.
TEST(TextBoxShadows, TheFallbackCopyShadowsTheShownOne) {
  struct Case {
    std::string name, body;
    std::vector<int64_t> shadowOf;
  } cases[] = {
      {"the same box twice", boxBody(), {-1, -1, -1, 1, 2, -1}},
      {"copies that differ", "<w:p>" + textBox(para("One.") + para("Two."), para("One.") + para("Deux.")) + "</w:p>",
       {-1, -1, -1, 1, -1}},
      {"a fallback with a paragraph fewer", "<w:p>" + textBox(para("One.") + para("Two."), para("One.")) + "</w:p>",
       {-1, -1, -1, -1}},
      {"no alternate content", para("One.") + para("One."), {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody(c.body);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shadowsOf(*d), c.shadowOf);
    for (const ParagraphXML& p : d->BodyParagraphs()) {
      if (p.ShadowOf >= 0) EXPECT_EQ(d->BodyParagraphs()[size_t(p.ShadowOf)].Shadow, p.Index);
    }
  }
}

// The numeric ids of every tracked insertion and deletion of the main part.
std::vector<std::string> revisionIDs(Document& d) {
  std::vector<std::string> ids;
  const std::string xml = testdoc::PartXML(d, "word/document.xml").value_or("");
  static const std::regex rev(R"re(<w:(?:ins|del) w:id="(\d+)")re");
  for (std::sregex_iterator it(xml.begin(), xml.end(), rev), end; it != end; ++it) ids.push_back((*it)[1]);
  return ids;
}

// Whichever copy an edit names, and when it names both, each copy reads
// the new text once, with ids of its own.
TEST(TextBoxShadows, AnEditLandsOnBothCopies) {
  struct Case {
    std::string name;
    std::vector<LocatedEdit> edits;
  } cases[] = {
      {"named on the shown copy", {{1, {9, 15}, "color"}}},
      {"named on the fallback copy", {{3, {9, 15}, "color"}}},
      {"named on both", {{1, {9, 15}, "color"}, {3, {9, 15}, "color"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody(boxBody());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(ApplyEdits(*d, c.edits, {"Ed", kWhen}).ok());
    const auto& ps = d->BodyParagraphs();
    ASSERT_EQ(ps.size(), 6u);
    EXPECT_EQ(ps[1].Text(), "Keep the color.");
    EXPECT_EQ(ps[3].Text(), "Keep the color.");
    EXPECT_EQ(ps[2].Text(), "Second line.");
    EXPECT_EQ(ps[4].Text(), "Second line.");
    EXPECT_EQ(ps[3].ShadowOf, 1);
    const std::vector<std::string> ids = revisionIDs(*d);
    EXPECT_EQ(ids.size(), 4u);  // a deletion and an insertion in each copy
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  }
}

// A comment is one comment, anchored in both copies; a format change is
// made on both and counted for each request that named it.
TEST(TextBoxShadows, CommentsAndFormatsLandOnBothCopies) {
  auto d = testdoc::OpenBody(boxBody());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(ApplyComments(*d, {{3, {0, 4}, "Why keep?"}}, {"Ed", "", kWhen}).ok());
  const std::string xml = testdoc::PartXML(*d, "word/document.xml").value_or("");
  static const std::regex start(R"re(<w:commentRangeStart w:id="(\d+)")re");
  std::vector<std::string> anchors;
  for (std::sregex_iterator it(xml.begin(), xml.end(), start), end; it != end; ++it) anchors.push_back((*it)[1]);
  ASSERT_EQ(anchors.size(), 2u) << xml;
  EXPECT_EQ(anchors[0], anchors[1]);
  const std::string comments = testdoc::PartXML(*d, "word/comments.xml").value_or("");
  EXPECT_EQ(std::regex_search(comments, std::regex("<w:comment ")), true);
  EXPECT_EQ(comments.find("<w:comment ", comments.find("<w:comment ") + 1), std::string::npos) << comments;

  std::vector<int64_t> counts;
  ASSERT_TRUE(ApplyFormatChanges(*d, {{.Pid = 4, .Span = {0, 6}, .AddItalic = true},
                                      {.Pid = 2, .Span = {0, 6}, .AddItalic = true}},
                                 {"Ed", kWhen}, counts)
                  .ok());
  EXPECT_EQ(counts, (std::vector<int64_t>{1, 1}));
  const std::string after = testdoc::PartXML(*d, "word/document.xml").value_or("");
  size_t italics = 0;
  for (size_t at = after.find("<w:i/>"); at != std::string::npos; at = after.find("<w:i/>", at + 1)) ++italics;
  EXPECT_EQ(italics, 2u) << after;
  EXPECT_EQ(d->BodyParagraphs()[4].Text(), d->BodyParagraphs()[2].Text());
}

// Rebuilding the fallback gives the bookmarks it copies ids of their own,
// unique across the package and paired start with end; a range whose other
// half was not copied leaves the fallback, and the shown copy keeps it.
TEST(TextBoxShadows, TheRebuiltCopysBookmarksTakeIdsOfTheirOwn) {
  auto boxOf = [](int base) {
    const std::string b = std::to_string(base), open = std::to_string(base + 5);
    return "<w:p><w:bookmarkStart w:id=\"" + b + "\" w:name=\"_Ref" + b + "\"/><w:r><w:t>Keep the colour.</w:t></w:r>"
           "<w:bookmarkEnd w:id=\"" + b + "\"/><w:bookmarkStart w:id=\"" + open + "\" w:name=\"_Span" + b +
           "\"/></w:p><w:p><w:r><w:t>Second line.</w:t></w:r><w:bookmarkEnd w:id=\"" + open + "\"/></w:p>";
  };
  const std::string body = "<w:p><w:r><w:t>Host.</w:t></w:r>" + textBox(boxOf(0), boxOf(10)) + "</w:p>" +
                           "<w:p><w:bookmarkStart w:id=\"30\" w:name=\"after\"/>" +
                           "<w:r><w:t>After.</w:t></w:r><w:bookmarkEnd w:id=\"30\"/></w:p>";
  const struct {
    const char* name;
    std::vector<LocatedEdit> edits;
    size_t bookmarks;  // in the whole part, after the write
  } cases[] = {
      // The fallback's first paragraph is made again; its open range's end
      // stood in the paragraph not made again, so both halves go.
      {"one paragraph of the box", {{1, {9, 15}, "color"}}, 4},
      {"both paragraphs", {{1, {9, 15}, "color"}, {2, {0, 6}, "Next"}}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody(body);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->BodyParagraphs()[3].ShadowOf, 1);
    ASSERT_TRUE(ApplyEdits(*d, c.edits, {"Ed", kWhen}).ok());
    const std::string xml = testdoc::PartXML(*d, "word/document.xml").value_or("");
    static const std::regex start(R"re(<w:bookmarkStart w:id="(\d+)")re"), end(R"re(<w:bookmarkEnd w:id="(\d+)")re"),
        any(R"re(<w:(?:ins|del|bookmarkStart) w:id="(\d+)")re");
    std::vector<std::string> starts, ends, ids;
    for (std::sregex_iterator it(xml.begin(), xml.end(), start), e; it != e; ++it) starts.push_back((*it)[1]);
    for (std::sregex_iterator it(xml.begin(), xml.end(), end), e; it != e; ++it) ends.push_back((*it)[1]);
    for (std::sregex_iterator it(xml.begin(), xml.end(), any), e; it != e; ++it) ids.push_back((*it)[1]);
    EXPECT_EQ(starts.size(), c.bookmarks) << xml;
    EXPECT_EQ(std::set<std::string>(starts.begin(), starts.end()), std::set<std::string>(ends.begin(), ends.end()))
        << xml;
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << xml;
    EXPECT_NE(xml.find("<w:bookmarkStart w:id=\"30\""), std::string::npos);
    EXPECT_EQ(d->BodyParagraphs()[3].Text(), "Keep the color.");
  }
}

}  // namespace
}  // namespace docx

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "docx/comments.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/internal/readings_testing.h"
#include "docx/testing.h"
#include "docx/xml.h"
#include "docx/zip.h"

namespace docx {
namespace {

using namespace std::chrono_literals;
const std::chrono::system_clock::time_point kWhen =
    std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + 14h + 7min + 9s;

std::string partXML(Document& d, std::string_view name) {
  xml::Tree* t = wdoc(d).parsedPart(name);
  if (!t) return "<none>";
  auto s = xml::Serialize(*t);
  return s.ok() ? *s : s.error().message();
}

TEST(Initials, FromAuthor) {
  struct {
    std::string author, want;
  } cases[] = {{"Tovrel CE", "TC"}, {"Ada Bea Cleo Dee", "ABC"}, {"   ", "?"}, {"\xc3\xa9mile zola", "\xc3\x89Z"},
               {"\xc3\xa9mile zola bob", "\xc3\x89Z"}};
  for (const auto& c : cases) EXPECT_EQ(initialsFor(c.author), c.want) << c.author;
  EXPECT_EQ(withDefaults(CommentOptions{}).Initials, "TC");
}

TEST(ApplyComments, AnchorsAcrossRunsAndCreatesThePart) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t xml:space=\"preserve\">See the </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>big</w:t></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> cat run.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  base::Error err = ApplyComments(*d, {{0, {4, 15}, "Which one?\nSay."}}, {"Ed Li", "", kWhen});
  ASSERT_TRUE(err.ok()) << err.message();
  const std::string body = partXML(*d, "word/document.xml");
  EXPECT_NE(body.find(
                R"(<w:r><w:t xml:space="preserve">See </w:t></w:r><w:commentRangeStart w:id="2"/><w:r><w:t )"
                R"(xml:space="preserve">the </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>big</w:t></w:r><w:r><w:t )"
                R"(xml:space="preserve"> cat</w:t></w:r><w:commentRangeEnd w:id="2"/><w:r><w:commentReference )"
                R"(w:id="2"/></w:r><w:r><w:t xml:space="preserve"> run.</w:t></w:r>)"),
            std::string::npos)
      << body;
  EXPECT_EQ(partXML(*d, "word/comments.xml"),
            testdoc::kDecl.substr(0, testdoc::kDecl.size() - 1) +
                R"(<w:comments xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:comment )"
                R"(w:id="2" w:author="Ed Li" w:date="2024-03-05T14:07:09Z" w:initials="EL"><w:p><w:r><w:t )"
                R"(xml:space="preserve">Which one?</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">Say.</w:t>)"
                R"(</w:r></w:p></w:comment></w:comments>)");
  EXPECT_NE(partXML(*d, "[Content_Types].xml")
                .find(R"(<Override PartName="/word/comments.xml" ContentType="application/)"
                      R"(vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/></Types>)"),
            std::string::npos);
  EXPECT_EQ(partXML(*d, "word/_rels/document.xml.rels"),
            testdoc::kDecl.substr(0, testdoc::kDecl.size() - 1) +
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship )"
                R"(Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" )"
                R"(Target="comments.xml"/></Relationships>)");
  // The comment reads back.
  auto list = Comments(*d);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].Anchor, "the big cat");
}

// A main part saved as "word/document2.xml": the comments are declared
// beside it, where readers look, and not beside a stray
// "word/document.xml".
TEST(ApplyComments, DeclaresThePartBesideAMainPartUnderAnotherName) {
  const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  auto d = testdoc::Open(
      testdoc::MainPart("<w:p><w:r><w:t>Stray</w:t></w:r></w:p>"),
      {{"_rels/.rels", testdoc::kDecl + rels +
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/officeDocument\" Target=\"word/document2.xml\"/></Relationships>"},
       {"word/document2.xml", testdoc::MainPart("<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>")},
       {"word/_rels/document2.xml.rels",
        testdoc::kDecl + rels + "<Relationship Id=\"rId4\" Type=\"t\" Target=\"a\"/></Relationships>"}});
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {0, 5}, "Greeting."}}, {"", "", kWhen}).ok());
  EXPECT_EQ(partXML(*d, "word/_rels/document2.xml.rels"),
            testdoc::kDecl + rels +
                R"(<Relationship Id="rId4" Type="t" Target="a"/><Relationship Id="rId5" )"
                R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" )"
                R"(Target="comments.xml"/></Relationships>)");
  EXPECT_EQ(partXML(*d, "word/_rels/document.xml.rels"), "<none>");
  EXPECT_NE(partXML(*d, "[Content_Types].xml").find(R"(<Override PartName="/word/comments.xml")"), std::string::npos);
  // Saved and opened again, the comment is found through the main part.
  const std::string path = testdoc::TempPath("document2-comments.docx");
  ASSERT_TRUE(d->Save(path).ok());
  auto back = Open(path);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_FALSE(testdoc::StoredPart(**back, "word/_rels/document.xml.rels"));
  auto list = Comments(**back);
  ASSERT_TRUE(list.ok()) << list.error().message();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].Anchor, "Hello");
}

TEST(ApplyComments, ReusesAnExistingPartAndRaisesIds) {
  const std::string ns = std::string(xml::kMainNamespace);
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>",
      {{"word/comments.xml", testdoc::kDecl + "<w:comments xmlns:w=\"" + ns +
                                 "\"><w:comment w:id=\"20\" w:author=\"A\"><w:p><w:r><w:t>Old</w:t></w:r></w:p>"
                                 "</w:comment></w:comments>"},
       {"word/_rels/document.xml.rels",
        testdoc::kDecl +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId9\" Type=\"t\" Target=\"a\"/><Relationship Id=\"rId12\" Type=\"t\" Target=\"b\"/>"
            "<Relationship Id=\"rIdX\" Type=\"t\" Target=\"c\"/></Relationships>"}});
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {0, 5}, "Greeting."}}, {"", "", kWhen}).ok());
  const std::string c = partXML(*d, "word/comments.xml");
  EXPECT_NE(c.find(R"(<w:comment w:id="21" w:author="Tovrel CE" w:date="2024-03-05T14:07:09Z" w:initials="TC">)"),
            std::string::npos)
      << c;
  EXPECT_NE(partXML(*d, "word/_rels/document.xml.rels").find(R"(<Relationship Id="rId13" Type="http)"),
            std::string::npos);
}

TEST(ApplyComments, DeclaresThePrefixOfAPartInTheDefaultNamespace) {
  const std::string ns = std::string(xml::kMainNamespace);
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>",
                             {{"word/comments.xml", testdoc::kDecl + "<comments xmlns=\"" + ns + "\"/>"}});
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {0, 5}, "Greeting."}}, {"", "", kWhen}).ok());
  const std::string c = partXML(*d, "word/comments.xml");
  EXPECT_NE(c.find("<comments xmlns=\"" + ns + "\" xmlns:w=\"" + ns + "\"><w:comment "), std::string::npos) << c;
  // The saved part reads back with the comment in the main namespace.
  const std::string path = testdoc::TempPath("defaultns.docx");
  ASSERT_FALSE(d->Save(path));
  auto back = Open(path);
  ASSERT_TRUE(back.ok()) << back.error().message();
  auto read = Comments(**back);
  ASSERT_TRUE(read.ok()) << read.error().message();
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ((*read)[0].Text, "Greeting.");
  std::filesystem::remove(path);
}

TEST(ApplyComments, Refusals) {
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  EXPECT_TRUE(ApplyComments(*d, {}, {}).ok());
  EXPECT_EQ(wdoc(*d).parsedPart("word/comments.xml"), nullptr);
  EXPECT_EQ(ApplyComments(*d, {{0, {3, 3}, "x"}}, {}).message(),
            "paragraph 0: span [3 3] does not fall inside this paragraph's text");
  EXPECT_EQ(ApplyComments(*d, {{0, {0, 3}, "  "}}, {}).message(), "paragraph 0: a comment with no text says nothing");
  EXPECT_EQ(ApplyComments(*d, {{4, {0, 3}, "x"}}, {}).message(),
            "comment names paragraph 4, which this document does not have");
}


// Markers that hold no text (Word writes a rendered page break into the
// run at each page break) never stop a run from being cut: the comment
// covers its words, not the run or the paragraph.
TEST(ApplyComments, CutsRunsAroundEmptyMarkers) {
  struct Case {
    const char* name;
    std::string run;
    std::string want;
  } cases[] = {
      {"rendered page break leading the run", "<w:r><w:lastRenderedPageBreak/><w:t>We saw a stale read here.</w:t></w:r>",
       "|We saw a [c2 stale read c2]{c2} here."},
      {"rendered page break inside the anchor",
       "<w:r><w:t xml:space=\"preserve\">We saw a stale </w:t><w:lastRenderedPageBreak/><w:t>read here.</w:t></w:r>",
       "We saw a [c2 stale |read c2]{c2} here."},
      {"proofing and bookmark marks in the run",
       "<w:r><w:proofErr w:type=\"spellStart\"/><w:t xml:space=\"preserve\">We saw a </w:t><w:bookmarkStart "
       "w:id=\"0\" w:name=\"b\"/><w:t>stale read here.</w:t><w:bookmarkEnd w:id=\"0\"/></w:r>",
       "We saw a [c2 [bm0 stale read c2]{c2} here. bm0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody("<w:p>" + c.run + "</w:p>");
    ASSERT_TRUE(d);
    ASSERT_TRUE(ApplyComments(*d, {{0, {9, 19}, "Which read?"}}, {"Ed", "", kWhen}).ok());
    EXPECT_EQ(testdoc::Reading(d->BodyParagraphs()[0].el, true), c.want) << partXML(*d, "word/document.xml");
    EXPECT_EQ(d->BodyParagraphs()[0].Text(), "We saw a stale read here.");
  }
}

// Cutting a run whose properties carry a tracked change gives each piece
// a change id of its own, apart from the comment's.
TEST(ApplyComments, CutRunsKeepRevisionIDsUnique) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"1\" w:author=\"Ed\" w:date=\"2024-03-05T14:07:09Z\"><w:rPr/>"
      "</w:rPrChange></w:rPr><w:t>We saw a stale read here.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {9, 19}, "Which read?"}}, {"Ed", "", kWhen}).ok());
  const std::string body = partXML(*d, "word/document.xml");
  std::vector<std::string> ids;
  for (size_t at = body.find("w:id=\""); at != std::string::npos; at = body.find("w:id=\"", at + 1)) {
    const size_t v = at + 6;
    const std::string id = body.substr(v, body.find('"', v) - v);
    // The comment's id stands on its range end and reference too.
    const size_t tag = body.rfind('<', at);
    if (body.compare(tag, 18, "<w:commentRangeEnd") != 0 && body.compare(tag, 19, "<w:commentReference") != 0) {
      ids.push_back(id);
    }
  }
  EXPECT_EQ(ids.size(), 4u) << body;  // three pieces of the run and the comment
  std::sort(ids.begin(), ids.end());
  EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << body;
}

TEST(ApplyComments, RefusesAPackageWithoutContentTypes) {
  zip::Writer w;
  ASSERT_TRUE(
      w.Add(zip::NewHeader("word/document.xml"), testdoc::MainPart("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>")).ok());
  auto bytes = w.Finish();
  ASSERT_TRUE(bytes.ok());
  auto d = openBytes(*bytes, "in.docx");
  ASSERT_TRUE(d.ok()) << d.error().message();
  EXPECT_EQ(ApplyComments(**d, {{0, {0, 5}, "x"}}, {}).message(),
            "in.docx has no [Content_Types].xml, so a comments part cannot be declared");
}

// Comments on one span nest; a run holding a field character is not cut
// and lies wholly inside the range; lines are kept as written.
TEST(ApplyComments, NestsAndKeepsUncuttableRunsWhole) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t>Hello</w:t><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:t xml:space=\"preserve\"> there "
      "x</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {1, 9}, "a\n  b\n"}, {0, {1, 9}, "second"}}, {"", "", kWhen}).ok());
  EXPECT_NE(partXML(*d, "word/document.xml")
                .find(R"(<w:p><w:commentRangeStart w:id="2"/><w:commentRangeStart w:id="3"/><w:r><w:t>Hello</w:t>)"
                      R"(<w:fldChar w:fldCharType="begin"/></w:r><w:r><w:t xml:space="preserve"> the</w:t></w:r>)"
                      R"(<w:commentRangeEnd w:id="3"/><w:r><w:commentReference w:id="3"/></w:r><w:commentRangeEnd )"
                      R"(w:id="2"/><w:r><w:commentReference w:id="2"/></w:r><w:r><w:t xml:space="preserve">re x</w:t>)"
                      R"(</w:r></w:p>)"),
            std::string::npos)
      << partXML(*d, "word/document.xml");
  EXPECT_NE(partXML(*d, "word/comments.xml")
                .find(R"(<w:p><w:r><w:t xml:space="preserve">a</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">)"
                      R"(  b</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve"></w:t></w:r></w:p></w:comment>)"),
            std::string::npos)
      << partXML(*d, "word/comments.xml");
}

// ---- Real clients: the written comments read right in other programs ----

// Text with the XML tags taken out.
std::string untagged(std::string_view s) {
  std::string out;
  bool inTag = false;
  for (char c : s) {
    if (c == '<') inTag = true;
    if (!inTag) out += c;
    if (c == '>') inTag = false;
  }
  return out;
}

// Each annotation of a flat ODT text: its author and first paragraph, and
// the text between it and its end mark; "|" between the three.
std::vector<std::string> annotations(const std::string& fodt) {
  std::vector<std::string> out;
  for (size_t at = fodt.find("<office:annotation "); at != std::string::npos;
       at = fodt.find("<office:annotation ", at + 1)) {
    const size_t close = fodt.find("</office:annotation>", at);
    const size_t end = fodt.find("<office:annotation-end", close);
    if (close == std::string::npos || end == std::string::npos) break;
    const std::string note = fodt.substr(at, close - at);
    auto inner = [&](const std::string& open, const std::string& shut) {
      const size_t a = note.find(open), b = note.find(shut, a);
      return a == std::string::npos || b == std::string::npos ? std::string("?")
                                                              : untagged(note.substr(a, b - a));
    };
    const size_t from = close + std::string_view("</office:annotation>").size();
    out.push_back(inner("<dc:creator>", "</dc:creator>") + "|" + inner("<text:p>", "</text:p>") + "|" +
                  untagged(fodt.substr(from, end - from)));
  }
  return out;
}

TEST(ApplyComments, PandocAndLibreOfficeReadTheComments) {
  if (!testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: comments not checked in a real reader";
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t xml:space=\"preserve\">See the </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>big</w:t></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> cat run.</w:t></w:r></w:p><w:p><w:r><w:t>Then stop.</w:t></w:r></w:p>"
      "<w:p><w:r><w:lastRenderedPageBreak/><w:t>We saw a stale read here.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {4, 15}, "Which one?"}, {1, {0, 4}, "Too abrupt."}, {2, {9, 19}, "Which read?"}},
                            {"Ed Li", "", kWhen})
                  .ok());
  const std::string dir = testdoc::TempPath("comments_real");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/commented.docx";
  ASSERT_TRUE(d->Save(path).ok());

  // pandoc keeps comments only when it keeps every change.
  std::string out;
  ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=all --wrap=none -t markdown " + path + " 2>&1", out)) << out;
  EXPECT_NE(out.find(R"(See [Which one?]{.comment-start id="2" author="Ed Li" date="2024-03-05T14:07:09Z"})"
                     R"(the *big* cat[]{.comment-end id="2"} run.)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"([Too abrupt.]{.comment-start id="3" author="Ed Li" date="2024-03-05T14:07:09Z"})"
                     R"(Then[]{.comment-end id="3"} stop.)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"(We saw a [Which read?]{.comment-start id="4" author="Ed Li" date="2024-03-05T14:07:09Z"})"
                     R"(stale read[]{.comment-end id="4"} here.)"),
            std::string::npos)
      << out;

  if (!testdoc::HaveTool("soffice")) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "soffice is not installed: LibreOffice reading of comments not checked";
  }
  // Plain text leaves comments out; the flat ODT has them as annotations.
  ASSERT_TRUE(testdoc::OfficeConvert(path, "fodt", dir, dir, out)) << out;
  auto fodt = base::ReadFile(dir + "/commented.fodt");
  ASSERT_TRUE(fodt.ok()) << "LibreOffice wrote nothing: " << out;
  EXPECT_EQ(annotations(*fodt), (std::vector<std::string>{"Ed Li|Which one?|the big cat", "Ed Li|Too abrupt.|Then",
                                                      "Ed Li|Which read?|stale read"}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace docx

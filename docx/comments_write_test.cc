#include <gtest/gtest.h>

#include <chrono>

#include "docx/comments.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "docx/xml.h"

namespace docx {
namespace {

using namespace std::chrono_literals;
const std::chrono::system_clock::time_point kWhen =
    std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + 14h + 7min + 9s;

std::string partXML(Document& d, std::string_view name) {
  xml::Tree* t = d.parsedPart(name);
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

TEST(ApplyComments, Refusals) {
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  EXPECT_TRUE(ApplyComments(*d, {}, {}).ok());
  EXPECT_EQ(d->parsedPart("word/comments.xml"), nullptr);
  EXPECT_EQ(ApplyComments(*d, {{0, {3, 3}, "x"}}, {}).message(),
            "paragraph 0: span [3 3] does not fall inside this paragraph's text");
  EXPECT_EQ(ApplyComments(*d, {{0, {0, 3}, "  "}}, {}).message(), "paragraph 0: a comment with no text says nothing");
  EXPECT_EQ(ApplyComments(*d, {{4, {0, 3}, "x"}}, {}).message(),
            "comment names paragraph 4, which this document does not have");
}

}  // namespace
}  // namespace docx

#include "cli/internal/batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter/extract.h"
#include "chapter/housestyle.h"
#include "chapter/styleplan.h"
#include "docx/housestyles.h"
#include "docx/restyle.h"
#include "docx/testing.h"

namespace cli {
namespace {

std::string para(const std::string& text, const std::string& style = "") {
  return "<w:p>" + (style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>") +
         "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// What the gates and the split locator read of a paragraph's kind.
struct Kind {
  std::string style, tag;
  bool list = false, ordered = false, editable = false;
  std::vector<chapter::Span> protect;
  bool operator==(const Kind&) const = default;
};

Kind kindOf(const chapter::Paragraph& p) {
  return {p.Style, p.Tag, p.List.has_value(), p.List && p.List->Ordered, p.Editable, p.Protected};
}

std::ostream& operator<<(std::ostream& os, const Kind& k) {
  return os << k.style << " " << k.tag << " list=" << k.list << " ordered=" << k.ordered << " editable=" << k.editable
            << " protected=" << k.protect.size();
}

// For every house style: the chapter restyled in memory reads each
// paragraph as extraction reads the document once the style change is
// written, from prose and from a list item alike.
TEST(RestyledChapter, ReadsAsTheRestyledDocumentExtracts) {
  const wordstyle::Catalog* cat = chapter::HouseCatalog();
  ASSERT_NE(cat, nullptr);
  std::vector<std::string> ids;
  for (const wordstyle::Style& s : cat->Styles) ids.push_back(s.ID);
  for (const std::string& from : {std::string(), std::string("ListBullet")}) {
    for (const std::string& id : ids) {
      SCOPED_TRACE(id + " from " + (from.empty() ? "no style" : from));
      auto doc = docx::testdoc::OpenBody(para("Before the change.") + para("Run the tests twice.", from),
                                         {{"word/styles.xml", docx::testdoc::StylesPart("")}});
      ASSERT_TRUE(doc);
      auto before = chapter::Extract(doc.get());
      ASSERT_TRUE(before.ok());
      const chapter::Chapter restyled = restyledChapter(*before, {{1, id}});

      ASSERT_TRUE(docx::EnsureStyles(*doc, chapter::StyleDefinitions(*cat, {id})).ok());
      const wordstyle::Style* s = cat->ByID(id);
      const std::string list = s->Kind == "bullet" ? "bullet" : s->Kind == "numbered" ? "number" : "";
      ASSERT_TRUE(docx::ApplyStyleChanges(*doc, {{.Pid = 1, .StyleID = id, .List = list}}, {}).ok());
      auto after = chapter::Extract(doc.get());
      ASSERT_TRUE(after.ok());
      EXPECT_EQ(kindOf(restyled.Paragraphs[1]), kindOf(after->Paragraphs[1]));
      EXPECT_EQ(restyled.Paragraphs[0], before->Paragraphs[0]);
    }
  }
}

TEST(JudgeStyleOverrides, ResolvesTheStyleBeforeThePid) {
  const wordstyle::Catalog* cat = chapter::HouseCatalog();
  ASSERT_NE(cat, nullptr);
  chapter::Chapter ch;
  ch.Paragraphs.resize(3);
  for (int i = 0; i < 3; ++i) ch.Paragraphs[size_t(i)].Pid = i;
  const std::vector<chapter::StyleOverride> overrides = {
      {.Pid = 9, .Style = "No Such Style", .Note = ""},  // both faults: the style's is the one apply stops with
      {.Pid = -1, .Style = "P-Regular", .Note = ""},
      {.Pid = 0, .Style = "P - Regular", .Note = ""},  // the display name: no resolution note
      {.Pid = 1, .Style = "Heading 2", .Note = ""},    // Word's name, resolved through the catalogue
      {.Pid = 0, .Style = "H2-Heading", .Note = ""},   // replaces the first override of pid 0
  };
  const styleJudgement j = judgeStyleOverrides(ch, overrides, cat, "");
  ASSERT_EQ(j.rejected.size(), 2u);
  EXPECT_EQ(j.rejected[0].Reason, "unknown_style");
  EXPECT_EQ(j.rejected[0].Style, overrides[0]);
  EXPECT_EQ(j.rejected[1].Reason, "pid_range");
  EXPECT_EQ(j.rejected[1].Detail, "this chapter has no such paragraph");
  ASSERT_EQ(j.resolved.size(), 1u);
  EXPECT_EQ(j.resolved[0].Pid, 1);
  EXPECT_EQ(j.resolved[0].Style, "Heading 2");
  EXPECT_EQ(j.targets, (std::map<int64_t, std::string>{{0, "H2-Heading"}, {1, j.resolved[0].ResolvesTo}}));

  const styleJudgement none = judgeStyleOverrides(ch, overrides, nullptr, "reading the Word catalog: gone");
  ASSERT_EQ(none.rejected.size(), 1u);
  EXPECT_EQ(none.rejected[0], (styleRejection{{}, "catalog", "reading the Word catalog: gone"}));
  EXPECT_TRUE(none.targets.empty());
}

TEST(DocumentPathOf, TheRecordedSourceOrTheGivenPath) {
  chapter::Chapter ch;
  EXPECT_EQ(documentPathOf(ch, "ch.json"), "ch.json");
  ch.SourcePath = "book/ch3.docx";  // nothing there, read against the JSON's folder
  EXPECT_EQ(documentPathOf(ch, "ch.json"), "ch.json");
  ch.SourcePath = "internal/batch_test.cc";  // a file that is there
  EXPECT_EQ(documentPathOf(ch, "ch.json"), "internal/batch_test.cc");
}

}  // namespace
}  // namespace cli

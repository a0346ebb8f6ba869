#include "chapter/housestyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/document.h"
#include "docx/restyle.h"
#include "docx/styles.h"
#include "docx/testing.h"

namespace chapter {
namespace {

using namespace std::chrono;
const docx::RedlineOptions kStamp{"Ed", sys_days{2024y / 3 / 5} + 14h + 7min + 9s};

const wordstyle::Catalog& catalog() {
  static const wordstyle::Catalog cat = wordstyle::Load().value();
  return cat;
}

std::string para(const std::string& text, const std::string& style = "") {
  std::string pPr = style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
  return "<w:p>" + pPr + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

std::unique_ptr<docx::Document> open(const std::string& body) {
  return docx::testdoc::OpenBody(
      body, {{"word/styles.xml", docx::testdoc::StylesPart(
                                     "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                                     "</w:style><w:style w:type=\"paragraph\" w:styleId=\"P-Regular\"><w:name "
                                     "w:val=\"Mine\"/><w:rPr><w:b/></w:rPr></w:style>")}});
}

std::vector<std::string> texts(const docx::Document& d) {
  std::vector<std::string> out;
  for (const docx::ParagraphXML& p : d.BodyParagraphs()) out.push_back(p.Text());
  return out;
}

TEST(StyleDefinitions, BreadthFirstEachOnce) {
  auto defs = StyleDefinitions(catalog(), {"", "no-such", "HS-ChapterNumber", "HS-ChapterTitle", "HS-ChapterNumber"});
  std::vector<std::string> ids;
  for (const auto& d : defs) ids.push_back(d.ID);
  // "Normal" is not a catalogue style: the chain ends there.
  EXPECT_EQ(ids, (std::vector<std::string>{"HS-ChapterNumber", "HS-ChapterTitle"}));
  EXPECT_EQ(defs[0].Size, 168);
  EXPECT_TRUE(defs[0].OutlineSet);
}

TEST(TitleShaped, ReadsLikeATitle) {
  EXPECT_TRUE(TitleShaped("one two three four five six seven eight nine ten eleven twelve"));
  EXPECT_FALSE(TitleShaped("one two three four five six seven eight nine ten eleven twelve thirteen"));
  EXPECT_FALSE(TitleShaped("Is it?"));
  EXPECT_FALSE(TitleShaped("  "));
  EXPECT_TRUE(TitleShaped("And then\u2026"));
}

TEST(SplitChapterFurniture, SplitsTheChapterLineAndDeletesOnlyTitleCopies) {
  struct Case {
    std::vector<std::string> body;
    std::optional<ChapterFurniture> want;
    std::vector<std::string> after;  // text views after the split
  } cases[] = {
      {{"Getting Started", "", "Chapter 3: Getting Started"},
       ChapterFurniture{"3", "Getting Started", {"Getting Started"}},
       {"", "", "3", "Getting Started"}},
      // The em dash is three bytes: positions are code points.
      {{"Part One: Foundations", "CHAPTER 12", "Chapter 12 \u2014 Data at Rest \u2014 Again"},
       ChapterFurniture{"12", "Data at Rest \u2014 Again", {"CHAPTER 12"}},
       {"Part One: Foundations", "", "12", "Data at Rest \u2014 Again"}},
      {{"Chapter 3.1 Data"}, ChapterFurniture{"3", "1 Data", {}}, {"3", "1 Data"}},
      {{"CHAPTER 3: Data"}, std::nullopt, {"CHAPTER 3: Data"}},
      {{"Chapter 3 Data"}, std::nullopt, {"Chapter 3 Data"}},
      {{"Chapter 3:"}, std::nullopt, {"Chapter 3:"}},
      {{"A", "B", "C", "Chapter 1: X"}, std::nullopt, {"A", "B", "C", "Chapter 1: X"}},
      {{"It began.", "Chapter 1: X"}, std::nullopt, {"It began.", "Chapter 1: X"}},
  };
  for (const Case& c : cases) {
    std::string body;
    for (const std::string& t : c.body) body += para(t);
    auto d = open(body);
    ASSERT_TRUE(d);
    auto got = SplitChapterFurniture(*d, catalog(), kStamp);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got->Report, c.want) << c.body.back();
    EXPECT_EQ(texts(*d), c.after) << c.body.back();
    if (!c.want) continue;
    const size_t line = c.after.size() - 2;
    EXPECT_EQ(d->BodyParagraphs()[line].Style, "HS-ChapterNumber");
    EXPECT_EQ(d->BodyParagraphs()[line + 1].Style, "HS-ChapterTitle");
    // Only the two chapter styles were installed; the document's own P-Regular stays as it is.
    EXPECT_EQ(got->Styles.Added, (std::vector<std::string>{"HS-ChapterNumber", "HS-ChapterTitle"}));
    EXPECT_TRUE(got->Styles.Rewritten.empty());
    // A second run finds the line styled and changes nothing.
    auto again = SplitChapterFurniture(*d, catalog(), kStamp);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again->Report);
  }
}

// A run that restyled the chapter line to a chapter style (the planner
// maps an arriving "Chapter Title" there) has not split it: "already
// split" is read from the style the line arrived with.
TEST(SplitChapterFurniture, AlreadySplitIsJudgedByTheArrivedStyle) {
  for (const std::string arrivedAs : {"", "HS-ChapterTitle"}) {
    SCOPED_TRACE(arrivedAs);
    auto d = open(para("Chapter 3: Getting Started", arrivedAs) + para("Text."));
    ASSERT_TRUE(d);
    const ArrivedStyles arrived(*d);
    ASSERT_TRUE(docx::EnsureStyles(*d, StyleDefinitions(catalog(), {"HS-ChapterTitle"})).ok());
    auto kept = docx::ApplyStyleChanges(*d, {{.Pid = 0, .StyleID = "HS-ChapterTitle", .List = ""}}, kStamp);
    ASSERT_TRUE(kept.ok()) << kept.error().message();
    ASSERT_EQ(d->BodyParagraphs()[0].Style, "HS-ChapterTitle");

    auto got = SplitChapterFurniture(*d, catalog(), kStamp, &arrived);
    ASSERT_TRUE(got.ok()) << got.error().message();
    if (!arrivedAs.empty()) {
      EXPECT_FALSE(got->Report);
      continue;
    }
    EXPECT_EQ(got->Report, (ChapterFurniture{"3", "Getting Started", {}}));
    EXPECT_EQ(texts(*d), (std::vector<std::string>{"3", "Getting Started", "Text."}));
    // The split's new paragraph was never seen on arrival: its own style
    // counts, so a second split finds the opening done.
    const ArrivedStyles now(*d);
    auto again = SplitChapterFurniture(*d, catalog(), kStamp, &now);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again->Report);
  }
}

TEST(InstallHouseStyles, ReconcilesTheDocumentsHouseStylesToo) {
  auto d = open(para("x"));
  ASSERT_TRUE(d);
  auto got = InstallHouseStyles(*d, catalog(), {"HS-ChapterTitle"});
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(got->Added, std::vector<std::string>{"HS-ChapterTitle"});
  EXPECT_EQ(got->Rewritten, std::vector<std::string>{"P-Regular"});
}

}  // namespace
}  // namespace chapter

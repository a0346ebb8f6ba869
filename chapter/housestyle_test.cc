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
    // Only the two chapter styles were installed; the document's own
    // P-Regular, a house style it defines its own way, is reconciled too.
    EXPECT_EQ(got->Styles.Added, (std::vector<std::string>{"HS-ChapterNumber", "HS-ChapterTitle"}));
    EXPECT_EQ(got->Styles.Rewritten, std::vector<std::string>{"P-Regular"});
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

// Markup the Word layer cannot cut or delete costs only that one piece of
// the opening, with a note naming the paragraph: a chapter line inside a
// content control keeps the whole opening as it arrived (its title copy
// too, and no chapter style is installed); a title copy holding an
// equation stays while the line is still split.
TEST(SplitChapterFurniture, MarkupThatCannotBeCutSkipsOnlyThatPiece) {
  const std::string math =
      "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:r><m:t>x</m:t></m:r>"
      "</m:oMath>";
  const std::string run = "<w:r><w:t xml:space=\"preserve\">";
  const std::string controlled = "<w:p><w:sdt><w:sdtContent>" + run + "Chapter 3: Cleaning Messy Data</w:t></w:r>" +
                                 "</w:sdtContent></w:sdt></w:p>";
  struct Case {
    std::string name;
    std::string body;
    std::optional<ChapterFurniture> want;
    std::vector<std::string> after;
    std::string note;
    std::vector<std::string> untouched;  // paragraphs whose markup must read as it arrived
  } cases[] = {
      {"a chapter line in a content control",
       para("Cleaning Messy Data") + controlled + para("Text."),
       std::nullopt,
       {"Cleaning Messy Data", "Chapter 3: Cleaning Messy Data", "Text."},
       "the chapter opening at paragraph 1 (\"Chapter 3: Cleaning Messy Data\") was left as it arrived, not split "
       "into a chapter number and a title, because its markup cannot be cut there without breaking an element that "
       "must stay whole (item start 1 maps to an element outside the paragraph); split it by hand and style the "
       "parts HS-ChapterNumber and HS-ChapterTitle",
       {para("Cleaning Messy Data"), controlled}},
      {"an equation in the title copy",
       "<w:p>" + run + "Sums of </w:t></w:r>" + math + "</w:p><w:p>" + run + "Chapter 3: Sums of </w:t></w:r>" +
           math + "</w:p>" + para("Text."),
       ChapterFurniture{"3", "Sums of \uFFFC", {}},
       {"Sums of \uFFFC", "3", "Sums of \uFFFC", "Text."},
       "paragraph 0 (\"Sums of \uFFFC\"), a copy of the chapter title before the chapter opening, was kept because "
       "its markup cannot be deleted as a tracked change (deleting paragraph 0: span [0 9] covers an equation, which "
       "is not edited as a tracked change); delete it by hand",
       {"<w:p>" + run + "Sums of </w:t></w:r>" + math + "</w:p>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(c.body);
    ASSERT_TRUE(d);
    auto got = SplitChapterFurniture(*d, catalog(), kStamp);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got->Report, c.want);
    EXPECT_EQ(texts(*d), c.after);
    ASSERT_EQ(got->Notes.size(), 1u);
    EXPECT_EQ(got->Notes[0], c.note);
    const std::string body = docx::testdoc::PartXML(*d, "word/document.xml").value_or("");
    for (const std::string& p : c.untouched) EXPECT_NE(body.find(p), std::string::npos) << p << "\nin " << body;
    if (!c.want) {
      EXPECT_TRUE(got->Styles.Added.empty());
      EXPECT_TRUE(got->Strips.empty());
      EXPECT_EQ(body.find("HS-Chapter"), std::string::npos) << body;
    }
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

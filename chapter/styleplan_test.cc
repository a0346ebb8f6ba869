/*
 * Builds small Word packages in memory from strings of WordprocessingML, plans them with
 * PlanStyles, and checks the planner's paragraphs and decisions. Para and TextRun write the body
 * and OpenBody turns it into a document, with style and numbering parts added where a test needs
 * them. The central test plans one mixed document twice, once through PlanStyles and once from
 * facts read with every run walked, and wants the same decisions. The others vary shading,
 * supplied texts, numbering and a broken style sheet, and the last checks that the catalogue is
 * kept between calls.
 */
#include "chapter/styleplan.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "docx/document.h"
#include "docx/styles.h"
#include "docx/testing.h"

namespace chapter {
namespace {

using docx::testdoc::OpenBody;
using docx::testdoc::Part;
using docx::testdoc::StylesPart;

// A paragraph with style id `style` (none when empty) and paragraph
// properties `pPr`, holding `runs`.
std::string Para(const std::string& style, const std::string& runs, const std::string& pPr = "") {
  std::string p = "<w:p>";
  // With neither a style nor properties no w:pPr is written, which gives the planner a paragraph
  // without a style. When both are given, w:pStyle goes first, as the schema orders the children
  // of w:pPr.
  if (!style.empty() || !pPr.empty()) {
    p += "<w:pPr>";
    if (!style.empty()) p += "<w:pStyle w:val=\"" + style + "\"/>";
    p += pPr + "</w:pPr>";
  }
  return p + runs + "</w:p>";
}

// Both arguments are pasted in unescaped, so a text holding & or < must come already written as an
// entity. xml:space="preserve" keeps the blanks of runs such as " " and "   ", which the mixed
// document relies on.
std::string TextRun(const std::string& text, const std::string& rPr = "") {
  return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}

// These strings are initialised in the order they stand in, so the ones kMixed is joined from must
// stay above it.
const std::string kMono = "<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/>";
const std::string kDrawing = "<w:r><w:drawing/></w:r>";
const std::string kShade = "<w:shd w:val=\"clear\" w:fill=\"E2EFD9\"/>";
// Refers to list 1 at its first level. What that draws depends on the numbering part beside it: a
// decimal number with kNumbering, a bullet with the part in ListsAsWordDrawsThem.
const std::string kNumPr = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";

// The lookup runs from w:num 1 to abstract list 0 to its level 0, which is decimal, so a paragraph
// with kNumPr is planned as both Numbered and Bulleted: PlanStyles sets Bulleted for a list item
// of any kind.
const std::string kNumbering = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                               R"(<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                               R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>)"
                               R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>)";

// The style's id and name differ on purpose of the lookup: a paragraph carries "MyList", while
// "List Bullet" is found only through this part.
const Part kStyles{"word/styles.xml",
                   StylesPart("<w:style w:type=\"paragraph\" w:styleId=\"MyList\"><w:name w:val=\"List Bullet\"/>"
                              "</w:style>")};

// A chapter that reaches every branch of the planner, including the
// paragraphs whose runs it does read (no style, or blank text) beside
// styled ones whose runs it does not.
const std::string kMixed =
    Para("Normal", TextRun("A plain sentence that runs on for a while.")) +
    Para("", TextRun("sudo make install")) +
    Para("", TextRun("Figure 3.2: Architecture")) +
    Para("", kDrawing + TextRun("A picture")) +
    Para("Normal", kDrawing) +                 // styled image: judged by its style
    Para("Normal", TextRun("x = 1", kMono)) +  // styled monospace: the same
    Para("", TextRun("x", kMono) + TextRun(" ") + TextRun("y", kMono)) +
    Para("", TextRun("NOTE: Back up first."), kShade) +
    Para("", TextRun("Shaded, but no opener."), kShade) +
    Para("", TextRun("Load the file."), kNumPr) +
    Para("", TextRun("A short line")) +
    Para("", TextRun("A longer paragraph of prose that follows the short line above.")) +
    Para("", TextRun("   ")) +
    Para("", "") +
    Para("Fancy", TextRun("An unknown style.")) +
    Para("MyList", TextRun("An item.")) +
    Para("Heading5", TextRun("Deeper"));

// The planner's paragraphs from every fact the Word layer has, every run
// walked: what a plan is judged against.
std::vector<wordstyle::Paragraph> FullParagraphs(docx::Document& doc) {
  std::vector<wordstyle::Paragraph> out;
  auto facts = docx::Facts(doc);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns one; the next line does the leaving.
  EXPECT_TRUE(facts.ok()) << facts.error().message();
  if (!facts.ok()) return out;
  for (const docx::ParagraphFacts& f : *facts) {
    // Filled by position, so the order must follow the members of wordstyle::Paragraph. The list
    // level, continuation and table are left at their defaults.
    out.push_back({f.Pid, f.Style, f.StyleName, f.Text, f.Numbered, f.Bulleted, f.Monospaced, f.HasDrawing,
                   f.Shaded});
  }
  return out;
}

// The nine members FullParagraphs fills, as a tuple of references, so `p` must outlive the
// comparison. Members that PlanStyles alone sets, such as ListLevel, are left out, since they
// could differ from the reference.
auto Fields(const wordstyle::Paragraph& p) {
  return std::tie(p.Pid, p.Style, p.StyleName, p.Text, p.Numbered, p.Bulleted, p.Monospaced, p.HasDrawing,
                  p.Shaded);
}

TEST(PlanStyles, DecidesAsFromEveryFact) {
  const wordstyle::Catalog* cat = HouseCatalog();
  ASSERT_NE(cat, nullptr);
  auto doc = OpenBody(kMixed, {kStyles, {"word/numbering.xml", kNumbering}});
  ASSERT_TRUE(doc);
  const std::vector<wordstyle::Paragraph> full = FullParagraphs(*doc);
  auto plan = PlanStyles(*doc, *cat);
  ASSERT_TRUE(plan.ok()) << plan.error().message();

  // Runs left unwalked never change a decision.
  EXPECT_EQ(plan->Decisions, cat->Plan(full));
  ASSERT_EQ(plan->Paragraphs.size(), full.size());
  for (size_t i = 0; i < full.size(); ++i) {
    SCOPED_TRACE(i);
    wordstyle::Paragraph want = full[i];
    // The reverse of the test by which PlanStyles chooses the runs to walk: a style and a
    // non-blank text together mean unwalked, so both facts are expected false whatever the runs
    // hold. The two conditions must change together.
    if (!want.Style.empty() && !base::unicode::TrimSpace(want.Text).empty()) {
      want.HasDrawing = false;
      want.Monospaced = false;
    }
    EXPECT_EQ(Fields(plan->Paragraphs[i]), Fields(want));
  }

  // The fixture reaches what it is meant to: walked unstyled runs, unwalked
  // styled ones, a shaded paragraph, and several decisions.
  EXPECT_TRUE(plan->Paragraphs[3].HasDrawing);
  // The numbers are positions in kMixed counted from 0, so a paragraph inserted there shifts them.
  // Number 6 is "x", a plain blank and "y": the blank run without the font must not spoil
  // Monospaced.
  EXPECT_TRUE(plan->Paragraphs[6].Monospaced);
  // Each pair shows a fact that is present in the document yet left unread in the plan. Paragraph
  // 4 holds just a drawing, so this also needs its text view to be non-blank; a blank one would
  // have its runs walked.
  EXPECT_TRUE(full[4].HasDrawing);
  EXPECT_FALSE(plan->Paragraphs[4].HasDrawing);
  EXPECT_TRUE(full[5].Monospaced);
  EXPECT_FALSE(plan->Paragraphs[5].Monospaced);
  EXPECT_TRUE(plan->Paragraphs[7].Shaded);
  // A floor, so that the equality of decisions above cannot be met by two nearly empty lists.
  EXPECT_GE(plan->Decisions.size(), 10u);
}

TEST(PlanStyles, ShadingOnlyWhenAsked) {
  const wordstyle::Catalog* cat = HouseCatalog();
  ASSERT_NE(cat, nullptr);
  auto doc = OpenBody(Para("", TextRun("NOTE: Back up first."), kShade));
  ASSERT_TRUE(doc);
  struct Case {
    bool shaded;
    std::string kind;  // of the style the paragraph is given
  };
  // The same document is planned both times, so the option alone makes the difference: the opener
  // "NOTE:" gives an infobox with shading and not without it.
  for (const Case& c : {Case{true, "infobox"}, Case{false, "zoror"}}) {
    SCOPED_TRACE(c.shaded);
    StylePlanOptions opts;
    opts.Shaded = c.shaded;
    auto plan = PlanStyles(*doc, *cat, opts);
    ASSERT_TRUE(plan.ok()) << plan.error().message();
    EXPECT_EQ(plan->Paragraphs.at(0).Shaded, c.shaded);
    ASSERT_EQ(plan->Decisions.size(), 1u);
    const wordstyle::Decision& d = plan->Decisions[0];
    EXPECT_TRUE(d.Confident);
    const wordstyle::Style* s = cat->ByID(d.To);
    ASSERT_NE(s, nullptr) << d.To;
    EXPECT_EQ(s->Kind, c.kind);
  }
}

TEST(PlanStyles, TextsGivenAreTakenAsTheyAre) {
  const wordstyle::Catalog* cat = HouseCatalog();
  ASSERT_NE(cat, nullptr);
  auto doc = OpenBody(Para("", TextRun("A sentence of prose.")) + Para("Normal", TextRun("Another.")));
  ASSERT_TRUE(doc);
  struct Case {
    std::string name;
    std::vector<std::string> texts;
    std::string first;  // the first paragraph's text in the plan
  };
  // The supplied caption differs from the document's own text, which shows which one was used. One
  // text for two paragraphs is a wrong count, so the whole list is dropped, including the entry
  // that would have fitted paragraph 0.
  const std::vector<Case> cases = {
      {"one per paragraph", {"Figure 1: A caption", "Another."}, "Figure 1: A caption"},
      {"too few: built", {"Figure 1: A caption"}, "A sentence of prose."},
      {"none: built", {}, "A sentence of prose."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StylePlanOptions opts;
    opts.Texts = c.texts;
    auto plan = PlanStyles(*doc, *cat, opts);
    ASSERT_TRUE(plan.ok()) << plan.error().message();
    ASSERT_EQ(plan->Paragraphs.size(), 2u);
    EXPECT_EQ(plan->Paragraphs[0].Text, c.first);
    ASSERT_FALSE(plan->Decisions.empty());
    const wordstyle::Style* s = cat->ByID(plan->Decisions[0].To);
    ASSERT_NE(s, nullptr);
    // The kind must follow the text that was planned, so a supplied text reaches the decision and
    // not just the stored paragraph.
    EXPECT_EQ(s->Kind, c.first.starts_with("Figure") ? "caption" : "zoror");
  }
}

// The planner learns how Word lists each paragraph from the document:
// own numbering, numbering through the style and its base, the format of
// the level drawn, and numbering switched off.
TEST(PlanStyles, ListsAsWordDrawsThem) {
  const wordstyle::Catalog* cat = HouseCatalog();
  ASSERT_NE(cat, nullptr);
  const std::string numbering =
      R"(<?xml version="1.0" encoding="UTF-8"?>)"
      R"(<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl>)"
      R"(<w:lvl w:ilvl="1"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>)"
      R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>)";
  // MoreSteps has no numbering of its own and takes level 1 of list 1 from Steps through
  // w:basedOn. Both are named "Body Text", so the name gives no hint of a list.
  const Part styles{"word/styles.xml",
                    StylesPart("<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
                               "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List "
                               "Paragraph\"/><w:basedOn w:val=\"Normal\"/></w:style>"
                               "<w:style w:type=\"paragraph\" w:styleId=\"Steps\"><w:name w:val=\"Body Text\"/>"
                               "<w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
                               "<w:style w:type=\"paragraph\" w:styleId=\"MoreSteps\"><w:name w:val=\"Body Text\"/>"
                               "<w:basedOn w:val=\"Steps\"/></w:style>")};
  // The last paragraph's w:numId of 0 is how WordprocessingML switches numbering off.
  auto doc = OpenBody(Para("Normal", TextRun("Milk."), kNumPr) + Para("ListParagraph", TextRun("Whole, not skimmed.")) +
                          Para("MoreSteps", TextRun("Stir.")) +
                          Para("Normal", TextRun("Not an item."), "<w:numPr><w:numId w:val=\"0\"/></w:numPr>"),
                      {styles, {"word/numbering.xml", numbering}});
  ASSERT_TRUE(doc);
  auto plan = PlanStyles(*doc, *cat);
  ASSERT_TRUE(plan.ok()) << plan.error().message();
  std::vector<std::tuple<int64_t, std::string, bool>> got;
  for (const wordstyle::Decision& d : plan->Decisions) got.emplace_back(d.Pid, d.To, d.Unlisted);
  // The vector is wrapped in parentheses because the commas in its type and braces would otherwise
  // split the macro's arguments.
  EXPECT_EQ(got, (std::vector<std::tuple<int64_t, std::string, bool>>{
                     {0, "L-Bullets", false}, {1, "L-Regular", true}, {2, "L2-Numbers", false}, {3, "P-Regular", false}}));
  // Levels count from 0, so 1 is the second level, matching the "L2-Numbers" decision.
  EXPECT_EQ(plan->Paragraphs[2].ListLevel, 1);
  EXPECT_TRUE(plan->Paragraphs[2].Numbered);
  EXPECT_FALSE(plan->Paragraphs[3].Bulleted);
}

TEST(PlanStyles, StyleSheetThatDoesNotParse) {
  const wordstyle::Catalog* cat = HouseCatalog();
  ASSERT_NE(cat, nullptr);
  // The document does not open, so no plan is made on a wrong reading.
  auto doc = docx::openBytes(docx::testdoc::Package(docx::testdoc::MainPart(Para("", TextRun("sudo make install"))),
                                                    {{"word/styles.xml", "<w:styles"}}),
                             "in.docx");
  ASSERT_FALSE(doc.ok());
  // Just the prefix is compared, which leaves the parser's own wording free to change.
  EXPECT_TRUE(doc.error().message().starts_with("parsing word/styles.xml: ")) << doc.error().message();
}

TEST(HouseCatalog, LoadedOnceAsTheBuiltInOne) {
  const wordstyle::Catalog* cat = HouseCatalog();
  ASSERT_NE(cat, nullptr);
  EXPECT_EQ(HouseCatalog(), cat);
  auto fresh = wordstyle::Load();
  ASSERT_TRUE(fresh.ok()) << fresh.error().message();
  // A fresh load is a separate object, so it is compared by generation and style count, while the
  // cached catalogue is compared by address.
  EXPECT_EQ(cat->Generation, fresh->Generation);
  EXPECT_EQ(cat->Styles.size(), fresh->Styles.size());
}

}  // namespace
}  // namespace chapter

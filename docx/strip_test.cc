/*
 * Builds small documents from XML literals, strips direct formatting from them under one fixed
 * change stamp, and checks both the returned tallies and the serialized body. Paragraph ids are
 * zero-based positions in the literal, so the order of the w:p elements decides which id a test
 * passes. Exact XML comparison works because the stamp's author and time are constants, repeated
 * in text form in the expected records. The last test puts the run-format writer through the same
 * rule for pending changes. Where a test makes several calls on one document, the later ones see
 * what the earlier ones removed.
 */
#include "docx/strip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/document.h"
#include "docx/formats.h"
#include "docx/internal/document.h"
#include "docx/internal/schemaorder_testing.h"
#include "docx/testing.h"

namespace docx {
namespace {

using namespace std::chrono;
const RedlineOptions kStamp{"Ed", sys_days{2024y / 3 / 5} + 14h + 7min + 9s};
// The serialized form of kStamp: author and time must change together with it, or every expected
// record stops matching.
const std::string kMark = "w:author=\"Ed\" w:date=\"2024-03-05T14:07:09Z\"";

std::string run(const std::string& rPr, const std::string& text) {
  return "<w:r><w:rPr>" + rPr + "</w:rPr><w:t>" + text + "</w:t></w:r>";
}
const std::string kOwnChange = "<w:pPrChange w:id=\"1\" " + kMark + "><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:pPrChange>";

// Returns what lies between the body tags; 8 is the length of "<w:body>". The tags are searched
// for literally, so this works only for documents that use the "w" prefix.
std::string bodyXML(Document& d) {
  auto s = xml::Serialize(wdoc(d).doc());
  const size_t a = s->find("<w:body>"), b = s->rfind("</w:body>");
  return s->substr(a + 8, b - a - 8);
}

TEST(StripFurnitureFormatting, TakesWhatEveryVisibleRunCarries) {
  const std::string heading = "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"MS Mincho\" w:hint=\"eastAsia\"/>"
                              "<w:b/><w:bCs/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/>";
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:jc w:val=\"center\"/>" + kOwnChange + "</w:pPr>" + run(heading, "Big") + run(heading, " title") +
      "</w:p>"
      // A symbol run keeps its face; one run not underlined keeps the others' u.
      "<w:p>" + run("<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:u w:val=\"single\"/>", "See ") +
      run("<w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/><w:u w:val=\"none\"/>", "\xEF\x82\xAE") + "</w:p>"
      // Another author's pending paragraph change: layout stays.
      "<w:p><w:pPr><w:jc w:val=\"right\"/><w:pPrChange w:id=\"2\" w:author=\"Other\"><w:pPr/></w:pPrChange></w:pPr>"
      "<w:r><w:t>x</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // Named twice, stripped once.
  std::vector<FurnitureStrip> got = StripFurnitureFormatting(*d, {0, 1, 0, 2, 7, -1}, kStamp);
  // Ids 7 and -1 do not exist, and paragraph 2 yields no record: its layout is held back by the
  // other author's change and its run has no properties.
  ASSERT_EQ(got.size(), 2u);
  // Names follow the strip's table order (sz, rFonts, b), not the order in the XML, and szCs and
  // bCs are covered by the first name of their group.
  EXPECT_EQ(got[0], (FurnitureStrip{0, {"paragraph jc", "run sz", "run rFonts", "run b"}, 2, 0}));
  // Both runs carry w:rFonts, so the group counts as common, but the symbol run keeps its face and
  // only one run gets a record. That run is not "skipped", which counts only other authors'
  // pending changes. The underline stays because "none" does not count as carried, so it is not
  // common to both runs.
  EXPECT_EQ(got[1], (FurnitureStrip{1, {"run rFonts"}, 1, 0}));
  const std::string body = bodyXML(*d);
  // Only the Latin faces go; the record holds the properties as they were.
  EXPECT_NE(body.find("<w:pPr>" + kOwnChange + "</w:pPr><w:r><w:rPr><w:rFonts w:eastAsia=\"MS Mincho\" "
                      "w:hint=\"eastAsia\"/><w:rPrChange w:id=\"4\" " + kMark + "><w:rPr>" + heading +
                      "</w:rPr></w:rPrChange></w:rPr><w:t>Big</w:t>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find(run("<w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/><w:u w:val=\"none\"/>", "\xEF\x82\xAE")),
            std::string::npos);
  EXPECT_NE(body.find("<w:jc w:val=\"right\"/>"), std::string::npos);
  EXPECT_EQ(testdoc::SchemaOrderFault(body), "");
  // A second pass finds nothing left and writes no record.
  EXPECT_TRUE(StripFurnitureFormatting(*d, {0, 1}, kStamp).empty());
  // The title runs still have a w:rFonts with w:eastAsia and w:hint. That remainder must not count
  // as a carried face, or each pass would report the paragraph again.
  EXPECT_EQ(bodyXML(*d), body);
}

TEST(StripFurnitureFormatting, KeepsTheFirstOriginalAndLeavesOtherAuthorsAlone) {
  auto d = testdoc::OpenBody(
      "<w:p>"
      "<w:r><w:rPr><w:i/><w:rPrChange w:id=\"1\" w:author=\"Ed\"><w:rPr/></w:rPrChange></w:rPr><w:t>a</w:t></w:r>"
      "<w:r><w:rPr><w:i/><w:rPrChange w:id=\"2\" w:author=\"Other\"><w:rPr/></w:rPrChange></w:rPr><w:t>b</w:t></w:r>"
      "</w:p>");
  ASSERT_TRUE(d);
  auto got = StripFurnitureFormatting(*d, {0}, kStamp);
  ASSERT_EQ(got.size(), 1u);
  // The other author's run still counts when deciding that italic is common to all runs; it is
  // only exempt from the removal, hence one changed and one skipped.
  EXPECT_EQ(got[0], (FurnitureStrip{0, {"run i"}, 1, 1}));
  // Ed's record gets a new id and the stamp's date but keeps its empty w:rPr. Recording the
  // current italic instead would make rejecting the change bring back formatting that was not in
  // the original.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:r><w:rPr><w:rPrChange w:id=\"4\" " + kMark + "><w:rPr/></w:rPrChange></w:rPr><w:t>a</w:t></w:r>"
            "<w:r><w:rPr><w:i/><w:rPrChange w:id=\"2\" w:author=\"Other\"><w:rPr/></w:rPrChange></w:rPr><w:t>b</w:t>"
            "</w:r></w:p>");
}

// A paragraph is read only as far as its answer needs: with no common run
// property and no layout taken the walk may stop, but where layout came off
// the runs still count, another author's after the first two included.
TEST(StripFurnitureFormatting, CountsEveryRunWhereLayoutCameOff) {
  const std::string runs = run("<w:b/>", "a") + run("<w:i/>", "b") +
                           run("<w:u w:val=\"single\"/><w:rPrChange w:id=\"3\" w:author=\"Other\"><w:rPr/></w:rPrChange>",
                               "c");
  auto d = testdoc::OpenBody("<w:p><w:pPr><w:jc w:val=\"center\"/>" + kOwnChange + "</w:pPr>" + runs + "</w:p>" +
                             "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + runs + "</w:p>");
  ASSERT_TRUE(d);
  auto got = StripFurnitureFormatting(*d, {0, 1}, kStamp);
  // Paragraph 1 has the same runs but no change record, so its w:jc stays. With nothing removed it
  // gets no entry, not even for its skipped run.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (FurnitureStrip{0, {"paragraph jc"}, 0, 1}));
}

// The strips under the main prefix however the part spells it: one letter
// other than "w", and a longer prefix.
TEST(StripFurnitureFormatting, ReadsThePartsOwnPrefix) {
  for (const std::string prefix : {"w", "x", "ns1"}) {
    SCOPED_TRACE(prefix);
    auto as = [&](std::string xml) {
      // The search resumes after the replacement. With the prefix "w" the text put in is again
      // "w:", and searching from the same place would never end.
      for (size_t at = 0; (at = xml.find("w:", at)) != std::string::npos; at += prefix.size() + 1) {
        xml.replace(at, 2, prefix + ":");
      }
      return xml;
    };
    const std::string heading = "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:b/><w:sz w:val=\"32\"/>";
    auto d = testdoc::OpenBody(
        as("<w:p><w:pPr><w:jc w:val=\"center\"/>" + kOwnChange + "</w:pPr>" + run(heading, "Big") +
           run(heading, " title") + "</w:p><w:p><w:pPr><w:jc w:val=\"both\"/>" + kOwnChange + "</w:pPr>" +
           run("<w:rFonts w:ascii=\"Georgia\"/><w:sz w:val=\"24\"/>", "g") +
           run("<w:rFonts w:ascii=\"Georgia\"/><w:sz w:val=\"24\"/>", "h") + "</w:p>"),
        {}, prefix);
    ASSERT_TRUE(d);
    // Only paragraph 0 is stripped here, leaving the face and the layout of paragraph 1 for the
    // two calls below.
    auto got = StripFurnitureFormatting(*d, {0}, kStamp);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (FurnitureStrip{0, {"paragraph jc", "run sz", "run rFonts", "run b"}, 2, 0}));
    // Paragraph 0 has already lost Arial, so Georgia covers 2 of 2 candidates. Without the pass
    // above it would be 2 of 4, which is 50% and below the threshold.
    auto face = StripDominantDirectFont(*d, {0, 1}, kStamp);
    ASSERT_TRUE(face);
    EXPECT_EQ(*face, (DominantFontStrip{"Georgia", "24", 2, 0}));
    // Only paragraph 1 still has layout to lose: the first pass took it from paragraph 0, and the
    // font strip leaves layout alone.
    EXPECT_EQ(StripParagraphHand(*d, {0, 1}, kStamp), 1);
  }
}

TEST(StripDominantDirectFont, NeedsEightRunsInTen) {
  // The two trailing runs would tip the result if they were counted: 8 Georgia runs of 10 make
  // 80%, but 8 of 12 only 67%.
  auto para = [](int inFace, int other) {
    std::string p = "<w:p>";
    for (int i = 0; i < inFace; ++i) p += run("<w:rFonts w:ascii=\"Georgia\"/><w:sz w:val=\"24\"/>", "g");
    for (int i = 0; i < other; ++i) p += run("<w:rFonts w:ascii=\"Arial\"/><w:sz w:val=\"20\"/>", "a");
    // Never candidates.
    p += run("<w:rFonts w:ascii=\"Wingdings\"/>", "w") + run("<w:rFonts w:ascii=\"Consolas\"/>", "c");
    return p + "</w:p>";
  };
  auto d = testdoc::OpenBody(para(7, 3) + para(8, 2));
  ASSERT_TRUE(d);
  // 7 of 10 candidates is 70%, so nothing comes off.
  EXPECT_FALSE(StripDominantDirectFont(*d, {0}, kStamp));
  auto got = StripDominantDirectFont(*d, {1, 1}, kStamp);
  ASSERT_TRUE(got);
  // Exactly 80% is enough. The paragraph is listed twice but its runs count once, giving 8 and not
  // 16.
  EXPECT_EQ(*got, (DominantFontStrip{"Georgia", "24", 8, 0}));
  const std::string body = bodyXML(*d);
  EXPECT_NE(body.find("<w:rPr><w:rPrChange w:id=\"2\" " + kMark + "><w:rPr><w:rFonts w:ascii=\"Georgia\"/>"
                      "<w:sz w:val=\"24\"/></w:rPr></w:rPrChange></w:rPr><w:t>g</w:t>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find(run("<w:rFonts w:ascii=\"Wingdings\"/>", "w")), std::string::npos);
}

TEST(StripParagraphHand, OnlyUnderTheStampsOwnRecord) {
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:shd w:val=\"clear\" w:fill=\"EEEEEE\"/><w:spacing w:after=\"0\"/><w:ind w:left=\"1\"/>"
      "<w:jc w:val=\"both\"/>" + kOwnChange + "</w:pPr><w:r><w:t>a</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  EXPECT_EQ(StripParagraphHand(*d, {0, 1, 0}, kStamp), 1);
  // The existing record must come through unchanged, with its id and its centered original, since
  // it already describes the layout before the change.
  EXPECT_EQ(bodyXML(*d), "<w:p><w:pPr>" + kOwnChange + "</w:pPr><w:r><w:t>a</w:t></w:r></w:p>"
                         "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>");
}

// The run-format writer follows the same history rule as the strips.
TEST(ApplyFormatChanges, KeepsTheFirstOriginalAndLeavesOtherAuthorsAlone) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"1\" w:author=\"Ed\"><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr>"
      "<w:t>ab</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"2\" w:author=\"Other\"><w:rPr/></w:rPrChange></w:rPr>"
      "<w:t>cd</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  std::vector<int64_t> counts;
  // A false result means no error: a change blocked by another author's record does not fail the
  // call but shows as 0 in its own entry of counts. Each span covers its whole two-letter run, so
  // no run has to be split.
  ASSERT_FALSE(ApplyFormatChanges(*d, {{.Pid = 0, .Span = {0, 2}, .RemoveBold = true},
                                       {.Pid = 1, .Span = {0, 2}, .RemoveBold = true}},
                                  kStamp, counts));
  EXPECT_EQ(counts, (std::vector<int64_t>{1, 0}));
  // The first run loses its bold while the record still names italic as the original, so the
  // earlier history survives the second edit.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:r><w:rPr><w:rPrChange w:id=\"4\" " + kMark + "><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr>"
            "<w:t>ab</w:t></w:r></w:p>"
            "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"2\" w:author=\"Other\"><w:rPr/></w:rPrChange></w:rPr>"
            "<w:t>cd</w:t></w:r></w:p>");
}

}  // namespace
}  // namespace docx

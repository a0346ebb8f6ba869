#include "docx/listlevels.h"

#include <gtest/gtest.h>

#include "docx/internal/document.h"
#include "docx/testing.h"

namespace docx {
namespace {

// Reading the levels leaves the style sheet unregistered, so a document
// that is only extracted saves its styles part as it was stored; only the
// paragraphs asked for are looked at.
TEST(ListLevels, ReadTheStyleSheetWithoutRegisteringIt) {
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:pStyle w:val=\"ListBullet2\"/></w:pPr><w:r><w:t>Item.</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"3\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>Own.</w:t></w:r></w:p>",
      {{"word/styles.xml", testdoc::StylesPart(R"(<w:style w:type="paragraph" w:styleId="ListBullet2">)"
                                               R"(<w:pPr><w:numPr><w:ilvl w:val="1"/></w:numPr></w:pPr></w:style>)")}});
  ASSERT_TRUE(d);
  EXPECT_EQ(ListLevels(*d, {true, true}), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(ListLevels(*d, {false, true}), (std::vector<int64_t>{0, 3}));
  EXPECT_EQ(ListLevels(*d, {}), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(wdoc(*d).parsedPart("word/styles.xml"), nullptr);
}

}  // namespace
}  // namespace docx

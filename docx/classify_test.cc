/*
 * Pins down how style names map to a block kind and level, and which code names and font faces are
 * recognised. Both tests are tables run through the public functions, so a change to a pattern,
 * its order or the face list shows up as a named row.
 */
#include "docx/classify.h"

#include <gtest/gtest.h>

namespace docx {
namespace {

TEST(ClassifyStyle, Names) {
  struct Case {
    std::string name;
    std::string kind;
    int level;
  };
  // Several rows depend on pattern order or substring matches: "TableCaption" is a caption because
  // that pattern is tried before table, and "Multiple" is an infobox because it contains "tip".
  // Levels take the first digit from 1 to 6, so "Heading 10" gives 1 and "Heading 7" falls back to
  // 2.
  const Case cases[] = {
      {"Heading 2", "heading", 2},  {"H3", "heading", 3},
      {"Title", "heading", 1},      {"Subtitle", "heading", 1},
      {"Heading", "heading", 2},    {"Section", "heading", 2},
      {"Header", "heading", 2},     {"Heading 7", "heading", 2},
      {"Heading 10", "heading", 1}, {"Figure Caption", "caption", 0},
      {"TableCaption", "caption", 0}, {"Image", "figure", 0},
      {"imgCentered", "figure", 0}, {"Source Code", "code", 0},
      {"HTML Preformatted", "code", 0}, {"Console", "code", 0},
      {"Table Grid", "table", 0},   {"List Number", "numbered", 0},
      {"NumberedList", "numbered", 0}, {"List Bullet", "bullet", 0},
      {"ListParagraph", "bullet", 0}, {"List Paragraph", "bullet", 0},
      {"List", "bullet", 0},        {"Lists", "body", 0},
      {"List Continue", "body", 0}, {"Note", "infobox", 0},
      {"Tip", "infobox", 0},        {"Warning", "infobox", 0},
      {"Footnote Text", "infobox", 0}, {"Multiple", "infobox", 0},
      {"Normal", "body", 0},        {"Body Text", "body", 0},
      {"Quote", "body", 0},         {"", "body", 0},
      {"   ", "body", 0},           {"\u00a0", "body", 0},
  };
  for (const auto& c : cases) {
    // The quotes keep blank names visible in a failure message.
    EXPECT_EQ(ClassifyStyle(c.name), (Classified{c.kind, c.level})) << "'" << c.name << "'";
  }
}

TEST(ClassifyStyle, CodeNamesAndMonospaceFaces) {
  for (const char* yes : {"CodeChar", "SourceText", "literal"}) EXPECT_TRUE(IsCodeStyleName(yes));
  for (const char* no : {"Normal", "Caption"}) EXPECT_FALSE(IsCodeStyleName(no));
  // "SFMono-Regular" has no lower-to-upper break, so it passes as the word "sfmono", ending in
  // "mono"; "FiraCode" splits before "Code".
  for (const char* yes : {"Consolas Consolas", "Courier New", "Cascadia Code", "SF Mono", "Liberation Mono",
                          "DejaVu Sans Mono", "Menlo ", " Monaco", "Lucida Console", "Source Code Pro",
                          "JetBrains Mono", "Ubuntu Mono", "IBM Plex Mono", "Noto Sans Mono", "Fira Code",
                          "DejaVuSansMono", "LiberationMono-Regular", "SFMono-Regular", "FiraCode",
                          "Courier 10 Pitch", "Inconsolata", "Georgia Consolas"})
    EXPECT_TRUE(isMonospaceFont(yes)) << yes;
  // Whole words count here: "code2000" and "barcode" are not "code".
  for (const char* no : {"Arial Arial", "Lucida Sans", "", "Monotype Corsiva", "Code2000", "Barcode 39", "Times New Roman",
                         "Calibri Calibri", "Georgia"})
    EXPECT_FALSE(isMonospaceFont(no)) << no;
}

}  // namespace
}  // namespace docx

// The whole house-style set over a book-like document, pinned by a digest
// of everything it saves and reports.
//
// The services are tuned for speed over whole books; this holds their
// output to the bytes they wrote before any tuning. The document mixes
// what each service meets in real books: direct faces and sizes, furniture
// paragraphs, inline code and monospaced paragraphs, symbol faces, spaced
// ellipses and curly quotes, tracked text, pending property changes of the
// stamp's own author and of another, sections (landscape, with header
// references, with an earlier record) and nested text-box paragraphs.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/sha256.h"
#include "docx/fonthints.h"
#include "docx/geometry.h"
#include "docx/housestyles.h"
#include "docx/spacing.h"
#include "docx/strip.h"
#include "docx/testing.h"

namespace docx {
namespace {

std::string bookBody(int paragraphs) {
  std::string b;
  const std::string own = "w:author=\"Bench\" w:date=\"2024-01-01T00:00:00Z\"";
  const std::string other = "w:author=\"Other\" w:date=\"2024-01-01T00:00:00Z\"";
  for (int i = 0; i < paragraphs; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 23) {
      case 0:  // a heading with furniture formatting on every run
        b += "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/><w:jc w:val=\"center\"/></w:pPr>"
             "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"SimSun\"/><w:b/>"
             "<w:color w:val=\"FF0000\"/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr><w:t>Section " +
             n +
             "</w:t></w:r><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:b/><w:color "
             "w:val=\"FF0000\"/><w:sz w:val=\"32\"/></w:rPr><w:t xml:space=\"preserve\"> \u2014 part</w:t></w:r></w:p>";
        break;
      case 1:  // a table of short cells
        b += "<w:tbl><w:tr>";
        for (int c = 0; c < 3; ++c) {
          b += "<w:tc><w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">cell  " + std::to_string(c) +
               " ;</w:t></w:r></w:p></w:tc>";
        }
        b += "</w:tr></w:tbl>";
        break;
      case 2:  // a code paragraph and a monospaced one, left alone
        b += "<w:p><w:pPr><w:pStyle w:val=\"Code\"/></w:pPr><w:r><w:t xml:space=\"preserve\">x  =  1 ;</w:t>"
             "</w:r></w:p>";
        b += "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr><w:t "
             "xml:space=\"preserve\">y  =  2 ,</w:t></w:r><w:r><w:t xml:space=\"preserve\">  </w:t></w:r>"
             "<w:r><w:rPr><w:rFonts w:ascii=\"Consolas\"/></w:rPr><w:t>z</w:t></w:r></w:p>";
        break;
      case 3:  // a paragraph change of the stamp's own author, hand layout to strip
        b += "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/><w:spacing w:after=\"0\"/><w:ind w:left=\"360\"/>"
             "<w:jc w:val=\"both\"/><w:pPrChange w:id=\"" +
             std::to_string(100000 + i) + "\" " + own +
             "><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"left\"/></w:pPr></w:pPrChange></w:pPr>"
             "<w:r><w:rPr><w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/><w:sz w:val=\"22\"/>"
             "<w:rPrChange w:id=\"" +
             std::to_string(200000 + i) + "\" " + own +
             "><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr><w:t xml:space=\"preserve\">He waited . . . and "
             "then  left .</w:t></w:r></w:p>";
        break;
      case 4:  // another author's pending changes
        b += "<w:p><w:pPr><w:jc w:val=\"right\"/><w:pPrChange w:id=\"" + std::to_string(100000 + i) + "\" " +
             other +
             "><w:pPr/></w:pPrChange></w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/>"
             "<w:sz w:val=\"22\"/><w:rPrChange w:id=\"" +
             std::to_string(200000 + i) + "\" " + other +
             "><w:rPr/></w:rPrChange></w:rPr><w:t xml:space=\"preserve\">\u201cQuoted ,\u201d she  said "
             "\u2026 .</w:t></w:r></w:p>";
        break;
      case 5:  // a section break in a paragraph, landscape, with a header reference
        b += "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId7\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
             "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:top=\"1440\" "
             "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" "
             "w:gutter=\"0\"/><w:cols w:space=\"708\"/></w:sectPr></w:pPr><w:r><w:t>End of part "
             "\u00bb "
             ".</w:t></w:r></w:p>";
        break;
      case 6:  // a section with an earlier record of its own author, and one of another
        b += "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1000\" "
             "w:right=\"1000\" w:bottom=\"1000\" w:left=\"1000\" w:header=\"708\" w:footer=\"708\" "
             "w:gutter=\"0\"/><w:sectPrChange w:id=\"" +
             std::to_string(300000 + i) + "\" " + (i % 2 ? own : other) +
             "><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:sectPrChange></w:sectPr></w:pPr>"
             "<w:r><w:t xml:space=\"preserve\">Closing  words .</w:t></w:r></w:p>";
        break;
      case 7:  // symbol and inline code runs, breaks and fields
        b += "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Wingdings\" w:hAnsi=\"Wingdings\"/><w:sz w:val=\"22\"/></w:rPr>"
             "<w:t>\u00fc</w:t></w:r><w:r><w:rPr><w:sz w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\"> "
             "Call </w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"CodeChar\"/><w:sz w:val=\"22\"/></w:rPr>"
             "<w:t xml:space=\"preserve\">f( a ,  b )</w:t></w:r><w:r><w:rPr><w:sz w:val=\"22\"/></w:rPr>"
             "<w:t xml:space=\"preserve\"> first .</w:t><w:br/><w:t xml:space=\"preserve\">Next  line "
             ";</w:t></w:r><w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple><w:r>"
             "<w:t xml:space=\"preserve\"> ! end</w:t></w:r></w:p>";
        break;
      case 8:  // a text box holding a paragraph of its own
        b += "<w:p><w:r><w:t xml:space=\"preserve\">Figure  note </w:t></w:r><w:r><w:pict><v:shape "
             "xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent><w:p><w:r><w:rPr><w:u "
             "w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">Boxed  text .</w:t></w:r></w:p>"
             "</w:txbxContent></v:textbox></v:shape></w:pict></w:r><w:r><w:t xml:space=\"preserve\"> after "
             ".</w:t></w:r></w:p>";
        break;
      case 9:  // a Monaco face run among body runs
        b += "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/><w:shd w:val=\"clear\" w:fill=\"EEEEEE\"/></w:pPr>"
             "<w:r><w:rPr><w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/><w:sz w:val=\"24\"/></w:rPr>"
             "<w:t xml:space=\"preserve\">Type </w:t></w:r><w:r><w:rPr><w:rFonts w:ascii=\"Monaco\"/></w:rPr>"
             "<w:t xml:space=\"preserve\">ls  -l</w:t></w:r><w:r><w:t xml:space=\"preserve\"> now  .</w:t>"
             "</w:r></w:p>";
        break;
      default:  // body text as the benchmark has it
        b += "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/></w:pPr>";
        b += "<w:r><w:rPr><w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/><w:sz w:val=\"22\"/></w:rPr>"
             "<w:t xml:space=\"preserve\">The copyeditor reads paragraph " +
             n + " with care ; checking every comma and citation; </w:t></w:r>";
        b += "<w:r><w:rPr><w:b/></w:rPr><w:t>bold claims</w:t></w:r>";
        b += "<w:r><w:t xml:space=\"preserve\"> are weighed \u2014 against the house style ,  and </w:t></w:r>";
        if (i % 7 == 0) {
          b += "<w:ins w:id=\"" + std::to_string(2 * i) + "\" " + other +
               "><w:r><w:t>newly inserted </w:t></w:r></w:ins><w:del w:id=\"" + std::to_string(2 * i + 1) +
               "\" " + other + "><w:r><w:delText>old </w:delText></w:r></w:del>";
        }
        if (i % 5 == 0) {
          b += "<w:hyperlink r:id=\"rId9\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>a linked "
               "source</w:t></w:r></w:hyperlink>";
        }
        b += "<w:r><w:rPr><w:rStyle w:val=\"CodeChar\"/></w:rPr><w:t>make_test()</w:t></w:r>"
             "<w:r><w:tab/><w:t xml:space=\"preserve\">ends the sentence .  Then   another follows.</w:t></w:r>"
             "<w:r><w:rPr><w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/></w:rPr><w:t xml:space=\"preserve\">"
             " And a tail ?</w:t></w:r>";
        b += "</w:p>";
    }
  }
  b += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
       "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
  return b;
}

const std::string kNS(xml::kMainNamespace);

const std::vector<StyleDefinition> kStyles = {
    {.ID = "HS-Body", .Name = "HS Body", .BasedOn = "Normal", .Font = "Crimson Pro", .Size = 22, .SpaceAfter = 120,
     .Line = 276},
    {.ID = "HS-Quote", .Name = "HS Quote", .BasedOn = "HS-Body", .Italic = true, .IndentLeft = 720,
     .Shading = "F2F2F2"},
    {.ID = "HS-Heading1", .Name = "HS Heading 1", .Font = "Jost* Medium", .Size = 32, .Bold = true,
     .Outline = 0, .OutlineSet = true, .KeepNext = true},
};

// Everything the set reports, as text, for the digest.
std::string runSet(Document& doc) {
  const RedlineOptions stamp{"Bench", std::chrono::system_clock::time_point(std::chrono::seconds(1700000000))};
  const SectionGeometry house{"12240", "15840", "2347", "2160", "2707", "2160", "1973", "2347", "0"};
  std::vector<int64_t> every(doc.BodyParagraphs().size());
  std::iota(every.begin(), every.end(), 0);
  std::string r;
  auto ids = [&](const base::Result<std::vector<std::string>>& got) {
    EXPECT_TRUE(got.ok()) << got.error().message();
    if (got.ok()) {
      for (const std::string& id : *got) r += id + ",";
    }
    r += "\n";
  };
  ids(EnsureStyles(doc, kStyles));
  ids(ReconcileStyles(doc, kStyles));
  EXPECT_TRUE(EnsureFontHints(doc, {{"Crimson Pro", "Georgia", "roman"}, {"Consolas", "Courier New", "modern"}}).ok());
  GeometryResult g = NormalizeSectionGeometry(doc, stamp, house);
  r += "geometry " + std::to_string(g.Changed) + " " + std::to_string(g.Skipped) + "\n";
  auto compat = EnsureModernCompatibility(doc);
  EXPECT_TRUE(compat.ok());
  r += "compat " + std::to_string(compat.ok() && *compat) + "\n";
  const SpacingResult spacing = NormalizeSpacing(doc, {});
  for (const SpacingFix& f : spacing.Fixes) {
    r += "spacing " + std::to_string(f.Pid) + " " + std::to_string(f.Count) + " " + f.Before + " | " + f.After + "\n";
  }
  for (const SpacingLeft& l : spacing.Left) {
    r += "left " + std::to_string(l.Pid) + " " + std::to_string(l.Spaces) + " " + l.Reason + " " + l.Text + "\n";
  }
  // Furniture on the headings and every fourth paragraph, listed twice.
  std::vector<int64_t> furniture;
  for (int64_t pid : every) {
    if (pid % 4 == 0 || doc.BodyParagraphs()[size_t(pid)].Style == "Heading2") furniture.push_back(pid);
  }
  furniture.insert(furniture.end(), furniture.begin(), furniture.begin() + int64_t(furniture.size() / 2));
  for (const FurnitureStrip& s : StripFurnitureFormatting(doc, furniture, stamp)) {
    r += "furniture " + std::to_string(s.Pid) + " " + std::to_string(s.Runs) + " " + std::to_string(s.Skipped);
    for (const std::string& p : s.Properties) r += " " + p;
    r += "\n";
  }
  if (auto f = StripDominantDirectFont(doc, every, stamp)) {
    r += "dominant " + f->Face + " " + f->Size + " " + std::to_string(f->Runs) + " " + std::to_string(f->Skipped) +
         "\n";
  }
  r += "hand " + std::to_string(StripParagraphHand(doc, every, stamp)) + "\n";
  return r;
}

TEST(HouseStyleDigest, TheSetWritesWhatItAlwaysWrote) {
  auto doc = testdoc::Open(
      testdoc::MainPart(bookBody(1200)),
      {{"word/styles.xml",
        testdoc::StylesPart("<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"HS-Body\"><w:name w:val=\"Body\"/><w:rPr><w:b/>"
                            "</w:rPr></w:style><w:style w:type=\"character\" w:styleId=\"CodeChar\"><w:name "
                            "w:val=\"Code Char\"/><w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/>"
                            "</w:rPr></w:style>")},
       {"word/settings.xml",
        "<w:settings xmlns:w=\"" + kNS +
            "\"><w:zoom w:percent=\"100\"/><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
            "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"12\"/></w:compat><w:rsids/></w:settings>"},
       {"word/fontTable.xml", "<w:fonts xmlns:w=\"" + kNS +
                                  "\"><w:font w:name=\"Crimson Pro\"><w:charset w:val=\"00\"/><w:pitch "
                                  "w:val=\"variable\"/></w:font></w:fonts>"}});
  ASSERT_TRUE(doc);
  base::Sha256 h;
  const std::string report = runSet(*doc);
  h.Update(report);
  const std::string path = testdoc::TempPath("digest.docx");
  ASSERT_TRUE(doc->Save(path).ok());
  auto saved = base::ReadFile(path);
  ASSERT_TRUE(saved.ok()) << saved.error().message();
  const std::string& bytes = *saved;
  auto entries = zip::ReadDirectory(bytes);
  ASSERT_TRUE(entries.ok()) << entries.error().message();
  for (const zip::Entry& e : *entries) {
    auto data = zip::Extract(bytes, e);
    ASSERT_TRUE(data.ok()) << data.error().message();
    h.Update(e.header.name);
    h.Update(*data);
  }
  // Taken from the services before they were tuned for speed: a change
  // here is a change in what they write, not only in how fast. (Taken
  // again when the spacing repair came to leave table cells and runs of
  // three or more spaces as they stand.)
  EXPECT_EQ(h.FinishHex(), "4a43f9c13906e23d8b35ef63d565bc0e0359c658d184533a31aa3dc47c50c51b") << report.substr(0, 2000);
}

// Sections are found from the paragraph index and the body's children:
// they must come in document order (the ids of their records rise), a
// body-level section between paragraphs included, and none inside a
// change record.
TEST(HouseStyleDigest, SectionsChangeInDocumentOrder) {
  const std::string page = "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1\" w:right=\"1\" "
                           "w:bottom=\"1\" w:left=\"1\" w:header=\"1\" w:footer=\"1\" w:gutter=\"0\"/>";
  auto sect = [&](const std::string& tag) { return "<w:sectPr><w:type w:val=\"" + tag + "\"/>" + page + "</w:sectPr>"; };
  auto doc = testdoc::OpenBody(
      "<w:p><w:pPr>" + sect("a") + "</w:pPr><w:r><w:t>one</w:t></w:r></w:p>" + sect("b") +
      "<w:tbl><w:tr><w:tc><w:p><w:pPr>" + sect("c") +
      "<w:pPrChange w:id=\"90\" w:author=\"X\"><w:pPr>" + sect("old") +
      "</w:pPr></w:pPrChange></w:pPr></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>two</w:t></w:r></w:p>" + sect("d"));
  ASSERT_TRUE(doc);
  const RedlineOptions stamp{"Bench", std::chrono::system_clock::time_point(std::chrono::seconds(1700000000))};
  const SectionGeometry house{"12240", "15840", "2347", "2160", "2707", "2160", "1973", "2347", "0"};
  GeometryResult g = NormalizeSectionGeometry(*doc, stamp, house);
  EXPECT_EQ(g.Changed, 4);
  const std::string xml = testdoc::PartXML(*doc, "word/document.xml").value_or("");
  std::vector<std::string> order;
  int64_t lastID = 0;
  for (size_t at = xml.find("<w:sectPrChange w:id=\""); at != std::string::npos;
       at = xml.find("<w:sectPrChange w:id=\"", at + 1)) {
    const int64_t id = std::stoll(xml.substr(at + 22));
    EXPECT_GT(id, lastID) << xml;
    lastID = id;
    const size_t type = xml.rfind("<w:type w:val=\"", at);
    order.push_back(xml.substr(type + 15, 1));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d"})) << xml;
}

}  // namespace
}  // namespace docx

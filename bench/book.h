// The book-sized document every document benchmark works on: about 20,000
// paragraphs (some 10 MB of document.xml) with runs, tables, hyperlinks and
// tracked changes.
#pragma once

#include <string>

namespace bench {

inline std::string documentXML(int paragraphs) {
  std::string b =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
  for (int i = 0; i < paragraphs; ++i) {
    if (i % 50 == 0) {
      b += "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t>Section " +
           std::to_string(i / 50) + "</w:t></w:r></w:p>";
      continue;
    }
    if (i % 40 == 0) {
      b += "<w:tbl><w:tr>";
      for (int c = 0; c < 3; ++c) {
        b += "<w:tc><w:p><w:r><w:t>cell " + std::to_string(c) + "</w:t></w:r></w:p></w:tc>";
      }
      b += "</w:tr></w:tbl>";
      i += 2;
      continue;
    }
    b += "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/></w:pPr>";
    b += "<w:r><w:rPr><w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/><w:sz w:val=\"22\"/></w:rPr>"
         "<w:t xml:space=\"preserve\">The copyeditor reads paragraph " + std::to_string(i) +
         " with care, checking every comma and citation; </w:t></w:r>";
    b += "<w:r><w:rPr><w:b/></w:rPr><w:t>bold claims</w:t></w:r>";
    b += "<w:r><w:t xml:space=\"preserve\"> are weighed against the house style, and </w:t></w:r>";
    if (i % 7 == 0) {
      b += "<w:ins w:id=\"" + std::to_string(2 * i) +
           "\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>newly inserted </w:t></w:r></w:ins>";
      b += "<w:del w:id=\"" + std::to_string(2 * i + 1) +
           "\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText>old </w:delText></w:r></w:del>";
    }
    if (i % 5 == 0) {
      b += "<w:hyperlink r:id=\"rId9\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr>"
           "<w:t>a linked source</w:t></w:r></w:hyperlink>";
    }
    b += "<w:r><w:rPr><w:rStyle w:val=\"CodeChar\"/></w:rPr><w:t>make_test()</w:t></w:r>"
         "<w:r><w:tab/><w:t xml:space=\"preserve\">ends the sentence .  Then   another follows.</w:t></w:r>";
    b += "</w:p>";
  }
  b += "<w:sectPr/></w:body></w:document>";
  return b;
}

}  // namespace bench

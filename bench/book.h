// The book-sized document every document benchmark works on: about 20,000
// paragraphs (some 10 MB of document.xml) with runs, tables, hyperlinks and
// tracked changes. Also the pieces the lint benchmarks share: the book as
// a .docx package, the text size of a chapter, and the timed loop of a
// rule set's run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chapter/chapter.h"
#include "docx/zip.h"
#include "rules/set.h"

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

// documentXML(paragraphs) as a .docx package, with content types and the
// package relationships; `stylesXML`, when not empty, is its
// word/styles.xml.
inline std::string bookPackage(int paragraphs, const std::string& stylesXML = "") {
  docx::zip::Writer w;
  auto add = [&](const std::string& name, const std::string& data) {
    w.Add(docx::zip::NewHeader(name), data).Ignore();
  };
  add("[Content_Types].xml",
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
  add("_rels/.rels",
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
      "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  add("word/document.xml", documentXML(paragraphs));
  if (!stylesXML.empty()) add("word/styles.xml", stylesXML);
  return w.Finish().value();
}

// The bytes of paragraph text in `ch`, for the per-byte rates.
inline int64_t textBytes(const chapter::Chapter& ch) {
  int64_t n = 0;
  for (const chapter::Paragraph& p : ch.Paragraphs) n += static_cast<int64_t>(p.Text.size());
  return n;
}

// The timed loop: one run of `set` over `ch` per iteration. Returns the
// number of findings of the last run; reporting is the caller's.
inline size_t runEach(benchmark::State& state, const rules::Set& set, const chapter::Chapter& ch) {
  size_t findings = 0;
  for (auto _ : state) {
    std::vector<rules::Diagnostic> ds = set.Run(ch);
    findings = ds.size();
    benchmark::DoNotOptimize(ds.data());
  }
  return findings;
}

}  // namespace bench

// The documents the benchmarks work on, without the benchmark library, so
// that tests can check findings on the very same text: the book-sized
// Word package of book.h, and the generated prose chapter of the rule
// benchmarks and the advisory-rule benchmarks.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "chapter/chapter.h"
#include "docx/zip.h"

namespace bench {

// The book's word/document.xml: `paragraphs` paragraphs of body text, a
// heading every 50th and a three-cell table every 40th, with direct
// formatting, tracked changes, hyperlinks and code-styled runs.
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

// Words of ordinary prose with the things rules look for mixed in:
// contractions, full forms, listed phrases, capitals, numbers, quotations,
// code-like tokens and a few non-ASCII letters.
inline constexpr const char* kProseWords[] = {
    "the",      "editor",   "reads",     "each",    "chapter", "with",     "care,",    "and",
    "don't",    "utilize",  "such",      "as",      "Virtual", "Machines", "in",       "a",
    "sentence", "that",     "it's",      "been",    "long;",   "we",       "will",     "see",
    "10000",    "results",  "\u201Cquoted", "text\u201D", "e.g.", "naïve",  "café",     "config.yaml",
    "you",      "are",      "right.",    "However", "the",     "data",     "are",      "clear",
    "(see",     "Figure",   "3).",       "In",      "order",   "to",       "very",     "simply",
    "API",      "calls",    "run",       "--verbose", "on",    "GitHub",   "Actions.", "It",
    "is",       "not",      "hard",      "to",      "follow",  "the",      "steps.",   "Then",
};

// A chapter of about `words` words of kProseWords in a fixed pseudo-random
// order: 90 words a paragraph, a heading every 25th paragraph, a caption
// and list items among them.
inline chapter::Chapter proseChapter(int words) {
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  const int perParagraph = 90;
  unsigned seed = 12345;
  int64_t pid = 0;
  for (int w = 0; w < words; ++pid) {
    chapter::Paragraph p;
    p.Pid = pid;
    p.Editable = true;
    if (pid % 25 == 0) {
      p.Tag = "H2";
      p.Text = "Working With Data Pipelines " + std::to_string(pid);
      w += 5;
    } else {
      p.Tag = pid % 40 == 7 ? "CAPTION" : "P";
      for (int i = 0; i < perParagraph; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i) p.Text += ' ';
        p.Text += kProseWords[(seed >> 16) % std::size(kProseWords)];
      }
      p.Text += '.';
      w += perParagraph;
      if (pid % 9 == 0) p.List = chapter::ListInfo{0, false};
    }
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

// Prose with what the checks look for mixed in: bare referents, "which",
// commas before subjects, series, passives, listed nouns, fillers, an
// announced list, quotations, abbreviations, decimals and a few non-ASCII
// letters.
inline constexpr const char* kAnalysisWords[] = {
    "This",     "is",      "the",     "cache,",  "it",       "runs",    "containers", "which",
    "stores",   "keys",    "and",     "values",  "were",     "created", "by",         "a",
    "script.",  "We",      "support", "apples,", "pears",    "or",      "plums.",     "Create",
    "new",      "file",    "with",    "very",    "simply",   "basically", "the",      "following",
    "commands:", "ls,",    "cd,",     "e.g.",    "3.5",      "caf\u00e9", "na\u00efve", "\u201CStop.\u201D",
    "Then",     "record",  "is",      "stored,", "that",     "if",      "(see",       "below).",
    "Dr.",      "Smith",   "reads",   "Chapter", "3,",       "Building", "Models,",   "however,",
};

inline std::string analysisProse(int words, unsigned& seed) {
  std::string t;
  for (int i = 0; i < words; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (i) t += ' ';
    t += kAnalysisWords[(seed >> 16) % std::size(kAnalysisWords)];
  }
  return t;
}

// A chapter of about `words` words of kAnalysisWords: 80 words a
// paragraph, H2 and H3 headings every 20th paragraph, and captions.
inline chapter::Chapter analysisChapter(int words) {
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  unsigned seed = 4242;
  int64_t pid = 0;
  for (int w = 0; w < words; ++pid) {
    chapter::Paragraph p;
    p.Pid = pid;
    p.Editable = true;
    if (pid % 20 == 0) {
      p.Tag = pid % 40 == 0 ? "H2" : "H3";
      p.Text = (pid % 60 == 0 ? "Install the tools " : "Monitoring the cluster ") + std::to_string(pid);
      w += 4;
    } else {
      p.Tag = pid % 30 == 7 ? "CAPTION" : "P";
      p.Text = analysisProse(80, seed) + ".";
      w += 80;
    }
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

// At least `chars` bytes of `words` in a fixed pseudo-random order, one
// space apart and without a sentence end: a paragraph of thousands of
// words, as a pasted log or a reference list gives one.
inline std::string endlessText(size_t chars, std::span<const char* const> words) {
  std::string t;
  unsigned seed = 99;
  while (t.size() < chars) {
    seed = seed * 1103515245u + 12345u;
    if (!t.empty()) t += ' ';
    t += words[(seed >> 16) % words.size()];
  }
  return t;
}

}  // namespace bench

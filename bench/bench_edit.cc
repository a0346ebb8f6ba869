// Writing an edit batch into a book-sized document: 1,000 located edits and
// 100 comments into the 20,000-paragraph document, measured with Open and
// Save around it, against Open and Save alone. Goal: at most twice.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "chapter/extract.h"
#include "docx/document.h"
#include "docx/zip.h"
#include "edit/edit.h"

namespace {

std::string documentXML(int paragraphs) {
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

std::string package() {
  docx::zip::Writer w;
  auto add = [&](const std::string& name, const std::string& data) {
    w.Add(docx::zip::NewHeader(name), data).Ignore();
  };
  add("[Content_Types].xml",
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  add("word/document.xml", documentXML(20000));
  add("word/styles.xml",
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>");
  return w.Finish().value();
}

const std::string& fixture() {
  static const std::string p = package();
  return p;
}

std::string outPath() { return (std::filesystem::temp_directory_path() / "bench_edit_out.docx").string(); }

void BM_OpenSave(benchmark::State& state) {
  for (auto _ : state) {
    auto d = docx::openBytes(fixture(), "bench.docx");
    if (!d.ok() || (*d)->Save(outPath())) state.SkipWithError("open or save failed");
  }
}
BENCHMARK(BM_OpenSave)->Unit(benchmark::kMillisecond);

// Open, 1,000 edits and 100 comments written through WriteEverything, Save.
// The chapter (extraction and the batch) is built outside the timing.
void BM_OpenWriteSave(benchmark::State& state) {
  auto d0 = docx::openBytes(fixture(), "bench.docx");
  auto ch = chapter::ExtractRaw(d0->get());
  if (!ch.ok()) {
    state.SkipWithError("extract failed");
    return;
  }
  std::vector<chapter::Edit> edits;
  std::vector<chapter::Comment> comments;
  for (const chapter::Paragraph& p : ch->Paragraphs) {
    if (p.Text.find("bold claims") == std::string::npos || p.InTable()) continue;
    if (edits.size() < 1000) {
      chapter::Edit e;
      e.Pid = p.Pid, e.Find = "copyeditor", e.Replace = "copy editor";
      edits.push_back(e);
    } else if (comments.size() < 100) {
      comments.push_back({.Pid = p.Pid, .Find = "bold claims", .Occurrence = 0,
                          .Text = "Check claim " + std::to_string(p.Pid) + "."});
    } else {
      break;
    }
  }
  int64_t applied = 0, commented = 0;
  for (auto _ : state) {
    auto d = docx::openBytes(fixture(), "bench.docx");
    edit::WriteResult res;
    if (!d.ok() || edit::WriteEverything(**d, *ch, edits, comments, {}, res) || (*d)->Save(outPath())) {
      state.SkipWithError("write failed");
      break;
    }
    applied = res.Applied;
    commented = res.CommentsApplied;
  }
  state.counters["edits"] = static_cast<double>(applied);
  state.counters["comments"] = static_cast<double>(commented);
}
BENCHMARK(BM_OpenWriteSave)->Unit(benchmark::kMillisecond);

}  // namespace

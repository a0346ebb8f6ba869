// Reading and writing the chapter JSON of a book-sized chapter, and
// making that chapter from the book-sized document.
//
// The generated chapter holds 20,000 paragraphs shaped like extraction's
// output: headings, body text with protected, code-shaped and bold spans,
// list items and table cells. Throughput is reported per byte of chapter
// JSON; the goal is 50 MB/s or better each way. Extraction and document
// type detection run on the 20,000-paragraph book document; they are part
// of every apply, next to its open and save.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bookdoc.h"
#include "chapter/chapter.h"
#include "chapter/doctype.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "docx/internal/document.h"

namespace {

chapter::Chapter bookChapter(int paragraphs) {
  chapter::Chapter ch;
  ch.SourcePath = "book/ch07.docx";
  ch.SourceSHA256 = std::string(64, 'c');
  ch.Paragraphs.reserve(paragraphs);
  for (int i = 0; i < paragraphs; ++i) {
    chapter::Paragraph p;
    p.Pid = i;
    p.Editable = true;
    if (i % 50 == 0) {
      p.Tag = "H2";
      p.Style = "Heading2";
      p.Text = "Section " + std::to_string(i / 50) + ": naïve café design";
      ch.Paragraphs.push_back(std::move(p));
      continue;
    }
    p.Tag = "P";
    p.Style = "BodyText";
    p.Text = "The copyeditor reads paragraph " + std::to_string(i) +
             " with care, checking every comma and citation; bold claims are weighed against the "
             "house style, and make_test() ends the sentence. Then another follows with –verbose.";
    p.Protected = {{95, 106}, {150, 160}};
    p.CodeShaped = {{95, 106}};
    p.Bold = {{58, 69}};
    if (i % 9 == 0) p.List = chapter::ListInfo{0, i % 2 == 0};
    if (i % 40 == 1) {
      p.Cell = chapter::Cell{1 + i % 3, 1 + i % 4, i % 3 == 0};
      p.Editable = false;
    }
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

void BM_ChapterLoad(benchmark::State& state) {
  chapter::Chapter ch = bookChapter(20000);
  const std::string json = *ch.Save();
  for (auto _ : state) {
    base::Result<chapter::Chapter> back = chapter::Load(json);
    if (!back.ok()) {
      state.SkipWithError(back.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(back->Paragraphs.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_ChapterLoad)->Unit(benchmark::kMillisecond);

void BM_ChapterSave(benchmark::State& state) {
  chapter::Chapter ch = bookChapter(20000);
  size_t bytes = 0;
  for (auto _ : state) {
    base::Result<std::string> json = ch.Save();
    if (!json.ok()) {
      state.SkipWithError(json.error().message().c_str());
      break;
    }
    bytes = json->size();
    benchmark::DoNotOptimize(json->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ChapterSave)->Unit(benchmark::kMillisecond);

const std::string& bookBytes() {
  static const std::string p = bench::bookPackage(
      20000,
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>");
  return p;
}

// Extraction with the planner's overrides, as apply runs it; the document
// is opened outside the timing.
void BM_Extract(benchmark::State& state) {
  auto d = docx::openBytes(bookBytes(), "book.docx");
  if (!d.ok()) {
    state.SkipWithError(d.error().message().c_str());
    return;
  }
  size_t paragraphs = 0;
  for (auto _ : state) {
    base::Result<chapter::Chapter> ch = chapter::Extract(d->get());
    if (!ch.ok()) {
      state.SkipWithError(ch.error().message().c_str());
      break;
    }
    paragraphs = ch->Paragraphs.size();
    benchmark::DoNotOptimize(ch->Paragraphs.data());
  }
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
}
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond);

void BM_DetectDocType(benchmark::State& state) {
  auto d = docx::openBytes(bookBytes(), "book.docx");
  base::Result<chapter::Chapter> ch = d.ok() ? chapter::Extract(d->get()) : base::Error::New("open failed");
  if (!ch.ok()) {
    state.SkipWithError(ch.error().message().c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(chapter::DetectDocType(&*ch, "book/ch07.docx"));
}
BENCHMARK(BM_DetectDocType)->Unit(benchmark::kMillisecond);

}  // namespace

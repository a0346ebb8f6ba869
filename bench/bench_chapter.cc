// Reading and writing the chapter JSON of a book-sized chapter.
//
// The generated chapter holds 20,000 paragraphs shaped like extraction's
// output: headings, body text with protected, code-shaped and bold spans,
// list items and table cells. Throughput is reported per byte of chapter
// JSON; the goal is 50 MB/s or better each way.
#include <benchmark/benchmark.h>

#include <string>

#include "chapter/chapter.h"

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

}  // namespace

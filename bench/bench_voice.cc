// The voice measures at book size: Measure over the prose of the
// 20,000-paragraph book, and the whole report of that prose before and
// after an edit on every body paragraph, as an apply run makes it. Both are
// paid once per run, so they should stay a small part of open plus save.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/commands.h"
#include "chapter/chapter.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "edit/prose.h"
#include "voice/voice.h"

namespace {

// The book's prose before and after one edit per body paragraph, made once.
const edit::ProseTexts& bookProse() {
  static const edit::ProseTexts texts = [] {
    edit::ProseTexts t;
    auto d = docx::Open(bench::bookFile(true));
    if (!d.ok()) return t;
    auto ch = chapter::Extract(d->get());
    if (!ch.ok()) return t;
    std::vector<chapter::Edit> edits;
    for (const chapter::Paragraph& p : ch->Paragraphs) {
      if (p.Text.find("copyeditor") == std::string::npos || p.InTable()) continue;
      chapter::Edit e;
      e.Pid = p.Pid, e.Find = "copyeditor", e.Replace = "copy editor";
      edits.push_back(e);
    }
    if (edit::ZororBeforeAfter(*ch, edits, t)) t = {};
    return t;
  }();
  return texts;
}

void BM_Measure(benchmark::State& state) {
  const std::string& text = bookProse().Before;
  if (text.empty()) state.SkipWithError("no prose");
  voice::Profile p;
  for (auto _ : state) {
    p = voice::Measure(text);
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["words"] = static_cast<double>(p.Words);
}
BENCHMARK(BM_Measure)->Unit(benchmark::kMillisecond);

void BM_NewReport(benchmark::State& state) {
  const edit::ProseTexts& t = bookProse();
  if (t.Before.empty()) state.SkipWithError("no prose");
  size_t flags = 0;
  for (auto _ : state) {
    voice::Report r = voice::NewReport(t.Before, t.After, voice::DefaultBaseline());
    flags = r.Flags.size();
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(t.Before.size() + t.After.size()));
  state.counters["flags"] = static_cast<double>(flags);
}
BENCHMARK(BM_NewReport)->Unit(benchmark::kMillisecond);

}  // namespace

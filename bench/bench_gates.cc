// Judging an edit batch: RunAll over 1,000 and 2,000 edits on a generated
// 100,000-word chapter. The two sizes show whether the cost grows linearly
// with the number of edits.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "gates/gates.h"

namespace {

const char* const kWords[] = {"the",   "editor", "reads",  "each",  "chapter", "with",  "care",
                              "and",   "checks", "every",  "claim", "against", "its",   "source",
                              "before", "the",   "author", "sees",  "API",     "v2.1"};

chapter::Chapter bigChapter(int paragraphs) {
  chapter::Chapter ch;
  ch.Schema = "tovrel-zoror/chapter@1";
  for (int i = 0; i < paragraphs; ++i) {
    chapter::Paragraph p;
    p.Pid = i;
    p.Tag = i % 40 == 0 ? "H2" : "P";
    p.Editable = true;
    std::string t = "Paragraph " + std::to_string(i) + " says that";
    for (int w = 0; w < 17; ++w) t += std::string(" ") + kWords[(i + w) % 20];
    t += ".";
    p.Text = t;
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

std::vector<chapter::Edit> edits(const chapter::Chapter& ch, int n) {
  std::vector<chapter::Edit> out;
  for (int k = 0; k < n; ++k) {
    const chapter::Paragraph& p = ch.Paragraphs[size_t((k * 4 + 1) % ch.Paragraphs.size())];
    chapter::Edit e;
    e.Pid = p.Pid;
    e.Find = "Paragraph " + std::to_string(p.Pid) + " says that";
    e.Replace = "Paragraph " + std::to_string(p.Pid) + " says";
    if (k % 3 == 1) e.Intent = "rewrite";
    out.push_back(std::move(e));
  }
  return out;
}

void BM_RunAll(benchmark::State& state) {
  static const chapter::Chapter ch = bigChapter(5000);  // about 100,000 words
  const auto list = edits(ch, int(state.range(0)));
  for (auto _ : state) {
    auto verdicts = gates::RunAll(ch, list, 0);
    benchmark::DoNotOptimize(verdicts);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RunAll)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

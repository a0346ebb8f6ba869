// The ten advisory rules over a book-sized chapter.
//
// Goals: the ten rules together at 2 MB of paragraph text per second or
// better on one core (BM_AnalysisRules over a 100,000-word chapter); and
// linear in a sentence's length: one 50,000-character paragraph with no
// sentence end (a pasted log, a reference list) costs about what the same
// text costs split into ordinary sentences (compare the per-byte rates of
// BM_AnalysisLongParagraph and BM_AnalysisSameTextAsSentences, and of the
// 25,000- and 50,000-character cases).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "bench/book.h"
#include "chapter/chapter.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace {

chapter::Chapter generated(int words) { return bench::analysisChapter(words); }

rules::Set analysisSet() {
  return rules::Set(analysis::Rules(), rules::DefaultProfile());
}

void runOver(benchmark::State& state, const chapter::Chapter& ch) {
  rules::Set set = analysisSet();
  const size_t found = bench::runEach(state, set, ch);
  state.SetBytesProcessed(state.iterations() * bench::textBytes(ch));
  state.counters["findings"] = static_cast<double>(found);
}

void BM_AnalysisRules(benchmark::State& state) {
  runOver(state, generated(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_AnalysisRules)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The rules' own Check, without the run that completes their findings.
void BM_AnalysisChecksOnly(benchmark::State& state) {
  const chapter::Chapter ch = generated(static_cast<int>(state.range(0)));
  const std::vector<std::unique_ptr<rules::Rule>> rs = analysis::Rules();
  for (auto _ : state) {
    for (const auto& r : rs) benchmark::DoNotOptimize(r->Check(ch));
  }
  state.SetBytesProcessed(state.iterations() * bench::textBytes(ch));
}
BENCHMARK(BM_AnalysisChecksOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

// Words without a sentence end: no field closes a sentence, so the whole
// paragraph is one sentence of thousands of fields.
std::string endless(size_t chars) {
  const char* const words[] = {"the", "tool,", "it",  "runs",   "is",   "and", "which", "record",
                               "new", "(x",    "y)",  "stored", "very", "or",  "that",  "Chapter"};
  return bench::endlessText(chars, words);
}

void BM_AnalysisLongParagraph(benchmark::State& state) {
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  chapter::Paragraph p;
  p.Tag = "P";
  p.Editable = true;
  p.Text = endless(static_cast<size_t>(state.range(0)));
  ch.Paragraphs.push_back(std::move(p));
  runOver(state, ch);
}
BENCHMARK(BM_AnalysisLongParagraph)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same words with a full stop and a capital every twenty fields.
void BM_AnalysisSameTextAsSentences(benchmark::State& state) {
  std::string t = endless(static_cast<size_t>(state.range(0)));
  std::string out;
  int fields = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ' ' && ++fields % 20 == 0) {
      out += ". T";
      continue;
    }
    out += t[i];
  }
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  chapter::Paragraph p;
  p.Tag = "P";
  p.Editable = true;
  p.Text = out;
  ch.Paragraphs.push_back(std::move(p));
  runOver(state, ch);
}
BENCHMARK(BM_AnalysisSameTextAsSentences)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

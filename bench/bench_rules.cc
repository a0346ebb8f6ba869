// Building the rule set and running it over a book-sized chapter.
//
// Goals: loading the whole set (every built-in rule file parsed, validated
// and compiled, plus the coded rules) in 50 ms or less; a run at 1 MB of
// paragraph text per second or better on one core, and linear: the run
// over twice the words takes at most 2.2 times as long (compare the
// per-byte rates of the 100,000- and 200,000-word cases).
#include <benchmark/benchmark.h>

#include <string>

#include "chapter/chapter.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace {

// Words of ordinary prose with the things rules look for mixed in:
// contractions, full forms, listed phrases, capitals, numbers, quotations,
// code-like tokens and a few non-ASCII letters.
const char* const kWords[] = {
    "the",      "editor",   "reads",     "each",    "chapter", "with",     "care,",    "and",
    "don't",    "utilize",  "such",      "as",      "Virtual", "Machines", "in",       "a",
    "sentence", "that",     "it's",      "been",    "long;",   "we",       "will",     "see",
    "10000",    "results",  "\u201Cquoted", "text\u201D", "e.g.", "naïve",  "café",     "config.yaml",
    "you",      "are",      "right.",    "However", "the",     "data",     "are",      "clear",
    "(see",     "Figure",   "3).",       "In",      "order",   "to",       "very",     "simply",
    "API",      "calls",    "run",       "--verbose", "on",    "GitHub",   "Actions.", "It",
    "is",       "not",      "hard",      "to",      "follow",  "the",      "steps.",   "Then",
};

chapter::Chapter generated(int words) {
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
        p.Text += kWords[(seed >> 16) % std::size(kWords)];
      }
      p.Text += '.';
      w += perParagraph;
      if (pid % 9 == 0) p.List = chapter::ListInfo{0, false};
    }
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

int64_t textBytes(const chapter::Chapter& ch) {
  int64_t n = 0;
  for (const chapter::Paragraph& p : ch.Paragraphs) n += static_cast<int64_t>(p.Text.size());
  return n;
}

void BM_Load(benchmark::State& state) {
  base::Result<rules::Profile> p = rules::LoadProfile("default");
  if (!p.ok()) {
    state.SkipWithError(p.error().message().c_str());
    return;
  }
  size_t n = 0;
  for (auto _ : state) {
    base::Result<rules::Set> s = rules::Load(*p);
    if (!s.ok()) {
      state.SkipWithError(s.error().message().c_str());
      return;
    }
    n = s->Rules().size();
    benchmark::DoNotOptimize(n);
  }
  state.counters["rules"] = static_cast<double>(n);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Run(benchmark::State& state) {
  base::Result<rules::Profile> p = rules::LoadProfile("default");
  if (!p.ok()) {
    state.SkipWithError(p.error().message().c_str());
    return;
  }
  base::Result<rules::Set> s = rules::Load(*p);
  if (!s.ok()) {
    state.SkipWithError(s.error().message().c_str());
    return;
  }
  chapter::Chapter ch = generated(static_cast<int>(state.range(0)));
  size_t findings = 0;
  for (auto _ : state) {
    std::vector<rules::Diagnostic> ds = s->Run(ch);
    findings = ds.size();
    benchmark::DoNotOptimize(ds.data());
  }
  state.SetBytesProcessed(state.iterations() * textBytes(ch));
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["rules"] = static_cast<double>(s->Rules().size());
}
BENCHMARK(BM_Run)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

// Building the rule set and running it over a book-sized chapter.
//
// Goals: loading the whole set (every built-in rule file parsed, validated
// and compiled, plus the coded rules) in 50 ms or less; a run at 1 MB of
// paragraph text per second or better on one core, and linear: the run
// over twice the words takes at most 2.2 times as long (compare the
// per-byte rates of the 100,000- and 200,000-word cases); and one long
// paragraph at most 1.5 times as slow as the same text in many
// (BM_RunLongParagraph).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/book.h"
#include "chapter/chapter.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace {

chapter::Chapter generated(int words) { return bench::proseChapter(words); }

// The set of the "default" profile, as lint loads it; nothing (the
// benchmark skipped with the error) when the profile or a rule will not
// load.
std::optional<rules::Set> defaultSet(benchmark::State& state) {
  base::Result<rules::Profile> p = rules::LoadProfile("default");
  if (!p.ok()) {
    state.SkipWithError(p.error().message().c_str());
    return std::nullopt;
  }
  base::Result<rules::Set> s = rules::Load(*p);
  if (!s.ok()) {
    state.SkipWithError(s.error().message().c_str());
    return std::nullopt;
  }
  return std::move(s).value();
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
  std::optional<rules::Set> s = defaultSet(state);
  if (!s) return;
  chapter::Chapter ch = generated(static_cast<int>(state.range(0)));
  const size_t findings = bench::runEach(state, *s, ch);
  state.SetBytesProcessed(state.iterations() * bench::textBytes(ch));
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["rules"] = static_cast<double>(s->Rules().size());
}
BENCHMARK(BM_Run)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// About 1 MB of the same prose, as one paragraph or split at word breaks
// into `paragraphs` paragraphs of about equal size.
chapter::Chapter oneText(int paragraphs) {
  constexpr size_t kBytes = 1 << 20;
  std::vector<std::string_view> words;
  size_t bytes = 0;
  unsigned seed = 12345;
  while (bytes < kBytes) {
    seed = seed * 1103515245u + 12345u;
    words.emplace_back(bench::kProseWords[(seed >> 16) % std::size(bench::kProseWords)]);
    bytes += words.back().size() + 1;
  }
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  const size_t per = (words.size() + static_cast<size_t>(paragraphs) - 1) / static_cast<size_t>(paragraphs);
  for (size_t i = 0; i < words.size(); i += per) {
    chapter::Paragraph p;
    p.Pid = static_cast<int64_t>(ch.Paragraphs.size());
    p.Tag = "P";
    p.Editable = true;
    for (size_t j = i; j < std::min(words.size(), i + per); ++j) {
      if (j > i) p.Text += ' ';
      p.Text += words[j];
    }
    p.Text += '.';
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

// Lint of one 1 MB paragraph (Arg 1) and of the same text in 1,000
// paragraphs (Arg 1000). Goal: linear in the text, so the two take about
// the same time (the long paragraph at most 1.5 times as long); nothing in
// the run may rescan a paragraph per finding.
void BM_RunLongParagraph(benchmark::State& state) {
  std::optional<rules::Set> s = defaultSet(state);
  if (!s) return;
  chapter::Chapter ch = oneText(static_cast<int>(state.range(0)));
  const size_t findings = bench::runEach(state, *s, ch);
  state.SetBytesProcessed(state.iterations() * bench::textBytes(ch));
  state.counters["paragraphs"] = static_cast<double>(ch.Paragraphs.size());
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_RunLongParagraph)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

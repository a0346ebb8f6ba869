// The pieces the lint benchmarks share: the book-sized document of
// bookdoc.h (about 20,000 paragraphs, some 10 MB of document.xml, with
// runs, tables, hyperlinks and tracked changes), the text size of a
// chapter, and the timed loop of a rule set's run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bookdoc.h"
#include "chapter/chapter.h"
#include "rules/set.h"

namespace bench {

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

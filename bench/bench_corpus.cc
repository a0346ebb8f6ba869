// Edit corpora at scale: loading 200,000 generated pairs as JSON Lines and
// as one JSON array, their statistics, the derived baseline, and scoring
// and calibrating the house rules (every rule of the default profile) at
// two corpus sizes, to show the cost per pair stays flat. Each load reports
// the resident memory held once the pairs are in ("rss_mb"), which should
// follow the pairs and not the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/format.h"
#include "bench/tempfiles.h"
#include "cli/load.h"
#include "corpus/corpus.h"

namespace {

// Sentences with contractions, pronouns, hedges, passives and a few texts
// the house rules fix, so every measure and many rules have work.
const char* const kAuthor[] = {
    "We don't think the cache is needed here, but you could try it.",
    "Perhaps the build was started twice by the scheduler!",
    "In this chapter we utilize a queue that holds 64 GBs of logs.",
    "Is it fast? It is, and it's kept in memory for every request.",
    "The results were shown in the table, which is arguably wasteful.",
    "Our readers may skip this part and run the tests first.",
};
const char* const kPublished[] = {
    "We do not think the cache is needed here, but you can try it.",
    "The scheduler started the build twice.",
    "In this chapter, we use a queue that holds 64 GB of logs.",
    "Is it fast? It is, and it is kept in memory for every request.",
    "The results were shown in the table, which is wasteful.",
    "You may skip this part and run the tests first.",
};
const char* const kCategories[] = {"mechanics", "voice", "concision", ""};

corpus::Pair generated(int i) {
  corpus::Pair p;
  const int k = i % 6;
  p.Author = base::Sprintf("%s Item %d.", kAuthor[k], i);
  p.Published = i % 5 == 0 ? p.Author : base::Sprintf("%s Item %d.", kPublished[k], i);
  p.Docx = i % 40;
  p.Product = i % 3 == 0 ? "" : base::Sprintf("book-%d", i % 12);
  p.Category = kCategories[i % 4];
  p.Split = i % 10 == 0 ? "val" : "train";
  return p;
}

std::string record(const corpus::Pair& p) {
  return base::Sprintf(R"({"author":%q,"pub":%q,"docx":%d,"sim":0.91,"product":%q,"category":%q,"split":%q})",
                       p.Author, p.Published, static_cast<long long>(p.Docx), p.Product, p.Category, p.Split);
}

// The corpus file of `n` pairs in one form, written once per process.
std::string corpusFile(int n, bool array) {
  const std::string path = bench::TempFile(base::Sprintf("bench_corpus_%d.%s", n, array ? "json" : "jsonl"));
  static std::vector<std::string> made;
  for (const std::string& m : made) {
    if (m == path) return path;
  }
  // Each run writes its files afresh: a file left by an older build may
  // hold other records.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (array) out << "[\n";
  for (int i = 0; i < n; ++i) {
    out << record(generated(i));
    out << (array ? (i + 1 < n ? ",\n" : "\n]\n") : "\n");
  }
  made.push_back(path);
  return path;
}

double residentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

constexpr int kPairs = 200000;

void loadBench(benchmark::State& state, bool array) {
  const std::string path = corpusFile(kPairs, array);
  double rss = 0;
  for (auto _ : state) {
    auto pairs = corpus::Load(path);
    if (!pairs.ok()) {
      state.SkipWithError(pairs.error().message().c_str());
      return;
    }
    rss = residentMB();
    benchmark::DoNotOptimize(pairs->data());
  }
  state.counters["rss_mb"] = rss;
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
  state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_LoadLines(benchmark::State& state) { loadBench(state, false); }
BENCHMARK(BM_LoadLines)->Unit(benchmark::kMillisecond);

void BM_LoadArray(benchmark::State& state) { loadBench(state, true); }
BENCHMARK(BM_LoadArray)->Unit(benchmark::kMillisecond);

const std::vector<corpus::Pair>& pairs() {
  static const std::vector<corpus::Pair> ps = [] {
    std::vector<corpus::Pair> v;
    v.reserve(kPairs);
    for (int i = 0; i < kPairs; ++i) v.push_back(generated(i));
    return v;
  }();
  return ps;
}

void BM_Summarize(benchmark::State& state) {
  pairs();
  for (auto _ : state) benchmark::DoNotOptimize(corpus::Summarize(pairs()));
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_Summarize)->Unit(benchmark::kMillisecond);

void BM_DeriveBaseline(benchmark::State& state) {
  pairs();
  for (auto _ : state) benchmark::DoNotOptimize(corpus::DeriveBaseline(pairs()));
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_DeriveBaseline)->Unit(benchmark::kMillisecond);

// The rule set the corpus command scores with.
const cli::ruleSetBundle* ruleSet() {
  static auto rs = cli::loadRuleSetFor("auto", nullptr, "");
  return rs.ok() ? &*rs : nullptr;
}

// Scoring and calibrating the first N pairs: time per pair should not
// grow with N.
void BM_ScoreRules(benchmark::State& state) {
  const auto* rs = ruleSet();
  if (rs == nullptr) {
    state.SkipWithError("rule set");
    return;
  }
  const std::vector<corpus::Pair> some(pairs().begin(), pairs().begin() + state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(corpus::ScoreCandidate(some, corpus::RulesCandidate(rs->set)));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScoreRules)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Calibrate(benchmark::State& state) {
  const auto* rs = ruleSet();
  if (rs == nullptr) {
    state.SkipWithError("rule set");
    return;
  }
  const std::vector<corpus::Pair> some(pairs().begin(), pairs().begin() + state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(corpus::Calibrate(some, rs->set));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Calibrate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

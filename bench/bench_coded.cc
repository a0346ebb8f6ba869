// The full rule set over the 20,000-paragraph
// book chapter of book.h taken through extraction, as lint sees it.
//
// Goal: linear work in chapter size (no rule rescans the chapter per
// finding or per paragraph), and a whole lint of the book-length document
// within a tenth of the time a plain-text conversion of the same file
// takes (measured as whole processes, side by side, in bench_startup).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "bench/book.h"
#include "bench/tempfiles.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace {

// The book as a .docx file, written where ZOROR_BENCH_BOOK names and kept
// there, for a whole-process comparison; otherwise a scratch file. Returns
// its path.
std::string bookFile() {
  const std::string styles =
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>";
  const char* env = std::getenv("ZOROR_BENCH_BOOK");
  const std::string path =
      env ? std::string(env) : bench::TempFile("bench-book.docx");
  std::ofstream(path, std::ios::binary) << bench::bookPackage(20000, styles);
  return path;
}

const chapter::Chapter& bookChapter() {
  static const chapter::Chapter ch = [] {
    auto doc = docx::Open(bookFile());
    if (!doc.ok()) return chapter::Chapter{};
    auto got = chapter::ExtractRaw(doc->get());
    return got.ok() ? std::move(got).value() : chapter::Chapter{};
  }();
  return ch;
}

void BM_FullRuleSet(benchmark::State& state) {
  const chapter::Chapter& ch = bookChapter();
  auto set = rules::Load(rules::DefaultProfile());
  if (!set.ok() || ch.Paragraphs.empty()) {
    state.SkipWithError("no rule set or no chapter");
    return;
  }
  const size_t findings = bench::runEach(state, *set, ch);
  state.counters["paragraphs"] = static_cast<double>(ch.Paragraphs.size());
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bench::textBytes(ch));
}
BENCHMARK(BM_FullRuleSet)->Unit(benchmark::kMillisecond);

// The whole rule set as lint builds it: the rule files and coded rules of
// the default profile and the advisory rules it enables.
base::Result<rules::Set> lintSet() {
  const rules::Profile profile = rules::DefaultProfile();
  auto set = rules::Load(profile);
  if (!set.ok()) return set;
  for (std::unique_ptr<rules::Rule>& r : analysis::Rules()) {
    if (profile.Enabled(r->ID())) set->Add(std::move(r));
  }
  return set;
}

void BM_WholeRuleSetWithAdvisory(benchmark::State& state) {
  const chapter::Chapter& ch = bookChapter();
  auto set = lintSet();
  if (!set.ok() || ch.Paragraphs.empty()) {
    state.SkipWithError("no rule set or no chapter");
    return;
  }
  const size_t findings = bench::runEach(state, *set, ch);
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["rules"] = static_cast<double>(set->Rules().size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bench::textBytes(ch));
}
BENCHMARK(BM_WholeRuleSetWithAdvisory)->Unit(benchmark::kMillisecond);

// The rule set of the default profile, loaded once for the per-rule
// benchmarks.
const base::Result<rules::Set>& eachRuleSet() {
  static const auto set = rules::Load(rules::DefaultProfile());
  return set;
}

// One rule of the set at a time (its Check alone), so that a rule that
// stops being linear in the chapter shows by name: main registers one
// "BM_EachRule/<id>" per rule the set holds. Run with
// --benchmark_filter=BM_EachRule.
void eachRule(benchmark::State& state, const rules::Rule* rule) {
  const chapter::Chapter& ch = bookChapter();
  for (auto _ : state) benchmark::DoNotOptimize(rule->Check(ch).size());
  state.SetLabel(rule->ID());
}

// Asked for its Meta only: its turn, after every other rule (ids sort
// "~" last), marks where the run's own finishing work begins.
class lastTurn : public rules::Rule {
 public:
  std::vector<rules::Diagnostic> Check(const chapter::Chapter&) const override { return {}; }
  std::string ID() const override { return "~finishing"; }
  rules::Meta Meta() const override {
    rules::Meta m;
    m.ID = ID();
    return m;
  }
};

// What each rule costs inside one run of the whole rule set, where the
// rules share the run's passes (BM_EachRule times a rule on its own): the
// time from one rule's turn to the next, and the run's own finishing work
// (ordering, de-duplication, contexts and anchors) as "~finishing". The
// dearest are written to stderr, one a line. Run with
// --benchmark_filter=BM_RuleCostsInRun.
void BM_RuleCostsInRun(benchmark::State& state) {
  const chapter::Chapter& ch = bookChapter();
  auto set = lintSet();
  if (!set.ok() || ch.Paragraphs.empty()) {
    state.SkipWithError("no rule set or no chapter");
    return;
  }
  set->Add(std::make_unique<lastTurn>());
  using clock = std::chrono::steady_clock;
  std::vector<std::pair<std::string, double>> costs;
  for (auto _ : state) {
    costs.clear();
    std::string last;
    clock::time_point at = clock::now();
    auto turn = [&](const std::string& next) {
      const clock::time_point now = clock::now();
      if (!last.empty()) costs.emplace_back(last, std::chrono::duration<double, std::milli>(now - at).count());
      last = next;
      at = now;
    };
    benchmark::DoNotOptimize(set->RunOnly(ch, [&](const rules::Meta& m) {
      turn(m.ID);
      return m.ID != "~finishing";
    }).size());
    turn("");
  }
  std::sort(costs.begin(), costs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (size_t i = 0; i < costs.size() && i < 40; ++i) {
    std::fprintf(stderr, "%8.2f ms  %s\n", costs[i].second, costs[i].first.c_str());
  }
}
BENCHMARK(BM_RuleCostsInRun)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmarks above, and one per rule of the set, taken from the set
// itself.
int main(int argc, char** argv) {
  if (const auto& set = eachRuleSet(); set.ok()) {
    for (const auto& rule : set->Rules()) {
      benchmark::RegisterBenchmark(("BM_EachRule/" + rule->ID()).c_str(), eachRule, rule.get())
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  } else {
    std::fprintf(stderr, "the rule set does not load: %s\n", set.error().message().c_str());
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

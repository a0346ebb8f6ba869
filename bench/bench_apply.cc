// The apply command as a whole run: 1,000 edits and 100 comments, with the
// mechanical plan, into the 20,000-paragraph book, against opening and
// saving the same document. Goal: at most twice open plus save.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "autofix/autofix.h"
#include "bench/commands.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace {

using bench::bookFile;
using bench::editsFile;
using bench::runCommand;
using bench::tempFile;

void BM_OpenSave(benchmark::State& state) {
  const std::string book = bookFile(false);  // made once, outside the timing
  for (auto _ : state) {
    auto d = docx::Open(book);
    if (!d.ok() || (*d)->Save(tempFile("plain_out.docx"))) state.SkipWithError("open or save failed");
  }
}
BENCHMARK(BM_OpenSave)->Unit(benchmark::kMillisecond);

void BM_ApplyMechanical(benchmark::State& state) {
  runCommand(state, {"apply", "-i", bookFile(false), "-o", tempFile("out.docx"), "--edits", editsFile(), "--accept",
                     "--mechanical", "--json"});
}
BENCHMARK(BM_ApplyMechanical)->Unit(benchmark::kMillisecond);

// Open plus save of the document the mechanical run writes, made once
// outside the timing: the share of a run that reading and writing its
// larger output costs, whatever the rest of the run does.
void BM_OpenSaveApplied(benchmark::State& state) {
  static const std::string applied = [] {
    const std::string p = tempFile("applied.docx");
    std::istringstream in;
    cli::BufferWriter out, err;
    cli::Main(cli::IO{in, out, err}, {"apply", "-i", bookFile(false), "-o", p, "--edits", editsFile(), "--accept",
                                     "--mechanical", "--json"});
    return p;
  }();
  for (auto _ : state) {
    auto d = docx::Open(applied);
    if (!d.ok() || (*d)->Save(tempFile("applied_out.docx"))) state.SkipWithError("open or save failed");
  }
}
BENCHMARK(BM_OpenSaveApplied)->Unit(benchmark::kMillisecond);

// The same batch with the house-style pass in place of the mechanical
// plan: what restyling the whole book adds to a run.
void BM_ApplyStyles(benchmark::State& state) {
  runCommand(state, {"apply", "-i", bookFile(false), "-o", tempFile("out_styles.docx"), "--edits", editsFile(),
                     "--accept", "--styles", "--json"});
}
BENCHMARK(BM_ApplyStyles)->Unit(benchmark::kMillisecond);

// The mechanical plan of the accepted book alone, in process: the autofix
// rules' run and the gates over their fixes. Then one autofix rule at a
// time, labelled with its id, so the rule that costs the plan shows.
const chapter::Chapter& acceptedChapter() {
  static const chapter::Chapter ch = [] {
    auto d = docx::Open(bookFile(true));
    return std::move(chapter::Extract(d->get())).value();
  }();
  return ch;
}

const rules::Set& builtinSet() {
  static const rules::Set set = std::move(rules::Load(rules::DefaultProfile())).value();
  return set;
}

void BM_PlanMechanical(benchmark::State& state) {
  const chapter::Chapter& ch = acceptedChapter();
  for (auto _ : state) benchmark::DoNotOptimize(autofix::PlanSet(ch, builtinSet()).size());
}
BENCHMARK(BM_PlanMechanical)->Unit(benchmark::kMillisecond);

// One autofix rule: main registers one "BM_EachFixingRule/<id>" per rule
// of the set that fixes.
void eachFixingRule(benchmark::State& state, std::string id) {
  const chapter::Chapter& ch = acceptedChapter();
  const auto only = [&](const rules::Meta& m) { return m.ID == id; };
  size_t found = 0;
  for (auto _ : state) found = builtinSet().RunOnly(ch, only).size();
  state.SetLabel(id + " " + std::to_string(found));
}

}  // namespace

// The benchmarks above, and one per autofix rule of the set, taken from
// the set itself.
int main(int argc, char** argv) {
  for (const auto& r : builtinSet().Rules()) {
    if (!r->Meta().Autofix) continue;
    benchmark::RegisterBenchmark(("BM_EachFixingRule/" + r->ID()).c_str(), eachFixingRule, r->ID())
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// check-edit and autofix as whole runs on the 20,000-paragraph book.
//
// check-edit of 1,000 edits and 100 comments, with the mechanical plan,
// against apply on the same inputs minus its save (BM_ApplyMechanical less
// BM_Save). Goal: check-edit within that time.
// autofix writing the book's mechanical fixes against lint of the same
// document. Goal: at most twice lint's time.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "bench/commands.h"
#include "cli/frame.h"
#include "docx/document.h"
#include "docx/spacing.h"

namespace {

using bench::bookFile;
using bench::editsFile;
using bench::runCommand;
using bench::tempFile;

void BM_CheckEdit(benchmark::State& state) {
  runCommand(state, {"check-edit", "--chapter", bookFile(true), "--edits", editsFile(), "--mechanical", "--json"});
}
BENCHMARK(BM_CheckEdit)->Unit(benchmark::kMillisecond);

void BM_ApplyMechanical(benchmark::State& state) {
  runCommand(state, {"apply", "-i", bookFile(true), "-o", tempFile("out.docx"), "--edits", editsFile(), "--mechanical", "--json"});
}
BENCHMARK(BM_ApplyMechanical)->Unit(benchmark::kMillisecond);

// Apply's save alone: the document apply writes, with its batch in it,
// opened and saved again. Subtracted from BM_ApplyMechanical for apply
// minus the save.
void BM_Save(benchmark::State& state) {
  const std::string written = tempFile("written.docx");
  std::istringstream in;
  cli::BufferWriter out, err;
  if (cli::Main({in, out, err}, {"apply", "-i", bookFile(true), "-o", written, "--edits", editsFile(), "--mechanical"}) > 1) {
    state.SkipWithError(("apply failed: " + err.str()).c_str());
    return;
  }
  auto d = docx::Open(written);
  if (!d.ok()) {
    state.SkipWithError("open failed");
    return;
  }
  // The main part changed, so Save serialises it as apply's save does
  // (an untouched part is copied byte for byte).
  docx::NormalizeSpacing(**d, {});
  for (auto _ : state) {
    if ((*d)->Save(tempFile("saved.docx"))) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Autofix(benchmark::State& state) {
  runCommand(state, {"autofix", "-i", bookFile(true), "-o", tempFile("fixed.docx"), "--json"});
}
BENCHMARK(BM_Autofix)->Unit(benchmark::kMillisecond);

void BM_Lint(benchmark::State& state) { runCommand(state, {"lint", "-i", bookFile(true), "--json"}); }
BENCHMARK(BM_Lint)->Unit(benchmark::kMillisecond);

}  // namespace

// The apply command as a whole run: 1,000 edits and 100 comments, with the
// mechanical plan, into the 20,000-paragraph book, against opening and
// saving the same document. Goal: at most twice open plus save.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/commands.h"
#include "docx/document.h"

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

// The same batch with the house-style pass in place of the mechanical
// plan: what restyling the whole book adds to a run.
void BM_ApplyStyles(benchmark::State& state) {
  runCommand(state, {"apply", "-i", bookFile(false), "-o", tempFile("out_styles.docx"), "--edits", editsFile(),
                     "--accept", "--styles", "--json"});
}
BENCHMARK(BM_ApplyStyles)->Unit(benchmark::kMillisecond);

}  // namespace

// The program as the user runs it: whole processes, side by side with the
// baselines they are judged against, each measured in the same run.
//
// Goals:
//   - start-up: `version` within 5 ms of a process that does nothing
//     (BM_Noop against BM_Version); lint, check-edit and
//     review of a 300-word chapter at most 40 ms each;
//   - a chapter lints in the time it takes to read it (the BM_Row cases,
//     each command of a row run in turn with `pandoc -t plain` reading the
//     same file, medians of processor time): `lint` of a one-paragraph
//     document in 12 ms; of a 35-paragraph chapter made in a publisher's
//     template (a 350 KB style sheet and a 440 KB one with effects) in
//     25 ms; of the book-length document, 0.10 of pandoc's time, with peak
//     memory under 100 MiB;
//   - `--json` streamed: lint --json within 1.1 times the text report's
//     time and peak memory.
// The pandoc cases are skipped when pandoc is missing. Each case reports
// its peak resident memory ("maxrss_MiB", the largest of its iterations)
// and the processor time of each run ("cpu_ms"); a row reports them for
// each of its commands, and the lint time over pandoc's.
// The program measured is the one built beside this benchmark
// (ZOROR_PROSE overrides it, so that another build can be measured the
// same way).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bookdoc.h"
#include "bench/child.h"
#include "bench/templatedoc.h"
#include "chapter/chapter.h"

namespace {

using bench::childUsage;
using bench::runProcess;

std::string prose() {
  const char* env = std::getenv("ZOROR_PROSE");
  return env ? env : ZOROR_PROSE_PATH;
}

std::filesystem::path workDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = std::filesystem::temp_directory_path() / ("bench-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  // The documents are made again by every run; none is left behind.
  // Registered after `dir` is built, so it runs before `dir` is destroyed.
  static const bool cleanup = (std::atexit([] {
                                 std::error_code ec;
                                 std::filesystem::remove_all(workDir(), ec);
                               }),
                               true);
  (void)cleanup;
  return dir;
}

// A 300-word chapter as a Word document, and an edit list of one edit on it.
std::string smallChapter() {
  static const std::string path = [] {
    const std::string styles =
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>";
    std::string p = (workDir() / "chapter300.docx").string();
    // Ten paragraphs of some 30 words and a heading: about 300 words.
    bench::inChild([&] { std::ofstream(p, std::ios::binary) << bench::bookPackage(11, styles); });
    return p;
  }();
  return path;
}

std::string smallEdits() {
  static const std::string path = [] {
    std::string p = (workDir() / "edits.json").string();
    std::ofstream(p) << R"({"schema": "tovrel-zoror/edits@1", "edits": [{"pid": 1, "find": "with care", )"
                        R"("replace": "carefully", "category": "mechanics"}]})";
    return p;
  }();
  return path;
}

std::string bookDocx() {
  static const std::string path = [] {
    const std::string styles =
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>";
    std::string p = (workDir() / "book.docx").string();
    bench::inChild([&] { std::ofstream(p, std::ios::binary) << bench::bookPackage(20000, styles); });
    return p;
  }();
  return path;
}

// The start-up rows' documents: one paragraph, and the template chapter.
std::string oneParagraph() {
  static const std::string path = [] {
    std::string p = (workDir() / "one-paragraph.docx").string();
    bench::inChild([&] { std::ofstream(p, std::ios::binary) << bench::oneParagraphPackage(); });
    return p;
  }();
  return path;
}

std::string templateChapter() {
  static const std::string path = [] {
    std::string p = (workDir() / "template-chapter.docx").string();
    bench::inChild([&] { std::ofstream(p, std::ios::binary) << bench::templateChapterPackage(); });
    return p;
  }();
  return path;
}

bool havePandoc() {
  static const bool have = std::system("pandoc --version > /dev/null 2>&1") == 0;
  return have;
}

void measure(benchmark::State& state, const std::vector<std::string>& argv) {
  long peak = 0;
  double cpu = 0;
  for (auto _ : state) {
    childUsage u = runProcess(argv);
    if (u.peakKiB < 0) {
      state.SkipWithError("could not start the process");
      return;
    }
    peak = std::max(peak, u.peakKiB);
    cpu += u.cpuMs;
  }
  state.counters["maxrss_MiB"] = static_cast<double>(peak) / 1024.0;
  // The child's own processor time, a steadier figure than the wall clock
  // on a busy machine.
  state.counters["cpu_ms"] = state.iterations() ? cpu / static_cast<double>(state.iterations()) : 0;
}

// One command of a row: its counter name and its arguments.
struct rowCommand {
  std::string name;
  std::vector<std::string> argv;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each iteration runs every command of the row once, in turn, so that the
// program and its baseline meet the same state of the machine; each
// command's counters are its median processor time ("<name>_cpu_ms") and
// its largest peak memory ("<name>_maxrss_MiB"), and "lint_per_pandoc" is
// the one median over the other. Without pandoc its command is left out.
void row(benchmark::State& state, const std::vector<rowCommand>& commands) {
  std::vector<rowCommand> run;
  for (const rowCommand& c : commands) {
    if (c.argv[0] != "pandoc" || havePandoc()) run.push_back(c);
  }
  std::vector<std::vector<double>> cpu(run.size());
  std::vector<long> peak(run.size(), 0);
  for (auto _ : state) {
    for (size_t i = 0; i < run.size(); ++i) {
      childUsage u = runProcess(run[i].argv);
      if (u.peakKiB < 0) {
        state.SkipWithError(("could not start " + run[i].argv[0]).c_str());
        return;
      }
      cpu[i].push_back(u.cpuMs);
      peak[i] = std::max(peak[i], u.peakKiB);
    }
  }
  double lint = 0, pandoc = 0;
  for (size_t i = 0; i < run.size(); ++i) {
    const double m = median(cpu[i]);
    state.counters[run[i].name + "_cpu_ms"] = m;
    state.counters[run[i].name + "_maxrss_MiB"] = static_cast<double>(peak[i]) / 1024.0;
    if (run[i].name == "lint") lint = m;
    if (run[i].name == "pandoc") pandoc = m;
  }
  if (lint > 0 && pandoc > 0) state.counters["lint_per_pandoc"] = lint / pandoc;
}

void BM_RowOneParagraph(benchmark::State& state) {
  const std::string doc = oneParagraph();
  row(state, {{"lint", {prose(), "lint", "-i", doc}},
              {"extract", {prose(), "extract", "-i", doc}},
              {"version", {prose(), "version"}},
              {"pandoc", {"pandoc", "-t", "plain", "-o", "/dev/null", doc}}});
}
BENCHMARK(BM_RowOneParagraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(41);

void BM_RowTemplateChapter(benchmark::State& state) {
  const std::string doc = templateChapter();
  row(state, {{"lint", {prose(), "lint", "-i", doc}},
              {"extract", {prose(), "extract", "-i", doc}},
              {"pandoc", {"pandoc", "-t", "plain", "-o", "/dev/null", doc}}});
}
BENCHMARK(BM_RowTemplateChapter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_RowBook(benchmark::State& state) {
  const std::string doc = bookDocx();
  row(state, {{"lint", {prose(), "lint", "-i", doc}},
              {"pandoc", {"pandoc", "-t", "plain", "-o", "/dev/null", doc}}});
}
BENCHMARK(BM_RowBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Noop(benchmark::State& state) { measure(state, {"/bin/true"}); }
BENCHMARK(BM_Noop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Version(benchmark::State& state) { measure(state, {prose(), "version"}); }
BENCHMARK(BM_Version)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Lint300(benchmark::State& state) { measure(state, {prose(), "lint", "-i", smallChapter()}); }
BENCHMARK(BM_Lint300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckEdit300(benchmark::State& state) {
  measure(state, {prose(), "check-edit", "--chapter", smallChapter(), "--edits", smallEdits()});
}
BENCHMARK(BM_CheckEdit300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Review300(benchmark::State& state) { measure(state, {prose(), "review", "-i", smallChapter()}); }
BENCHMARK(BM_Review300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BookPandoc(benchmark::State& state) {
  if (!havePandoc()) {
    state.SkipWithError("pandoc is not installed");
    return;
  }
  measure(state, {"pandoc", "-f", "docx", "-t", "plain", "-o", "/dev/null", bookDocx()});
}
BENCHMARK(BM_BookPandoc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_BookLint(benchmark::State& state) { measure(state, {prose(), "lint", "-i", bookDocx()}); }
BENCHMARK(BM_BookLint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BookLintJSON(benchmark::State& state) { measure(state, {prose(), "lint", "--json", "-i", bookDocx()}); }
BENCHMARK(BM_BookLintJSON)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

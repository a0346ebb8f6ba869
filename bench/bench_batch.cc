// Work that must stay linear in the batch and in the paragraph, measured
// on the program as the user runs it: whole processes on the
// 20,000-paragraph book, each case reporting the processor time of a run
// ("cpu_ms", the median of its iterations) and its peak resident memory
// ("maxrss_MiB", the largest).
//
// Goals, each named in its case's label:
//   - apply's fixed cost does not depend on the batch: apply of 10 edits
//     and of 8,000 within 1.5 times of each other (BM_ApplyBatch/10 and
//     /8000), and apply of 1,000 edits within 1.3 times of 0.94 G
//     instructions, the cost of one round ago (taken under callgrind on
//     the files ZOROR_BENCH_DIR keeps; the time here is the same run's);
//   - check-edit the same: 10 and 1,000 edits, with its mechanical plan,
//     close to each other (the chapter-wide facts of the gates are built
//     once per chapter, whoever needs them first);
//   - check-edit's peak memory flat in the batch: --json of 5,000 edits
//     within 1.1 times the text report of the same batch
//     (BM_CheckEditPeak/5000/json against /5000/text);
//   - one long paragraph costs what its text costs: lint of one paragraph
//     of 50,000 characters within 1.5 times the same text in paragraphs,
//     and 2x the text within 2.2x the time (BM_LintOneParagraph against
//     BM_LintSameTextInParagraphs);
//   - a profile with 100,000 rule keys that name no rule: lint of a short
//     chapter with it well under a second (BM_LintUnknownProfileKeys).
// The program measured is the one built beside this benchmark; ZOROR_PROSE
// names another build to measure it the same way. ZOROR_BENCH_DIR names a
// folder in which the input files are made and kept (for callgrind runs
// of the program on them); otherwise they are made in a temporary folder
// and removed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "bench/bookdoc.h"
#include "bench/child.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "docx/accept.h"
#include "docx/document.h"

namespace {

using bench::childUsage;
using bench::inChild;
using bench::runProcess;

std::string prose() {
  const char* env = std::getenv("ZOROR_PROSE");
  return env ? env : ZOROR_PROSE_PATH;
}

const char* keptDir() { return std::getenv("ZOROR_BENCH_DIR"); }

std::filesystem::path workDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = keptDir() ? std::filesystem::path(keptDir())
                                        : std::filesystem::temp_directory_path() /
                                              ("bench-batch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  // Registered after `dir` is built, so it runs before `dir` is destroyed.
  static const bool cleanup = keptDir() || (std::atexit([] {
                                             std::error_code ec;
                                             std::filesystem::remove_all(workDir(), ec);
                                           }),
                                            true);
  (void)cleanup;
  return dir;
}

std::string inDir(const std::string& name) { return (workDir() / name).string(); }

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The book at `p`: the generated package with its tracked changes
// accepted, as a manuscript stands once `accept` has run.
void makeBook(const std::string& p) {
  const std::string raw = inDir("book_raw.docx");
  writeFile(raw, bench::bookPackage(20000, "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/"
                                           "2006/main\"><w:style w:type=\"character\" w:styleId=\"CodeChar\"/>"
                                           "</w:styles>"));
  auto d = docx::Open(raw);
  (void)docx::AcceptRevisions(**d);
  (*d)->Save(p).Ignore();
}

// `n` edits against the book at `book`, one per body paragraph outside
// the tables, written to `path`.
void makeEdits(const std::string& book, size_t n, const std::string& path) {
  auto d = docx::Open(book);
  auto ch = chapter::Extract(d->get());
  chapter::EditList list;
  list.Schema = std::string(chapter::kEditListSchema);
  for (const chapter::Paragraph& p : ch->Paragraphs) {
    if (list.Edits.size() >= n) break;
    if (p.Text.find("copyeditor") == std::string::npos || p.InTable()) continue;
    chapter::Edit e;
    e.Pid = p.Pid, e.Find = "copyeditor", e.Replace = "copy editor";
    list.Edits.push_back(e);
  }
  writeFile(path, base::json::Encode(chapter::ToJSON(list)).value());
}

const std::string& book() {
  static const std::string path = [] {
    const std::string p = inDir("book.docx");
    if (!std::filesystem::exists(p)) inChild([&] { makeBook(p); });
    return p;
  }();
  return path;
}

std::string editsFile(size_t n) {
  const std::string path = inDir("edits_" + std::to_string(n) + ".json");
  if (!std::filesystem::exists(path)) {
    const std::string& b = book();
    inChild([&] { makeEdits(b, n, path); });
  }
  return path;
}

void measure(benchmark::State& state, const std::vector<std::string>& argv, const std::string& goal) {
  long peak = 0;
  std::vector<double> cpu;
  for (auto _ : state) {
    childUsage u = runProcess(argv);
    if (u.peakKiB < 0) {
      state.SkipWithError((argv[1] + " failed").c_str());
      return;
    }
    peak = std::max(peak, u.peakKiB);
    cpu.push_back(u.cpuMs);
  }
  std::sort(cpu.begin(), cpu.end());
  state.counters["cpu_ms"] = cpu.empty() ? 0 : cpu[cpu.size() / 2];
  state.counters["maxrss_MiB"] = static_cast<double>(peak) / 1024.0;
  state.SetLabel(goal);
}

void BM_ApplyBatch(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  measure(state,
          {prose(), "apply", "-i", book(), "-o", inDir("applied_" + std::to_string(n) + ".docx"), "--edits",
           editsFile(n), "--json"},
          "goal: 10 and 8000 edits within 1.5x of each other; 1000 within 1.3x of 0.94 G instructions");
}
BENCHMARK(BM_ApplyBatch)->Arg(10)->Arg(1000)->Arg(8000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CheckEditBatch(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  measure(state, {prose(), "check-edit", "--chapter", book(), "--edits", editsFile(n), "--json"},
          "goal: 10 and 1000 edits close; the gates' chapter facts built once");
}
BENCHMARK(BM_CheckEditBatch)->Arg(10)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Peak memory of check-edit's report: 1 the JSON report, 0 the text one.
void BM_CheckEditPeak(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<std::string> argv{prose(), "check-edit", "--chapter", book(), "--edits", editsFile(n),
                                "--mechanical=false"};
  if (state.range(1) == 1) argv.push_back("--json");
  measure(state, argv, state.range(1) == 1 ? "json; goal: within 1.1x of the text report's peak" : "text");
}
BENCHMARK(BM_CheckEditPeak)->Args({1000, 0})->Args({1000, 1})->Args({5000, 0})->Args({5000, 1})
    ->Iterations(2)->Unit(benchmark::kMillisecond);

// Words without a sentence end, as a pasted log or a reference list
// gives them, some of them of the kind the voice rules report.
std::string endless(size_t chars) {
  const char* const words[] = {"the",  "tool,", "it",   "runs", "is",  "and",   "which", "record", "new",
                               "(x",   "y)",    "very", "or",   "that", "Chapter", "utilize", "basically",
                               "just", "really", "we",  "you",  "simply"};
  return bench::endlessText(chars, words);
}

// A chapter JSON of `text` as one paragraph, or cut at word breaks into
// paragraphs of about 500 characters.
std::string chapterFile(const std::string& name, const std::string& text, bool split) {
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  auto add = [&](std::string t) {
    chapter::Paragraph p;
    p.Pid = static_cast<int64_t>(ch.Paragraphs.size());
    p.Tag = "P";
    p.Style = "BodyText";
    p.Editable = true;
    p.Text = std::move(t);
    ch.Paragraphs.push_back(std::move(p));
  };
  if (!split) {
    add(text);
  } else {
    size_t at = 0;
    while (at < text.size()) {
      size_t cut = text.find(' ', std::min(text.size(), at + 500));
      if (cut == std::string::npos) cut = text.size();
      add(text.substr(at, cut - at));
      at = cut + 1;
    }
  }
  const std::string path = inDir(name);
  writeFile(path, *ch.Save());
  return path;
}

void BM_LintOneParagraph(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string path = chapterFile("one_" + std::to_string(n) + ".json", endless(n), false);
  measure(state, {prose(), "lint", "-i", path, "--json"},
          "goal: within 1.5x of the same text in paragraphs; 2x the text within 2.2x");
}
BENCHMARK(BM_LintOneParagraph)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_LintSameTextInParagraphs(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string path = chapterFile("split_" + std::to_string(n) + ".json", endless(n), true);
  measure(state, {prose(), "lint", "-i", path, "--json"}, "the baseline of BM_LintOneParagraph");
}
BENCHMARK(BM_LintSameTextInParagraphs)->Arg(50000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A profile file of 100,000 rule keys that match no rule, and a few that
// do, over a short chapter.
void BM_LintUnknownProfileKeys(benchmark::State& state) {
  const std::string profile = inDir("stale-keys.yml");
  if (!std::filesystem::exists(profile)) {
    std::string y = "name: stale\nrules:\n  tovrel.words.such-as: false\n  cmos.*.*: true\n";
    for (int i = 0; i < 100000; ++i) y += "  house.old.rule-" + std::to_string(i) + ": false\n";
    writeFile(profile, y);
  }
  const std::string path = chapterFile("short.json", endless(2000), true);
  measure(state, {prose(), "lint", "-i", path, "--profile", profile}, "goal: well under a second");
}
BENCHMARK(BM_LintUnknownProfileKeys)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

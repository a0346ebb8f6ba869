// Opening and saving a whole book-sized document.
//
// The generated package holds about 20,000 paragraphs (some 10 MB of
// document.xml) with runs, tables, hyperlinks and tracked changes. Open is
// measured together with the paragraph index and every paragraph's text
// view, since that is what extraction asks of it; Save rewrites the main
// part and copies the rest. Throughput is reported per byte of
// document.xml. Extract is measured the same way, Open included, so its
// figure against Open with text views shows what extraction adds: the goal
// is at most half again. ApplyEdits writes two tracked edits into every
// body paragraph (a word replaced, a phrase deleted), ApplyEditsDense three
// or four, to weigh the tracked-change writer against Open and Save.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "chapter/extract.h"
#include "docx/accept.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/redline.h"
#include "docx/zip.h"
#include "bench/book.h"

namespace {


struct Fixture {
  std::string xml;
  std::string package;
  size_t unpacked = 0;  // the bytes of all entries, uncompressed
  Fixture() {
    xml = bench::documentXML(20000);
    docx::zip::Writer w;
    auto add = [&](const std::string& name, const std::string& data) {
      docx::zip::Header h = docx::zip::NewHeader(name);
      w.Add(h, data).Ignore();
      unpacked += data.size();
    };
    add("[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"/>");
    add("word/document.xml", xml);
    add("word/styles.xml",
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>");
    package = w.Finish().value();
  }
};

const Fixture& fixture() {
  static Fixture f;
  return f;
}

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in bytes; -1 when it
// cannot be read (not Linux).
double statusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) * 1024;
  }
  return -1;
}

// Resets the peak resident size (VmHWM) to the current one.
bool resetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.close();
  return bool(out);
}

// The bench document opened afresh; null, with the case skipped, when it
// does not open.
std::unique_ptr<docx::Document> openBench(benchmark::State& state) {
  auto d = docx::openBytes(fixture().package, "bench.docx");
  if (!d.ok()) {
    state.SkipWithError(d.error().message().c_str());
    return nullptr;
  }
  return std::move(*d);
}

void BM_OpenWithTextViews(benchmark::State& state) {
  const Fixture& f = fixture();
  size_t runes = 0;
  for (auto _ : state) {
    std::unique_ptr<docx::Document> d = openBench(state);
    if (!d) return;
    for (const auto& p : d->BodyParagraphs()) runes += p.Text().size();
    benchmark::DoNotOptimize(runes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));

  // Peak memory of one more Open with its text views: how far the resident
  // size rises above what the process held before, in MB and as a multiple
  // of the unpacked package. Freed heap goes back first so that the Open
  // cannot reuse it unseen.
  malloc_trim(0);
  const double before = statusBytes("VmRSS:");
  const bool measured = before >= 0 && resetPeak();
  size_t paragraphs = 0;
  bool opened = false;
  if (auto d = docx::openBytes(f.package, "bench.docx"); d.ok()) {
    for (const auto& p : (*d)->BodyParagraphs()) runes += p.Text().size();
    paragraphs = (*d)->BodyParagraphs().size();
    benchmark::DoNotOptimize(runes);
    opened = true;
  }
  state.counters["paragraphs"] = double(paragraphs);
  if (measured && opened) {
    const double peak = statusBytes("VmHWM:") - before;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_unpacked"] = peak / double(f.unpacked);
  }
}
BENCHMARK(BM_OpenWithTextViews)->Unit(benchmark::kMillisecond);

void BM_Extract(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    std::unique_ptr<docx::Document> d = openBench(state);
    if (!d) return;
    auto ch = chapter::Extract(d.get());
    if (!ch.ok()) {
      state.SkipWithError(ch.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(ch->Paragraphs.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  const Fixture& f = fixture();
  std::unique_ptr<docx::Document> d = openBench(state);
  if (!d) return;
  std::string out = (std::filesystem::temp_directory_path() / "zoror-bench-save.docx").string();
  for (auto _ : state) {
    if (auto err = d->Save(out)) {
      state.SkipWithError(err.message().c_str());
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
  std::filesystem::remove(out);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// Accepting the book's tracked changes (an insertion and a deletion in
// every seventh paragraph), Open left out of the timing.
void BM_AcceptRevisions(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<docx::Document> d = openBench(state);
    if (!d) return;
    state.ResumeTiming();
    benchmark::DoNotOptimize(docx::AcceptRevisions(*d));
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}
BENCHMARK(BM_AcceptRevisions)->Unit(benchmark::kMillisecond);

// The edits of one body paragraph, from its text view (ASCII in the bench
// document, so byte offsets are code point offsets).
using editsFor = void (*)(const docx::ParagraphXML& p, const std::string& text, std::vector<docx::LocatedEdit>& out);

// Opens the document, places the edits `make` gives for every body
// paragraph, and times ApplyEdits alone.
void applyEach(benchmark::State& state, editsFor make) {
  int64_t edits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<docx::Document> d = openBench(state);
    if (!d) return;
    std::vector<docx::LocatedEdit> list;
    for (const docx::ParagraphXML& p : d->BodyParagraphs()) make(p, p.Text(), list);
    edits = int64_t(list.size());
    state.ResumeTiming();
    if (auto err = docx::ApplyEdits(*d, list, {"Bench", {}})) {
      state.SkipWithError(err.message().c_str());
      return;
    }
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.counters["edits"] = double(edits);
}

// Adds the edit replacing the first `find` of `text` by `repl`, if any.
void replaceFirst(const docx::ParagraphXML& p, const std::string& text, std::string_view find, std::string repl,
                  std::vector<docx::LocatedEdit>& out) {
  const size_t at = text.find(find);
  if (at == std::string::npos) return;
  out.push_back({p.Index, {int64_t(at), int64_t(at + find.size())}, std::move(repl)});
}

// Two edits a paragraph: a word replaced, a phrase deleted.
void BM_ApplyEdits(benchmark::State& state) {
  applyEach(state, [](const docx::ParagraphXML& p, const std::string& text, std::vector<docx::LocatedEdit>& out) {
    if (text.find("care") == std::string::npos || text.find(" against the house style") == std::string::npos) return;
    replaceFirst(p, text, "care", "attention", out);
    replaceFirst(p, text, " against the house style", "", out);
  });
}
BENCHMARK(BM_ApplyEdits)->Unit(benchmark::kMillisecond);

// The shape of a copyedit batch with its mechanical fixes: three or four
// edits a paragraph, one of them across a formatting change and, in every
// seventh paragraph, one inside another author's insertion.
void BM_ApplyEditsDense(benchmark::State& state) {
  applyEach(state, [](const docx::ParagraphXML& p, const std::string& text, std::vector<docx::LocatedEdit>& out) {
    replaceFirst(p, text, "copyeditor", "copy editor", out);
    replaceFirst(p, text, "claims are weighed", "claims were weighed", out);
    replaceFirst(p, text, "inserted", "added", out);
    replaceFirst(p, text, "Then", "Then,", out);
  });
}
BENCHMARK(BM_ApplyEditsDense)->Unit(benchmark::kMillisecond);

}  // namespace

// Writing an edit batch into a book-sized document: 1,000 located edits and
// 100 comments into the 20,000-paragraph document, measured with Open and
// Save around it, against Open and Save alone. Goal: at most twice. Also
// the prose before and after a batch of one edit in every body paragraph,
// as apply's voice comparison builds it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/tempfiles.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/zip.h"
#include "edit/edit.h"
#include "edit/prose.h"
#include "bench/book.h"

namespace {


// Builds one book-sized package in memory and times three uses of it: opening and saving it
// untouched, doing the same with a batch of edits and comments written in between, and splicing a
// batch into extracted text with no document written. The difference between the first two is the
// cost of writing. Batches are made before the timed loops from a chapter extracted from the same
// bytes each iteration opens, because their paragraph ids must match every fresh copy.
std::string package() {
  docx::zip::Writer w;
  auto add = [&](const std::string& name, const std::string& data) {
    w.Add(docx::zip::NewHeader(name), data).Ignore();
  };
  add("[Content_Types].xml",
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  add("word/document.xml", bench::documentXML(20000));
  add("word/styles.xml",
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>");
  return w.Finish().value();
}

// The local static is built on the first call and returned by reference after that, so later calls
// cost neither a rebuild nor a copy.
const std::string& fixture() {
  static const std::string p = package();
  return p;
}

std::string outPath() { return bench::TempFile("bench_edit_out.docx"); }

void BM_OpenSave(benchmark::State& state) {
  for (auto _ : state) {
    auto d = docx::openBytes(fixture(), "bench.docx");
    // Save yields a value that tests true on failure, and the short circuit keeps it from running
    // on a document that did not open.
    if (!d.ok() || (*d)->Save(outPath())) state.SkipWithError("open or save failed");
  }
}
BENCHMARK(BM_OpenSave)->Unit(benchmark::kMillisecond);

// Open, 1,000 edits and 100 comments written through WriteEverything, Save.
// The chapter (extraction and the batch) is built outside the timing.
void BM_OpenWriteSave(benchmark::State& state) {
  auto d0 = docx::openBytes(fixture(), "bench.docx");
  auto ch = chapter::ExtractRaw(d0->get());
  if (!ch.ok()) {
    state.SkipWithError("extract failed");
    return;
  }
  std::vector<chapter::Edit> edits;
  std::vector<chapter::Comment> comments;
  for (const chapter::Paragraph& p : ch->Paragraphs) {
    if (p.Text.find("bold claims") == std::string::npos || p.InTable()) continue;
    // Edits fill up first, so no paragraph gets both kinds: the first 1,000 matching paragraphs
    // take an edit, the next 100 a comment, and the one after those ends the loop.
    if (edits.size() < 1000) {
      chapter::Edit e;
      e.Pid = p.Pid, e.Find = "copyeditor", e.Replace = "copy editor";
      edits.push_back(e);
    } else if (comments.size() < 100) {
      comments.push_back({.Pid = p.Pid, .Find = "bold claims", .Occurrence = 0,
                          .Text = "Check claim " + std::to_string(p.Pid) + "."});
    } else {
      break;
    }
  }
  int64_t applied = 0, commented = 0;
  for (auto _ : state) {
    auto d = docx::openBytes(fixture(), "bench.docx");
    edit::WriteResult res;
    if (!d.ok() || edit::WriteEverything(**d, *ch, edits, comments, {}, res) || (*d)->Save(outPath())) {
      state.SkipWithError("write failed");
      break;
    }
    // Each pass overwrites the counts from its own fresh result, so the counters describe one
    // iteration, not a sum.
    applied = res.Applied;
    commented = res.CommentsApplied;
  }
  state.counters["edits"] = static_cast<double>(applied);
  state.counters["comments"] = static_cast<double>(commented);
}
BENCHMARK(BM_OpenWriteSave)->Unit(benchmark::kMillisecond);

void BM_ZororBeforeAfter(benchmark::State& state) {
  auto d = docx::openBytes(fixture(), "bench.docx");
  // A failed open becomes an error of the same result type, so the one check below covers both
  // failures.
  auto ch = d.ok() ? chapter::ExtractRaw(d->get()) : base::Error::New("open failed");
  if (!ch.ok()) {
    state.SkipWithError("extract failed");
    return;
  }
  std::vector<chapter::Edit> edits;
  for (const chapter::Paragraph& p : ch->Paragraphs) {
    if (p.Text.find("copyeditor") == std::string::npos) continue;
    chapter::Edit e;
    e.Pid = p.Pid, e.Find = "copyeditor", e.Replace = "copy editor";
    edits.push_back(e);
    // push_back copied the first edit, so e can be reused with its Pid kept. Three matching
    // paragraphs give six edits.
    e.Find = "house style", e.Replace = "house\u2019s style";
    edits.push_back(e);
  }
  for (auto _ : state) {
    edit::ProseTexts t;
    if (edit::ZororBeforeAfter(*ch, edits, t)) {
      state.SkipWithError("splice failed");
      break;
    }
    benchmark::DoNotOptimize(t.After.data());
  }
  state.counters["edits"] = static_cast<double>(edits.size());
}
BENCHMARK(BM_ZororBeforeAfter)->Unit(benchmark::kMillisecond);

}  // namespace

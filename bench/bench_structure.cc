// The figure, list, emphasis, furniture, structure and sentence-guide
// rules over the 20,000-paragraph book chapter of book.h, taken through
// extraction, and over the same chapter doubled.
//
// Goal: linear in chapter size: the doubled chapter takes at most twice
// the time (compare the per-paragraph rates of the two sizes). The "mixed"
// shape turns part of the book into lists, nested lists, figures, captions
// and code listings, with long stretches where no paragraph can carry a
// finding, which is where a search for the nearest anchor per figure,
// section or junction would turn quadratic.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/book.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "rules/internal/registry.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace {

const char* const kRules[] = {
    "tovrel.doc.figure-announced", "tovrel.doc.bullet-punctuation", "tovrel.doc.bold-emphasis",
    "tovrel.doc.chapter-furniture", "tovrel.doc.figure-captioned",  "tovrel.doc.adjacent-blocks",
    "cmos.advice.subhead-referent", "cmos.doc.list-capitalization", "tovrel.doc.list-lead-in",
    "tovrel.doc.code-lead-in",      "tovrel.mech.colon-lead",       "tovrel.mech.semicolon-density",
    "tovrel.doc.section-close",     "tovrel.doc.section-intro",     "tovrel.doc.heading-ladder",
    "tovrel.doc.acronym-expansion", "tovrel.words.conjunction-opener",
};

chapter::Chapter extractedBook() {
  const std::string path = (std::filesystem::temp_directory_path() / "bench-structure-book.docx").string();
  std::ofstream(path, std::ios::binary) << bench::bookPackage(20000);
  auto doc = docx::Open(path);
  std::filesystem::remove(path);
  if (!doc.ok()) return {};
  auto ch = chapter::ExtractRaw(doc->get());
  return ch.ok() ? std::move(ch).value() : chapter::Chapter{};
}

// Part of the book recast as structure: runs of list items (some nested),
// figures with and without captions, code listings, and every 5,000
// paragraphs a stretch of 1,000 uneditable paragraphs holding figures.
void mix(chapter::Chapter& ch) {
  for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
    chapter::Paragraph& p = ch.Paragraphs[i];
    if (chapter::IsHeading(p.Tag)) continue;
    if (i % 5000 >= 4000) {
      p.Tag = i % 10 == 0 ? "P" : "CODE";
      p.Style = i % 10 == 0 ? "Figure" : "SourceCode";
      p.Editable = false;
      if (i % 10 == 0) p.Text.clear();
      continue;
    }
    switch (i % 23) {
      case 3: case 4: case 5: case 6:
        p.Style = "ListBullet";
        p.List = chapter::ListInfo{i % 23 == 5 ? 1 : 0, false};
        if (i % 2) p.Text += " And so.";
        break;
      case 9:
        p.Style = "Figure";
        p.Text.clear();
        p.Editable = false;
        break;
      case 10:
        if (i % 3) {
          p.Tag = "CAPTION";
          p.Text = "Figure 3.1: The pipeline";
        }
        break;
      case 14: case 15:
        p.Tag = "CODE";
        p.Editable = false;
        break;
      case 17:
        p.Text = "Main options: first, second, third. But the ABCD works; it stops; it ends.";
        break;
      default:
        break;
    }
  }
}

chapter::Chapter doubled(const chapter::Chapter& one) {
  chapter::Chapter ch = one;
  ch.Paragraphs.reserve(2 * one.Paragraphs.size());
  for (const chapter::Paragraph& p : one.Paragraphs) {
    ch.Paragraphs.push_back(p);
    ch.Paragraphs.back().Pid = static_cast<int64_t>(ch.Paragraphs.size()) - 1;
  }
  ch.Index();
  return ch;
}

// Shapes by index: 0 the book, 1 the book doubled, 2 mixed, 3 mixed doubled.
const chapter::Chapter& chapterFor(int shape) {
  static const std::vector<chapter::Chapter> shapes = [] {
    chapter::Chapter book = extractedBook();
    chapter::Chapter mixed = book;
    mix(mixed);
    std::vector<chapter::Chapter> out;
    out.push_back(book);
    out.push_back(doubled(book));
    out.push_back(mixed);
    out.push_back(doubled(mixed));
    return out;
  }();
  return shapes[size_t(shape)];
}

rules::Set structureSet() {
  std::vector<std::unique_ptr<rules::Rule>> rs;
  for (const rules::codedRow& row : rules::codedRows()) {
    for (const char* id : kRules) {
      if (row.id == id) rs.push_back(row.make(rules::optionsView(nullptr)));
    }
  }
  return rules::Set(std::move(rs), rules::DefaultProfile());
}

void BM_StructureRules(benchmark::State& state) {
  const chapter::Chapter& ch = chapterFor(static_cast<int>(state.range(0)));
  if (ch.Paragraphs.empty()) {
    state.SkipWithError("no chapter");
    return;
  }
  const rules::Set set = structureSet();
  const size_t findings = bench::runEach(state, set, ch);
  static const char* const kNames[] = {"book", "book doubled", "mixed", "mixed doubled"};
  state.SetLabel(kNames[state.range(0)]);
  state.counters["paragraphs"] = static_cast<double>(ch.Paragraphs.size());
  state.counters["findings"] = static_cast<double>(findings);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ch.Paragraphs.size()));
}
BENCHMARK(BM_StructureRules)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The rules' own checks, without the run that completes, sorts and
// de-duplicates their findings.
void BM_StructureChecks(benchmark::State& state) {
  const chapter::Chapter& ch = chapterFor(static_cast<int>(state.range(0)));
  const rules::Set set = structureSet();
  size_t findings = 0;
  for (auto _ : state) {
    findings = 0;
    for (const auto& r : set.Rules()) findings += r->Check(ch).size();
  }
  static const char* const kNames[] = {"book", "book doubled", "mixed", "mixed doubled"};
  state.SetLabel(kNames[state.range(0)]);
  state.counters["findings"] = static_cast<double>(findings);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ch.Paragraphs.size()));
}
BENCHMARK(BM_StructureChecks)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

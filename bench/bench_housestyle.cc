// The whole house-style set over a book-sized document, against one Open.
//
// BM_Open opens the 20,000-paragraph package; BM_HouseStyleSet, on a fresh
// Open each iteration (not timed), installs and reconciles the house
// styles, writes the font hints, the page geometry and the compatibility
// mode, normalises spacing and runs the three strips over every paragraph.
// The goal: the set takes at most the time of one Open, and grows linearly
// with the paragraphs (compare the two sizes per paragraph).
#include <benchmark/benchmark.h>

#include <numeric>
#include <string>
#include <vector>

#include "docx/document.h"
#include "docx/fonthints.h"
#include "docx/geometry.h"
#include "docx/housestyles.h"
#include "docx/internal/document.h"
#include "docx/spacing.h"
#include "docx/strip.h"
#include "docx/zip.h"
#include "bench/book.h"

namespace {

// Times the passes that bring a document to a house style, on packages of 5,000 and 20,000
// paragraphs that are built in memory on first use and then shared. One benchmark measures opening
// alone, one the whole chain of passes, and one a single pass chosen by its argument. The passes
// change the document in place, so each iteration opens a fresh copy with the clock paused; a
// reused one would already carry the changes and leave less to do.
const std::string kNS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string package(int paragraphs) {
  std::string xml = bench::documentXML(paragraphs);
  // A body section the geometry pass has to change.
  const std::string section = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
                              "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" "
                              "w:gutter=\"0\"/></w:sectPr>";
  // The section properties have to be the last child of the body, so they go right before its
  // final closing tag. Their 11906 by 16838 page differs from the 12240 by 15840 the benchmarks
  // ask for.
  if (size_t at = xml.rfind("</w:body>"); at != std::string::npos) xml.insert(at, section);
  docx::zip::Writer w;
  auto add = [&](const std::string& name, const std::string& data) { w.Add(docx::zip::NewHeader(name), data).Ignore(); };
  add("[Content_Types].xml",
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  add("word/document.xml", xml);
  // HS-Body is already here but with another name and bold type, while HS-Quote and HS-Heading1
  // are absent, so the style passes meet both a differing style and missing ones.
  add("word/styles.xml", "<w:styles xmlns:w=\"" + kNS +
                             "\"><w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                             "</w:style><w:style w:type=\"paragraph\" w:styleId=\"HS-Body\"><w:name w:val=\"Body\"/>"
                             "<w:rPr><w:b/></w:rPr></w:style></w:styles>");
  // There is no w:compat element, so the compatibility step starts from settings that state no
  // mode.
  add("word/settings.xml", "<w:settings xmlns:w=\"" + kNS + "\"><w:zoom w:percent=\"100\"/><w:rsids/></w:settings>");
  return w.Finish().value();
}

// The first call builds both sizes, whichever is asked for. Any count other than 5000 gets the
// 20,000-paragraph package, so a new benchmark size needs its own package here.
const std::string& pkg(int paragraphs) {
  static const std::string small = package(5000), big = package(20000);
  return paragraphs == 5000 ? small : big;
}

// The BasedOn chain runs from HS-Quote through HS-Body to Normal, which the package's styles part
// defines. Outline 0 is a real level in WordprocessingML, the topmost, and OutlineSet marks it as
// given.
const std::vector<docx::StyleDefinition> kStyles = {
    {.ID = "HS-Body", .Name = "HS Body", .BasedOn = "Normal", .Font = "Crimson Pro", .Size = 22, .SpaceAfter = 120,
     .Line = 276},
    {.ID = "HS-Quote", .Name = "HS Quote", .BasedOn = "HS-Body", .Italic = true, .IndentLeft = 720,
     .Shading = "F2F2F2"},
    {.ID = "HS-Heading1", .Name = "HS Heading 1", .Font = "Jost* Medium", .Size = 32, .Bold = true,
     .Outline = 0, .OutlineSet = true, .KeepNext = true},
};

// The document is destroyed at the end of each iteration with the clock running, so the figure
// includes freeing it.
void BM_Open(benchmark::State& state) {
  const std::string& p = pkg(int(state.range(0)));
  for (auto _ : state) {
    auto d = docx::openBytes(p, "bench.docx");
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Open)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_HouseStyleSet(benchmark::State& state) {
  const std::string& p = pkg(int(state.range(0)));
  const docx::RedlineOptions stamp{"Bench", {}};
  // The values are matched to the fields of SectionGeometry by position, so they must stay in the
  // order of its declaration.
  const docx::SectionGeometry house{"12240", "15840", "2347", "2160", "2707", "2160", "1973", "2347", "0"};
  int64_t fixes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto d = docx::openBytes(p, "bench.docx");
    if (!d.ok()) {
      state.SkipWithError(d.error().message().c_str());
      return;
    }
    // Lists the index of every body paragraph, 0, 1, 2 for a document of three, so that the strips
    // cover them all. The size comes from the opened document, not from the benchmark's argument.
    std::vector<int64_t> every((*d)->BodyParagraphs().size());
    std::iota(every.begin(), every.end(), 0);
    state.ResumeTiming();
    docx::Document& doc = **d;
    // The calls run in this order and stop at the first failure. The first two return results to
    // be asked with ok(), while the font hints return a value that is true on failure, hence no
    // negation there.
    if (!docx::EnsureStyles(doc, kStyles).ok() || !docx::ReconcileStyles(doc, kStyles).ok() ||
        docx::EnsureFontHints(doc, {{"Crimson Pro", "Georgia", "roman"}, {"Consolas", "Courier New", "modern"}})) {
      state.SkipWithError("installing styles failed");
      return;
    }
    docx::NormalizeSectionGeometry(doc, stamp, house);
    docx::EnsureModernCompatibility(doc).value();
    fixes += int64_t(docx::NormalizeSpacing(doc, {}).Fixes.size());
    fixes += int64_t(docx::StripFurnitureFormatting(doc, every, stamp).size());
    // This result is not added to fixes, so it is kept alive separately.
    benchmark::DoNotOptimize(docx::StripDominantDirectFont(doc, every, stamp));
    fixes += docx::StripParagraphHand(doc, every, stamp);
    state.PauseTiming();
    // Freed with the clock paused, which leaves doc dangling from here on. The clock must run
    // again before the next iteration pauses it.
    d->reset();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(fixes);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HouseStyleSet)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One step of the set alone over the 20,000 paragraphs, to see where the
// time goes: 0 styles and hints, 1 geometry, 2 compatibility, 3 spacing,
// 4 furniture strip, 5 dominant face, 6 paragraph hand.
void BM_HouseStyleStep(benchmark::State& state) {
  const std::string& p = pkg(20000);
  const docx::RedlineOptions stamp{"Bench", {}};
  const docx::SectionGeometry house{"12240", "15840", "2347", "2160", "2707", "2160", "1973", "2347", "0"};
  for (auto _ : state) {
    state.PauseTiming();
    auto d = docx::openBytes(p, "bench.docx");
    std::vector<int64_t> every((*d)->BodyParagraphs().size());
    std::iota(every.begin(), every.end(), 0);
    docx::Document& doc = **d;
    state.ResumeTiming();
    // Each step gets a document no other step has touched, so step 5, for example, sees formatting
    // that step 4 would have stripped in the full set. The seven times therefore need not add up
    // to the set's time.
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(docx::EnsureStyles(doc, kStyles));
        benchmark::DoNotOptimize(docx::ReconcileStyles(doc, kStyles));
        benchmark::DoNotOptimize(docx::EnsureFontHints(doc, {{"Crimson Pro", "Georgia", "roman"}}));
        break;
      case 1: benchmark::DoNotOptimize(docx::NormalizeSectionGeometry(doc, stamp, house)); break;
      case 2: benchmark::DoNotOptimize(docx::EnsureModernCompatibility(doc)); break;
      case 3: benchmark::DoNotOptimize(docx::NormalizeSpacing(doc, {})); break;
      case 4: benchmark::DoNotOptimize(docx::StripFurnitureFormatting(doc, every, stamp)); break;
      case 5: benchmark::DoNotOptimize(docx::StripDominantDirectFont(doc, every, stamp)); break;
      default: benchmark::DoNotOptimize(docx::StripParagraphHand(doc, every, stamp)); break;
    }
    state.PauseTiming();
    d->reset();
    state.ResumeTiming();
  }
}
// DenseRange includes both ends, giving steps 0 to 6. The library otherwise picks the iteration
// count from the timed part alone, and a cheap step would then repeat the untimed open many times.
BENCHMARK(BM_HouseStyleStep)->DenseRange(0, 6)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

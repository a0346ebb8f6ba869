// The spelling check and the document-learned rules on book-sized input.
//
// Goals: the built-in word list costs a run nothing to set up (its table is
// laid out at build time; BM_WordListLoad is what building it at run time
// from the embedded file would cost, and BM_Lookup shows the two tables
// answer equally fast, and BM_Suspect that a word, derived or misspelt,
// costs at most a few microseconds, BM_Suggestions that a suggestion costs
// at most a few milliseconds); the spelling rule alone at 5 MB/s of
// paragraph text or better with the list loaded (BM_SpellingRule); and the
// whole rule set, these rules included, over the 20,000-paragraph book of
// bench/book.h still linear (BM_LintBook at 10,000 and 20,000 paragraphs:
// twice the paragraphs at most 2.2 times the time). BM_LintBookWithout
// runs the same set with this family of rules switched off, so the two
// figures give what the rules add.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/book.h"
#include "chapter/chapter.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/zip.h"
#include "rules/load.h"
#include "rules/profile.h"
#include "rules/set.h"
#include "spelling/spelling.h"

namespace {

const char* const kFamily[] = {
    "tovrel.caps.consistency",       "tovrel.acro.tighten",          "tovrel.mech.duplicate-sentence",
    "tovrel.consist.compound-usage", "cmos.acro.expansion-casing",   "cmos.acro.pointless-expansion",
    "cmos.consist.data-agreement",   "cmos.consist.methodology-casing", "tovrel.mech.spelling",
};

// The book as lint sees it: the package of bench/book.h, opened and
// extracted.
chapter::Chapter book(int paragraphs) {
  docx::zip::Writer w;
  auto add = [&](const std::string& name, const std::string& data) { w.Add(docx::zip::NewHeader(name), data).Ignore(); };
  add("[Content_Types].xml",
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  add("word/document.xml", bench::documentXML(paragraphs));
  add("word/styles.xml",
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>");
  auto doc = docx::openBytes(w.Finish().value(), "book.docx");
  if (!doc.ok()) return {};
  auto ch = chapter::Extract(doc->get());
  return ch.ok() ? std::move(ch).value() : chapter::Chapter{};
}

// Prose of real words with a misspelling, a capitalized name, a
// contraction as Word writes it mixed in. (No acronym definition: the
// words before one join the chapter's vocabulary.)
chapter::Chapter prose(int paragraphs) {
  static const char* const kWords[] = {
      "the",        "copyeditor", "reads",   "every",      "paragraph", "carefully", "checking", "commas",
      "citations",  "doesn\u2019t", "question", "ordinary", "well-known", "words",   "Kubernetes", "kubelets",
      "scheduling", "recieved",   "pods",    "throughput", "measured", "quickly",   "and",      "naïve",
      "machine",    "learning",   "mispelt", "configuration", "files", "parsed",    "happily",  "deploys",
  };
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  unsigned seed = 12345;
  for (int i = 0; i < paragraphs; ++i) {
    chapter::Paragraph p;
    p.Pid = i;
    p.Tag = "P";
    p.Editable = true;
    for (int k = 0; k < 80; ++k) {
      seed = seed * 1103515245u + 12345u;
      if (k) p.Text += ' ';
      p.Text += kWords[(seed >> 16) % std::size(kWords)];
    }
    p.Text += '.';
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

void BM_WordListLoad(benchmark::State& state) {
  std::string_view gz = *spelling::Data().Read("words.txt.gz");
  size_t n = 0;
  for (auto _ : state) {
    auto l = spelling::WordList::FromGzip(gz);
    n = l.ok() ? l->size() : 0;
    benchmark::DoNotOptimize(n);
  }
  state.counters["words"] = static_cast<double>(n);
}
BENCHMARK(BM_WordListLoad)->Unit(benchmark::kMillisecond);

// Lookups of listed and unlisted words: in the built-in table (0) and in
// the same list built at run time (1).
void BM_Lookup(benchmark::State& state) {
  static const spelling::WordList loaded =
      std::move(spelling::WordList::FromGzip(*spelling::Data().Read("words.txt.gz"))).value();
  const spelling::WordList& l = state.range(0) == 0 ? spelling::WordList::Builtin() : loaded;
  static const char* const kProbe[] = {"paragraph", "recieve", "throughput", "kubelets", "naïve",
                                       "copyeditor", "zzyzx",   "scheduling", "mispelt",  "the"};
  size_t hits = 0;
  for (auto _ : state) {
    for (const char* w : kProbe) hits += l.Has(w);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * std::size(kProbe));
}
BENCHMARK(BM_Lookup)->Arg(0)->Arg(1);

// Suspect over listed words, regular inflections, inflections the list
// spells another way (each checked against its listed spellings) and
// unknown words: the per-word cost of the inflection step.
void BM_Suspect(benchmark::State& state) {
  const spelling::WordList& l = spelling::WordList::Builtin();
  static const char* const kProbe[] = {"paragraph", "stopped",  "kubelets",   "occuring",  "writeing",
                                       "definitly", "recieve",  "well-known", "re-occuring", "throughputs"};
  size_t suspect = 0;
  for (auto _ : state) {
    for (const char* w : kProbe) suspect += l.Suspect(w);
  }
  benchmark::DoNotOptimize(suspect);
  state.SetItemsProcessed(state.iterations() * std::size(kProbe));
  // The goal is per word, not per pass over the probes.
  state.counters["per_word"] = benchmark::Counter(static_cast<double>(state.iterations() * std::size(kProbe)),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("goal: per_word within 3 us");
}
BENCHMARK(BM_Suspect);

// Suggestions for questioned words, one slip away (the common case: a
// fifth of a millisecond a word at most) and two or none away (the costly
// search: a few milliseconds a word at most), so a chapter of a few hundred
// questioned words gains at most a second. The commonness tiers are
// unpacked before the clock.
void BM_Suggestions(benchmark::State& state) {
  const spelling::WordList& l = spelling::WordList::Builtin();
  l.Rarity("the");
  static const char* const kOneSlip[] = {"recieve", "seperate", "wrod", "adress", "knowlege",
                                         "paragrahp", "occuring", "definately", "untill", "fotograph"};
  static const char* const kFarOrNone[] = {"interpretaiton", "qxzvbnmlk", "kubernetesx", "configuratoin-files",
                                           "mispelt", "recieveing", "libfoobarbaz", "acomodation"};
  size_t offered = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      for (const char* w : kOneSlip) offered += l.Suggestions(w).size();
    } else {
      for (const char* w : kFarOrNone) offered += l.Suggestions(w).size();
    }
  }
  benchmark::DoNotOptimize(offered);
  state.SetItemsProcessed(state.iterations() * (state.range(0) == 0 ? std::size(kOneSlip) : std::size(kFarOrNone)));
}
BENCHMARK(BM_Suggestions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

std::unique_ptr<rules::Set> setFor(const rules::Profile& p) {
  auto s = rules::Load(p);
  if (!s.ok()) return nullptr;
  return std::make_unique<rules::Set>(std::move(s).value());
}

void runSet(benchmark::State& state, const rules::Set* s, const chapter::Chapter& ch) {
  if (!s || ch.Paragraphs.empty()) {
    state.SkipWithError("no rule set or no chapter");
    return;
  }
  const size_t findings = bench::runEach(state, *s, ch);
  state.SetBytesProcessed(state.iterations() * bench::textBytes(ch));
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["paragraphs"] = static_cast<double>(ch.Paragraphs.size());
}

void BM_SpellingRule(benchmark::State& state) {
  spelling::WordList::Builtin();  // loaded once, before the clock
  rules::Profile p = rules::DefaultProfile();
  p.Rules["*.*.*"] = false;
  p.Rules["tovrel.mech.spelling"] = true;
  auto s = setFor(p);
  runSet(state, s.get(), prose(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_SpellingRule)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_LintBook(benchmark::State& state) {
  spelling::WordList::Builtin();
  auto p = rules::LoadProfile("default");
  if (!p.ok()) {
    state.SkipWithError(p.error().message().c_str());
    return;
  }
  auto s = setFor(*p);
  runSet(state, s.get(), book(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LintBook)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_LintBookWithout(benchmark::State& state) {
  auto p = rules::LoadProfile("default");
  if (!p.ok()) {
    state.SkipWithError(p.error().message().c_str());
    return;
  }
  for (const char* id : kFamily) p->Rules[id] = false;
  auto s = setFor(*p);
  runSet(state, s.get(), book(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LintBookWithout)->Arg(20000)->Unit(benchmark::kMillisecond);

// Each rule of the family alone over the 20,000-paragraph book (the
// argument indexes kFamily), to see which one a change slows down.
void BM_FamilyRuleOnBook(benchmark::State& state) {
  spelling::WordList::Builtin();
  static const chapter::Chapter ch = book(20000);
  rules::Profile p = rules::DefaultProfile();
  p.Rules["*"] = false;
  const char* id = kFamily[state.range(0)];
  p.Rules[id] = true;
  state.SetLabel(id);
  auto s = setFor(p);
  runSet(state, s.get(), ch);
}
BENCHMARK(BM_FamilyRuleOnBook)->DenseRange(0, std::size(kFamily) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

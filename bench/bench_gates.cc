// Judging an edit batch.
//
// BM_RunAll: 1,000 and 2,000 edits on a generated 100,000-word chapter; the
// two sizes show whether the cost grows linearly with the number of edits.
// BM_RunAllBatch: a batch shaped like apply's, one or two edits in most
// paragraphs (small mechanical fixes, some declared rewrites, deletions and
// insertions), on chapters of 10,000 and 20,000 paragraphs. BM_RunAllBook:
// the batch apply judges on the book, the default profile's mechanical plan
// plus the 1,000 user edits (about 28,600 edits).
//
// Goals: linear (the 20,000-paragraph batch at most 2.2 times the
// 10,000-paragraph one), and the book's batch judged in a small part of
// apply's budget of twice open plus save, since one apply judges it several
// times.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "autofix/autofix.h"
#include "base/file.h"
#include "bench/commands.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "gates/gates.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace {

const char* const kWords[] = {"the",   "editor", "reads",  "each",  "chapter", "with",  "care",
                              "and",   "checks", "every",  "claim", "against", "its",   "source",
                              "before", "the",   "author", "sees",  "API",     "v2.1"};

chapter::Chapter bigChapter(int paragraphs) {
  chapter::Chapter ch;
  ch.Schema = "tovrel-zoror/chapter@1";
  for (int i = 0; i < paragraphs; ++i) {
    chapter::Paragraph p;
    p.Pid = i;
    p.Tag = i % 40 == 0 ? "H2" : "P";
    p.Editable = true;
    std::string t = "Paragraph " + std::to_string(i) + " says that";
    for (int w = 0; w < 17; ++w) t += std::string(" ") + kWords[(i + w) % 20];
    t += ".";
    p.Text = t;
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

std::vector<chapter::Edit> edits(const chapter::Chapter& ch, int n) {
  std::vector<chapter::Edit> out;
  for (int k = 0; k < n; ++k) {
    const chapter::Paragraph& p = ch.Paragraphs[size_t((k * 4 + 1) % ch.Paragraphs.size())];
    chapter::Edit e;
    e.Pid = p.Pid;
    e.Find = "Paragraph " + std::to_string(p.Pid) + " says that";
    e.Replace = "Paragraph " + std::to_string(p.Pid) + " says";
    if (k % 3 == 1) e.Intent = "rewrite";
    out.push_back(std::move(e));
  }
  return out;
}

void BM_RunAll(benchmark::State& state) {
  static const chapter::Chapter ch = bigChapter(5000);  // about 100,000 words
  const auto list = edits(ch, int(state.range(0)));
  for (auto _ : state) {
    auto verdicts = gates::RunAll(ch, list, 0);
    benchmark::DoNotOptimize(verdicts);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RunAll)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Paragraphs of book prose: several sentences with the entities the gates
// look for (numbers, acronyms and their definitions, identifiers, links).
const char* const kSentences[] = {
    "The editor reads each chapter with care and checks every claim against its source.",
    "An application programming interface (API) lets two programs talk to each other.",
    "The API returns 3 results for every query , and each result carries an id.",
    "Call getValue() before you read the $HOME variable -- never after.",
    "See https://example.com/guide for the full list of 1,024 options.",
    "Version 2.5 of the SDK ships with IPv4 support and a new CLI.",
    "Most readers skip the preface, but the author worked hardest on it.",
    "\"Quoted speech\" stays as it is , and so do 'single quotes'.",
    "The results were clear: twelve of the 15 tests passed on the first run.",
    "Install PostgreSQL first, then open the dashboard in your browser.",
};
constexpr size_t kSentenceCount = sizeof(kSentences) / sizeof(kSentences[0]);

chapter::Chapter bookLikeChapter(int paragraphs) {
  chapter::Chapter ch;
  ch.Schema = "tovrel-zoror/chapter@1";
  for (int i = 0; i < paragraphs; ++i) {
    chapter::Paragraph p;
    p.Pid = i;
    p.Tag = i % 40 == 0 ? "H2" : "P";
    p.Editable = true;
    const int n = i % 40 == 0 ? 1 : 3 + i % 4;
    for (int k = 0; k < n; ++k) {
      if (k) p.Text += " ";
      p.Text += kSentences[size_t(i * 7 + k * 3) % kSentenceCount];
    }
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

// One or two edits in most paragraphs: the mechanical fixes a lint run
// plans (a space before a comma, a double hyphen, straight quotes), a few
// word changes, and now and then a declared rewrite, deletion or insertion.
std::vector<chapter::Edit> batchFor(const chapter::Chapter& ch) {
  std::vector<chapter::Edit> out;
  for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
    const chapter::Paragraph& p = ch.Paragraphs[i];
    auto add = [&](std::string find, std::string replace, std::string intent = "") {
      if (p.Text.find(find) == std::string::npos) return;
      chapter::Edit e;
      e.Pid = p.Pid;
      e.Find = std::move(find);
      e.Replace = std::move(replace);
      e.Intent = std::move(intent);
      out.push_back(std::move(e));
    };
    if (i % 10 == 9) continue;  // some paragraphs need nothing
    add("query ,", "query,");
    add("-- never", "\u2014never");
    add("\"Quoted speech\"", "\u201cQuoted speech\u201d");
    add("is , and", "is, and");
    add("each chapter", "every chapter");
    add("The results were clear:", "The results were plain:");
    if (i % 7 == 3) add("Most readers skip the preface, but the author worked hardest on it.", "", "delete");
    if (i % 7 == 5) {
      add("Most readers skip the preface, but the author worked hardest on it.",
          "Most readers skip the preface, though the author worked hardest on it.", "rewrite");
    }
    if (i % 11 == 4) {
      add("open the dashboard in your browser.", "open the dashboard in your browser. It lists every database you own.",
          "insert");
    }
  }
  return out;
}

void BM_RunAllBatch(benchmark::State& state) {
  const chapter::Chapter ch = bookLikeChapter(int(state.range(0)));
  const std::vector<chapter::Edit> list = batchFor(ch);
  for (auto _ : state) {
    auto verdicts = gates::RunAll(ch, list, 0);
    benchmark::DoNotOptimize(verdicts);
  }
  state.counters["edits"] = double(list.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.size()));
}
BENCHMARK(BM_RunAllBatch)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A few edits whose checks need the chapter-wide facts (the capitalised
// word that opens each sentence must be told from a name, which takes the
// chapter's mid-sentence names, and a lower-case word from the code words),
// judged on a 20,000-paragraph chapter. Arg 0: a chapter not judged before
// in each iteration (a copy with one paragraph changed), so the facts are
// built; Arg 1: the same chapter every time, as a command's batch, placed
// batch and mechanical plan judge it. Goal: the second costs no chapter
// scan, a small part of the first.
void BM_FactsOncePerChapter(benchmark::State& state) {
  static const chapter::Chapter base = bookLikeChapter(20000);
  std::vector<chapter::Edit> list;
  for (int64_t pid : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
    const chapter::Paragraph& p = base.Paragraphs[size_t(pid)];
    const size_t space = p.Text.find(' ');
    chapter::Edit e;
    e.Pid = pid;
    e.Find = p.Text.substr(0, space);
    e.Replace = e.Find == "The" ? "This" : "The";
    list.push_back(std::move(e));
  }
  chapter::Chapter ch = base;
  int64_t round = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      state.PauseTiming();
      ch.Paragraphs.back().Text = "Round " + std::to_string(++round) + " of the run.";
      state.ResumeTiming();
    }
    auto verdicts = gates::RunAll(ch, list, 0);
    benchmark::DoNotOptimize(verdicts);
  }
  state.SetLabel(state.range(0) == 0 ? "a chapter judged for the first time" : "the same chapter again");
}
BENCHMARK(BM_FactsOncePerChapter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The book's chapter and apply's batch on it, made once.
struct Book {
  chapter::Chapter ch;
  std::vector<chapter::Edit> batch;
};

std::optional<Book> book(benchmark::State& state) {
  auto d = docx::Open(bench::bookFile(true));
  if (!d.ok()) {
    state.SkipWithError("opening the book failed");
    return std::nullopt;
  }
  base::Result<chapter::Chapter> ch = chapter::Extract(d->get());
  base::Result<std::string> bytes = base::ReadFile(bench::editsFile());
  if (!ch.ok() || !bytes.ok()) {
    state.SkipWithError("extracting the book or reading its edits failed");
    return std::nullopt;
  }
  base::Result<chapter::EditList> list = chapter::LoadEditList(*bytes);
  base::Result<rules::Profile> profile = rules::LoadProfile("default");
  if (!list.ok() || !profile.ok()) {
    state.SkipWithError("loading the edits or the profile failed");
    return std::nullopt;
  }
  base::Result<rules::Set> set = rules::Load(*profile);
  if (!set.ok()) {
    state.SkipWithError(set.error().message().c_str());
    return std::nullopt;
  }
  Book b{std::move(ch).value(), list->Edits};
  for (chapter::Edit& e : autofix::PlanSet(b.ch, *set)) b.batch.push_back(std::move(e));
  return b;
}

void BM_RunAllBook(benchmark::State& state) {
  static const std::optional<Book> b = book(state);
  if (!b) {
    state.SkipWithError("the book and its batch could not be made");
    return;
  }
  for (auto _ : state) {
    auto verdicts = gates::RunAll(b->ch, b->batch, 0);
    benchmark::DoNotOptimize(verdicts);
  }
  state.counters["edits"] = double(b->batch.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(b->batch.size()));
}
BENCHMARK(BM_RunAllBook)->Unit(benchmark::kMillisecond);

}  // namespace

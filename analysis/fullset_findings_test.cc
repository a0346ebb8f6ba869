// The findings of the whole rule set (every rule file, every coded rule and
// the advisory rules, as lint loads them) on the benchmark documents, the
// example chapter and the committed real documents, held against a
// committed record: speed work on the rules must not change a single
// finding. The record keeps, per document, the number of findings and a
// digest of all of them in report order, and per rule its count and a
// digest of its findings, so a failure names the rules that changed.
//
// To write the record anew (only when findings are meant to change), run
// this test with ZOROR_UPDATE_FINDINGS=1 and review the difference.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "base/json.h"
#include "base/sha256.h"
#include "bench/bookdoc.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "rules/load.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace {

constexpr const char* kRecord = "testdata/fullset_findings.txt";

// The set lint builds for the default profile.
rules::Set fullSet() {
  const rules::Profile profile = rules::DefaultProfile();
  base::Result<rules::Set> set = rules::Load(profile);
  EXPECT_TRUE(set.ok()) << set.error().message();
  if (!set.ok()) return {};
  for (std::unique_ptr<rules::Rule>& r : analysis::Rules()) {
    if (profile.Enabled(r->ID())) set->Add(std::move(r));
  }
  return std::move(set).value();
}

chapter::Chapter extracted(const std::string& path, bool raw) {
  auto doc = docx::Open(path);
  EXPECT_TRUE(doc.ok()) << path << ": " << doc.error().message();
  if (!doc.ok()) return {};
  auto ch = raw ? chapter::ExtractRaw(doc->get()) : chapter::Extract(doc->get());
  EXPECT_TRUE(ch.ok()) << path << ": " << ch.error().message();
  return ch.ok() ? std::move(ch).value() : chapter::Chapter{};
}

// A chapter-sized cut of the benchmark book, extracted as the benchmark
// extracts it.
chapter::Chapter bookChapter() {
  const std::string styles =
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>";
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fullset-book-" + std::to_string(::getpid()) + ".docx");
  std::ofstream(path, std::ios::binary) << bench::bookPackage(400, styles);
  chapter::Chapter ch = extracted(path.string(), true);
  std::filesystem::remove(path);
  return ch;
}

// Everything a report can say about each finding, one line each.
std::vector<std::pair<std::string, std::string>> findingLines(const rules::Set& set, const chapter::Chapter& ch) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const rules::Diagnostic& d : set.Run(ch)) {
    base::Result<std::string> line = base::json::Encode(rules::ToJSON(d));
    EXPECT_TRUE(line.ok());
    out.emplace_back(d.RuleID, line.ok() ? *line : "");
  }
  return out;
}

// The prose chapter with every third body paragraph in lower case, so
// that the casing rules, which learn from the chapter, have both forms to
// weigh.
chapter::Chapter mixedCasing(int words) {
  chapter::Chapter ch = bench::proseChapter(words);
  for (chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Tag != "P" || p.Pid % 3 != 0) continue;
    for (char& c : p.Text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return ch;
}

// Paragraphs built to put the casing rules' every test to work: one term
// in several casings, words beside capitals, "&", hyphens, quotations,
// cited titles, cross-references, sentence starts, list starts, non-ASCII
// letters and code, in a fixed pseudo-random order.
chapter::Chapter casingStress(int paragraphs) {
  static const char* const pieces[] = {
      "the Cloud",   "the cloud",    "Cloud",        "cloud-native", "Cloud-Native", "Kubernetes",
      "kubernetes",  "the Pipeline", "pipeline",     "Pipelines",    "Smith & Jones,", "et al.",
      "titled \u201CThe Cloud Book\u201D", "Chapter 3, The Cloud", "see Figure 2", "figure 2", "\"Cloud\"",
      "\u00c9cole",   "\u00e9cole",    "Stra\u00dfe",   "stra\u00dfe",   "\u017fome", "Some",
      "section 4",   "Section 4",    "https://example.com/Cloud", "GitHub",  "github", "and",
      "Data",        "data",         "Web",          "web",          "the Web",     "in the",
      "Virtual Machines", "virtual machines", "AWS",  "Lambda",       "lambda",      "(the Cloud)",
      "\u2018Cloud", "Journal of Cloud", "node",     "Node",         "\u00dcber",  "\u00fcber",
      // the majority forms, so that the rare ones stand out
      "the cloud", "a cloud", "cloud", "cloud", "pipeline", "pipeline", "pipelines", "web", "web",
      "data", "data", "\u00e9cole", "\u00e9cole", "stra\u00dfe", "stra\u00dfe", "\u00fcber", "\u00fcber",
      "node", "node", "lambda", "lambda", "some", "with Cloud", "of Web", "CLOUD", "Cloud Run",
  };
  static const char* const ends[] = {" ", " ", " ", ", ", "; ", ". ", "? ", ": ", " & ", " - "};
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  unsigned seed = 777;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int i = 0; i < paragraphs; ++i) {
    chapter::Paragraph p;
    p.Pid = i;
    p.Editable = i % 17 != 5;
    p.Tag = i % 11 == 0 ? "H2" : (i % 13 == 0 ? "CAPTION" : "P");
    if (i % 7 == 3) p.List = chapter::ListInfo{0, false};
    const int n = 8 + static_cast<int>(next() % 30);
    for (int k = 0; k < n; ++k) {
      p.Text += pieces[next() % std::size(pieces)];
      p.Text += ends[next() % std::size(ends)];
    }
    p.Text += "end.";
    if (i % 19 == 2) p.Protected.push_back({4, 12});
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

std::string digest(const std::string& s) { return base::Sha256Hex(s).substr(0, 16); }

// The record of one document: a header line with the count and the digest
// of all findings in order, then one line per rule.
std::string recordOf(const std::string& name, const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string all;
  std::map<std::string, std::pair<int, std::string>> byRule;
  for (const auto& [rule, line] : lines) {
    all += line;
    auto& [n, text] = byRule[rule];
    ++n;
    text += line;
  }
  std::ostringstream o;
  o << "document " << name << " findings " << lines.size() << " digest " << digest(all) << "\n";
  for (const auto& [rule, entry] : byRule) o << "  " << rule << " " << entry.first << " " << digest(entry.second) << "\n";
  return o.str();
}

TEST(FullRuleSet, FindingsMatchTheRecord) {
  const rules::Set set = fullSet();
  ASSERT_GT(set.Rules().size(), 150u);
  std::string record;
  record += recordOf("book-400", findingLines(set, bookChapter()));
  record += recordOf("prose-6000", findingLines(set, bench::proseChapter(6000)));
  record += recordOf("mixed-casing-6000", findingLines(set, mixedCasing(6000)));
  record += recordOf("casing-stress-300", findingLines(set, casingStress(300)));
  record += recordOf("advisory-prose-6000", findingLines(set, bench::analysisChapter(6000)));
  record += recordOf("example-chapter", findingLines(set, extracted("../examples/chapter.docx", false)));
  // The committed real documents, each with a set of its own, so that every
  // one meets patterns no earlier text has compiled.
  std::vector<std::filesystem::path> real;
  for (const char* dir : {"../autofix/testdata/realbooks", "../docx/testdata", "../cli/testdata"}) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() == ".docx") real.push_back(e.path());
    }
  }
  std::sort(real.begin(), real.end());
  ASSERT_GE(real.size(), 13u);
  for (const std::filesystem::path& path : real) {
    record += recordOf(path.stem().string(), findingLines(fullSet(), extracted(path.string(), false)));
  }

  if (std::getenv("ZOROR_UPDATE_FINDINGS") != nullptr) {
    std::ofstream(kRecord, std::ios::binary) << record;
    GTEST_SKIP() << "wrote " << kRecord;
  }
  std::ifstream in(kRecord, std::ios::binary);
  ASSERT_TRUE(in) << "no " << kRecord;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(record, want.str());
}

// The run is a pure function of the chapter: a second run over the same
// chapter, and a run over an equal copy of it, say the same thing (rules
// that keep facts about the last chapter they saw must not serve stale or
// foreign ones).
TEST(FullRuleSet, RunsAgainAndOnACopyAlike) {
  const rules::Set set = fullSet();
  const chapter::Chapter ch = bench::proseChapter(3000);
  const auto first = findingLines(set, ch);
  const auto other = findingLines(set, bench::proseChapter(1500));
  const chapter::Chapter copy = ch;
  EXPECT_EQ(findingLines(set, ch), first);
  EXPECT_EQ(findingLines(set, copy), first);
  EXPECT_NE(other, first);
}

}  // namespace

// The mechanical pass over real technical books (testdata/realbooks/): every
// fix it makes must be in reviewed.tsv with the verdict "right". Each
// document is opened, extracted and linted as the autofix command does it,
// under the profile "auto" picks for it, so a rule change shows here as the
// fixes it adds, drops or gets wrong on real text. A failure lists the
// fixes to review; scripts/realbooks-draft writes them into the file as "?"
// rows for a reader to judge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "autofix/autofix.h"
#include "chapter/doctype.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace autofix {
namespace {

const char kCorpus[] = "testdata/realbooks";

// What names one fix in the file: doc, pid, rule, find, replace, occurrence.
using fixKey = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>;

struct verdict {
  std::string verdict;
  std::string why;
};

struct reviewed {
  std::map<fixKey, verdict> rows;
  std::vector<std::string> faults;  // lines the file should not hold
};

const reviewed& reviewedFile() {
  static const reviewed file = [] {
    reviewed r;
    std::ifstream in(std::string(kCorpus) + "/reviewed.tsv");
    if (!in) r.faults.push_back("cannot read reviewed.tsv");
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      if (line.empty() || line[0] == '#' || line.starts_with("doc\t")) continue;
      std::vector<std::string> c = docx::testdoc::TableColumns(line);
      if (c.size() < 8) {
        r.faults.push_back("line " + std::to_string(n) + ": fewer than eight columns");
        continue;
      }
      fixKey key{c[0], c[1], c[2], c[3], c[4], c[5]};
      if (!r.rows.emplace(key, verdict{c[6], c[7]}).second) {
        r.faults.push_back("line " + std::to_string(n) + ": the same fix twice");
      }
    }
    return r;
  }();
  return file;
}

// The autofix command's plan for one document of the corpus. The command's
// set also holds the sentence-analysis rules, which never fix by
// themselves, so the plan is the same without them.
std::vector<chapter::Edit> planFor(const std::string& name) {
  const std::string path = std::string(kCorpus) + "/" + name;
  auto doc = docx::Open(path);
  EXPECT_TRUE(doc.ok()) << path << ": " << (doc.ok() ? "" : doc.error().message());
  if (!doc.ok()) return {};
  auto ch = chapter::Extract(doc->get());
  EXPECT_TRUE(ch.ok()) << path;
  if (!ch.ok()) return {};
  const chapter::DocType type = chapter::DetectDocType(&*ch, path);
  auto profile = rules::LoadBuiltinProfile(type.Profile());
  EXPECT_TRUE(profile.ok()) << type.Profile();
  if (!profile.ok()) return {};
  auto set = rules::LoadFor(*profile, *ch);
  EXPECT_TRUE(set.ok()) << (set.ok() ? "" : set.error().message());
  if (!set.ok()) return {};
  return PlanSet(*ch, *set);
}

TEST(RealBooks, ReviewedFileIsWellFormed) {
  const reviewed& file = reviewedFile();
  for (const std::string& f : file.faults) ADD_FAILURE() << "reviewed.tsv " << f;
  const std::vector<std::string> docs = docx::testdoc::DocumentsIn(kCorpus);
  EXPECT_FALSE(docs.empty()) << "no documents in " << kCorpus;
  for (const auto& [key, v] : file.rows) {
    const std::string& doc = std::get<0>(key);
    EXPECT_TRUE(std::find(docs.begin(), docs.end(), doc) != docs.end()) << "reviewed.tsv names " << doc;
    if (v.verdict == "?") continue;  // the pass test reports these
    EXPECT_TRUE(v.verdict == "right" || v.verdict == "wrong")
        << doc << " paragraph " << std::get<1>(key) << ": verdict \"" << v.verdict << "\"";
    EXPECT_FALSE(v.why.empty()) << doc << " paragraph " << std::get<1>(key) << ": a verdict without a reason";
  }
}

class RealBook : public ::testing::TestWithParam<std::string> {};

TEST_P(RealBook, EveryFixIsReviewedRight) {
  const std::string& name = GetParam();
  const reviewed& file = reviewedFile();
  std::vector<std::string> unreviewed, wrong;
  for (const chapter::Edit& e : planFor(name)) {
    fixKey key{name, std::to_string(e.Pid), e.Rule, e.Find, e.Replace, std::to_string(e.Occurrence)};
    std::string shown = "paragraph " + std::to_string(e.Pid) + "  " + e.Rule + "  \"" + e.Find + "\" → \"" +
                        e.Replace + "\"";
    auto it = file.rows.find(key);
    if (it == file.rows.end() || (it->second.verdict != "right" && it->second.verdict != "wrong")) {
      unreviewed.push_back(shown);
    } else if (it->second.verdict == "wrong") {
      wrong.push_back(shown + "  (" + it->second.why + ")");
    }
  }
  std::string report;
  for (const std::string& s : unreviewed) report += "\n  not reviewed: " + s;
  for (const std::string& s : wrong) report += "\n  judged wrong: " + s;
  EXPECT_TRUE(unreviewed.empty() && wrong.empty())
      << name << ": " << unreviewed.size() << " fixes not reviewed, " << wrong.size() << " judged wrong"
      << report;
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealBook,
                         ::testing::ValuesIn(docx::testdoc::DocumentsIn(kCorpus)), docx::testdoc::DocumentTestName);

}  // namespace
}  // namespace autofix

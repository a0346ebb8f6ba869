// Findings judged by hand on the committed real documents
// (autofix/testdata/realbooks/findings-judged.tsv): each document is linted
// in process as `lint` does it (the "auto" profile, the rule set lint
// builds), and the test fails when a finding judged true is no longer
// reported, when a finding judged false that had stopped is reported again,
// or when a finding judged false and still marked "reported" has stopped
// (so the table records it: set "now" to "stopped", and from then on its
// return fails). Findings the table does not hold are not judged here; the
// table is a sample. Per rule, the output says how many of its judged
// findings are false and how many of those are still reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "chapter/extract.h"
#include "cli/load.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "rules/rule.h"

namespace cli {
namespace {

const char kCorpus[] = "../autofix/testdata/realbooks";

// What names a finding in the table: document, pid, rule, the text under
// the span, and which of the rule's findings with that text in the
// paragraph it is (1-based). The text and not the offsets, so an edit
// elsewhere in the paragraph or a span widened by a rule change elsewhere
// does not lose it.
using findingKey = std::tuple<std::string, int64_t, std::string, std::string, int>;

struct judged {
  std::string verdict;  // "true" or "false"
  std::string now;      // for "false": "reported" or "stopped"
  std::string why;
  int line = 0;
};

struct table {
  std::map<findingKey, judged> rows;
  std::vector<std::string> faults;
};

const table& judgedTable() {
  static const table t = [] {
    table r;
    std::ifstream in(std::string(kCorpus) + "/findings-judged.tsv");
    if (!in) r.faults.push_back("cannot read findings-judged.tsv");
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      if (line.empty() || line[0] == '#' || line.starts_with("doc\t")) continue;
      const std::vector<std::string> c = docx::testdoc::TableColumns(line);
      const std::string at = "line " + std::to_string(n) + ": ";
      if (c.size() < 8) {
        r.faults.push_back(at + "fewer than eight columns");
        continue;
      }
      judged j{c[5], c[6], c[7], n};
      if (j.verdict != "true" && j.verdict != "false") r.faults.push_back(at + "verdict \"" + j.verdict + "\"");
      if (j.verdict == "true" && j.now != "reported") r.faults.push_back(at + "a true finding is \"reported\"");
      if (j.verdict == "false" && j.now != "reported" && j.now != "stopped") {
        r.faults.push_back(at + "now \"" + j.now + "\" (reported or stopped)");
      }
      if (j.why.empty()) r.faults.push_back(at + "a verdict without a reason");
      findingKey key{c[0], std::stoll(c[1]), c[2], c[3], std::stoi(c[4])};
      if (!r.rows.emplace(key, j).second) r.faults.push_back(at + "the same finding twice");
    }
    return r;
  }();
  return t;
}

// Every finding lint reports on the document, keyed as the table keys them.
std::set<findingKey> linted(const std::string& name) {
  const std::string path = std::string(kCorpus) + "/" + name;
  std::set<findingKey> out;
  auto doc = docx::Open(path);
  EXPECT_TRUE(doc.ok()) << path;
  if (!doc.ok()) return out;
  auto ch = chapter::Extract(doc->get());
  EXPECT_TRUE(ch.ok()) << path;
  if (!ch.ok()) return out;
  auto rs = loadRuleSetFor("auto", &*ch, path);
  EXPECT_TRUE(rs.ok()) << path;
  if (!rs.ok()) return out;
  std::map<std::tuple<int64_t, std::string, std::string>, int> seen;
  for (const rules::Diagnostic& d : rs->set.Run(*ch)) {
    const chapter::Paragraph* p = ch->Para(d.Pid);
    std::string find = p ? p->Slice(d.Span) : "";
    int n = ++seen[{d.Pid, d.RuleID, find}];
    out.insert({name, d.Pid, d.RuleID, find, n});
  }
  return out;
}

std::string shown(const findingKey& k, const judged& j) {
  return std::get<0>(k) + " paragraph " + std::to_string(std::get<1>(k)) + "  " + std::get<2>(k) + "  \"" +
         std::get<3>(k) + "\" (" + j.why + "; line " + std::to_string(j.line) + ")";
}

TEST(JudgedFindings, TableIsWellFormed) {
  const table& t = judgedTable();
  for (const std::string& f : t.faults) ADD_FAILURE() << "findings-judged.tsv " << f;
  const std::vector<std::string> docs = docx::testdoc::DocumentsIn(kCorpus);
  std::set<std::string> named;
  for (const auto& [key, j] : t.rows) {
    EXPECT_TRUE(std::binary_search(docs.begin(), docs.end(), std::get<0>(key)))
        << "findings-judged.tsv line " << j.line << " names " << std::get<0>(key);
    named.insert(std::get<0>(key));
  }
  for (const std::string& d : docs) EXPECT_TRUE(named.count(d)) << "no judged finding on " << d;
}

TEST(JudgedFindings, NoJudgedFindingTurns) {
  const table& t = judgedTable();
  std::set<findingKey> now;
  for (const std::string& d : docx::testdoc::DocumentsIn(kCorpus)) {
    std::set<findingKey> one = linted(d);
    now.insert(one.begin(), one.end());
  }
  struct tally {
    int judgedTrue = 0, judgedFalse = 0, stillReported = 0;
  };
  std::map<std::string, tally> perRule;
  std::vector<std::string> lost, back, stopped;
  for (const auto& [key, j] : t.rows) {
    const bool fired = now.count(key) > 0;
    tally& r = perRule[std::get<2>(key)];
    if (j.verdict == "true") {
      ++r.judgedTrue;
      if (!fired) lost.push_back(shown(key, j));
      continue;
    }
    ++r.judgedFalse;
    if (fired) ++r.stillReported;
    if (fired && j.now == "stopped") back.push_back(shown(key, j));
    if (!fired && j.now == "reported") stopped.push_back(shown(key, j));
  }
  std::string table = "\nrule  true  false  false still reported";
  for (const auto& [rule, r] : perRule) {
    table += "\n  " + rule + "  " + std::to_string(r.judgedTrue) + "  " + std::to_string(r.judgedFalse) + "  " +
             std::to_string(r.stillReported);
  }
  std::cout << "Judged findings per rule:" << table << "\n";
  std::string report;
  for (const std::string& s : lost) report += "\n  judged true, no longer reported: " + s;
  for (const std::string& s : back) report += "\n  judged false, reported again: " + s;
  for (const std::string& s : stopped) report += "\n  judged false, now stopped (set its \"now\" to stopped): " + s;
  EXPECT_TRUE(lost.empty() && back.empty() && stopped.empty())
      << lost.size() << " true findings lost, " << back.size() << " false findings back, " << stopped.size()
      << " false findings stopped but still marked reported" << report;
}

}  // namespace
}  // namespace cli

// The lint's own fixes and suggestions pass the gates: every one that lint
// makes on the committed real documents, written as an edit the way an
// editor copies it into an edit list (the finding's text, its occurrence,
// the suggested replacement), is judged on its own, as check-edit judges a
// list of one edit. Each document is opened, extracted and linted as the
// lint command does it, under the profile "auto" picks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "chapter/doctype.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "chapter/locate.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "gates/gates.h"
#include "rules/load.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace gates {
namespace {

const char kCorpus[] = "../autofix/testdata/realbooks";

// The checks that must pass every fix and suggestion. The others are
// counted and listed, by check: kinds other work on the gates takes up,
// listed here once they pass.
const std::set<std::string> kEnforcedChecks = {
    "noop_edit",           "oversize_replace",    "large_insertion",     "collapsed_replace",
    "undeclared_deletion", "artifact_parens",     "artifact_dots",       "bullet_artifact",
    "reversed_insertion",  "and_removed",         "markdown_introduced", "control_chars",
    "comment_on_deletion", "negation_drift",      "misspelling_introduced", "punctuation_dropped",
    "undeclared_recast",   "mark_stranded",       "quote_churn",         "case_mismatch_start",
    "protected_span",      "degenerate_find",     "claim_drift",
};

// The occurrence an edit list names for the text at code point `start` of
// `text`: 0 when `find` occurs once, else its 1-based place among the
// non-overlapping matches.
int64_t occurrenceAt(const std::string& text, const std::string& find, int64_t start) {
  const base::utf8::OffsetMap offsets(text);
  const size_t at = offsets.ByteOf(start);
  int64_t n = 0, mine = 0;
  for (size_t i = text.find(find); i != std::string::npos; i = text.find(find, i + find.size())) {
    ++n;
    if (i == at) mine = n;
  }
  return n > 1 ? mine : 0;
}

// The edit an editor writes for fix `f` of finding `d` in paragraph `p`:
// the finding's anchor (its span widened to whole words) as the quotation,
// with the fix made inside it; the fix's own text when the anchor does not
// hold the span.
chapter::Edit editOf(const chapter::Chapter& ch, const chapter::Paragraph& p, const rules::Diagnostic& d,
                     const rules::Fix& f) {
  chapter::Edit e;
  e.Pid = d.Pid;
  e.Rule = d.RuleID;
  e.Find = f.Find;
  e.Replace = f.Replace;
  e.Occurrence = occurrenceAt(p.Text, f.Find, d.Span.Start);
  if (!d.Anchor) return e;
  chapter::Edit anchor = e;
  anchor.Find = d.Anchor->Find;
  anchor.Occurrence = d.Anchor->Occurrence;
  const base::Result<chapter::Span> at = ch.Locate(anchor);
  if (!at.ok() || at->Start > d.Span.Start || at->End < d.Span.End) return e;
  const std::string before = p.Slice({at->Start, d.Span.Start});
  const std::string after = p.Slice({d.Span.End, at->End});
  if (p.Slice(d.Span) != f.Find) return e;
  anchor.Replace = before + f.Replace + after;
  return anchor;
}

class RealBookSuggestions : public ::testing::TestWithParam<std::string> {};

TEST_P(RealBookSuggestions, EveryFixAndSuggestionPassesTheGates) {
  const std::string path = std::string(kCorpus) + "/" + GetParam();
  auto doc = docx::Open(path);
  ASSERT_TRUE(doc.ok()) << path;
  auto ch = chapter::Extract(doc->get());
  ASSERT_TRUE(ch.ok()) << path;
  const chapter::DocType type = chapter::DetectDocType(&*ch, path);
  auto profile = rules::LoadBuiltinProfile(type.Profile());
  ASSERT_TRUE(profile.ok()) << type.Profile();
  auto set = rules::LoadFor(*profile, *ch);
  ASSERT_TRUE(set.ok()) << (set.ok() ? "" : set.error().message());
  for (std::unique_ptr<rules::Rule>& r : analysis::Rules()) set->Add(std::move(r));

  std::vector<std::string> refused, others;
  std::map<std::string, size_t> byCheck;  // refusals by each check not yet held to this
  size_t judged = 0;
  for (const rules::Diagnostic& d : set->Run(*ch)) {
    for (const std::optional<rules::Fix>* f : {&d.Fix, &d.Suggest}) {
      if (!f->has_value()) continue;
      const chapter::Paragraph* p = ch->Para(d.Pid);
      if (p == nullptr || (*f)->Find.empty()) continue;
      const chapter::Edit e = editOf(*ch, *p, d, **f);
      ++judged;
      const std::vector<Verdict> vs = RunAll(*ch, {e}, 0);
      if (vs.front().Pass) continue;
      std::string why;
      bool enforced = false;
      for (const CheckResult& r : vs.front().Failures()) {
        why += "\n      " + r.Name + ": " + r.Detail;
        enforced = enforced || kEnforcedChecks.count(r.Name) > 0;
        if (!kEnforcedChecks.count(r.Name)) ++byCheck[r.Name];
      }
      (enforced ? refused : others)
          .push_back("paragraph " + std::to_string(d.Pid) + "  " + d.RuleID + "  \"" + e.Find + "\" -> \"" +
                     e.Replace + "\"" + why);
    }
  }
  if (!others.empty()) {
    std::string checks;
    for (const auto& [name, n] : byCheck) checks += " " + name + " " + std::to_string(n);
    std::printf("%s: %zu of %zu refused by checks not yet held to this:%s\n", GetParam().c_str(), others.size(),
                judged, checks.c_str());
  }
  std::string report;
  for (const std::string& s : refused) report += "\n  " + s;
  EXPECT_TRUE(refused.empty()) << GetParam() << ": " << refused.size() << " of " << judged
                               << " fixes and suggestions refused by the gates:" << report;
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealBookSuggestions,
                         ::testing::ValuesIn(docx::testdoc::DocumentsIn(kCorpus)), docx::testdoc::DocumentTestName);

}  // namespace
}  // namespace gates

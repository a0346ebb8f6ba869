// The sentence rules share one split of each paragraph within a run; what
// each reports must be what it reports alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "bench/bookdoc.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace {

TEST(SharedSplit, EachRuleFindsWhatItFindsAlone) {
  const chapter::Chapter ch = bench::analysisChapter(4000);
  rules::Set all(analysis::Rules(), rules::DefaultProfile());
  const std::vector<rules::Diagnostic> together = all.Run(ch);
  ASSERT_FALSE(together.empty());

  // Each rule in a set of its own, its fellows alive beside it (then
  // fewer of them, as each set goes); and each rule's own Check outside
  // any run.
  std::vector<std::unique_ptr<rules::Rule>> rs = analysis::Rules();
  for (std::unique_ptr<rules::Rule>& r : rs) {
    const std::string id = r->ID();
    const size_t raw = r->Check(ch).size();
    std::vector<std::unique_ptr<rules::Rule>> one;
    one.push_back(std::move(r));
    rules::Set alone(std::move(one), rules::DefaultProfile());
    std::vector<rules::Diagnostic> want;
    for (const rules::Diagnostic& d : together) {
      if (d.RuleID == id) want.push_back(d);
    }
    EXPECT_EQ(alone.Run(ch), want) << id;
    EXPECT_EQ(alone.Run(ch), want) << id << ", run again";
    EXPECT_GE(raw, want.size()) << id;
  }
}

// A chapter at the address of an earlier one, in a later run, is never
// served the earlier one's findings.
TEST(SharedSplit, ALaterChapterAtTheSameAddressIsCheckedAfresh) {
  rules::Set all(analysis::Rules(), rules::DefaultProfile());
  chapter::Chapter ch = bench::analysisChapter(2000);
  const std::vector<rules::Diagnostic> first = all.Run(ch);
  ch = bench::analysisChapter(600);
  const std::vector<rules::Diagnostic> second = all.Run(ch);
  rules::Set fresh(analysis::Rules(), rules::DefaultProfile());
  EXPECT_EQ(second, fresh.Run(ch));
  EXPECT_NE(first, second);
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/internal/checks.h"
#include "chapter/testing.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace analysis {
namespace {

using chapter::testchapter::Tagged;
using headings = std::vector<std::pair<std::string, std::string>>;

std::unique_ptr<rules::Rule> headingRule() {
  for (auto& r : Rules()) {
    if (r->ID() == "tovrel.advice.heading-siblings") return std::move(r);
  }
  return nullptr;
}

// The texts of the headings the rule reports, through the whole run.
std::vector<std::string> reported(const headings& hs) {
  chapter::Chapter ch = Tagged(hs);
  std::vector<std::unique_ptr<rules::Rule>> rs;
  rs.push_back(headingRule());
  std::vector<std::string> out;
  for (const rules::Diagnostic& d : rules::Set(std::move(rs), rules::DefaultProfile()).Run(ch)) {
    const chapter::Paragraph* p = ch.Para(d.Pid);
    EXPECT_EQ(d.Span, (chapter::Span{0, static_cast<int64_t>(p->Runes().size())}));
    out.push_back(p->Text);
  }
  return out;
}

TEST(HeadingSiblings, ReportsTheMinorityOfMixedRuns) {
  const struct {
    headings hs;
    std::vector<std::string> want;
  } rows[] = {
      {{{"H2", "Install the tools"}, {"H2", "Configure the cluster"}, {"H2", "Monitoring"}}, {"Monitoring"}},
      // A tie: the instructions are reported.
      {{{"H2", "Install"}, {"H2", "Overview"}, {"H2", "Build it"}, {"H2", "Summary"}}, {"Install", "Build it"}},
      {{{"H2", "Install"}, {"H2", "Monitoring"}}, {}},  // two are no run
      {{{"H2", "Install"}, {"H2", "Build"}, {"H2", "Deploy"}}, {}},
      // A deeper heading does not split the run.
      {{{"H2", "Install"}, {"H3", "Details"}, {"H2", "Configure"}, {"H2", "Monitoring"}}, {"Monitoring"}},
      // A shallower one does: these are two groups under different parents.
      {{{"H1", "A"}, {"H2", "Install"}, {"H2", "Build"}, {"H1", "B"}, {"H2", "Setup"}}, {}},
      // An empty heading neither joins nor closes a group; prose between
      // siblings changes nothing.
      {{{"H2", "Install"}, {"H1", ""}, {"P", "Text."}, {"H2", "Build"}, {"H2", "Overview"}}, {"Overview"}},
      // Marks on the first word: the ASCII ones are trimmed, curly quotes
      // and "(" are not.
      {{{"H2", "Install: tools"}, {"H2", "Install, then run"}, {"H2", "\"Install\" it"}, {"H2", "Overview"}},
       {"Overview"}},
      {{{"H2", "\u201CInstall\u201D it"}, {"H2", "(Install) it"}, {"H2", "Install it"}}, {"Install it"}},
      {{{"H3", "INSTALL"}, {"H3", "\u00a0Build\u00a0it"}, {"H3", "Caf\u00e9 notes"}}, {"Caf\u00e9 notes"}},
  };
  for (const auto& r : rows) {
    std::string label;
    for (const auto& [tag, text] : r.hs) label += tag + ":" + text + " | ";
    EXPECT_EQ(reported(r.hs), r.want) << label;
  }
}

TEST(HeadingSiblings, GroupsCloseDeepestFirst) {
  chapter::Chapter ch = Tagged({{"H1", "A"}, {"H2", "b"}, {"H3", "c"}, {"H2", "d"}, {"H1", "E"}, {"H4", "f"}});
  EXPECT_EQ(headingGroups(ch.Paragraphs),
            (std::vector<std::vector<size_t>>{{2}, {1, 3}, {5}, {0, 4}}));
  EXPECT_EQ(headingLevel("H6"), 6);
  EXPECT_EQ(headingLevel("H7"), 0);
  EXPECT_EQ(headingLevel("h1"), 0);
  EXPECT_FALSE(opensWithImperative(""));
  EXPECT_FALSE(opensWithImperative(" \t"));
}

TEST(HeadingSiblings, SkippedWhenOneParagraphIsLinted) {
  chapter::Chapter ch = Tagged({{"H2", "Install"}, {"H2", "Build"}, {"H2", "Overview"}});
  std::vector<std::unique_ptr<rules::Rule>> rs;
  rs.push_back(headingRule());
  rules::Set set(std::move(rs), rules::DefaultProfile());
  EXPECT_EQ(set.Run(ch).size(), 1u);
  EXPECT_TRUE(set.RunPid(ch, 2).empty());
}

}  // namespace
}  // namespace analysis

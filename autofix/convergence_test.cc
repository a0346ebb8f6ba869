// Mechanical fixes of different rules that meet in one place must settle:
// the planner keeps the earlier of two overlapping fixes, so a second
// run applies what the first left, and a third finds nothing to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "autofix/autofix.h"
#include "autofix/internal/testing.h"
#include "base/utf8.h"
#include "chapter/testing.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace autofix {
namespace {

using testing::builtinSet;

// One mechanical pass: the plan of the built-in set's findings, applied.
// Returns the number of edits applied.
size_t pass(chapter::Chapter& ch) {
  const std::vector<chapter::Edit> plan = Plan(ch, builtinSet().Run(ch));
  for (chapter::Paragraph& p : ch.Paragraphs) {
    std::vector<std::pair<chapter::Span, std::string>> at;
    for (const chapter::Edit& e : plan) {
      if (e.Pid != p.Pid) continue;
      auto span = ch.Locate(e);
      EXPECT_TRUE(span.ok()) << e.Rule << ": " << e.Find;
      if (span.ok()) at.push_back({*span, e.Replace});
    }
    std::sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first.Start > b.first.Start; });
    std::u32string text = base::utf8::Decode(p.Text);
    for (const auto& [s, r] : at) text.replace(size_t(s.Start), size_t(s.Len()), base::utf8::Decode(r));
    p.Text = base::utf8::Encode(text);
  }
  return plan.size();
}

std::vector<std::string> texts(const chapter::Chapter& ch) {
  std::vector<std::string> out;
  for (const chapter::Paragraph& p : ch.Paragraphs) out.push_back(p.Text);
  return out;
}

TEST(Convergence, CaptionSeparatorAndStop) {
  struct row {
    std::string caption, want;
  };
  const row rows[] = {
      {"Figure 7.5. Data flow.", "Figure 7.5 \u2013 Data flow"},
      // A one-word body: both fixes quote the same word.
      {"Figure 7.5. Overview.", "Figure 7.5 \u2013 Overview"},
      {"Table 3-2 - Options.", "Table 3-2 \u2013 Options"},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = chapter::testchapter::Tagged({{"P", "The flow is shown below."}, {"CAPTION", r.caption}});
    pass(ch);
    pass(ch);
    EXPECT_EQ(ch.Paragraphs[1].Text, r.want) << r.caption;
    EXPECT_EQ(pass(ch), 0u) << r.caption << " still changes: " << ch.Paragraphs[1].Text;
  }
}

// The lead-in's colon and the list items' punctuation are fixed by two
// rules; whichever runs first, two passes leave nothing for a third.
TEST(Convergence, LeadInColonWithListItems) {
  chapter::Chapter ch = chapter::testchapter::Tagged({{"P", "Install the following packages."},
                                                      {"P", "The compiler."},
                                                      {"P", "The linker"},
                                                      {"P", "The debugger."}});
  for (size_t i = 1; i < ch.Paragraphs.size(); ++i) ch.Paragraphs[i].List = chapter::ListInfo{0, false};
  pass(ch);
  pass(ch);
  const std::vector<std::string> settled = texts(ch);
  EXPECT_EQ(settled[0], "Install the following packages:");
  EXPECT_EQ(pass(ch), 0u);
  EXPECT_EQ(texts(ch), settled);
}

}  // namespace
}  // namespace autofix

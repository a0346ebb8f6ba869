// Within a run the groups of a match met again are taken from the first
// time it was met; they must be exactly what the search with groups gives,
// wherever the match stands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "chapter/testing.h"
#include "rules/internal/kinds.h"
#include "rules/set.h"

namespace rules {
namespace {

// Reports every match's groups as forEachGroup hands them on, one finding
// each, its message naming every group's bytes.
class groupsRule : public Rule {
 public:
  explicit groupsRule(std::string pattern) : re_(base::Regex::MustCompile(pattern)) {}
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      forEachGroup(p.Text, re_, 0, [&](const groupHit& h) {
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = h.span;
        for (const base::ByteSpan& g : h.groups) {
          d.Message += g.matched() ? std::to_string(g.start) + "-" + std::to_string(g.end) + " " : "none ";
        }
        out.push_back(std::move(d));
      }, /*allGroups=*/true);
    }
    return out;
  }
  std::string ID() const override { return "tovrel.test.groups"; }
  rules::Meta Meta() const override {
    rules::Meta m;
    m.ID = ID();
    m.Severity = "warning";
    m.Message = "Groups.";
    m.Scope = "all";
    return m;
  }

 private:
  base::Regex re_;
};

TEST(GroupMemo, RecurringMatchesKeepTheGroupsOfWhereTheyStand) {
  // One match text, "ab", whose groups differ at the text's start, after a
  // word character, at a line's start and before its end.
  const std::vector<std::string> patterns = {"(?:^(a)|\\b(a)|(a))b", "(?m)(?:^(a)|(a))b($)?", "(a)?b(\\b)?"};
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    texts.push_back(i % 3 == 0 ? "ab cab ab" : i % 3 == 1 ? "xab\nab ab" : "ab\nabx b");
  }
  const chapter::Chapter ch = chapter::testchapter::Prose(texts);
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    std::vector<std::unique_ptr<Rule>> rs;
    rs.push_back(std::make_unique<groupsRule>(pattern));
    Set set(std::move(rs), Profile{});
    const std::vector<Diagnostic> got = set.Run(ch);
    // The same rule outside any run, where each match's groups are
    // searched for.
    const std::vector<Diagnostic> want = groupsRule(pattern).Check(ch);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].Pid, want[i].Pid);
      ASSERT_EQ(got[i].Span, want[i].Span);
      ASSERT_EQ(got[i].Message, want[i].Message) << "paragraph " << want[i].Pid;
    }
  }
}

}  // namespace
}  // namespace rules

/*
 * Checks the existence kind from the outside: each row adds its keys to the shared header in
 * kKind, builds a rule and compares the findings or the error text with exact strings. Findings
 * carry the matched text in the message and no fix part. The last test looks at the built rule
 * itself, at its scope and the metadata it takes over from the file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "chapter/chapter.h"
#include "rules/internal/kindtest.h"
#include "rules/rule.h"

namespace {

// The keys every test rule of this file shares.
const kindtest::Kind kKind{
    "id: tovrel.test.existence\ntype: existence\nmessage: Avoid this.\n"
    "styleRef: House\ndocs: Test rule.\n"};
using kindtest::Case;

// Token strings pass through C++ escapes and then the regex parser, while single-quoted YAML keeps
// backslashes as they are. So four backslashes in the source are two in the YAML and match one in
// the text. Spans count code points: in the row with two accented letters "such as" is [11,18),
// where bytes would give [13,20). The 'x*' row shows that a pattern able to match nothing yields
// no empty findings, neither in an empty paragraph nor in "yyy".
TEST(Existence, ReportsTokensWithFoundTextAndNoFix) {
  const std::vector<Case> cases = {
      {"plain words between word boundaries",
       "tokens: ['such as']\n",
       {"Tools such as grep, nonsuch as, suchas."},
       {R"(0 [6,13) Avoid this. (found "such as"))"}},
      {"case matters without ignorecase",
       "tokens: ['such as']\n",
       {"Such as this."},
       {}},
      {"ignorecase quotes the text as found",
       "tokens: ['such as']\nignorecase: true\n",
       {"Such as this, SUCH AS that."},
       {R"(0 [0,7) Avoid this. (found "Such as"))", R"(0 [14,21) Avoid this. (found "SUCH AS"))"}},
      {"a token with a period is a pattern: the period matches any character",
       "tokens: ['e.g.']\n",
       {"see eXgY here"},
       {R"(0 [4,8) Avoid this. (found "eXgY"))"}},
      {"either apostrophe matches an apostrophe of the token",
       "tokens: [\"can't\"]\n",
       {"We can\u2019t and can't."},
       {"0 [3,8) Avoid this. (found \"can\u2019t\")", R"(0 [13,18) Avoid this. (found "can't"))"}},
      {"spans count code points, not bytes",
       "tokens: ['such as']\n",
       {"\u00dcber na\u00efve such as"},
       {R"(0 [11,18) Avoid this. (found "such as"))"}},
      {"tokens are reported in token order, paragraph by paragraph",
       "tokens: ['beta', 'alpha']\n",
       {"alpha beta", "beta"},
       {R"(0 [6,10) Avoid this. (found "beta"))", R"(0 [0,5) Avoid this. (found "alpha"))",
        R"(1 [0,4) Avoid this. (found "beta"))"}},
      {"quotes and backslashes in the found text are escaped",
       "tokens: ['\"x\\\\']\n",
       {"say \"x\\ now"},
       {R"(0 [4,7) Avoid this. (found "\"x\\"))"}},
      {"an exclusion vetoes a match it finds in the found text",
       "tokens: ['\\w+ion']\nexclude: ['^mention$']\n",
       {"mention the option"},
       {R"(0 [12,18) Avoid this. (found "option"))"}},
      {"with a group, exclusions see only the group's text",
       "tokens: ['(\\w+) (data)']\ngroup: 2\nexclude: ['raw']\n",
       {"raw data"},
       {R"(0 [4,8) Avoid this. (found "data"))"}},
      {"with a group, an exclusion on the group's text vetoes",
       "tokens: ['(\\w+) (data)']\ngroup: 2\nexclude: ['dat']\n",
       {"raw data"},
       {}},
      {"an empty paragraph gives nothing",
       "tokens: ['x*']\n",
       {"", "yyy"},
       {}},
  };
  // The vectors are compared in order, so the row with "beta" listed before "alpha" really pins
  // token order: [6,10) is expected ahead of [0,5).
  for (const Case& c : cases) {
    EXPECT_EQ(kKind.run(c.body, c.texts), c.want) << c.name;
  }
}

// The quoted pattern is the one handed to the compiler, so with ignorecase it carries the (?i)
// prefix. In the row with 'ok' and '(bad', a valid first token does not save the rule.
TEST(Existence, ConstructionErrors) {
  struct errCase {
    std::string body;
    std::string want;
  };
  const std::vector<errCase> cases = {
      {"tokens: []\n", "rule tovrel.test.existence: existence needs a tokens list"},
      {"", "rule tovrel.test.existence: existence needs a tokens list"},
      {"tokens: ['ok', '(bad']\n",
       "rule tovrel.test.existence: bad pattern \"(bad\": error parsing regexp: missing ): \"(bad\""},
      {"tokens: ['ok']\nignorecase: true\nexclude: ['[z']\n",
       "rule tovrel.test.existence: bad pattern \"(?i)[z\": error parsing regexp: missing ]: \"[z\""},
      {"tokens: ['(a)b']\ngroup: 2\n",
       "rule tovrel.test.existence: group 2 is beyond the pattern's 1 groups"},
  };
  for (const errCase& c : cases) {
    base::Result<std::unique_ptr<rules::Rule>> r = kKind.build(c.body);
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.error().message(), c.want) << c.body;
  }
}

// The severity comes from this body and the type from the shared header, so both have to reach
// Meta() through the same built rule.
TEST(Existence, IsAParagraphRuleWithTheFilesMeta) {
  base::Result<std::unique_ptr<rules::Rule>> r = kKind.build("tokens: ['x']\nseverity: advice\n");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_FALSE(rules::IsDocumentScoped(**r));
  EXPECT_FALSE(rules::IsProtectedAware(**r));
  EXPECT_EQ((*r)->ID(), "tovrel.test.existence");
  EXPECT_EQ((*r)->Meta().Type, "existence");
  EXPECT_EQ((*r)->Meta().Severity, "advice");
}

}  // namespace

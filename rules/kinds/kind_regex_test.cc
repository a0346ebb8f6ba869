/*
 * Covers the regex and rewrite kinds together, since both report one group of a match, test
 * exclusions on the whole match and expand a template into a fix. The shared header leaves out the
 * type, so every body has to name it. Rows state the paragraph index, the span in code points, the
 * quoted text and the fix; the quoted text may be wider than the span, because the message widens
 * a match to whole words. Separate tests cover quotations under autofix and the errors raised
 * while a rule is built.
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
    "id: tovrel.test.regex\nmessage: Fix this.\n"
    "styleRef: House\ndocs: Test rule.\n"};
using kindtest::Case;

// Three ranges have to be kept apart. In the first row the whole match is "this in order to" at
// [7,23), but the span and the fix cover just group 2 at [12,23). In the 'x(y)?' row the span is
// the "y" at [1,2), while the message quotes the word around it, "xy". The exclusion row depends
// on the whole match: '^see ' matches "see sections" but could not match the group's text
// "sections".
TEST(Regex, ReportsTheGroupAndExpandsTheTemplate) {
  const std::vector<Case> cases = {
      {"the reported group is the span; the fix replaces only it",
       "type: regex\npattern: '(\\S+)\\s+(in order to\\b)'\ngroup: 2\nreplacement: to\n",
       {"We did this in order to win."},
       {R"(0 [12,23) Fix this. (found "in order to") fix in order to=>to)"}},
      {"no replacement: no fix",
       "type: regex\npattern: '\\bvery\\b'\n",
       {"very very good"},
       {R"(0 [0,4) Fix this. (found "very"))", R"(0 [5,9) Fix this. (found "very"))"}},
      {"the template sees every group of the match, in braces or not, and $$",
       "type: regex\npattern: '(\\d+)(GB|MB)\\b'\nreplacement: '${1} $2$$'\n",
       {"Use 16GB or 512MB."},
       {R"(0 [4,8) Fix this. (found "16GB") fix 16GB=>16 GB$)",
        R"(0 [12,17) Fix this. (found "512MB") fix 512MB=>512 MB$)"}},
      {"a group-1 template on a group-0 finding",
       "type: regex\npattern: '(the) web'\nreplacement: '${1} internet'\n",
       {"On the web."},
       {R"(0 [3,10) Fix this. (found "the web") fix the web=>the internet)"}},
      {"an optional group absent from a match reports nothing for it",
       "type: regex\npattern: 'x(y)?'\ngroup: 1\n",
       {"xy x xy"},
       // the message quotes the word the group lies in
       {R"(0 [1,2) Fix this. (found "xy"))", R"(0 [6,7) Fix this. (found "xy"))"}},
      {"exclusions test the whole match, not the group",
       "type: regex\npattern: '(\\w+) (sections?)'\ngroup: 2\nexclude: ['^see ']\n",
       {"see sections, each section"},
       {R"(0 [19,26) Fix this. (found "section"))"}},
      {"ignorecase applies to the pattern and the exclusions",
       "type: regex\nignorecase: true\npattern: 'colou?r'\nexclude: ['^COLOR$']\n",
       {"Colour, color"},
       {R"(0 [0,6) Fix this. (found "Colour"))"}},
      {"spans count code points before and inside the match",
       "type: regex\npattern: '\u00e9t\u00e9'\nreplacement: summer\n",
       {"L\u2019\u00e9t\u00e9 \u00e9t\u00e9"},
       {"0 [2,5) Fix this. (found \"\u00e9t\u00e9\") fix \u00e9t\u00e9=>summer",
        "0 [6,9) Fix this. (found \"\u00e9t\u00e9\") fix \u00e9t\u00e9=>summer"}},
  };
  // Both the order and the exact text of the findings are compared; the row name identifies a
  // failure.
  for (const Case& c : cases) {
    EXPECT_EQ(kKind.run(c.body, c.texts), c.want) << c.name;
  }
}

TEST(Rewrite, EveryEntryProposesAFix) {
  const std::vector<Case> cases = {
      {"entries are tried in order, each over the whole text",
       "type: rewrite\nrewrites:\n"
       "  - {pattern: '(\\d)\\s*\u2014\\s*(\\d)', replacement: '$1\u2013$2'}\n"
       "  - {pattern: '(\\S)\\s*\u2014\\s*(\\S)', replacement: '$1 \u2013 $2'}\n",
       {"pages 3 \u2014 5 and yes\u2014no"},
       {"0 [6,11) Fix this. (found \"3 \u2014 5\") fix 3 \u2014 5=>3\u20135",
        "0 [6,11) Fix this. (found \"3 \u2014 5\") fix 3 \u2014 5=>3 \u2013 5",
        // the message quotes the words around the mark, the fix only the window
        "0 [18,21) Fix this. (found \"yes\u2014no\") fix s\u2014n=>s \u2013 n"}},
      {"an entry's group 0 takes the rule's group; its own group wins",
       "type: rewrite\ngroup: 1\nrewrites:\n"
       "  - {pattern: '\\b(a) ([aeio][a-z]+)', replacement: an}\n"
       "  - {pattern: '\\b(an) (b[a-z]+)', replacement: 'Banana', group: 2}\n",
       {"a apple, an banana"},
       {R"(0 [0,1) Fix this. (found "a") fix a=>an)",
        R"(0 [12,18) Fix this. (found "banana") fix banana=>Banana)"}},
      {"the rule's exclusions apply to every entry",
       "type: rewrite\nexclude: ['keep']\nrewrites:\n"
       "  - {pattern: '\\w+ it', replacement: x}\n",
       {"keep it, drop it"},
       {R"(0 [9,16) Fix this. (found "drop it") fix drop it=>x)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kKind.run(c.body, c.texts), c.want) << c.name;
  }
}

// An autofix rule's fix that changes words is not offered inside a double
// quotation, where the words are the speaker's or the title's; one that
// changes only spacing or punctuation is.
TEST(RegexAndRewrite, AutofixLeavesTheWordsOfAQuotationAlone) {
  // Without the autofix key, so that each row can put it in front; the last row uses the body as
  // it is and expects the finding inside the quotation to stay.
  const std::string inOrderTo = "type: regex\npattern: 'in order to\\b'\nreplacement: to\n";
  // A word fix inside a quotation removes the whole finding, not just its fix, hence the empty
  // lists. In the first row the same phrase occurs at 11 inside the quotes and at 49 outside, and
  // only the second is expected. The "16GB" row stays because its fix adds a space and leaves the
  // letters and digits unchanged.
  const std::vector<Case> cases = {
      {"a word fix inside curly quotes is dropped, outside it stays",
       "autofix: true\n" + inOrderTo,
       {"\u201cWe did it in order to win,\u201d she said. We did it in order to win."},
       {R"(0 [49,60) Fix this. (found "in order to") fix in order to=>to)"}},
      {"straight quotes count as well",
       "autofix: true\n" + inOrderTo,
       {"\"We did it in order to win,\" she said."},
       {}},
      {"a quotation never closed marks nothing",
       "autofix: true\n" + inOrderTo,
       {"\u201cWe did it in order to win, she said."},
       {R"(0 [11,22) Fix this. (found "in order to") fix in order to=>to)"}},
      {"a change of case is a change of words",
       "autofix: true\ntype: rewrite\nrewrites:\n  - {pattern: 'Internet', replacement: internet}\n",
       {"\u201cSearch the Internet,\u201d she said."},
       {}},
      {"spacing inside a quotation is still fixed",
       "autofix: true\ntype: rewrite\nrewrites:\n  - {pattern: '(\\d+)(GB)\\b', replacement: '${1} $2'}\n",
       {"\u201cIt needs 16GB,\u201d he said."},
       {R"(0 [10,14) Fix this. (found "16GB") fix 16GB=>16 GB)"}},
      {"a rule without autofix still reports inside a quotation",
       inOrderTo,
       {"\u201cWe did it in order to win.\u201d"},
       {R"(0 [11,22) Fix this. (found "in order to") fix in order to=>to)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kKind.run(c.body, c.texts), c.want) << c.name;
  }
}

// The rows also pin which error wins. Rewrite entries are checked one after another, so the bad
// pattern of entry 1 is reported before the missing replacement of entry 2. Entries are numbered
// from 1 in the messages. In the last row the entry has no group of its own, so the rule's group 3
// is the one checked against its pattern.
TEST(RegexAndRewrite, ConstructionErrors) {
  const std::string id = "rule tovrel.test.regex: ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"type: regex\n", id + "regex needs a pattern"},
      {"type: regex\npattern: '(x'\n",
       id + "bad pattern \"(x\": error parsing regexp: missing ): \"(x\""},
      {"type: regex\nignorecase: true\npattern: '(x'\n",
       id + "bad pattern \"(?i)(x\": error parsing regexp: missing ): \"(?i)(x\""},
      // Checked at load whether or not the profile enables the rule.
      {"type: regex\nautofix: true\npattern: 'x'\n", id + "autofix needs a replacement"},
      {"type: regex\npattern: 'x'\nexclude: ['(']\n",
       id + "bad pattern \"(\": error parsing regexp: missing ): \"(\""},
      {"type: regex\npattern: '(x)'\ngroup: 2\n", id + "group 2 is beyond the pattern's 1 groups"},
      {"type: regex\npattern: '(x)'\nreplacement: '$2'\n",
       id + "replacement \"$2\" names group \"2\", which the pattern lacks"},
      {"type: rewrite\n", id + "rewrite needs a rewrites list"},
      {"type: rewrite\nrewrites:\n  - {pattern: a, replacement: b}\n  - {pattern: c}\n",
       id + "rewrite 2 has no replacement"},
      {"type: rewrite\nrewrites:\n  - {replacement: b}\n", id + "rewrite 1 has no pattern"},
      {"type: rewrite\nrewrites:\n  - {pattern: '(a', replacement: b}\n  - {pattern: c}\n",
       id + "bad pattern \"(a\": error parsing regexp: missing ): \"(a\""},
      {"type: rewrite\ngroup: 3\nrewrites:\n  - {pattern: '(a)', replacement: b}\n",
       id + "group 3 is beyond the pattern's 1 groups"},
  };
  for (const auto& [body, want] : cases) {
    base::Result<std::unique_ptr<rules::Rule>> r = kKind.build(body);
    // A build that succeeds ends the test here, as there would be no error to compare; a wrong
    // message lets the remaining rows run.
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_EQ(r.error().message(), want) << body;
  }
}

}  // namespace

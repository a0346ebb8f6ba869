// Evidence: an autofix rule's match keeps its fix only where the context
// proves the defect; elsewhere the finding stays, its fix a suggestion.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/internal/kindtest.h"
#include "rules/internal/rulefile.h"

namespace {

// Runs small YAML rules through the kindtest harness and compares what comes out, as text, with
// what is expected. Each case supplies only the body of a rule; the shared header here supplies
// the rest, and its autofix line is what lets a match carry a fix at all. One test feeds
// paragraphs to rules that build and checks whether each finding ends in "fix" or "suggest". The
// other uses a header of its own without autofix, and checks the error given when a rule's
// evidence is refused.
const kindtest::Kind kKind{
    "id: tovrel.test.evidence\nmessage: Fix this.\n"
    "styleRef: House\ndocs: Test rule.\nautofix: true\n"};
using kindtest::Case;

// Most cases pair a match whose context satisfies the evidence with one that does not, so a rule
// that always fixed or never fixed would fail. In the "an user" case the match starts at 5, so "^"
// in the evidence can hold only if it is tied to the match and not to the paragraph.
TEST(Evidence, ProvenMatchesKeepTheirFixOthersBecomeSuggestions) {
  // An expected line reads: index of the text from 0, half-open span, message, then "fix" or
  // "suggest" with found=>replacement. "In this chapter" fills [0,15): the span is that of group
  // 2, although the evidence reads on to the word after it.
  const std::vector<Case> cases = {
      {"regex: evidence read past the match's end, anchored at its start",
       "type: regex\npattern: '(^|\\. )(In this chapter) ([a-z]+)'\ngroup: 2\nreplacement: '${2},'\n"
       "evidence:\n  - '(?:\\. )?In this chapter (?:we|you|the)\\b'\n",
       {"In this chapter we build it.", "In this chapter situations vary."},
       {R"(0 [0,15) Fix this. (found "In this chapter") fix In this chapter=>In this chapter,)",
        R"(1 [0,15) Fix this. (found "In this chapter") suggest In this chapter=>In this chapter,)"}},
      {"regex: evidence found later in the paragraph proves nothing here",
       "type: regex\npattern: '\\bcommand line\\b'\nreplacement: command-line\n"
       "evidence:\n  - 'command line (?:tool|option)s?\\b'\n",
       {"The command line parses the command line tool."},
       {R"(0 [4,16) Fix this. (found "command line") suggest command line=>command-line)",
        R"(0 [28,40) Fix this. (found "command line") fix command line=>command-line)"}},
      {"regex: \"^\" means the match's start, not the paragraph's",
       "type: regex\npattern: '\\ban (\\w+)'\nreplacement: 'a $1'\n"
       "evidence:\n  - '^an (?:user|unit)\\b'\n",
       {"Here an user and an fsck run."},
       {R"(0 [5,12) Fix this. (found "an user") fix an user=>a user)",
        R"(0 [17,24) Fix this. (found "an fsck") suggest an fsck=>a fsck)"}},
      {"regex: ignorecase reaches the evidence too",
       "type: regex\nignorecase: true\npattern: '\\bteh\\b'\nreplacement: the\n"
       "evidence:\n  - 'teh (?:cat|dog)'\n",
       {"TEH CAT, teh car."},
       {R"(0 [0,3) Fix this. (found "TEH") fix TEH=>the)",
        R"(0 [9,12) Fix this. (found "teh") suggest teh=>the)"}},
      {"rewrite: an entry's own evidence stands in for the rule's; an entry without uses the rule's",
       "type: rewrite\nrewrites:\n"
       "  - pattern: '\\bbased off\\b'\n    replacement: based on\n"
       "    evidence:\n      - 'based off (?:of )?(?:the|this|these) (?:data|results?)\\b'\n"
       "  - pattern: '\\bindependent from\\b'\n    replacement: independent of\n"
       "evidence:\n  - 'independent from (?:the|its|each)\\b'\n",
       {"It is based off the data, independent from each other.",
        "It is based off the coast, independent from here."},
       {R"(0 [6,15) Fix this. (found "based off") fix based off=>based on)",
        R"(0 [26,42) Fix this. (found "independent from") fix independent from=>independent of)",
        R"(1 [6,15) Fix this. (found "based off") suggest based off=>based on)",
        R"(1 [27,43) Fix this. (found "independent from") suggest independent from=>independent of)"}},
      {"substitution: the found word's context",
       "type: substitution\nignorecase: true\nswap:\n  colour: color\n"
       "evidence:\n  - 'colour (?:of|and)\\b'\n",
       {"The colour of it; Colour Gardens."},
       {R"(0 [4,10) Fix this. (found "colour") fix colour=>color)",
        R"(0 [18,24) Fix this. (found "Colour") suggest Colour=>Color)"}},
      {"consistency: the found variant's context",
       "type: consistency\neither:\n  - [color, colour]\n"
       "evidence:\n  - 'colour (?:of|and)\\b'\n",
       {"the colour of it and the colour red"},
       {R"(0 [4,10) Fix this. Use "color", not "colour". fix colour=>color)",
        R"(0 [25,31) Fix this. Use "color", not "colour". suggest colour=>color)"}},
      {"no evidence named: every fix stands",
       "type: regex\npattern: '\\bteh\\b'\nreplacement: the\n",
       {"teh cat"},
       {R"(0 [0,3) Fix this. (found "teh") fix teh=>the)"}},
  };
  // The whole list is compared, so a missing, extra or reordered finding fails too. A failed case
  // does not stop the ones after it.
  for (const Case& c : cases) EXPECT_EQ(kKind.run(c.body, c.texts), c.want) << c.name;
}

// Refusal happens while the rule is built, so no paragraph text is needed here.
TEST(Evidence, LoaderRefusesEvidenceItCannotUse) {
  // Has no autofix line, unlike the shared header: the first two rows depend on its absence, and
  // the others set it in their own body.
  const kindtest::Kind plain{"id: tovrel.test.evidence\nmessage: Fix this.\nstyleRef: House\ndocs: Test rule.\n"};
  struct row {
    const char* name;
    std::string body;
    // The complete error text, compared exactly, so rewording a loader message means changing it
    // here as well.
    std::string want;
  };
  const row rows[] = {
      {"a rule that is not autofix",
       "type: regex\npattern: x\nreplacement: y\nevidence: [x]\n",
       "rule tovrel.test.evidence: evidence needs autofix (without it every fix is a suggestion)"},
      {"a rewrite entry's evidence on a rule that is not autofix",
       "type: rewrite\nrewrites:\n  - pattern: x\n    replacement: y\n    evidence: [x]\n",
       "rule tovrel.test.evidence: evidence needs autofix (without it every fix is a suggestion)"},
      {"a kind that makes no fix",
       "type: existence\nautofix: true\ntokens: [x]\nevidence: [x]\n",
       "rule tovrel.test.evidence: evidence needs a rule that fixes (regex, rewrite, substitution or "
       "consistency), not \"existence\""},
      {"a pattern that does not compile is reported as written",
       "type: regex\nautofix: true\npattern: x\nreplacement: y\nevidence: ['(x']\n",
       "rule tovrel.test.evidence: bad pattern \"(x\": error parsing regexp: missing ): \"(x\""},
      {"a list is wanted",
       "type: regex\nautofix: true\npattern: x\nreplacement: y\nevidence: {a: b}\n",
       "yaml: line 9: key \"evidence\": cannot read a mapping as a list of strings"},
  };
  for (const row& r : rows) {
    base::Result<std::unique_ptr<rules::Rule>> built = plain.build(r.body);
    // Must be an ASSERT, since the next line reads the error, which exists only when the build
    // failed. A rule that builds by mistake therefore ends the test and leaves the later rows
    // unchecked.
    ASSERT_FALSE(built.ok()) << r.name;
    EXPECT_EQ(built.error().message(), r.want) << r.name;
  }
}

}  // namespace

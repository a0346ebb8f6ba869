/*
 * Runs the substitution kind end to end, from the text of a rule to the findings it reports. Each
 * row holds only the lines that differ, and kKind supplies the shared keys, so a row's outcome
 * depends on its body alone. One table feeds sample texts to rules that build and compares the
 * printed findings; the other stops at construction and compares the error text.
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
    "id: tovrel.test.substitution\ntype: substitution\nmessage: Prefer plain words.\n"
    "styleRef: House\ndocs: Test rule.\n"};
using kindtest::Case;

// The quotation row expects one finding, not two: under autofix the quoted word at [4,11) is
// dropped entirely, not reported without its replacement.
TEST(Substitution, ReportsKeysWithTheirPreferredText) {
  // Spans are half-open. In the last row "naïve" is [5,10) in code points; bytes would give
  // [6,12), as "À" and "ï" take two bytes each.
  const std::vector<Case> cases = {
      {"autofix gives the preferred text as the fix",
       "autofix: true\nswap: {utilize: use}\n",
       {"We utilize it; reutilize not."},
       {R"(0 [3,10) Prefer plain words. (found "utilize") fix utilize=>use)"}},
      {"a capital first letter carries over to the fix",
       "autofix: true\nignorecase: true\nswap: {utilize: use}\n",
       {"Utilize it. UTILIZE it."},
       {R"(0 [0,7) Prefer plain words. (found "Utilize") fix Utilize=>Use)",
        R"(0 [12,19) Prefer plain words. (found "UTILIZE") fix UTILIZE=>Use)"}},
      {"under autofix the words of a quotation are the speaker's",
       "autofix: true\nswap: {utilize: use}\n",
       {"\u201cWe utilize it,\u201d she said. We utilize it."},
       {R"(0 [30,37) Prefer plain words. (found "utilize") fix utilize=>use)"}},
      {"without autofix: the message alone, no fix",
       "swap: {utilize: use}\n",
       {"We utilize it."},
       {R"(0 [3,10) Prefer plain words. (found "utilize"))"}},
      {"keys are checked in ascending byte order, not file order",
       "autofix: true\nswap: {zeta: z, Alpha: a, alpha: b}\n",
       {"zeta alpha Alpha"},
       {R"(0 [11,16) Prefer plain words. (found "Alpha") fix Alpha=>A)",
        R"(0 [5,10) Prefer plain words. (found "alpha") fix alpha=>b)",
        R"(0 [0,4) Prefer plain words. (found "zeta") fix zeta=>z)"}},
      {"a key that is a pattern is used as written",
       "autofix: true\nswap: {'e\\.g\\.,?': 'for example,'}\n",
       {"Tools, e.g., grep"},
       {R"(0 [7,12) Prefer plain words. (found "e.g.,") fix e.g.,=>for example,)"}},
      {"spans count code points",
       "swap: {'na\u00efve': simple}\n",
       {"\u00c0 la na\u00efve"},
       {"0 [5,10) Prefer plain words. (found \"na\u00efve\")"}},
  };
  for (const Case& c : cases) {
    // The whole list is compared in order, so a missing, extra or reordered finding fails the row.
    EXPECT_EQ(kKind.run(c.body, c.texts), c.want) << c.name;
  }
}

TEST(Substitution, ConstructionErrors) {
  // A missing swap key and an empty map both leave f.Swap empty, hence the same message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "rule tovrel.test.substitution: substitution needs a swap map"},
      {"swap: {}\n", "rule tovrel.test.substitution: substitution needs a swap map"},
      {"swap: {'(x': y}\n",
       "rule tovrel.test.substitution: bad pattern \"(x\": error parsing regexp: missing ): \"(x\""},
      // Neither "exclude" nor "group" is read by this kind.
      {"swap: {x: y}\nexclude: ['[bad']\ngroup: 7\n", ""},
  };
  for (const auto& [body, want] : cases) {
    base::Result<std::unique_ptr<rules::Rule>> r = kKind.build(body);
    // An empty string stands for a successful build; error() is read only after ok() is false.
    EXPECT_EQ(r.ok() ? std::string() : r.error().message(), want) << body;
  }
}

}  // namespace

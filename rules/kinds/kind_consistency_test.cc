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
    "id: tovrel.test.consistency\ntype: consistency\nmessage: House style.\n"
    "styleRef: House\ndocs: Test rule.\n"};
using kindtest::Case;

TEST(Consistency, ReportsEveryVariantNamingThePreferredTerm) {
  const std::vector<Case> cases = {
      {"variants are reported, the preferred term never",
       "either: [[email, e-mail, E-mail]]\n",
       {"Send email or e-mail or E-mail."},
       {R"(0 [14,20) House style. Use "email", not "e-mail".)",
        R"(0 [24,30) House style. Use "email", not "E-mail".)"}},
      {"a variant is reported even as the only form the chapter uses",
       "either: [[toward, towards]]\n",
       {"towards it", "towards them"},
       {R"(0 [0,7) House style. Use "toward", not "towards".)",
        R"(1 [0,7) House style. Use "toward", not "towards".)"}},
      {"autofix: the fix takes the found text's capital first letter",
       "autofix: true\nignorecase: true\neither: [[color, colour]]\n",
       {"Colour and COLOUR and colour."},
       {R"(0 [0,6) House style. Use "color", not "Colour". fix Colour=>Color)",
        R"(0 [11,17) House style. Use "color", not "COLOUR". fix COLOUR=>Color)",
        R"(0 [22,28) House style. Use "color", not "colour". fix colour=>color)"}},
      {"at a sentence start a capitalized word after the variant makes a name",
       "autofix: true\nignorecase: true\neither: [[gray, grey], [color, colour]]\n",
       {"Grey Gardens is a film. Grey\u2019s Anatomy too.", "Grey clouds. Colour TV. Grey I like."},
       {R"(1 [0,4) House style. Use "gray", not "Grey". fix Grey=>Gray)",
        R"(1 [24,28) House style. Use "gray", not "Grey". fix Grey=>Gray)",
        R"(1 [13,19) House style. Use "color", not "Colour". fix Colour=>Color)"}},
      {"variants in group order, then entry order; overlapping matches both stay",
       "either: [[data set, dataset], [set up, setup, data setup]]\n",
       {"a data setup and a dataset"},
       {R"(0 [19,26) House style. Use "data set", not "dataset".)",
        R"(0 [7,12) House style. Use "set up", not "setup".)",
        R"(0 [2,12) House style. Use "set up", not "data setup".)"}},
      {"word boundaries keep variants inside longer words quiet",
       "either: [[behavior, behaviour]]\n",
       {"behavioural change"},
       {}},
      {"spans count code points",
       "either: [[naive, na\u00efve]]\n",
       {"\u00e0 na\u00efve"},
       {"0 [2,7) House style. Use \"naive\", not \"na\u00efve\"."}},
      {"\\b is the ASCII boundary: after a final non-ASCII letter it needs an ASCII word character",
       "either: [[cafe, caf\u00e9]]\n",
       {"caf\u00e9 au lait"},
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kKind.run(c.body, c.texts), c.want) << c.name;
  }
}

TEST(Consistency, ConstructionErrors) {
  const std::string id = "rule tovrel.test.consistency: ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", id + "consistency needs an either list"},
      {"either: []\n", id + "consistency needs an either list"},
      {"either: [[a, b], [c]]\n",
       id + "each either group needs the preferred term and at least one variant"},
      // Groups are built in order: an earlier group's bad pattern comes
      // before a later group's size.
      {"either: [[a, '(b'], [c]]\n",
       id + "bad pattern \"(b\": error parsing regexp: missing ): \"(b\""},
  };
  for (const auto& [body, want] : cases) {
    base::Result<std::unique_ptr<rules::Rule>> r = kKind.build(body);
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_EQ(r.error().message(), want) << body;
  }
}

}  // namespace

/*
 * Builds rules from short YAML bodies, runs them over small chapters and compares the findings, or
 * the construction error, with exact strings. The shared header in kKind supplies the id, type and
 * message, so a row's body holds just the keys under test. Expected findings are compared as whole
 * vectors, so one that is extra, lost or out of order fails its row. The code-terms test assembles
 * its chapter by hand, because it has to control the paragraph tag and the protected spans.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/format.h"
#include "base/utf8.h"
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

// Mode "code-terms": a short form the chapter's code uses as a part of its
// names is the chapter's own term; without such a name it is reported.
TEST(Consistency, CodeTermsLeavesTheShortFormTheChapterCodeNamesAreBuiltOn) {
  // The long form leads each group and is thus the preferred term; the short one is the variant.
  // The rule is built once for all rows, so a result must not depend on the chapters checked
  // before it.
  const std::string body = "mode: code-terms\nignorecase: true\neither: [[configuration, config], [directory, dir]]\n";
  base::Result<std::unique_ptr<rules::Rule>> r = kKind.build(body);
  // The lambda below dereferences r, so a failed build has to end the test here.
  ASSERT_TRUE(r.ok()) << r.error().message();
  auto run = [&](const std::string& codeText, bool codeParagraph) {
    chapter::Chapter ch;
    chapter::Paragraph prose;
    prose.Pid = 1;
    prose.Tag = "P";
    prose.Editable = true;
    prose.Text = "The config file sits in the dir you chose.";
    chapter::Paragraph code;
    code.Pid = 2;
    code.Tag = codeParagraph ? "CODE" : "P";
    code.Editable = !codeParagraph;
    code.Text = codeText;
    // Outside a CODE paragraph the text counts as code through a protected span over all of it.
    // The end is a count of code points; codeText.size() would overshoot as soon as the text held
    // a non-ASCII character.
    if (!codeParagraph) code.Protected.push_back({0, int64_t(base::utf8::Count(codeText))});
    ch.Paragraphs = {prose, code};
    std::vector<std::string> got;
    // The code paragraph's own findings are the run's to drop (scope).
    for (const rules::Diagnostic& d : (*r)->Check(ch)) {
      // The span is left out of the string, since the message already tells "config" from "dir".
      if (d.Pid == 1) got.push_back(base::Sprintf("%d %s", d.Pid, d.Message));
    }
    return got;
  };
  const std::string config = R"(1 House style. Use "configuration", not "config".)";
  const std::string dir = R"(1 House style. Use "directory", not "dir".)";
  // The last field lists the short forms still reported in the prose, so a form that code names
  // are built on is the one absent. "lib_dir/foo" has the part "dir", which leaves {config};
  // "Reconfigure.cmake" has neither form as a part, which leaves both, config first.
  const std::vector<std::tuple<std::string, std::string, bool, std::vector<std::string>>> cases = {
      {"a case boundary and a dot delimit the part", "<PackageName>Config.cmake", false, {dir}},
      {"a hyphen delimits the part, in a code paragraph", "find foo-config.cmake", true, {dir}},
      {"an underscore and a slash", "lib_dir/foo", true, {config}},
      {"code that never uses the short form", "find_package(Foo REQUIRED)", true, {config, dir}},
      {"a longer word holding it is no part", "Reconfigure.cmake", false, {config, dir}},
      {"a bare word in code is no name of parts", "config", true, {config, dir}},
  };
  for (const auto& [name, codeText, codeParagraph, want] : cases) {
    EXPECT_EQ(run(codeText, codeParagraph), want) << name;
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
      {"mode: Code-terms\neither: [[a, b]]\n", id + "consistency mode must be empty or code-terms"},
  };
  for (const auto& [body, want] : cases) {
    base::Result<std::unique_ptr<rules::Rule>> r = kKind.build(body);
    // ASSERT rather than EXPECT, because the next line reads the error, which a successful build
    // does not have.
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_EQ(r.error().message(), want) << body;
  }
}

}  // namespace

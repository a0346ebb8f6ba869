// The quick reading of rule files gives the parser's tree wherever it reads
// at all, and reads every built-in file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/yaml.h"
#include "rules/internal/rulefile.h"
#include "styles/styles.h"

namespace rules {
namespace {

using base::yaml::Node;

// Kinds, styles and texts throughout, in order (positions are left out:
// they only ever reach error messages, and a quick reading has no errors).
void expectSameTree(const Node& quick, const Node& full, const std::string& where) {
  // A failed ASSERT returns from this call only, so a mismatch in one child ends the comparison of
  // that subtree while its siblings are still compared.
  ASSERT_EQ(quick.kind, full.kind) << where;
  EXPECT_EQ(quick.style, full.style) << where;
  EXPECT_EQ(quick.value, full.value) << where;
  EXPECT_EQ(quick.tag, full.tag) << where;
  // The sizes must be asserted before the loop, which runs to the full tree's count and would
  // otherwise index past the end of a shorter quick tree.
  ASSERT_EQ(quick.items.size(), full.items.size()) << where;
  // The path grows with the depth, so a failure names its node: in the row "lists" below, the
  // first token is "lists/tokens/0".
  for (size_t i = 0; i < full.items.size(); ++i) expectSameTree(quick.items[i], full.items[i], where + "/" + std::to_string(i));
  ASSERT_EQ(quick.members.size(), full.members.size()) << where;
  // Members are paired by position, so a changed key order fails. Keys are compared as whole
  // nodes, which also catches a quoted key read as a plain one.
  for (size_t i = 0; i < full.members.size(); ++i) {
    expectSameTree(quick.members[i].key, full.members[i].key, where + "/key");
    expectSameTree(quick.members[i].value, full.members[i].value, where + "/" + full.members[i].key.value);
  }
}

// A refusal is a legal answer of quickRuleYAML in general, but here it fails the test: a built-in
// file that gains, say, a tab or a trailing comment must be rewritten or the reader extended.
TEST(QuickRuleYAML, ReadsEveryBuiltInFileAsTheParserDoes) {
  const base::EmbeddedFS& fs = styles::FS();
  int files = 0;
  for (const char* folder : {"tovrel", "cmos"}) {
    std::optional<std::vector<base::EmbeddedEntry>> entries = fs.List(folder);
    ASSERT_TRUE(entries.has_value());
    for (const base::EmbeddedEntry& e : *entries) {
      // Subfolders are not descended into, and names without the ".yml" ending are passed over.
      if (e.is_dir || !e.name.ends_with(".yml")) continue;
      const std::string path = std::string(folder) + "/" + std::string(e.name);
      std::optional<std::string_view> bytes = fs.Read(path);
      ASSERT_TRUE(bytes.has_value()) << path;
      base::Result<Node> full = base::yaml::Parse(*bytes);
      ASSERT_TRUE(full.ok()) << path;
      std::optional<Node> quick = quickRuleYAML(*bytes);
      ASSERT_TRUE(quick.has_value()) << path << " is no longer read quickly";
      expectSameTree(*quick, *full, path);
      // Equal trees do not show that the two ways of loading agree, so the rule files made from
      // the same bytes are compared too.
      base::Result<ruleFile> a = parseRuleFileQuick(*bytes), b = parseRuleFile(*bytes);
      ASSERT_TRUE(a.ok() && b.ok()) << path;
      EXPECT_TRUE(*a == *b) << path;
      ++files;
    }
  }
  // Without a floor on the count, empty listings would let the test pass having compared nothing.
  // The count is over both folders together.
  EXPECT_GT(files, 100);
}

TEST(QuickRuleYAML, ShapesReadAlikeOrLeftToTheParser) {
  struct row {
    const char* name;
    std::string text;
    // False means only that the reader gives nullopt, not that the text is bad YAML: an anchor is
    // valid but still left to the parser.
    bool quick;  // read quickly at all
  };
  // The folded row shows the blank-line rule: "one" and "two" join with a space, one blank line
  // gives one break and two give two, so the value is "one two\nthree\n\nfour", with no final
  // break because of ">-". In "lists", "- e" stands at its key's own indentation, which is still
  // that key's sequence.
  const std::vector<row> rows = {
      {"plain and quoted", "id: a.b.c\nmessage: 'It''s \"x\"'\nstyleRef: \"a \\\\ b \\\"q\\\" /\"\n", true},
      {"folded", "docs: >-\n  one\n  two\n\n  three\n\n\n  four\nwhy: x\n", true},
      {"folded, clipped", "docs: >\n  one\n  two\nwhy: x\n", true},
      {"literal", "docs: |\n  one\n  two\n", true},
      {"literal, stripped", "docs: |-\n  one\n\n  two\n", true},
      {"lists", "tokens:\n  - a b\n  - 'c'\n  # note\n  - \"d\"\nexclude:\n- e\n", true},
      {"flow lists", "either:\n  - [a, 'b c', \"d\"]\n  - []\n", true},
      {"rewrites", "rewrites:\n  - pattern: '(x)'\n    replacement: y\n    group: 1\n  - pattern: z\n    replacement: w\n", true},
      {"swap", "swap:\n  such as: like\n  'e.g.': for example\n  \"i.e.\": that is\n", true},
      {"null and booleans", "autofix: true\nexemptCells: false\nwhy:\nmode: ~\n", true},
      {"comments", "# head\nid: x\n\n# middle\ntype: regex\n", true},
      {"a tab", "id:\tx\n", false},
      {"plain going on", "message: one\n  two\n", false},
      {"a trailing comment", "id: x # note\n", false},
      {"an anchor", "id: &a x\n", false},
      {"a repeated key", "id: x\nid: y\n", false},
      {"more-indented folding", "docs: >-\n  one\n    two\n", false},
      {"a kept block", "docs: |+\n  one\n\n", false},
      {"a document marker", "---\nid: x\n", false},
      {"an escape", "message: \"a\\u00e9\"\n", false},
      {"a quote over two lines", "message: 'one\n  two'\n", false},
  };
  for (const row& r : rows) {
    std::optional<Node> quick = quickRuleYAML(r.text);
    EXPECT_EQ(quick.has_value(), r.quick) << r.name;
    // Refused rows end here, since the parser need not accept them either: a repeated key is an
    // error for it to report.
    if (!quick) continue;
    base::Result<Node> full = base::yaml::Parse(r.text);
    ASSERT_TRUE(full.ok()) << r.name;
    expectSameTree(*quick, *full, r.name);
  }
}

}  // namespace
}  // namespace rules

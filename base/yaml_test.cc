/*
 * Feeds short YAML texts to Parse and to the typed readers, then compares the resulting trees,
 * values and error messages with literal expectations. The parse tests look at the tree or at the
 * message of a refusal; the decode tests build a small mapping around a scalar and read it back
 * through a getter. An Error converts to true when it holds a failure, so EXPECT_FALSE or
 * ASSERT_FALSE on a getter's result asserts success. Messages are mostly matched whole, so
 * rewording one or shifting its line number breaks a test. The tests share no state and can run in
 * any order.
 */
#include "base/yaml.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace base::yaml {
namespace {

// A failed parse is recorded without stopping the caller, which then gets a default Node, a null
// scalar. Find on that node returns nullptr, so a test that dereferences the result of Find relies
// on its text parsing.
Node MustParse(std::string_view text) {
  Result<Node> r = Parse(text);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? std::move(r).value() : Node();
}

// The text returned on success cannot equal a real message, since those start with "yaml: line",
// so an unexpected success shows up as an ordinary mismatch.
std::string ParseError(std::string_view text) {
  Result<Node> r = Parse(text);
  return r.ok() ? "(parsed)" : r.error().message();
}

TEST(YamlParse, TreeShapeStylesAndPositions) {
  Node doc = MustParse(
      "# a rule\n"
      "id: tovrel.words.such-as\n"
      "tokens:\n"
      "  - plain\n"
      "  - 'single'\n"
      "  - \"double\"\n"
      "docs: |\n"
      "  Line one.\n"
      "  Line two.\n"
      "why: >\n"
      "  folded\n"
      "  text\n"
      "swap: {a: b, c: !!str 5}\n");
  ASSERT_TRUE(doc.IsMapping());
  // ASSERT rather than EXPECT: it leaves the test on failure, before the indexing below could run
  // past the end of members.
  ASSERT_EQ(doc.members.size(), 5u);
  EXPECT_EQ(doc.members[0].key.value, "id");
  EXPECT_EQ(doc.members[4].key.value, "swap");

  const Node* tokens = doc.Find("tokens");
  ASSERT_NE(tokens, nullptr);
  ASSERT_TRUE(tokens->IsSequence());
  ASSERT_EQ(tokens->items.size(), 3u);
  EXPECT_EQ(tokens->line, 4);
  EXPECT_EQ(tokens->items[1].value, "single");
  EXPECT_EQ(tokens->items[0].style, Node::Style::kPlain);
  EXPECT_EQ(tokens->items[1].style, Node::Style::kSingleQuoted);
  EXPECT_EQ(tokens->items[2].style, Node::Style::kDoubleQuoted);
  EXPECT_EQ(tokens->items[2].line, 6);
  // Two spaces, a dash and a space fill columns 1 to 4, so the opening quote stands in column 5: a
  // quoted scalar starts at its quote, not at its text.
  EXPECT_EQ(tokens->items[2].column, 5);

  // The literal block keeps its inner line break, while the folded one below turns it into a
  // space. Both drop the indentation and keep one final newline.
  EXPECT_EQ(doc.Find("docs")->value, "Line one.\nLine two.\n");
  EXPECT_EQ(doc.Find("docs")->style, Node::Style::kLiteral);
  EXPECT_EQ(doc.Find("why")->value, "folded text\n");
  EXPECT_EQ(doc.Find("why")->style, Node::Style::kFolded);

  const Node* swap = doc.Find("swap");
  ASSERT_TRUE(swap->IsMapping());
  EXPECT_EQ(swap->Find("a")->value, "b");
  // The shorthand "!!str" is stored in its resolved form, so code comparing tags must use the long
  // name.
  EXPECT_EQ(swap->Find("c")->tag, "tag:yaml.org,2002:str");
  EXPECT_EQ(swap->Find("missing"), nullptr);
  EXPECT_EQ(tokens->Find("plain"), nullptr);  // not a mapping
}

TEST(YamlParse, QuotingKeepsOrInterpretsBackslashes) {
  // C++ unescapes these strings first: "\\b" reaches YAML as a backslash and b. The double-quoted
  // YAML scalar then turns that pair into a backspace, while the single-quoted and plain ones keep
  // both characters.
  Node doc = MustParse("single: '\\b(an)\\b'\ndouble: \"\\b\\t\"\nplain: \\d+\n");
  EXPECT_EQ(doc.Find("single")->value, "\\b(an)\\b");
  EXPECT_EQ(doc.Find("double")->value, "\b\t");
  EXPECT_EQ(doc.Find("plain")->value, "\\d+");
}

TEST(YamlParse, EmptyInputIsANullDocument) {
  // A bare "---" opens a document with no content, so it counts as empty too and not as an error.
  for (const char* text : {"", "# only a comment\n", "---\n", "\n\n"}) {
    Result<Node> r = Parse(text);
    ASSERT_TRUE(r.ok()) << text << ": " << r.error().message();
    EXPECT_TRUE(IsNull(*r)) << text;
    // Decoders read a null document as one without keys.
    std::string name = "default";
    EXPECT_FALSE(GetString(*r, "name", name));
    EXPECT_EQ(name, "default");
  }
}

TEST(YamlParse, Refusals) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"a: 1\nb: 2\na: 3\n", "yaml: line 3: mapping key \"a\" already defined at line 1"},
      {"outer:\n  - k: 1\n    j: 2\n    k: 3\n", "yaml: line 4: mapping key \"k\" already defined at line 2"},
      // Keys compare by text, however they are quoted.
      {"'1': x\n1: y\n", "yaml: line 2: mapping key \"1\" already defined at line 1"},
      {"a: 1\n---\nb: 2\n", "yaml: line 2: only one document is allowed"},
      {"a: 1\n---\n", "yaml: line 2: only one document is allowed"},
      {"a: &x 1\nb: *x\n", "yaml: line 2: aliases are not allowed"},
      {"a: \"abc\nb: 2\n", "yaml: line 3: found unexpected end of stream (while scanning a quoted scalar at line 1)"},
      {"a: 1\n\tb: 2\n",
       "yaml: line 2: found a tab character that violates indentation (while scanning a plain scalar at line 1)"},
      {"a: [1, 2\n", "yaml: line 2: did not find expected ',' or ']' (while parsing a flow sequence at line 1)"},
      {"a: 1\nb: \xff\n", "yaml: line 2: invalid leading UTF-8 octet"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.text), c.want) << c.text;

  // The same key in different mappings is fine.
  EXPECT_TRUE(Parse("a: {k: 1}\nb: {k: 2}\n").ok());
}

TEST(YamlParse, KeyLengthLimit) {
  const std::string longest(1024, 'k'), over(1025, 'k');
  EXPECT_TRUE(Parse(longest + ": 1\n").ok());
  EXPECT_TRUE(Parse("rules:\n  " + longest + ": off\n").ok());
  const std::string said = "a mapping key is longer than 1024 characters, the most a key may have";
  struct Case {
    std::string name, text, want;
  } cases[] = {
      {"top level", over + ": 1\n", "yaml: line 1: " + said},
      {"nested", "rules:\n  " + over + ": off\n", "yaml: line 2: " + said},
      {"after others", std::string("a: 1\nb:\n  c: 2\n  \"") + std::string(100000, '*') + "\": off\n", "yaml: line 4: " + said},
      {"in a sequence", "- " + over + ": 1\n", "yaml: line 1: " + said},
      {"quoted", "\"" + over + "\": 1\n", "yaml: line 1: " + said},
      {"of wide characters", std::string("\u00e9") + std::string(1024, 'k') + ": 1\n", "yaml: line 1: " + said},
  };
  // The message must name the line of the key itself, also when the key is nested, quoted or far
  // longer than the limit.
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.text), c.want) << c.name;
  // A ':' out of place on a short line is still the scanner's own word.
  EXPECT_EQ(ParseError("a: b: c\n"), "yaml: line 1: mapping values are not allowed in this context");
  // Keys of wide characters count characters, not bytes.
  std::string wide;
  // In UTF-8 this key takes 2000 bytes but has only 1000 characters, so a limit counted in bytes
  // would refuse it.
  for (int i = 0; i < 1000; ++i) wide += "\u00e9";
  EXPECT_TRUE(Parse(wide + ": 1\n").ok());
}

TEST(YamlParse, NestingDepthLimit) {
  auto flow = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(Parse(flow(kMaxDepth)).ok());
  EXPECT_EQ(ParseError(flow(kMaxDepth + 1)), "yaml: line 1: nesting deeper than 1000 levels");

  std::string block;
  for (int i = 0; i <= kMaxDepth; ++i) block += std::string(static_cast<size_t>(i), ' ') + "k:\n";
  EXPECT_EQ(ParseError(block), "yaml: line 1001: nesting deeper than 1000 levels");

  // A bomb far past the limit, unclosed: a clean error, no crash.
  EXPECT_EQ(ParseError(std::string(1000000, '[')), "yaml: line 1: nesting deeper than 1000 levels");
}

// ---------------------------------------------------------------------------
// Typed readers

TEST(YamlDecode, Booleans) {
  struct Case {
    const char* scalar;
    bool ok;
    bool want;
  } cases[] = {
      {"true", true, true},    {"false", true, false},  {"!!bool true", true, true},
      {"yes", false, false},   {"no", false, false},    {"on", false, false},
      {"off", false, false},   {"True", false, false},  {"FALSE", false, false},
      {"'true'", false, false}, {"1", false, false},    {"[true]", false, false},
  };
  for (const Case& c : cases) {
    Node doc = MustParse(std::string("x: 0\nflag: ") + c.scalar + "\n");
    // Starting from the opposite of the wanted value shows that a successful read really wrote to
    // the target.
    bool b = !c.want;
    Error e = GetBool(doc, "flag", b);
    if (c.ok) {
      EXPECT_FALSE(e) << c.scalar << ": " << e.message();
      EXPECT_EQ(b, c.want) << c.scalar;
    } else {
      EXPECT_TRUE(e) << c.scalar;
      // rfind with position 0 matches only at the start, so this is a prefix check; the rest of
      // the message varies with the scalar.
      EXPECT_EQ(e.message().rfind("yaml: line 2: key \"flag\": cannot read ", 0), 0u) << e.message();
    }
  }
  bool b = false;
  EXPECT_EQ(GetBool(MustParse("autofix: yes\n"), "autofix", b).message(),
            "yaml: line 1: key \"autofix\": cannot read \"yes\" as a boolean");
  EXPECT_EQ(GetBool(MustParse("autofix: 'true'\n"), "autofix", b).message(),
            "yaml: line 1: key \"autofix\": cannot read the quoted text \"true\" as a boolean");
}

TEST(YamlDecode, Integers) {
  struct Case {
    const char* scalar;
    bool ok;
    int64_t want;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-3", true, -3},
      {"+4", true, 4},
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"1.5", false, 0},
      {"1.0", false, 0},
      {"1e2", false, 0},
      {"0x10", false, 0},
      {"'5'", false, 0},
      {"five", false, 0},
      {"1_000", false, 0},
      {"--1", false, 0},
  };
  for (const Case& c : cases) {
    Node doc = MustParse(std::string("group: ") + c.scalar + "\n");
    // No row expects 77, so finding it afterwards proves that a refused scalar left the target
    // alone, and finding anything else that the value was written.
    int64_t n = 77;
    Error e = GetInt(doc, "group", n);
    EXPECT_EQ(!e, c.ok) << c.scalar << ": " << e.message();
    EXPECT_EQ(n, c.ok ? c.want : 77) << c.scalar;
  }
  int small = 0;
  // 2147483648 is one more than a 32-bit int holds but fits int64_t, so this reaches the range
  // check of the int overload. The message adds "out of range", which the malformed "1.5" below
  // does not get.
  EXPECT_EQ(GetInt(MustParse("\n\ngroup: 2147483648\n"), "group", small).message(),
            "yaml: line 3: key \"group\": cannot read \"2147483648\" as an integer: out of range");
  EXPECT_EQ(GetInt(MustParse("group: 1.5\n"), "group", small).message(),
            "yaml: line 1: key \"group\": cannot read \"1.5\" as an integer");
}

TEST(YamlDecode, Floats) {
  // "1e400" is beyond the largest double and must be refused, not read as infinity; infinity has
  // to be written as such.
  struct Case {
    const char* scalar;
    bool ok;
    double want;
  } cases[] = {
      {"1.5", true, 1.5},  {"2", true, 2},      {"-.5", true, -0.5}, {"5.", true, 5},
      {"1e3", true, 1000}, {"+2.5E-1", true, 0.25}, {"-.inf", true, -INFINITY},
      {"1e400", false, 0}, {"abc", false, 0},   {"'1.5'", false, 0}, {"1.2.3", false, 0},
      {"e3", false, 0},
  };
  for (const Case& c : cases) {
    Node doc = MustParse(std::string("v: ") + c.scalar + "\n");
    double d = 77;
    Error e = GetFloat(doc, "v", d);
    EXPECT_EQ(!e, c.ok) << c.scalar << ": " << e.message();
    // Exact comparison works here because the finite values in the table, such as 0.25 and -0.5,
    // have exact binary forms, and infinity equals itself.
    EXPECT_EQ(d, c.ok ? c.want : 77) << c.scalar;
  }
  double d = 0;
  // NaN compares unequal even to itself, so it cannot be a row of the table and is checked with
  // isnan.
  ASSERT_FALSE(GetFloat(MustParse("v: .nan\n"), "v", d));
  EXPECT_TRUE(std::isnan(d));
}

TEST(YamlDecode, StringsAndLists) {
  Node doc = MustParse(
      "name: 12\n"
      "quoted: ''\n"
      "tilde: ~\n"
      "block: {a: 1}\n"
      "list: [a, 'b', ~, 3]\n"
      "one: a\n"
      "nested:\n"
      "  - x\n"
      "  - [y]\n"
      "none: null\n");
  std::string s = "keep";
  ASSERT_FALSE(GetString(doc, "name", s));
  EXPECT_EQ(s, "12");  // any scalar reads as its text
  ASSERT_FALSE(GetString(doc, "quoted", s));
  EXPECT_EQ(s, "");  // quoted empty text is text, not null
  // The quoted empty text has just overwritten s, so it is set again before checking that a null
  // and an absent key both leave it alone.
  s = "keep";
  ASSERT_FALSE(GetString(doc, "tilde", s));
  ASSERT_FALSE(GetString(doc, "missing", s));
  EXPECT_EQ(s, "keep");
  EXPECT_EQ(GetString(doc, "block", s).message(), "yaml: line 4: key \"block\": cannot read a mapping as a string");

  std::vector<std::string> list = {"old"};
  ASSERT_FALSE(GetStringList(doc, "missing", list));
  EXPECT_EQ(list, std::vector<std::string>{"old"});
  // The old item is replaced, not appended to, and the null item keeps its place as an empty
  // string, so positions still match the document.
  ASSERT_FALSE(GetStringList(doc, "list", list));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "", "3"}));
  EXPECT_EQ(GetStringList(doc, "one", list).message(),
            "yaml: line 6: key \"one\": cannot read \"a\" as a list of strings");
  EXPECT_EQ(GetStringList(doc, "nested", list).message(),
            "yaml: line 9: key \"nested\": cannot read a sequence as a string");
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "", "3"}));  // unchanged on error
  // Here null and absent differ: an absent key left the old list in place above, while an explicit
  // null empties it.
  ASSERT_FALSE(GetStringList(doc, "none", list));
  EXPECT_TRUE(list.empty());

  // Getters need a mapping.
  EXPECT_EQ(GetString(MustParse("- a\n"), "name", s).message(), "yaml: line 1: cannot read a sequence as a mapping");
  // The node-level readers name the line without a key.
  EXPECT_EQ(AsString(*doc.Find("block"), s).message(), "yaml: line 4: cannot read a mapping as a string");
}

TEST(YamlDecode, NullForms) {
  // Plain spellings must match exactly, so "nULL" is text. A tag outranks the spelling both ways:
  // "!!null x" is null although its text is x, and "!!str null" is not.
  struct Case {
    const char* scalar;
    bool null;
  } cases[] = {
      {"", true},          {"~", true},          {"null", true},        {"Null", true},
      {"NULL", true},      {"!!null x", true},   {"nULL", false},       {"''", false},
      {"'null'", false},   {"!!str null", false}, {"none", false},
  };
  for (const Case& c : cases) {
    Node doc = MustParse(std::string("v: ") + c.scalar + "\n");
    EXPECT_EQ(IsNull(*doc.Find("v")), c.null) << c.scalar;
  }
}

}  // namespace
}  // namespace base::yaml

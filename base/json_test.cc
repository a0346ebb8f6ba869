/*
 * Pins down the exact text the JSON writer produces and what the reader accepts, refuses and
 * decodes. Writer cases build a Value tree, turn it into text through MustEncode and compare that
 * with a literal, so a change in layout, escaping or number form shows up as a failed string
 * comparison. Reader cases go through Parse, or through MustParse where a decoding helper such as
 * GetInt or Find is the real subject. Error wording is compared as well, so rewording a message
 * means changing the expected strings here. The tests share no state and can run in any order.
 */
#include "base/json.h"
#include "base/jsonparse.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace base::json {
namespace {

// Records a failure without stopping the test, then returns an empty string, so a failed Result is
// not dereferenced. Encoded text ends in a newline, so the empty string cannot match an expected
// output by accident.
std::string MustEncode(const Value& v, EncodeOptions o = {}) {
  Result<std::string> r = Encode(v, o);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : std::string();
}

// ---------------------------------------------------------------------------
// Writing

TEST(JsonEncode, Reals) {
  // The rows sit on both sides of the switches in notation: 1e-6 is still written out as 0.000001
  // while 1e-7 takes an exponent, and 1e20 is written with its zeros while 1e21 becomes 1e+21.
  // Negative zero keeps its sign, and the last two rows are the largest finite double and the
  // smallest positive one.
  struct Case {
    double in;
    const char* want;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {100, "100"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {12345.678, "12345.678"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {-1.5e-7, "-1.5e-7"},
      {1e-10, "1e-10"},
      {123456789, "123456789"},
      {1e20, "100000000000000000000"},
      {9223372036854775808.0, "9223372036854776000"},  // shortest digits, then zeros
      {123456789012345678.0, "123456789012345680"},
      {1e21, "1e+21"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
  };
  for (const Case& c : cases) {
    // The expected strings leave out the final newline that Encode adds, so it is appended here.
    EXPECT_EQ(MustEncode(Value(c.in)), std::string(c.want) + "\n") << c.want;
  }
}

TEST(JsonEncode, NonFiniteRealsAreErrors) {
  struct Case {
    double in;
    const char* want;
  } cases[] = {
      {std::nan(""), "json: unsupported value: NaN"},
      {std::numeric_limits<double>::infinity(), "json: unsupported value: +Inf"},
      {-std::numeric_limits<double>::infinity(), "json: unsupported value: -Inf"},
  };
  for (const Case& c : cases) {
    // Deep inside a tree, so the error has to travel out of the walk.
    Value v = Value::Object().Set("a", Value::Array().Append(1).Append(c.in));
    Result<std::string> r = Encode(v);
    // This has to be an ASSERT, because the next line reads the error, which a successful Result
    // does not have.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.want);
  }
}

// The two extremes do not fit one 64-bit type, which is why Value keeps signed and unsigned
// integers apart: read as signed, 18446744073709551615 would come out as -1.
TEST(JsonEncode, Integers) {
  Value v = Value::Array()
                .Append(std::numeric_limits<int64_t>::min())
                .Append(std::numeric_limits<uint64_t>::max())
                .Append(-7)
                .Append(size_t{3});
  EXPECT_EQ(MustEncode(v), "[\n  -9223372036854775808,\n  18446744073709551615,\n  -7,\n  3\n]\n");
}

TEST(JsonEncode, StringEscapes) {
  struct Case {
    // A std::string rather than a pointer, because one input holds a NUL byte. That row gives its
    // length of 4 explicitly, since construction from the bare literal would stop at the NUL and
    // lose it.
    std::string in;
    bool escape_html;
    const char* want;
  } cases[] = {
      {"plain", false, R"("plain")"},
      {"say \"hi\"", false, R"("say \"hi\"")"},
      {"a\\b", false, R"("a\\b")"},
      {"line\nfeed\r\ttab", false, R"("line\nfeed\r\ttab")"},
      {"\b\f", false, R"("\u0008\u000c")"},
      {std::string("nul\0", 4), false, R"("nul\u0000")"},
      {"\x1b[0m\x1f", false, R"("\u001b[0m\u001f")"},
      {"\x7f", false, "\"\x7f\""},
      {"\u2028 and \u2029", false, R"("\u2028 and \u2029")"},
      {"<a & b>", false, R"("<a & b>")"},
      {"<a & b>", true, R"("\u003ca \u0026 b\u003e")"},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", false, "\"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80\""},
      {"bad\xff" "byte", false, R"("bad\ufffdbyte")"},
      {"cut\xe2\x80", false, R"("cut\ufffd\ufffd")"},
      {"\xef\xbf\xbd", false, "\"\xef\xbf\xbd\""},  // a real U+FFFD stays as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MustEncode(Value(c.in), {.escape_html = c.escape_html}), std::string(c.want) + "\n") << c.want;
  }
}

TEST(JsonEncode, KeysAreEscapedToo) {
  Value v = Value::Object().Set("a<\"b\">", 1);
  EXPECT_EQ(MustEncode(v, {.escape_html = true}), "{\n  \"a\\u003c\\\"b\\\"\\u003e\": 1\n}\n");
}

TEST(JsonEncode, NestingLayout) {
  Value v = Value::Object()
                .Set("schema", "tovrel-zoror/edits@1")
                .Set("edits", Value::Array())
                .Set("meta", Value::Object())
                .Set("list", Value::Array().Append(1).Append(Value::Array().Append("x")).Append(Value::Object()))
                .Set("span", Value::Array().Append(3).Append(9))
                .Set("nested", Value::Object().Set("ok", true).Set("none", nullptr))
                .Set("r", 2.5);
  // Empty containers stay on one line wherever they stand, as a member or as an array element,
  // while a container with a single element is still spread over lines.
  EXPECT_EQ(MustEncode(v),
            "{\n"
            "  \"schema\": \"tovrel-zoror/edits@1\",\n"
            "  \"edits\": [],\n"
            "  \"meta\": {},\n"
            "  \"list\": [\n"
            "    1,\n"
            "    [\n"
            "      \"x\"\n"
            "    ],\n"
            "    {}\n"
            "  ],\n"
            "  \"span\": [\n"
            "    3,\n"
            "    9\n"
            "  ],\n"
            "  \"nested\": {\n"
            "    \"ok\": true,\n"
            "    \"none\": null\n"
            "  },\n"
            "  \"r\": 2.5\n"
            "}\n");
  // A document need not be an object or array: a bare null, like an empty container, is one line
  // plus the final newline.
  EXPECT_EQ(MustEncode(Value()), "null\n");
  EXPECT_EQ(MustEncode(Value::Array()), "[]\n");
  EXPECT_EQ(MustEncode(Value::Object()), "{}\n");
}

// Written piece by piece from two levels in, a value is the encoded tree
// with every line after the first indented four more spaces, ready to
// stand inside an array inside an object.
TEST(JsonStream, PiecesSpliceAtTheirDepth) {
  std::string out;
  // Depth 2 stands for four spaces already in front of the piece. The opening brace gets no
  // indent, as the enclosing text has placed it; members sit at level three, six spaces in, and
  // the closing brace four spaces in.
  Stream w(out, 2);
  w.BeginObject();
  w.Key("pid");
  w.Int(-3);
  w.Key("span");
  w.BeginArray();
  w.Uint(4);
  w.Real(0.5);
  w.EndArray();
  w.Key("empty");
  // Begin and End with nothing between them must give {} on one line, as the tree does for an
  // empty object.
  w.BeginObject();
  w.EndObject();
  w.Key("say");
  w.String("\"<\u2028>\"");
  w.Key("ok");
  w.Bool(false);
  w.Key("none");
  w.Null();
  w.EndObject();
  const Value v = Value::Object()
                      .Set("pid", -3)
                      .Set("span", Value::Array().Append(4u).Append(0.5))
                      .Set("empty", Value::Object())
                      .Set("say", "\"<\u2028>\"")
                      .Set("ok", false)
                      .Set("none", nullptr);
  std::string want;
  // Builds the expected piece from the tree's text by putting four spaces after each newline, so a
  // member indented by two in the document ends up indented by six.
  for (char c : MustEncode(v)) want += c == '\n' ? std::string("\n    ") : std::string(1, c);
  // Stream writes no final newline but Encode does. After the loop that newline is five
  // characters, itself plus four spaces, and they are cut off.
  want.resize(want.size() - 5);  // the final newline and its indent
  EXPECT_EQ(out, want);
}

// Of the thirteen calls in the chain, seven add nothing and the last one overwrites, leaving five
// members. The pid member is set to 4 first and to 5 last, and must still come first in the text.
TEST(JsonEncode, OptionalKeysAndOrder) {
  Value v = Value::Object();
  v.Set("pid", 4)
      .Set("find", "")                         // always written, even empty
      .SetIfNonZero("occurrence", 0)
      .SetIfNonZero("weight", 0.0)
      .SetIfNonZero("count", 2)
      .SetIfNotEmpty("note", "")
      .SetIfNotEmpty("rule", "cmos.mech.x")
      .SetIfNotEmpty("items", Value::Array())
      .SetIfNotEmpty("extra", Value::Object())
      .SetIfNotEmpty("absent", Value())
      .SetIfTrue("header", false)
      .SetIfTrue("editable", true)
      .Set("pid", 5);  // an existing key keeps its place
  EXPECT_EQ(MustEncode(v),
            "{\n"
            "  \"pid\": 5,\n"
            "  \"find\": \"\",\n"
            "  \"count\": 2,\n"
            "  \"rule\": \"cmos.mech.x\",\n"
            "  \"editable\": true\n"
            "}\n");
}

TEST(JsonEncode, FromContainers) {
  // The keys are given out of order on purpose. std::map sorts strings by character code, so "Mid"
  // comes before "alpha" because capital letters precede small ones.
  std::map<std::string, int> counts = {{"zeta", 1}, {"alpha", 2}, {"Mid", 3}};
  std::vector<std::pair<int, int>> spans = {{0, 4}, {7, 9}};
  Value v = Value::Object()
                .Set("counts", Value::ObjectFrom(counts))
                .Set("names", Value::ArrayFrom(std::vector<std::string>{"a", "b"}))
                .Set("spans", Value::ArrayFrom(spans, [](const std::pair<int, int>& s) {
                       // A pair cannot be made into a Value directly, so the two-argument form is
                       // needed. Append returns a reference into the temporary array, but a lambda
                       // without a declared return type returns by value, so the result is copied
                       // out before the temporary dies. Declaring a reference return type here
                       // would leave it dangling.
                       return Value::Array().Append(s.first).Append(s.second);
                     }))
                .Set("doubled", Value::ObjectFrom(counts, [](int n) { return n * 2; }));
  Result<std::string> r = Encode(v);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r,
            "{\n"
            "  \"counts\": {\n"
            "    \"Mid\": 3,\n"
            "    \"alpha\": 2,\n"
            "    \"zeta\": 1\n"
            "  },\n"
            "  \"names\": [\n"
            "    \"a\",\n"
            "    \"b\"\n"
            "  ],\n"
            "  \"spans\": [\n"
            "    [\n"
            "      0,\n"
            "      4\n"
            "    ],\n"
            "    [\n"
            "      7,\n"
            "      9\n"
            "    ]\n"
            "  ],\n"
            "  \"doubled\": {\n"
            "    \"Mid\": 6,\n"
            "    \"alpha\": 4,\n"
            "    \"zeta\": 2\n"
            "  }\n"
            "}\n");
}

TEST(JsonEncode, DeepTreeNeitherOverflowsNorRecurses) {
  // Indentation makes the text quadratic in the depth, so the encoded tree
  // is kept moderate; the one that is only destroyed is deep enough to
  // overflow any stack if freeing it recursed.
  auto nest = [](int depth) {
    // Starts from null and wraps it in one more array per turn, so a depth of 2 gives [[null]].
    Value v;
    for (int i = 0; i < depth; ++i) {
      Value outer = Value::Array();
      // Moving matters here: copying a Value recurses, so a copy per level would overflow the
      // stack at great depth and take quadratic time.
      outer.Append(std::move(v));
      v = std::move(outer);
    }
    return v;
  };
  constexpr size_t kDepth = 3000;
  Result<std::string> r = Encode(nest(kDepth));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->substr(0, 6), "[\n  [\n");
  // An array at level i has an opening and a closing line of 2i + 2 characters each, and the null
  // line has 2 * kDepth + 5. Summed, that is 2 * kDepth^2 + 4 * kDepth + 5. With a depth of 1 the
  // text is "[\n  null\n]\n", 11 characters, and the formula gives 2 + 4 + 5.
  EXPECT_EQ(r->size(), 2 * kDepth * kDepth + 4 * kDepth + 5);  // brackets, indents, "null", newlines
  { Value deep = nest(1000000); }
}

// ---------------------------------------------------------------------------
// Parsing

TEST(JsonParse, RefusesBadJsonWithOffset) {
  // Offsets count from 0, lines and columns from 1: in "[1,]" the unexpected bracket is at offset
  // 3 and column 4. Just the start of the message is fixed, so the explanation after it may vary,
  // and two rows leave the offset open too.
  struct Case {
    const char* in;
    const char* want_prefix;
  } cases[] = {
      {"", "invalid JSON at offset 0 (line 1, column 1): "},
      {"[1,]", "invalid JSON at offset 3 (line 1, column 4): "},
      {"{\"a\" 1}", "invalid JSON at offset 5 "},
      {"tru", "invalid JSON at offset "},
      {"{} x", "invalid JSON at offset 3 "},  // trailing garbage
      {"1 2", "invalid JSON at offset 2 "},
      {"[1] ]", "invalid JSON at offset 4 "},
      {"\"open", "invalid JSON at offset "},
  };
  for (const Case& c : cases) {
    Result<Json> r = Parse(c.in);
    ASSERT_FALSE(r.ok()) << c.in;
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a starts-with test.
    EXPECT_EQ(r.error().message().rfind(c.want_prefix, 0), 0u) << c.in << " -> " << r.error().message();
    // The parser library's own exception label must not show through in the message.
    EXPECT_EQ(r.error().message().find("json.exception"), std::string::npos) << r.error().message();
  }
}

TEST(JsonParse, AcceptsWhiteSpaceAroundTheValue) {
  Result<Json> r = Parse(" \n{\"a\": [1, 2.5, \"x\", null, true]}\r\n\t ");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ((*r)["a"].size(), 5u);
}

TEST(JsonParse, NestingDepthLimit) {
  // A depth of 3 gives [[[]]].
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The limit is inclusive: exactly kMaxDepth levels are accepted, and one more is refused.
  Result<Json> ok = Parse(nested(kMaxDepth));
  EXPECT_TRUE(ok.ok()) << ok.error().message();

  Result<Json> deep = Parse(nested(kMaxDepth + 1));
  ASSERT_FALSE(deep.ok());
  // Offset 10000 is the opening bracket number 10001, the first one too deep, counting from 0. The
  // number is written out, so changing kMaxDepth means changing this string.
  EXPECT_EQ(deep.error().message(), "invalid JSON at offset 10000: nesting deeper than 10000 levels");

  // Unclosed, mixed and huge: still a clean error.
  std::string bomb;
  // Even turns open an array and odd turns an object with a key, half a million levels with
  // nothing closed.
  for (int i = 0; i < 500000; ++i) bomb += i % 2 ? "{\"k\":" : "[";
  EXPECT_FALSE(Parse(bomb).ok());

  // Brackets inside strings are text, not nesting.
  Result<Json> text = Parse("\"" + std::string(20000, '[') + "\\\"{\"");
  ASSERT_TRUE(text.ok()) << text.error().message();
  // The 20000 brackets plus the escaped quote and the brace after it. The quote checks that an
  // escaped one does not end the string for the depth count, which would take the brace for
  // nesting.
  EXPECT_EQ(text->get<std::string>().size(), 20002u);
}

TEST(JsonParse, IllFormedBytesBecomeReplacementCharacters) {
  Result<Json> r = Parse("{\"text\": \"a\xff" "b\xe2\x80\"}");
  ASSERT_TRUE(r.ok()) << r.error().message();
  std::string text;
  // The helpers return an Error that tests true when something went wrong, so ASSERT_FALSE here
  // means the read succeeded.
  ASSERT_FALSE(GetString(*r, "text", text));
  // The lone ff gives one U+FFFD and the unfinished e2 80 gives two, one per byte. The quote right
  // after them still ends the string.
  EXPECT_EQ(text, "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(JsonParse, RefusesNumbersBeyondDouble) {
  Result<Json> r = Parse("[1e400]");
  ASSERT_FALSE(r.ok());
  // The offset is that of the number's last digit, not its first: the number in "[1e400]" runs
  // from offset 1 to 5.
  EXPECT_EQ(r.error().message(), "invalid JSON at offset 5: number overflow parsing '1e400'");
}

// ---------------------------------------------------------------------------
// Decoding helpers

Json MustParse(std::string_view s) {
  // Like MustEncode, reports a failure and carries on, here with a null Json.
  Result<Json> r = Parse(s);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? std::move(r).value() : Json();
}

TEST(JsonDecode, KeysMatchWithoutCaseAndTheLastWins) {
  struct Case {
    const char* in;
    int64_t want;
  } cases[] = {
      {R"({"pid": 1})", 1},
      {R"({"PID": 1})", 1},
      {R"({"Pid": 1, "other": 9})", 1},
      {R"({"pid": 1, "PID": 2})", 2},
      {R"({"PID": 1, "pid": 2, "PID": 3})", 3},  // repeated exact key keeps its own place
      {R"({"pid": 1, "pid": 2})", 2},
      {R"({"pid": 5, "pid": null})", 5},           // a later null changes nothing
      {R"({"unknown": 1})", -1},
      {R"({"pid": null})", -1},
      {R"({"p_id": 4, "pi": 5})", -1},
  };
  for (const Case& c : cases) {
    Json j = MustParse(c.in);
    // No row has -1 as a value in its input, so a result of -1 shows that the target was left
    // alone. An unknown key or a null is not an error, hence the check that e is empty for every
    // row.
    int64_t pid = -1;
    Error e = GetInt(j, "pid", pid);
    EXPECT_FALSE(e) << c.in << ": " << e.message();
    EXPECT_EQ(pid, c.want) << c.in;
  }
  // Neither key is spelled as asked, so both match without regard to case and the later one, "b",
  // is found.
  Json j = MustParse(R"({"Find": "a", "FIND": "b", "x": 1})");
  const Json* f = Find(j, "find");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->get<std::string>(), "b");
  EXPECT_EQ(Find(j, "missing"), nullptr);
  // Looking up a key in something that is not an object gives nullptr rather than an error.
  EXPECT_EQ(Find(MustParse("[1]"), "find"), nullptr);
}

TEST(JsonDecode, Integers) {
  struct Case {
    const char* in;
    bool ok;
    int64_t want;
    const char* error;
  } cases[] = {
      {"0", true, 0, ""},
      {"-0", true, 0, ""},
      {"42", true, 42, ""},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min(), ""},
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max(), ""},
      {"1.5", false, 0, "field \"n\": cannot read a number with a fraction or an exponent as an integer"},
      {"1.0", false, 0, "field \"n\": cannot read a number with a fraction or an exponent as an integer"},
      {"1e2", false, 0, "field \"n\": cannot read a number with a fraction or an exponent as an integer"},
      {"9223372036854775808", false, 0,
       "field \"n\": cannot read the number 9223372036854775808 as an integer: out of range"},
      {"-9223372036854775809", false, 0,
       "field \"n\": cannot read the number -9223372036854776000 as an integer: out of range"},
      {"100000000000000000000", false, 0,
       "field \"n\": cannot read the number 100000000000000000000 as an integer: out of range"},
      {"\"3\"", false, 0, "field \"n\": cannot read a string as an integer"},
      {"true", false, 0, "field \"n\": cannot read a boolean as an integer"},
      {"[3]", false, 0, "field \"n\": cannot read an array as an integer"},
  };
  // What counts is how the number is written: 1.0 and 1e2 are refused although their values are
  // whole. Out of range, 9223372036854775808 still fits an unsigned 64-bit integer and is quoted
  // exactly, while -9223372036854775809 fits no 64-bit type and is quoted as the nearest double,
  // in shortest digits.
  for (const Case& c : cases) {
    Json j = MustParse(std::string("{\"n\": ") + c.in + "}");
    // The starting value 77 is expected by no row, so a read that reported success without storing
    // anything would be caught.
    int64_t n = 77;
    Error e = GetInt(j, "n", n);
    if (c.ok) {
      EXPECT_FALSE(e) << c.in << ": " << e.message();
      EXPECT_EQ(n, c.want) << c.in;
    } else {
      EXPECT_EQ(e.message(), c.error) << c.in;
    }
  }

  // The narrower target has its own range.
  int small = 0;
  EXPECT_EQ(GetInt(MustParse(R"({"n": 2147483648})"), "n", small).message(),
            "field \"n\": cannot read the number 2147483648 as an integer: out of range");
  EXPECT_EQ(GetInt(MustParse(R"({"n": -2147483649})"), "n", small).message(),
            "field \"n\": cannot read the number -2147483649 as an integer: out of range");
  // The lowest int is still in range; the line before it goes one further and is refused.
  EXPECT_FALSE(GetInt(MustParse(R"({"n": -2147483648})"), "n", small));
  EXPECT_EQ(small, std::numeric_limits<int>::min());
}

TEST(JsonDecode, WrongTypesNameTheField) {
  Json j = MustParse(R"({"text": 3, "flag": "yes", "score": "high", "items": ["a", 2], "tags": "a"})");
  std::string s;
  bool b = false;
  double d = 0;
  std::vector<std::string> list;
  EXPECT_EQ(GetString(j, "text", s).message(), "field \"text\": cannot read a number as a string");
  EXPECT_EQ(GetBool(j, "flag", b).message(), "field \"flag\": cannot read a string as a boolean");
  EXPECT_EQ(GetDouble(j, "score", d).message(), "field \"score\": cannot read a string as a number");
  // List elements are counted from 1 in messages, so the 2 in ["a", 2] is element 2 because it
  // stands second, not because of its value.
  EXPECT_EQ(GetStringList(j, "items", list).message(),
            "field \"items\": element 2: cannot read a number as a string");
  EXPECT_EQ(GetStringList(j, "tags", list).message(), "field \"tags\": cannot read a string as a list of strings");
  // When the document itself is not an object, the message names no field.
  EXPECT_EQ(GetString(MustParse("[1]"), "text", s).message(), "cannot read an array as an object");
}

TEST(JsonDecode, AbsentAndNullLeaveFieldsAlone) {
  Json j = MustParse(R"({"s": null, "b": null, "d": null, "l": null, "nl": ["x", null]})");
  std::string s = "keep";
  bool b = true;
  double d = 2.5;
  int i = 9;
  std::vector<std::string> list = {"old"};
  // One null member serves all four getters, since null is accepted whatever type is asked for.
  for (const char* key : {"s", "missing"}) {
    EXPECT_FALSE(GetString(j, key, s));
    EXPECT_FALSE(GetBool(j, key, b));
    EXPECT_FALSE(GetDouble(j, key, d));
    EXPECT_FALSE(GetInt(j, key, i));
  }
  EXPECT_EQ(s, "keep");
  EXPECT_TRUE(b);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(i, 9);
  // For lists, absent and null differ: a missing key keeps the old contents, while the null list
  // below empties them.
  EXPECT_FALSE(GetStringList(j, "missing", list));
  EXPECT_EQ(list, std::vector<std::string>{"old"});
  // A null list is no list; a null item is an empty string.
  EXPECT_FALSE(GetStringList(j, "l", list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(GetStringList(j, "nl", list));
  // The null item becomes "" instead of being dropped, so the other items keep their positions.
  EXPECT_EQ(list, (std::vector<std::string>{"x", ""}));
  // A null object has no members.
  EXPECT_FALSE(GetString(Json(nullptr), "s", s));
}

TEST(JsonDecode, ValuesOfEachType) {
  Json j = MustParse(R"({"s": "caf\u00e9", "b": false, "d": 1e-3, "i": 7, "l": ["p", "q"]})");
  std::string s;
  // Starts as the opposite of the expected value, so that a read which stores nothing fails the
  // check below.
  bool b = true;
  double d = 0, di = 0;
  std::vector<std::string> l;
  ASSERT_FALSE(GetString(j, "s", s));
  ASSERT_FALSE(GetBool(j, "b", b));
  ASSERT_FALSE(GetDouble(j, "d", d));
  ASSERT_FALSE(GetDouble(j, "i", di));  // an integer is a number too
  ASSERT_FALSE(GetStringList(j, "l", l));
  EXPECT_EQ(s, "caf\xc3\xa9");
  EXPECT_FALSE(b);
  EXPECT_EQ(d, 1e-3);
  EXPECT_EQ(di, 7);
  EXPECT_EQ(l, (std::vector<std::string>{"p", "q"}));
}

}  // namespace
}  // namespace base::json

/*
 * Checks the reader, the writer and the small helpers of edit lists by feeding them literal JSON
 * and hand-built records. The reading cases go through LoadEditList and compare either the parsed
 * lists or the exact refusal text, so a change of wording there breaks a test. Records that lack a
 * key, and keys that match no field, do not fail the load; they are looked for in the list's
 * Incomplete and UnknownKeys. The writing cases pass ToJSON's value through the encoder and
 * compare text, and one case joins both halves by reading back what was written.
 */
#include "chapter/editlist.h"

#include <string>

#include <gtest/gtest.h>

// The cases name only the fields that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace chapter {
namespace {

// Start of the refusals that concern the form of the whole input. Refusals of a single bad value
// start with their line and column instead and do not carry it.
constexpr std::string_view kRefused = "edits must be {\"edits\": [...]} or a JSON array of edits: ";

// Encodes a value, or records a failure and returns an empty string, so the caller's own
// comparison goes on. It uses EXPECT_TRUE because gtest's ASSERT macros return without a value and
// so compile only in functions returning void.
std::string MustEncode(const base::json::Value& v) {
  base::Result<std::string> r = base::json::Encode(v);
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : std::string();
}

TEST(LoadEditList, BareArrayIsTheEdits) {
  // The second record mixes capitals in its keys and carries a key that names no field, holding an
  // array; neither may stop the load or disturb the fields around it.
  base::Result<EditList> list = LoadEditList(R"([
    {"pid": 3, "find": "teh", "replace": "the"},
    {"PID": 4, "Find": "a", "replace": "", "occurrence": 2, "intent": "delete", "unknown": [1]}
  ])");
  ASSERT_TRUE(list.ok()) << list.error().message();
  EXPECT_EQ(list->Schema, "");
  // The size is asserted, not merely expected, since the next lines index the vector.
  ASSERT_EQ(list->Edits.size(), 2u);
  EXPECT_EQ(list->Edits[0], (Edit{.Pid = 3, .Find = "teh", .Replace = "the"}));
  // Replace is not named because its expected value is the default empty string. The input spells
  // out "replace": "", which counts as present, so the record stays in Edits.
  EXPECT_EQ(list->Edits[1], (Edit{.Pid = 4, .Find = "a", .Occurrence = 2, .Intent = "delete"}));
  EXPECT_TRUE(list->Comments.empty());
}

TEST(LoadEditList, ObjectKeepsEveryList) {
  base::Result<EditList> list = LoadEditList(R"({
    "schema": "anything at all",
    "edits": [],
    "comments": [{"pid": 1, "find": "x", "occurrence": 1, "text": "why?"}],
    "formats": [{"pid": 2, "find": "y", "remove": "bold", "rule": "r", "note": "n"}],
    "styles": [{"pid": 0, "style": "H - 1"}],
    "splits": [{"pid": 5, "items": ["one", null, "three"], "style": "L - Bullets"}]
  })");
  ASSERT_TRUE(list.ok()) << list.error().message();
  EXPECT_EQ(list->Schema, "anything at all");
  EXPECT_TRUE(list->Edits.empty());
  // These initialisers are positional and follow the structs' field order: here Pid, Find,
  // Occurrence, Text. Reordering a struct's fields would change what these rows mean.
  EXPECT_EQ(list->Comments, (std::vector<Comment>{{1, "x", 1, "why?"}}));
  EXPECT_EQ(list->Formats, (std::vector<Format>{{2, "y", 0, "bold", "", "r", "n"}}));
  // Pid 0 is an ordinary paragraph number when it is written out, so the record is kept.
  EXPECT_EQ(list->Styles, (std::vector<StyleOverride>{{0, "H - 1", ""}}));
  // A null inside "items" becomes an empty string and keeps its place, so three inputs give three
  // items. A null for the whole "items" key is another matter: it counts as a missing key.
  EXPECT_EQ(list->Splits, (std::vector<Split>{{5, {"one", "", "three"}, "L - Bullets", ""}}));
}

// One of the three deciding lists is enough, in any capitals and even when empty. The styles
// record that is refused on its own is accepted once "Edits": [] stands beside it.
TEST(LoadEditList, WhichObjectsAreEditLists) {
  struct Case {
    std::string in;
    bool ok;
  } cases[] = {
      {R"({"edits": []})", true},
      {R"({"comments": [{"pid": 1, "find": "x", "text": "t"}]})", true},
      {R"({"formats": []})", true},
      {R"({"Edits": [], "styles": [{"pid": 1, "style": "x"}]})", true},
      {R"({"schema": "tovrel-zoror/edits@1", "edits": []})", true},
      {R"({})", false},
      {R"({"edits": null})", false},
      {R"({"styles": [{"pid": 1, "style": "x"}]})", false},
      {R"({"splits": [{"pid": 1, "items": ["a"]}]})", false},
      {R"({"edits": [], "EDITS": null})", false},  // the last of repeated keys decides
  };
  for (const Case& c : cases) {
    base::Result<EditList> list = LoadEditList(c.in);
    EXPECT_EQ(list.ok(), c.ok) << c.in << ": " << list.error().message();
  }
}

// Each failure names what is wrong: a list of the wrong form by its form;
// a bad value by its place (line and column), its record and key, and
// what it must be, so its author finds it without reading the form first.
TEST(LoadEditList, Refusals) {
  // Copied into a std::string because a string_view cannot be joined to a literal with +.
  const std::string refused(kRefused);
  struct Case {
    std::string name;
    std::string in;
    // The whole message, compared exactly. Columns count from 1 and point at the value, not its
    // key: in {"edits": [{"pid": "3" the record's brace is column 12, "pid" starts at 13 and the
    // string "3" at 20, hence "column 20".
    std::string want;
  } cases[] = {
      {"a string", R"("edits")", refused + "cannot read a string as an object or an array"},
      {"null", "null", refused + "cannot read null as an object or an array"},
      {"object without lists", R"({"styles": []})", refused + R"(the object holds no "edits", "comments" or "formats")"},
      {"object with a string pid", R"({"edits": [{"pid": "3", "find": "a", "replace": "b"}]})",
       R"(line 1, column 20: edit 1: "pid" is a string; it must be an integer)"},
      {"object with edits an object", R"({"edits": {"pid": 1}})",
       R"(line 1, column 11: "edits" is an object; it must be an array)"},
      {"object with a bad comment", R"({"comments": [{"pid": 1, "text": 5}]})",
       R"(line 1, column 34: comment 1: "text" is a number; it must be a string)"},
      {"object with a bad format", R"({"edits": [], "formats": [{"pid": 1.5}]})",
       R"(line 1, column 35: format 1: "pid" is a number with a fraction or an exponent; it must be an integer)"},
      {"object with a bad style", R"({"edits": [], "styles": [{"style": true}]})",
       R"(line 1, column 36: style override 1: "style" is a boolean; it must be a string)"},
      {"object with bad split items", R"({"edits": [], "splits": [{"pid": 1, "items": "a"}]})",
       R"(line 1, column 46: split 1: "items" is a string; it must be a list of strings)"},
      {"object with a bad schema", R"({"schema": 1, "edits": []})",
       R"(line 1, column 12: "schema" is a number; it must be a string)"},
      {"array with a string pid", R"([{"pid": 1}, {"pid": "2"}])",
       R"(line 1, column 22: edit 2: "pid" is a string; it must be an integer)"},
      {"array of strings", R"(["a"])", "line 1, column 2: edit 1 is a string; it must be an object"},
      {"array with a bad occurrence", R"([{"pid": 1, "occurrence": "2"}])",
       R"(line 1, column 27: edit 1: "occurrence" is a string; it must be an integer)"},
      // The place is found by line, the key by any case, the last of
      // repeated keys counting, as the reader takes them.
      {"on a later line", "{\n  \"edits\": [\n    {\"pid\": 1, \"PID\": \"x\"}\n  ]\n}",
       R"(line 3, column 23: edit 1: "pid" is a string; it must be an integer)"},
      // A number beyond 64 bits is shown as its author wrote it.
      {"array with a pid beyond 64 bits", R"([{"pid": 100000000000000000000000, "find": "a"}])",
       R"(line 1, column 10: edit 1: "pid" is the number 100000000000000000000000, out of range for an integer)"},
      {"object with a pid beyond 64 bits in exponent form", R"({"comments": [{"pid": -1E23, "text": "1e23"}]})",
       R"(line 1, column 23: comment 1: "pid" is the number -1E23, out of range for an integer)"},
      {"pid beyond 64 bits after a string holding digits",
       R"([{"find": "100000000000000000000000", "pid": 100000000000000000000000.0}])",
       R"(line 1, column 46: edit 1: "pid" is the number 100000000000000000000000.0, out of range for an integer)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<EditList> list = LoadEditList(c.in);
    // Fatal, because the next line reads the error, which only a failed result holds. It also ends
    // the test, so later cases do not run after a failure here.
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error().message(), c.want);
  }
}

// Input that is not JSON is placed by line and column, in code points, so
// its author can find the slip.
TEST(LoadEditList, NotJSONIsPlacedByLineAndColumn) {
  struct Case {
    std::string name;
    std::string in;
    // Only the start of the message, as the parser adds its own details after it. The place is
    // where the parser stopped: the unclosed list has 11 characters and is reported at column 12,
    // just past the end, while 1e400 fills columns 10 to 14 and is reported at its last one.
    std::string want;
  } cases[] = {
      {"unclosed list", "{\"edits\": [", "invalid JSON at line 1, column 12: syntax error while parsing value"},
      {"trailing data", "[]\n  []", "invalid JSON at line 2, column 3: syntax error while parsing value"},
      {"a missing comma on the third line",
       "{\"edits\": [\n  {\"pid\": 1, \"find\": \"café\", \"replace\": \"x\"}\n  {\"pid\": 2}\n]}",
       "invalid JSON at line 3, column 3: syntax error while parsing array"},
      {"a number beyond a double", "[\n {\"pid\": 1e400}]", "invalid JSON at line 2, column 14: number overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<EditList> list = LoadEditList(c.in);
    ASSERT_FALSE(list.ok());
    EXPECT_TRUE(list.error().message().starts_with(c.want)) << list.error().message();
  }
}

// A record without a required key is taken out of its list, never read as
// a deletion or as paragraph 0; its place and missing keys are kept.
TEST(LoadEditList, RecordsWithoutARequiredKeyAreSetAside) {
  // Of the six edits only the fourth is complete, its "replace" being an explicit empty string. A
  // null key counts as missing, and a null record lacks all three required keys.
  base::Result<EditList> list = LoadEditList(R"({
    "edits": [
      {"pid": 4, "find": "created at runtime", "replcae": "created at run time"},
      {"pid": 4, "find": "created at runtime"},
      {"pid": 4, "find": "created at runtime", "replace": null},
      {"pid": 4, "find": "created at runtime", "replace": ""},
      {"find": "x", "replace": "y"},
      null
    ],
    "comments": [{"pid": 1, "find": "a"}, {"pid": 1, "find": "a", "text": "t"}],
    "formats": [{"find": "b", "remove": "bold"}],
    "styles": [{"pid": 2}],
    "splits": [{"pid": 3, "items": null}]
  })");
  ASSERT_TRUE(list.ok()) << list.error().message();
  EXPECT_EQ(list->Edits, (std::vector<Edit>{{.Pid = 4, .Find = "created at runtime"}}));  // the explicit ""
  EXPECT_EQ(list->Comments, (std::vector<Comment>{{1, "a", 0, "t"}}));
  EXPECT_TRUE(list->Formats.empty());
  EXPECT_TRUE(list->Styles.empty());
  EXPECT_TRUE(list->Splits.empty());
  struct Want {
    std::string list;
    // The place in the list as written, counted before incomplete records are taken out. The edits
    // set aside are therefore 1, 2, 3, 5 and 6, with 4 skipped.
    int64_t number;
    std::vector<std::string> missing;
    // The expected MissingKeyDetail sentence; left empty in rows that do not check it.
    std::string detail;
  } want[] = {
      {"edits", 1, {"replace"}, R"(edit 1 of the edit list has no "replace"; a deletion is written "replace": "")"},
      {"edits", 2, {"replace"}, ""},
      {"edits", 3, {"replace"}, ""},
      {"edits", 5, {"pid"}, R"(edit 5 of the edit list has no "pid")"},
      {"edits", 6, {"pid", "find", "replace"}, ""},
      {"comments", 1, {"text"}, R"(comment 1 of the edit list has no "text")"},
      {"formats", 1, {"pid"}, ""},
      {"styles", 1, {"style"}, R"(style override 1 of the edit list has no "style")"},
      {"splits", 1, {"items"}, ""},
  };
  // Must hold before the loop, which uses one index for both sequences.
  ASSERT_EQ(list->Incomplete.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const IncompleteRecord& r = list->Incomplete[i];
    SCOPED_TRACE(RecordPlace(r.List, r.Number));
    EXPECT_EQ(r.List, want[i].list);
    EXPECT_EQ(r.Number, want[i].number);
    EXPECT_EQ(r.Missing, want[i].missing);
    if (!want[i].detail.empty()) {
      EXPECT_EQ(MissingKeyDetail(r), want[i].detail);
    }
  }
  // Index 4 is edit 6, the null record: edits 1, 2, 3 and 5 fill indexes 0 to 3. It shows how
  // several missing keys are joined in one sentence.
  EXPECT_EQ(MissingKeyDetail(list->Incomplete[4]),
            R"(edit 6 of the edit list has no "pid", "find" or "replace"; a deletion is written "replace": "")");
  // The record comes back as read, for the refusal to show.
  EXPECT_EQ(std::get<Edit>(list->Incomplete[0].Record), (Edit{.Pid = 4, .Find = "created at runtime"}));
  // Index 6 follows the five edits and the one comment. std::get throws if the record is held as
  // another type, so this also checks which alternative was stored.
  EXPECT_EQ(std::get<Format>(list->Incomplete[6].Record).Remove, "bold");
}

// Keys that name no field are read past and named with their place; keys
// in other capitals still name their field.
TEST(LoadEditList, UnknownKeysAreNamedWithTheirPlace) {
  base::Result<EditList> list = LoadEditList(R"({
    "edits": [{"pid": 1, "find": "a", "replace": "b", "occurence": 2, "Note": "n"}],
    "coments": [{"pid": 1}],
    "formats": [{"pid": 1, "find": "a", "remove": "bold", "because": "x"}]
  })");
  ASSERT_TRUE(list.ok()) << list.error().message();
  // The comparison depends on order: the top-level key comes first, although it stands after the
  // edits in the input.
  EXPECT_EQ(list->UnknownKeys, (std::vector<UnknownKey>{
                                   {"", 0, "coments"}, {"edits", 1, "occurence"}, {"formats", 1, "because"}}));
  EXPECT_EQ(list->Edits[0].Note, "n");
  // The misspelt key's 2 does not reach the field, which keeps 0, the value that asks for a unique
  // quotation.
  EXPECT_EQ(list->Edits[0].Occurrence, 0);

  base::Result<EditList> bare = LoadEditList(R"([{"pid": 1, "find": "a", "replace": "b"}, {"pid": 2, "find": "c", "replace": "d", "rule ": "x"}])");
  ASSERT_TRUE(bare.ok()) << bare.error().message();
  // Keys are not trimmed, so "rule " with its trailing space is unknown. Records of a bare array
  // are still placed under "edits".
  EXPECT_EQ(bare->UnknownKeys, (std::vector<UnknownKey>{{"edits", 2, "rule "}}));
}

TEST(EditListJSON, WritesKeysInOrderAndLeavesOutEmpties) {
  // The first edit's empty "replace" and the split's empty "items" must be written, while its
  // other empty fields and the three unused lists must not appear. The text is compared with its
  // two-space indent and final newline.
  EditList list;
  list.Schema = std::string(kEditListSchema);
  list.Edits = {
      {.Pid = 1, .Find = "teh", .Replace = ""},
      {.Pid = 2, .Find = "a", .Replace = "b", .Occurrence = 2, .Category = "mechanics", .Rule = "cmos.mech.x",
       .Note = "n", .Intent = "rewrite", .Comment = "c"},
  };
  list.Splits = {{.Pid = 3, .Items = {}}};
  EXPECT_EQ(MustEncode(ToJSON(list)), R"({
  "schema": "tovrel-zoror/edits@1",
  "edits": [
    {
      "pid": 1,
      "find": "teh",
      "replace": ""
    },
    {
      "pid": 2,
      "find": "a",
      "replace": "b",
      "occurrence": 2,
      "category": "mechanics",
      "rule": "cmos.mech.x",
      "note": "n",
      "intent": "rewrite",
      "comment": "c"
    }
  ],
  "splits": [
    {
      "pid": 3,
      "items": []
    }
  ]
}
)");

  EditList empty;
  empty.Schema = std::string(kEditListSchema);
  EXPECT_EQ(MustEncode(ToJSON(empty)), "{\n  \"schema\": \"tovrel-zoror/edits@1\",\n  \"edits\": []\n}\n");
}

// Only 0 leaves "occurrence" out: -1 is written as it stands. Required keys such as "text" and
// "style" are written even when empty.
TEST(EditListJSON, RecordOmissions) {
  struct Case {
    base::json::Value v;
    std::string want;
  } cases[] = {
      {ToJSON(Comment{.Pid = 1, .Find = "x"}), R"({"pid":1,"find":"x","text":""})"},
      {ToJSON(Comment{.Pid = 1, .Find = "x", .Occurrence = -1, .Text = "t"}),
       R"({"pid":1,"find":"x","occurrence":-1,"text":"t"})"},
      {ToJSON(Format{.Pid = 1, .Find = "x"}), R"({"pid":1,"find":"x"})"},
      {ToJSON(Format{.Pid = 1, .Find = "x", .Occurrence = 3, .Remove = "bold", .Add = "code", .Rule = "r", .Note = "n"}),
       R"({"pid":1,"find":"x","occurrence":3,"remove":"bold","add":"code","rule":"r","note":"n"})"},
      {ToJSON(StyleOverride{.Pid = 0, .Style = "H - 1"}), R"({"pid":0,"style":"H - 1"})"},
      {ToJSON(StyleOverride{.Pid = 0, .Style = "", .Note = "n"}), R"({"pid":0,"style":"","note":"n"})"},
      {ToJSON(Split{.Pid = 2, .Items = {"a", "b"}, .Style = "L - Numbers", .Note = "n"}),
       R"({"pid":2,"items":["a","b"],"style":"L - Numbers","note":"n"})"},
  };
  for (const Case& c : cases) {
    // Compare without the layout: the layout is the encoder's.
    std::string got = MustEncode(c.v), flat;
    // Tracks whether the loop is inside a JSON string, so that only blanks between tokens are
    // dropped: "style": "H - 1" becomes "style":"H - 1", with the inner spaces kept.
    bool in_string = false;
    for (size_t i = 0; i < got.size(); ++i) {
      const char ch = got[i];
      // A quotation mark after a backslash belongs to the text and does not switch the state. The
      // test for i == 0 keeps got[i - 1] within the string.
      if (ch == '"' && (i == 0 || got[i - 1] != '\\')) in_string = !in_string;
      if (!in_string && (ch == ' ' || ch == '\n')) continue;
      flat.push_back(ch);
    }
    EXPECT_EQ(flat, c.want);
  }
}

// Fields left at their defaults are omitted from the JSON and must come back as the same defaults.
// The edit's Occurrence of 1 is written, since it differs from 0, and the marks < > & must survive
// the trip.
TEST(EditListJSON, WrittenListReadsBack) {
  EditList list;
  list.Schema = std::string(kEditListSchema);
  list.Edits = {{.Pid = 2, .Find = "a <b> & c", .Replace = "d", .Occurrence = 1, .Rule = "r"}};
  list.Comments = {{.Pid = 1, .Find = "x", .Text = "t"}};
  list.Formats = {{.Pid = 1, .Find = "y", .Add = "italic"}};
  list.Styles = {{.Pid = 0, .Style = "H - 1", .Note = "n"}};
  list.Splits = {{.Pid = 3, .Items = {"a", "b"}}};
  base::Result<EditList> back = LoadEditList(MustEncode(ToJSON(list)));
  ASSERT_TRUE(back.ok()) << back.error().message();
  // Equality covers UnknownKeys and Incomplete too, both empty in the original. A record added
  // above therefore needs all its required keys, or it would be set aside and the lists would
  // differ.
  EXPECT_EQ(*back, list);
}

TEST(ValidFormatKind, OnlyBoldAndItalic) {
  EXPECT_TRUE(ValidFormatKind("bold"));
  EXPECT_TRUE(ValidFormatKind("italic"));
  // The match is exact, with no folding of case and no trimming. "code" is refused here although a
  // Format may add it, because this check concerns removal only.
  for (std::string_view k : {"code", "Bold", "", "underline", "bold "}) EXPECT_FALSE(ValidFormatKind(k)) << k;
}

}  // namespace
}  // namespace chapter

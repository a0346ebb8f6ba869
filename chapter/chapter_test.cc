/*
 * Checks the chapter model from outside: chapters are built in code or read from JSON literals,
 * then passed through Save, Load, Para, Slice and TextView and compared with exact values.
 * SmallChapter and kSmallJSON describe the same chapter, so a change to one needs the matching
 * change in the other. The JSON tests pin the written bytes and the error messages word for word,
 * so new wording or key order in the writer or reader shows up here. Tests share no mutable state
 * and can run in any order.
 */
#include "chapter/chapter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace chapter {
namespace {

// A chapter touching every optional key: a table cell, a list item, a
// paragraph without protected spans next to ones with spans, bold and
// code-shaped spans, and text the JSON writer must not HTML-escape.
Chapter SmallChapter() {
  Chapter ch;
  ch.Schema = std::string(kSchema);
  ch.SourcePath = "book/ch01.docx";
  ch.SourceSHA256 = std::string(64, 'a');
  Paragraph h;
  h.Pid = 0;
  h.Tag = "H1";
  h.Style = "Heading1";
  h.Text = "Intro";
  h.Editable = true;
  Paragraph p;
  p.Pid = 1;
  p.Tag = "P";
  // Offsets into this text: [0, 3) is "Run", [4, 9) is "<cmd>" and [12, 20) is "myFunc()".
  // Changing a word means recounting the spans below and in kSmallJSON.
  p.Text = "Run <cmd> & myFunc() now";
  p.Protected = {{4, 9}, {12, 20}};
  p.CodeShaped = {{12, 20}};
  p.Bold = {{0, 3}};
  // The field result repeats a span that is also in Protected, because field results are part of
  // the protected text. Both lists are written out separately.
  p.FieldResults = {{4, 9}};
  p.List = ListInfo{0, true};
  p.Editable = true;
  Paragraph c;
  c.Pid = 2;
  c.Tag = "P";
  c.Style = "TableText";
  c.Text = "naïve café";
  c.Cell = Cell{1, 2, true};
  c.Editable = true;
  ch.Paragraphs = {h, p, c};
  return ch;
}

// An empty "style" is still written, while "codeShaped", "bold", "fieldResults" and "cell"
// disappear when they hold nothing. The line break before the closing delimiter is part of the
// literal and stands for the final newline that Save writes.
constexpr std::string_view kSmallJSON = R"({
  "schema": "tovrel-zoror/chapter@1",
  "sourcePath": "book/ch01.docx",
  "sourceSha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
  "paragraphs": [
    {
      "pid": 0,
      "tag": "H1",
      "style": "Heading1",
      "text": "Intro",
      "protected": null,
      "list": null,
      "editable": true
    },
    {
      "pid": 1,
      "tag": "P",
      "style": "",
      "text": "Run <cmd> & myFunc() now",
      "protected": [
        [
          4,
          9
        ],
        [
          12,
          20
        ]
      ],
      "codeShaped": [
        [
          12,
          20
        ]
      ],
      "bold": [
        [
          0,
          3
        ]
      ],
      "fieldResults": [
        [
          4,
          9
        ]
      ],
      "list": {
        "level": 0,
        "ordered": true
      },
      "editable": true
    },
    {
      "pid": 2,
      "tag": "P",
      "style": "TableText",
      "text": "naïve café",
      "cell": {
        "row": 1,
        "col": 2,
        "header": true
      },
      "protected": null,
      "list": null,
      "editable": true
    }
  ]
}
)";

TEST(ChapterJSON, SavesExactlyAndReadsBack) {
  Chapter ch = SmallChapter();
  base::Result<std::string> text = ch.Save();
  ASSERT_TRUE(text.ok()) << text.error().message();
  // The comparison is byte for byte, so it covers key order, indentation and the unescaped "<",
  // ">" and "&" along with the values.
  EXPECT_EQ(*text, kSmallJSON);

  base::Result<Chapter> back = Load(*text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  // The expected value is built afresh, so nothing that Save may have set in ch can hide a
  // difference. The loaded chapter is indexed and the fresh one is not; they still compare equal
  // because PidIndex compares equal to every other.
  EXPECT_EQ(*back, SmallChapter());
  base::Result<std::string> again = back->Save();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *text);
}

// A text box's older copy carries the pid of the copy Word shows, through
// the JSON and back, and is left out of what the rules read.
TEST(ChapterJSON, ATextBoxCopyKeepsItsShownCopy) {
  Chapter ch;
  ch.Paragraphs = {{.Pid = 0, .Tag = "P", .Text = "Host.", .Editable = true},
                   {.Pid = 1, .Tag = "P", .Text = "Boxed.", .Editable = true},
                   {.Pid = 2, .Tag = "P", .Text = "Boxed.", .Editable = true, .ShadowOf = 1}};
  ASSERT_TRUE(HasShadows(ch));
  // ch has no Schema yet. Save sets it in ch itself, and the later comparison of the loaded
  // chapter with ch depends on that.
  base::Result<std::string> text = ch.Save();
  ASSERT_TRUE(text.ok());
  // The missing comma after the 1 shows that "shadowOf" is the last key here, since this paragraph
  // has no marks.
  EXPECT_NE(text->find("\"editable\": true,\n      \"shadowOf\": 1\n"), std::string::npos) << *text;
  // The first and last occurrence are at the same offset, so the key appears once: paragraphs 0
  // and 1 are written without it.
  EXPECT_EQ(text->find("shadowOf"), text->rfind("shadowOf"));  // only on the copy
  base::Result<Chapter> back = Load(*text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(*back, ch);

  // Dropping the copy leaves the other pids as they were. Pid 2 is therefore not found afterwards,
  // and pid 1 still names the shown text box.
  const Chapter lean = WithoutShadows(ch);
  ASSERT_EQ(lean.Paragraphs.size(), 2u);
  EXPECT_FALSE(HasShadows(lean));
  EXPECT_EQ(lean.Para(2), nullptr);
  ASSERT_NE(lean.Para(1), nullptr);
  EXPECT_EQ(lean.Para(1)->Text, "Boxed.");
}

// Marks travel through the JSON and back; a chapter written before marks
// were recorded, without the key, still loads, and a mark outside its
// paragraph's text is refused like any span.
TEST(ChapterJSON, MarksReadBackAndMayBeAbsent) {
  Chapter ch;
  // "A torn write." has 13 code points. The comment covers [2, 6), "torn", and the footnote is a
  // point at 13, just after the full stop. A point at the very end is valid because End may equal
  // the text's length.
  ch.Paragraphs = {{.Pid = 0,
                    .Tag = "P",
                    .Text = "A torn write.",
                    .Editable = true,
                    .Marks = {{"comment", "4", {2, 6}}, {"footnote", "1", {13, 13}}}},
                   {.Pid = 1, .Tag = "P", .Text = "No marks.", .Editable = true}};
  base::Result<std::string> text = ch.Save();
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("\"marks\": [\n        {\n          \"kind\": \"comment\",\n          \"id\": \"4\",\n"
                       "          \"at\": [\n            2,\n            6\n          ]\n        },"),
            std::string::npos)
      << *text;
  EXPECT_EQ(text->find("\"marks\""), text->rfind("\"marks\""));  // left out when none
  base::Result<Chapter> back = Load(*text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(*back, ch);

  // Besides "marks", this input also lacks "style", "list" and "editable"; missing keys leave the
  // field defaults and are no error.
  base::Result<Chapter> old = Load(R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": [)"
                                   R"({"pid": 0, "tag": "P", "text": "Old.", "protected": null}]})");
  ASSERT_TRUE(old.ok()) << old.error().message();
  EXPECT_TRUE(old->Paragraphs[0].Marks.empty());

  // "Old." has 4 code points, so an end of 9 is out of range. The message names the list by its
  // JSON key, "marks", as it does for the other span lists.
  base::Result<Chapter> outside = Load(R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": [)"
                                       R"({"pid": 0, "text": "Old.", "marks": [{"kind": "bookmark", "id": "x", )"
                                       R"("at": [2, 9]}]}]})");
  ASSERT_FALSE(outside.ok());
  EXPECT_NE(outside.error().message().find("marks span [2, 9] lies outside"), std::string::npos)
      << outside.error().message();
}

// Save is not const for this reason: the schema is filled in on the chapter as well as in the
// text. An empty paragraph list is written as [] on one line, and the empty source fields keep
// their keys.
TEST(ChapterJSON, SaveFillsAnEmptySchema) {
  Chapter ch;
  base::Result<std::string> text = ch.Save();
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(ch.Schema, kSchema);
  EXPECT_EQ(*text, R"({
  "schema": "tovrel-zoror/chapter@1",
  "sourcePath": "",
  "sourceSha256": "",
  "paragraphs": []
}
)");
}

// The reader's leniency: keys in any case, unknown keys, a second document
// after the first, the short and long span forms, nulls.
TEST(ChapterJSON, ReadsLeniently) {
  base::Result<Chapter> ch = Load(R"(
    {"SCHEMA": "tovrel-zoror/chapter@1", "extra": {"x": [1, 2]},
     "Paragraphs": [
       {"PID": 0, "Text": "hello world", "protected": [[1, 2, 3], null, [0, 0]],
        "bold": null, "cell": null, "list": {}, "whatever": true},
       {"pid": 1, "tag": "CODE", "text": "x", "protected": null, "cell": {"ROW": 3}}
     ]}
    {"schema": "something else"} trailing garbage)");
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  ASSERT_EQ(ch->Paragraphs.size(), 2u);
  const Paragraph& p0 = ch->Paragraphs[0];
  EXPECT_EQ(p0.Text, "hello world");
  // The third number of [1, 2, 3] is dropped, and a null element becomes the default span [0, 0]
  // instead of being skipped, so three elements give three spans. A null in place of the whole
  // list, as for "bold", gives an empty list.
  EXPECT_EQ(p0.Protected, (std::vector<Span>{{1, 2}, {0, 0}, {0, 0}}));
  EXPECT_FALSE(p0.Cell.has_value());
  // An empty object still makes the paragraph a list item, with level 0 and not ordered. Paragraph
  // 1 has no "list" key and so has no list membership at all.
  EXPECT_EQ(p0.List, ListInfo{});
  EXPECT_FALSE(p0.Editable);
  const Paragraph& p1 = ch->Paragraphs[1];
  EXPECT_EQ(p1.Tag, "CODE");
  // "ROW" matches without regard to case, and the column and header flag that were not given stay
  // 0 and false.
  EXPECT_EQ(p1.Cell, (Cell{3, 0, false}));
  EXPECT_FALSE(p1.List.has_value());
}

TEST(ChapterJSON, InvalidUTF8BecomesReplacementOnce) {
  // "caf" + a stray byte + "e": the stray byte is one code point, U+FFFD,
  // and the span [3, 4] covers it.
  const std::string in = std::string(R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": [)") +
                         R"({"pid": 0, "text": "caf)" + "\xE9" + R"(e", "protected": [[3, 4]]}]})";
  base::Result<Chapter> ch = Load(in);
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  // The literal is split before the "e" because a hex escape takes every hex digit that follows,
  // and "\xBDe" would be read as one escape. EF BF BD is U+FFFD in UTF-8: three bytes but one code
  // point, so the text has 5 code points and the span [3, 4] fits.
  EXPECT_EQ(ch->Paragraphs[0].Text, "caf\xEF\xBF\xBD" "e");
  EXPECT_EQ(ch->Paragraphs[0].Slice({3, 4}), "\xEF\xBF\xBD");
}

TEST(ChapterJSON, Refusals) {
  // The object is left open after the "paragraphs" key, so each case that uses head supplies the
  // value and the closing brace. In the messages paragraphs count from 0 but elements of a span
  // list count from 1: the first bad span of the first paragraph is "paragraph 0 ... element 1".
  const std::string head = R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": )";
  struct Case {
    std::string name;
    // Absent values take their defaults before the checks run. The span [3] becomes [3, 0] and is
    // reversed, and a paragraph without "pid" has pid 0 and collides with a real pid 0. "café" is
    // 4 code points but 5 bytes, so an end of 5 is refused only when the limit is counted in code
    // points.
    std::string in;
    // The whole expected message. When it is empty, only the "reading chapter JSON: " prefix is
    // checked, because the cause is then the JSON parser's own wording.
    std::string want;
  } cases[] = {
      {"not json", "{\"schema\": ", ""},
      {"empty input", "", ""},
      {"no schema", R"({"paragraphs": []})", R"(chapter JSON has schema "", want "tovrel-zoror/chapter@1")"},
      {"other schema", R"({"schema": "tovrel-zoror/chapter@2"})",
       R"(chapter JSON has schema "tovrel-zoror/chapter@2", want "tovrel-zoror/chapter@1")"},
      {"top level array", "[]", "reading chapter JSON: cannot read an array as an object"},
      {"schema a number", R"({"schema": 1})",
       R"(reading chapter JSON: field "schema": cannot read a number as a string)"},
      {"paragraphs an object", head + "{}}",
       R"(reading chapter JSON: field "paragraphs": cannot read an object as an array)"},
      {"paragraph a string", head + R"(["x"]})",
       "reading chapter JSON: paragraph 0: cannot read a string as an object"},
      {"pid a string", head + R"([{"pid": "0"}]})",
       R"(reading chapter JSON: paragraph 0: field "pid": cannot read a string as an integer)"},
      {"pid a fraction", head + R"([{"pid": 0.5}]})",
       R"(reading chapter JSON: paragraph 0: field "pid": cannot read a number with a fraction or an exponent as an integer)"},
      {"text a number", head + R"([{"pid": 0, "text": 7}]})",
       R"(reading chapter JSON: paragraph 0: field "text": cannot read a number as a string)"},
      {"editable a string", head + R"([{"pid": 0, "editable": "yes"}]})",
       R"(reading chapter JSON: paragraph 0: field "editable": cannot read a string as a boolean)"},
      {"cell an array", head + R"([{"pid": 0, "cell": [1, 2]}]})",
       R"(reading chapter JSON: paragraph 0: field "cell": cannot read an array as an object)"},
      {"cell row a string", head + R"([{"pid": 0, "cell": {"row": "1"}}]})",
       R"(reading chapter JSON: paragraph 0: field "cell": field "row": cannot read a string as an integer)"},
      {"list a boolean", head + R"([{"pid": 0, "list": true}]})",
       R"(reading chapter JSON: paragraph 0: field "list": cannot read a boolean as an object)"},
      {"spans an object", head + R"([{"pid": 0, "bold": {}}]})",
       R"(reading chapter JSON: paragraph 0: field "bold": cannot read an object as an array)"},
      {"span a number", head + R"([{"pid": 0, "protected": [3]}]})",
       R"(reading chapter JSON: paragraph 0: field "protected": element 1: span must be [start, end]: cannot read a number as an array)"},
      {"span an object", head + R"([{"pid": 0, "protected": [{"start": 1}]}]})",
       R"(reading chapter JSON: paragraph 0: field "protected": element 1: span must be [start, end]: cannot read an object as an array)"},
      {"span with a fraction", head + R"([{"pid": 0, "text": "abc", "codeShaped": [[0, 1.5]]}]})",
       R"(reading chapter JSON: paragraph 0: field "codeShaped": element 1: span must be [start, end]: cannot read a number with a fraction or an exponent as an integer)"},
      {"span of one number is reversed", head + R"([{"pid": 0, "text": "abcd", "protected": [[3]]}]})",
       "reading chapter JSON: paragraph 0: protected span [3, 0] is reversed"},
      {"reversed span", head + R"([{"pid": 0, "text": "0123456789"}, {"pid": 1, "text": "0123456789", "bold": [[9, 4]]}]})",
       "reading chapter JSON: paragraph 1: bold span [9, 4] is reversed"},
      {"span past the text", head + R"([{"pid": 0, "text": "café", "codeShaped": [[2, 5]]}]})",
       "reading chapter JSON: paragraph 0: codeShaped span [2, 5] lies outside the text of 4 code points"},
      {"field result past the text", head + R"([{"pid": 0, "text": "café", "fieldResults": [[3, 5]]}]})",
       "reading chapter JSON: paragraph 0: fieldResults span [3, 5] lies outside the text of 4 code points"},
      {"span before the text", head + R"([{"pid": 0, "text": "abc", "protected": [[-1, 2]]}]})",
       "reading chapter JSON: paragraph 0: protected span [-1, 2] lies outside the text of 3 code points"},
      {"span on an empty text", head + R"([{"pid": 0, "text": "", "protected": [[0, 1]]}]})",
       "reading chapter JSON: paragraph 0: protected span [0, 1] lies outside the text of 0 code points"},
      {"pid given twice", head + R"([{"pid": 3}, {"pid": 1}, {"pid": 3}]})",
       "reading chapter JSON: paragraph 2: pid 3 is given twice (first by paragraph 0)"},
      {"pid key missing beside pid 0", head + R"([{"pid": 0}, {"text": "x"}]})",
       "reading chapter JSON: paragraph 1: pid 0 is given twice (first by paragraph 0)"},
      {"pid beyond 64 bits", head + R"([{"pid": 100000000000000000000000}]})",
       R"(reading chapter JSON: paragraph 0: field "pid": cannot read the number 100000000000000000000000 as an integer: out of range)"},
      {"span end beyond 64 bits", head + R"([{"pid": 0, "text": "abc", "bold": [[0, 1e19]]}]})",
       R"(reading chapter JSON: paragraph 0: field "bold": element 1: span must be [start, end]: cannot read the number 1e19 as an integer: out of range)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<Chapter> ch = Load(c.in);
    // A fatal check, because the error is read next. It leaves the test at the first input that
    // loads, so the cases after that one do not run.
    ASSERT_FALSE(ch.ok());
    if (c.want.empty()) {
      EXPECT_TRUE(ch.error().message().starts_with("reading chapter JSON: ")) << ch.error().message();
    } else {
      EXPECT_EQ(ch.error().message(), c.want);
    }
  }
}

TEST(ChapterJSON, SchemaIsCheckedBeforeTheParagraphs) {
  // A foreign document is named as such, not by its first odd paragraph.
  base::Result<Chapter> ch = Load(R"({"schema": "x", "paragraphs": [{"pid": 5}]})");
  ASSERT_FALSE(ch.ok());
  EXPECT_EQ(ch.error().message(), R"(chapter JSON has schema "x", want "tovrel-zoror/chapter@1")");
}

TEST(Paragraph, SliceCountsCodePointsAndRefusesOutsideSpans) {
  Paragraph p;
  p.Text = "naïve café";  // ten code points, twelve bytes
  struct Case {
    Span s;
    // An empty result has two meanings: [4, 4] is a valid empty span, while [2, 99], [-1, 3], [5,
    // 3] and [10, 11] are refused. A span that is partly outside is not cut to fit. [6, 10] is
    // bytes 7 to 12, since "ï" takes two bytes.
    std::string want;
  } cases[] = {
      {{6, 10}, "café"}, {{0, 5}, "naïve"}, {{0, 10}, "naïve café"}, {{4, 4}, ""},
      {{2, 99}, ""},     {{-1, 3}, ""},     {{5, 3}, ""},             {{10, 11}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.Slice(c.s), c.want) << c.s.Start << "," << c.s.End;
  }
  EXPECT_EQ(p.Runes().size(), 10u);
  EXPECT_EQ(p.Runes()[2], U'ï');
}

// Every span of texts whose ASCII runs are longer than a machine word, with
// characters of every length and an ill-formed byte among them, against the
// byte offsets of one decode of the text.
TEST(Paragraph, SliceAcrossLongASCIIRuns) {
  // The ASCII runs before, between and after the wider characters make both ends of a span fall at
  // many different offsets within a word. The second text has a stray byte and a cut-off
  // three-byte sequence, "exactly8" is a single run of eight bytes, and the empty text has no code
  // points.
  for (const std::string& text : {std::string("0123456789abcdefg\u00e9hijklmnopqrstuvw\u20ac0123456789\U0001F600x"),
                                 std::string("short \xff then a run of plain ASCII letters \xE2\x82 and more"),
                                 std::string("exactly8"), std::string("")}) {
    SCOPED_TRACE(text);
    Paragraph p;
    p.Text = text;
    std::vector<size_t> starts;  // byte offset of each code point, then the length
    // The decoder's own size is the step, so it also decides how many code points the ill-formed
    // bytes count as. For the empty text the loop adds nothing and starts holds just the final 0,
    // which makes n 0.
    for (size_t i = 0; i < text.size(); i += size_t(base::utf8::DecodeAt(text, i).size)) starts.push_back(i);
    starts.push_back(text.size());
    const int64_t n = static_cast<int64_t>(starts.size()) - 1;
    // Both loops go one past n, so spans that end just outside the text are tried too. As b is
    // never below a, reversed spans do not occur here.
    for (int64_t a = 0; a <= n + 1; ++a) {
      for (int64_t b = a; b <= n + 1; ++b) {
        // The test of b comes first and keeps the lookups in range: a is at most b, so neither
        // index passes n. The expected text is cut from the original bytes, so Slice must return
        // ill-formed bytes unchanged and not as U+FFFD.
        const std::string want = b > n ? "" : text.substr(starts[size_t(a)], starts[size_t(b)] - starts[size_t(a)]);
        ASSERT_EQ(p.Slice({a, b}), want) << a << "," << b;
      }
    }
  }
}

// Both comparisons in Overlaps are strict, so [0, 3) and [3, 5) only touch. An empty span strictly
// inside another does overlap it: for [3, 3) and [0, 5), 3 < 5 and 0 < 3.
TEST(Paragraph, OverlapsAndIsProtected) {
  EXPECT_FALSE((Span{0, 3}).Overlaps({3, 5}));
  EXPECT_FALSE((Span{3, 5}).Overlaps({0, 3}));
  EXPECT_TRUE((Span{0, 4}).Overlaps({3, 5}));
  EXPECT_TRUE((Span{2, 3}).Overlaps({0, 10}));
  EXPECT_FALSE((Span{5, 5}).Overlaps({0, 5}));  // an empty span at the end touches only
  EXPECT_EQ((Span{3, 8}).Len(), 5);

  Paragraph p;
  p.Protected = {{2, 4}, {10, 12}};
  EXPECT_TRUE(p.IsProtected({3, 6}));
  EXPECT_TRUE(p.IsProtected({11, 20}));
  // [4, 10) fills the gap between the two protected spans exactly. It touches both and shares no
  // code point with either, so text right up to a protected span can be edited.
  EXPECT_FALSE(p.IsProtected({4, 10}));
  EXPECT_FALSE(p.IsProtected({0, 2}));
  EXPECT_FALSE(p.InTable());
  p.Cell = Cell{1, 1, false};
  EXPECT_TRUE(p.InTable());
}

TEST(ChapterJSON, PidsAreTakenAsWritten) {
  // A part of a chapter, out of order: each pid is found where it stands.
  base::Result<Chapter> ch = Load(R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": [
      {"pid": 40, "text": "forty"}, {"pid": 2, "text": "two"}, {"pid": -7, "text": "minus seven"},
      {"pid": 3, "text": "three"}]})");
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  const struct {
    int64_t pid;
    // Pids 0 and 1 are valid places in the list, but the paragraphs there have pids 40 and 2, so a
    // lookup that took the pid for a place would return the wrong paragraph. Pid 3 does stand at
    // place 3, and pid 4 is one past the end.
    int place;  // -1: none
  } cases[] = {{40, 0}, {2, 1}, {-7, 2}, {3, 3}, {0, -1}, {1, -1}, {4, -1}, {41, -1}};
  for (const auto& c : cases) {
    const Paragraph* want = c.place < 0 ? nullptr : &ch->Paragraphs[static_cast<size_t>(c.place)];
    EXPECT_EQ(ch->Para(c.pid), want) << c.pid;
  }
  // A copy finds its own paragraphs, and the pids survive writing.
  Chapter copy = *ch;
  // The index stores places in the list and not addresses, so the copied index leads to the copy's
  // own paragraphs and not to those of the chapter it came from.
  EXPECT_EQ(copy.Para(2), &copy.Paragraphs[1]);
  EXPECT_EQ(copy.Para(3), &copy.Paragraphs[3]);
  base::Result<std::string> saved = copy.Save();
  ASSERT_TRUE(saved.ok());
  base::Result<Chapter> again = Load(*saved);
  ASSERT_TRUE(again.ok()) << again.error().message();
  EXPECT_EQ(*again, copy);
  EXPECT_EQ(again->Para(-7)->Text, "minus seven");
}

TEST(Chapter, IndexFollowsTheList) {
  Chapter ch;
  for (int64_t pid : {10, 20, 30}) {
    Paragraph p;
    p.Pid = pid;
    ch.Paragraphs.push_back(p);
  }
  ch.Index();
  EXPECT_EQ(ch.Para(20), &ch.Paragraphs[1]);
  EXPECT_EQ(ch.Para(1), nullptr);
  // An index that no longer fits the list is not trusted.
  Paragraph late;
  late.Pid = 1;
  // The list now has 4 paragraphs while the index was built for 3. Para notices the different
  // length and scans the list, so the new pid 1 is found without another call to Index.
  ch.Paragraphs.push_back(late);
  EXPECT_EQ(ch.Para(1), &ch.Paragraphs[3]);
  EXPECT_EQ(ch.Para(30), &ch.Paragraphs[2]);
  // Pids changed in place are found once indexed again.
  ch.Index();
  // Changing pids in place keeps the length at 4, so Para cannot tell that the index is out of
  // date. The pids become 11, 20, 10 and 1, and Index must run before the next lookup.
  ch.Paragraphs[0].Pid = 11;
  ch.Paragraphs[2].Pid = 10;
  ch.Index();
  EXPECT_EQ(ch.Para(10), &ch.Paragraphs[2]);
  EXPECT_EQ(ch.Para(11), &ch.Paragraphs[0]);
  EXPECT_EQ(ch.Para(30), nullptr);
  // The index is no part of the value.
  Chapter plain = ch;
  plain.Index();
  Chapter other;
  // Only the paragraphs are copied, so other has never been indexed while plain has. They must
  // still be equal.
  other.Paragraphs = ch.Paragraphs;
  EXPECT_EQ(other, plain);
}

TEST(Chapter, ParaFindsByPidNotPlace) {
  Chapter ch;
  ch.Paragraphs.resize(3);
  // No index is built at first, so these lookups fall back to the scan. Place 0 holds pid 7 and
  // place 1 holds pid 0: finding pid 0 needs the scan, and pid 1 must not return the paragraph at
  // place 1.
  ch.Paragraphs[0].Pid = 7;
  ch.Paragraphs[1].Pid = 0;
  ch.Paragraphs[2].Pid = 7;
  ch.Paragraphs[2].Text = "second";
  ASSERT_NE(ch.Para(0), nullptr);
  EXPECT_EQ(ch.Para(0), &ch.Paragraphs[1]);
  EXPECT_EQ(ch.Para(7), &ch.Paragraphs[0]);  // the first with that pid
  EXPECT_EQ(ch.Para(1), nullptr);
  EXPECT_EQ(ch.Para(-1), nullptr);
  // Indexed, a repeated pid still gives the first.
  ch.Index();
  EXPECT_EQ(ch.Para(0), &ch.Paragraphs[1]);
  EXPECT_EQ(ch.Para(7), &ch.Paragraphs[0]);
  EXPECT_EQ(ch.Para(1), nullptr);
}

TEST(Tag, IsHeading) {
  for (std::string_view t : {"H1", "H2", "H3", "H4", "H5", "H6"}) EXPECT_TRUE(IsHeading(t)) << t;
  // The near misses cover the digits on either side of the range, a lower-case letter, a missing
  // digit and a valid heading with one more character, so a check of the prefix alone would fail.
  for (std::string_view t : {"H0", "H7", "h1", "H", "H12", "P", "CAPTION", ""}) EXPECT_FALSE(IsHeading(t)) << t;
}

TEST(Chapter, TextViewSkipsEmptyParagraphsAndLabelsCells) {
  Chapter ch;
  ch.Paragraphs.resize(5);
  // Pids default to 0, so each is set to its place. The view prints the pid and not a running
  // number: with the empty paragraph 1 left out, its labels go from 0 to 2.
  for (int i = 0; i < 5; ++i) ch.Paragraphs[i].Pid = i;
  ch.Paragraphs[0].Tag = "H1";
  ch.Paragraphs[0].Text = "Title";
  ch.Paragraphs[1].Tag = "P";  // empty: left out
  ch.Paragraphs[2].Tag = "P";
  ch.Paragraphs[2].Text = "Head cell";
  ch.Paragraphs[2].Cell = Cell{1, 2, true};
  ch.Paragraphs[3].Tag = "P";
  ch.Paragraphs[3].Text = "Body cell";
  ch.Paragraphs[3].Cell = Cell{2, 3, false};
  ch.Paragraphs[4].Tag = "CODE";
  ch.Paragraphs[4].Text = "x < y";
  EXPECT_EQ(ch.TextView(),
            "[0|H1] Title\n"
            "[2|P r1c2 hdr] Head cell\n"
            "[3|P r2c3] Body cell\n"
            "[4|CODE] x < y\n");
}

}  // namespace
}  // namespace chapter

/*
 * Checks which bold spans the rule reports as stress and which it leaves to the layout, and which
 * message each finding carries. Most cases are tables of one-paragraph chapters whose findings are
 * compared as paragraph number and span, an empty list meaning that the bold is accepted. Later
 * tests feed spans that do not fit their text, and read messages and fields from whole chapters.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::findings;
using codedtest::P;

constexpr std::string_view kID = "tovrel.doc.bold-emphasis";

// Spans are half-open and count code points. They are stored as given, without a check against the
// text, which is what lets a test pass reversed or outsized ones.
P bolded(std::string tag, std::string text, std::vector<chapter::Span> bold) {
  P p = codedtest::tagged(std::move(tag), std::move(text));
  p.bold = std::move(bold);
  return p;
}

TEST(BoldEmphasisTest, LeadInsStayEmphasisGoes) {
  struct row {
    std::string name;
    P p;
    std::vector<std::string> want;
  };
  // The lead-in rows put the colon in each place the rule looks: last in the bold, before trailing
  // blanks in the bold, and after blanks that follow it. Spans are judged one by one, so a lead-in
  // does not excuse later bold in its paragraph. Check has no test for the CODE tag, so the last
  // row relies on such paragraphs being left out around it.
  const std::vector<row> rows = {
      {"lead-in with the colon inside", bolded("P", "Note: read this.", {{0, 5}}), {}},
      {"lead-in with the colon after", bolded("P", "Note : read this.", {{0, 4}}), {}},
      {"lead-in with blanks inside the bold", bolded("P", "Note:  read this.", {{0, 6}}), {}},
      {"emphasis mid-sentence", bolded("P", "This is not optional.", {{8, 11}}), {"0 [8,11)"}},
      {"each span on its own", bolded("P", "Term: a and b here.", {{0, 5}, {8, 9}, {14, 18}}),
       {"0 [8,9)", "0 [14,18)"}},
      {"digits and punctuation only", bolded("P", "Call 555 now!", {{5, 8}, {12, 13}}), {}},
      {"whole body paragraph", bolded("P", "All of this is bold.", {{0, 20}}), {"0 [0,20)"}},
      {"whole heading", bolded("H2", "Setup", {{0, 5}}), {}},
      {"part of a caption", bolded("CAPTION", "Figure 1: the very thing", {{14, 18}}), {"0 [14,18)"}},
      {"code paragraph is out of scope", bolded("CODE", "make all", {{0, 4}}), {}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, {r.p}), r.want) << r.name;
  P cell = bolded("P", "Header", {{0, 6}});
  cell.cell = chapter::Cell{1, 1, true};
  EXPECT_EQ(findings(kID, {cell}), std::vector<std::string>{});
  // The exemption for a cell needs the span to cover all six letters; with three of them bold it
  // is stress again.
  cell.bold = {{0, 3}};
  EXPECT_EQ(findings(kID, {cell}), std::vector<std::string>{"0 [0,3)"});
}

// Bold the layout gives is no stress: a title line, a caption's or a
// note box's label, a definition's head term or function, an interface
// label. Sentences of the same shape with stressed words keep their
// finding.
TEST(BoldEmphasisTest, LayoutBoldIsNotEmphasis) {
  struct row {
    std::string name;
    P p;
    std::vector<std::string> want;
  };
  // Many rows come in pairs that differ in the one thing that decides. A title may have 20 words
  // and the long line has 21; "Table 2.1." has its number where "Table manners" has none; "Edit"
  // before "menu" is capitalized where "best" before "option" is not. The arrow in the menu path
  // is one code point, so its span ends at 26.
  const std::vector<row> rows = {
      {"a box title line", bolded("P", "TIP Incremental updates", {{0, 23}}), {}},
      {"a term set above its description", bolded("P", "Config mode", {{0, 11}}), {}},
      {"a list item set as a bold title", [] {
         // This would pass as a title line in a plain paragraph; being a list item is what turns
         // it into a finding.
         P p = codedtest::item("Education and Training");
         p.bold = {{0, 22}};
         return p;
       }(),
       {"0 [0,22)"}},
      {"a title line ending in a question", bolded("P", "What are i18n and l10n?", {{0, 23}}), {}},
      {"a bold sentence is still stress", bolded("P", "Back up the disk before you start.", {{0, 34}}),
       {"0 [0,34)"}},
      {"a bold title line of many words is a sentence",
       bolded("P",
              "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
              "seventeen eighteen nineteen twenty more",
              {{0, 136}}),
       {"0 [0,136)"}},
      {"a caption label", bolded("P", "Table 2.1. List of the tools we use.", {{0, 10}}), {}},
      {"a caption label and title ending in a stop", bolded("P", "Figure 3. The whole layout.", {{0, 27}}), {}},
      {"a label word without its number", bolded("P", "Table manners matter a lot here.", {{0, 5}}),
       {"0 [0,5)"}},
      {"a box label", bolded("P", "Warning Do not unplug the drive.", {{0, 7}}), {}},
      {"a box label with its stop", bolded("P", "Hint. Try the other key.", {{0, 5}}), {}},
      {"a box label with words after it in bold", bolded("P", "Warning signs are often missed.", {{0, 13}}),
       {"0 [0,13)"}},
      {"a definition line's term", bolded("P", "Update (\"apt update\"): fetch the lists", {{0, 6}}), {}},
      {"a function at the head of its line", bolded("P", "open(path, flags) opens a file.", {{0, 4}}), {}},
      {"a term and a dash", bolded("P", "purge \u2014 remove the files too", {{0, 5}}), {}},
      {"a term opening a sentence is stress", bolded("P", "Never run this as root.", {{0, 5}}), {"0 [0,5)"}},
      {"a menu label", bolded("P", "Open the Edit menu and pick a line.", {{9, 13}}), {}},
      {"a button after click", bolded("P", "Then click Save to keep it.", {{11, 15}}), {}},
      {"a menu path", bolded("P", "Choose it from File \u2192 Open here.", {{15, 26}}), {}},
      {"a stressed word before an interface noun", bolded("P", "This is the best option here.", {{12, 16}}),
       {"0 [12,16)"}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, {r.p}), r.want) << r.name;
}

// A chapter built in code (or JSON from elsewhere) may carry bold spans
// that are reversed or run past the text: they must neither crash the
// lead-in test nor be reported.
TEST(BoldEmphasisTest, SpansOutsideTheTextAreSafe) {
  struct row {
    std::string name;
    P p;
    std::vector<std::string> want;
  };
  // The outsized lead-in is accepted because its end is clamped from 99 to 5, right after the
  // colon. The others fail the lead-in test and are dropped by the bounds check, which has to run
  // before the later tests index the text by span.
  const std::vector<row> rows = {
      {"outsized lead-in", bolded("P", "Note:", {{0, 99}}), {}},
      {"outsized emphasis", bolded("P", "Some text", {{5, 99}}), {}},
      {"reversed at 0", bolded("P", "Some: text", {{0, -3}}), {}},
      {"reversed", bolded("P", "Some text", {{7, 2}}), {}},
      {"negative start", bolded("P", "Some text", {{-4, 2}}), {}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, {r.p}), r.want) << r.name;
}

TEST(BoldEmphasisTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      bolded("H1", "Caching", {{0, 7}}),
      bolded("P", "Denormalization: Denormalizing data does not always mean speed.", {{0, 16}}),
      bolded("P", "You must never skip this step.", {{9, 14}}),
  }));
  // The heading is bold throughout and the 16 bold code points of the second paragraph end in its
  // colon, which leaves only "never".
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Pid, 2);
  EXPECT_EQ(got[0].Span, (chapter::Span{9, 14}));
  EXPECT_EQ(got[0].Severity, "error");
  // The rule offers neither an automatic nor a suggested change, only the finding.
  EXPECT_FALSE(got[0].Fix);
  EXPECT_FALSE(got[0].Suggest);
}

// A command or a file name in bold wants the code style, and the message
// says what to do in Word; stressed words get the emphasis message.
TEST(BoldEmphasisTest, NamesInBoldWantTheCodeStyle) {
  P named = bolded("P", "Edit /etc/hosts, then run apt-get --purge now.", {{5, 15}, {26, 33}, {34, 41}});
  P shaped = bolded("P", "Then run dpkg to finish.", {{9, 13}});
  P stressed = bolded("P", "This is not optional.", {{8, 11}});
  chapter::Chapter ch = codedtest::chapterOf({named, shaped, stressed});
  // "dpkg" has no slash, digit or other mark of code, so only this span, overlapping the bold one,
  // makes it a name. It is set on the built chapter, at index 1 for the second paragraph.
  ch.Paragraphs[1].CodeShaped = {{9, 13}};
  std::vector<Diagnostic> got = codedtest::run(kID, ch);
  // Three spans in the first paragraph and one in each of the others, in reading order.
  ASSERT_EQ(got.size(), 5u);
  const std::string code = "This name is set in bold. House style sets commands, file names and other identifiers "
                           "in the code character style: in Word, turn the bold off and apply the code style to it.";
  EXPECT_EQ(got[0].Message, code);  // a path
  EXPECT_NE(got[1].Message, code);  // "apt-get": a hyphen inside a word is no mark of code
  EXPECT_EQ(got[2].Message, code);  // a flag
  EXPECT_EQ(got[3].Message, code);  // read as code by extraction
  EXPECT_NE(got[4].Message, code);
  // Check leaves the message empty for plain stress, and the rule's general message is expected in
  // its place.
  EXPECT_NE(got[4].Message.find("In Word, select the words and turn the bold off"), std::string::npos);
}

}  // namespace
}  // namespace rules

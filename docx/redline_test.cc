/*
 * Checks tracked edits by opening small bodies as documents, writing edits into them under one
 * fixed stamp and comparing the outcome as exact XML, as the reading with the changes accepted or
 * rejected, and as text read by pandoc and LibreOffice where they are installed. Two of the case
 * tables serve twice, first on the tree in memory and again on saved files. Two tests write the
 * same hunks as a batch and splice by splice and need equal bodies, and a seeded random test works
 * out the wanted text on its own. Expected ids follow the order of writing, so a change of that
 * order fails here even when the text stays right.
 */
#include "docx/redline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "base/utf8.h"

#include "docx/accept.h"
#include "docx/document.h"
#include "docx/hunks.h"
#include "docx/internal/document.h"
#include "docx/internal/readings_testing.h"
#include "docx/testing.h"
#include "docx/xml.h"

namespace docx {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

// 2024-03-05T14:07:09Z.
const std::chrono::system_clock::time_point kWhen =
    sys_days{std::chrono::year{2024} / 3 / 5} + 14h + 7min + 9s;
// Both fields are set, so withDefaults leaves them alone and the expected XML below can hold the
// author and the date literally. Changing either one means changing the wanted strings of every
// case table that uses it.
const RedlineOptions kStamp{"Ed", kWhen};

// The serialised children of the body.
std::string bodyXML(Document& d, std::string_view prefix = "w") {
  auto s = xml::Serialize(wdoc(d).doc());
  EXPECT_TRUE(s.ok());
  const std::string open = "<" + std::string(prefix) + ":body>";
  const std::string close = "</" + std::string(prefix) + ":body>";
  // The start tag is searched from the front and the end tag from the back, so the slice covers
  // the whole body. When either tag is not found, for example because the document uses another
  // prefix than `prefix`, the whole XML comes back and a failing comparison prints it.
  size_t a = s->find(open), b = s->rfind(close);
  if (a == std::string::npos || b == std::string::npos) return *s;
  // Skips the start tag itself: with the prefix "w" the tag "<w:body>" is 8 bytes long, so the
  // slice starts at a + 8 and has b - a - 8 bytes.
  return s->substr(a + open.size(), b - a - open.size());
}

TEST(RevisionStamp, DefaultsAndElement) {
  // An empty author and a zero date ask for both defaults at once. The other tests pass a date of
  // their own, so this is the place where the current time is checked.
  RedlineOptions o = withDefaults({});
  EXPECT_EQ(o.Author, "Tovrel CE");
  auto now = std::chrono::system_clock::now();
  // The default date is cut to whole seconds, so it may already lie almost a second behind `now`.
  // The five seconds leave room for that and for a slow machine; an exact comparison would fail on
  // nearly every run.
  EXPECT_LE(std::chrono::abs(now - o.Date), std::chrono::seconds(5));
  // A zone-qualified instant is written as UTC: 16:07:09+02:00 is 14:07:09Z.
  EXPECT_EQ(formatRevisionDate(kWhen + 999ms), "2024-03-05T14:07:09Z");
  // The last second of a year has two digits in each field after the year and must not roll over
  // into 2000. The date above covers the other side, month 3, day 5 and second 9, which need a
  // leading zero.
  EXPECT_EQ(formatRevisionDate(sys_days{std::chrono::year{1999} / 12 / 31} + 23h + 59min + 59s),
            "1999-12-31T23:59:59Z");

  // Binds the main namespace to "x", so an element or attribute written with a fixed "w" prefix
  // would show up at once in the name and attribute checks below.
  auto d = testdoc::OpenBody("<x:p><x:r><x:t>Hi</x:t></x:r></x:p>", {}, "x");
  ASSERT_TRUE(d);
  // The counter is read before the call because the new element takes the next number: from
  // `before` the id must be before + 1, and the counter must stand there afterwards.
  const int64_t before = wdoc(*d).revSeq();
  pugi::xml_node ins = revisionElement(*d, "ins", kStamp);
  EXPECT_EQ(wdoc(*d).revSeq(), before + 1);
  EXPECT_STREQ(ins.name(), "x:ins");
  std::vector<std::pair<std::string, std::string>> attrs;
  // Collects the attributes in document order into a list, so the one comparison below checks
  // names, values, order and that there are no further attributes.
  for (pugi::xml_attribute a = ins.first_attribute(); a; a = a.next_attribute()) attrs.emplace_back(a.name(), a.value());
  EXPECT_EQ(attrs, (std::vector<std::pair<std::string, std::string>>{
                       {"x:id", std::to_string(before + 1)}, {"x:author", "Ed"}, {"x:date", "2024-03-05T14:07:09Z"}}));
  // Unplaced elements are never saved.
  EXPECT_EQ(bodyXML(*d, "x"), "<x:p><x:r><x:t>Hi</x:t></x:r></x:p>");
}

// One batch of edits on a one-paragraph body and the exact XML it must leave. Spans count code
// points of the paragraph's text view and exclude their end: in "The cat sat." the span {4, 7} is
// "cat".
struct EditCase {
  const char* name;
  std::string body;
  std::vector<LocatedEdit> edits;
  // The children of w:body, byte for byte. In the cases with Ann's insertion the copies her w:ins
  // is cut into get fresh ids (5, 6 and 7 in place of 1). The new w:ins stands between those
  // copies and not inside one, while the w:del is nested in hers, since it removes text that she
  // added.
  std::string want;
};

// The ids in the wanted strings follow the order of writing. Hunks are written from the end of the
// paragraph, so the last one has the lowest ids. In the case with two edits, "as" to "is" has 2
// and 3, "mat" to "rug" 4 and 5, and "cat" to "dog" 6 and 7, although the edits themselves are
// listed out of order. Within one hunk the w:ins is numbered before the w:del.
std::vector<EditCase> editCases() {
  // Across the hyperlink, the span {3, 9} of "Go to the site today." is "to the". The new text
  // goes in front, outside the link, with id 2; "the" is deleted inside the link with id 3 and "to
  // " outside it with id 4. Runs that are cut come back with xml:space="preserve" on their text,
  // while a run the hunk does not reach, such as the italic "Figure", keeps its bytes.
  return {
      {"one word in a run",
       "<w:p><w:r><w:rPr><w:sz w:val=\"24\"/></w:rPr><w:t>The cat sat.</w:t></w:r></w:p>",
       {{0, {4, 7}, "dog"}},
       R"(<w:p><w:r><w:rPr><w:sz w:val="24"/></w:rPr><w:t xml:space="preserve">The </w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:rPr><w:sz w:val="24"/></w:rPr><w:t xml:space="preserve">dog</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:rPr><w:sz w:val="24"/></w:rPr><w:delText xml:space="preserve">cat</w:delText></w:r></w:del><w:r><w:rPr><w:sz w:val="24"/></w:rPr><w:t xml:space="preserve"> sat.</w:t></w:r></w:p>)"},
      {"phrase across runs keeps an italic word",
       "<w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>Figure</w:t></w:r>"
       "<w:r><w:t xml:space=\"preserve\"> 2 now.</w:t></w:r></w:p>",
       {{0, {0, 12}, "compare Figure 3"}},
       R"(<w:p><w:ins w:id="4" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">compare</w:t></w:r></w:ins><w:del w:id="5" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">See</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>Figure</w:t></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">3</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">2</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> now.</w:t></w:r></w:p>)"},
      {"across a hyperlink boundary",
       "<w:p><w:r><w:t xml:space=\"preserve\">Go to </w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:t>the site</w:t>"
       "</w:r></w:hyperlink><w:r><w:t xml:space=\"preserve\"> today.</w:t></w:r></w:p>",
       {{0, {3, 9}, "into a"}},
       R"(<w:p><w:r><w:t xml:space="preserve">Go </w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">into a</w:t></w:r></w:ins><w:del w:id="4" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">to </w:delText></w:r></w:del><w:hyperlink w:anchor="x"><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">the</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> site</w:t></w:r></w:hyperlink><w:r><w:t xml:space="preserve"> today.</w:t></w:r></w:p>)"},
      {"inside another author's insertion",
       "<w:p><w:r><w:t xml:space=\"preserve\">Old </w:t></w:r><w:ins w:id=\"1\" w:author=\"Ann\" "
       "w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>added words here</w:t></w:r></w:ins></w:p>",
       {{0, {10, 15}, "text"}},
       R"(<w:p><w:r><w:t xml:space="preserve">Old </w:t></w:r><w:ins w:author="Ann" w:date="2020-01-01T00:00:00Z" w:id="5"><w:r><w:t xml:space="preserve">added </w:t></w:r></w:ins><w:ins w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">text</w:t></w:r></w:ins><w:ins w:author="Ann" w:date="2020-01-01T00:00:00Z" w:id="6"><w:del w:id="4" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">words</w:delText></w:r></w:del></w:ins><w:ins w:author="Ann" w:date="2020-01-01T00:00:00Z" w:id="7"><w:r><w:t xml:space="preserve"> here</w:t></w:r></w:ins></w:p>)"},
      {"across a smart tag inside another author's insertion",
       "<w:p><w:r><w:t xml:space=\"preserve\">Old </w:t></w:r><w:ins w:id=\"1\" w:author=\"Ann\" "
       "w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t xml:space=\"preserve\">one two </w:t></w:r><w:smartTag w:uri=\"u\" "
       "w:element=\"e\"><w:r><w:t>three</w:t></w:r></w:smartTag><w:r><w:t xml:space=\"preserve\"> four five</w:t></w:r>"
       "</w:ins></w:p>",
       {{0, {8, 22}, "2 3 4"}},
       R"(<w:p><w:r><w:t xml:space="preserve">Old </w:t></w:r><w:ins w:author="Ann" w:date="2020-01-01T00:00:00Z" w:id="10"><w:r><w:t xml:space="preserve">one </w:t></w:r></w:ins><w:ins w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">2 3 4</w:t></w:r></w:ins><w:ins w:author="Ann" w:date="2020-01-01T00:00:00Z" w:id="11"><w:del w:id="9" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">two </w:delText></w:r></w:del></w:ins><w:ins w:author="Ann" w:date="2020-01-01T00:00:00Z" w:id="12"><w:smartTag w:uri="u" w:element="e"><w:del w:id="8" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">three</w:delText></w:r></w:del></w:smartTag></w:ins><w:ins w:author="Ann" w:date="2020-01-01T00:00:00Z" w:id="6"><w:del w:id="4" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve"> four</w:delText></w:r></w:del></w:ins><w:ins w:author="Ann" w:date="2020-01-01T00:00:00Z" w:id="7"><w:r><w:t xml:space="preserve"> five</w:t></w:r></w:ins></w:p>)"},
      {"footnote reference in the edited run is kept",
       "<w:p><w:r><w:t>Claim</w:t><w:footnoteReference w:id=\"1\"/><w:t xml:space=\"preserve\"> is true.</w:t></w:r>"
       "</w:p>",
       {{0, {0, 5}, "Statement"}},
       R"(<w:p><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">Statement</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">Claim</w:delText></w:r></w:del><w:r><w:footnoteReference w:id="1"/><w:t xml:space="preserve"> is true.</w:t></w:r></w:p>)"},
      {"footnote reference inside a wholly replaced run is kept",
       "<w:p><w:r><w:t xml:space=\"preserve\">A </w:t></w:r><w:r><w:t>claim</w:t><w:footnoteReference w:id=\"1\"/></w:r>"
       "<w:r><w:t xml:space=\"preserve\"> holds.</w:t></w:r></w:p>",
       {{0, {2, 7}, "point"}},
       R"(<w:p><w:r><w:t xml:space="preserve">A </w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">point</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">claim</w:delText></w:r></w:del><w:r><w:footnoteReference w:id="1"/></w:r><w:r><w:t xml:space="preserve"> holds.</w:t></w:r></w:p>)"},
      // The reference stands between the two words in both readings.
      {"footnote reference leading the last replaced run keeps its place",
       "<w:p><w:r><w:t xml:space=\"preserve\">A </w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/><w:t>claim "
       "here</w:t></w:r></w:p>",
       {{0, {0, 7}, "One point"}},
       R"(<w:p><w:ins w:id="4" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">One </w:t></w:r></w:ins><w:del w:id="5" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">A </w:delText></w:r></w:del><w:r><w:footnoteReference w:id="1"/></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">point</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">claim</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> here</w:t></w:r></w:p>)"},
      {"field character in the edited run is kept",
       "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
       "xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3"
       "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       {{0, {0, 4}, "Sheet"}},
       R"(<w:p><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">Sheet</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">Page</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> </w:t><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"},
      {"pure deletion",
       "<w:p><w:r><w:t>The very big cat</w:t></w:r></w:p>",
       {{0, {4, 9}, ""}},
       R"(<w:p><w:r><w:t xml:space="preserve">The </w:t></w:r><w:del w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">very </w:delText></w:r></w:del><w:r><w:t xml:space="preserve">big cat</w:t></w:r></w:p>)"},
      {"pure insertion",
       "<w:p><w:r><w:t>The big cat</w:t></w:r></w:p>",
       {{0, {0, 11}, "The big red cat"}},
       R"(<w:p><w:r><w:t xml:space="preserve">The big</w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve"> red </w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve"> </w:delText></w:r></w:del><w:r><w:t xml:space="preserve">cat</w:t></w:r></w:p>)"},
      // The run that held the span carries the text behind it: it must come
      // out as a rebuilt run would, whatever else it held.
      {"the run behind the span drops its attributes, a comment and the tab in front",
       "<w:p><w:r w:rsidR=\"00A1\" w:rsidRPr=\"00B2\"><w:rPr><w:b/></w:rPr><w:tab/><!-- n --><w:t>Then another "
       "follows.</w:t></w:r></w:p>",
       {{0, {0, 4}, "Now"}},
       R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:tab/></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Now</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:rPr><w:b/></w:rPr><w:delText xml:space="preserve">Then</w:delText></w:r></w:del><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve"> another follows.</w:t></w:r></w:p>)"},
      {"properties after the text are put first",
       "<w:p><w:r><w:t>The cat sat.</w:t><w:rPr><w:i/></w:rPr></w:r></w:p>",
       {{0, {4, 7}, "dog"}},
       R"(<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">The </w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">dog</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:rPr><w:i/></w:rPr><w:delText xml:space="preserve">cat</w:delText></w:r></w:del><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> sat.</w:t></w:r></w:p>)"},
      {"text behind the span in a second text element",
       "<w:p><w:r><w:t xml:space=\"preserve\">The cat </w:t><w:t>sat.</w:t></w:r></w:p>",
       {{0, {4, 7}, "dog"}},
       R"(<w:p><w:r><w:t xml:space="preserve">The </w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">dog</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">cat</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> </w:t><w:t xml:space="preserve">sat.</w:t></w:r></w:p>)"},
      {"several hunks and two edits in one paragraph",
       "<w:p><w:r><w:t>The cat sat on the mat. It was warm.</w:t></w:r></w:p>",
       {{0, {28, 35}, "is warm"}, {0, {0, 23}, "The dog sat on the rug."}},
       R"(<w:p><w:r><w:t xml:space="preserve">The </w:t></w:r><w:ins w:id="6" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">dog</w:t></w:r></w:ins><w:del w:id="7" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">cat</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> sat on the </w:t></w:r><w:ins w:id="4" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">rug</w:t></w:r></w:ins><w:del w:id="5" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">mat</w:delText></w:r></w:del><w:r><w:t xml:space="preserve">. It w</w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">is</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">as</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> warm.</w:t></w:r></w:p>)"},
  };
}

// Each case's edits written in one batch give the case's body.
void expectWrites(const std::vector<EditCase>& cases) {
  // An ASSERT leaves this helper at once, so the cases behind a failed open or write are not run.
  // A wrong body is an EXPECT and lets the loop go on. The trace puts the case's name into either
  // message.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody(c.body);
    ASSERT_TRUE(d);
    base::Error err = ApplyEdits(*d, c.edits, kStamp);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(bodyXML(*d), c.want);
  }
}

TEST(ApplyEdits, WritesTrackedChanges) { expectWrites(editCases()); }

// A batch stamps its revisions from prepared copies: any author must come
// out as a lone splice, which makes each element by name, writes it.
TEST(ApplyEdits, StampsEveryAuthorAsALoneSpliceDoes) {
  // Covers a run with properties and one without, in two paragraphs, so that a prepared copy is
  // used again after a change of paragraph and of formatting.
  const std::string body =
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>The cat sat.</w:t></w:r></w:p><w:p><w:r><w:t>A dog ran.</w:t></w:r></w:p>";
  // Gives one replacement in the first paragraph and a pure deletion and a replacement in the
  // second. That makes 2 + 1 + 2 = 5 revision elements, the number counted at the end.
  const std::vector<LocatedEdit> edits = {{0, {4, 7}, "dog"}, {1, {2, 5}, ""}, {1, {6, 9}, "walked"}};
  struct Case {
    // The authors hold what needs care in an attribute: markup characters and both quotes, tab and
    // line ends, characters of two to four bytes, and a zero byte. The last string is built with
    // its length, 8, since a plain literal would already stop at the zero byte; what is stored
    // ends there, so "cut" is read back.
    std::string author, stored;  // stored: what the attribute reads back
  } cases[] = {
      {"Ed", "Ed"},
      {"", std::string(kDefaultAuthor)},
      {"A&B <c> \"d\" 'e'", "A&B <c> \"d\" 'e'"},
      {"tab\tline\nreturn\rend", "tab\tline\nreturn\rend"},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
      {std::string("cut\0here", 8), "cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // `o` may still have an empty author. ApplyEdits fills in the defaults itself, while splice
    // takes the stamp as it is given, which is why only the splice call below wraps it in
    // withDefaults.
    const RedlineOptions o{c.author, kWhen};
    auto batch = testdoc::OpenBody(body);
    auto single = testdoc::OpenBody(body);
    ASSERT_TRUE(batch && single);
    ASSERT_TRUE(ApplyEdits(*batch, edits, o).ok());
    // Goes through the paragraphs in ascending order, as the batch does. Both documents draw ids
    // from a counter while writing, so another order would give other numbers and the bodies would
    // differ.
    for (int64_t pid : {int64_t(0), int64_t(1)}) {
      std::vector<LocatedEdit> hunks;
      for (const LocatedEdit& e : edits) {
        if (e.ParaIndex != pid) continue;
        // Every hunk of the paragraph is worked out before the first one is written, because the
        // spans refer to the text as it reads before the edits.
        for (LocatedEdit& h : decomposeEdit(single->BodyParagraphs()[size_t(pid)].Text(), e)) hunks.push_back(h);
      }
      // Later spans go first: a hunk changes the text from its own start onwards, so the spans in
      // front of it still fit when their turn comes. In the second paragraph "ran" at 6 is written
      // before "dog" at 2.
      std::stable_sort(hunks.begin(), hunks.end(),
                       [](const LocatedEdit& a, const LocatedEdit& b) { return a.Span.Start > b.Span.Start; });
      for (const LocatedEdit& h : hunks) {
        // Asks for the paragraphs again on each turn, so every splice works on a fresh reading and
        // not on one taken before the last hunk was written.
        ASSERT_TRUE(splice(single->BodyParagraphs()[size_t(pid)], withDefaults(o), h).ok());
      }
    }
    EXPECT_EQ(bodyXML(*batch), bodyXML(*single));
    int stamped = 0;
    // Looking at the direct children of each paragraph is enough here, since the body has no link
    // or foreign insertion for a change to be nested in.
    for (pugi::xml_node p : wdoc(*batch).body().children()) {
      for (pugi::xml_node k : p.children()) {
        if (std::string_view(k.name()) != "w:ins" && std::string_view(k.name()) != "w:del") continue;
        // The author is compared as it reads back after unescaping, so this checks the stored
        // value itself; the comparison of the two bodies above checks that both ways of writing
        // escape it alike.
        EXPECT_EQ(k.attribute("w:author").value(), c.stored);
        EXPECT_STREQ(k.attribute("w:date").value(), "2024-03-05T14:07:09Z");
        ++stamped;
      }
    }
    EXPECT_EQ(stamped, 5);
  }
}

// The text around a span and the run's other children, in the orders a
// rebuilt run must keep. (pandoc reads a run holding a note reference and
// more text inconsistently, so these stay out of the real-client cases.)
TEST(ApplyEdits, KeepsTheRunsOtherChildrenAroundTheSpan) {
  const std::vector<EditCase> cases = {
      {"note reference behind the text that holds the span",
       "<w:p><w:r><w:t>one two</w:t><w:footnoteReference w:id=\"1\"/></w:r></w:p>",
       {{0, {4, 7}, "six"}},
       R"(<w:p><w:r><w:t xml:space="preserve">one </w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">six</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">two</w:delText></w:r></w:del><w:r><w:footnoteReference w:id="1"/></w:r></w:p>)"},
      {"note reference between the text in front and the span's text",
       "<w:p><w:r><w:t>ab</w:t><w:footnoteReference w:id=\"1\"/><w:t xml:space=\"preserve\"> cd ef</w:t></w:r></w:p>",
       {{0, {6, 8}, "gh"}},
       R"(<w:p><w:r><w:t xml:space="preserve">ab</w:t><w:footnoteReference w:id="1"/><w:t xml:space="preserve"> cd </w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">gh</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">ef</w:delText></w:r></w:del></w:p>)"},
      {"field character and tab in front, text behind",
       "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t><w:fldChar w:fldCharType=\"begin\"/><w:tab/>"
       "<w:t>x y z</w:t></w:r></w:p>",
       {{0, {8, 9}, "w"}},
       R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t><w:fldChar w:fldCharType="begin"/><w:tab/><w:t xml:space="preserve">x y</w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">w</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve"> </w:delText></w:r></w:del><w:r><w:t xml:space="preserve">z</w:t></w:r></w:p>)"},
      {"non-ASCII text on both sides of the span",
       "<w:p><w:r><w:t>caf\xC3\xA9 au lait cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e</w:t></w:r></w:p>",
       {{0, {5, 7}, "\xC3\xA0"}},
       "<w:p><w:r><w:t xml:space=\"preserve\">caf\xC3\xA9 </w:t></w:r><w:ins w:id=\"2\" w:author=\"Ed\" w:date=\"2024-03-05T14:07:09Z\"><w:r><w:t xml:space=\"preserve\">\xC3\xA0</w:t></w:r></w:ins><w:del w:id=\"3\" w:author=\"Ed\" w:date=\"2024-03-05T14:07:09Z\"><w:r><w:delText xml:space=\"preserve\">au</w:delText></w:r></w:del><w:r><w:t xml:space=\"preserve\"> lait cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e</w:t></w:r></w:p>"},
      {"note reference right in front of the span's text",
       "<w:p><w:r><w:t xml:space=\"preserve\">one </w:t><w:footnoteReference w:id=\"1\"/><w:t>two</w:t></w:r></w:p>",
       {{0, {4, 7}, "six"}},
       R"(<w:p><w:r><w:t xml:space="preserve">one </w:t><w:footnoteReference w:id="1"/></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">six</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">two</w:delText></w:r></w:del></w:p>)"},
      {"edits on both sides of a note reference",
       "<w:p><w:r><w:t>one two</w:t><w:footnoteReference w:id=\"1\"/><w:t xml:space=\"preserve\"> three</w:t></w:r></w:p>",
       {{0, {0, 3}, "1"}, {0, {8, 13}, "3"}},
       R"(<w:p><w:ins w:id="4" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">1</w:t></w:r></w:ins><w:del w:id="5" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">one</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> two</w:t><w:footnoteReference w:id="1"/><w:t xml:space="preserve"> </w:t></w:r><w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:t xml:space="preserve">3</w:t></w:r></w:ins><w:del w:id="3" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:delText xml:space="preserve">three</w:delText></w:r></w:del></w:p>)"},
  };
  expectWrites(cases);
}

// Runs the basic replacement in a document that binds the main namespace to "x". New runs, text,
// revisions and their attributes must all take that prefix, while xml:space keeps its own. The
// empty author also shows that ApplyEdits puts in the default by itself.
TEST(ApplyEdits, OtherPrefix) {
  auto d = testdoc::OpenBody("<x:p><x:r><x:t>The cat sat.</x:t></x:r></x:p>", {}, "x");
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyEdits(*d, {{0, {4, 7}, "dog"}}, {"", kWhen}).ok());
  EXPECT_EQ(bodyXML(*d, "x"),
            R"(<x:p><x:r><x:t xml:space="preserve">The </x:t></x:r><x:ins x:id="2" x:author="Tovrel CE" )"
            R"(x:date="2024-03-05T14:07:09Z"><x:r><x:t xml:space="preserve">dog</x:t></x:r></x:ins><x:del x:id="3" )"
            R"(x:author="Tovrel CE" x:date="2024-03-05T14:07:09Z"><x:r><x:delText xml:space="preserve">cat</x:delText>)"
            R"(</x:r></x:del><x:r><x:t xml:space="preserve"> sat.</x:t></x:r></x:p>)");
}

// A stretch written whole keeps the formatting of an old word it repeats.
TEST(Splice, InsertionKeepsRepeatedFormattedWord) {
  // Calls splice directly with the whole text, "see Figure", as one span, so no reduction to word
  // hunks comes first. The new text is then written as one stretch, and the formatting of a
  // repeated word has to be found inside splice.
  const std::string body =
      "<w:p><w:r><w:t xml:space=\"preserve\">see </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>Figure</w:t></w:r></w:p>";
  struct Case {
    // In the first case "Figure" occurs in the new text too and must stay italic, which cuts the
    // insertion into three runs. In the second no old formatted word comes back, so the insertion
    // is one plain run.
    std::string repl, wantIns;
  } cases[] = {
      {"compare Figure 2",
       R"(<w:r><w:t xml:space="preserve">compare </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">)"
       R"(Figure</w:t></w:r><w:r><w:t xml:space="preserve"> 2</w:t></w:r>)"},
      {"compare Table 2", R"(<w:r><w:t xml:space="preserve">compare Table 2</w:t></w:r>)"},
  };
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody(body);
    ASSERT_TRUE(d);
    ASSERT_TRUE(splice(d->BodyParagraphs()[0], kStamp, {0, {0, 10}, c.repl}).ok());
    const std::string got = bodyXML(*d);
    // Cuts out the content of the w:ins. Its date is the last attribute and ends in Z, so the
    // first `Z">` closes its start tag and the content begins three bytes later. This relies on
    // the w:ins standing in front of the w:del, whose start tag ends the same way.
    const size_t a = got.find("Z\">") + 3, b = got.find("</w:ins>");
    EXPECT_EQ(got.substr(a, b - a), c.wantIns) << got;
  }
}

TEST(ApplyEdits, Refusals) {
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  const std::string before = bodyXML(*d);
  // An empty list is a success and not an error, and it leaves the body as it was.
  EXPECT_TRUE(ApplyEdits(*d, {}, kStamp).ok());
  // The first edit is valid and the second names a paragraph that is not there. Paragraph numbers
  // are checked before anything is written, so the valid edit must not be found in the body
  // either, which the comparison below shows.
  EXPECT_EQ(ApplyEdits(*d, {{0, {0, 5}, "Hi"}, {3, {0, 1}, "x"}}, kStamp).message(),
            "edit names paragraph 3, which this document does not have");
  EXPECT_EQ(bodyXML(*d), before);
  // A span without characters is refused even inside the text. Text is added by replacing a
  // stretch around the place, as the pure insertion case does with {0, 11}.
  EXPECT_EQ(ApplyEdits(*d, {{0, {3, 3}, "x"}}, kStamp).message(),
            "paragraph 0: span [3 3] does not fall inside this paragraph's text");
  // "Hello there" has 11 characters, so the span starts inside the text and ends far behind it. It
  // is refused as a whole and not cut to fit.
  EXPECT_EQ(ApplyEdits(*d, {{0, {6, 40}, "x"}}, kStamp).message(),
            "paragraph 0: span [6 40] does not fall inside this paragraph's text");
  EXPECT_EQ(bodyXML(*d), before);

  // The mark of the first paragraph is itself a tracked insertion. The edit names the second
  // paragraph, which is plain, and must still be refused: the refusal holds for the document and
  // not for single paragraphs.
  auto s = testdoc::OpenBody(
      "<w:p><w:pPr><w:rPr><w:ins w:id=\"1\" w:author=\"A\" w:date=\"2020-01-01T00:00:00Z\"/></w:rPr></w:pPr>"
      "<w:r><w:t>One</w:t></w:r></w:p><w:p><w:r><w:t>Two</w:t></w:r></w:p>");
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->HasStructuralRevisions());
  EXPECT_EQ(ApplyEdits(*s, {{1, {0, 3}, "2"}}, kStamp).message(), std::string(kStructuralRevisionsMessage));
  // With nothing to write, the pending structure does not matter, and the call succeeds on the
  // same document.
  EXPECT_TRUE(ApplyEdits(*s, {}, kStamp).ok());
}

// ---- Protected content and place marks beside an edit ----

const std::string kWP = "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";
const std::string kMath = "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";
// Built from kWP when the program starts, so kWP has to stay above it: objects at namespace scope
// in one file are initialised in the order they are defined. The same holds for kMath and whatever
// is built from it.
const std::string kPicture = "<w:drawing><wp:inline " + kWP +
                             "><wp:extent cx=\"9525\" cy=\"9525\"/><wp:docPr id=\"1\" name=\"Icon\"/></wp:inline>"
                             "</w:drawing>";
// A run counts as code here because of its monospace font. In the expected readings such text
// stands between backquotes.
const std::string kCodeRun =
    "<w:r><w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/></w:rPr><w:t>inline_code()</w:t></w:r>";

// An edit quoted as its paragraph's text (a unique match), with its
// replacement.
struct QuotedEdit {
  // A picture, object or equation is quoted as U+FFFC, the one character it has in the text view,
  // and the replacement must repeat that character where the object stays. spanOf takes the first
  // match, so a `find` that occurs twice would edit the earlier place.
  std::string find, replace;
};

// A run of plain text, and a cross-reference field around `result` (its
// runs).
std::string plainRun(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
// Lays out the field as begin, code, separate, result and end, each mark in a run of its own. Only
// the result shows in the text view: the field around "Table 2" reads as those seven characters.
// `result` must be complete runs, since it is put between runs as it is.
std::string refField(const std::string& result) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> REF _Ref1 \\h "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
         result + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// The tracked changes that stand inside the result (or code) of a complex
// field of `p`, which Word would lose on its next field update.
int changesInFields(pugi::xml_node p) {
  // `open` is how many fields surround the current node. It goes up at a begin and down at an end,
  // and a separate leaves it alone, so the code and the result of a field count alike and a field
  // inside another one takes it to 2.
  int open = 0, inside = 0;
  for (pugi::xml_node c = p.first_child(); c; c = xml::Next(c, p)) {
    if (c.type() != pugi::node_element) continue;
    const std::string_view l = testdoc::readings_detail::localOf(c);
    if (l == "fldChar") {
      const std::string_view type = c.attribute("w:fldCharType").value();
      open += type == "begin" ? 1 : type == "end" ? -1 : 0;
    } else if (open > 0 && (l == "ins" || l == "del")) {
      // The walk meets an element before its children. An insertion that wraps the whole field is
      // therefore seen while `open` is still 0 and is not counted; one that starts behind the
      // begin mark is.
      ++inside;
    }
  }
  return inside;
}

// The readings mark what a paragraph holds: [pic], [obj] and [eq] for objects, [fn1] for a note,
// [bm1 ... bm1] and [c9 ... c9]{c9} for bookmark and comment marks, <...> for a link, {...} for a
// simple field, [[@...]] for a complex one and backquotes for code. A mark that moves by one
// character therefore changes the string.
struct KeepCase {
  const char* name;
  std::string body;
  std::vector<QuotedEdit> edits;
  std::string accepted;  // the paragraph's reading with the edits accepted
  std::string rejected;  // with everything rejected; empty: as it read before
  // Whether links, fields, pictures and equations stand exactly as they
  // were (a link's own trailing space is deleted when text follows it).
  bool untouched = true;
};

// The span of `find` in the text view of paragraph 0.
Span spanOf(Document& d, const std::string& find) {
  const std::string text = d.BodyParagraphs()[0].Text();
  const size_t at = text.find(find);
  EXPECT_NE(at, std::string::npos) << find << " in " << text;
  // The failure is already recorded. Without this return, substr(0, npos) would take the whole
  // text as the part in front, and the span would point behind its end.
  if (at == std::string::npos) return {0, 0};
  const int64_t s = int64_t(base::utf8::Count(text.substr(0, at)));
  return {s, s + int64_t(base::utf8::Count(find))};
}

// Every element named `local` (any prefix) below `n`, printed.
std::vector<std::string> printed(pugi::xml_node n, std::string_view local) {
  std::vector<std::string> out;
  for (pugi::xml_node c = n.first_child(); c; c = xml::Next(c, n)) {
    // Matches the local name, since the elements looked for have different prefixes: m:oMath, but
    // w:drawing and w:hyperlink.
    if (c.type() != pugi::node_element || testdoc::readings_detail::localOf(c) != local) continue;
    std::ostringstream s;
    // Raw format adds no line breaks or indents, so an element gives the same string wherever it
    // stands in the tree, and strings from before and after an edit can be compared directly.
    c.print(s, "", pugi::format_raw);
    out.push_back(s.str());
  }
  return out;
}

// The ids of the tracked changes below `n`, in document order.
std::vector<std::string> revisionIDs(pugi::xml_node n) {
  std::vector<std::string> ids;
  for (pugi::xml_node c = n.first_child(); c; c = xml::Next(c, n)) {
    if (c.type() != pugi::node_element) continue;
    const std::string_view l = testdoc::readings_detail::localOf(c);
    // Limits the list to revisions. Bookmarks, comment marks and note references have a w:id as
    // well, but they number other things: a bookmark with id 1 beside a w:ins with id 1 is no
    // clash.
    if (l == "ins" || l == "del" || l == "moveFrom" || l == "moveTo" || l == "rPrChange" || l == "pPrChange") {
      ids.push_back(c.attribute("w:id").value());
    }
  }
  return ids;
}

// Takes a copy, because sorting would disturb the caller's order. The ids are sorted as strings,
// which is not numeric order ("10" comes before "2") but does put equal ids next to each other,
// and adjacent_find needs no more.
void expectUnique(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  auto twice = std::adjacent_find(ids.begin(), ids.end());
  // The message reads *twice, which must not happen at the end of the list. googletest evaluates
  // what is streamed into an EXPECT only when the check fails, and then there is a pair to point
  // at.
  EXPECT_TRUE(twice == ids.end()) << "revision id " << *twice << " is used twice";
}

// Each case puts an edit right beside something that must survive it. The bytes EF BF BC in the
// quotes are U+FFFC, the character of a picture, object or equation. Most cases leave `rejected`
// empty, so rejecting must restore the reading from before. The one inside Ann's insertion gives
// "Run ", because rejecting everything takes her words out too.
std::vector<KeepCase> keepCases() {
  const std::string annIns = "<w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2020-01-01T00:00:00Z\">";
  // In "See Table 2 for" to "See Table 2, for" the comma belongs behind the end mark of the field,
  // which gives "[[@Table 2]], for"; in front of the end mark it would read "[[@Table 2,]]". For
  // brackets the same rule works on both sides: "(" goes in front of the begin mark and ")" behind
  // the end mark. The case whose runs hold text and field marks together needs those runs cut at
  // the marks.
  return {
      {"a picture in its own run",
       "<w:p><w:r><w:t xml:space=\"preserve\">The icon </w:t></w:r><w:r>" + kPicture +
           "</w:r><w:r><w:t>, shown here.</w:t></w:r></w:p>",
       {{"The icon \xEF\xBF\xBC, shown", "The icon \xEF\xBF\xBC shown"}},
       "The icon [pic] shown here."},
      {"a picture sharing its run with the edited text",
       "<w:p><w:r><w:t xml:space=\"preserve\">The icon </w:t>" + kPicture + "<w:t>, shown here.</w:t></w:r></w:p>",
       {{"The icon \xEF\xBF\xBC, shown", "The icon \xEF\xBF\xBC shown"}},
       "The icon [pic] shown here."},
      {"an object",
       "<w:p><w:r><w:t xml:space=\"preserve\">The chart </w:t></w:r><w:r><w:object w:dxaOrig=\"10\" "
       "w:dyaOrig=\"10\"/></w:r><w:r><w:t>, shown here.</w:t></w:r></w:p>",
       {{"The chart \xEF\xBF\xBC, shown", "The chart \xEF\xBF\xBC shown"}},
       "The chart [obj] shown here."},
      {"an equation",
       "<w:p><w:r><w:t xml:space=\"preserve\">where </w:t></w:r><m:oMath " + kMath +
           "><m:r><m:t>x</m:t></m:r></m:oMath><w:r><w:t>, we see it.</w:t></w:r></w:p>",
       {{"where \xEF\xBF\xBC, we", "where \xEF\xBF\xBC we"}},
       "where [eq] we see it."},
      {"text added behind an equation that ends the paragraph",
       "<w:p><w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">so it is </w:t></w:r><m:oMath " +
           kMath + "><m:r><m:t>x</m:t></m:r></m:oMath></w:p>",
       {{"is \xEF\xBF\xBC", "is \xEF\xBF\xBC."}},
       "so it is [eq]."},
      {"a footnote reference in a run of its own",
       "<w:p><w:r><w:t>It has a footnote.</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
       "<w:footnoteReference w:id=\"1\"/></w:r><w:r><w:t xml:space=\"preserve\"> And it continues.</w:t></w:r></w:p>",
       {{"has a footnote. And it continues", "has a footnote, and it continues"}},
       "It has a footnote,[fn1] and it continues."},
      {"a footnote reference inside the edited run",
       "<w:p><w:r><w:t>It has a footnote.</w:t><w:footnoteReference w:id=\"1\"/><w:t xml:space=\"preserve\"> And it "
       "continues.</w:t></w:r></w:p>",
       {{"has a footnote. And it continues", "has a footnote, and it continues"}},
       "It has a footnote,[fn1] and it continues."},
      {"a bookmark around a word of a rewritten stretch",
       "<w:p><w:r><w:t xml:space=\"preserve\">We go to </w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:r>"
       "<w:t>it</w:t></w:r><w:bookmarkEnd w:id=\"1\"/><w:r><w:t xml:space=\"preserve\"> now.</w:t></w:r></w:p>",
       {{"to it now", "into it soon"}},
       "We go into [bm1 it bm1] soon."},
      {"comment marks around a word of a rewritten stretch",
       "<w:p><w:r><w:t xml:space=\"preserve\">We go to </w:t></w:r><w:commentRangeStart w:id=\"9\"/><w:r><w:t>it"
       "</w:t></w:r><w:commentRangeEnd w:id=\"9\"/><w:r><w:commentReference w:id=\"9\"/></w:r><w:r><w:t "
       "xml:space=\"preserve\"> now.</w:t></w:r></w:p>",
       {{"to it now", "into it soon"}},
       "We go into [c9 it c9]{c9} soon."},
      {"punctuation after a hyperlink",
       "<w:p><w:r><w:t xml:space=\"preserve\">Visit the </w:t></w:r><w:hyperlink w:anchor=\"site\"><w:r><w:rPr>"
       "<w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>project site</w:t></w:r></w:hyperlink><w:r><w:t "
       "xml:space=\"preserve\"> for news.</w:t></w:r></w:p>",
       {{"Visit the project site for", "Visit the project site, for"}},
       "Visit the <project site>, for news."},
      // The respelling goes inside the link, which keeps its text once the
      // change is accepted (written beside it, the link would read empty).
      {"a respelling of a link's own words",
       "<w:p><w:r><w:t xml:space=\"preserve\">Host it on </w:t></w:r><w:hyperlink w:anchor=\"gh\"><w:r><w:rPr>"
       "<w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>Github</w:t></w:r></w:hyperlink><w:r><w:t "
       "xml:space=\"preserve\"> today.</w:t></w:r></w:p>",
       {{"Github", "GitHub"}},
       "Host it on <GitHub> today.",
       "",
       false},
      {"words added right behind a link stay outside it",
       "<w:p><w:r><w:t xml:space=\"preserve\">Host it on </w:t></w:r><w:hyperlink w:anchor=\"gh\"><w:r><w:rPr>"
       "<w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>Github</w:t></w:r></w:hyperlink><w:r><w:t "
       "xml:space=\"preserve\"> today.</w:t></w:r></w:p>",
       {{"Github", "Github repo"}},
       "Host it on <Github> repo today."},
      {"punctuation after a hyperlink that ends in a space",
       "<w:p><w:r><w:t xml:space=\"preserve\">Visit the </w:t></w:r><w:hyperlink w:anchor=\"site\"><w:r><w:rPr>"
       "<w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t xml:space=\"preserve\">project site </w:t></w:r></w:hyperlink><w:r>"
       "<w:t>for news.</w:t></w:r></w:p>",
       {{"Visit the project site for", "Visit the project site, for"}},
       "Visit the <project site>, for news.",
       "",
       false},
      {"punctuation after inline code",
       "<w:p><w:r><w:t xml:space=\"preserve\">Call </w:t></w:r>" + kCodeRun +
           "<w:r><w:t xml:space=\"preserve\"> now.</w:t></w:r></w:p>",
       {{"Call inline_code() now", "Call inline_code(), now"}},
       "Call `inline_code()`, now."},
      {"punctuation after a simple field",
       "<w:p><w:r><w:t xml:space=\"preserve\">Printed </w:t></w:r><w:fldSimple w:instr=\" DATE \\@ yyyy \"><w:r>"
       "<w:t>2026</w:t></w:r></w:fldSimple><w:r><w:t xml:space=\"preserve\"> by us.</w:t></w:r></w:p>",
       {{"2026 by", "2026; by"}},
       "Printed {2026}; by us."},
      {"a full stop after a field that ends the paragraph",
       "<w:p><w:r><w:t xml:space=\"preserve\">Printed in </w:t></w:r><w:fldSimple w:instr=\" DATE \\@ yyyy \"><w:r>"
       "<w:t>2026</w:t></w:r></w:fldSimple></w:p>",
       {{"in 2026", "in 2026."}},
       "Printed in {2026}."},
      {"a closing quote and full stop swapped behind italic",
       "<w:p><w:r><w:t xml:space=\"preserve\">the </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>final merge</w:t></w:r>"
       "<w:r><w:t xml:space=\"preserve\">\xE2\x80\x9D. Next</w:t></w:r></w:p>",
       {{"final merge\xE2\x80\x9D.", "final merge.\xE2\x80\x9D"}},
       "the final merge.\xE2\x80\x9D Next"},
      {"a comma added behind an italic title",
       "<w:p><w:r><w:t xml:space=\"preserve\">In </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>Moby Dick</w:t></w:r>"
       "<w:r><w:t xml:space=\"preserve\"> is a whale.</w:t></w:r></w:p>",
       {{"Moby Dick is", "Moby Dick, is"}},
       "In Moby Dick, is a whale."},
      {"punctuation after code inside another author's insertion",
       "<w:p><w:r><w:t xml:space=\"preserve\">Run </w:t></w:r>" + annIns +
           "<w:r><w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/></w:rPr><w:t>f()</w:t></w:r><w:r>"
           "<w:t xml:space=\"preserve\"> and more</w:t></w:r></w:ins></w:p>",
       {{"f() and", "f(), and"}},
       "Run `f()`, and more",
       "Run "},
      // Word rebuilds a complex field's result on every update: text added
      // beside it goes outside, behind its end or in front of its begin.
      {"punctuation after a complex field",
       "<w:p>" + plainRun("See ") + refField(plainRun("Table 2")) + plainRun(" for data.") + "</w:p>",
       {{"See Table 2 for", "See Table 2, for"}},
       "See [[@Table 2]], for data."},
      {"brackets around a complex field",
       "<w:p>" + plainRun("See ") + refField(plainRun("Table 2")) + plainRun(" for data.") + "</w:p>",
       {{"Table 2 for", "(Table 2) for"}},
       "See ([[@Table 2]]) for data."},
      {"a complex field whose result is several runs, at the end of the paragraph",
       "<w:p>" + plainRun("See ") + refField(plainRun("Table") + "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> 2"
                                                                  "</w:t></w:r>") +
           "</w:p>",
       {{"See Table 2", "See Table 2."}},
       "See [[@Table 2]]."},
      {"a complex field sharing its runs with the text around it",
       "<w:p><w:r><w:t xml:space=\"preserve\">See </w:t><w:fldChar w:fldCharType=\"begin\"/>"
       "<w:instrText xml:space=\"preserve\"> PAGEREF p1 \\h </w:instrText><w:fldChar w:fldCharType=\"separate\"/>"
       "<w:t>page 1</w:t></w:r><w:r><w:t>2</w:t><w:fldChar w:fldCharType=\"end\"/><w:t xml:space=\"preserve\"> for "
       "data.</w:t></w:r></w:p>",
       {{"See page 12 for", "See (page 12), for"}},
       "See ([[@page 12]]), for data."},
  };
}

// Rejecting everything gives back the paragraph as it read; accepting
// gives the edited text with each picture, object, equation, link, field,
// code run and mark exactly once, in its place, and the protected elements
// exactly as they were.
TEST(ApplyEdits, KeepsProtectedContentAndMarksInPlace) {
  for (const KeepCase& c : keepCases()) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody(c.body);
    ASSERT_TRUE(d);
    const pugi::xml_node p = d->BodyParagraphs()[0].el;
    // Taken before the edit: the reading with everything rejected is what the paragraph must
    // return to when a case gives no `rejected` of its own.
    const std::string before = testdoc::Reading(p, false);
    std::vector<std::string> kept;
    // These are the elements an edit may neither rewrite nor copy. Code runs and complex fields
    // are not single elements of their own kind, so they are checked by the readings and by
    // changesInFields.
    for (const char* local : {"hyperlink", "fldSimple", "drawing", "object", "oMath"}) {
      for (std::string& x : printed(p, local)) kept.push_back(std::move(x));
    }
    std::vector<LocatedEdit> edits;
    // Every span is looked up in the text before the call, which is what ApplyEdits expects, so
    // several edits of one case need no adjusting for each other.
    for (const QuotedEdit& q : c.edits) edits.push_back({0, spanOf(*d, q.find), q.replace});
    base::Error err = ApplyEdits(*d, edits, kStamp);
    ASSERT_TRUE(err.ok()) << err.message();
    const pugi::xml_node after = d->BodyParagraphs()[0].el;
    EXPECT_EQ(testdoc::Reading(after, true), c.accepted) << bodyXML(*d);
    EXPECT_EQ(testdoc::Reading(after, false), c.rejected.empty() ? before : c.rejected) << bodyXML(*d);
    // When a case allows its link to change, the loop runs over an empty list. The two readings
    // above still check such a case.
    for (const std::string& k : c.untouched ? kept : std::vector<std::string>{}) {
      std::vector<std::string> now;
      for (const char* local : {"hyperlink", "fldSimple", "drawing", "object", "oMath"}) {
        for (std::string& x : printed(after, local)) now.push_back(std::move(x));
      }
      // One match means that the element was neither lost, nor changed by a single byte, nor
      // written twice. It also means that a case must not hold two elements that print alike.
      EXPECT_EQ(std::count(now.begin(), now.end(), k), 1) << k << "\n" << bodyXML(*d);
    }
    const std::string xml = bodyXML(*d);
    EXPECT_EQ(xml.find("\xEF\xBF\xBC"), std::string::npos) << "an object typed as a character: " << xml;
    EXPECT_EQ(changesInFields(after), 0) << xml;
    expectUnique(revisionIDs(after));
  }
}

// Text put beside protected content takes the formatting of the plain text
// next to it, not the content's own.
TEST(ApplyEdits, TextBesideProtectedContentTakesThePlainFormatting) {
  // The plain run has size 20 and the code run has its font and no size, so the properties of the
  // new full stop show which of the two it was formatted after. The code run ends the paragraph,
  // so there is no plain text behind it to take them from.
  auto d = testdoc::OpenBody("<w:p><w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">Call </w:t></w:r>" +
                             kCodeRun + "</w:p>");
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyEdits(*d, {{0, spanOf(*d, "Call inline_code()"), "Call inline_code()."}}, kStamp).ok());
  const std::string xml = bodyXML(*d);
  // Looks for the code run with its exact bytes: it must not have been cut, rebuilt or given
  // xml:space.
  EXPECT_NE(xml.find(kCodeRun), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<w:ins w:id="2" w:author="Ed" w:date="2024-03-05T14:07:09Z"><w:r><w:rPr><w:sz w:val="20"/></w:rPr><w:t xml:space="preserve">.</w:t></w:r></w:ins>)"),
            std::string::npos)
      << xml;
}

// How each character of paragraph `p` is formatted once its tracked
// changes are accepted (or rejected): per code point of its text, 'c' for
// a monospace run, else 'i' italic, 'b' bold, '.' plain.
std::string formatsOf(pugi::xml_node p, bool accept) {
  std::string out;
  // The loop has no step of its own, since the way forward differs: a skipped element is left
  // together with its children (the false passed to Next), any other node is entered.
  for (pugi::xml_node c = p.first_child(); c;) {
    const std::string_view l = testdoc::readings_detail::localOf(c);
    // Accepting drops what stands in a w:del and rejecting what stands in a w:ins, whoever the
    // author is. Both w:t and w:delText are counted further down, so deleted text shows again in
    // the rejected view. Property elements hold no text and are passed over whole.
    if (c.type() == pugi::node_element && (l == (accept ? "del" : "ins") || l == "rPr" || l == "pPr")) {
      c = xml::Next(c, p, false);
      continue;
    }
    if (c.type() == pugi::node_element && (l == "t" || l == "delText")) {
      const pugi::xml_node r = c.parent();
      char f = '.';
      // The order decides for a run with several properties: code comes before italic and italic
      // before bold. A run without w:rPr needs no test of its own, because pugixml answers a
      // lookup in a null node with another null node, and the letter stays '.'.
      if (testdoc::readings_detail::monospaceRun(r)) {
        f = 'c';
      } else if (r.child("w:rPr").child("w:i")) {
        f = 'i';
      } else if (r.child("w:rPr").child("w:b")) {
        f = 'b';
      }
      // Adds one letter per code point and not per byte, so the closing quote, three bytes long,
      // gives one letter and the string lines up with the visible text.
      out.append(base::utf8::Count(c.text().get()), f);
    }
    c = xml::Next(c, p);
  }
  return out;
}

// The text of every w:delText (`del`) or of every inserted w:t, in order.
std::string changedText(pugi::xml_node p, bool del) {
  std::string out;
  for (pugi::xml_node c = p.first_child(); c; c = xml::Next(c, p)) {
    const std::string_view l = testdoc::readings_detail::localOf(c);
    // Deleted text is known by its element name. Inserted text is an ordinary w:t, so its run's
    // parent must be the w:ins: text that has another container between its run and the insertion
    // is not listed.
    if (del ? l == "delText" : (l == "t" && std::string_view(c.parent().parent().name()) == "w:ins")) {
      out += c.text().get();
    }
  }
  return out;
}

// Every character keeps the formatting of the character it carries over
// (unchanged, moved, or replaced word for word), and a new one takes the
// plain text's: punctuation moved or added behind an italic, bold or code
// word does not take the word's formatting. Only what changed is marked.
TEST(ApplyEdits, MovedPunctuationKeepsItsOwnFormatting) {
  // Builds one run, with a w:rPr only when there are properties to put in it, so a plain run has
  // no w:rPr at all. The text goes in unescaped and must hold no markup characters.
  auto run = [](const std::string& text, const std::string& rpr = "") {
    return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r>";
  };
  const std::string kI = "<w:i/>", kB = "<w:b/>", kC = "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/>";
  const std::string kRq = "\xE2\x80\x9D";  // ”
  struct Case {
    const char* name;
    std::string body;
    QuotedEdit edit;
    std::string formats;         // of the accepted text, one letter a character
    // These pin down how much gets marked. Swapping the quote and the full stop marks just those
    // two characters. Adding a comma behind "Moby Dick" writes "Dick" again as "Dick,": the
    // repeated word stays italic and the comma is plain.
    std::string deleted, added;  // what the tracked changes show
  } cases[] = {
      {"a closing quote and full stop swapped behind italic",
       run("the ") + run("final merge", kI) + run(kRq + ". Next"),
       {"final merge" + kRq + ".", "final merge." + kRq},
       "....iiiiiiiiiii.......", kRq + ".", "." + kRq},
      {"the same behind bold", run("the ") + run("final merge", kB) + run(kRq + ". Next"),
       {"final merge" + kRq + ".", "final merge." + kRq}, "....bbbbbbbbbbb.......", kRq + ".", "." + kRq},
      {"the same behind code", run("the ") + run("final_merge", kC) + run(kRq + ". Next"),
       {"final_merge" + kRq + ".", "final_merge." + kRq}, "....ccccccccccc.......", kRq + ".", "." + kRq},
      {"a quotation of one word and its marks", run("the ") + run("merge", kI) + run(kRq + ". Next"),
       {"merge" + kRq + ".", "merge." + kRq}, "....iiiii.......", kRq + ".", "." + kRq},
      {"a word replaced and the marks moved", run("the ") + run("final merge", kI) + run(kRq + ". Next"),
       {"the final merge" + kRq + ".", "the last merge." + kRq}, "....iiiiiiiiii.......",
       "final merge" + kRq + ".", "last merge." + kRq},
      {"a comma added behind an italic title", run("In ") + run("Moby Dick", kI) + run(" is a whale."),
       {"Moby Dick is", "Moby Dick, is"}, "...iiiiiiiii.............", "Dick", "Dick,"},
      {"an italic quote and a plain full stop change places", run("the ") + run("merge" + kRq, kI) + run(". Next"),
       {"merge" + kRq + ".", "merge." + kRq}, "....iiiii.i.....", kRq + ".", "." + kRq},
      {"a one-word change is still written whole", run("the ") + run("colour", kI) + run(". Next"),
       {"colour.", "color."}, "....iiiii......", "colour", "color"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody("<w:p>" + c.body + "</w:p>");
    ASSERT_TRUE(d);
    // The handle is taken before the edit and used after it, so this also relies on the paragraph
    // element staying in place while its content is rewritten.
    const pugi::xml_node p = d->BodyParagraphs()[0].el;
    const std::string before = formatsOf(p, false);
    ASSERT_TRUE(ApplyEdits(*d, {{0, spanOf(*d, c.edit.find), c.edit.replace}}, kStamp).ok());
    EXPECT_EQ(formatsOf(p, true), c.formats) << bodyXML(*d);
    // Rejecting must give back not just the old text but the old formatting of each character,
    // which a comparison of the text alone would miss.
    EXPECT_EQ(formatsOf(p, false), before) << bodyXML(*d);
    EXPECT_EQ(changedText(p, true), c.deleted) << bodyXML(*d);
    EXPECT_EQ(changedText(p, false), c.added) << bodyXML(*d);
  }
}

// A run whose properties carry a tracked change is cut by an edit into
// copies that each get an id of their own.
TEST(ApplyEdits, CopiesOfATrackedPropertyChangeGetFreshIDs) {
  // The tracked change sits inside the run's properties, and those are copied whole for each piece
  // the run is cut into. Without new numbers, id 7 would stand on several elements at once.
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"7\" w:author=\"Ed\" w:date=\"2024-03-05T14:07:09Z\"><w:rPr/>"
      "</w:rPrChange></w:rPr><w:t>The cat sat on the mat.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // "cat" is {4, 7} and "mat" {19, 22}. The old run ends up as "The ", "cat", " sat on the ",
  // "mat" and ".", with "dog" and "rug" added between them.
  ASSERT_TRUE(ApplyEdits(*d, {{0, {4, 7}, "dog"}, {0, {19, 22}, "rug"}}, kStamp).ok());
  const std::vector<std::string> ids = revisionIDs(d->BodyParagraphs()[0].el);
  // The two edits alone make four revision ids. A count of ten or more shows that the property
  // change was carried along into the pieces; had it been dropped, the ids would be unique but too
  // few.
  EXPECT_GE(ids.size(), 10u) << bodyXML(*d);
  expectUnique(ids);
  EXPECT_EQ(testdoc::Reading(d->BodyParagraphs()[0].el, true), "The dog sat on the rug.");
}

// A batch whose edit stands next to an equation writes it and the edits
// around it.
TEST(ApplyEdits, AnEquationBesideAnEditStopsNothing) {
  auto d = testdoc::OpenBody("<w:p><w:r><w:t xml:space=\"preserve\">The sum </w:t></w:r><m:oMath " + kMath +
                             "><m:r><m:t>x+y</m:t></m:r></m:oMath><w:r><w:t>, they say, is big.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // The first edit has the equation in the middle of its span and repeats its character, so just
  // the comma behind it goes. The others lie on both sides, listed in no order, and show that the
  // rest of the batch is written as well.
  const std::vector<LocatedEdit> edits = {{0, spanOf(*d, "sum \xEF\xBF\xBC, they"), "sum \xEF\xBF\xBC they"},
                                          {0, spanOf(*d, "is big"), "is large"},
                                          {0, spanOf(*d, "The"), "A"}};
  base::Error err = ApplyEdits(*d, edits, kStamp);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(testdoc::Reading(d->BodyParagraphs()[0].el, true), "A sum [eq] they say, is large.");
  EXPECT_EQ(testdoc::Reading(d->BodyParagraphs()[0].el, false), "The sum [eq], they say, is big.");
}

// Random paragraphs of words, punctuation, pictures, equations, links,
// code, fields, notes and bookmarks, and random edits over whole words
// that change only plain words and commas: whatever the shape, rejecting
// gives back what stood, accepting gives the edited text, and every
// protected element and mark is there as often as before.
TEST(ApplyEdits, RandomShapesKeepBothReadings) {
  // With a fixed seed a failing round comes back under the same number in the next run. Each pick
  // draws from this one generator, so adding, removing or moving a draw changes every shape that
  // follows.
  std::mt19937 rng(20261216);
  // Gives 0 to n - 1. `n` must be above zero, which is why the loop over the ranges tests for an
  // empty one before it draws.
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  const std::vector<std::string> words = {"alpha", "beta", "gamma", "delta", "echo", "fox", "golf", "hotel"};
  const std::string obj = "\xEF\xBF\xBC";
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    struct token {
      // One unit of the random paragraph as the text view shows it. A `plain` one may be reworded,
      // apart from its first `fixed` bytes; any other must keep its text and may at most get
      // punctuation behind it.
      std::string view;
      bool plain;
      size_t fixed = 0;  // bytes of `view` in front that no edit changes
    };
    std::vector<token> toks;
    std::string xml = "<w:p>";
    // Notes count from 1, bookmarks from 100 and Ann's insertions from 900, so the numbers stay
    // apart in a paragraph of at most 10 units and are easy to tell from each other in a failure
    // message.
    int note = 1, mark = 100;
    const int n = 3 + pick(8);
    for (int k = 0; k < n; ++k) {
      const bool last = k == n - 1;
      // Of the 13 values, 0 to 3 give a plain word, 4 two words in one run, 5 a picture and a word
      // in one run, 6 a picture, 7 an equation, 8 a link, 9 code and 12 a complex field. What is
      // left, 10 and 11, falls to the last branch, a simple field.
      const int kind = pick(13);
      const bool bookmark = pick(6) == 0;
      // Another author's insertion around the token.
      const bool ann = pick(8) == 0;
      const std::string w = words[size_t(pick(int(words.size())))] + (pick(4) == 0 ? "," : "");
      std::string el;
      // Both flags guard the text between units. A unit that already has a note in its run gets no
      // second one, and a link that holds its own trailing space gets neither a note nor another
      // space, which would put two blanks into the text.
      bool noteInRun = false, spaceInLink = false;
      if (kind <= 3) {
        toks.push_back({w, true});
        const std::string rpr = pick(4) == 0 ? "<w:rPr><w:i/></w:rPr>" : "";
        if (pick(5) == 0) {
          // A note reference inside the word's run, behind the word.
          el = "<w:r>" + rpr + "<w:t>" + w + "</w:t><w:footnoteReference w:id=\"" + std::to_string(note++) +
               "\"/></w:r>";
          noteInRun = true;
        } else {
          el = "<w:r>" + rpr + "<w:t xml:space=\"preserve\">" + w + "</w:t></w:r>";
        }
      } else if (kind == 4) {
        // Two words in one run.
        const std::string first = words[size_t(pick(int(words.size())))] + " ";
        // The first word and its blank are fixed, so an edit can change just the second half of
        // the run. For "beta fox," the fixed part is the 5 bytes of "beta ".
        toks.push_back({first + w, true, first.size()});
        el = "<w:r><w:t xml:space=\"preserve\">" + first + w + "</w:t></w:r>";
      } else if (kind == 5) {
        // A picture and a word in one run.
        toks.push_back({obj + w, true, obj.size()});
        el = "<w:r>" + kPicture + "<w:t>" + w + "</w:t></w:r>";
      } else if (kind == 6) {
        toks.push_back({obj, false});
        el = "<w:r>" + kPicture + "</w:r>";
      } else if (kind == 7) {
        toks.push_back({obj, false});
        el = "<m:oMath " + kMath + "><m:r><m:t>x</m:t></m:r></m:oMath>";
      } else if (kind == 8) {
        toks.push_back({"the site", false});
        // A link that holds the space behind it, as Word often makes one.
        spaceInLink = !last && pick(2) == 0;
        el = "<w:hyperlink w:anchor=\"a\"><w:r><w:t xml:space=\"preserve\">the site" + std::string(spaceInLink ? " " : "") +
             "</w:t></w:r></w:hyperlink>";
      } else if (kind == 9) {
        toks.push_back({"f_x()", false});
        el = "<w:r><w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/></w:rPr><w:t>f_x()</w:t></w:r>";
      } else if (kind == 12) {
        toks.push_back({"Table 2", false});
        el = refField(plainRun("Table 2"));
      } else {
        toks.push_back({"2026", false});
        el = "<w:fldSimple w:instr=\" DATE \"><w:r><w:t>2026</w:t></w:r></w:fldSimple>";
      }
      // Ann's insertion is put on before the bookmark, so the marks stand around her w:ins and not
      // inside it.
      if (ann) el = "<w:ins w:id=\"" + std::to_string(900 + k) + "\" w:author=\"Ann\" w:date=\"2020-01-01T00:00:00Z\">" + el + "</w:ins>";
      if (bookmark) {
        el = "<w:bookmarkStart w:id=\"" + std::to_string(mark) + "\" w:name=\"b\"/>" + el + "<w:bookmarkEnd w:id=\"" +
             std::to_string(mark) + "\"/>";
        ++mark;
      }
      xml += el;
      if (!noteInRun && !spaceInLink && pick(4) == 0) {
        xml += "<w:r><w:footnoteReference w:id=\"" + std::to_string(note++) + "\"/></w:r>";
      }
      // One blank run between two units, none behind the last and none behind a link that brought
      // its own. The view is therefore the units joined by single blanks, as the loop below puts
      // it together.
      if (!last && !spaceInLink) xml += "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>";
    }
    xml += "</w:p>";
    auto d = testdoc::OpenBody(xml);
    ASSERT_TRUE(d);
    std::string text;
    std::vector<int64_t> at;  // each token's first code point
    for (const token& t : toks) {
      if (!text.empty()) text += " ";
      // The blank is added first and the length taken after it, so the position is that of the
      // unit's first character. With "alpha," and "f_x()" the units start at 0 and 7.
      at.push_back(int64_t(base::utf8::Count(text)));
      text += t.view;
    }
    // Makes sure that the paragraph reads as planned before any span is taken from these
    // positions. Otherwise an error in the generator would look like an error in the edit.
    ASSERT_EQ(d->BodyParagraphs()[0].Text(), text) << xml;

    // One or two edits over whole tokens, apart from each other.
    std::vector<LocatedEdit> edits;
    std::vector<std::pair<size_t, std::string>> byEdit;  // token range start and its new text, last first
    // Splits the units at a random place and allows one edit on each side. The edits can share no
    // unit, and at least the blank between two units lies between them. With a cut at 0 the first
    // part is empty and the second is the whole paragraph.
    const size_t cut = size_t(pick(int(toks.size())));
    const std::pair<size_t, size_t> ranges[] = {{0, cut}, {cut, toks.size()}};
    for (auto [a, b] : ranges) {
      // The test for an empty part comes first and keeps pick(0), a division by zero, from being
      // reached. After it, one part in three is left without an edit.
      if (a >= b || pick(3) == 0) continue;
      // `from` lies in the part and `to` is at least one behind it and at most the part's end, so
      // an edit covers one or more whole units.
      const size_t from = a + size_t(pick(int(b - a))), to = from + 1 + size_t(pick(int(b - from)));
      std::string repl;
      for (size_t k = from; k < to; ++k) {
        std::string v = toks[k].view;
        if (toks[k].plain) {
          const std::string head = v.substr(0, toks[k].fixed);
          std::string tail = v.substr(toks[k].fixed);
          // A new word takes over the comma of the old one: "alpha," can become "fox,". The next
          // draw then removes or adds a comma on its own, so the word and its punctuation change
          // apart or together. The tail holds at least a word, so back() has a character to read.
          if (pick(3) == 0) tail = words[size_t(pick(int(words.size())))] + (tail.back() == ',' ? "," : "");
          if (pick(4) == 0) tail = tail.back() == ',' ? tail.substr(0, tail.size() - 1) : tail + ",";
          v = head + tail;
        } else if (pick(4) == 0) {
          // The mark is added behind the unit's unchanged text. The protected part must stay as it
          // is, and the comma or semicolon has to end up outside it.
          v += pick(2) == 0 ? "," : ";";  // punctuation right behind protected content
        }
        if (!repl.empty()) repl += " ";
        repl += v;
      }
      // The end is the start of the last unit plus its length in code points. A picture with
      // "echo" in its run is 7 bytes but 5 code points long.
      const int64_t s = at[from], e = at[to - 1] + int64_t(base::utf8::Count(toks[to - 1].view));
      edits.push_back({0, {s, e}, repl});
    }
    if (edits.empty()) continue;
    std::string want = text;
    // The edits were added from left to right. Applying them from the last to the first keeps the
    // positions of the earlier one valid, and Slice cuts by code points as the spans do.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
      const std::string head(base::utf8::Slice(want, 0, size_t(it->Span.Start)));
      const std::string tail(base::utf8::Slice(want, size_t(it->Span.End), base::utf8::Count(want)));
      want = head + it->Replace + tail;
    }
    const std::string before = testdoc::Reading(d->BodyParagraphs()[0].el, false);
    // The reading with the changes accepted, taken before the edit, is the measure for the counts
    // below: Ann's words are in it, as they are in the accepted result.
    const std::string was = testdoc::Reading(d->BodyParagraphs()[0].el, true);
    base::Error err = ApplyEdits(*d, edits, kStamp);
    ASSERT_TRUE(err.ok()) << err.message() << "\n" << xml;
    const pugi::xml_node p = d->BodyParagraphs()[0].el;
    EXPECT_EQ(testdoc::Reading(p, false), before) << xml << "\n" << bodyXML(*d);
    const std::string accepted = testdoc::Reading(p, true);
    auto count = [](const std::string& s, const std::string& what) {
      size_t c = 0;
      for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++c;
      return c;
    };
    // Counts how often each mark occurs before and after, with the opening and closing ones listed
    // apart, so that a lost half of a pair is noticed. Just the numbers are compared here; that a
    // mark also returns to its place is checked by the rejected reading above.
    for (const char* what : {"[fn", "[bm", " bm", "[pic]", "[eq]", "<", ">", "{", "}", "`", "[[", "]]"}) {
      EXPECT_EQ(count(accepted, what), count(was, what)) << what << "\n" << was << "\n" << accepted << "\n" << bodyXML(*d);
    }
    expectUnique(revisionIDs(p));
    EXPECT_EQ(changesInFields(p), 0) << xml << "\n" << bodyXML(*d);
    EXPECT_EQ(bodyXML(*d).find(obj), std::string::npos);
    // Comes last because it changes the document. The readings judge the tracked form; this takes
    // the product's own accept and compares the plain text with the one worked out by hand.
    ASSERT_TRUE(AcceptRevisions(*d).ok());
    std::string asked;
    for (const LocatedEdit& e : edits) asked += "[" + std::to_string(e.Span.Start) + " " + std::to_string(e.Span.End) + "] -> \"" + e.Replace + "\"\n";
    EXPECT_EQ(d->BodyParagraphs()[0].Text(), want) << asked << xml << "\n" << before << "\n" << accepted;
  }
}

TEST(SameFormatting, ComparesPropertySubtreesWhole) {
  // An empty string is a run with no w:rPr, which differs from one with an empty w:rPr. Attribute
  // order counts too: the same two font attributes in another order make a difference. The last
  // case has the same two elements side by side and nested, so a comparison that lists names
  // without their depth would wrongly call them equal.
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"", "", true},
      {"<w:rPr><w:i/></w:rPr>", "<w:rPr><w:i/></w:rPr>", true},
      {"<w:rPr><w:rFonts w:ascii=\"A\" w:hAnsi=\"B\"/><w:sz w:val=\"22\"/></w:rPr>",
       "<w:rPr><w:rFonts w:ascii=\"A\" w:hAnsi=\"B\"/><w:sz w:val=\"22\"/></w:rPr>", true},
      {"<w:rPr><w:i/></w:rPr>", "", false},
      {"", "<w:rPr/>", false},
      {"<w:rPr><w:i/></w:rPr>", "<w:rPr><w:i/><w:b/></w:rPr>", false},
      {"<w:rPr><w:sz w:val=\"22\"/></w:rPr>", "<w:rPr><w:sz w:val=\"24\"/></w:rPr>", false},
      {"<w:rPr><w:rFonts w:ascii=\"A\" w:hAnsi=\"B\"/></w:rPr>", "<w:rPr><w:rFonts w:hAnsi=\"B\" w:ascii=\"A\"/></w:rPr>",
       false},
      {"<w:rPr><w:rFonts w:ascii=\"A\"/></w:rPr>", "<w:rPr><w:rFonts w:ascii=\"A\" w:hAnsi=\"A\"/></w:rPr>", false},
      {"<w:rPr><w:b/><w:i/></w:rPr>", "<w:rPr><w:b><w:i/></w:b></w:rPr>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    auto d = testdoc::OpenBody(std::string("<w:p><w:r>") + c.a + "<w:t>x</w:t></w:r><w:r>" + c.b +
                               "<w:t>y</w:t></w:r></w:p>");
    ASSERT_TRUE(d);
    const pugi::xml_node p = d->BodyParagraphs()[0].el;
    // The body is written without white space between the runs, so the paragraph's first child and
    // its next sibling are the two runs themselves.
    const pugi::xml_node a = p.first_child(), b = a.next_sibling();
    EXPECT_EQ(sameFormatting(a, b), c.same);
    // Asks the other way round as well: with one side shorter, such as i against i and b, a
    // comparison that stops at the end of its first argument would answer yes in one direction.
    EXPECT_EQ(sameFormatting(b, a), c.same);
    EXPECT_TRUE(sameFormatting(a, a));
  }
}

// The view text after `edits` (spans of `text`, not overlapping).
std::string editedText(std::string text, std::vector<LocatedEdit> edits) {
  // Decoded to one element per code point, the text can be indexed with spans directly. Both
  // arguments are copies, so sorting the edits leaves the caller's list in its order.
  std::u32string r = base::utf8::Decode(text);
  // Works from the back, so a replacement of another length does not move the spans still to come.
  // Touching edits such as {0, 4} and {4, 10} are no problem, since each replaces just its own
  // characters.
  std::sort(edits.begin(), edits.end(), [](auto& a, auto& b) { return a.Span.Start > b.Span.Start; });
  for (const LocatedEdit& e : edits) r.replace(e.Span.Start, e.Span.Len(), base::utf8::Decode(e.Replace));
  return base::utf8::Encode(r);
}

// ApplyEdits reads each paragraph once and keeps its map true while it
// writes the hunks from the end towards the start; a splice at a time
// reads the paragraph afresh before each hunk. Both must write the same
// document.
TEST(ApplyEdits, OneReadPerParagraphWritesWhatASpliceAtATimeWrites) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<LocatedEdit> edits;
  };
  const std::string annIns = "<w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2020-01-01T00:00:00Z\">";
  // The bodies are chosen for what can put a kept map out of step: several cuts in one run, hunks
  // that touch, links and foreign insertions that get split, runs rebuilt around notes and field
  // marks, text of more than one byte per character, and a second paragraph with the edits listed
  // in mixed order.
  const std::vector<Case> cases = {
      {"three edits in one run", "<w:p><w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t>one two three four five</w:t></w:r></w:p>",
       {{0, {0, 3}, "1"}, {0, {8, 14}, ""}, {0, {14, 18}, "4"}}},
      {"touching edits across runs",
       "<w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>Figure</w:t></w:r>"
       "<w:r><w:t xml:space=\"preserve\"> 2 now.</w:t></w:r></w:p>",
       {{0, {0, 4}, "Note "}, {0, {4, 10}, "Table"}, {0, {10, 12}, " 3"}}},
      {"hyperlink between edits",
       "<w:p><w:r><w:t xml:space=\"preserve\">Go to </w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:t>the "
       "site</w:t></w:r></w:hyperlink><w:r><w:t xml:space=\"preserve\"> today or later.</w:t></w:r></w:p>",
       {{0, {0, 2}, "Run"}, {0, {3, 9}, "into a"}, {0, {20, 22}, "and"}}},
      {"edits inside and in front of another author's insertion",
       "<w:p><w:r><w:t xml:space=\"preserve\">Old words </w:t></w:r>" + annIns +
           "<w:r><w:t xml:space=\"preserve\">one two </w:t></w:r><w:smartTag w:uri=\"u\" w:element=\"e\"><w:r>"
           "<w:t>three</w:t></w:r></w:smartTag><w:r><w:t xml:space=\"preserve\"> four five</w:t></w:r></w:ins></w:p>",
       {{0, {0, 3}, "New"}, {0, {10, 13}, "1"}, {0, {14, 17}, "2"}, {0, {18, 28}, "3 4"}, {0, {29, 33}, "5"}}},
      {"note reference and field characters kept in rebuilt runs",
       "<w:p><w:r><w:t>Claim one</w:t><w:footnoteReference w:id=\"1\"/><w:t xml:space=\"preserve\"> is true, page "
       "</w:t><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
       "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r><w:r>"
       "<w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       {{0, {0, 5}, "Statement"}, {0, {6, 9}, "1"}, {0, {13, 17}, "right"}}},
      {"tab and non-ASCII text", "<w:p><w:r><w:t>caf\xC3\xA9 na\xC3\xAFve</w:t><w:tab/><w:t>r\xC3\xA9sum\xC3\xA9 end</w:t></w:r></w:p>",
       {{0, {0, 4}, "bar"}, {0, {5, 11}, "naive"}, {0, {12, 18}, "CV"}}},
      {"a second paragraph and an edit list out of order",
       "<w:p><w:r><w:t>First para here.</w:t></w:r></w:p><w:p><w:r><w:t>Second one here.</w:t></w:r></w:p>",
       {{1, {0, 6}, "2nd"}, {0, {0, 5}, "1st"}, {1, {11, 15}, "there"}, {0, {11, 15}, "there"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto batch = testdoc::OpenBody(c.body);
    auto single = testdoc::OpenBody(c.body);
    ASSERT_TRUE(batch && single);
    base::Error err = ApplyEdits(*batch, c.edits, kStamp);
    ASSERT_TRUE(err.ok()) << err.message();

    std::vector<LocatedEdit> hunks;
    for (const LocatedEdit& e : c.edits) {
      // Breaks the edits into hunks while `single` is still unchanged, so the spans are those that
      // ApplyEdits starts from too.
      for (LocatedEdit& h : decomposeEdit(single->BodyParagraphs()[size_t(e.ParaIndex)].Text(), e)) hunks.push_back(h);
    }
    // Paragraphs ascend and spans descend within each, which is the order the batch writes in.
    // Another order would give other ids and fail the comparison, even if the text came out the
    // same.
    std::stable_sort(hunks.begin(), hunks.end(), [](const LocatedEdit& a, const LocatedEdit& b) {
      return a.ParaIndex != b.ParaIndex ? a.ParaIndex < b.ParaIndex : a.Span.Start > b.Span.Start;
    });
    for (const LocatedEdit& h : hunks) {
      base::Error e = splice(single->BodyParagraphs()[size_t(h.ParaIndex)], kStamp, h);
      ASSERT_TRUE(e.ok()) << e.message();
    }
    EXPECT_EQ(bodyXML(*batch), bodyXML(*single));

    std::vector<std::string> want;
    // A third copy is opened because both others have been edited by now. It supplies the old text
    // for a check that uses neither way of writing: the edits applied to a plain string.
    auto original = testdoc::OpenBody(c.body);
    for (const ParagraphXML& p : original->BodyParagraphs()) {
      std::vector<LocatedEdit> mine;
      for (const LocatedEdit& e : c.edits) {
        if (e.ParaIndex == p.Index) mine.push_back(e);
      }
      // Paragraphs come in the order of their index, so an entry's place in the list is its
      // paragraph's number, which the last check uses to look it up.
      want.push_back(editedText(p.Text(), mine));
    }
    for (const ParagraphXML& p : batch->BodyParagraphs()) EXPECT_EQ(p.Text(), want[size_t(p.Index)]);
  }
}

// Spans are positions of the text before the call, even where a hunk
// written later in the paragraph changes how the white space in front of
// it reads: "a .b" shows its space, "a .)" does not, so reading the
// paragraph again after the first hunk would move the second one onto
// the full stop.
TEST(ApplyEdits, SpansAreThoseOfTheTextBeforeTheCall) {
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>x a .b</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // Makes sure that the blank in front of the full stop is visible to begin with, since the spans
  // below count it: the blank is 3, the full stop 4 and "b" 5.
  ASSERT_EQ(d->BodyParagraphs()[0].Text(), "x a .b");
  // The replacement of "b" at {5, 6} is the later one and is written first, and it is what changes
  // how the text in front reads. The deletion at {3, 4} must still hit the blank.
  base::Error err = ApplyEdits(*d, {{0, {3, 4}, ""}, {0, {5, 6}, ")"}}, kStamp);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(d->BodyParagraphs()[0].Text(), "x a.)");
  // The text alone could come out right by another way, so this looks for the blank itself as the
  // deleted text.
  EXPECT_NE(bodyXML(*d).find("<w:delText xml:space=\"preserve\"> </w:delText>"), std::string::npos) << bodyXML(*d);
}







// ---- Real clients: the written documents read right in other programs ----

using testdoc::HaveTool;
using testdoc::RunTool;

// Makes each stretch of white space one blank and drops it at both ends: " a \\n b " becomes "a
// b". pandoc breaks long lines in its plain output, and after this a line end compares equal to
// the blank of the paragraph's text.
std::string squeeze(const std::string& s) {
  std::string out;
  for (char c : s) {
    // The cast is needed because isspace is undefined for negative values, and the bytes of
    // non-ASCII characters are negative where char is signed.
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The notes a body with a w:footnoteReference w:id="1" needs for real
// readers to load it.
const char* const kNoteText = "A source says so.";
std::vector<testdoc::Part> footnoteParts() { return testdoc::FootnoteParts(kNoteText); }

TEST(RealClients, PandocAndLibreOfficeReadTheEdits) {
  // pandoc does all the text checks, so without it nothing is left to test. LibreOffice is asked
  // for separately and may be missing without stopping the pandoc part.
  if (!HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: tracked edits not checked in a real reader";
  const bool office = HaveTool("soffice");
  const std::string dir = testdoc::TempPath("redline_real");
  std::filesystem::create_directories(dir);
  int i = 0;
  std::vector<std::string> saved;
  for (const EditCase& c : editCases()) {
    SCOPED_TRACE(c.name);
    const bool note = c.body.find("footnoteReference") != std::string::npos;
    auto d = testdoc::OpenBody(c.body, note ? footnoteParts() : std::vector<testdoc::Part>{});
    ASSERT_TRUE(d);
    // Text and edits are taken before ApplyEdits runs. Afterwards the paragraph's view would show
    // the new text, and the old one could not be compared with the rejected reading.
    std::string oldText = d->BodyParagraphs()[0].Text();
    const std::string newText = editedText(oldText, c.edits);
    ASSERT_TRUE(ApplyEdits(*d, c.edits, kStamp).ok());
    // Files are numbered, not named after their case: the case names hold blanks, and the paths
    // are later joined into one list with blanks between them.
    const std::string path = dir + "/case" + std::to_string(i++) + ".docx";
    ASSERT_TRUE(d->Save(path).ok());
    std::string out;
    // pandoc drops the text of a run that also holds a field character, in
    // the unedited document too; compare without white space there.
    auto norm = [&](const std::string& t) {
      std::string q = squeeze(t);
      // White space is removed altogether for cases with a field, from the output and the wanted
      // text alike, because the text pandoc leaves out takes blanks with it.
      if (c.body.find("fldChar") != std::string::npos) std::erase(q, ' ');
      return q;
    };
    // pandoc marks the note reference "[1]" in the line and gives the note
    // after the body: the note must be there, and the line must read as
    // `text` around the mark. pandoc drops the rest of a run that holds the
    // reference, in the unedited document too; there the line is the start
    // of `text` up to the mark.
    const bool textAfterNote = bodyXML(*d).find("<w:footnoteReference w:id=\"1\"/><w:t") != std::string::npos;
    auto expectRead = [&](const std::string& out, const std::string& text) {
      std::string q = squeeze(out);
      if (!note) {
        EXPECT_EQ(norm(q), norm(text));
        return;
      }
      const std::string tail = " [1] " + std::string(kNoteText);
      // The note's number and text must close the output. They are cut off before the search, so
      // that the "[1]" found next is the mark in the line and not the one in front of the note.
      ASSERT_TRUE(q.ends_with(tail)) << q;
      q.resize(q.size() - tail.size());
      const size_t mark = q.find("[1]");
      ASSERT_NE(mark, std::string::npos) << q;
      const std::string before = q.substr(0, mark), after = q.substr(mark + 3);
      if (textAfterNote) {
        EXPECT_EQ(after, "") << q;
        EXPECT_FALSE(before.empty()) << q;
        // With text behind the reference in the same run the line ends at the mark, so the wanted
        // text can only be required to begin with it. The check for a part that is not empty
        // matters, because every string starts with the empty one.
        EXPECT_TRUE(squeeze(text).starts_with(before)) << q << " | " << text;
      } else {
        EXPECT_EQ(squeeze(before + after), squeeze(text));
      }
    };
    ASSERT_TRUE(RunTool("pandoc --track-changes=accept -t plain " + path, out)) << out;
    expectRead(out, newText);
    // Rejecting everything also rejects the other author's insertion.
    if (c.body.find("w:author=\"Ann\"") != std::string::npos) oldText = "Old";
    ASSERT_TRUE(RunTool("pandoc --track-changes=reject -t plain " + path, out)) << out;
    expectRead(out, oldText);
    saved.push_back(path);
  }
  // One LibreOffice start converts every case: starting it costs seconds.
  if (office && !saved.empty()) {
    std::string out, files;
    for (const std::string& p : saved) files += " " + p;
    // Asks LibreOffice to turn the documents into text files in the same directory. What they say
    // is not compared: a file that exists shows that the document could be opened.
    ASSERT_TRUE(testdoc::OfficeConvert(files, "txt", dir, dir, out)) << out;
    for (const std::string& p : saved) {
      // Replaces the five characters of ".docx" to get the name of the converted file.
      std::string txt = p.substr(0, p.size() - 5) + ".txt";
      EXPECT_TRUE(std::filesystem::exists(txt)) << p << ": " << out;
    }
  }
  // Reached only when no ASSERT has ended the test, so after such a failure the written documents
  // stay in the directory and can be opened.
  std::filesystem::remove_all(dir);
  // GTEST_SKIP leaves the test, so it has to stand behind the clean-up. The test is then reported
  // as skipped although the pandoc checks have run.
  if (!office) GTEST_SKIP() << "soffice is not installed: LibreOffice conversion not checked";
}

// What pandoc's plain text shows of a reading: pictures, objects and the
// results of simple fields not at all, an equation by its text (the cases'
// equations are "x"), a note as its number with the note at the end.
std::string asPandocReads(const std::string& reading) {
  // Removes bookmark and comment marks together with the blank that belongs to each: "into [c9 it
  // c9]{c9} soon" becomes "into it soon". If the blanks stayed, the words would be right but a
  // blank too many could stand in front of punctuation.
  std::string t = std::regex_replace(reading, std::regex(R"(\[(bm|c)[0-9]+ | (bm|c)[0-9]+\]|\{c[0-9]+\})"), "");
  // A simple field goes together with its text, so "Printed {2026}; by us." becomes "Printed ; by
  // us.". Links, code and complex fields lose just their marks and keep what is between them.
  t = std::regex_replace(t, std::regex(R"(\[pic\]|\[obj\]|\{[^}]*\}|[<>`]|\[\[|\]\]|@)"), "");
  t = std::regex_replace(t, std::regex(R"(\[eq\])"), "x");
  // Has to be asked before the next line rewrites the marks, after which no "[fn" is left. For a
  // note the text gets the number in the line and the note at the end: "footnote,[1] and it
  // continues. [1] A source says so."
  const bool note = t.find("[fn") != std::string::npos;
  t = std::regex_replace(t, std::regex(R"(\[fn([0-9]+)\])"), "[$1]");
  if (note) t += " [1] " + std::string(kNoteText);
  return squeeze(t);
}

// The written shapes read in pandoc, changes accepted and rejected, and
// open in LibreOffice. Where pandoc reads even the unedited paragraph short
// of its text (it drops a run that holds a picture or a note reference and
// text), it is only asked to read the result.
// The comments part a body with comment 9's marks needs for real readers
// to load it.
std::vector<testdoc::Part> commentParts() {
  // The id 9 is the one that the comment marks in the case's body point to; the two must be
  // changed together.
  return testdoc::CommentParts(
      "<w:comment w:id=\"9\" w:author=\"Ann\" w:date=\"2020-01-01T00:00:00Z\" "
      "w:initials=\"A\"><w:p><w:r><w:t>Which?</w:t></w:r></w:p></w:comment>");
}

TEST(RealClients, PandocAndLibreOfficeReadWhatIsKeptBesideEdits) {
  if (!HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: kept content not checked in a real reader";
  const bool office = HaveTool("soffice");
  const std::string dir = testdoc::TempPath("keep_real");
  std::filesystem::create_directories(dir);
  int i = 0;
  std::vector<std::string> saved;
  for (const KeepCase& c : keepCases()) {
    SCOPED_TRACE(c.name);
    // Adds the part that the body's references point into. The two tests exclude each other, so a
    // body with both a note and a comment would get just the notes.
    const std::vector<testdoc::Part> parts = c.body.find("footnoteReference") != std::string::npos ? footnoteParts()
                                             : c.body.find("commentReference") != std::string::npos
                                                 ? commentParts()
                                                 : std::vector<testdoc::Part>{};
    auto d = testdoc::OpenBody(c.body, parts);
    ASSERT_TRUE(d);
    // Saved before the edit and under the same number as the edited file, whose line raises the
    // counter. It shows what pandoc makes of the case when nothing has been changed.
    const std::string original = dir + "/original" + std::to_string(i) + ".docx";
    ASSERT_TRUE(d->Save(original).ok());
    const std::string before = testdoc::Reading(d->BodyParagraphs()[0].el, false);
    std::vector<LocatedEdit> edits;
    for (const QuotedEdit& q : c.edits) edits.push_back({0, spanOf(*d, q.find), q.replace});
    ASSERT_TRUE(ApplyEdits(*d, edits, kStamp).ok());
    const std::string path = dir + "/keep" + std::to_string(i++) + ".docx";
    ASSERT_TRUE(d->Save(path).ok());
    std::string out, was;
    ASSERT_TRUE(RunTool("pandoc --track-changes=reject -t plain " + original, was)) << was;
    // Compares pandoc's view of the unedited document with the wanted one. When they already
    // differ, the difference is pandoc's, and the edited document just has to be read without an
    // error.
    const bool faithful = asPandocReads(before) == squeeze(was);
    ASSERT_TRUE(RunTool("pandoc --track-changes=reject -t plain " + path, out)) << out;
    if (faithful) {
      EXPECT_EQ(squeeze(out), asPandocReads(c.rejected.empty() ? before : c.rejected));
    }
    ASSERT_TRUE(RunTool("pandoc --track-changes=accept -t plain " + path, out)) << out;
    if (faithful) {
      // The same `faithful`, found with the changes rejected, decides here too, since the accepted
      // text passes through the same kinds of run.
      EXPECT_EQ(squeeze(out), asPandocReads(c.accepted));
    }
    saved.push_back(path);
  }
  if (office && !saved.empty()) {
    std::string out, files;
    for (const std::string& p : saved) files += " " + p;
    // One conversion for the whole list, after the loop, with the edited documents only. The
    // unedited ones are not in `saved` and are not converted.
    ASSERT_TRUE(testdoc::OfficeConvert(files, "txt", dir, dir, out)) << out;
    for (const std::string& p : saved) {
      EXPECT_TRUE(std::filesystem::exists(p.substr(0, p.size() - 5) + ".txt")) << p << ": " << out;
    }
  }
  std::filesystem::remove_all(dir);
  if (!office) GTEST_SKIP() << "soffice is not installed: LibreOffice conversion not checked";
}

}  // namespace
}  // namespace docx

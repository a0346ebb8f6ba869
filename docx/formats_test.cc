/*
 * Exercises tracked run-format changes end to end: a test opens a document from a literal body,
 * applies changes over character spans, and compares the serialised body with the exact XML
 * expected. Cuts, property order, record ids and kept originals therefore all show up in one
 * string comparison. The tests share a fixed stamp, a builder for the expected change record and a
 * wrapper that expects success; those about errors or pending records call the function directly.
 * Where exact XML would hide the point, as with hyphens, notes and pictures, the runs are read
 * back with italic ones between asterisks. The last test saves a file and has outside programs
 * read it.
 */
#include "docx/formats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/utf8.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/internal/readings_testing.h"
#include "docx/testing.h"

namespace docx {
namespace {

using namespace std::chrono;

// The time is fixed so that the output can be compared as text: 14h + 7min + 9s on 5 March is the
// 14:07:09Z spelled out in kMark. The two must be changed together.
const RedlineOptions kStamp{"Ed", sys_days{2024y / 3 / 5} + 14h + 7min + 9s};
// The stamp's attributes after w:id.
const std::string kMark = "w:author=\"Ed\" w:date=\"2024-03-05T14:07:09Z\"";

// Expected record for a run whose properties were `before`. The id is passed in because tests also
// check which ids are handed out. The prefix w is written into the text, so a document using
// another prefix needs its expectation spelled out by hand.
std::string change(int id, const std::string& before) {
  // A run that had no properties is recorded with an empty w:rPr, not with none: the original
  // state is itself "no properties", and that is what rejecting has to restore.
  return "<w:rPrChange w:id=\"" + std::to_string(id) + "\" " + kMark + ">" +
         (before.empty() ? "<w:rPr/>" : "<w:rPr>" + before + "</w:rPr>") + "</w:rPrChange>";
}

// The serialised children of the main document's body.
std::string bodyXML(Document& d, const std::string& p = "w") {
  // Serialising the live tree shows edits without saving the document.
  auto s = xml::Serialize(wdoc(d).doc());
  EXPECT_TRUE(s.ok());
  const std::string open = "<" + p + ":body>", close = "</" + p + ":body>";
  // The first opening tag and the last closing tag bound the content. When either is not found the
  // whole serialisation is returned, so a failed comparison prints what was really there.
  const size_t a = s->find(open), b = s->rfind(close);
  return a == std::string::npos || b == std::string::npos ? *s : s->substr(a + open.size(), b - a - open.size());
}

// For changes that must succeed. EXPECT is used because ASSERT cannot stand in a function that
// returns a value, so a failure is reported here and the counts are still returned to be compared.
std::vector<int64_t> apply(Document& d, const std::vector<FormatChange>& changes) {
  std::vector<int64_t> counts;
  base::Error err = ApplyFormatChanges(d, changes, kStamp, counts);
  EXPECT_TRUE(err.ok()) << err.message();
  return counts;
}

// Both ends of the span fall inside a run. "Hello " covers [0,6) and "bold world" [6,16), so
// [2,10) cuts the first at "He" and the second after "bold". Four runs result, and only the two
// middle ones are altered and counted.
TEST(ApplyFormatChanges, RemovingBoldAcrossRunsCutsAtTheSpanAndRecordsEachRun) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r w:rsidR=\"00A1\"><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Hello </w:t></w:r>"
      "<w:r><w:rPr><w:b/><w:i/></w:rPr><w:t>bold world</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // "llo bold"
  EXPECT_EQ(apply(*d, {{.Pid = 0, .Span = {2, 10}, .RemoveBold = true}}), std::vector<int64_t>{2});
  // The outer pieces keep their properties and get no record. Each inner piece records its own
  // original, with bold alone in one and bold and italic in the other, under separate ids. Cut
  // text is marked to preserve space, without which the space ending "llo " could be lost.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">He</w:t></w:r>"
            "<w:r><w:rPr>" + change(2, "<w:b/>") + "</w:rPr><w:t xml:space=\"preserve\">llo </w:t></w:r>"
            "<w:r><w:rPr><w:i/>" + change(3, "<w:b/><w:i/>") + "</w:rPr><w:t xml:space=\"preserve\">bold</w:t></w:r>"
            "<w:r><w:rPr><w:b/><w:i/></w:rPr><w:t xml:space=\"preserve\"> world</w:t></w:r></w:p>");
  // The text must read as before, since later spans in the same call are counted against it.
  EXPECT_EQ(d->BodyParagraphs()[0].Text(), "Hello bold world");
}

// One row for each rule on a single run holding "word". A row with count 0 expects its properties
// back untouched and without a record; a row with count 1 expects the new properties followed by a
// record of the old ones.
TEST(ApplyFormatChanges, OneRunChanges) {
  struct Case {
    std::string name;
    std::string rPr;  // the run's properties; empty for none
    FormatChange change;
    int64_t count;
    std::string want;  // the run's properties afterwards
  };
  // Pid is left at its default here, which has to name the only paragraph, 0. The span is filled
  // in by the loop below.
  FormatChange bold{.RemoveBold = true}, italic{.RemoveItalic = true}, both{.RemoveBold = true, .RemoveItalic = true};
  FormatChange add{.AddItalic = true}, code{.CodeStyle = "Code"};
  // These two set competing requests in one change. With a code style given, bold stays and no
  // italic is added; with italic added and no code style, the bold removal is dropped. In both
  // cases the run still counts once.
  FormatChange codeWins{.RemoveBold = true, .CodeStyle = "Code", .AddItalic = true};
  FormatChange addWins{.RemoveBold = true, .AddItalic = true};
  // The rows also fix what counts as "already so": w:i alone is italic enough that no w:iCs is
  // added, and w:b with "0" is not bold, so there is nothing to remove. New ids start at 2 in a
  // body without any, and at 3 in the last row, where id 1 is in use.
  const std::vector<Case> cases = {
      {"bold and its complex-script twin go", "<w:b w:val=\"true\"/><w:bCs/><w:sz w:val=\"20\"/>", bold, 1,
       "<w:rPr><w:sz w:val=\"20\"/>" + change(2, "<w:b w:val=\"true\"/><w:bCs/><w:sz w:val=\"20\"/>") + "</w:rPr>"},
      {"bold switched off stays", "<w:b w:val=\"0\"/>", bold, 0, "<w:rPr><w:b w:val=\"0\"/></w:rPr>"},
      {"no properties: nothing to remove", "", both, 0, ""},
      {"italic removed, bold kept", "<w:b/><w:i w:val=\"on\"/><w:iCs/>", italic, 1,
       "<w:rPr><w:b/>" + change(2, "<w:b/><w:i w:val=\"on\"/><w:iCs/>") + "</w:rPr>"},
      {"add italic to a bare run", "", add, 1, "<w:rPr><w:i/><w:iCs/>" + change(2, "") + "</w:rPr>"},
      {"add italic switches an off w:i on", "<w:i w:val=\"false\"/>", add, 1,
       "<w:rPr><w:i/><w:iCs/>" + change(2, "<w:i w:val=\"false\"/>") + "</w:rPr>"},
      {"already italic", "<w:i/>", add, 0, "<w:rPr><w:i/></w:rPr>"},
      {"code style set first", "<w:b/>", code, 1,
       "<w:rPr><w:rStyle w:val=\"Code\"/><w:b/>" + change(2, "<w:b/>") + "</w:rPr>"},
      {"code style replaces another", "<w:rStyle w:val=\"Emphasis\"/>", code, 1,
       "<w:rPr><w:rStyle w:val=\"Code\"/>" + change(2, "<w:rStyle w:val=\"Emphasis\"/>") + "</w:rPr>"},
      {"already formatted in the code style", "<w:rStyle w:val=\"Code\"/>", code, 0,
       "<w:rPr><w:rStyle w:val=\"Code\"/></w:rPr>"},
      {"code style wins over the rest", "<w:b/>", codeWins, 1,
       "<w:rPr><w:rStyle w:val=\"Code\"/><w:b/>" + change(2, "<w:b/>") + "</w:rPr>"},
      {"add italic wins over removals", "<w:b/>", addWins, 1,
       "<w:rPr><w:b/><w:i/><w:iCs/>" + change(2, "<w:b/>") + "</w:rPr>"},
      // Word refuses run properties out of their schema order.
      {"add italic keeps the property order", "<w:rStyle w:val=\"Em\"/><w:rFonts w:ascii=\"A\"/><w:sz w:val=\"20\"/>",
       add, 1,
       "<w:rPr><w:rStyle w:val=\"Em\"/><w:rFonts w:ascii=\"A\"/><w:i/><w:iCs/><w:sz w:val=\"20\"/>" +
           change(2, "<w:rStyle w:val=\"Em\"/><w:rFonts w:ascii=\"A\"/><w:sz w:val=\"20\"/>") + "</w:rPr>"},
      // Another author's pending change stays reviewable: the run is left alone.
      {"another author's record is left alone",
       "<w:b/><w:rPrChange w:id=\"1\" w:author=\"X\" w:date=\"2020-01-01T00:00:00Z\"><w:rPr/></w:rPrChange>", bold, 0,
       "<w:rPr><w:b/><w:rPrChange w:id=\"1\" w:author=\"X\" w:date=\"2020-01-01T00:00:00Z\"><w:rPr/></w:rPrChange></w:rPr>"},
      // A second round of the same author undoes the first one's italic:
      // the record keeps the first round's original, so rejecting gives
      // back the author's text, and accepting leaves it without italic.
      {"the stamp's own record keeps its original",
       "<w:i/><w:iCs/><w:rPrChange w:id=\"1\" w:author=\"Ed\" w:date=\"2020-01-01T00:00:00Z\"><w:rPr/></w:rPrChange>",
       italic, 1, "<w:rPr><w:rPrChange w:id=\"3\" " + kMark + "><w:rPr/></w:rPrChange></w:rPr>"},
  };
  for (const Case& c : cases) {
    // An empty rPr leaves the element out altogether, so these rows test a run that has no w:rPr,
    // where adding italic must create one and removing must not.
    const std::string props = c.rPr.empty() ? "" : "<w:rPr>" + c.rPr + "</w:rPr>";
    auto d = testdoc::OpenBody("<w:p><w:r>" + props + "<w:t>word</w:t></w:r></w:p>");
    ASSERT_TRUE(d) << c.name;
    FormatChange fc = c.change;
    // The span covers all four characters of "word", so no cut happens and the result stays a
    // single run.
    fc.Span = {0, 4};
    EXPECT_EQ(apply(*d, {fc}), std::vector<int64_t>{c.count}) << c.name;
    EXPECT_EQ(bodyXML(*d), "<w:p><w:r>" + c.want + "<w:t>word</w:t></w:r></w:p>") << c.name;
  }
}

// A run holds one record of its property changes: a change over another
// author's pending one would take it over, and rejecting would no longer
// give back what that author had. So a change that would alter such a run
// writes nothing at all (no run is cut either) and names that record; a
// run the change would leave as it is does not stop it.
TEST(ApplyFormatChanges, AnotherAuthorsPendingChangeStopsTheWholeChange) {
  // The author, date and id here must agree with `theirs` below, which is what the call should
  // report.
  const std::string xs = "<w:rPrChange w:id=\"7\" w:author=\"X\" w:date=\"2020-01-02T03:04:05Z\"><w:rPr/></w:rPrChange>";
  // "plain italic " takes up [0,13) and "theirs" [13,19); the spans in the table are chosen
  // against that border. Both runs are italic and neither is bold.
  const std::string body = "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">plain italic </w:t></w:r>"
                           "<w:r><w:rPr><w:i/>" + xs + "</w:rPr><w:t>theirs</w:t></w:r></w:p>";
  const PendingChange theirs{"X", "2020-01-02T03:04:05Z", "7"};
  // Count and pending are checked together because a count of 0 has two meanings: the change was
  // held back by a record, or the runs were already as asked. Only the first names a record.
  struct Case {
    std::string name;
    FormatChange change;
    int64_t count;
    std::optional<PendingChange> pending;
  } cases[] = {
      {"remove italic across both runs", {.Pid = 0, .Span = {6, 19}, .RemoveItalic = true}, 0, theirs},
      {"add the code style", {.Pid = 0, .Span = {13, 19}, .CodeStyle = "Code"}, 0, theirs},
      // Nothing bold under their record: the change does not touch it.
      {"remove bold", {.Pid = 0, .Span = {0, 19}, .RemoveBold = true}, 0, std::nullopt},
      {"add italic", {.Pid = 0, .Span = {0, 19}, .AddItalic = true}, 0, std::nullopt},
      {"their run left out of the span", {.Pid = 0, .Span = {0, 5}, .RemoveItalic = true}, 1, std::nullopt},
  };
  // The span [6,19) is the telling row: it starts inside the first run, which could be cut and
  // changed on its own, yet the body must come back without even that cut.
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody(body);
    ASSERT_TRUE(d) << c.name;
    std::vector<int64_t> counts;
    std::vector<std::optional<PendingChange>> pending;
    ASSERT_TRUE(ApplyFormatChanges(*d, {c.change}, kStamp, counts, &pending).ok()) << c.name;
    EXPECT_EQ(counts, std::vector<int64_t>{c.count}) << c.name;
    // The whole vector is compared, so there must be one entry per change even when nothing is
    // pending.
    EXPECT_EQ(pending, std::vector<std::optional<PendingChange>>{c.pending}) << c.name;
    // Only rows that alter nothing can be compared with the input. The row with count 1 cuts the
    // first run at 5, so its body is expected to differ.
    if (c.count == 0) EXPECT_EQ(bodyXML(*d), body) << c.name;
  }
}

TEST(ApplyFormatChanges, SpanLandsOnItsCharactersPastCollapsedWhiteSpace) {
  // The view reads "a b c": the doubled and leading spaces collapse.
  auto d = testdoc::OpenBody("<w:p><w:r><w:t xml:space=\"preserve\">  a  b c</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->BodyParagraphs()[0].Text(), "a b c");
  // Span [2,3) is the "b" of the view, which is character 5 of the raw text "  a  b c". Using the
  // span on the raw text would hit the "a" instead. The cut keeps all the raw spaces, five
  // characters going to the first piece.
  EXPECT_EQ(apply(*d, {{.Pid = 0, .Span = {2, 3}, .AddItalic = true}}), std::vector<int64_t>{1});
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:r><w:t xml:space=\"preserve\">  a  </w:t></w:r><w:r><w:rPr><w:i/><w:iCs/>" + change(2, "") +
                "</w:rPr><w:t xml:space=\"preserve\">b</w:t></w:r><w:r><w:t xml:space=\"preserve\"> c</w:t></w:r></w:p>");
}

TEST(ApplyFormatChanges, RunThatCannotBeCutIsChangedWhole) {
  auto d = testdoc::OpenBody("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t><w:sym w:font=\"Symbol\" w:char=\"F0E0\"/>"
                             "</w:r></w:p>");
  ASSERT_TRUE(d);
  // The span asks for the "a" only, but w:sym is not something a run can be cut around. The change
  // widens to the whole run, so "b" and the symbol lose bold too, and it counts as one run.
  EXPECT_EQ(apply(*d, {{.Pid = 0, .Span = {0, 1}, .RemoveBold = true}}), std::vector<int64_t>{1});
  EXPECT_EQ(bodyXML(*d), "<w:p><w:r><w:rPr>" + change(2, "<w:b/>") +
                             "</w:rPr><w:t>ab</w:t><w:sym w:font=\"Symbol\" w:char=\"F0E0\"/></w:r></w:p>");
}

// Paragraph `p` read (Reading of each run) with each italic run between
// asterisks.
std::string italics(pugi::xml_node p) {
  std::string out;
  // Each run gets its own pair of asterisks, so a needless cut inside the italic part would show
  // as two pairs.
  for (pugi::xml_node r = p.first_child(); r; r = r.next_sibling()) {
    const std::string text = testdoc::Reading(r, true);
    // A missing w:rPr gives a null node whose children are null too, so plain runs need no check.
    // Only the run's direct w:i is looked at; one inside a change record lies deeper and is not
    // mistaken for current formatting. The w:val is not read.
    out += r.child("w:rPr").child("w:i") ? "*" + text + "*" : text;
  }
  return out;
}

// A soft or non-breaking hyphen, a note reference or a picture in a run
// does not keep it from being cut: italic lands on the quoted words, the
// note mark beside them stays as it was, and the picture stands whole in
// one piece.
TEST(ApplyFormatChanges, CutsRunsAroundHyphensNotesAndPictures) {
  const std::string kWP = "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";
  // The picture declares the wp namespace on its own element, so the fragment does not depend on
  // what the surrounding document declares.
  const std::string pic = "<w:drawing><wp:inline " + kWP + "><wp:extent cx=\"9525\" cy=\"9525\"/><wp:docPr id=\"1\" "
                          "name=\"Icon\"/></wp:inline></w:drawing>";
  // U+FFFC, the object replacement character, in UTF-8. The text view shows a picture as this one
  // character, so a quotation running across a picture contains it.
  const std::string obj = "\xEF\xBF\xBC";
  // `find` is written as the text view reads: a soft hyphen is absent and a non-breaking one is
  // U+2011. `want` is written as italics() reads, where these elements appear as bracketed marks,
  // so it shows which side of a cut each landed on.
  struct Case {
    const char* name;
    std::string run, find, want;
  } cases[] = {
      {"soft hyphen inside the word",
       "<w:r><w:t xml:space=\"preserve\">We hit the tar</w:t><w:softHyphen/><w:t>get now.</w:t></w:r>", "target",
       "We hit the *tar[shy]get* now."},
      {"soft hyphen in another word",
       "<w:r><w:t>The re</w:t><w:softHyphen/><w:t>entry hit the target now.</w:t></w:r>", "target",
       "The re[shy]entry hit the *target* now."},
      {"non-breaking hyphen in another word",
       "<w:r><w:t>An e</w:t><w:noBreakHyphen/><w:t>mail hit the target now.</w:t></w:r>", "target",
       "An e[nbh]mail hit the *target* now."},
      {"note reference right behind the word",
       "<w:r><w:t>We hit the target</w:t><w:footnoteReference w:id=\"1\"/><w:t xml:space=\"preserve\"> now.</w:t>"
       "</w:r>",
       "target", "We hit the *target*[fn1] now."},
      {"note reference ending the paragraph",
       "<w:r><w:t>We hit the target</w:t><w:footnoteReference w:id=\"1\"/></w:r>", "target",
       "We hit the *target*[fn1]"},
      {"note reference right in front of the quotation",
       "<w:r><w:t>We hit the target</w:t><w:footnoteReference w:id=\"1\"/><w:t>, and more.</w:t></w:r>", ", and",
       "We hit the target[fn1]*, and* more."},
      {"picture in another part of the run",
       "<w:r><w:t xml:space=\"preserve\">The icon </w:t>" + pic + "<w:t xml:space=\"preserve\"> hit the target now.</w:t>"
       "</w:r>",
       "target", "The icon [pic] hit the *target* now."},
      {"non-breaking hyphen opening the quotation",
       "<w:r><w:t>An e</w:t><w:noBreakHyphen/><w:t>mail hit the target now.</w:t></w:r>", "\u2011mail hit",
       "An e*[nbh]mail hit* the target now."},
      {"non-breaking hyphen closing the quotation",
       "<w:r><w:t>An e</w:t><w:noBreakHyphen/><w:t>mail hit the target now.</w:t></w:r>", "An e\u2011",
       "*An e[nbh]*mail hit the target now."},
      {"picture inside the quotation",
       "<w:r><w:t xml:space=\"preserve\">The icon </w:t>" + pic + "<w:t xml:space=\"preserve\"> hit the target now.</w:t>"
       "</w:r>",
       "icon " + obj + " hit", "The *icon [pic] hit* the target now."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody("<w:p>" + c.run + "</w:p>");
    ASSERT_TRUE(d);
    const std::string text = d->BodyParagraphs()[0].Text();
    const size_t at = text.find(c.find);
    ASSERT_NE(at, std::string::npos);
    const int64_t s = int64_t(base::utf8::Count(text.substr(0, at)));
    EXPECT_EQ(apply(*d, {{.Pid = 0, .Span = {s, s + int64_t(base::utf8::Count(c.find))}, .AddItalic = true}}),
              std::vector<int64_t>{1});
    // The body is printed on failure because this reading does not show cuts between two plain
    // runs.
    EXPECT_EQ(italics(d->BodyParagraphs()[0].el), c.want) << bodyXML(*d);
    EXPECT_EQ(d->BodyParagraphs()[0].Text(), text);
  }
}

// A rendered page break in a run does not keep it from being cut: italic
// lands on the one word. A change recorded on the run before is copied
// into each piece under an id of its own.
TEST(ApplyFormatChanges, CutsRunsAroundEmptyMarkersWithFreshIds) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"1\" " + kMark +
      "><w:rPr/></w:rPrChange></w:rPr><w:lastRenderedPageBreak/><w:t>The second one.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // Span [4,10) is "second": the page break marker takes up no character and stays with the first
  // piece. The earlier record names the stamp's own author, so the run may be changed. No piece
  // keeps id 1, and the new ids, 5, 7 and 4, do not follow document order.
  EXPECT_EQ(apply(*d, {{.Pid = 0, .Span = {4, 10}, .AddItalic = true}}), std::vector<int64_t>{1});
  // The italic piece's change keeps the earlier original; the copies
  // around it take fresh ids.
  EXPECT_EQ(bodyXML(*d),
            "<w:p><w:r><w:rPr><w:b/>" + change(5, "") + "</w:rPr><w:lastRenderedPageBreak/><w:t xml:space=\"preserve\">"
            "The </w:t></w:r><w:r><w:rPr><w:b/><w:i/><w:iCs/>" + change(7, "") + "</w:rPr><w:t xml:space=\"preserve\">"
            "second</w:t></w:r><w:r><w:rPr><w:b/>" + change(4, "") + "</w:rPr><w:t xml:space=\"preserve\"> one.</w:t>"
            "</w:r></w:p>");
}

TEST(ApplyFormatChanges, TwoChangesOnOneParagraphTakeFreshIds) {
  auto d = testdoc::OpenBody("<w:p><w:r><w:rPr><w:b/><w:i/></w:rPr><w:t>word</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // The second change meets the record the first one just wrote, under the same author. It
  // replaces that record instead of adding another, which is why one record remains and its id is
  // 3 and not 2.
  EXPECT_EQ(apply(*d, {{.Pid = 0, .Span = {0, 4}, .RemoveBold = true}, {.Pid = 0, .Span = {0, 4}, .RemoveItalic = true}}),
            (std::vector<int64_t>{1, 1}));
  // The second change keeps the first one's original: rejecting gives back bold and italic.
  EXPECT_EQ(bodyXML(*d), "<w:p><w:r><w:rPr>" + change(3, "<w:b/><w:i/>") + "</w:rPr><w:t>word</w:t></w:r></w:p>");
}

TEST(ApplyFormatChanges, AnotherPrefixIsReadAndWritten) {
  // The third argument is the prefix the document uses for the main namespace. New elements and
  // attributes must take it as well, since w: need not be bound in such a document.
  auto d = testdoc::OpenBody("<x:p><x:r><x:rPr><x:b/></x:rPr><x:t>word</x:t></x:r></x:p>", {}, "x");
  ASSERT_TRUE(d);
  EXPECT_EQ(apply(*d, {{.Pid = 0, .Span = {0, 4}, .RemoveBold = true}}), std::vector<int64_t>{1});
  EXPECT_EQ(bodyXML(*d, "x"), "<x:p><x:r><x:rPr><x:rPrChange x:id=\"2\" x:author=\"Ed\" "
                              "x:date=\"2024-03-05T14:07:09Z\"><x:rPr><x:b/></x:rPr></x:rPrChange></x:rPr>"
                              "<x:t>word</x:t></x:r></x:p>");
}

TEST(ApplyFormatChanges, BadPidsAndSpans) {
  auto d = testdoc::OpenBody("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>word</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  const std::string before = bodyXML(*d);
  // Starts with a leftover value, so the check below proves that a failed call clears the vector
  // and does not merely leave it alone.
  std::vector<int64_t> counts{9};
  // The first change is good and the second names a paragraph that is not there. Nothing may be
  // written for either, because pids are checked before any change is made.
  base::Error err = ApplyFormatChanges(*d, {{.Pid = 0, .Span = {0, 4}, .RemoveBold = true}, {.Pid = 1}}, kStamp, counts);
  EXPECT_EQ(err.message(), "format change: no paragraph 1 in this document");
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(bodyXML(*d), before);

  // A bad span stops there; what came before stays written.
  err = ApplyFormatChanges(*d,
                           {{.Pid = 0, .Span = {0, 4}, .RemoveBold = true}, {.Pid = 0, .Span = {3, 3}, .AddItalic = true},
                            {.Pid = 0, .Span = {0, 1}, .AddItalic = true}},
                           kStamp, counts);
  EXPECT_EQ(err.message(), "format change: span [3 3] is outside paragraph 0");
  // The empty span [3,3) counts as a bad span. The third change is valid but is not reached, so it
  // reports 0 like the failed one, while the vector keeps one entry per change.
  EXPECT_EQ(counts, (std::vector<int64_t>{1, 0, 0}));
  // The first change has already removed the bold, so the document is now partly edited.
  EXPECT_NE(bodyXML(*d), before);
}

TEST(HasRunFormatting, OnlyTheRunsOwnPropertiesCount) {
  auto d = testdoc::OpenBody(
      "<w:p><w:pPr><w:pStyle w:val=\"Strong\"/></w:pPr><w:r><w:t xml:space=\"preserve\">plain </w:t></w:r>"
      "<w:r><w:rPr><w:rStyle w:val=\"Strong\"/><w:b w:val=\"off\"/></w:rPr><w:t xml:space=\"preserve\">styled </w:t>"
      "</w:r><w:r><w:rPr><w:bCs/></w:rPr><w:t xml:space=\"preserve\">cs </w:t></w:r>"
      "<w:r><w:rPr><w:i/></w:rPr><w:t>it</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // The rows separate direct formatting from styles: [0,12) is under a Strong paragraph style and
  // a Strong character style with w:b off, and still has no bold. w:bCs alone does count as bold,
  // and [0,18) shows that one such run under the span is enough.
  struct Case {
    Span span;
    bool bold, italic, want;
  };
  // plain [0,5) styled [6,12) cs [13,15) it [16,18)
  const std::vector<Case> cases = {
      {{0, 12}, true, true, false}, {{13, 15}, true, false, true}, {{13, 15}, false, true, false},
      {{16, 18}, false, true, true}, {{16, 18}, true, false, false}, {{0, 18}, true, false, true},
  };
  for (const Case& c : cases) {
    auto got = HasRunFormatting(*d, 0, c.bold, c.italic, c.span);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(*got, c.want) << c.span.Start << ".." << c.span.End << " bold " << c.bold;
  }
  // These messages lack the "format change: " in front that the writing call gives. The text is 18
  // characters long, so a span ending at 99 runs past it.
  EXPECT_EQ(HasRunFormatting(*d, 3, true, false, {0, 1}).error().message(), "no paragraph 3 in this document");
  EXPECT_EQ(HasRunFormatting(*d, 0, true, false, {5, 99}).error().message(), "span [5 99] is outside paragraph 0");
}

// Real clients read what we write. Skipped, visibly, where a tool is missing.
TEST(ApplyFormatChanges, RealClientsReadAFormattedDocument) {
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Bold start </w:t></w:r>"
      "<w:r><w:t>and plain end</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>Run the tool now</w:t></w:r></w:p>"
      "<w:p><w:r><w:lastRenderedPageBreak/><w:t>The second one.</w:t></w:r></w:p>"
      // Italic an earlier round of the same author added, taken back.
      "<w:p><w:r><w:rPr><w:i/><w:rPrChange w:id=\"1\" w:author=\"Ed\" w:date=\"2020-01-01T00:00:00Z\"><w:rPr/>"
      "</w:rPrChange></w:rPr><w:t>Taken back</w:t></w:r><w:r><w:t xml:space=\"preserve\"> at last.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // In paragraph 0 the spans are "Bold start" and "plain". The second is still right after the
  // first change, since formatting does not move characters. In paragraph 2 only "second" is
  // covered, and in paragraph 3 the whole first run.
  EXPECT_EQ(apply(*d, {{.Pid = 0, .Span = {0, 10}, .RemoveBold = true},
                       {.Pid = 0, .Span = {15, 20}, .AddItalic = true},
                       {.Pid = 1, .Span = {4, 8}, .CodeStyle = "Code"},
                       {.Pid = 2, .Span = {4, 10}, .AddItalic = true},
                       {.Pid = 3, .Span = {0, 10}, .RemoveItalic = true}}),
            (std::vector<int64_t>{1, 1, 1, 1, 1}));
  const std::string dir = testdoc::TempPath("docx_formats_real");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/formatted.docx";
  ASSERT_TRUE(d->Save(path).ok());
  const testdoc::ClientTexts t = testdoc::ReadWithClients(path, dir);
  // Each text is present only when its program could be used, so the checks for one client run
  // without the other.
  if (t.pandoc) {
    EXPECT_NE(t.pandoc->find("Bold start and plain end"), std::string::npos) << *t.pandoc;
    EXPECT_NE(t.pandoc->find("Run the tool now"), std::string::npos) << *t.pandoc;
    // Only the one word is italic.
    std::string md;
    ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=accept -t markdown " + path, md)) << md;
    EXPECT_NE(md.find("The *second* one."), std::string::npos) << md;
    // The line break in front matters: italic text would put an asterisk between it and "Taken".
    // Accepting the removal must leave the words plain.
    EXPECT_NE(md.find("\nTaken back at last."), std::string::npos) << md;
    ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=reject -t markdown " + path, md)) << md;
    // Rejecting must give plain words too, because the record keeps the state before the earlier
    // italic was added, not the italic itself.
    EXPECT_NE(md.find("Taken back at last."), std::string::npos) << md;
  }
  if (t.office) {
    EXPECT_NE(t.office->find("Run the tool now"), std::string::npos) << *t.office;
    EXPECT_NE(t.office->find("Taken back at last."), std::string::npos) << *t.office;
  }
  // Cleaning up comes before the skips, because GTEST_SKIP returns from the test at once. For the
  // same reason the skips stand last: whatever could be checked with the installed client has been
  // checked by then, and with both missing only pandoc is named.
  std::filesystem::remove_all(dir);
  if (!t.pandoc) GTEST_SKIP() << "pandoc is not installed: not checked in pandoc";
  if (!t.office) GTEST_SKIP() << "soffice is not installed: not checked in LibreOffice";
}

}  // namespace
}  // namespace docx

/*
 * Drives ApplyComments over small documents built in memory and compares the XML it leaves in the
 * package with literal text. A test opens a body, asks for comments on spans counted in characters
 * of the text view, then looks at the serialized parts, at a bracketed reading of the paragraph,
 * or at what a saved copy gives when opened again. One table of mixed runs feeds two tests: the
 * first checks each case as a document of its own, the second puts the cases into one document as
 * numbered paragraphs, so their order carries meaning there. The last two tests hand saved files
 * to pandoc and then to LibreOffice, and skip where a program is not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/utf8.h"
#include "docx/comments.h"
#include "docx/document.h"
#include "docx/formats.h"
#include "docx/internal/document.h"
#include "docx/internal/readings_testing.h"
#include "docx/testing.h"
#include "docx/xml.h"
#include "docx/zip.h"

namespace docx {
namespace {

using namespace std::chrono_literals;
// A fixed time in whole seconds. A default time_point would make withDefaults put in the current
// time, and the date attributes compared literally below would then differ on each run.
const std::chrono::system_clock::time_point kWhen =
    std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + 14h + 7min + 9s;

std::string partXML(Document& d, std::string_view name) {
  xml::Tree* t = wdoc(d).parsedPart(name);
  if (!t) return "<none>";
  auto s = xml::Serialize(*t);
  return s.ok() ? *s : s.error().message();
}

TEST(Initials, FromAuthor) {
  // The cut-off in initialsFor counts UTF-8 bytes of the output, not letters. Three plain initials
  // fill it, so the fourth word of "Ada Bea Cleo Dee" adds nothing. An accented first letter takes
  // two bytes and the next initial the third, so "bob" in the last case is not reached. Upper case
  // is applied at the end to the whole string, and an author of spaces alone has no word to take a
  // letter from, hence "?".
  struct {
    std::string author, want;
  } cases[] = {{"Tovrel CE", "TC"}, {"Ada Bea Cleo Dee", "ABC"}, {"   ", "?"}, {"\xc3\xa9mile zola", "\xc3\x89Z"},
               {"\xc3\xa9mile zola bob", "\xc3\x89Z"}};
  for (const auto& c : cases) EXPECT_EQ(initialsFor(c.author), c.want) << c.author;
  // Depends on the order inside withDefaults: the author is filled in first and the initials are
  // derived from it. The other way round, empty options would give "?".
  EXPECT_EQ(withDefaults(CommentOptions{}).Initials, "TC");
}

TEST(ApplyComments, AnchorsAcrossRunsAndCreatesThePart) {
  // The three runs hold positions 0 to 8, 8 to 11 and 11 to 20. The span from 4 to 15 therefore
  // cuts the first run after "See " and the third after " cat", four characters in, and takes in
  // the italic run whole.
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t xml:space=\"preserve\">See the </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>big</w:t></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> cat run.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // The line break in the text must come out as two paragraphs in the comments part, and the empty
  // initials must be derived from the author as "EL".
  base::Error err = ApplyComments(*d, {{0, {4, 15}, "Which one?\nSay."}}, {"Ed Li", "", kWhen});
  ASSERT_TRUE(err.ok()) << err.message();
  const std::string body = partXML(*d, "word/document.xml");
  // Pieces built by a cut carry xml:space, while the italic run keeps its markup without it, which
  // shows that a run no cut falls in is left alone. The run with the reference has to follow the
  // range end directly, ahead of the rest of the cut run.
  EXPECT_NE(body.find(
                R"(<w:r><w:t xml:space="preserve">See </w:t></w:r><w:commentRangeStart w:id="2"/><w:r><w:t )"
                R"(xml:space="preserve">the </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>big</w:t></w:r><w:r><w:t )"
                R"(xml:space="preserve"> cat</w:t></w:r><w:commentRangeEnd w:id="2"/><w:r><w:commentReference )"
                R"(w:id="2"/></w:r><w:r><w:t xml:space="preserve"> run.</w:t></w:r>)"),
            std::string::npos)
      << body;
  // The comments and relationships parts written here serialize without the last character of
  // kDecl, so it is cut off before comparing. Parts that came in with the package, compared in
  // later tests, keep it.
  EXPECT_EQ(partXML(*d, "word/comments.xml"),
            testdoc::kDecl.substr(0, testdoc::kDecl.size() - 1) +
                R"(<w:comments xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:comment )"
                R"(w:id="2" w:author="Ed Li" w:date="2024-03-05T14:07:09Z" w:initials="EL"><w:p><w:r><w:t )"
                R"(xml:space="preserve">Which one?</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">Say.</w:t>)"
                R"(</w:r></w:p></w:comment></w:comments>)");
  // The closing Types tag is part of the searched text, so this also pins the override as the last
  // child of the root.
  EXPECT_NE(partXML(*d, "[Content_Types].xml")
                .find(R"(<Override PartName="/word/comments.xml" ContentType="application/)"
                      R"(vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/></Types>)"),
            std::string::npos);
  // Comparing the whole part proves that the relationship is declared once and that nothing else
  // was added. Its target is relative to the folder of the main part, so it is "comments.xml" and
  // not "word/comments.xml".
  EXPECT_EQ(partXML(*d, "word/_rels/document.xml.rels"),
            testdoc::kDecl.substr(0, testdoc::kDecl.size() - 1) +
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship )"
                R"(Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" )"
                R"(Target="comments.xml"/></Relationships>)");
  // The comment reads back.
  auto list = Comments(*d);
  // Comments has to put the anchor together from three runs, two of them new pieces, so a marker
  // on the wrong side of a piece would change the quoted text.
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].Anchor, "the big cat");
}

// A main part saved as "word/document2.xml": the comments are declared
// beside it, where readers look, and not beside a stray
// "word/document.xml".
TEST(ApplyComments, DeclaresThePartBesideAMainPartUnderAnotherName) {
  // The package holds two parts that look like a main document, and only the root relationships
  // tell which one counts. The real one brings a relationship rId4, so the new one must be
  // appended behind it as rId5.
  const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  auto d = testdoc::Open(
      testdoc::MainPart("<w:p><w:r><w:t>Stray</w:t></w:r></w:p>"),
      {{"_rels/.rels", testdoc::kDecl + rels +
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/officeDocument\" Target=\"word/document2.xml\"/></Relationships>"},
       {"word/document2.xml", testdoc::MainPart("<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>")},
       {"word/_rels/document2.xml.rels",
        testdoc::kDecl + rels + "<Relationship Id=\"rId4\" Type=\"t\" Target=\"a\"/></Relationships>"}});
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {0, 5}, "Greeting."}}, {"", "", kWhen}).ok());
  EXPECT_EQ(partXML(*d, "word/_rels/document2.xml.rels"),
            testdoc::kDecl + rels +
                R"(<Relationship Id="rId4" Type="t" Target="a"/><Relationship Id="rId5" )"
                R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" )"
                R"(Target="comments.xml"/></Relationships>)");
  EXPECT_EQ(partXML(*d, "word/_rels/document.xml.rels"), "<none>");
  EXPECT_NE(partXML(*d, "[Content_Types].xml").find(R"(<Override PartName="/word/comments.xml")"), std::string::npos);
  // Saved and opened again, the comment is found through the main part.
  const std::string path = testdoc::TempPath("document2-comments.docx");
  ASSERT_TRUE(d->Save(path).ok());
  auto back = Open(path);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_FALSE(testdoc::StoredPart(**back, "word/_rels/document.xml.rels"));
  auto list = Comments(**back);
  ASSERT_TRUE(list.ok()) << list.error().message();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].Anchor, "Hello");
}

TEST(ApplyComments, ReusesAnExistingPartAndRaisesIds) {
  // Two number sequences have to continue from what the package holds. commentsRoot raises the id
  // sequence to the 20 it finds, so the new comment gets 21. Relationship ids continue from the
  // highest number: rId12 beats rId9, which a comparison as strings would get wrong, and rIdX has
  // no number to count, so the next is rId13. None of the three relationships is of the comments
  // type, so one has to be added although the part itself exists.
  const std::string ns = std::string(xml::kMainNamespace);
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>",
      {{"word/comments.xml", testdoc::kDecl + "<w:comments xmlns:w=\"" + ns +
                                 "\"><w:comment w:id=\"20\" w:author=\"A\"><w:p><w:r><w:t>Old</w:t></w:r></w:p>"
                                 "</w:comment></w:comments>"},
       {"word/_rels/document.xml.rels",
        testdoc::kDecl +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId9\" Type=\"t\" Target=\"a\"/><Relationship Id=\"rId12\" Type=\"t\" Target=\"b\"/>"
            "<Relationship Id=\"rIdX\" Type=\"t\" Target=\"c\"/></Relationships>"}});
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {0, 5}, "Greeting."}}, {"", "", kWhen}).ok());
  const std::string c = partXML(*d, "word/comments.xml");
  EXPECT_NE(c.find(R"(<w:comment w:id="21" w:author="Tovrel CE" w:date="2024-03-05T14:07:09Z" w:initials="TC">)"),
            std::string::npos)
      << c;
  EXPECT_NE(partXML(*d, "word/_rels/document.xml.rels").find(R"(<Relationship Id="rId13" Type="http)"),
            std::string::npos);
}

TEST(ApplyComments, DeclaresThePrefixOfAPartInTheDefaultNamespace) {
  const std::string ns = std::string(xml::kMainNamespace);
  // The root binds the main namespace without a prefix, so the prefix used for the new comment has
  // to be declared beside it. The root keeps its unprefixed name: both bindings name the same
  // namespace, and the old and new elements still belong together.
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>",
                             {{"word/comments.xml", testdoc::kDecl + "<comments xmlns=\"" + ns + "\"/>"}});
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {0, 5}, "Greeting."}}, {"", "", kWhen}).ok());
  const std::string c = partXML(*d, "word/comments.xml");
  EXPECT_NE(c.find("<comments xmlns=\"" + ns + "\" xmlns:w=\"" + ns + "\"><w:comment "), std::string::npos) << c;
  // The saved part reads back with the comment in the main namespace.
  const std::string path = testdoc::TempPath("defaultns.docx");
  // An Error converts to true when it holds a failure, so ASSERT_FALSE demands a successful save
  // here, just as ok() does in the other tests.
  ASSERT_FALSE(d->Save(path));
  auto back = Open(path);
  ASSERT_TRUE(back.ok()) << back.error().message();
  auto read = Comments(**back);
  ASSERT_TRUE(read.ok()) << read.error().message();
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ((*read)[0].Text, "Greeting.");
  std::filesystem::remove(path);
}

TEST(ApplyComments, Refusals) {
  auto d = testdoc::OpenBody("<w:p><w:r><w:t>Hello there</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  // An empty list returns before commentsRoot runs, so no comments part is made. The null check
  // has to stay ahead of the refusals below, because those calls reach commentsRoot first and are
  // turned down only inside the loop over the comments.
  EXPECT_TRUE(ApplyComments(*d, {}, {}).ok());
  EXPECT_EQ(wdoc(*d).parsedPart("word/comments.xml"), nullptr);
  // The checks run in the order paragraph number, blank text, span. An empty span such as 3 to 3
  // gets as far as anchorComment, whose message is then wrapped with the paragraph number.
  EXPECT_EQ(ApplyComments(*d, {{0, {3, 3}, "x"}}, {}).message(),
            "paragraph 0: span [3 3] does not fall inside this paragraph's text");
  // Blank text is turned down before an id is drawn and before any marker goes into the paragraph,
  // so this refusal leaves the body as it was.
  EXPECT_EQ(ApplyComments(*d, {{0, {0, 3}, "  "}}, {}).message(), "paragraph 0: a comment with no text says nothing");
  // A paragraph number out of range has a message of its own, without the "paragraph 4:" in front,
  // because there is no paragraph to go on with.
  EXPECT_EQ(ApplyComments(*d, {{4, {0, 3}, "x"}}, {}).message(),
            "comment names paragraph 4, which this document does not have");
}


// Markers that hold no text (Word writes a rendered page break into the
// run at each page break) never stop a run from being cut: the comment
// covers its words, not the run or the paragraph.
TEST(ApplyComments, CutsRunsAroundEmptyMarkers) {
  // In the wanted readings "|" is a rendered page break, "[c2" and "c2]" bound the range of
  // comment 2, "{c2}" is its reference, and "[bm0" and "bm0]" bound a bookmark. In the last case
  // the bookmark start stands exactly at the cut at 9. splitRunBefore sends such a mark with the
  // characters behind it, so it ends up inside the range; a note reference in the same place would
  // stay outside.
  struct Case {
    const char* name;
    std::string run;
    std::string want;
  } cases[] = {
      {"rendered page break leading the run", "<w:r><w:lastRenderedPageBreak/><w:t>We saw a stale read here.</w:t></w:r>",
       "|We saw a [c2 stale read c2]{c2} here."},
      {"rendered page break inside the anchor",
       "<w:r><w:t xml:space=\"preserve\">We saw a stale </w:t><w:lastRenderedPageBreak/><w:t>read here.</w:t></w:r>",
       "We saw a [c2 stale |read c2]{c2} here."},
      {"proofing and bookmark marks in the run",
       "<w:r><w:proofErr w:type=\"spellStart\"/><w:t xml:space=\"preserve\">We saw a </w:t><w:bookmarkStart "
       "w:id=\"0\" w:name=\"b\"/><w:t>stale read here.</w:t><w:bookmarkEnd w:id=\"0\"/></w:r>",
       "We saw a [c2 [bm0 stale read c2]{c2} here. bm0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody("<w:p>" + c.run + "</w:p>");
    ASSERT_TRUE(d);
    // One span serves all three cases because the markers make no characters: "We saw a " is 9
    // long and "stale read" 10 more, whatever stands between them.
    ASSERT_TRUE(ApplyComments(*d, {{0, {9, 19}, "Which read?"}}, {"Ed", "", kWhen}).ok());
    EXPECT_EQ(testdoc::Reading(d->BodyParagraphs()[0].el, true), c.want) << partXML(*d, "word/document.xml");
    EXPECT_EQ(d->BodyParagraphs()[0].Text(), "We saw a stale read here.");
  }
}

// The prefix is declared on the picture's own element, so the fragment can be put into any body
// without relying on a declaration around it. This string has to stay above kPicture, which is
// built from it: objects at namespace scope in one source file are initialized in the order they
// are defined.
const std::string kWP = "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";
const std::string kPicture = "<w:drawing><wp:inline " + kWP +
                             "><wp:extent cx=\"9525\" cy=\"9525\"/><wp:docPr id=\"1\" name=\"Icon\"/></wp:inline>"
                             "</w:drawing>";

// The parts a body with footnote 1 needs for real readers to load it.
std::vector<testdoc::Part> noteParts() { return testdoc::FootnoteParts("A source."); }

// Runs that also hold a hyphen, a note reference or a picture, each with a
// comment to anchor on a few of its words (the note's id 1 makes the
// comment's 3).
struct MixedRunCase {
  const char* name;
  std::string run;   // the paragraph's content
  std::string find;  // the anchor, quoted from the text view
  std::string want;  // the reading with the comment written
};

// The position of a case is used as data. In the test with real readers, case i becomes paragraph
// i, gets comment id i + 2 and the text "Which i?", and the expected lists there are written by
// number. Add new cases at the end, or renumber those expectations.
std::vector<MixedRunCase> mixedRunCases() {
  // A picture counts as one character of the text view, this one, so an anchor across the picture
  // has to quote it. A soft hyphen or a note reference makes no character, which is why "target"
  // can be found across the hyphen. Where the note ends the paragraph, the range ends at 17, the
  // very end of the text: no character follows, yet the run is still cut there, because a note
  // reference stands beyond the text and must stay out of the range.
  const std::string obj = "\xEF\xBF\xBC";
  return {
      {"soft hyphen inside the word",
       "<w:r><w:t xml:space=\"preserve\">We hit the tar</w:t><w:softHyphen/><w:t>get now.</w:t></w:r>", "target",
       "We hit the [c2 tar[shy]get c2]{c2} now."},
      {"soft hyphen in another word",
       "<w:r><w:t>The re</w:t><w:softHyphen/><w:t>entry hit the target now.</w:t></w:r>", "target",
       "The re[shy]entry hit the [c2 target c2]{c2} now."},
      {"non-breaking hyphen in another word",
       "<w:r><w:t>An e</w:t><w:noBreakHyphen/><w:t>mail hit the target now.</w:t></w:r>", "target",
       "An e[nbh]mail hit the [c2 target c2]{c2} now."},
      {"note reference right behind the word",
       "<w:r><w:t>We hit the target</w:t><w:footnoteReference w:id=\"1\"/><w:t xml:space=\"preserve\"> now.</w:t>"
       "</w:r>",
       "target", "We hit the [c2 target c2]{c2}[fn1] now."},
      {"note reference ending the paragraph",
       "<w:r><w:t>We hit the target</w:t><w:footnoteReference w:id=\"1\"/></w:r>", "target",
       "We hit the [c2 target c2]{c2}[fn1]"},
      {"note reference right in front of the anchor",
       "<w:r><w:t>We hit the target</w:t><w:footnoteReference w:id=\"1\"/><w:t>, and more.</w:t></w:r>", ", and",
       "We hit the target[fn1][c2 , and c2]{c2} more."},
      {"picture in another part of the run",
       "<w:r><w:t xml:space=\"preserve\">The icon </w:t>" + kPicture + "<w:t xml:space=\"preserve\"> hit the target "
       "now.</w:t></w:r>",
       "target", "The icon [pic] hit the [c2 target c2]{c2} now."},
      // A non-breaking hyphen is a character of the text: an anchor may
      // start or end on it, and it stands whole on its side of the cut.
      {"non-breaking hyphen opening the anchor",
       "<w:r><w:t>An e</w:t><w:noBreakHyphen/><w:t>mail hit the target now.</w:t></w:r>", "\u2011mail hit",
       "An e[c2 [nbh]mail hit c2]{c2} the target now."},
      {"non-breaking hyphen closing the anchor",
       "<w:r><w:t>An e</w:t><w:noBreakHyphen/><w:t>mail hit the target now.</w:t></w:r>", "An e\u2011",
       "[c2 An e[nbh] c2]{c2}mail hit the target now."},
      {"picture inside the anchor",
       "<w:r><w:t xml:space=\"preserve\">The icon </w:t>" + kPicture + "<w:t xml:space=\"preserve\"> hit the target "
       "now.</w:t></w:r>",
       "icon " + obj + " hit", "The [c2 icon [pic] hit c2]{c2} the target now."},
  };
}

// The text view position of `find` in paragraph 0.
Span spanIn(Document& d, const std::string& find) {
  // Spans count characters while find gives a byte offset, so both the text ahead of the quotation
  // and the quotation itself are counted as UTF-8. For "An e" with a non-breaking hyphen the
  // result is 0 to 5, although the quotation takes 7 bytes.
  const std::string text = d.BodyParagraphs()[0].Text();
  const size_t at = text.find(find);
  // The ASSERT macros return without a value and cannot stand in a function that returns a span. A
  // missing quotation is recorded here, and the span then starts at 0 so that the caller can go
  // on.
  EXPECT_NE(at, std::string::npos) << find << " in " << text;
  const int64_t s = at == std::string::npos ? 0 : int64_t(base::utf8::Count(text.substr(0, at)));
  return {s, s + int64_t(base::utf8::Count(find))};
}

size_t occurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// A soft or non-breaking hyphen, a note reference or a picture in a run no
// longer makes the comment cover the whole run: the run is cut around the
// anchor, the note mark stays out of a range that ends or starts beside
// it, and the picture stands whole in one piece.
TEST(ApplyComments, CutsRunsAroundHyphensNotesAndPictures) {
  for (const MixedRunCase& c : mixedRunCases()) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody("<w:p>" + c.run + "</w:p>");
    ASSERT_TRUE(d);
    // Taken before the comment is written, to be held against the text afterwards.
    const std::string text = d->BodyParagraphs()[0].Text();
    ASSERT_TRUE(ApplyComments(*d, {{0, spanIn(*d, c.find), "Which?"}}, {"Ed", "", kWhen}).ok());
    const std::string body = partXML(*d, "word/document.xml");
    EXPECT_EQ(testdoc::Reading(d->BodyParagraphs()[0].el, true), c.want) << body;
    EXPECT_EQ(d->BodyParagraphs()[0].Text(), text);
    // Text and reading alone could miss a child left in both pieces or lost with the removed run,
    // as soft hyphens and note references make no character. Equal counts before and after show
    // that each was moved once.
    for (const char* whole : {"<w:drawing>", "<w:footnoteReference ", "<w:softHyphen/>", "<w:noBreakHyphen/>"}) {
      EXPECT_EQ(occurrences(body, whole), occurrences(c.run, whole)) << whole << "\n" << body;
    }
  }
}

// Cutting a run whose properties carry a tracked change gives each piece
// a change id of its own, apart from the comment's.
TEST(ApplyComments, CutRunsKeepRevisionIDsUnique) {
  // The run is cut twice: at 9, and then the rear piece again at 19. The second cut works on a run
  // the first one built, so ids have to be fresh at each cut and not just differ from the original
  // 1.
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"1\" w:author=\"Ed\" w:date=\"2024-03-05T14:07:09Z\"><w:rPr/>"
      "</w:rPrChange></w:rPr><w:t>We saw a stale read here.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {9, 19}, "Which read?"}}, {"Ed", "", kWhen}).ok());
  const std::string body = partXML(*d, "word/document.xml");
  std::vector<std::string> ids;
  for (size_t at = body.find("w:id=\""); at != std::string::npos; at = body.find("w:id=\"", at + 1)) {
    // Six is the length of the searched text up to and including the opening quote, so the id runs
    // from there to the next quote.
    const size_t v = at + 6;
    const std::string id = body.substr(v, body.find('"', v) - v);
    // The comment's id stands on its range end and reference too.
    const size_t tag = body.rfind('<', at);
    // The numbers 18 and 19 are the lengths of the two tag openings, so each comparison covers the
    // tag name in full. The range start is not left out and stands for the comment once in the
    // list.
    if (body.compare(tag, 18, "<w:commentRangeEnd") != 0 && body.compare(tag, 19, "<w:commentReference") != 0) {
      ids.push_back(id);
    }
  }
  EXPECT_EQ(ids.size(), 4u) << body;  // three pieces of the run and the comment
  // Sorting brings equal ids next to each other, which is what adjacent_find needs to see a
  // duplicate.
  std::sort(ids.begin(), ids.end());
  EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << body;
}

TEST(ApplyComments, RefusesAPackageWithoutContentTypes) {
  // The package is zipped by hand with the main part alone. Opening it must still work: the
  // content types are asked for only once a comment has to be declared. The name given to
  // openBytes is the one the refusal quotes.
  zip::Writer w;
  ASSERT_TRUE(
      w.Add(zip::NewHeader("word/document.xml"), testdoc::MainPart("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>")).ok());
  auto bytes = w.Finish();
  ASSERT_TRUE(bytes.ok());
  auto d = openBytes(*bytes, "in.docx");
  ASSERT_TRUE(d.ok()) << d.error().message();
  EXPECT_EQ(ApplyComments(**d, {{0, {0, 5}, "x"}}, {}).message(),
            "in.docx has no [Content_Types].xml, so a comments part cannot be declared");
}

// Comments on one span nest; a run holding a field character is not cut
// and lies wholly inside the range; lines are kept as written.
TEST(ApplyComments, NestsAndKeepsUncuttableRunsWhole) {
  // The span from 1 to 9 starts inside the run with the field character, which runSplittable turns
  // down, so the range opens before the whole "Hello". Its end cuts the second run after " the".
  // The second comment finds that edge already there and makes no further cut. Its markers go
  // directly beside the anchored runs, inside those of the first comment, which gives the nesting.
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t>Hello</w:t><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:t xml:space=\"preserve\"> there "
      "x</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {1, 9}, "a\n  b\n"}, {0, {1, 9}, "second"}}, {"", "", kWhen}).ok());
  EXPECT_NE(partXML(*d, "word/document.xml")
                .find(R"(<w:p><w:commentRangeStart w:id="2"/><w:commentRangeStart w:id="3"/><w:r><w:t>Hello</w:t>)"
                      R"(<w:fldChar w:fldCharType="begin"/></w:r><w:r><w:t xml:space="preserve"> the</w:t></w:r>)"
                      R"(<w:commentRangeEnd w:id="3"/><w:r><w:commentReference w:id="3"/></w:r><w:commentRangeEnd )"
                      R"(w:id="2"/><w:r><w:commentReference w:id="2"/></w:r><w:r><w:t xml:space="preserve">re x</w:t>)"
                      R"(</w:r></w:p>)"),
            std::string::npos)
      << partXML(*d, "word/document.xml");
  // "a\n  b\n" makes three paragraphs: the line break at the end opens a last, empty one, and the
  // two spaces before "b" are kept.
  EXPECT_NE(partXML(*d, "word/comments.xml")
                .find(R"(<w:p><w:r><w:t xml:space="preserve">a</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">)"
                      R"(  b</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve"></w:t></w:r></w:p></w:comment>)"),
            std::string::npos)
      << partXML(*d, "word/comments.xml");
}

// A comment quoting the whole base text of rubies is marked outside them,
// beside the runs that hold them; one quoting part of a base is marked
// inside it, around what it quotes.
TEST(ApplyComments, MarksAWholeRubyOutsideIt) {
  // Only the base counts in the text view, not the guide. "Read " takes positions 0 to 5, so the
  // two bases stand at 5 and 6, one position each although each is three bytes long.
  auto ruby = [](const std::string& guide, const std::string& base) {
    return "<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\"/></w:rubyPr><w:rt><w:r><w:t>" + guide +
           "</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>" + base + "</w:t></w:r></w:rubyBase></w:ruby></w:r>";
  };
  const std::string kan = "\xE6\xBC\xA2", ji = "\xE5\xAD\x97";  // two characters, each a ruby
  const std::string body = "<w:p><w:r><w:t xml:space=\"preserve\">Read </w:t></w:r>" + ruby("kan", kan) +
                           ruby("ji", ji) + "<w:r><w:t xml:space=\"preserve\"> now.</w:t></w:r></w:p>";
  // In the second case the range ends at 6, where the next character belongs to another ruby. The
  // first base is therefore taken whole, and its end marker goes between the two ruby runs. The
  // start has no ruby to step out of and stays before the plain run.
  const struct {
    std::string name;
    Span span;
    std::string want;
  } cases[] = {
      {"both bases whole", {5, 7},
       "</w:r><w:commentRangeStart w:id=\"2\"/>" + ruby("kan", kan) + ruby("ji", ji) +
           "<w:commentRangeEnd w:id=\"2\"/><w:r><w:commentReference w:id=\"2\"/></w:r><w:r>"},
      {"the text before and one base", {0, 6},
       "<w:p><w:commentRangeStart w:id=\"2\"/><w:r><w:t xml:space=\"preserve\">Read </w:t></w:r>" + ruby("kan", kan) +
           "<w:commentRangeEnd w:id=\"2\"/><w:r><w:commentReference w:id=\"2\"/></w:r>" + ruby("ji", ji)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = testdoc::OpenBody(body);
    ASSERT_TRUE(d);
    ASSERT_TRUE(ApplyComments(*d, {{0, c.span, "Check the reading."}}, {"", "", kWhen}).ok());
    const std::string xml = partXML(*d, "word/document.xml");
    EXPECT_NE(xml.find(c.want), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<w:rubyBase><w:comment"), std::string::npos) << xml;
    EXPECT_EQ((*d).BodyParagraphs()[0].Text(), "Read " + kan + ji + " now.");
  }
}

// ---- Real clients: the written comments read right in other programs ----

// Text with the XML tags taken out.
std::string untagged(std::string_view s) {
  // The order of the three tests drops both brackets: "<" switches to tag mode before the
  // character would be copied, and ">" switches back only after it was passed over. "a<b>c" gives
  // "ac".
  std::string out;
  bool inTag = false;
  for (char c : s) {
    if (c == '<') inTag = true;
    if (!inTag) out += c;
    if (c == '>') inTag = false;
  }
  return out;
}

// Each annotation of a flat ODT text: its author and first paragraph, and
// the text between it and its end mark; "|" between the three.
std::vector<std::string> annotations(const std::string& fodt) {
  std::vector<std::string> out;
  // The space at the end of the searched text keeps the end marks, "<office:annotation-end", from
  // being taken for notes.
  for (size_t at = fodt.find("<office:annotation "); at != std::string::npos;
       at = fodt.find("<office:annotation ", at + 1)) {
    const size_t close = fodt.find("</office:annotation>", at);
    // The first end mark behind a note is taken as its own, so annotated ranges must not nest or
    // overlap. The tests that use this put one comment in each paragraph.
    const size_t end = fodt.find("<office:annotation-end", close);
    if (close == std::string::npos || end == std::string::npos) break;
    const std::string note = fodt.substr(at, close - at);
    // The piece handed to untagged still begins with the opening tag, which is stripped there. If
    // either tag is missing the result is "?", so a changed format shows up in the comparison.
    auto inner = [&](const std::string& open, const std::string& shut) {
      const size_t a = note.find(open), b = note.find(shut, a);
      return a == std::string::npos || b == std::string::npos ? std::string("?")
                                                              : untagged(note.substr(a, b - a));
    };
    const size_t from = close + std::string_view("</office:annotation>").size();
    out.push_back(inner("<dc:creator>", "</dc:creator>") + "|" + inner("<text:p>", "</text:p>") + "|" +
                  untagged(fodt.substr(from, end - from)));
  }
  return out;
}

// The mixed runs cut by a comment or by italic read right in pandoc, with
// changes accepted and rejected, and in LibreOffice: one paragraph a case,
// one document with a comment on each, one with italic on each quotation.
TEST(ApplyComments, RealClientsReadCommentsAndFormatsInMixedRuns) {
  if (!testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: mixed runs not checked in a real reader";
  const std::vector<MixedRunCase> cases = mixedRunCases();
  std::string body;
  for (const MixedRunCase& c : cases) body += "<w:p>" + c.run + "</w:p>";
  // Both documents come from the same body, so a span worked out on one fits the other. The note
  // parts are needed because the body refers to footnote 1.
  auto commented = testdoc::OpenBody(body, noteParts());
  auto formatted = testdoc::OpenBody(body, noteParts());
  ASSERT_TRUE(commented && formatted);
  std::vector<LocatedComment> comments;
  std::vector<FormatChange> italics;
  for (size_t i = 0; i < cases.size(); ++i) {
    // spanIn looks at paragraph 0 only, so the position is worked out here for paragraph i. The
    // body has not been edited at this point.
    const std::string text = commented->BodyParagraphs()[i].Text();
    const size_t at = text.find(cases[i].find);
    ASSERT_NE(at, std::string::npos);
    const int64_t s = int64_t(base::utf8::Count(text.substr(0, at)));
    const Span span{s, s + int64_t(base::utf8::Count(cases[i].find))};
    comments.push_back({int64_t(i), span, "Which " + std::to_string(i) + "?"});
    italics.push_back({.Pid = int64_t(i), .Span = span, .AddItalic = true});
  }
  ASSERT_TRUE(ApplyComments(*commented, comments, {"Ed", "", kWhen}).ok());
  std::vector<int64_t> counts;
  ASSERT_TRUE(ApplyFormatChanges(*formatted, italics, {"Ed", kWhen}, counts).ok());
  const std::string dir = testdoc::TempPath("mixed_runs_real");
  std::filesystem::create_directories(dir);
  const std::string opath = dir + "/original.docx", cpath = dir + "/commented.docx", fpath = dir + "/formatted.docx";
  ASSERT_TRUE(testdoc::OpenBody(body, noteParts())->Save(opath).ok());
  ASSERT_TRUE(commented->Save(cpath).ok());
  ASSERT_TRUE(formatted->Save(fpath).ok());

  // Neither comments nor formats change the text: each reading is the
  // same. pandoc reads a run that holds a note reference or a picture
  // short (in the unedited document too); the paragraphs it reads whole
  // read as they did.
  auto paragraphs = [](const std::string& t) {
    std::vector<std::string> out;
    // The last paragraph has no blank line behind it, so a failed find is clamped to the end of
    // the text. After it the position lies two past the end and the loop stops: "ab\n\ncd" gives
    // "ab" and "cd".
    for (size_t a = 0; a <= t.size();) {
      const size_t b = std::min(t.find("\n\n", a), t.size());
      out.push_back(t.substr(a, b - a));
      a = b + 2;
    }
    return out;
  };
  std::string was, out;
  ASSERT_TRUE(testdoc::RunTool("pandoc -t plain --wrap=none " + opath + " 2>&1", was)) << was;
  for (const std::string& path : {cpath, fpath}) {
    std::string accepted, rejected;
    ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=accept -t plain --wrap=none " + path + " 2>&1", accepted));
    ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=reject -t plain --wrap=none " + path + " 2>&1", rejected));
    EXPECT_EQ(accepted, rejected) << path;
    const std::vector<std::string> before = paragraphs(was), after = paragraphs(accepted);
    for (size_t i = 0; i < cases.size() && i < before.size() && i < after.size(); ++i) {
      if (before[i] == commented->BodyParagraphs()[i].Text()) {
        EXPECT_EQ(after[i], before[i]) << path << " " << cases[i].name;
      }
    }
  }
  // Where pandoc reads the runs whole: the comment ends on the anchor's
  // last word, ahead of a note mark, and italic lands on the word alone.
  ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=all --wrap=none -t markdown " + cpath + " 2>&1", out)) << out;
  EXPECT_NE(out.find("tar\xC2\xADget[]{.comment-end id=\"2\"}"), std::string::npos) << out;
  // Ids 3 to 6 are cases 1 to 4, all of which quote "target".
  for (int id = 3; id <= 6; ++id) {
    EXPECT_NE(out.find("target[]{.comment-end id=\"" + std::to_string(id) + "\"}"), std::string::npos) << out;
  }
  // Id 5 is the case with the note reference right behind the word, so the note mark has to follow
  // the end of the comment.
  EXPECT_NE(out.find("{.comment-end id=\"5\"}[^1]"), std::string::npos) << out;
  ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=accept --wrap=none -t markdown " + fpath + " 2>&1", out)) << out;
  // The literals are split after the soft hyphen because a hex escape takes every hex digit that
  // follows: the "e" of "entry" would otherwise become part of it.
  for (const char* want : {"We hit the *tar\xC2\xAD" "get* now.", "The re\xC2\xAD" "entry hit the *target* now.",
                           "An e\xE2\x80\x91mail hit the *target* now."}) {
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  }

  // The skip leaves the test at once, so the directory has to be removed before it.
  if (!testdoc::HaveTool("soffice")) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "soffice is not installed: LibreOffice reading of mixed runs not checked";
  }
  ASSERT_TRUE(testdoc::OfficeConvert(cpath + " " + fpath, "fodt", dir, dir, out)) << out;
  auto fodt = base::ReadFile(dir + "/commented.fodt");
  ASSERT_TRUE(fodt.ok()) << "LibreOffice wrote nothing: " << out;
  const std::vector<std::string> notes = annotations(*fodt);
  ASSERT_EQ(notes.size(), cases.size()) << *fodt;
  // The picture is a frame, outside LibreOffice's text.
  EXPECT_EQ(notes, (std::vector<std::string>{"Ed|Which 0?|tar\xC2\xADget", "Ed|Which 1?|target", "Ed|Which 2?|target",
                                             "Ed|Which 3?|target", "Ed|Which 4?|target", "Ed|Which 5?|, and",
                                             "Ed|Which 6?|target", "Ed|Which 7?|\xE2\x80\x91mail hit",
                                             "Ed|Which 8?|An e\xE2\x80\x91", "Ed|Which 9?|icon hit"}));
  EXPECT_TRUE(std::filesystem::exists(dir + "/formatted.fodt")) << out;
  std::filesystem::remove_all(dir);
}

TEST(ApplyComments, PandocAndLibreOfficeReadTheComments) {
  if (!testdoc::HaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed: comments not checked in a real reader";
  // The paragraphs cover a span across three runs, one at the start of its paragraph, and one in a
  // run that opens with a rendered page break. Ids follow the order of the list given to
  // ApplyComments, so they come out as 2, 3 and 4.
  auto d = testdoc::OpenBody(
      "<w:p><w:r><w:t xml:space=\"preserve\">See the </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>big</w:t></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> cat run.</w:t></w:r></w:p><w:p><w:r><w:t>Then stop.</w:t></w:r></w:p>"
      "<w:p><w:r><w:lastRenderedPageBreak/><w:t>We saw a stale read here.</w:t></w:r></w:p>");
  ASSERT_TRUE(d);
  ASSERT_TRUE(ApplyComments(*d, {{0, {4, 15}, "Which one?"}, {1, {0, 4}, "Too abrupt."}, {2, {9, 19}, "Which read?"}},
                            {"Ed Li", "", kWhen})
                  .ok());
  const std::string dir = testdoc::TempPath("comments_real");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/commented.docx";
  ASSERT_TRUE(d->Save(path).ok());

  // pandoc keeps comments only when it keeps every change.
  std::string out;
  ASSERT_TRUE(testdoc::RunTool("pandoc --track-changes=all --wrap=none -t markdown " + path + " 2>&1", out)) << out;
  // pandoc puts the comment's text into the start mark and leaves the end mark empty, so the words
  // between the two are the anchor as another program sees it.
  EXPECT_NE(out.find(R"(See [Which one?]{.comment-start id="2" author="Ed Li" date="2024-03-05T14:07:09Z"})"
                     R"(the *big* cat[]{.comment-end id="2"} run.)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"([Too abrupt.]{.comment-start id="3" author="Ed Li" date="2024-03-05T14:07:09Z"})"
                     R"(Then[]{.comment-end id="3"} stop.)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"(We saw a [Which read?]{.comment-start id="4" author="Ed Li" date="2024-03-05T14:07:09Z"})"
                     R"(stale read[]{.comment-end id="4"} here.)"),
            std::string::npos)
      << out;

  if (!testdoc::HaveTool("soffice")) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "soffice is not installed: LibreOffice reading of comments not checked";
  }
  // Plain text leaves comments out; the flat ODT has them as annotations.
  ASSERT_TRUE(testdoc::OfficeConvert(path, "fodt", dir, dir, out)) << out;
  auto fodt = base::ReadFile(dir + "/commented.fodt");
  ASSERT_TRUE(fodt.ok()) << "LibreOffice wrote nothing: " << out;
  // The list follows the order of the document, and each entry joins the author, the first line of
  // the comment and the annotated words.
  EXPECT_EQ(annotations(*fodt), (std::vector<std::string>{"Ed Li|Which one?|the big cat", "Ed Li|Too abrupt.|Then",
                                                      "Ed Li|Which read?|stale read"}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace docx

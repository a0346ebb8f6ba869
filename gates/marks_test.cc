// Note references, comment anchors and bookmarks, from a document built
// here to the "mark_stranded" check: extraction places each mark in the
// text view, and an edit that takes away the words a mark stands on is
// refused while copyedits around and inside those words pass.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "gates/gates.h"

namespace gates {
namespace {

std::string run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

std::string para(const std::string& content) { return "<w:p>" + content + "</w:p>"; }

const std::string kNote = "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"1\"/></w:r>";

// Pid 0: a footnote after the second sentence (and one struck out by a
// tracked deletion, which is no mark); pid 1: a comment over five words;
// pid 2: a bookmark over two words and Word's own cursor bookmark; pid 3:
// a bookmark that marks a place inside a sentence.
const std::string kBody =
    para(run("Most disks lie. A checksum catches a torn wirte.") + kNote + run(" Most systems retry the write.") +
         "<w:del w:id=\"9\" w:author=\"A\"><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:del>") +
    para(run("The table below shows three rows, ") + "<w:commentRangeStart w:id=\"4\"/>" +
         run("exactly as they were exported") + "<w:commentRangeEnd w:id=\"4\"/>" +
         "<w:r><w:commentReference w:id=\"4\"/></w:r>" + run(".")) +
    para(run("See the ") + "<w:bookmarkStart w:id=\"7\" w:name=\"_Ref1\"/>" + run("retry loop") +
         "<w:bookmarkEnd w:id=\"7\"/><w:bookmarkStart w:id=\"8\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"8\"/>" +
         run(" for details.")) +
    para(run("Run the ") + "<w:bookmarkStart w:id=\"10\" w:name=\"idx\"/><w:bookmarkEnd w:id=\"10\"/>" +
         run("build twice."));

chapter::Chapter extracted() {
  auto d = docx::testdoc::OpenBody(kBody, docx::testdoc::FootnoteParts("Torn writes are partial."));
  if (!d) return {};
  base::Result<chapter::Chapter> ch = chapter::Extract(d.get());
  EXPECT_TRUE(ch.ok()) << ch.error().message();
  return ch.ok() ? std::move(ch).value() : chapter::Chapter{};
}

TEST(Marks, ExtractionPlacesThemInTheTextView) {
  chapter::Chapter ch = extracted();
  ASSERT_EQ(ch.Paragraphs.size(), 4u);
  const chapter::Paragraph& p0 = ch.Paragraphs[0];
  ASSERT_EQ(p0.Marks.size(), 1u);  // the deleted reference is no mark
  EXPECT_EQ(p0.Marks[0].Kind, "footnote");
  EXPECT_EQ(p0.Marks[0].Id, "1");
  EXPECT_EQ(p0.Slice({0, p0.Marks[0].At.Start}), "Most disks lie. A checksum catches a torn wirte.");
  EXPECT_EQ(p0.Marks[0].At.End, p0.Marks[0].At.Start);

  const chapter::Paragraph& p1 = ch.Paragraphs[1];
  ASSERT_EQ(p1.Marks.size(), 1u);  // the range, not its reference again
  EXPECT_EQ(p1.Marks[0].Kind, "comment");
  EXPECT_EQ(p1.Marks[0].Id, "4");
  EXPECT_EQ(p1.Slice(p1.Marks[0].At), "exactly as they were exported");

  const chapter::Paragraph& p2 = ch.Paragraphs[2];
  ASSERT_EQ(p2.Marks.size(), 1u);  // no "_GoBack"
  EXPECT_EQ(p2.Marks[0].Kind, "bookmark");
  EXPECT_EQ(p2.Marks[0].Id, "_Ref1");
  EXPECT_EQ(p2.Slice(p2.Marks[0].At), "retry loop");

  // Through the chapter JSON and back.
  base::Result<std::string> text = ch.Save();
  ASSERT_TRUE(text.ok());
  base::Result<chapter::Chapter> back = chapter::Load(*text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back->Paragraphs[2].Marks, p2.Marks);
}

struct markCase {
  std::string name;
  int64_t pid;
  std::string intent, find, replace;
  bool stranded;
};

const markCase kCases[] = {
    // Harmful: the words a mark stands on go, or become others.
    {"delete the noted sentence", 0, "delete", "A checksum catches a torn wirte.", "", true},
    {"recast the noted sentence as another", 0, "rewrite", "A checksum catches a torn wirte.",
     "Most systems log it.", true},
    {"delete the words before the note", 0, "", "catches a torn wirte.", "", true},
    {"note inside, its sentence's end cut away", 0, "", "a torn wirte. Most systems retry", "Most systems retry",
     true},
    {"delete the commented words", 1, "", "exactly as they were exported", "", true},
    {"replace the commented words", 1, "", "exactly as they were exported", "as shipped", true},
    {"replace the bookmarked words", 2, "", "the retry loop", "the backoff", true},
    {"rewrite both sides of a bookmarked place", 3, "", "the build", "a compile", true},
    // Good: copyedits around and inside the marked words.
    {"typo fix of the noted word", 0, "", "torn wirte.", "torn write.", false},
    {"one word changed in the noted sentence", 0, "", "A checksum catches", "A checksum detects", false},
    {"delete the sentence after the note", 0, "delete", "Most systems retry the write.", "", false},
    {"edit the sentence before", 0, "", "Most disks lie.", "Most disks fail.", false},
    {"recast that keeps the noted sentence's words", 0, "rewrite", "A checksum catches a torn wirte.",
     "A torn write is caught by a checksum.", false},
    {"one commented word changed", 1, "", "exactly as they were exported", "just as they were exported", false},
    {"commented phrase shortened", 1, "", "exactly as they were exported", "as exported", false},
    {"edit beside the comment", 1, "", "The table below shows", "The table shows", false},
    {"a word added after the bookmark", 2, "", "retry loop for details", "retry loop for more details", false},
    {"a bookmarked word respelt", 2, "", "retry loop", "retry loops", false},
    {"an edit after a bookmarked place", 3, "", "the build twice", "the build two times", false},
    {"an edit before a bookmarked place", 3, "", "Run the", "Now run the", false},
};

TEST(Marks, StrandedMarksAreRefusedAndCopyeditsPass) {
  const chapter::Chapter ch = extracted();
  ASSERT_EQ(ch.Paragraphs.size(), 4u);
  for (const markCase& tc : kCases) {
    SCOPED_TRACE(tc.name);
    chapter::Edit e;
    e.Pid = tc.pid;
    e.Intent = tc.intent;
    e.Find = tc.find;
    e.Replace = tc.replace;
    const Verdict v = gates::Run(ch, e);
    // Every list holds it (the plain and rewrite lists end with the claim
    // check after it).
    auto it = std::find_if(v.Checks.begin(), v.Checks.end(),
                           [](const CheckResult& r) { return r.Name == "mark_stranded"; });
    ASSERT_NE(it, v.Checks.end());
    const CheckResult& last = *it;
    EXPECT_EQ(last.Pass, !tc.stranded) << last.Detail;
    if (tc.stranded) {
      // The detail says which mark.
      const char* which = tc.pid == 0   ? "footnote reference (id 1)"
                          : tc.pid == 1 ? "comment (id 4)"
                          : tc.pid == 2 ? "bookmark \"_Ref1\""
                                        : "bookmark \"idx\"";
      EXPECT_NE(last.Detail.find(which), std::string::npos) << last.Detail;
    }
  }
}

TEST(Marks, ADetailQuotesTheWordsBeforeTheNote) {
  const chapter::Chapter ch = extracted();
  ASSERT_EQ(ch.Paragraphs.size(), 4u);
  chapter::Edit e;
  e.Pid = 0;
  e.Intent = "delete";
  e.Find = "A checksum catches a torn wirte.";
  const Verdict v = gates::Run(ch, e);
  EXPECT_EQ(v.Checks.back().Detail,
            "the edit takes away the words the footnote reference (id 1) stands on (\"A checksum catches a torn "
            "wirte.\"); keep the words the note mark follows, or move or delete the footnote in Word first");
}

// A chapter built in code (an edited copy, say) may carry a mark its text
// no longer holds: it is passed over, never read outside the text.
TEST(Marks, AMarkOutsideTheTextIsPassedOver) {
  chapter::Chapter ch;
  ch.Paragraphs = {{.Pid = 0,
                    .Tag = "P",
                    .Text = "A short text.",
                    .Editable = true,
                    .Marks = {{"footnote", "1", {40, 40}}, {"comment", "2", {5, 90}}}}};
  chapter::Edit e;
  e.Pid = 0;
  e.Find = "short text.";
  e.Replace = "text.";
  const Verdict v = gates::Run(ch, e);
  auto it = std::find_if(v.Checks.begin(), v.Checks.end(),
                         [](const CheckResult& r) { return r.Name == "mark_stranded"; });
  ASSERT_NE(it, v.Checks.end());
  EXPECT_EQ(*it, (CheckResult{"mark_stranded", true, ""}));
}

}  // namespace
}  // namespace gates

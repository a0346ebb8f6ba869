/*
 * Runs a fixed set of batches through JudgeEverything and WriteEverything and expects the same
 * refusals and counts from both. body() and open() build the document in memory, batches() names
 * its paragraphs by their position in that body, and options() packs a batch's formats, splits and
 * budget for either call. The first test gives writer and judgement separate copies, then pins the
 * exact reasons for two batches; the second compares judging with a document against judging with
 * none. Both calls may change the document they are given, so where results are compared each run
 * starts from a newly opened one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter/extract.h"
#include "docx/testing.h"
#include "edit/edit.h"
#include "edit/internal/testing.h"
#include "edit/judge.h"

namespace edit {
namespace {

using testing::para;
using testing::run;

// "Strong" makes its paragraph bold through the style alone, so the run in paragraph 4 has no bold
// of its own to remove. "LBullets" is the id that StyleFor in options() hands out.
const std::string kStyles =
    "<w:style w:type=\"paragraph\" w:styleId=\"LBullets\"><w:name w:val=\"L - Bullets\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr></w:style>";

// 0 a list to split, 1 edited and formatted, 2 a deletion under a format,
// 3 italic already, 4 bold from its style only, 5 a pending insertion,
// 6 commented, 7 two splits, 8 italic added by two earlier rounds, one of
// another author and one of the writer's own (who may take it back).
std::string body() {
  // A paragraph's place in this string is the pid the batches use, 0 to 8, so a new one belongs at
  // the end; put in earlier, it would shift the targets of the requests after it. The expected
  // refusal text also quotes revision id 11 and its author.
  return para(run("You need: eggs, milk, and flour.")) +
         para(run("The quick ") + run("brown", "<w:b/>") + run(" fox jumps over the lazy dog.")) +
         para(run("Delete this word here.")) + para(run("An ") + run("already slanted", "<w:i/>") + run(" phrase.")) +
         "<w:p><w:pPr><w:pStyle w:val=\"Strong\"/></w:pPr>" + run("A strong heading line") + "</w:p>" +
         para(run("Tools: ") + "<w:ins w:id=\"9\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\">" +
              run("saws, ") + "</w:ins>" + run("files.")) +
         para(run("A sentence to comment on here.")) + para(run("Pets: cats, dogs.")) +
         para(run("Both ") +
              run("her italic", "<w:i/><w:rPrChange w:id=\"11\" w:author=\"Ann\" w:date=\"2024-01-02T10:00:00Z\">"
                                "<w:rPr/></w:rPrChange>") +
              run(" and ") +
              run("our italic", "<w:i/><w:rPrChange w:id=\"12\" w:author=\"Tovrel CE\" "
                                "w:date=\"2024-01-02T10:00:00Z\"><w:rPr/></w:rPrChange>") +
              run(" stand."));
}

// Without the style part, paragraph 4 still names "Strong" but nothing defines it, and the code
// style has no style sheet to be installed in.
std::unique_ptr<docx::Document> open(bool withStyles) {
  std::vector<docx::testdoc::Part> extra;
  if (withStyles) extra.push_back({"word/styles.xml", docx::testdoc::StylesPart(kStyles)});
  return docx::testdoc::OpenBody(body(), extra);
}

chapter::Format fmt(int64_t pid, std::string find, std::string remove, std::string add) {
  chapter::Format f;
  f.Pid = pid, f.Find = std::move(find), f.Remove = std::move(remove), f.Add = std::move(add);
  return f;
}

// An empty `replace` makes the edit a deletion, as batches() uses it on "this" in paragraph 2.
chapter::Edit edit(int64_t pid, std::string find, std::string replace, std::string comment = "") {
  chapter::Edit e;
  e.Pid = pid, e.Find = std::move(find), e.Replace = std::move(replace), e.Comment = std::move(comment);
  return e;
}

struct Batch {
  std::string name;
  std::vector<chapter::Edit> edits;
  std::vector<chapter::Comment> comments;
  std::vector<chapter::Format> formats;
  std::vector<chapter::Split> splits;
  int64_t budget = 0;
};

// The first test picks entries 1 and 2 by index, so their order matters. The first batch aims edit
// 42 and comment 9 past the last pid, 8, anchors a comment and a format on words its edits replace
// or delete, and asks for one format that neither adds nor removes anything. The last sets a
// budget of 2 against three edits.
std::vector<Batch> batches() {
  // In "You need: eggs, milk, and flour." LocateSplits finds the items at 10, 16 and 26, and the
  // separators [9,10), [14,16) and [20,26), the last being ", and ". The lead-in ends with a colon
  // and only "." follows the last item, so the split can be placed.
  const chapter::Split listSplit{.Pid = 0, .Items = {"eggs", "milk", "flour"}, .Style = "", .Note = ""};
  return {
      {"gates, comments and collisions",
       {edit(1, "quick", "swift", "Swifter reads better."), edit(2, "this", ""), edit(42, "x", "y")},
       {{.Pid = 6, .Find = "comment on", .Occurrence = 0, .Text = "Say more here."},
        {.Pid = 1, .Find = "quick", .Occurrence = 0, .Text = "This goes."},
        {.Pid = 9, .Find = "x", .Occurrence = 0, .Text = "Nowhere."}},
       {fmt(1, "brown", "bold", ""), fmt(2, "this", "", "italic"), fmt(1, "lazy", "", "")},
       {listSplit, {.Pid = 1, .Items = {"quick", "brown"}, .Style = "", .Note = ""}}},
      {"formats the runs refuse",
       {},
       {},
       {fmt(3, "already slanted", "", "italic"), fmt(4, "strong", "bold", ""), fmt(1, "brown", "bold", ""),
        fmt(1, "fox", "", "code"), fmt(3, "phrase", "", "code"), fmt(8, "her italic", "italic", ""),
        fmt(8, "our italic", "italic", "")},
       {}},
      {"splits on revised, colliding and located paragraphs",
       {edit(6, "sentence", "line")},
       {},
       {},
       {{.Pid = 5, .Items = {"saws", "files"}, .Style = "", .Note = ""}, listSplit,
        {.Pid = 6, .Items = {"A sentence"}, .Style = "", .Note = ""},
        {.Pid = 7, .Items = {"cats", "dogs"}, .Style = "", .Note = ""},
        {.Pid = 7, .Items = {"cats", "dogs"}, .Style = "", .Note = "again"}}},
      {"a budget", {edit(1, "quick", "swift"), edit(2, "word", "term"), edit(6, "here", "there")}, {}, {}, {}, 2},
  };
}

WriteOptions options(const Batch& b) {
  WriteOptions opt;
  opt.Formats = b.formats;
  opt.Splits = b.splits;
  opt.Budget = b.budget;
  // The id is the same for any name; only the flag tells a known style from an unknown one, and a
  // false flag from a resolver is what LocateSplits refuses as "unknown_style".
  opt.StyleFor = [](const std::string& name) { return std::pair<std::string, bool>{"LBullets", name == "L - Bullets"}; };
  return opt;
}

// FormatRunsChanged is not compared: the judgement counts runs before the edits, which may split a
// run that the writer then counts twice.
void expectSameJudgement(const WriteResult& got, const WriteResult& want) {
  EXPECT_EQ(got.Verdicts, want.Verdicts);
  EXPECT_EQ(got.Applied, want.Applied);
  EXPECT_EQ(got.Rejected, want.Rejected);
  EXPECT_EQ(got.CommentsApplied, want.CommentsApplied);
  EXPECT_EQ(got.CommentsRejected, want.CommentsRejected);
  EXPECT_EQ(got.FormatsApplied, want.FormatsApplied);
  EXPECT_EQ(got.FormatsRejected, want.FormatsRejected);
  EXPECT_EQ(got.SplitsApplied, want.SplitsApplied);
  EXPECT_EQ(got.SplitsRejected, want.SplitsRejected);
}

std::vector<std::string> formatReasons(const WriteResult& r) {
  std::vector<std::string> out;
  for (const auto& f : r.FormatsRejected) out.push_back(f.Reason);
  return out;
}

std::vector<std::string> splitReasons(const WriteResult& r) {
  std::vector<std::string> out;
  for (const auto& s : r.SplitsRejected) out.push_back(s.Reason);
  return out;
}

// The judgement and the writer, each on its own copy of the document,
// agree on every batch: every refusal with its reason and detail, and the
// counts.
TEST(JudgeEverything, ForecastsWhatTheWriterDoes) {
  for (bool withStyles : {true, false}) {
    for (const Batch& b : batches()) {
      SCOPED_TRACE(b.name + (withStyles ? "" : ", no style sheet"));
      auto written = open(withStyles);
      auto judged = open(withStyles);
      ASSERT_TRUE(written && judged);
      // One chapter serves both copies: they are built from the same XML, and it is extracted
      // before the writer changes anything, so its pids and spans fit either.
      auto ch = chapter::ExtractRaw(written.get());
      ASSERT_TRUE(ch.ok()) << ch.error().message();
      const WriteOptions opt = options(b);
      WriteResult want, got;
      ASSERT_TRUE(WriteEverything(*written, *ch, b.edits, b.comments, opt, want).ok());
      ASSERT_TRUE(JudgeEverything(judged.get(), *ch, b.edits, b.comments, opt, got).ok());
      expectSameJudgement(got, want);
      // No text edit or comment lands in the scratch document.
      EXPECT_EQ(judged->BodyParagraphs()[1].Text(), "The quick brown fox jumps over the lazy dog.");
    }
  }
  // The batches reach every refusal only the document can give.
  const std::vector<Batch> all = batches();
  auto doc = open(true);
  auto ch = chapter::ExtractRaw(doc.get());
  WriteResult r;
  ASSERT_TRUE(JudgeEverything(doc.get(), *ch, {}, {}, options(all[1]), r).ok());
  // The reasons come in request order: "already slanted" is italic already, "strong" is bold only
  // by its style, and "her italic" carries Ann's pending change. The other four of the seven
  // requests count as applied, "our italic" among them because its pending change is the writer's
  // own.
  EXPECT_EQ(formatReasons(r),
            (std::vector<std::string>{"already_formatted", "not_run_formatting", "pending_format_change"}));
  EXPECT_EQ(r.FormatsApplied, 4);
  EXPECT_EQ(r.FormatsRejected[2].Detail,
            "the text carries a formatting change by Ann that is still pending (revision 11, 2024-01-02); a change on "
            "top of it would take it over, and rejecting that would no longer give back what Ann had. Accept or "
            "reject Ann's change in Word first, then format the text again");
  // Without a style sheet the code style gets one: the same forecast.
  doc = open(false);
  // `ch` comes from the document with styles, which has the same body. `r` is reused, so the count
  // of 4 below also shows that a call does not add to an earlier result.
  ASSERT_TRUE(JudgeEverything(doc.get(), *ch, {}, {}, options(all[1]), r).ok());
  EXPECT_EQ(formatReasons(r),
            (std::vector<std::string>{"already_formatted", "not_run_formatting", "pending_format_change"}));
  EXPECT_EQ(r.FormatsApplied, 4);
  const Batch& splits = all[2];
  // The document still carries the formats of the call before. That does not disturb this batch,
  // which works on paragraphs 0, 5, 6 and 7, while those formats lie in 1, 3, 4 and 8.
  ASSERT_TRUE(JudgeEverything(doc.get(), *ch, splits.edits, {}, options(splits), r).ok());
  // The order is that of the checks, not of the requests: the split of revised paragraph 5 is
  // asked for first but refused last. Paragraph 6 collides with the edit of "sentence", which is
  // reported ahead of its having a single item; the other collision is the second split of
  // paragraph 7.
  EXPECT_EQ(splitReasons(r), (std::vector<std::string>{"split_collision", "split_collision",
                                                       "split_on_revised_paragraph"}));
  EXPECT_EQ(r.SplitsApplied, 2);
}

TEST(JudgeEverything, WithoutADocumentTheRunChecksAreNotForecast) {
  auto doc = open(true);
  auto ch = chapter::ExtractRaw(doc.get());
  ASSERT_TRUE(ch.ok());
  WriteResult withDoc, without;
  for (const Batch& b : batches()) {
    SCOPED_TRACE(b.name);
    // A new scratch document for each batch, since judging writes formats into it and leftovers
    // would change the next batch's answers.
    auto scratch = open(true);
    ASSERT_TRUE(JudgeEverything(scratch.get(), *ch, b.edits, b.comments, options(b), withDoc).ok());
    ASSERT_TRUE(JudgeEverything(nullptr, *ch, b.edits, b.comments, options(b), without).ok());
    EXPECT_EQ(without.Verdicts, withDoc.Verdicts);
    EXPECT_EQ(without.Rejected, withDoc.Rejected);
    EXPECT_EQ(without.CommentsRejected, withDoc.CommentsRejected);
    // What is left out is exactly the document's own refusals.
    std::vector<FormatRejection> formats;
    for (const FormatRejection& f : withDoc.FormatsRejected) {
      if (f.Reason != "already_formatted" && f.Reason != "not_run_formatting" && f.Reason != "pending_format_change") {
        formats.push_back(f);
      }
    }
    EXPECT_EQ(without.FormatsRejected, formats);
    // A request only the document refuses counts as applied without one. In the batch of seven
    // formats that is 4 + (3 - 0) = 7.
    EXPECT_EQ(without.FormatsApplied, withDoc.FormatsApplied + int64_t(withDoc.FormatsRejected.size() - formats.size()));
    std::vector<SplitRejection> splits;
    for (const SplitRejection& s : withDoc.SplitsRejected) {
      if (s.Reason != "split_on_revised_paragraph") splits.push_back(s);
    }
    EXPECT_EQ(without.SplitsRejected, splits);
  }
}

}  // namespace
}  // namespace edit

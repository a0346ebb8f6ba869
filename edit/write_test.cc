#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "chapter/extract.h"
#include "docx/accept.h"
#include "docx/comments.h"
#include "docx/testing.h"
#include "edit/edit.h"
#include "edit/judge.h"
#include "edit/internal/shared.h"
#include "edit/internal/testing.h"

namespace edit {
namespace {

using testing::para;
using testing::run;

const std::string kStyles =
    "<w:style w:type=\"paragraph\" w:styleId=\"LBullets\"><w:name w:val=\"L - Bullets\"/></w:style>";

// Paragraphs: 0 a split, 1 edited and formatted, 2 a deletion under a
// format, 3 touching items, 4 two splits, 5 a standalone comment.
std::unique_ptr<docx::Document> batchDoc() {
  return docx::testdoc::OpenBody(
      para(run("You need: eggs, milk, and flour.")) +
          para(run("The quick ") + run("brown", "<w:b/>") + run(" fox jumps over the lazy dog.")) +
          para(run("Delete this word here.")) + para(run("Grades: ") + run("A") + run("B.")) + para(run("Pets: cats, dogs.")) +
          para(run("A sentence to comment on here.")),
      {{"word/styles.xml", docx::testdoc::StylesPart(kStyles)}});
}

struct Batch {
  std::vector<chapter::Edit> edits;
  std::vector<chapter::Comment> comments;
  WriteOptions opt;
};

Batch batch() {
  Batch b;
  chapter::Edit e1;
  e1.Pid = 1, e1.Find = "quick", e1.Replace = "swift", e1.Comment = "Swifter reads better.";
  chapter::Edit e2;
  e2.Pid = 2, e2.Find = "this", e2.Replace = "";
  chapter::Edit bad;
  bad.Pid = 42, bad.Find = "x", bad.Replace = "y";
  b.edits = {e1, e2, bad};
  b.comments = {
      {.Pid = 5, .Find = "comment on", .Occurrence = 0, .Text = "Say more here."},
      {.Pid = 1, .Find = "quick", .Occurrence = 0, .Text = "This goes."},
      {.Pid = 9, .Find = "x", .Occurrence = 0, .Text = "Nowhere."},
      {.Pid = 5, .Find = "", .Occurrence = 0, .Text = "  "},
  };
  auto fmt = [](int64_t pid, std::string find, std::string remove, std::string add) {
    chapter::Format f;
    f.Pid = pid, f.Find = std::move(find), f.Remove = std::move(remove), f.Add = std::move(add);
    return f;
  };
  b.opt.Formats = {fmt(1, "brown", "bold", ""), fmt(2, "this", "", "italic"), fmt(1, "brown", "Bold", ""),
                   fmt(1, "row", "", "italic"), fmt(1, "lazy", "", ""), fmt(1, "dog", "italic", "")};
  auto split = [](int64_t pid, std::vector<std::string> items, std::string note = "") {
    return chapter::Split{.Pid = pid, .Items = std::move(items), .Style = "", .Note = std::move(note)};
  };
  b.opt.Splits = {split(0, {"eggs", "milk", "flour"}), split(1, {"quick", "brown"}), split(3, {"A", "B"}),
                  split(4, {"cats", "dogs"}), split(4, {"cats", "dogs"}, "again")};
  b.opt.Author = "Copyedit";
  b.opt.StyleFor = [](const std::string& name) {
    return std::pair<std::string, bool>{"LBullets", name == "L - Bullets"};
  };
  return b;
}

// The distinct values of every `attr`="..." in the serialised parts.
std::set<std::string> stampValues(docx::Document& d, const std::string& attr) {
  std::set<std::string> out;
  for (const char* name : {"word/document.xml", "word/comments.xml"}) {
    auto xml = docx::testdoc::PartXML(d, name);
    if (!xml) continue;
    const std::string key = " " + attr + "=\"";
    for (size_t at = xml->find(key); at != std::string::npos; at = xml->find(key, at + 1)) {
      const size_t from = at + key.size();
      out.insert(xml->substr(from, xml->find('"', from) - from));
    }
  }
  return out;
}

std::vector<std::string> reasons(const auto& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(r.Reason);
  return out;
}

// Two writes of one batch came out alike: the same counts and refusals,
// and the same main document and comments part.
void expectSameWrite(const WriteResult& a, docx::Document& aDoc, const WriteResult& b, docx::Document& bDoc) {
  EXPECT_EQ(a.Applied, b.Applied);
  EXPECT_EQ(a.Rejected, b.Rejected);
  EXPECT_EQ(a.CommentsApplied, b.CommentsApplied);
  EXPECT_EQ(a.CommentsRejected, b.CommentsRejected);
  EXPECT_EQ(a.FormatsRejected, b.FormatsRejected);
  EXPECT_EQ(a.SplitsRejected, b.SplitsRejected);
  for (const char* part : {"word/document.xml", "word/comments.xml"}) {
    EXPECT_EQ(docx::testdoc::PartXML(aDoc, part), docx::testdoc::PartXML(bDoc, part)) << part;
  }
}

TEST(WriteEverything, WritesABatchAndRecordsEachRefusal) {
  auto doc = batchDoc();
  ASSERT_TRUE(doc);
  auto ch = chapter::ExtractRaw(doc.get());
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  Batch b = batch();
  WriteResult res;
  base::Error err = WriteEverything(*doc, *ch, b.edits, b.comments, b.opt, res);
  ASSERT_TRUE(err.ok()) << err.message();

  EXPECT_EQ(res.Verdicts.size(), 3u);
  EXPECT_EQ(res.Applied, 2);
  ASSERT_EQ(res.Rejected.size(), 1u);
  EXPECT_EQ(res.Rejected[0].Reason, "pid_range");
  EXPECT_EQ(res.Rejected[0].Edit, b.edits[2]);

  EXPECT_EQ(res.CommentsApplied, 2);  // the edit's and the first standalone one
  EXPECT_EQ(reasons(res.CommentsRejected),
            (std::vector<std::string>{"comment_under_edit", "pid_range", "comment_empty"}));
  EXPECT_EQ(res.CommentsRejected[1].Detail, "pid 9: no such paragraph");

  EXPECT_EQ(res.FormatsApplied, 1);
  EXPECT_EQ(res.FormatRunsChanged, 1);
  // Step-6 refusals in request order, then the no-change ones.
  EXPECT_EQ(reasons(res.FormatsRejected), (std::vector<std::string>{"edited_underneath", "unknown_format",
                                                                     "splits_word", "unknown_format",
                                                                     "not_run_formatting"}));
  EXPECT_EQ(res.FormatsRejected[0].Detail, kEditedUnderneathDetail);
  EXPECT_EQ(res.FormatsRejected[1].Detail, "remove must be one of: bold, italic");
  EXPECT_EQ(res.FormatsRejected[2].Detail, "the quotation starts in the middle of a word; quote the whole word");
  EXPECT_EQ(res.FormatsRejected[3].Detail, "a format names remove: bold|italic, or add: code");

  // Pid 1 is touched; the second split of pid 4 collides; AB writes
  // although its items touch.
  EXPECT_EQ(res.SplitsApplied, 3);
  ASSERT_EQ(res.SplitsRejected.size(), 2u);
  EXPECT_EQ(res.SplitsRejected[0].Reason, "split_collision");
  EXPECT_EQ(res.SplitsRejected[0].Split.Pid, 1);
  EXPECT_EQ(res.SplitsRejected[1].Reason, "split_collision");
  EXPECT_EQ(res.SplitsRejected[1].Split.Note, "again");
  EXPECT_EQ(res.SplitsRejected[1].Detail, kSplitCollisionDetail);
  EXPECT_EQ(doc->BodyParagraphs().size(), 6u + 3 + 2 + 2);

  auto written = docx::Comments(*doc);
  ASSERT_TRUE(written.ok());
  ASSERT_EQ(written->size(), 2u);
  EXPECT_EQ((*written)[0].Author, "Copyedit");
  EXPECT_EQ((*written)[0].Pid, 4);  // pid 1 moved down by the split of pid 0

  // One stamp for the whole batch, though its date was left to "now":
  // comments, edits, formats and splits each take it from the same clock
  // reading.
  EXPECT_EQ(stampValues(*doc, "w:author"), (std::set<std::string>{"Copyedit"}));
  EXPECT_EQ(stampValues(*doc, "w:date").size(), 1u);
}

// Without its verdicts kept, a batch writes the same document and the same
// refusals and counts: only the verdict list stays empty.
TEST(WriteEverything, DroppingTheVerdictsChangesNothingElse) {
  auto kept = batchDoc(), dropped = batchDoc();
  ASSERT_TRUE(kept && dropped);
  auto ch = chapter::ExtractRaw(kept.get());
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  Batch b = batch();
  b.opt.Date = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  WriteResult withVerdicts, without;
  ASSERT_TRUE(WriteEverything(*kept, *ch, b.edits, b.comments, b.opt, withVerdicts).ok());
  b.opt.KeepVerdicts = false;
  ASSERT_TRUE(WriteEverything(*dropped, *ch, b.edits, b.comments, b.opt, without).ok());

  EXPECT_EQ(withVerdicts.Verdicts.size(), b.edits.size());
  EXPECT_TRUE(without.Verdicts.empty());
  withVerdicts.Verdicts.clear();
  expectSameWrite(without, *dropped, withVerdicts, *kept);
}

// Fixes a plan judged before, marked as such, are written exactly as when
// the writer judges them again: the same document, refusals and counts; a
// fix over a user edit is still refused "overlap". Kept verdicts are
// judged in full whatever the mark says, unless full verdicts are not
// asked for.
TEST(WriteEverything, FixesJudgedBeforeWriteAsWhenJudgedAgain) {
  auto again = batchDoc(), judged = batchDoc(), keptDoc = batchDoc(), placedDoc = batchDoc();
  ASSERT_TRUE(again && judged && keptDoc && placedDoc);
  auto ch = chapter::ExtractRaw(again.get());
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  Batch b = batch();
  const size_t users = b.edits.size();
  auto fix = [](int64_t pid, std::string find, std::string replace) {
    chapter::Edit e;
    e.Pid = pid, e.Find = std::move(find), e.Replace = std::move(replace), e.Category = "mechanics";
    return e;
  };
  for (chapter::Edit e : {fix(1, "lazy dog", "lazy hound"), fix(1, "The quick", "A quick"),
                          fix(5, "here.", "now."), fix(5, "sentence to", "sentence, to")}) {
    ASSERT_TRUE(gates::Run(*ch, e).Pass) << e.Find;
    b.edits.push_back(e);
  }
  b.opt.Date = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  b.opt.KeepVerdicts = false;
  WriteResult full, shortcut;
  ASSERT_TRUE(WriteEverything(*again, *ch, b.edits, b.comments, b.opt, full).ok());
  b.opt.JudgedFrom = users;
  ASSERT_TRUE(WriteEverything(*judged, *ch, b.edits, b.comments, b.opt, shortcut).ok());

  EXPECT_EQ(reasons(full.Rejected), (std::vector<std::string>{"pid_range", "overlap"}));
  expectSameWrite(shortcut, *judged, full, *again);

  b.opt.KeepVerdicts = true;
  WriteResult kept;
  ASSERT_TRUE(WriteEverything(*keptDoc, *ch, b.edits, b.comments, b.opt, kept).ok());
  ASSERT_EQ(kept.Verdicts.size(), b.edits.size());
  EXPECT_EQ(kept.Verdicts.back().Checks.front().Name, "pid_range");

  // Kept but not in full: the judged edits' verdicts list the batch checks
  // alone, and pass or fail as the full ones do, on the same first failure.
  b.opt.FullVerdicts = false;
  WriteResult placedOnly;
  ASSERT_TRUE(WriteEverything(*placedDoc, *ch, b.edits, b.comments, b.opt, placedOnly).ok());
  expectSameWrite(placedOnly, *placedDoc, full, *again);
  ASSERT_EQ(placedOnly.Verdicts.size(), b.edits.size());
  for (size_t i = 0; i < b.edits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(placedOnly.Verdicts[i].Pass, kept.Verdicts[i].Pass);
    if (!kept.Verdicts[i].Pass) {
      EXPECT_EQ(placedOnly.Verdicts[i].Failures().front(), kept.Verdicts[i].Failures().front());
    }
  }
  EXPECT_EQ(placedOnly.Verdicts.back().Checks.front().Name, "overlap");
}

// check-edit's forecast of a batch from the chapter alone.
struct Forecast {
  std::vector<std::string> edits, comments, formats, splits;
};

Forecast dryRun(const chapter::Chapter& ch, const Batch& b) {
  Forecast f;
  auto verdicts = gates::RunAll(ch, b.edits, b.opt.Budget);
  for (const auto& v : verdicts) {
    if (!v.Pass) f.edits.push_back(v.Failures().front().Name);
  }
  auto echo = CheckCommentEcho(b.comments);
  auto checked = CheckComments(ch, b.comments);
  Collisions col = CheckCollisions(ch, verdicts, b.comments, b.opt.Formats);
  size_t under = 0;
  for (size_t i = 0; i < b.comments.size(); ++i) {
    if (echo[i]) {
      f.comments.push_back(echo[i]->Reason);
    } else if (checked[i]) {
      f.comments.push_back(checked[i]->Reason);
    } else if (under < col.Comments.size() && col.Comments[under].Comment == b.comments[i]) {
      f.comments.push_back(col.Comments[under++].Reason);
    }
  }
  auto fm = CheckFormats(ch, b.opt.Formats);
  size_t cut = 0;
  for (size_t i = 0; i < b.opt.Formats.size(); ++i) {
    if (fm[i]) {
      f.formats.push_back(fm[i]->Reason);
    } else if (cut < col.Formats.size() && col.Formats[cut].Format == b.opt.Formats[i]) {
      f.formats.push_back(col.Formats[cut++].Reason);
    }
  }
  SplitPlacement sp = LocateSplits(ch, b.opt.Splits, [](const chapter::Split&) {
    return std::pair<std::string, bool>{"LBullets", true};
  });
  for (const auto& r : sp.Rejected) f.splits.push_back(r.Reason);
  return f;
}

TEST(DryRun, ForecastsTheWritersRefusals) {
  auto doc = batchDoc();
  ASSERT_TRUE(doc);
  auto ch = chapter::ExtractRaw(doc.get());
  ASSERT_TRUE(ch.ok());
  Batch b = batch();
  Forecast f = dryRun(*ch, b);
  WriteResult res;
  ASSERT_TRUE(WriteEverything(*doc, *ch, b.edits, b.comments, b.opt, res).ok());
  EXPECT_EQ(f.edits, reasons(res.Rejected));
  EXPECT_EQ(f.comments, reasons(res.CommentsRejected));
  // The dry run has no document, so it cannot see runs that need no change.
  std::vector<std::string> formats = reasons(res.FormatsRejected);
  formats.pop_back();  // not_run_formatting
  EXPECT_EQ(f.formats, formats);
  // The second split of one paragraph collides in both; the split on the
  // edited paragraph, which the writer refuses as touched before locating,
  // is judged by the locator alone here.
  EXPECT_EQ(f.splits, (std::vector<std::string>{"split_lead", "split_collision"}));
}

// A quotation with straight quote marks where the paragraph has curly ones
// is refused with the paragraph's own text, in the same words for an edit,
// a comment, a format request and a split item, by the writer and by the
// dry-run checks alike.
TEST(WriteEverything, AQuotationNearlyRightSaysWhatTheParagraphHas) {
  auto doc = docx::testdoc::OpenBody(para(run("You won\u2019t need it.")) + para(run("Read the \u201cmanual\u201d first.")) +
                                         para(run("Pack: tea, \u201cmilk\u201d.")),
                                     {{"word/styles.xml", docx::testdoc::StylesPart(kStyles)}});
  ASSERT_TRUE(doc);
  auto ch = chapter::ExtractRaw(doc.get());
  ASSERT_TRUE(ch.ok());
  const std::vector<chapter::Edit> edits = {{.Pid = 0, .Find = "won't", .Replace = "will not"}};
  const std::vector<chapter::Comment> comments = {{.Pid = 1, .Find = "won't", .Occurrence = 0, .Text = "Why?"}};
  WriteOptions opt;
  chapter::Format f;
  f.Pid = 1, f.Find = "\"manual\"", f.Add = "italic";
  opt.Formats = {f};
  opt.Splits = {chapter::Split{.Pid = 2, .Items = {"tea", "\"milk\""}, .Style = "", .Note = ""}};
  opt.StyleFor = [](const std::string&) { return std::pair<std::string, bool>{"LBullets", true}; };
  const std::string curly = "curly quote marks where the quotation has straight ones";
  const std::string editDetail = "\"won't\" does not appear in paragraph 0; it has \"won\u2019t\", with " + curly +
                                 ": quote the paragraph exactly";
  const std::string commentDetail = "\"won't\" does not appear in paragraph 1; paragraph 0 has \"won\u2019t\", with " +
                                    curly + ": set \"pid\" to 0 and quote it exactly";
  const std::string formatDetail = "\"\\\"manual\\\"\" does not appear in paragraph 1; it has \"\u201cmanual\u201d\", with " +
                                   curly + ": quote the paragraph exactly";
  const std::string splitDetail = "item 2 (\"\\\"milk\\\"\") does not appear in paragraph 2 after the previous item; it "
                                  "has \"\u201cmilk\u201d\", with " + curly + ": quote the paragraph exactly and in order";

  WriteResult res;
  ASSERT_TRUE(WriteEverything(*doc, *ch, edits, comments, opt, res).ok());
  ASSERT_EQ(res.Rejected.size(), 1u);
  EXPECT_EQ(res.Rejected[0].Reason, "find_missing");
  EXPECT_EQ(res.Rejected[0].Detail, editDetail);
  ASSERT_EQ(res.CommentsRejected.size(), 1u);
  EXPECT_EQ(res.CommentsRejected[0].Reason, "find_missing");
  EXPECT_EQ(res.CommentsRejected[0].Detail, commentDetail);
  ASSERT_EQ(res.FormatsRejected.size(), 1u);
  EXPECT_EQ(res.FormatsRejected[0].Reason, "find_missing");
  EXPECT_EQ(res.FormatsRejected[0].Detail, formatDetail);
  ASSERT_EQ(res.SplitsRejected.size(), 1u);
  EXPECT_EQ(res.SplitsRejected[0].Reason, "find_missing");
  EXPECT_EQ(res.SplitsRejected[0].Detail, splitDetail);

  // The dry run, as check-edit forecasts it.
  const auto c = CheckComments(*ch, comments);
  ASSERT_TRUE(c[0]);
  EXPECT_EQ(c[0]->Detail, commentDetail);
  const auto fr = CheckFormats(*ch, opt.Formats);
  ASSERT_TRUE(fr[0]);
  EXPECT_EQ(fr[0]->Detail, formatDetail);
  const SplitPlacement sp = LocateSplits(*ch, opt.Splits, [](const chapter::Split&) {
    return std::pair<std::string, bool>{"LBullets", true};
  });
  ASSERT_EQ(sp.Rejected.size(), 1u);
  EXPECT_EQ(sp.Rejected[0].Detail, splitDetail);
}

TEST(CheckCommentEcho, SevenSharedWordsEchoFourDoNot) {
  std::vector<chapter::Comment> cs = {
      {.Pid = 1, .Find = "a", .Occurrence = 0, .Text = "Consider cutting this line; it slows everything."},
      {.Pid = 4, .Find = "b", .Occurrence = 0, .Text = "consider cutting this line, it slows (everything)"},
      {.Pid = 5, .Find = "c", .Occurrence = 0, .Text = "Too long here now."},
      {.Pid = 6, .Find = "d", .Occurrence = 0, .Text = "too long here now"},
  };
  auto got = CheckCommentEcho(cs);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_FALSE(got[0]);
  ASSERT_TRUE(got[1]);
  EXPECT_EQ(got[1]->Reason, "comment_echo");
  EXPECT_EQ(got[1]->Detail,
            "this comment repeats the one on paragraph 1 almost word for word; a reader hears a template. Say it "
            "once, or say something specific to this passage");
  EXPECT_FALSE(got[2]);
  EXPECT_FALSE(got[3]);
}

TEST(ShiftSpan, MovesPositionsPastEdits) {
  std::vector<docx::LocatedEdit> placed = {{.ParaIndex = 0, .Span = {4, 9}, .Replace = "ab"}};
  struct C {
    chapter::Span in;
    std::optional<chapter::Span> out;
  } cases[] = {
      {{4, 9}, chapter::Span{4, 6}},     // exactly the edit: its replacement
      {{10, 12}, chapter::Span{7, 9}},   // after it: moved
      {{0, 4}, chapter::Span{0, 4}},     // ends where it begins: left
      {{5, 12}, std::nullopt},           // starts inside
      {{0, 6}, std::nullopt},            // ends inside
      {{2, 12}, chapter::Span{2, 9}},    // holds it: narrowed
  };
  for (const C& c : cases) {
    EXPECT_EQ(shiftSpan(placed, 0, c.in), c.out) << c.in.Start << "," << c.in.End;
  }
  EXPECT_EQ(shiftSpan(placed, 1, {5, 6}), (chapter::Span{5, 6}));
}

// Each paragraph's edits in batch order, whatever order the batch gives
// the paragraphs in; a span moves past its own paragraph's edits only.
TEST(PlacedByPid, FilesEditsByParagraph) {
  const std::vector<docx::LocatedEdit> placed = {
      {.ParaIndex = 7, .Span = {0, 2}, .Replace = "a"},    {.ParaIndex = 3, .Span = {4, 9}, .Replace = "ab"},
      {.ParaIndex = 7, .Span = {5, 6}, .Replace = "xyz"},  {.ParaIndex = 0, .Span = {1, 2}, .Replace = ""},
      {.ParaIndex = 3, .Span = {0, 1}, .Replace = "long"},
  };
  const PlacedByPid byPid(placed);
  auto order = [&](int64_t pid) {
    std::vector<size_t> out;
    for (const docx::LocatedEdit* e : byPid.Of(pid)) out.push_back(static_cast<size_t>(e - placed.data()));
    return out;
  };
  EXPECT_EQ(order(7), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(order(3), (std::vector<size_t>{1, 4}));
  EXPECT_EQ(order(0), (std::vector<size_t>{3}));
  EXPECT_TRUE(order(5).empty());
  EXPECT_TRUE(order(-1).empty());
  EXPECT_EQ(shiftSpan(byPid.Of(3), {2, 3}), (chapter::Span{5, 6}));
  EXPECT_EQ(shiftSpan(byPid.Of(7), {6, 8}), (chapter::Span{7, 9}));
  EXPECT_EQ(shiftSpan(byPid.Of(5), {6, 8}), (chapter::Span{6, 8}));
  EXPECT_TRUE(anchorDestroyed(byPid.Of(3), "cd", {5, 7}));
  EXPECT_FALSE(anchorDestroyed(byPid.Of(7), "cd", {5, 7}));
}

// The two copies of a text box share their edits: a span on either moves
// past the edits named on both, and the same edit named on both counts
// once. Other paragraphs keep their own.
TEST(PlacedByPid, TheCopiesOfATextBoxShareTheirEdits) {
  chapter::Chapter ch;
  for (int64_t pid = 0; pid < 4; ++pid) {
    chapter::Paragraph p;
    p.Pid = pid;
    p.Text = "Keep the colour of the box.";
    if (pid == 2) p.ShadowOf = 1;
    ch.Paragraphs.push_back(p);
  }
  const std::vector<docx::LocatedEdit> placed = {
      {.ParaIndex = 2, .Span = {9, 15}, .Replace = "color"},       // on the older copy
      {.ParaIndex = 1, .Span = {9, 15}, .Replace = "color"},       // the same, on the shown copy
      {.ParaIndex = 1, .Span = {0, 4}, .Replace = "Mind"},         // on the shown copy
      {.ParaIndex = 3, .Span = {9, 15}, .Replace = "colour scheme"},  // elsewhere
      {.ParaIndex = 0, .Span = {9, 15}, .Replace = "color"},
  };
  const PlacedByPid byPid(placed, &ch);
  auto order = [&](int64_t pid) {
    std::vector<size_t> out;
    for (const docx::LocatedEdit* e : byPid.Of(pid)) out.push_back(static_cast<size_t>(e - placed.data()));
    return out;
  };
  EXPECT_EQ(order(1), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(order(2), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(order(3), (std::vector<size_t>{3}));
  EXPECT_EQ(order(0), (std::vector<size_t>{4}));
  // "box" [23, 26) moves back one for the one edit of the word, not two.
  EXPECT_EQ(shiftSpan(byPid.Of(2), {23, 26}), (chapter::Span{22, 25}));
  EXPECT_EQ(shiftSpan(byPid.Of(1), {23, 26}), (chapter::Span{22, 25}));
  EXPECT_EQ(shiftSpan(byPid.Of(3), {23, 26}), (chapter::Span{30, 33}));
  EXPECT_TRUE(anchorDestroyed(byPid.Of(2), "Keep", {0, 4}));
  // Without the chapter each pid stands alone.
  const PlacedByPid alone(placed);
  EXPECT_EQ(shiftSpan(alone.Of(2), {23, 26}), (chapter::Span{22, 25}));
  EXPECT_EQ(alone.Of(2).size(), 1u);
}

TEST(WriteEverything, EmptyBatchChangesNothing) {
  auto doc = batchDoc();
  ASSERT_TRUE(doc);
  auto ch = chapter::ExtractRaw(doc.get());
  ASSERT_TRUE(ch.ok());
  WriteResult res;
  ASSERT_TRUE(WriteEverything(*doc, *ch, {}, {}, {}, res).ok());
  EXPECT_EQ(res.Applied + res.CommentsApplied + res.FormatsApplied + res.SplitsApplied, 0);
  EXPECT_TRUE(res.Rejected.empty() && res.CommentsRejected.empty() && res.SplitsRejected.empty());
  EXPECT_FALSE(doc->HasRevisions());
}

// Edits beside an equation, a note reference and a hyperlink pass the
// gates, since they carry the protected content through; the writer then
// writes every one of them with the batch's other edits, and accepting
// them keeps each equation, note and link once, in its place.
TEST(WriteEverything, EditsBesideProtectedContentAreWrittenWithTheBatch) {
  const std::string math = "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:r>"
                           "<m:t>x</m:t></m:r></m:oMath>";
  auto doc = docx::testdoc::OpenBody(
      para(run("The sum ") + math + run(", they say, is big.")) +
      para(run("It has a footnote.") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + run(" And it continues.")) +
      para(run("Visit the ") + "<w:hyperlink w:anchor=\"a\">" + run("project site") + "</w:hyperlink>" +
           run(" for news.")));
  ASSERT_TRUE(doc);
  auto ch = chapter::ExtractRaw(doc.get());
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  auto edit = [](int64_t pid, std::string find, std::string replace) {
    chapter::Edit e;
    e.Pid = pid, e.Find = std::move(find), e.Replace = std::move(replace);
    return e;
  };
  const std::vector<chapter::Edit> edits = {
      edit(0, "sum \xEF\xBF\xBC, they", "sum \xEF\xBF\xBC they"), edit(0, "is big", "is large"),
      edit(1, "has a footnote. And it continues", "has a footnote, and it continues"),
      edit(2, "the project site for", "the project site, for")};
  WriteResult res;
  base::Error err = WriteEverything(*doc, *ch, edits, {}, WriteOptions{.Author = "Copyedit"}, res);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(res.Applied, 4);
  EXPECT_TRUE(res.Rejected.empty()) << res.Rejected[0].Reason << ": " << res.Rejected[0].Detail;

  ASSERT_TRUE(docx::AcceptRevisions(*doc).ok());
  const auto& paras = doc->BodyParagraphs();
  EXPECT_EQ(paras[0].Text(), "The sum \xEF\xBF\xBC they say, is large.");
  EXPECT_EQ(paras[1].Text(), "It has a footnote, and it continues.");
  EXPECT_EQ(paras[2].Text(), "Visit the project site, for news.");
  const std::string body = docx::testdoc::PartXML(*doc, "word/document.xml").value_or("");
  auto count = [&](const std::string& s) {
    size_t n = 0;
    for (size_t at = body.find(s); at != std::string::npos; at = body.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<m:oMath "), 1u) << body;
  EXPECT_EQ(count("<w:footnoteReference "), 1u) << body;
  // The note follows the new comma; the link holds its own words alone.
  // Only the full stop is retyped: the comma stands in a run of its own.
  EXPECT_LT(body.find("footnote<"), body.find(">,<"));
  EXPECT_LT(body.find(">,<"), body.find("<w:footnoteReference "));
  EXPECT_LT(body.find("<w:footnoteReference "), body.find(" and it"));
  EXPECT_NE(body.find("<w:hyperlink w:anchor=\"a\"><w:r><w:t xml:space=\"preserve\">project site</w:t></w:r>"
                      "</w:hyperlink>"),
            std::string::npos)
      << body;
}

// A complex field: begin, code, separate, the result's runs, end.
std::string fieldBegin(const std::string& code) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " + code +
         " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
}
const std::string kFieldEnd = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";

// The tracked changes in document order that stand inside a complex
// field's code or result, which Word would lose when it updates its fields.
int changesInFields(docx::Document& d) {
  const std::string body = docx::testdoc::PartXML(d, "word/document.xml").value_or("");
  int open = 0, inside = 0;
  for (size_t at = body.find('<'); at != std::string::npos; at = body.find('<', at + 1)) {
    if (body.compare(at, 10, "<w:fldChar") == 0) {
      const size_t type = body.find("w:fldCharType=\"", at) + 15;
      open += body.compare(type, 5, "begin") == 0 ? 1 : body.compare(type, 3, "end") == 0 ? -1 : 0;
    } else if (open > 0 && (body.compare(at, 7, "<w:ins ") == 0 || body.compare(at, 7, "<w:del ") == 0)) {
      ++inside;
    }
  }
  return inside;
}

// Word rebuilds a complex field's result (a cross-reference, a generated
// bibliography that runs over paragraphs) on every update. Text changed
// around one is written outside it; an edit that would change it is
// refused as protected, and the dry run forecasts the same refusals.
TEST(WriteEverything, FieldResultsAreWrittenAroundAndNeverInto) {
  const std::string ref = para(run("See ") + fieldBegin("REF _Ref1 \\h") + run("Table 2") + kFieldEnd + run(" for data."));
  const std::string body = ref + ref + ref + ref + para(run("Sources: ") + fieldBegin("ADDIN BIBLIOGRAPHY") + run("Ames 2020.")) +
                           para(run("Bell 2021.")) + para(run("Cole 2022.") + kFieldEnd + run(" More here."));
  auto doc = docx::testdoc::OpenBody(body);
  auto scratch = docx::testdoc::OpenBody(body);
  ASSERT_TRUE(doc && scratch);
  auto ch = chapter::ExtractRaw(doc.get());
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  EXPECT_EQ(ch->Paragraphs[0].Protected, (std::vector<chapter::Span>{{4, 11}}));
  EXPECT_EQ(ch->Paragraphs[4].Protected, (std::vector<chapter::Span>{{9, 19}}));
  EXPECT_EQ(ch->Paragraphs[5].Protected, (std::vector<chapter::Span>{{0, 10}}));
  EXPECT_EQ(ch->Paragraphs[6].Protected, (std::vector<chapter::Span>{{0, 10}}));
  auto edit = [](int64_t pid, std::string find, std::string replace) {
    chapter::Edit e;
    e.Pid = pid, e.Find = std::move(find), e.Replace = std::move(replace);
    return e;
  };
  const std::vector<chapter::Edit> edits = {
      edit(0, "Table 2", "Table 3"),           // changes the result
      edit(1, "See Table", "See the Table"),   // quotes part of it
      edit(2, "Table 2 for", "Table 2, for"),  // punctuation behind it
      edit(3, "See Table 2", "Compare Table 2"),
      edit(5, "Bell 2021.", "Bell 2021a."),    // a paragraph inside a result
      edit(6, "Cole 2022. More", "Cole 2022. Much more"),
      edit(6, "here", "there"),
  };
  WriteResult res, forecast, bare;
  ASSERT_TRUE(WriteEverything(*doc, *ch, edits, {}, WriteOptions{.Author = "Copyedit"}, res).ok());
  ASSERT_TRUE(JudgeEverything(scratch.get(), *ch, edits, {}, WriteOptions{.Author = "Copyedit"}, forecast).ok());
  ASSERT_TRUE(JudgeEverything(nullptr, *ch, edits, {}, WriteOptions{.Author = "Copyedit"}, bare).ok());
  EXPECT_EQ(reasons(res.Rejected), (std::vector<std::string>{"protected_span", "protected_span", "protected_span"}));
  std::vector<int64_t> refusedPids;
  for (const Rejection& r : res.Rejected) refusedPids.push_back(r.Edit.Pid);
  EXPECT_EQ(refusedPids, (std::vector<int64_t>{0, 1, 5}));
  // The refusal says what the protected text is, and that it lies in a
  // field result.
  EXPECT_EQ(res.Rejected[0].Detail,
            "the quotation changes \"Table 2\", which lies in a field result; Word makes a field's result anew "
            "whenever it updates the fields, so the change would be lost. Change what the field refers to instead");
  EXPECT_EQ(res.Applied, 4);
  EXPECT_EQ(forecast.Rejected, res.Rejected);
  EXPECT_EQ(bare.Rejected, res.Rejected);
  EXPECT_EQ(forecast.Applied, res.Applied);

  EXPECT_EQ(changesInFields(*doc), 0) << docx::testdoc::PartXML(*doc, "word/document.xml").value_or("");

  // pandoc reads the changes accepted and rejected, LibreOffice opens it.
  const std::string dir = docx::testdoc::TempPath("fields_real");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/fields.docx", original = dir + "/original.docx";
  ASSERT_TRUE(doc->Save(path).ok());
  ASSERT_TRUE(scratch->Save(original).ok());
  if (docx::testdoc::HaveTool("pandoc")) {
    std::string was, out;
    ASSERT_TRUE(docx::testdoc::RunTool("pandoc -t plain --wrap=none " + original, was)) << was;
    ASSERT_TRUE(docx::testdoc::RunTool("pandoc --track-changes=reject -t plain --wrap=none " + path, out)) << out;
    EXPECT_EQ(out, was);
    ASSERT_TRUE(docx::testdoc::RunTool("pandoc --track-changes=accept -t plain --wrap=none " + path, out)) << out;
    for (const char* want : {"See Table 2, for data.", "Compare Table 2 for data.", "Cole 2022. Much more there."}) {
      EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    }
  }
  if (docx::testdoc::HaveTool("soffice")) {
    const docx::testdoc::ClientTexts t = docx::testdoc::ReadWithClients(path, dir);
    ASSERT_TRUE(t.office);
    EXPECT_NE(t.office->find("Cole 2022."), std::string::npos) << *t.office;
  }
  std::filesystem::remove_all(dir);

  ASSERT_TRUE(docx::AcceptRevisions(*doc).ok());
  const auto& paras = doc->BodyParagraphs();
  EXPECT_EQ(paras[2].Text(), "See Table 2, for data.");
  EXPECT_EQ(paras[3].Text(), "Compare Table 2 for data.");
  EXPECT_EQ(paras[6].Text(), "Cole 2022. Much more there.");
}

// A split whose paragraph's markup it cannot cut (here a content control
// holding the whole series) is refused on its own, its paragraph left as it
// was; the batch's other splits are written, the forecast agrees, and the
// saved document reads.
TEST(WriteEverything, ASplitTheMarkupCannotTakeIsRefusedAlone) {
  const std::string body = para(run("You need: eggs, milk, and flour.")) +
                           para("<w:sdt><w:sdtContent>" + run("Birds: owls, hens.") + "</w:sdtContent></w:sdt>");
  auto open = [&] { return docx::testdoc::OpenBody(body, {{"word/styles.xml", docx::testdoc::StylesPart(kStyles)}}); };
  auto doc = open(), scratch = open();
  ASSERT_TRUE(doc && scratch);
  auto ch = chapter::ExtractRaw(doc.get());
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  WriteOptions opt = batch().opt;
  opt.Formats.clear();
  opt.Splits = {chapter::Split{.Pid = 1, .Items = {"owls", "hens"}, .Style = "", .Note = ""},
                chapter::Split{.Pid = 0, .Items = {"eggs", "milk", "flour"}, .Style = "", .Note = ""}};
  WriteResult res, forecast;
  base::Error err = WriteEverything(*doc, *ch, {}, {}, opt, res);
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_TRUE(JudgeEverything(scratch.get(), *ch, {}, {}, opt, forecast).ok());
  EXPECT_EQ(res.SplitsApplied, 1);
  ASSERT_EQ(reasons(res.SplitsRejected), (std::vector<std::string>{"protected_span"}));
  EXPECT_EQ(res.SplitsRejected[0].Split.Pid, 1);
  EXPECT_EQ(res.SplitsRejected[0].Detail,
            "the paragraph's markup cannot be cut there without breaking an element that must stay whole (an "
            "equation, a link, a field or a content control): item start 6 maps to an element outside the "
            "paragraph");
  EXPECT_EQ(forecast.SplitsRejected, res.SplitsRejected);
  EXPECT_EQ(forecast.SplitsApplied, res.SplitsApplied);
  EXPECT_EQ(scratch->BodyParagraphs().size(), 2u) << "the forecast splits nothing";
  EXPECT_NE(docx::testdoc::PartXML(*doc, "word/document.xml")
                .value_or("")
                .find("<w:p><w:sdt><w:sdtContent><w:r><w:t xml:space=\"preserve\">Birds: owls, hens.</w:t></w:r>"
                      "</w:sdtContent></w:sdt></w:p>"),
            std::string::npos);

  const std::string dir = docx::testdoc::TempPath("split-refused");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/out.docx";
  ASSERT_TRUE(doc->Save(path).ok());
  const docx::testdoc::ClientTexts read = docx::testdoc::ReadWithClients(path, dir);
  for (const std::optional<std::string>& text : {read.pandoc, read.office}) {
    if (!text) continue;
    EXPECT_NE(text->find("Birds: owls, hens."), std::string::npos) << *text;
    EXPECT_NE(text->find("flour"), std::string::npos) << *text;
  }
  std::filesystem::remove_all(dir);
  if (!read.pandoc) GTEST_SKIP() << "pandoc is not installed: the refused split not read by pandoc";
  if (!read.office) GTEST_SKIP() << "soffice is not installed: the refused split not read by LibreOffice";
}

TEST(WriteEverything, AddCodeUsesTheCodeCharacterStyle) {
  auto code = [](int64_t pid, std::string find) {
    chapter::Format f;
    f.Pid = pid, f.Find = std::move(find), f.Add = "code";
    return f;
  };
  const std::string body = para(run("Run make now.")) + para(run("Type ") + run("ls", "<w:rStyle w:val=\"CodeChar\"/>"));
  {
    // The style sheet has no code style: one is added, once, and set on
    // the run; text already in it is refused.
    auto doc = docx::testdoc::OpenBody(body, {{"word/styles.xml", docx::testdoc::StylesPart("")}});
    ASSERT_TRUE(doc);
    auto ch = chapter::ExtractRaw(doc.get());
    ASSERT_TRUE(ch.ok());
    WriteOptions opt;
    opt.Formats = {code(0, "make"), code(1, "ls")};
    WriteResult res;
    ASSERT_TRUE(WriteEverything(*doc, *ch, {}, {}, opt, res).ok());
    EXPECT_EQ(res.FormatsApplied, 1);
    ASSERT_EQ(reasons(res.FormatsRejected), (std::vector<std::string>{"already_formatted"}));
    EXPECT_EQ(res.FormatsRejected[0].Detail, "every run in this span already carries the code character style");
    const std::string path = docx::testdoc::TempPath("addcode.docx");
    ASSERT_TRUE(doc->Save(path).ok());
    auto back = docx::Open(path);
    ASSERT_TRUE(back.ok());
    const std::string* styles = docx::testdoc::StoredPart(**back, "word/styles.xml");
    ASSERT_TRUE(styles);
    size_t n = 0;
    for (size_t at = styles->find("w:styleId=\"CodeChar\""); at != std::string::npos;
         at = styles->find("w:styleId=\"CodeChar\"", at + 1)) {
      ++n;
    }
    EXPECT_EQ(n, 1u) << *styles;
    const std::string* main = docx::testdoc::StoredPart(**back, "word/document.xml");
    ASSERT_TRUE(main);
    EXPECT_NE(main->find("<w:rStyle w:val=\"CodeChar\"/><w:rPrChange"), std::string::npos) << *main;
    std::filesystem::remove(path);
  }
  {
    // Without a style sheet the package gets one, holding the code style,
    // and the rest of the batch still writes.
    auto doc = docx::testdoc::OpenBody(body);
    ASSERT_TRUE(doc);
    auto ch = chapter::ExtractRaw(doc.get());
    ASSERT_TRUE(ch.ok());
    WriteOptions opt;
    opt.Formats = {code(0, "make")};
    chapter::Edit e;
    e.Pid = 0, e.Find = "now", e.Replace = "today";
    WriteResult res;
    ASSERT_TRUE(WriteEverything(*doc, *ch, {e}, {}, opt, res).ok());
    EXPECT_EQ(res.Applied, 1);
    EXPECT_TRUE(res.FormatsRejected.empty());
    EXPECT_EQ(res.FormatsApplied, 1);
    const std::string path = docx::testdoc::TempPath("code-nosheet-batch.docx");
    ASSERT_TRUE(doc->Save(path).ok());
    auto back = docx::Open(path);
    ASSERT_TRUE(back.ok()) << back.error().message();
    const std::string* styles = docx::testdoc::StoredPart(**back, "word/styles.xml");
    ASSERT_TRUE(styles);
    EXPECT_NE(styles->find("w:styleId=\"CodeChar\""), std::string::npos) << *styles;
    const std::string* main = docx::testdoc::StoredPart(**back, "word/document.xml");
    ASSERT_TRUE(main);
    EXPECT_NE(main->find("<w:rStyle w:val=\"CodeChar\"/><w:rPrChange"), std::string::npos) << *main;
    std::filesystem::remove(path);
  }
}

TEST(RefusalJSON, DetailIsAlwaysWrittenForAFormatOnly) {
  FormatRejection f{chapter::Format{.Pid = 1, .Find = "x", .Occurrence = 0, .Remove = "bold", .Add = "", .Rule = "",
                                    .Note = ""},
                    "splits_word", ""};
  auto fj = base::json::Encode(ToJSON(f));
  ASSERT_TRUE(fj.ok());
  EXPECT_NE(fj->find("\"detail\": \"\""), std::string::npos) << *fj;
  EXPECT_LT(fj->find("\"format\""), fj->find("\"reason\""));
  CommentRejection c{chapter::Comment{.Pid = 2, .Find = "y", .Occurrence = 0, .Text = "t"}, "pid_range", ""};
  auto cj = base::json::Encode(ToJSON(c));
  ASSERT_TRUE(cj.ok());
  EXPECT_EQ(cj->find("detail"), std::string::npos) << *cj;
  EXPECT_LT(cj->find("\"comment\""), cj->find("\"reason\""));
}

}  // namespace
}  // namespace edit

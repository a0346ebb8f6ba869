// WriteEverything: comments, tracked text edits, run formats and list
// splits of one batch, in that order, with a refusal for everything else;
// JudgeEverything: the same steps, writing nothing but formats into a
// scratch copy. One walk serves both, so a forecast cannot drift from
// what the writer does.
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "base/format.h"
#include "docx/codestyle.h"
#include "docx/comments.h"
#include "docx/formats.h"
#include "docx/redline.h"
#include "chapter/locate.h"
#include "edit/edit.h"
#include "edit/judge.h"
#include "edit/internal/shared.h"

namespace edit {
namespace {

// The first kept split with `pid`, or one carrying only that pid.
chapter::Split splitByPid(const std::vector<chapter::Split>& kept, int64_t pid) {
  for (const chapter::Split& s : kept) {
    if (s.Pid == pid) return s;
  }
  chapter::Split s;
  s.Pid = pid;
  return s;
}

// What touches a paragraph that a split of the batch asks for, named in
// the "split_collision" detail: a refusal says which change it collides
// with, and for a planned mechanical fix, which the user never wrote, how
// to proceed.
struct touch {
  enum { edit, fix, comment, format } kind = edit;
  const std::string* find = nullptr;     // the change's quotation
  const chapter::Edit* change = nullptr;  // for an edit or a fix
};

// Why a format request is refused over another author's pending format
// change: which change, and what to do.
std::string pendingFormatDetail(const docx::PendingChange& c) {
  const std::string day = c.Date.substr(0, c.Date.find('T'));
  return base::Sprintf(
      "the text carries a formatting change by %s that is still pending (revision %s%s); a change on top of it "
      "would take it over, and rejecting that would no longer give back what %s had. Accept or reject %s's "
      "change in Word first, then format the text again",
      c.Author, c.ID, day.empty() ? std::string() : ", " + day, c.Author, c.Author);
}

std::string splitCollisionDetail(const touch& t) {
  static constexpr std::string_view kWhy = "a split reshapes the paragraph, so it must have it to itself";
  switch (t.kind) {
    case touch::fix:
      return base::Sprintf(
          "the mechanical fix %s planned for this paragraph (%q \u2192 %q) touches it too; %s. Leave the fix out "
          "of this run with --off %s, or split the paragraph in a later run, on the output once its tracked changes "
          "are accepted",
          t.change->Rule, t.change->Find, t.change->Replace, kWhy, t.change->Rule);
    case touch::edit:
      return base::Sprintf("the edit of %q in this batch touches the same paragraph; %s. Make one of the two in a "
                           "later run, on the output once its tracked changes are accepted",
                           *t.find, kWhy);
    case touch::comment:
      return base::Sprintf("the comment anchored on %q in this batch touches the same paragraph; %s. Anchor the "
                           "comment elsewhere, or make one of the two in a later run",
                           *t.find, kWhy);
    case touch::format:
      return base::Sprintf("the format request on %q in this batch touches the same paragraph; %s. Make one of "
                           "the two in a later run",
                           *t.find, kWhy);
  }
  return {};
}

// The batch, written into `doc` when `write` is set. Otherwise comments
// and text edits are only counted, formats go at their spans before the
// batch into `doc` (a scratch copy) to learn what they change, and splits
// are only judged; a null `doc` (no document) takes every format as
// changing a run and no paragraph as revised.
base::Error runBatch(docx::Document* doc, bool write, const chapter::Chapter& ch,
                     const std::vector<chapter::Edit>& edits, const std::vector<chapter::Comment>& comments,
                     const WriteOptions& opt, WriteResult& result) {
  result = WriteResult{};
  // The defaults are settled once, so that every change and comment of the
  // batch carries one author and one date even when the Word layer's
  // writers run across a second boundary.
  const docx::RedlineOptions stamp = docx::withDefaults(docx::RedlineOptions{.Author = opt.Author, .Date = opt.Date});

  // 1. Gates, and 2. the edits and the comments they carry, one verdict
  // at a time: each is read once here, and kept only when asked for.
  std::vector<docx::LocatedEdit> placed;
  std::vector<docx::LocatedComment> batchComments;
  placed.reserve(edits.size());
  if (opt.KeepVerdicts) result.Verdicts.reserve(edits.size());
  // A kept verdict lists every check unless the caller asks for less, so
  // only then may edits judged before be taken as judged.
  const size_t judgedFrom =
      opt.KeepVerdicts && opt.FullVerdicts ? edits.size() : std::min(opt.JudgedFrom, edits.size());
  // Per paragraph, the first change of the batch that touches it, kept
  // only for a batch with splits.
  std::map<int64_t, touch> touched;
  // A text box Word keeps twice is touched through either copy: both are
  // filed under the copy Word shows, and `twin` holds each paragraph of
  // such a box (either copy) with its other copy.
  std::map<int64_t, int64_t> twin;
  if (!opt.Splits.empty() && chapter::HasShadows(ch)) {
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!p.ShadowOf) continue;
      twin[p.Pid] = *p.ShadowOf;
      twin[*p.ShadowOf] = p.Pid;
    }
  }
  auto shownOf = [&](int64_t pid) {
    const chapter::Paragraph* p = twin.empty() ? nullptr : ch.Para(pid);
    return p && p->ShadowOf ? *p->ShadowOf : pid;
  };
  // A text box Word keeps twice is one paragraph to write (the Word layer
  // writes either copy through the shown one): per shown copy, the spans
  // and replacements placed on it, so that edits named on the two copies
  // meet the overlap test the gates give edits of one paragraph.
  std::map<int64_t, std::vector<std::pair<chapter::Span, const std::string*>>> boxed;
  if (chapter::HasShadows(ch)) {
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.ShadowOf) boxed[*p.ShadowOf];
    }
  }
  size_t nextEdit = 0;
  gates::RunEachPlaced(ch, edits, opt.Budget, judgedFrom, [&](gates::Verdict& v, const chapter::Span* at) {
    const chapter::Edit& given = edits[nextEdit++];
    if (v.Pass && at != nullptr && !boxed.empty()) {
      const chapter::Paragraph* para = ch.Para(given.Pid);
      const int64_t shown = para && para->ShadowOf ? *para->ShadowOf : given.Pid;
      if (auto box = boxed.find(shown); box != boxed.end()) {
        const bool clash = std::any_of(box->second.begin(), box->second.end(), [&](const auto& earlier) {
          const bool same = earlier.first == *at && *earlier.second == given.Replace;
          return !same && earlier.first.Overlaps(*at);
        });
        if (clash) {
          gates::CheckResult failed{"overlap", false,
                                    base::Sprintf("this edit covers text an earlier edit in paragraph %d already "
                                                  "changes (the two are copies of one text box)",
                                                  shown)};
          auto it = std::find_if(v.Checks.begin(), v.Checks.end(),
                                 [](const gates::CheckResult& c) { return c.Name == "overlap"; });
          if (it != v.Checks.end()) {
            *it = std::move(failed);
          } else {
            v.Checks.push_back(std::move(failed));
          }
          v.Pass = false;
        } else {
          box->second.push_back({*at, &given.Replace});
        }
      }
    }
    if (!v.Pass || at == nullptr) {
      // The first failed check names the refusal.
      auto failed = std::find_if(v.Checks.begin(), v.Checks.end(), [](const gates::CheckResult& r) { return !r.Pass; });
      if (failed == v.Checks.end()) {
        result.Rejected.push_back(Rejection{v.Edit, "", ""});
      } else {
        result.Rejected.push_back(Rejection{v.Edit, failed->Name, failed->Detail});
      }
    } else {
      if (!opt.Splits.empty()) {
        const bool planned = nextEdit > opt.JudgedFrom;  // the planned fixes follow the list's edits
        touched.try_emplace(shownOf(given.Pid), touch{planned ? touch::fix : touch::edit, &given.Find, &given});
      }
      const docx::Span span{at->Start, at->End};
      // A verdict not kept is dropped next: its texts are taken, not copied.
      placed.push_back({.ParaIndex = v.Edit.Pid,
                        .Span = span,
                        .Replace = opt.KeepVerdicts ? v.Edit.Replace : std::move(v.Edit.Replace)});
      if (!blank(v.Edit.Comment)) {
        batchComments.push_back({.ParaIndex = v.Edit.Pid,
                                 .Span = span,
                                 .Text = opt.KeepVerdicts ? v.Edit.Comment : std::move(v.Edit.Comment)});
      }
    }
    if (opt.KeepVerdicts) result.Verdicts.push_back(std::move(v));
  });

  // 3. Standalone comments. Comments and formats each look at the edits of
  // their own paragraph only.
  const PlacedByPid byPid(placed, &ch);
  const auto echoes = CheckCommentEcho(comments);
  for (size_t i = 0; i < comments.size(); ++i) {
    const chapter::Comment& c = comments[i];
    if (echoes[i]) {
      result.CommentsRejected.push_back(*echoes[i]);
      continue;
    }
    chapter::Span anchor;
    if (auto r = CheckComment(ch, c, &anchor)) {
      result.CommentsRejected.push_back(*r);
      continue;
    }
    if (anchorDestroyed(byPid.Of(c.Pid), c.Find, anchor)) {
      result.CommentsRejected.push_back(CommentRejection{
          c, "comment_under_edit",
          "an edit in this batch removes the text this comment is anchored to, which would leave a margin note "
          "pointing at nothing. Anchor it on text that survives, or attach it to the edit itself via the edit's "
          "comment field"});
      continue;
    }
    if (!opt.Splits.empty()) touched.try_emplace(shownOf(c.Pid), touch{touch::comment, &c.Find, nullptr});
    batchComments.push_back({.ParaIndex = c.Pid, .Span = {anchor.Start, anchor.End}, .Text = c.Text});
  }

  // 4. Comments written, before the edits so that an edit's comment spans
  // the text its edit replaces.
  if (write) {
    const docx::CommentOptions commentStamp{.Author = stamp.Author, .Initials = "", .Date = stamp.Date};
    if (base::Error err = docx::ApplyComments(*doc, batchComments, commentStamp)) return err;
  }
  result.CommentsApplied = static_cast<int64_t>(batchComments.size());

  // 5. Edits written.
  if (write) {
    if (base::Error err = docx::ApplyEdits(*doc, placed, stamp)) return err;
  }
  result.Applied = static_cast<int64_t>(placed.size());

  // 6. Format requests.
  const auto checked = CheckFormats(ch, opt.Formats);
  std::vector<docx::FormatChange> changes;
  std::vector<const chapter::Format*> changeOf;  // the request of each change
  std::string codeStyle;
  for (size_t i = 0; i < opt.Formats.size(); ++i) {
    const chapter::Format& f = opt.Formats[i];
    if (checked[i]) {
      result.FormatsRejected.push_back(*checked[i]);
      continue;
    }
    base::Result<chapter::Span> at = ch.Locate(asEdit(f));
    if (!at.ok()) {
      result.FormatsRejected.push_back(FormatRejection{f, "find_missing", locateDetail(ch, f.Pid, f.Find, at.error())});
      continue;
    }
    auto moved = shiftSpan(byPid.Of(f.Pid), *at);
    // An empty moved span means a deletion took all of the quoted text.
    if (!moved || moved->Start >= moved->End) {
      result.FormatsRejected.push_back(FormatRejection{f, "edited_underneath", std::string(kEditedUnderneathDetail)});
      continue;
    }
    // Unwritten edits leave the text as it was, so the span before them
    // marks the runs the writer marks after them.
    const chapter::Span span = write ? *moved : *at;
    docx::FormatChange c{.Pid = f.Pid,
                         .Span = {span.Start, span.End},
                         .RemoveBold = f.Remove == "bold",
                         .RemoveItalic = f.Remove == "italic",
                         .CodeStyle = {},
                         .AddItalic = f.Add == "italic"};
    if (f.Add == "code" && doc != nullptr) {
      if (codeStyle.empty()) {
        base::Result<std::string> id = docx::EnsureCodeCharacterStyle(*doc);
        if (!id.ok()) {
          result.FormatsRejected.push_back(FormatRejection{f, "no_styles_part", id.error().message()});
          continue;
        }
        codeStyle = *id;
      }
      c.CodeStyle = codeStyle;
    }
    if (!opt.Splits.empty()) touched.try_emplace(shownOf(f.Pid), touch{touch::format, &f.Find, nullptr});
    changes.push_back(std::move(c));
    changeOf.push_back(&f);
  }

  // 7. Formats written.
  if (!changes.empty()) {
    std::vector<int64_t> counts;
    std::vector<std::optional<docx::PendingChange>> pending;
    if (doc != nullptr) {
      if (base::Error err = docx::ApplyFormatChanges(*doc, changes, stamp, counts, &pending)) return err;
    } else {
      counts.assign(changes.size(), 1);  // no runs to ask: taken as written
    }
    for (size_t i = 0; i < changes.size(); ++i) {
      const chapter::Format& f = *changeOf[i];
      const int64_t n = i < counts.size() ? counts[i] : 0;
      if (n > 0) {
        result.FormatsApplied += 1;
        result.FormatRunsChanged += n;
      } else if (i < pending.size() && pending[i]) {
        result.FormatsRejected.push_back(FormatRejection{f, "pending_format_change", pendingFormatDetail(*pending[i])});
      } else if (f.Add == "code") {
        result.FormatsRejected.push_back(
            FormatRejection{f, "already_formatted", "every run in this span already carries the code character style"});
      } else if (f.Add == "italic") {
        result.FormatsRejected.push_back(
            FormatRejection{f, "already_formatted", "every run in this span is already italic"});
      } else {
        result.FormatsRejected.push_back(FormatRejection{
            f, "not_run_formatting",
            "this text is formatted by its paragraph style, not by the run, so there is nothing here to remove. A "
            "heading is bold because it is a heading; change the paragraph's style instead"});
      }
    }
  }

  // 8. Splits.
  if (!opt.Splits.empty()) {
    std::vector<chapter::Split> kept;
    for (const chapter::Split& s : opt.Splits) {
      if (auto t = touched.find(shownOf(s.Pid)); t != touched.end()) {
        result.SplitsRejected.push_back(SplitRejection{s, "split_collision", splitCollisionDetail(t->second)});
      } else if (auto other = twin.find(s.Pid); other != twin.end()) {
        // Word shows one copy and other readers the other; a split made on
        // one would show in some readers only, and the two copies cannot
        // be split alike as an edit's text is copied.
        result.SplitsRejected.push_back(SplitRejection{
            s, "split_in_twin_text_box",
            base::Sprintf("this paragraph is in a text box that Word keeps twice (paragraphs %d and %d), and a split "
                          "is not written on both copies alike; make the list in Word",
                          std::min(s.Pid, other->second), std::max(s.Pid, other->second))});
      } else {
        kept.push_back(s);
      }
    }
    SplitResolver resolve = [&](const chapter::Split& s) -> std::pair<std::string, bool> {
      if (!opt.StyleFor) return {"", false};
      return opt.StyleFor(s.Style.empty() ? std::string("L - Bullets") : s.Style);
    };
    SplitPlacement placement = LocateSplits(ch, kept, resolve);
    for (SplitRejection& r : placement.Rejected) result.SplitsRejected.push_back(std::move(r));
    std::vector<docx::LocatedSplit> ready;
    for (docx::LocatedSplit& s : placement.Located) {
      if (doc != nullptr && s.ParaIndex >= 0 && s.ParaIndex < static_cast<int64_t>(doc->BodyParagraphs().size()) &&
          doc->BodyParagraphs()[s.ParaIndex].HasRevisions()) {
        result.SplitsRejected.push_back(SplitRejection{
            splitByPid(kept, s.ParaIndex), "split_on_revised_paragraph",
            "the paragraph already carries tracked changes; a split cannot reshape it without disturbing them \u2014 "
            "resolve them first"});
        continue;
      }
      s.List = opt.ListKindFor ? opt.ListKindFor(s.StyleID) : docx::ListKind("bullet");
      // Two items that touch leave an empty separator: nothing to delete,
      // and the Word layer refuses empty spans.
      std::erase_if(s.Separators, [](const docx::Span& sp) { return sp.Start >= sp.End; });
      ready.push_back(std::move(s));
    }
    // A split its paragraph's markup cannot take is refused on its own; the
    // forecast tries the same steps the writer takes, so the two agree.
    std::vector<docx::SplitRefusal> unwritable;
    if (write && !ready.empty()) {
      if (base::Error err = docx::ApplySplits(*doc, ready, stamp, &unwritable)) return err;
    } else if (doc != nullptr) {
      for (size_t i = 0; i < ready.size(); ++i) {
        if (base::Error err = docx::CheckSplit(*doc, ready[i], stamp)) unwritable.push_back({i, std::move(err)});
      }
    }
    for (const docx::SplitRefusal& r : unwritable) {
      result.SplitsRejected.push_back(SplitRejection{
          splitByPid(kept, ready[r.Index].ParaIndex), "protected_span",
          base::Sprintf("the paragraph's markup cannot be cut there without breaking an element that must stay whole "
                        "(an equation, a link, a field or a content control): %s",
                        r.Why.message())});
    }
    result.SplitsApplied = static_cast<int64_t>(ready.size() - unwritable.size());
  }
  return base::Error();
}

}  // namespace

base::Error WriteEverything(docx::Document& doc, const chapter::Chapter& ch,
                            const std::vector<chapter::Edit>& edits,
                            const std::vector<chapter::Comment>& comments, const WriteOptions& opt,
                            WriteResult& result) {
  return runBatch(&doc, true, ch, edits, comments, opt, result);
}

base::Error JudgeEverything(docx::Document* scratch, const chapter::Chapter& ch,
                            const std::vector<chapter::Edit>& edits,
                            const std::vector<chapter::Comment>& comments, const WriteOptions& opt,
                            WriteResult& result) {
  return runBatch(scratch, false, ch, edits, comments, opt, result);
}

}  // namespace edit

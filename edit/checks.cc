// The dry-run checks and the pieces the writer shares with them.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/locate.h"
#include "edit/edit.h"
#include "edit/internal/shared.h"
#include "gates/nearmiss.h"

namespace edit {

using base::json::Value;

// Turns refused items into JSON and decides, from the chapter text alone, which comments and
// formats of a batch would be refused. Items are first judged on their own: can the quotation be
// located, is the request well formed, does it cut a word, does it echo an earlier comment.
// CheckCollisions then places the passing edits again, groups them by paragraph in PlacedByPid,
// and tests comment anchors and format spans against them. Edits and anchors are compared at
// positions before the batch, while format spans are first moved to where the text lies after it.
Value ToJSON(const Rejection& r) {
  Value v = Value::Object();
  v.Set("edit", chapter::ToJSON(r.Edit));
  v.Set("reason", r.Reason);
  v.SetIfNotEmpty("detail", r.Detail);
  return v;
}

Value ToJSON(const CommentRejection& r) {
  Value v = Value::Object();
  v.Set("comment", chapter::ToJSON(r.Comment));
  v.Set("reason", r.Reason);
  v.SetIfNotEmpty("detail", r.Detail);
  return v;
}

Value ToJSON(const FormatRejection& r) {
  Value v = Value::Object();
  v.Set("format", chapter::ToJSON(r.Format));
  v.Set("reason", r.Reason);
  v.Set("detail", r.Detail);  // always written for a format
  return v;
}

Value ToJSON(const SplitRejection& r) {
  Value v = Value::Object();
  v.Set("split", chapter::ToJSON(r.Split));
  v.Set("reason", r.Reason);
  v.SetIfNotEmpty("detail", r.Detail);
  return v;
}

namespace {

// The hyphen and underscore join words, so "well-known" is one word and a quotation of just
// "known" in it starts mid-word.
bool wordChar(char32_t r) {
  return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9') || r == '_' || r == '-';
}

// The two "splits_word" details, or none: the start is tested first.
std::optional<std::string> formatSplitsWord(const chapter::Chapter& ch, int64_t pid, chapter::Span s) {
  const chapter::Paragraph* p = ch.Para(pid);
  if (p == nullptr) return std::nullopt;
  std::u32string r = p->Runes();
  const int64_t n = static_cast<int64_t>(r.size());
  // A position splits a word when the characters on both sides of it are word characters. In "red
  // fox" position 1 does, between r and e, while 3 does not, as a space follows. The range test
  // comes first because the text's two ends have no neighbour on one side.
  auto inside = [&](int64_t at) { return at > 0 && at < n && wordChar(r[at - 1]) && wordChar(r[at]); };
  if (inside(s.Start)) return "the quotation starts in the middle of a word; quote the whole word";
  if (inside(s.End)) {
    return "the quotation stops in the middle of a word, which would leave the rest of it formatted; quote the "
           "whole word";
  }
  return std::nullopt;
}

// The first two tests leave exactly one of Remove and Add filled, so the later ones need to check
// just that field's value.
std::optional<std::string> unknownFormat(const chapter::Format& f) {
  if (f.Remove.empty() && f.Add.empty()) return "a format names remove: bold|italic, or add: code";
  if (!f.Remove.empty() && !f.Add.empty()) return "a format carries remove or add, not both";
  if (!f.Add.empty() && f.Add != "code" && f.Add != "italic") return "add supports only: code, italic";
  if (!f.Remove.empty() && !chapter::ValidFormatKind(f.Remove)) return "remove must be one of: bold, italic";
  return std::nullopt;
}

// A comment's word set for the echo test.
std::set<std::string> wordSet(std::string_view text) {
  static const std::u32string_view kTrim = U".,;:!?\"'()";
  std::set<std::string> out;
  std::u32string runes = base::utf8::Decode(base::unicode::ToLower(text));
  size_t i = 0;
  while (i < runes.size()) {
    while (i < runes.size() && base::unicode::IsSpace(runes[i])) ++i;
    if (i >= runes.size()) break;
    size_t j = i;
    while (j < runes.size() && !base::unicode::IsSpace(runes[j])) ++j;
    size_t a = i, b = j;
    while (a < b && kTrim.find(runes[a]) != std::u32string_view::npos) ++a;
    while (b > a && kTrim.find(runes[b - 1]) != std::u32string_view::npos) --b;
    out.insert(base::utf8::Encode(std::u32string_view(runes).substr(a, b - a)));
    i = j;
  }
  return out;
}

}  // namespace

// A quotation that was not found gets the near-miss explanation, which needs the chapter and the
// quoted text; every other failure keeps the error's own message.
std::string locateDetail(const chapter::Chapter& ch, int64_t pid, std::string_view find, const base::Error& err) {
  return err.Is(chapter::ErrFindNotFound) ? gates::MissingFindDetail(ch, pid, find) : err.message();
}

// `anchor` is written only on success, so a caller must look at the result before reading it.
std::optional<CommentRejection> CheckComment(const chapter::Chapter& ch, const chapter::Comment& c,
                                             chapter::Span* anchor) {
  if (blank(c.Text)) return CommentRejection{c, "comment_empty", "a comment with no text says nothing"};
  base::Result<chapter::Span> at = ch.LocateComment(c);
  if (at.ok()) {
    if (anchor != nullptr) *anchor = *at;
    return std::nullopt;
  }
  base::Error err = at.error();
  // The fallback code for any locate failure that the tests below do not single out.
  std::string reason = "find_missing";
  if (err.Is(chapter::ErrNoSuchParagraph)) {
    reason = "pid_range";
  } else if (err.Is(chapter::ErrFindAmbiguous)) {
    // Returns at once because several matches have their own detail text, which locateDetail would
    // not produce.
    return CommentRejection{c, "find_ambiguous", chapter::AmbiguousFindDetail(err)};
  } else if (err.Is(chapter::ErrOccurrenceOutOfRange)) {
    // Shares its code with the several-matches case but takes its detail from locateDetail, here
    // the error's message.
    reason = "find_ambiguous";
  }
  return CommentRejection{c, reason, locateDetail(ch, c.Pid, c.Find, err)};
}

std::vector<std::optional<CommentRejection>> CheckComments(const chapter::Chapter& ch,
                                                          const std::vector<chapter::Comment>& comments) {
  std::vector<std::optional<CommentRejection>> out;
  out.reserve(comments.size());
  for (const chapter::Comment& c : comments) out.push_back(CheckComment(ch, c));
  return out;
}

// Each pass of the loop appends exactly one entry, so result i belongs to formats[i];
// CheckCollisions relies on that pairing.
std::vector<std::optional<FormatRejection>> CheckFormats(const chapter::Chapter& ch,
                                                        const std::vector<chapter::Format>& formats) {
  std::vector<std::optional<FormatRejection>> out;
  out.reserve(formats.size());
  for (const chapter::Format& f : formats) {
    if (auto detail = unknownFormat(f)) {
      out.push_back(FormatRejection{f, "unknown_format", *detail});
      continue;
    }
    // The request is recast as an edit so that it is found by the same Locate that places text
    // edits.
    base::Result<chapter::Span> at = ch.Locate(asEdit(f));
    if (!at.ok()) {
      out.push_back(FormatRejection{f, "find_missing", locateDetail(ch, f.Pid, f.Find, at.error())});
      continue;
    }
    if (auto detail = formatSplitsWord(ch, f.Pid, *at)) {
      out.push_back(FormatRejection{f, "splits_word", *detail});
      continue;
    }
    out.push_back(std::nullopt);
  }
  return out;
}

std::vector<std::optional<CommentRejection>> CheckCommentEcho(const std::vector<chapter::Comment>& comments) {
  std::vector<std::set<std::string>> sets;
  sets.reserve(comments.size());
  for (const chapter::Comment& c : comments) sets.push_back(wordSet(c.Text));
  std::vector<std::optional<CommentRejection>> out(comments.size());
  for (size_t j = 1; j < comments.size(); ++j) {
    for (size_t k = 0; k < j; ++k) {
      // Without this skip, a comment could be refused for resembling one that is itself refused.
      if (out[k]) continue;  // an echo is no original
      // Measuring against the smaller set means a short comment wholly contained in a long one
      // counts as a repeat.
      const size_t m = std::min(sets[j].size(), sets[k].size());
      // Also keeps out empty sets, for which the test below would hold as 0 >= 0.
      if (m < 5) continue;
      size_t shared = 0;
      for (const std::string& w : sets[j]) shared += sets[k].count(w);
      // Four fifths in whole numbers: with sets of 6 and 10 words, m is 6 and 5 shared words
      // suffice (50 >= 48), but 4 do not (40).
      if (10 * shared >= 8 * m) {
        out[j] = CommentRejection{
            comments[j], "comment_echo",
            base::Sprintf("this comment repeats the one on paragraph %d almost word for word; a reader hears a "
                          "template. Say it once, or say something specific to this passage",
                          comments[k].Pid)};
        // The earliest match settles it, so the detail names that comment's paragraph and the
        // entry is written once.
        break;
      }
    }
  }
  return out;
}

// Keeps pointers into `placed`, which must outlive this object and stay unmodified. The chapter is
// kept only if it has shadow paragraphs; otherwise ch_ is null and each paragraph id is its own
// key.
PlacedByPid::PlacedByPid(const std::vector<docx::LocatedEdit>& placed, const chapter::Chapter* ch)
    : ch_(ch && chapter::HasShadows(*ch) ? ch : nullptr) {
  sorted_.reserve(placed.size());
  for (const docx::LocatedEdit& e : placed) sorted_.push_back(&e);
  if (!ch_) {
    // Stable, so edits of one paragraph keep the order they had in `placed`.
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const docx::LocatedEdit* a, const docx::LocatedEdit* b) {
      return a->ParaIndex < b->ParaIndex;
    });
    return;
  }
  // Sorting by key puts the edits of both copies side by side, which the duplicate search below
  // and the binary search in Of depend on.
  std::stable_sort(sorted_.begin(), sorted_.end(), [this](const docx::LocatedEdit* a, const docx::LocatedEdit* b) {
    return keyOf(a->ParaIndex) < keyOf(b->ParaIndex);
  });
  // An edit named on both copies is written once: it moves the text once.
  // Only the edits of a copy with a twin are compared, and those are few.
  std::set<int64_t> boxed;
  for (const chapter::Paragraph& p : ch_->Paragraphs) {
    if (p.ShadowOf) boxed.insert(*p.ShadowOf);
  }
  std::vector<const docx::LocatedEdit*> kept;
  kept.reserve(sorted_.size());
  size_t boxStart = 0;
  for (const docx::LocatedEdit* e : sorted_) {
    const int64_t key = keyOf(e->ParaIndex);
    // A new key starts a new group at the end of `kept`, so an edit is compared only with kept
    // edits of its own paragraph or that paragraph's copy.
    if (!kept.empty() && keyOf(kept.back()->ParaIndex) != key) boxStart = kept.size();
    const bool repeat =
        boxed.count(key) != 0 &&
        std::any_of(kept.begin() + std::ptrdiff_t(boxStart), kept.end(), [&](const docx::LocatedEdit* k) {
          // The paragraph ids must differ: equal edits on the same copy are both kept. If
          // paragraph 12 shadows 4 and both have [3,7) replaced by "x", the one listed first
          // stays.
          return k->ParaIndex != e->ParaIndex && k->Span == e->Span && k->Replace == e->Replace;
        });
    if (repeat) continue;
    kept.push_back(e);
  }
  sorted_ = std::move(kept);
}

// Maps a shadow paragraph to the one it copies, and any other id, even one the chapter lacks, to
// itself.
int64_t PlacedByPid::keyOf(int64_t pid) const {
  if (!ch_) return pid;
  const chapter::Paragraph* p = ch_->Para(pid);
  return p && p->ShadowOf ? *p->ShadowOf : pid;
}

// Asking for either copy of a text box returns the edits of both. The result is a view into
// sorted_, valid only while this object lives, and empty when the paragraph has no edits.
std::span<const docx::LocatedEdit* const> PlacedByPid::Of(int64_t pid) const {
  const int64_t key = keyOf(pid);
  auto lo = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                             [this](const docx::LocatedEdit* e, int64_t want) { return keyOf(e->ParaIndex) < want; });
  // upper_bound passes the wanted key first and the element second, the reverse of lower_bound,
  // hence the swapped parameters.
  auto hi = std::upper_bound(lo, sorted_.end(), key,
                             [this](int64_t want, const docx::LocatedEdit* e) { return want < keyOf(e->ParaIndex); });
  return {lo, hi};
}

// Moves a span from the text before the edits to the text after them, or returns nothing if either
// end falls strictly inside an edit. With [2,5) replaced by "ab", the span [6,9) becomes [5,8).
std::optional<chapter::Span> shiftSpan(std::span<const docx::LocatedEdit* const> edits, chapter::Span span) {
  auto move = [&](int64_t pos) -> std::optional<int64_t> {
    int64_t out = pos;
    for (const docx::LocatedEdit* e : edits) {
      // Compared with the original `pos`, not the running `out`, because edit spans are positions
      // before the batch. An insertion exactly at `pos` counts as before it and pushes it right.
      if (e->Span.End <= pos) {
        // Spans count code points, so the replacement is measured by Count rather than by its byte
        // length.
        out += static_cast<int64_t>(base::utf8::Count(e->Replace)) - e->Span.Len();
      } else if (e->Span.Start < pos) {
        return std::nullopt;  // strictly inside an edit
      }
    }
    return out;
  };
  auto s = move(span.Start);
  auto e = move(span.End);
  if (!s || !e) return std::nullopt;
  return chapter::Span{*s, *e};
}

std::optional<chapter::Span> shiftSpan(const std::vector<docx::LocatedEdit>& placed, int64_t pid,
                                       chapter::Span span) {
  // The temporary PlacedByPid lives until the whole return expression is done, so the view from Of
  // stays valid during the call. No chapter is passed, so shadow copies are not merged here.
  return shiftSpan(PlacedByPid(placed).Of(pid), span);
}

// The edit must cover the whole anchor, and its replacement must lack the quoted text. With the
// anchor on "fox", replacing it by "foxes" keeps the comment, by "dog" destroys it.
bool commentDestroyedBy(const std::string& find, chapter::Span anchor, const docx::LocatedEdit& e) {
  return e.Span.Start <= anchor.Start && anchor.End <= e.Span.End && e.Replace.find(find) == std::string::npos;
}

bool anchorDestroyed(std::span<const docx::LocatedEdit* const> edits, const std::string& find,
                     chapter::Span anchor) {
  return std::any_of(edits.begin(), edits.end(),
                     [&](const docx::LocatedEdit* e) { return commentDestroyedBy(find, anchor, *e); });
}

// Repeats the placing because a verdict is read here just for its edit and whether it passed.
// Edits that failed or cannot be located are left out, so they neither move text nor destroy an
// anchor.
std::vector<docx::LocatedEdit> locatePassing(const chapter::Chapter& ch,
                                             const std::vector<gates::Verdict>& verdicts) {
  std::vector<docx::LocatedEdit> out;
  for (const gates::Verdict& v : verdicts) {
    if (!v.Pass) continue;
    base::Result<chapter::Span> at = ch.Locate(v.Edit);
    if (!at.ok()) continue;
    out.push_back({.ParaIndex = v.Edit.Pid, .Span = {at->Start, at->End}, .Replace = v.Edit.Replace});
  }
  return out;
}

Collisions CheckCollisions(const chapter::Chapter& ch, const std::vector<gates::Verdict>& verdicts,
                           const std::vector<chapter::Comment>& comments,
                           const std::vector<chapter::Format>& formats) {
  Collisions out;
  const std::vector<docx::LocatedEdit> placed = locatePassing(ch, verdicts);
  // Points into `placed`, which therefore has to be declared first and left unchanged.
  const PlacedByPid byPid(placed, &ch);
  for (const chapter::Comment& c : comments) {
    chapter::Span anchor;
    // A comment refused on its own is skipped, since CheckComment already reports it and `anchor`
    // has not been filled.
    if (CheckComment(ch, c, &anchor)) continue;
    if (anchorDestroyed(byPid.Of(c.Pid), c.Find, anchor)) {
      out.Comments.push_back(CommentRejection{
          c, "comment_under_edit",
          "an edit in this batch removes the text this comment is anchored to, which would leave a margin note "
          "pointing at nothing. Anchor it on text that survives, or attach it to the edit itself via the edit's "
          "comment field"});
    }
  }
  const auto checked = CheckFormats(ch, formats);
  for (size_t i = 0; i < formats.size(); ++i) {
    if (checked[i]) continue;
    // CheckFormats hands back refusals but no spans, so an accepted request is located a second
    // time.
    base::Result<chapter::Span> at = ch.Locate(asEdit(formats[i]));
    if (!at.ok()) continue;
    // Deleting exactly the quoted [6,9) leaves its start at 6 and moves its end from 9 to 6, which
    // gives the empty span tested next.
    auto moved = shiftSpan(byPid.Of(formats[i].Pid), *at);
    // An empty moved span (the quoted text is all deleted) has nothing left
    // to format: refused like a span cut by an edit.
    if (!moved || moved->Start >= moved->End) {
      out.Formats.push_back(FormatRejection{formats[i], "edited_underneath", std::string(kEditedUnderneathDetail)});
    }
  }
  return out;
}

}  // namespace edit

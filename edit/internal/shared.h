// Helpers the batch writer and its dry-run checks share, so that both judge
// a request the same way, and the details they both write. Internal to the
// component: its files and tests include it, nothing outside does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/locate.h"
#include "docx/edit_types.h"
#include "gates/gates.h"

namespace edit {

// True when the text holds nothing but white space.
inline bool blank(std::string_view s) { return chapter::NormalizeQuery(s).empty(); }

// A format request as the edit Locate places: its pid, quotation and
// occurrence.
inline chapter::Edit asEdit(const chapter::Format& f) {
  chapter::Edit e;
  e.Pid = f.Pid;
  e.Find = f.Find;
  e.Occurrence = f.Occurrence;
  return e;
}

// The detail a refusal gives for `err`, the failure to locate `find` in
// paragraph `pid`: where the text is when it is near, for a quotation the
// paragraph does not hold (as the gates say it for an edit), else the
// error's own text.
std::string locateDetail(const chapter::Chapter& ch, int64_t pid, std::string_view find, const base::Error& err);

// The placed edits of a batch filed by pid, so that each comment and format
// request looks at its own paragraph's edits only, whatever the size of the
// batch. Holds pointers into `placed`, which must outlive it unchanged.
//
// With the chapter given, the two copies of a text box (a paragraph and
// the one whose ShadowOf names it) are one paragraph: the writer makes an
// edit named on either in both, so the records on one copy move with the
// edits named on the other. The same edit named on both copies, made
// once, counts once.
class PlacedByPid {
 public:
  explicit PlacedByPid(const std::vector<docx::LocatedEdit>& placed, const chapter::Chapter* ch = nullptr);

  // The edits whose ParaIndex is `pid` (or its twin's), in batch order.
  std::span<const docx::LocatedEdit* const> Of(int64_t pid) const;

 private:
  // The pid edits are filed under: the shown copy's for both copies.
  int64_t keyOf(int64_t pid) const;

  const chapter::Chapter* ch_ = nullptr;
  std::vector<const docx::LocatedEdit*> sorted_;  // by key, batch order within one
};

// `span` (measured before the batch) moved past `edits` (the placed edits
// of its paragraph); none when a position lies strictly inside an edit.
std::optional<chapter::Span> shiftSpan(std::span<const docx::LocatedEdit* const> edits, chapter::Span span);

// The same for the edits of `placed` whose ParaIndex is `pid`.
std::optional<chapter::Span> shiftSpan(const std::vector<docx::LocatedEdit>& placed, int64_t pid,
                                       chapter::Span span);

// True when `e` contains the anchor and its replacement does not keep the
// comment's quotation.
bool commentDestroyedBy(const std::string& find, chapter::Span anchor, const docx::LocatedEdit& e);

// True when one of `edits` (the placed edits of the comment's paragraph)
// destroys the comment's anchor (commentDestroyedBy).
bool anchorDestroyed(std::span<const docx::LocatedEdit* const> edits, const std::string& find,
                     chapter::Span anchor);

// The passing edits of `verdicts`, located again, as LocatedEdit (those
// that cannot be located are left out).
std::vector<docx::LocatedEdit> locatePassing(const chapter::Chapter& ch, const std::vector<gates::Verdict>& verdicts);

// The split-collision detail of a second split of one paragraph (the
// writer names each other colliding change in its own detail).
inline constexpr std::string_view kSplitCollisionDetail =
    "an earlier split in this batch already reshapes this paragraph; a paragraph is split once per batch, so put "
    "all of its items in one split";

// The edited-underneath detail, shared by the writer and CheckCollisions.
inline constexpr std::string_view kEditedUnderneathDetail =
    "an edit in this batch changes the text this formatting quotes, so where it ends up cannot be known; format it "
    "in a separate pass, or quote text no edit touches";

}  // namespace edit

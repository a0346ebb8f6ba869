// Helpers the batch writer and its dry-run checks share, so that both judge
// a request the same way, and the details they both write. Internal to the
// component: its files and tests include it, nothing outside does.
#pragma once

#include <cstdint>
#include <optional>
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

// `span` (measured before the batch) moved past `placed` edits of `pid`;
// none when a position lies strictly inside an edit.
std::optional<chapter::Span> shiftSpan(const std::vector<docx::LocatedEdit>& placed, int64_t pid,
                                       chapter::Span span);

// True when `e` contains the anchor and its replacement does not keep the
// comment's quotation.
bool commentDestroyedBy(const std::string& find, chapter::Span anchor, const docx::LocatedEdit& e);

// The passing edits of `verdicts`, located again, as LocatedEdit (those
// that cannot be located are left out).
std::vector<docx::LocatedEdit> locatePassing(const chapter::Chapter& ch, const std::vector<gates::Verdict>& verdicts);

// The split-collision detail, shared by the writer and the locator.
inline constexpr std::string_view kSplitCollisionDetail =
    "another change in this batch touches the same paragraph; a split reshapes the paragraph, so it must have it "
    "to itself";

// The edited-underneath detail, shared by the writer and CheckCollisions.
inline constexpr std::string_view kEditedUnderneathDetail =
    "an edit in this batch changes the text this formatting quotes, so where it ends up cannot be known; format it "
    "in a separate pass, or quote text no edit touches";

}  // namespace edit

// The steps of an edit batch that the apply command runs and the
// check-edit command forecasts. Both call these, so what check-edit says
// apply will refuse is what apply then refuses, for the same reason:
//
//   auto rs = loadRuleSetForOff(profile, &ch, documentPathOf(ch, path), off);
//   mechanicalBatch mech = planMechanical(ch, rs->set, list.Edits, budget, mechanical);
//   if (!mech.owed.empty()) ...apply stops; check-edit reports them...
//   edit::WriteResult res;
//   edit::JudgeEverything(doc, ch, mech.batch, list.Comments, opt, res);   // check-edit
//   edit::WriteEverything(*doc, ch, mech.batch, list.Comments, opt, res);  // apply
//   std::optional<voice::Report> v = appliedVoice(ch, mech.batch, res.Rejected);
//
// The functions that print say so; the others return values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "cli/frame.h"
#include "edit/edit.h"
#include "rules/set.h"
#include "voice/voice.h"
#include "wordstyle/wordstyle.h"

namespace cli {

// ---- The chapter an edit list was written against ----

// The stale-extract check of the chapter JSON at `chapterPath` ("-" names
// a file) against the document's checksum `sha`, read from `input`.
// Returns 0 to go on (also, after a note, for a chapter that records no
// checksum), 2 for a chapter of another file and 3 for one that cannot be
// read or loaded, having printed the message.
int verifyChapterMatches(const IO& io, const std::string& chapterPath, const std::string& sha,
                         const std::string& input);

// The path whose folder holds the per-book decisions file and whose name
// and chapter decide the "auto" profile: the document the chapter was
// extracted from as sourceDocumentPath (cli/load.h) finds it, its recorded
// source path read against the chapter JSON's folder, else `given` (the
// document itself, or a chapter JSON without a source that can be found).
std::string documentPathOf(const chapter::Chapter& ch, const std::string& given);

// ---- Mechanical fixes ----

// A batch with the mechanical plan divided against it.
struct mechanicalBatch {
  std::vector<chapter::Edit> batch;       // the user's edits, then the retained fixes
  // Where the retained fixes start in `batch`: they passed the gates on
  // the chapter in the plan, for edit::WriteOptions::JudgedFrom.
  size_t fixesFrom = 0;
  std::vector<chapter::Edit> superseded;  // planned fixes a passing user edit covers
  std::vector<chapter::Edit> owed;        // fixes the batch silences without resolving
};

// With `mechanical` off: the user's edits alone, nothing planned and no
// rule run. On: the fixes autofix::Plan makes of `set`'s findings on `ch`,
// divided against the edits that pass the gates with `budget`, and the
// fixes still owed after the batch (autofix::UnresolvedSupersessions).
mechanicalBatch planMechanical(const chapter::Chapter& ch, const rules::Set& set,
                               const std::vector<chapter::Edit>& edits, int64_t budget, bool mechanical);

// ---- Style overrides ----

// A refused style override. JSON: "style", "reason", "detail" (always).
struct styleRejection {
  chapter::StyleOverride Style;
  std::string Reason;
  std::string Detail;
  bool operator==(const styleRejection&) const = default;
};

// An override whose name resolves to a style under another name. JSON:
// "pid", "style", "resolvesTo".
struct styleResolution {
  int64_t Pid = 0;
  std::string Style;       // as requested
  std::string ResolvesTo;  // the style id the write uses
  bool operator==(const styleResolution&) const = default;
};

base::json::Value toJSON(const styleRejection& r);
base::json::Value toJSON(const styleResolution& r);

// The edit list's style overrides judged as the house-style pass takes
// them, each in list order: its style is resolved first ("unknown_style"),
// then its pid tested against the chapter's number of paragraphs
// ("pid_range"), so an override with both faults gets the reason the pass
// stops with. Without a catalogue (`cat` null) there is one refusal
// "catalog" with `catalogError` as detail. A later override of a paragraph
// replaces an earlier one in `targets`.
struct styleJudgement {
  std::vector<styleRejection> rejected;
  std::vector<styleResolution> resolved;
  std::map<int64_t, std::string> targets;  // pid -> style id, for the overrides that resolve
};
styleJudgement judgeStyleOverrides(const chapter::Chapter& ch, const std::vector<chapter::StyleOverride>& overrides,
                                   const wordstyle::Catalog* cat, const std::string& catalogError);

// `ch` with each paragraph of `targets` restyled as extraction reads it
// once the style is set: the style id, and the tag, list membership and
// editability its name classifies to (a house style gets no planner
// decision, so its name decides), a list item where Word lists it (a house
// list style, or an item kept listed by a restyle to another style). A paragraph that becomes code is
// protected whole; one that stops being code keeps its protection, since
// its code-shaped tokens cannot be told without the document.
chapter::Chapter restyledChapter(const chapter::Chapter& ch, const std::map<int64_t, std::string>& targets);

// ---- Voice ----

// The voice comparison of the edits of `batch` that were written (or will
// be): each refused record takes out one equal edit of the batch. None
// when nothing is applied or the texts cannot be built.
std::optional<voice::Report> appliedVoice(const chapter::Chapter& ch, const std::vector<chapter::Edit>& batch,
                                          const std::vector<edit::Rejection>& rejected);

}  // namespace cli

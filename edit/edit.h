// The batch writer: one edit batch written into an open Word document, with
// a refusal record for everything it does not write, and the dry-run checks
// that forecast those refusals without a document.
//
//   edit::WriteOptions opt{.Formats = list.Formats, .Splits = list.Splits, .Author = "Copyedit"};
//   edit::WriteResult res;
//   if (auto err = edit::WriteEverything(*doc, ch, list.Edits, list.Comments, opt, res)) {
//     ...report err; do not save...
//   }
//   for (const edit::Rejection& r : res.Rejected) ...r.Reason, r.Detail...
//
// Order of writing: comments, tracked text edits, run formats, list splits.
// Positions are code-point spans of a paragraph's text view: comment anchors
// and edits in the text before the batch, format spans in the text after
// the batch's edits; a split is only written on a paragraph nothing else of
// the batch touches, so its positions are those before the batch.
//
// Every refused item is listed exactly once, with a reason code from the
// one vocabulary of check names and a detail sentence. The writer never
// saves; the dry-run checks read only the chapter and their arguments.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "docx/document.h"
#include "docx/edit_types.h"
#include "docx/splits.h"
#include "gates/gates.h"

namespace edit {

// A refused edit. JSON: "edit", "reason", "detail" (left out when empty).
struct Rejection {
  chapter::Edit Edit;  // unchanged
  std::string Reason;
  std::string Detail;
  bool operator==(const Rejection&) const = default;
};

// A refused standalone comment. JSON: "comment", "reason", "detail" (left
// out when empty).
struct CommentRejection {
  chapter::Comment Comment;  // unchanged
  std::string Reason;
  std::string Detail;
  bool operator==(const CommentRejection&) const = default;
};

// A refused run-format request. JSON: "format", "reason", "detail" (always
// written, also when empty).
struct FormatRejection {
  chapter::Format Format;  // unchanged
  std::string Reason;
  std::string Detail;
  bool operator==(const FormatRejection&) const = default;
};

// A refused list split. JSON: "split", "reason", "detail" (left out when
// empty).
struct SplitRejection {
  chapter::Split Split;  // unchanged
  std::string Reason;
  std::string Detail;
  bool operator==(const SplitRejection&) const = default;
};

base::json::Value ToJSON(const Rejection& r);
base::json::Value ToJSON(const CommentRejection& r);
base::json::Value ToJSON(const FormatRejection& r);
base::json::Value ToJSON(const SplitRejection& r);

// The settings of one batch.
struct WriteOptions {
  std::vector<chapter::Format> Formats;  // run-format requests
  std::vector<chapter::Split> Splits;    // list splits
  std::string Author;                    // empty: the Word layer's default author
  std::chrono::system_clock::time_point Date{};  // zero: now
  int64_t Budget = 0;                    // for gates::RunAll; 0 or less: no limit
  // Style name to (style id, found). None: every split reaching the style
  // step is refused "unknown_style". A split without a style asks for
  // "L - Bullets".
  std::function<std::pair<std::string, bool>(const std::string&)> StyleFor;
  // Style id to its list kind. None: every split is a "bullet" list.
  std::function<docx::ListKind(const std::string&)> ListKindFor;
  // False: WriteResult::Verdicts stays empty, for a caller that reads only
  // the refusals; a batch of many thousand edits then never holds every
  // check of every edit at once. Nothing else of the result changes.
  bool KeepVerdicts = true;
  // The edits from this index on already passed the gates on their own on
  // the chapter the batch is written against (the survivors of
  // autofix::Plan on it): with KeepVerdicts off they are only placed and
  // put through the batch checks (gates::RunEachPlaced), which decides
  // the same. Past the end, the default: every edit is judged in full.
  size_t JudgedFrom = SIZE_MAX;
  // False, with KeepVerdicts: the edits from JudgedFrom on are only placed
  // too, and their verdicts list just the batch checks they were put
  // through, for a caller that reads of them only whether they passed and
  // their first failure (which are the same). True: every kept verdict
  // lists every check.
  bool FullVerdicts = true;
};

// What one batch did.
struct WriteResult {
  int64_t Applied = 0;                            // tracked text edits written
  std::vector<Rejection> Rejected;                // in edit order
  std::vector<gates::Verdict> Verdicts;           // one per edit, in edit order (if KeepVerdicts)
  int64_t CommentsApplied = 0;                    // edit-carried and standalone
  std::vector<CommentRejection> CommentsRejected;  // standalone ones, in order
  int64_t FormatsApplied = 0;                     // requests that changed a run
  int64_t FormatRunsChanged = 0;                  // runs changed in all
  std::vector<FormatRejection> FormatsRejected;
  int64_t SplitsApplied = 0;
  std::vector<SplitRejection> SplitsRejected;
};

// Writes the batch into `doc`, whose extraction is `ch`: gates over
// `edits` (verdicts into result.Verdicts, unless opt.KeepVerdicts is
// off), then comments (edit-carried ones first), tracked edits, format
// requests, splits. The error is set only when a writer of the Word layer
// fails; `result` then holds what was settled up to that point (a count
// only once its writer succeeded) and no later step runs. Whatever a
// writer put in before failing stays: do not save after an error. Every
// change and comment of the batch carries one author and one date: the
// defaults for an empty Author or a zero Date are settled once, before
// anything is written.
//
// Beyond the plain rules: a format request whose moved span would be empty
// (it quotes exactly the text a deletion removes) is refused
// "edited_underneath"; empty separators of a placed split (two items that
// touch) are not handed to the Word layer, which refuses empty spans; a
// placed split whose paragraph's markup the Word layer cannot cut (a
// separator over an equation, an item start inside a link, field or content
// control that holds text before it) is refused "protected_span" with the
// Word layer's reason in the detail, its paragraph left as it was, after
// the other split refusals. A text box Word keeps twice is one paragraph
// to the splits: a change of the batch on either copy refuses a split of
// the other ("split_collision"), and a split of either copy is refused
// "split_in_twin_text_box", since it is not written on both alike.
// JudgeEverything with a document tries the same steps on it and puts
// each paragraph back, so it forecasts those refusals.
base::Error WriteEverything(docx::Document& doc, const chapter::Chapter& ch,
                            const std::vector<chapter::Edit>& edits,
                            const std::vector<chapter::Comment>& comments, const WriteOptions& opt,
                            WriteResult& result);

// ---- Dry-run checks (the writer uses the same ones) ----

// One standalone comment: "comment_empty" for a blank text, else
// LocateComment's failure as "pid_range", "find_ambiguous" (several
// matches without an occurrence, or an occurrence out of range) or
// "find_missing", with the error's text as detail. On success the anchor
// span is stored in `anchor` (when given) and nothing is returned.
std::optional<CommentRejection> CheckComment(const chapter::Chapter& ch, const chapter::Comment& c,
                                             chapter::Span* anchor = nullptr);

// CheckComment of each comment, in order (an empty entry: it anchors).
std::vector<std::optional<CommentRejection>> CheckComments(const chapter::Chapter& ch,
                                                          const std::vector<chapter::Comment>& comments);

// Each format request in order: "unknown_format", "find_missing" (any
// locate failure) or "splits_word", the first that applies; empty when
// acceptable.
std::vector<std::optional<FormatRejection>> CheckFormats(const chapter::Chapter& ch,
                                                        const std::vector<chapter::Format>& formats);

// One entry per comment: a "comment_echo" refusal when it repeats an
// earlier (not itself echoed) comment almost word for word: both word sets
// hold at least 5 words and 10 x shared >= 8 x the smaller set's size.
std::vector<std::optional<CommentRejection>> CheckCommentEcho(const std::vector<chapter::Comment>& comments);

// The refusals a batch gets as a whole.
struct Collisions {
  std::vector<CommentRejection> Comments;  // "comment_under_edit", in input order
  std::vector<FormatRejection> Formats;    // "edited_underneath", in input order
};

// The writer's anchor-under-edit and edited-underneath tests without a
// document: the passing edits of `verdicts` (from gates::RunAll over the
// batch's edits) are placed again, then each comment CheckComment accepts
// is tested against them, and each format request that CheckFormats accepts
// and Locate places (an empty moved span counts as edited underneath).
Collisions CheckCollisions(const chapter::Chapter& ch, const std::vector<gates::Verdict>& verdicts,
                           const std::vector<chapter::Comment>& comments,
                           const std::vector<chapter::Format>& formats);

// ---- List splits ----

// Answers, for a whole split request, the style id of its list items and
// whether the style was found.
using SplitResolver = std::function<std::pair<std::string, bool>(const chapter::Split&)>;

// What LocateSplits made of the requests, each list in request order.
struct SplitPlacement {
  std::vector<docx::LocatedSplit> Located;  // List and ItemStyles left empty
  std::vector<SplitRejection> Rejected;
};

// Checks each split request against the chapter and places it: item
// starts, and the separators to delete (the spaces before the first item,
// then one span per neighbouring pair, empty where two items touch).
// Refusals, in test order: "pid_range", "code_paragraph", "already_list",
// "split_scope", "find_missing", "split_lead", "split_residue",
// "protected_span", "unknown_style", then "split_collision" for a request
// on the paragraph of an earlier placed one, since a paragraph can be
// reshaped only once per batch. Every request ends in exactly one list.
SplitPlacement LocateSplits(const chapter::Chapter& ch, const std::vector<chapter::Split>& splits,
                            const SplitResolver& resolve);

}  // namespace edit

// The batch writer's judgement without its writing: what WriteEverything
// would write and refuse for one batch, for a dry run that must say
// exactly what the real run will do.
//
//   edit::WriteResult forecast;
//   if (auto err = edit::JudgeEverything(doc.get(), ch, batch, list.Comments, opt, forecast)) ...
//   for (const edit::FormatRejection& r : forecast.FormatsRejected) ...
//
// The judgement follows the writer step by step (gates, then comments,
// edits, formats and splits, each refused for the same reason in the same
// order), so a refusal the writer gives is forecast with its reason and
// detail, and the counts are the writer's counts.
#pragma once

#include <vector>

#include "base/error.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "docx/document.h"
#include "edit/edit.h"

namespace edit {

// Judges the batch as WriteEverything(doc, ch, edits, comments, opt) would
// write it, without writing a comment or a text edit.
//
// `scratch` is the document `ch` was extracted from, or null when there is
// none (a chapter read from chapter JSON). With a document, the run-format
// requests that pass the batch checks are written into it, at their spans
// before the batch, to learn whether a run changes ("not_run_formatting",
// "already_formatted", "pending_format_change"), and the code character style is installed as the
// writer would ("no_styles_part"); a split's paragraph is asked whether it
// holds tracked changes ("split_on_revised_paragraph"), and each split is
// tried on its paragraph, which is then put back ("protected_span" for one
// its markup cannot take, docx::CheckSplit). So `scratch` ends
// changed and must never be saved. Without a document those refusals are
// not forecast: such a request counts as written.
//
// FormatRunsChanged counts runs before the batch's edits, which may split
// a run the writer then counts twice. The error is set only when the Word
// layer fails on the scratch document, as the writer's would; `result`
// then holds what was settled so far.
base::Error JudgeEverything(docx::Document* scratch, const chapter::Chapter& ch,
                            const std::vector<chapter::Edit>& edits,
                            const std::vector<chapter::Comment>& comments, const WriteOptions& opt,
                            WriteResult& result);

}  // namespace edit

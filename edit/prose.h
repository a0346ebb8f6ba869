// The prose of a chapter before and after a batch of edits: the two texts
// the voice comparison of a batch measures.
//
//   edit::ProseTexts texts;
//   if (auto err = edit::ZororBeforeAfter(ch, appliedEdits, texts)) {
//     ...no voice comparison; the run goes on...
//   }
//   voice::NewReport(texts.Before, texts.After, voice::DefaultBaseline());
//
// Prose paragraphs are the editable ones that are no heading ("H1" to
// "H6") or caption and whose text is not empty; each gives one line (its
// text and a line feed) to both texts, in list order, so the two texts
// hold the same paragraphs line for line. The chapter is only read.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"

namespace edit {

struct ProseTexts {
  std::string Before;  // the prose as the chapter has it
  std::string After;   // the same with the edits spliced in; empty on failure
};

// Fills `out` with the prose before and after `edits`. Every edit is
// located (Chapter::Locate), also one outside the prose; within one
// paragraph an edit that overlaps an earlier one of the list is left out,
// as the gates leave it out, so no replacement is spliced into another.
// Errors, the first ending the operation with an empty After:
//   "locating an applied edit in paragraph %d: %w"  (the edit's pid and the
//       locate error)
//   "paragraph %d: an edit's span runs past the text"
base::Error ZororBeforeAfter(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, ProseTexts& out);

}  // namespace edit

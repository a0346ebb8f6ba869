// Run-format changes on quoted text, written as tracked run-property
// changes: remove bold, remove italic, set a code character style, add
// italic.
//
//   std::vector<int64_t> counts;
//   if (auto err = docx::ApplyFormatChanges(doc, {{.Pid = 3, .Span = {4, 9}, .RemoveBold = true}},
//                                           {.Author = "Copyedit"}, counts)) ...
//   if (counts[0] == 0) ...nothing under the span carried direct bold...
//
// The runs under the span are cut at its ends where they can be (runs
// holding only properties, text, tabs and breaks) and every altered run
// gets a w:rPrChange, appended as the last child of its w:rPr, holding its
// properties as they stood. A run with a pending w:rPrChange of another
// author is left alone (and not counted); one of the stamp's own author
// keeps that record's original properties, so rejecting gives back what
// the author had; a change that would alter a run under another author's
// record is not written at all, and that record is named. Changes alter no text view, so spans stay valid from
// one change to the next. Only a run's own properties count: bold or
// italic that a paragraph or character style gives cannot be removed here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "docx/edit_types.h"
#include "docx/redline.h"

namespace docx {

class Document;
class ParagraphXML;

// A pending tracked change of another author, as its record names it.
struct PendingChange {
  std::string Author;
  std::string Date;  // as written, "2024-03-05T14:07:09Z"; may be empty
  std::string ID;
  bool operator==(const PendingChange&) const = default;
};

// Writes `changes` in order. `counts` receives one number per change: the
// runs it altered (0 is no failure: the runs were already as asked).
// A change that would alter a run carrying another author's pending
// w:rPrChange alters no run (0), and `pending`, when given, receives that
// change at its place (none for every other change).
// Every pid is checked first: "format change: no paragraph %d in this
// document" leaves `counts` empty and nothing written. A bad span
// ("format change: span [%d %d] is outside paragraph %d") stops the call
// there: `counts` holds the counts of the changes before it and 0 for the
// rest, what was written stays, and the caller should not save.
base::Error ApplyFormatChanges(Document& d, const std::vector<FormatChange>& changes, RedlineOptions o,
                               std::vector<int64_t>& counts,
                               std::vector<std::optional<PendingChange>>* pending = nullptr);

// Whether some run under `span` of paragraph `pid` carries direct bold
// (w:b or w:bCs on, when `bold`) or direct italic (w:i or w:iCs on, when
// `italic`). Changes nothing. Errors: "no paragraph %d in this document",
// "span [%d %d] is outside paragraph %d".
base::Result<bool> HasRunFormatting(Document& d, int64_t pid, bool bold, bool italic, Span span);

// ---- Internal to the Word layer ----

// Writes one change into paragraph `p`, stamped with `o` as given; returns
// the number of runs altered, and sets `pending` (when given) to the other
// author's record that kept it from any. Error: the bad-span message above.
base::Result<int64_t> removeFormatting(const ParagraphXML& p, const RedlineOptions& o, const FormatChange& c,
                                       std::optional<PendingChange>* pending = nullptr);

// A switch element (w:b, w:i, ...) with w:val "0", "off" or "false".
bool isOff(std::string_view val);

}  // namespace docx

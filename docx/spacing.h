// Closing up doubled spaces and spaces before clause-ending punctuation in
// the stored text of body paragraphs.
//
//   docx::SpacingResult r = docx::NormalizeSpacing(*doc, codePids);
//   for (const docx::SpacingFix& f : r.Fixes)
//     ...report f.Pid, f.Count, f.Before -> f.After...
//   for (const docx::SpacingLeft& l : r.Left) ...report what stayed...
//
// Word cannot show this as a revision, so it is written untracked; it must
// therefore never change text a careful author set, since rejecting in Word
// could not restore a literal it broke. Left alone:
// - code: paragraphs whose style is named for code or sets a monospace
//   face (its own, through w:basedOn, or the document defaults'),
//   paragraphs whose every run is monospaced, inline code runs, and the
//   paragraphs the caller names (those extraction reads as code or as
//   text no edit may touch: the layer below extraction cannot tell);
// - layout: table cells, where spaces align a form, and every run of three
//   or more spaces, which lays out a line ("First        Middle", a blank
//   before a field) more often than it slips; both are listed as left;
// - spaces that draw something: underlined, struck, highlighted, shaded,
//   bordered or in a text effect (by the run, its character style or its
//   paragraph style), as the rule of a signature line is;
// - text set apart by its formatting: a run whose shown formatting (bold,
//   italics, a face, a character style, ...) differs from the paragraph's
//   ordinary text keeps its spaces, and so do the spaces beside it and a
//   mark after it ("(using " and a bold "." stays);
// - paragraphs holding tracked text changes, links, and complex fields
//   (code and results alike, also a result that began in an earlier
//   paragraph, as a generated contents list or bibliography does);
// - the spaces beside a footnote or endnote mark, which the text view
//   leaves out but the page shows ("school. [1] Later");
// - a spaced ellipsis (". . ."), and every mark that does not end the text:
//   one with white space after it stands for itself ("git add . next",
//   "Use ! to", "a ? in"), and so does one before a closing bracket or
//   quotation ("(C-x !)", "(type ?)"); one after anything but a word, a
//   number or a quotation ("[ !", "&& ;", ", .") keeps its space too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "docx/xml.h"

namespace docx {

class Document;
class ParagraphXML;

// One changed stretch of text (a text group, below).
struct SpacingFix {
  int64_t Pid = 0;     // the paragraph
  int64_t Count = 0;   // spaces removed from the group
  std::string Before;  // the group's text near its first change, before
  std::string After;   // the same stretch after
  bool operator==(const SpacingFix&) const = default;
};

// A run of spaces the repair would have closed up but left as it stands,
// for a person to judge.
struct SpacingLeft {
  int64_t Pid = 0;
  int64_t Spaces = 0;  // the spaces in the run
  std::string Reason;  // "table": in a table cell; "layout": three or more in a row
  std::string Text;    // the run in its group's text, 40 code points either side, "…" where cut
  bool operator==(const SpacingLeft&) const = default;
};

struct SpacingResult {
  std::vector<SpacingFix> Fixes;  // in pid and then group order
  std::vector<SpacingLeft> Left;  // likewise, and in text order
};

// Normalises every indexed paragraph in pid order but those of
// `passOver` (pids, in any order; the caller's code and other text no
// edit may touch); one fix per changed group. Only U+0020 in the
// paragraph's ordinary formatting is removed: of a run of two spaces the
// first, and a space between a word, a number or a closing quotation or
// bracket and one of "!", ",", ".", ";" or "?" when the mark ends the text
// (at the paragraph's end or before a picture); a space before a "." of a
// spaced run of periods stays. A run of three or more spaces, and all of a
// table cell's text, stays and is listed in Left. A w:t that becomes
// empty stays, empty. Never fails.
SpacingResult NormalizeSpacing(Document& d, std::span<const int64_t> passOver);

// ---- Internal to the Word layer ----

// A run of w:t elements of one paragraph with nothing between them that
// ends a stretch of text, and whether the text ends with it (at the
// paragraph's end or a picture, drawing or object) rather than going on in
// white space (a break or a tab) or in text of another kind.
struct textGroup {
  std::vector<pugi::xml_node> texts;
  bool endsText = false;
};

// The text groups of `p`: breaks, tabs, symbols, pictures, drawings,
// objects, equations, simple fields, field codes, hyphen marks, note
// marks, nested paragraphs, links and inline code runs end a group and are
// not entered,
// and a complex field, from its first field character to its last, holds
// no group text (nor does the paragraph up to the end of a field open
// where it starts).
std::vector<textGroup> textGroups(const Document& d, const ParagraphXML& p);

// A run of spaces kept back, [From, To) in code points of a group's
// joined text.
struct heldSpaces {
  int64_t From = 0, To = 0;
  bool operator==(const heldSpaces&) const = default;
};

// `texts` with the spaces above removed, and the number removed;
// `endsText` as in textGroup. `plain` says for each text whether it is in
// the paragraph's ordinary formatting (empty: all are); a space is removed
// only from ordinary text, with ordinary text after it and, before a mark,
// before it. A run of three or more spaces loses none, and in a table cell
// (`cell`) no space goes; each run of spaces that would otherwise have
// lost one goes to `held` when given.
std::vector<std::string> collapseSpaces(const std::vector<std::string>& texts, bool endsText, int64_t& removed,
                                        const std::vector<bool>& plain = {}, bool cell = false,
                                        std::vector<heldSpaces>* held = nullptr);

// The report windows of a change from `before` to `after`: 40 code points
// either side of the first difference, "…" where a window is cut.
void spacingWindow(const std::string& before, const std::string& after, std::string& beforeOut,
                   std::string& afterOut);

}  // namespace docx

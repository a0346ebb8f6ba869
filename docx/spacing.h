// Closing up doubled spaces and spaces before clause-ending punctuation in
// the stored text of body paragraphs.
//
//   for (const docx::SpacingFix& f : docx::NormalizeSpacing(*doc))
//     ...report f.Pid, f.Count, f.Before -> f.After...
//
// Word cannot show this as a revision, so it is written untracked; it must
// therefore never change text a careful author set. Code (code-styled or
// monospaced paragraphs, and inline code runs inside others) and
// paragraphs holding tracked text changes are left alone; a spaced
// ellipsis (". . .") keeps its spaces; and a space before a mark at the
// end of a stretch of text is closed up only where the text view drops it
// too, so the chapter extracted afterwards reads as before and quotations
// written against it still locate.
#pragma once

#include <cstdint>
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

// Normalises every indexed paragraph in pid order; one fix per changed
// group, in pid and then group order. Only U+0020 is removed: of a run of
// spaces all but the last, and a space before "!", ",", ".", ";" or "?"
// when the mark ends the group (at the paragraph's end or before a break
// or tab) or is followed by white space, a straight quote, ")", "]", "}",
// "»", "’" or "”" (closesClauseBefore); a space before a "." of a spaced
// run of periods stays. A w:t that becomes empty stays, empty. Never fails.
std::vector<SpacingFix> NormalizeSpacing(Document& d);

// ---- Internal to the Word layer ----

// A run of w:t elements of one paragraph with nothing between them that
// ends a stretch of text, and whether the text view treats the stretch's
// end as white space (the paragraph's end, a break or a tab).
struct textGroup {
  std::vector<pugi::xml_node> texts;
  bool endsOpen = false;
};

// The text groups of `p`: breaks, tabs, symbols, pictures, drawings,
// objects, equations, simple fields, field codes, hyphen marks, nested
// paragraphs and inline code runs end a group and are not entered.
std::vector<textGroup> textGroups(const Document& d, const ParagraphXML& p);

// `texts` with the spaces above removed, and the number removed;
// `endsOpen` as in textGroup.
std::vector<std::string> collapseSpaces(const std::vector<std::string>& texts, bool endsOpen, int64_t& removed);

// The report windows of a change from `before` to `after`: 40 code points
// either side of the first difference, "…" where a window is cut.
void spacingWindow(const std::string& before, const std::string& after, std::string& beforeOut,
                   std::string& afterOut);

}  // namespace docx

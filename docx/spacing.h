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
// ellipsis (". . .") keeps its spaces; and links and complex fields (code
// and results alike) are never touched either. A mark with white space on both sides
// stands for itself ("git add . next", "Use ! to", "a ? in") and keeps its
// space, as does one after anything but a word, a number or a quotation
// ("[ !", "&& ;", ", ."): the repair is untracked, so rejecting in Word
// could not restore a literal it broke.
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
// spaces all but the last, and a space between a word, a number or a
// closing quotation or bracket and one of "!", ",", ".", ";" or "?" when
// the mark ends the text (at the paragraph's end or before a picture) or
// is followed by a straight quote, ")", "]", "}", "»", "’" or "”"; a space
// before a "." of a spaced run of periods stays. A w:t that becomes empty
// stays, empty. Never fails.
std::vector<SpacingFix> NormalizeSpacing(Document& d);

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
// objects, equations, simple fields, field codes, hyphen marks, nested
// paragraphs, links and inline code runs end a group and are not entered,
// and a complex field, from its first field character to its last, holds
// no group text.
std::vector<textGroup> textGroups(const Document& d, const ParagraphXML& p);

// `texts` with the spaces above removed, and the number removed;
// `endsText` as in textGroup.
std::vector<std::string> collapseSpaces(const std::vector<std::string>& texts, bool endsText, int64_t& removed);

// The report windows of a change from `before` to `after`: 40 code points
// either side of the first difference, "…" where a window is cut.
void spacingWindow(const std::string& before, const std::string& after, std::string& beforeOut,
                   std::string& afterOut);

}  // namespace docx

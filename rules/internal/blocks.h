// What the structure rules ask of a chapter's blocks: the runs of list
// items, where each paragraph's nearest neighbours with text stand, which
// paragraph a finding about a block is pinned on, and what reads as a
// caption.
//
//   blockView v(ch);                       // one linear pass, once per check
//   size_t k = v.nextPresent(j);           // kNone at the end
//   if (auto d = v.anchorNear(j)) out.push_back(*d);
//
// Every neighbour and anchor look-up is a table read, so a rule that asks
// for each figure, section or junction stays linear however long a
// stretch of empty or unanchorable paragraphs is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"
#include "chapter/chapter.h"
#include "rules/rule.h"

namespace rules {

inline constexpr size_t kNone = static_cast<size_t>(-1);

// The number of code points of `text`.
int64_t runeCount(std::string_view text);

// The code points of the text up to the first protected span: the smaller
// of the text's length and every Protected span's Start, never below 0. A
// lead-in is pinned on its prose, before its first piece of code.
int64_t anchorLength(const chapter::Paragraph& p);

// A chapter's paragraphs by position, with their style kinds and their
// neighbours worked out once.
class blockView {
 public:
  explicit blockView(const chapter::Chapter& ch);

  size_t size() const { return paras_.size(); }
  const chapter::Paragraph& at(size_t i) const { return paras_[i]; }

  // The paragraph's style classifies as "figure" or "table".
  bool isFigure(size_t i) const { return figure_[i]; }
  bool isTable(size_t i) const { return table_[i]; }

  // Text empty.
  bool empty(size_t i) const { return paras_[i].Text.empty(); }
  // Text not empty, or a figure: a picture-only paragraph has no text and
  // is there all the same.
  bool present(size_t i) const { return !empty(i) || figure_[i]; }

  // The nearest position after (before) i whose paragraph is not empty, or
  // present; kNone when there is none. i may be kNone-free only: 0 <= i < size.
  size_t nextNonEmpty(size_t i) const { return nextText_[i]; }
  size_t prevNonEmpty(size_t i) const { return prevText_[i]; }
  size_t nextPresent(size_t i) const { return nextPresent_[i]; }
  size_t prevPresent(size_t i) const { return prevPresent_[i]; }

  // The finding a block at position j is reported with: on j itself when
  // it can anchor, else on the nearest paragraph before it that can, else
  // the nearest after. A paragraph can anchor when it is editable, not
  // empty, not a heading and its anchorLength is above 0; the finding's
  // span is [0, anchorLength). None when no paragraph of the chapter can.
  std::optional<Diagnostic> anchorNear(size_t j) const;

 private:
  const std::vector<chapter::Paragraph>& paras_;
  std::vector<bool> figure_, table_;
  std::vector<size_t> nextText_, prevText_, nextPresent_, prevPresent_;
  std::vector<size_t> prevAnchor_, nextAnchor_;  // at or before / at or after
};

// The runs of list items, as positions in document order, each of two or
// more items. An item (List present, Text not empty) joins the open run
// when the run's last item has the same Style, list Level, Ordered and
// table cell; otherwise, and at any other paragraph with text, the open
// run closes. Empty paragraphs neither join nor close a run. Code lines
// after an item close the run too, unless the next item opens in lower
// case at that item's level and style: it goes on with the item's sentence
// ("run <code> to see ..."), joins no run, and the run stays open.
std::vector<std::vector<size_t>> listRuns(const chapter::Chapter& ch);

// An announcement naming "following" or "preceding" before the thing
// announced: "the following table", "the preceding code".
const base::Regex& followingPattern();

// A lead-in that ends on what it announces: "... contains the following.",
// "... by the following command.", "... as follows." (a colon or a full
// stop may close it).
const base::Regex& endsOnFollowingPattern();

// True when the text, with object marks, spaces and tabs trimmed from both
// ends, opens like a caption: "Figure 3.1:", "Table 2.4 –", "Listing 5.2 -",
// "3.1:".
bool looksLikeCaption(std::string_view text);

// True when the paragraph's words are all link text: every letter and
// digit of it lies in a protected span, and none of it is code-shaped. A
// list of such items ("Prev", "next |", "Home") is a page's menu or a list
// of references, not a list or a section's content that prose introduces.
bool bareLink(const chapter::Paragraph& p);

// The last-word fix that makes a list item end with a period (`add`) or
// without one. `start` and `end` are code points of the item's text.
struct periodFix {
  int64_t start = 0;
  int64_t end = 0;
  rules::Fix fix;
};

// The fix, or none: adding needs the item (trailing spaces and tabs aside)
// to end on a word character; removing needs it to end on "." right after
// a word character, and never takes the period of an abbreviation or an
// initialism ("etc.", "U.S.") or the period of an item that holds more
// than one sentence, where dropping the last stop would leave the others.
std::optional<periodFix> listPeriodFix(std::string_view text, bool add);

}  // namespace rules

namespace rules {

// The shape of a coded rule that reads the whole chapter: a constant Meta
// of type "document", and the DocumentScoped marker, so a single-paragraph
// lint skips it.
class documentRule : public Rule, public DocumentScoped {
 public:
  std::string ID() const override { return std::string(id()); }
  rules::Meta Meta() const override;

 protected:
  // The parts of the Meta each rule fills; the rest is left empty.
  struct metaParts {
    std::string_view id = {}, severity = {}, scope = {};
    bool autofix = false;
    std::string_view message = {}, styleRef = {}, docs = {}, why = {};
  };
  explicit documentRule(metaParts m) : m_(m) {}
  std::string_view id() const { return m_.id; }

 private:
  metaParts m_;
};

}  // namespace rules

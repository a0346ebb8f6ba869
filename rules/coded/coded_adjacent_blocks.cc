// tovrel.doc.adjacent-blocks: no two non-prose elements sit back to back;
// a sentence of prose introduces each one.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

// The label of a note box: converted pages set a note as a table whose
// first row names it ("[Note]", "Tip").
bool noteLabel(std::string_view text) {
  static const std::unordered_set<std::string> labels = {
      "note", "tip", "hint", "warning", "caution", "important", "attention", "danger", "notice", "remark",
  };
  // Trimming comes before the bracket test so that padding around "[Tip]" does not hide the
  // brackets, and again at the lookup for "[ Tip ]". The size test keeps front and back from being
  // called on empty text.
  text = base::unicode::TrimSpace(text);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  // The whole text has to be a label: "TIP" matches once lower-cased, while "Tips" and "Tip:" do
  // not.
  return labels.count(base::unicode::ToLower(base::unicode::TrimSpace(text))) > 0;
}

// The positions of the cells of tables that are note boxes: a run of cell
// paragraphs whose first row's first cell with text is a note label.
std::vector<bool> noteBoxCells(const chapter::Chapter& ch) {
  const std::vector<chapter::Paragraph>& ps = ch.Paragraphs;
  std::vector<bool> note(ps.size(), false);
  for (size_t i = 0; i < ps.size();) {
    if (!ps[i].Cell) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < ps.size() && ps[end].Cell) ++end;
    bool box = false;
    // Only cells with the first cell's row number are read, and the first one with text decides
    // for the whole run: "" then "Caution" makes a box, "Target" then "Note" does not.
    for (size_t k = i; k < end && ps[k].Cell->Row == ps[i].Cell->Row; ++k) {
      if (ps[k].Text.empty()) continue;
      box = noteLabel(ps[k].Text);
      break;
    }
    for (size_t k = i; k < end; ++k) note[k] = box;
    i = end;
  }
  return note;
}

// The element a paragraph belongs to; empty for prose, headings, note boxes
// and the rest.
std::string_view blockKind(const blockView& v, const std::vector<bool>& note, size_t i) {
  const chapter::Paragraph& p = v.at(i);
  // Tested before the cell checks, so a listing inside a table cell, even a note box's, still
  // counts as a listing.
  if (p.Tag == "CODE") return "code listing";
  if (note[i]) return {};
  if (p.Cell || v.isTable(i)) return "table";
  if (v.isFigure(i)) return "figure";
  return {};
}

class adjacentBlocksRule : public documentRule {
 public:
  adjacentBlocksRule()
      : documentRule({
            .id = "tovrel.doc.adjacent-blocks",
            .severity = kWarning,
            .scope = kScopeAll,
            .autofix = false,
            .message = "Two non-prose elements sit back to back here. Each needs its own introduction \u2014 ask "
                       "the author for the bridging sentence rather than inventing a generic one.",
            .styleRef = "House ruling 2026-08-25 (editorial team)",
            .docs = "Consecutive paragraphs of one kind are one element: a multi-paragraph image, a split "
                    "listing, the cells of a table. A caption binds to its element without separating anything, "
                    "so a figure, its caption and another figure sit back to back. Junctions at headings belong "
                    "to the section-close and lead-in rules. A note box set as a table, its first row naming it "
                    "(\"Note\", \"[Tip]\"), carries its own label and is no element of this kind.\n\n"
                    "There is no fix: only the author or a close reader can write the bridging sentence.",
            .why = "No two non-prose elements sit back to back: a sentence of prose introduces each one, and the "
                   "bridging line is the author's to write, so this is a comment ask rather than an insertion.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    blockView v(ch);
    const std::vector<bool> note = noteBoxCells(ch);
    // cur is the kind of the element still open, pending the kind of one that a caption has
    // closed; at most one of them is non-empty. A finding starts from lastBlock in the first case
    // and from anchor in the second.
    std::string_view cur, pending;
    size_t lastBlock = kNone, anchor = kNone;
    for (size_t i = 0; i < v.size(); ++i) {
      // Skipped before any state changes, so an empty paragraph between two listings neither ends
      // the first nor separates them.
      if (!v.present(i)) continue;
      const chapter::Paragraph& p = v.at(i);
      if (p.Tag == "CAPTION" || (p.Tag == "P" && looksLikeCaption(p.Text))) {
        // Clearing cur makes the next element count as new even when its kind is the same: figure,
        // caption, figure is reported from the caption, while figure, figure is one element. A
        // further caption only moves the anchor, and one with no element before it changes
        // nothing.
        if (!cur.empty()) {
          pending = cur;
          cur = {};
          lastBlock = anchor = i;
        } else if (!pending.empty()) {
          anchor = i;
        }
        continue;
      }
      const std::string_view kind = blockKind(v, note, i);
      if (kind.empty()) {
        if (!cur.empty()) anchor = lastBlock;
        // Both kinds are forgotten, so the element after prose, a heading or a note box has no
        // predecessor to report.
        cur = pending = {};
      } else if (kind == cur) {
        lastBlock = i;
      } else {
        const std::string_view previous = !cur.empty() ? cur : pending;
        const size_t from = !cur.empty() ? lastBlock : anchor;
        if (!previous.empty()) {
          // When anchorNear gives nothing the junction goes unreported, but the walk still moves
          // on to the new element.
          if (std::optional<Diagnostic> d = v.anchorNear(from)) {
            d->Message = base::Sprintf(
                "This %s is followed directly by a %s, with no prose between them. Each element needs its own "
                "introduction \u2014 ask the author for the bridging sentence, or write one that says what the "
                "%s shows.",
                previous, kind, kind);
            out.push_back(std::move(*d));
          }
        }
        // The new element becomes the open one even after a finding, so table, code, figure gives
        // two: table with code, then code with figure.
        cur = kind;
        pending = {};
        lastBlock = i;
        anchor = from;
      }
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<adjacentBlocksRule>(); }

}  // namespace

// Kept outside the unnamed namespace so that code in other source files can call it.
void register_coded_adjacent_blocks(codedRegistry& r) { r.add({8, "tovrel.doc.adjacent-blocks", &make}); }

}  // namespace rules

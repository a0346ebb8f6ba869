// Internal to the Word layer: text boxes kept twice.
//
// Word stores a text box in both branches of alternate content: the choice,
// which it shows, and a fallback for readers that cannot. Both copies are
// numbered, so each has a pid; the fallback's copy of a paragraph is the
// shadow of the choice's copy when the two read alike. A write names
// either copy and lands on the one Word shows; the shadow is then made
// again from it, so the reviewer sees the change and the two never
// disagree.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "docx/document.h"
#include "docx/paragraph.h"

namespace docx {

// Sets ShadowOf and Shadow on the paragraphs of `paras` (a fresh index):
// the k-th paragraph of a fallback branch shadows the k-th paragraph of the
// first choice branch of the same alternate content, its nearest one, when
// both branches hold as many paragraphs and the two texts are equal.
void markShadows(std::vector<ParagraphXML>& paras);

// True when some paragraph of `d` has a shadow.
bool hasShadows(const Document& d);

// `items` with each pid (read and written through `pid`) that names a
// shadow moved to the copy Word shows, and an item that then repeats an
// earlier one dropped: the same change named on both copies is made once.
template <typename T, typename Pid>
std::vector<T> onShownCopies(const Document& d, const std::vector<T>& items, Pid pid) {
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  std::vector<T> out;
  out.reserve(items.size());
  // Only items on a copy with a shadow can repeat one another: those few
  // are compared, so a long batch stays linear.
  std::vector<size_t> boxed;
  for (T item : items) {
    int64_t& p = pid(item);
    const bool inRange = p >= 0 && p < int64_t(paras.size());
    if (inRange && paras[size_t(p)].ShadowOf >= 0) p = paras[size_t(p)].ShadowOf;
    if (inRange && paras[size_t(p)].Shadow >= 0) {
      if (std::any_of(boxed.begin(), boxed.end(), [&](size_t i) { return out[i] == item; })) continue;
      boxed.push_back(out.size());
    }
    out.push_back(std::move(item));
  }
  return out;
}

// After a write to the paragraphs `pids`: the shadow of each is made again
// as a copy of it, with fresh ids for the tracked changes in the copy (a
// comment's markers keep theirs: both copies anchor the one comment), and
// the paragraph index is rebuilt when any was.
void syncShadows(Document& d, const std::vector<int64_t>& pids);

}  // namespace docx

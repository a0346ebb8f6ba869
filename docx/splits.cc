#include "docx/splits.h"

#include <algorithm>
#include <optional>

#include "base/format.h"
#include "docx/comments.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/internal/numbering.h"
#include "docx/paragraph.h"
#include "docx/proporder.h"
#include "docx/restyle.h"
#include "docx/internal/comments.h"
#include "docx/internal/textmap.h"

namespace docx {
namespace {

// The paragraph's w:pPr/w:rPr, each made when missing. The w:rPr goes at
// its schema place (before a w:sectPr or w:pPrChange): Word refuses
// properties out of order.
pugi::xml_node markProperties(Document& d, pugi::xml_node p) {
  const xml::Prefixed& w = wdoc(d).w();
  pugi::xml_node pPr = w.child(p, "pPr");
  if (!pPr) pPr = p.prepend_child(w.name("pPr").c_str());
  pugi::xml_node rPr = w.child(pPr, "rPr");
  if (!rPr) rPr = insertParagraphProperty(w, pPr, "rPr");
  return rPr;
}

// The child of `p` that holds `r` (the run itself when `container` is `p`).
pugi::xml_node topLevelOf(pugi::xml_node p, const runeRef& r) {
  return r.container == p ? r.run : r.container;
}

}  // namespace

pugi::xml_node firstTextChild(const xml::Prefixed& w, pugi::xml_node run) {
  for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
    if (w.is(c, "t") || w.is(c, "delText") || w.is(c, "tab") || w.is(c, "br")) return c;
  }
  return {};
}

void insertAfter(pugi::xml_node parent, pugi::xml_node child, pugi::xml_node node) {
  if (child && child.parent() == parent) {
    parent.insert_move_after(node, child);
  } else {
    parent.append_move(node);
  }
}

void markParagraphInserted(Document& d, pugi::xml_node p, const RedlineOptions& o) {
  pugi::xml_node rPr = markProperties(d, p);
  if (wdoc(d).w().child(rPr, "ins")) return;
  rPr.prepend_move(revisionElement(d, "ins", o));
}

void markParagraphDeleted(Document& d, pugi::xml_node p, const RedlineOptions& o) {
  pugi::xml_node rPr = markProperties(d, p);
  if (wdoc(d).w().child(rPr, "del")) return;
  // The schema puts a mark's w:del right after its w:ins.
  pugi::xml_node del = revisionElement(d, "del", o);
  if (pugi::xml_node ins = wdoc(d).w().child(rPr, "ins")) {
    rPr.insert_move_after(del, ins);
  } else {
    rPr.prepend_move(del);
  }
}

namespace {

// Where the items of a split stand once its paragraph is ready to be cut.
struct itemPlaces {
  bool leadIn = true;
  std::vector<pugi::xml_node> snapshot;  // the paragraph's child elements
  std::vector<size_t> positions;         // per item paragraph, where in snapshot it starts
};

// A copy of `p`'s children, out of the tree, for putBack.
pugi::xml_node keepChildren(xml::Tree& tree, pugi::xml_node p) {
  pugi::xml_node keep = tree.NewRemoved(p.name());
  for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) keep.append_copy(c);
  return keep;
}

// Puts the children kept by keepChildren back in place of `p`'s present
// ones, which leave the tree.
void putBack(xml::Tree& tree, pugi::xml_node p, pugi::xml_node keep) {
  while (pugi::xml_node c = p.first_child()) tree.Remove(c);
  while (pugi::xml_node c = keep.first_child()) p.append_move(c);
}

// Steps 1 to 5 of a split: the separators deleted, runs cut at the item
// starts, and where each item begins. Changes nothing outside the
// paragraph; the errors are those of its content.
base::Error placeItems(Document& d, const RedlineOptions& o, const LocatedSplit& s, itemPlaces& out) {
  const xml::Prefixed& w = wdoc(d).w();
  const ParagraphXML& P = d.BodyParagraphs()[size_t(s.ParaIndex)];

  // 1. Separators, from the end so earlier spans keep their positions.
  std::vector<Span> seps = s.Separators;
  std::sort(seps.begin(), seps.end(), [](const Span& a, const Span& b) { return a.Start > b.Start; });
  for (const Span& sp : seps) {
    if (auto err = splice(P, o, LocatedEdit{s.ParaIndex, sp, ""})) return err;
  }

  // 2. Item starts in the text as it reads after the deletions.
  std::vector<int64_t> starts;
  starts.reserve(s.ItemStarts.size());
  for (int64_t c : s.ItemStarts) {
    int64_t shifted = c;
    for (const Span& sp : s.Separators) {
      if (sp.Start < c && c < sp.End) return base::Errorf("item start %d falls inside a deleted separator", c);
      if (sp.End <= c) shifted -= sp.End - sp.Start;
    }
    starts.push_back(shifted);
  }
  std::sort(starts.begin(), starts.end());

  // 3. An item at the very start: the paragraph itself is the first item.
  const bool leadIn = starts.empty() || starts.front() != 0;
  if (!leadIn) starts.erase(starts.begin());

  // 4. Cut a run that holds text before an item's start, so the item opens
  // a run of its own: real documents hold "AB" in one run even when the
  // items touch. Only runs that are children of P are cut; a container
  // moves whole with its item, so cutting inside one would not keep its
  // earlier text behind (step 5 refuses such a start).
  textMap tm = buildTextMap(P);
  for (int64_t e : starts) {
    if (e < 0 || e >= int64_t(tm.runes.size())) continue;  // refused in step 5
    const int64_t a = tm.idx[size_t(e)];
    if (tm.raw[size_t(a)].container == P.el && splitRunBefore(P, a, tm)) tm = buildTextMap(P);
  }

  // The paragraph's children once the runs are cut.
  std::vector<pugi::xml_node> snapshot;
  for (pugi::xml_node c = P.el.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) snapshot.push_back(c);
  }

  // 5. The snapshot position each item starts at.
  std::vector<size_t> positions;
  for (int64_t e : starts) {
    if (e < 0 || e >= int64_t(tm.runes.size())) return base::Errorf("item start %d is outside the paragraph", e);
    const runeRef& r = tm.raw[size_t(tm.idx[size_t(e)])];
    pugi::xml_node top = topLevelOf(P.el, r);
    auto it = std::find(snapshot.begin(), snapshot.end(), top);
    if (it == snapshot.end() || top.parent() != P.el)
      return base::Errorf("item start %d maps to an element outside the paragraph", e);
    if (r.off != 0 || r.child != firstTextChild(w, r.run))
      return base::Errorf("item start %d does not fall on an element boundary", e);
    // The whole top-level element moves with its item, so it must not hold
    // text before the item's start: that text would change paragraphs.
    if (e > 0 && topLevelOf(P.el, tm.refs[size_t(e - 1)]) == top)
      return base::Errorf("item start %d does not fall on an element boundary", e);
    positions.push_back(size_t(it - snapshot.begin()));
  }
  out.leadIn = leadIn;
  out.snapshot = std::move(snapshot);
  out.positions = std::move(positions);
  return {};
}

// Steps 6 to 8: the item paragraphs made from the places, their marks and
// their styles and numbering.
base::Error buildItems(Document& d, const RedlineOptions& o, const LocatedSplit& s, const itemPlaces& placed) {
  const xml::Prefixed& w = wdoc(d).w();
  xml::Tree& tree = wdoc(d).doc();
  const ParagraphXML& P = d.BodyParagraphs()[size_t(s.ParaIndex)];
  const bool leadIn = placed.leadIn;
  const std::vector<pugi::xml_node>& snapshot = placed.snapshot;
  const std::vector<size_t>& positions = placed.positions;

  // 6. The item paragraphs, each inserted right after P, last first.
  pugi::xml_node pPr = w.child(P.el, "pPr");
  pugi::xml_node parent = P.el.parent();
  std::vector<pugi::xml_node> items(positions.size());
  for (size_t i = positions.size(); i-- > 0;) {
    pugi::xml_node np = newElement(tree, w.name("p"));
    if (pPr) {
      pugi::xml_node copy = np.append_copy(pPr);
      // Only the last paragraph of the result, which carries P's own mark,
      // keeps the section break; the break moves there below.
      if (pugi::xml_node sect = w.child(copy, "sectPr")) tree.Remove(sect);
    }
    const size_t end = i + 1 < positions.size() ? positions[i + 1] : snapshot.size();
    for (size_t k = positions[i]; k < end; ++k) {
      if (snapshot[k].parent() == P.el) np.append_move(snapshot[k]);
    }
    insertAfter(parent, P.el, np);
    items[i] = np;
  }
  if (!items.empty() && pPr) {
    if (pugi::xml_node sect = w.child(pPr, "sectPr")) {
      pugi::xml_node lastPPr = w.child(items.back(), "pPr");
      pugi::xml_node after = w.child(lastPPr, "pPrChange");
      if (after) {
        lastPPr.insert_move_before(sect, after);
      } else {
        lastPPr.append_move(sect);
      }
    }
  }

  // 7. New paragraph marks: every mark but the last one, which is P's own.
  if (!items.empty()) {
    markParagraphInserted(d, P.el, o);
    for (size_t i = 0; i + 1 < items.size(); ++i) markParagraphInserted(d, items[i], o);
  }

  // 8. Styles and numbering.
  if (s.StyleID.empty() && s.ItemStyles.empty()) return {};
  std::optional<listReference> ref;
  if (!s.List.empty()) {
    auto abstractID = ensureListAbstract(d, s.List, s.StyleID);
    if (!abstractID.ok()) return abstractID.error();
    auto numID = allocateNumInstance(d, *abstractID, {levelOverride{"0", "1"}});
    if (!numID.ok()) return numID.error();
    ref = listReference{*numID, "0"};
  }
  std::vector<ParagraphXML> targets;
  if (!leadIn) targets.push_back(P);
  for (pugi::xml_node np : items) {
    ParagraphXML q;
    q.el = np;
    q.doc = &d;
    targets.push_back(q);
  }
  if (!s.ItemStyles.empty() && s.ItemStyles.size() != targets.size())
    return base::Errorf("split names %d item styles for %d items", int64_t(s.ItemStyles.size()),
                        int64_t(targets.size()));
  for (size_t l = 0; l < targets.size(); ++l) {
    const bool perItem = !s.ItemStyles.empty();
    const std::string& style = perItem ? s.ItemStyles[l] : s.StyleID;
    const bool numbered = !perItem || s.ItemStyles[l] == s.StyleID;
    setStyle(targets[l], style, numbered ? ref : std::nullopt, false, o);
  }
  return {};
}

}  // namespace

base::Error splitParagraph(Document& d, const RedlineOptions& o, const LocatedSplit& s, bool* contentRefused) {
  xml::Tree& tree = wdoc(d).doc();
  const pugi::xml_node el = d.BodyParagraphs()[size_t(s.ParaIndex)].el;
  // What the paragraph held, for a split its content cannot take.
  const pugi::xml_node keep = keepChildren(tree, el);
  itemPlaces placed;
  if (base::Error err = placeItems(d, o, s, placed)) {
    putBack(tree, el, keep);
    if (contentRefused) *contentRefused = true;
    return err;
  }
  return buildItems(d, o, s, placed);
}

base::Error CheckSplit(Document& d, const LocatedSplit& s, RedlineOptions o) {
  if (s.ParaIndex < 0 || s.ParaIndex >= int64_t(d.BodyParagraphs().size()))
    return base::Errorf("split names paragraph %d, which this document does not have", s.ParaIndex);
  o = withDefaults(std::move(o));
  xml::Tree& tree = wdoc(d).doc();
  const pugi::xml_node el = d.BodyParagraphs()[size_t(s.ParaIndex)].el;
  const pugi::xml_node keep = keepChildren(tree, el);
  itemPlaces placed;
  base::Error err = placeItems(d, o, s, placed);
  putBack(tree, el, keep);
  return err;
}

base::Error ApplySplits(Document& d, const std::vector<LocatedSplit>& splits, RedlineOptions o,
                        std::vector<SplitRefusal>* refused) {
  o = withDefaults(std::move(o));
  std::vector<size_t> order(splits.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return splits[a].ParaIndex > splits[b].ParaIndex; });
  std::vector<SplitRefusal> left;
  for (size_t i : order) {
    const LocatedSplit& s = splits[i];
    if (s.ParaIndex < 0 || s.ParaIndex >= int64_t(d.BodyParagraphs().size()))
      return base::Errorf("split names paragraph %d, which this document does not have", s.ParaIndex);
    bool content = false;
    if (auto err = splitParagraph(d, o, s, &content)) {
      if (!content || !refused) return base::Errorf("splitting paragraph %d: %w", s.ParaIndex, err);
      left.push_back({i, std::move(err)});
    }
  }
  wdoc(d).indexParagraphs();
  if (refused) {
    std::sort(left.begin(), left.end(), [](const SplitRefusal& a, const SplitRefusal& b) { return a.Index < b.Index; });
    *refused = std::move(left);
  }
  return {};
}

base::Error DeleteParagraph(Document& d, int64_t pid, RedlineOptions o) {
  if (pid < 0 || pid >= int64_t(d.BodyParagraphs().size()))
    return base::Errorf("delete: no paragraph %d in this document", pid);
  o = withDefaults(std::move(o));
  const ParagraphXML& p = d.BodyParagraphs()[size_t(pid)];
  const textMap tm = buildTextMap(p);
  if (!tm.runes.empty()) {
    if (auto err = splice(p, o, LocatedEdit{pid, Span{0, int64_t(tm.runes.size())}, ""}))
      return base::Errorf("deleting paragraph %d: %w", pid, err);
  }
  markParagraphDeleted(d, p.el, o);
  return {};
}

}  // namespace docx

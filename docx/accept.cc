#include "docx/accept.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx/internal/document.h"
#include "docx/internal/mainnames.h"
#include "docx/internal/nodes.h"
#include "docx/internal/textmap.h"
#include "docx/xml.h"

namespace docx {

base::json::Value AcceptReport::ToJSON() const {
  base::json::Value v = base::json::Value::Object();
  v.Set("insertions", Insertions)
      .Set("deletions", Deletions)
      .Set("paragraphsMerged", ParagraphsMerged)
      .Set("formatChanges", FormatChanges);
  return v;
}

namespace {

// What acceptance does with an element, by its name under the main prefix.
enum class role {
  other,
  property,    // w:rPr, w:pPr, ...: cleaned of markers, never entered
  change,      // a property-change record
  insertion,   // w:ins, w:moveTo
  deletion,    // w:del, w:moveFrom
  rangeMark,   // move range markers
  row,         // w:tr
  cell,        // w:tc
  cellInsert,  // w:cellIns, the marker of an inserted cell
  cellMerge,   // w:cellMerge, a cell tracked as merged with the one above or as starting a merge
  rangeInsert,  // the start of a tracked insertion, or a move's arrival, of custom XML markup
  rangeDelete,  // the start of a tracked deletion, or a move's departure, of custom XML markup
};

// The role of a local name, told apart by its first letters: the walk
// asks for every node of the body, and nearly all of them are other. The
// second letter is read only when the first is not the name's NUL.
[[gnu::always_inline]] inline role roleOfLocal(const xml::Local& l) {
  const char* s = l.s;
  switch (s[0]) {
    case 'c':
      if (l == "cellIns") return role::cellInsert;
      if (l == "cellMerge") return role::cellMerge;
      if (s[1] != 'u') return role::other;
      if (l == "customXmlInsRangeStart" || l == "customXmlMoveToRangeStart") return role::rangeInsert;
      if (l == "customXmlDelRangeStart" || l == "customXmlMoveFromRangeStart") return role::rangeDelete;
      if (l == "customXmlInsRangeEnd" || l == "customXmlDelRangeEnd" || l == "customXmlMoveFromRangeEnd" ||
          l == "customXmlMoveToRangeEnd") {
        return role::rangeMark;
      }
      return role::other;
    case 'd':
      return l == "del" ? role::deletion : role::other;
    case 'i':
      return l == "ins" ? role::insertion : role::other;
    case 'm':
      if (s[1] != 'o') return role::other;
      if (l == "moveTo") return role::insertion;
      if (l == "moveFrom") return role::deletion;
      if (l == "moveFromRangeStart" || l == "moveFromRangeEnd" || l == "moveToRangeStart" || l == "moveToRangeEnd") {
        return role::rangeMark;
      }
      return role::other;
    case 'n':
      return l == "numberingChange" ? role::change : role::other;
    case 'p':
      if (s[1] != 'P') return role::other;
      if (l == "pPr") return role::property;
      return l == "pPrChange" ? role::change : role::other;
    case 'r':
      if (s[1] != 'P') return role::other;
      if (l == "rPr") return role::property;
      return l == "rPrChange" ? role::change : role::other;
    case 's':
      if (s[1] != 'e') return role::other;
      if (l == "sectPr") return role::property;
      return l == "sectPrChange" ? role::change : role::other;
    case 't':
      switch (s[1]) {
        case 'r':
          if (l == "tr") return role::row;
          if (l == "trPr") return role::property;
          return l == "trPrChange" ? role::change : role::other;
        case 'c':
          if (l == "tc") return role::cell;
          if (l == "tcPr") return role::property;
          return l == "tcPrChange" ? role::change : role::other;
        case 'b':
          if (l == "tblPr" || l == "tblPrEx") return role::property;
          return l == "tblPrChange" || l == "tblPrExChange" || l == "tblGridChange" ? role::change : role::other;
        default:
          return role::other;
      }
    default:
      return role::other;
  }
}

// The null node, made in place: the handle's own constructor is a call
// into the library.
pugi::xml_node none() { return xml::NodeOf(nullptr); }

// The reads of the walks, in place (xml::NodeReader), bound to the main
// prefix; a copy is cheap, and each walk keeps one of its own.
class reads {
 public:
  explicit reads(std::string_view prefix)
      : names_(prefix),
        // A role is read off a name split at its first colon, so a prefix
        // holding a colon never names one.
        roles_(prefix.find(':') == std::string_view::npos) {}

  const xml::NodeReader& node() const { return read_; }

  // Inlined, as roleOfLocal: the walks ask it of every node, and a call
  // there cost more than the test.
  [[gnu::always_inline]] role roleOf(pugi::xml_node n) const {
    if (!read_.isElement(n) || !roles_) return role::other;
    const xml::Local l = names_.local(read_.name(n));
    return l.null() ? role::other : roleOfLocal(l);
  }

  // `n` is the element prefix:local.
  bool is(pugi::xml_node n, std::string_view local) const {
    return read_.isElement(n) && names_.local(read_.name(n)) == local;
  }

  // The first child element prefix:local of `n`, or null.
  pugi::xml_node child(pugi::xml_node n, std::string_view local) const {
    return xml::ChildNamed(read_, names_, n, local);
  }

  pugi::xml_node firstElement(pugi::xml_node n) const {
    for (pugi::xml_node c = read_.firstChild(n); !xml::Null(c); c = read_.nextSibling(c)) {
      if (read_.isElement(c)) return c;
    }
    return none();
  }

  pugi::xml_node nextElement(pugi::xml_node n) const {
    for (pugi::xml_node s = read_.nextSibling(n); !xml::Null(s); s = read_.nextSibling(s)) {
      if (read_.isElement(s)) return s;
    }
    return none();
  }

  pugi::xml_node next(pugi::xml_node n, pugi::xml_node scope, bool enter = true) const {
    return read_.next(n, scope, enter);
  }

 private:
  xml::NodeReader read_;
  xml::MainNames names_;
  bool roles_;  // names under the main prefix can have a role
};

// One paragraph joined to the one after it: `marker`, a comment node
// placed in `into` right after the content that came from `from`, tells
// where that content ends until the text of the merged paragraph is read.
struct join {
  pugi::xml_node from, into, marker;
};

// Accepts the tracked changes below `scope` (the body of the main
// document part, or the root of a header, footer, notes or comments part).
class accepter {
 public:
  // `beforeJoin`, when given, is told of each join before it is made (the
  // paragraph joined, the one it joins), and the joins are marked.
  accepter(xml::Tree& tree, const xml::Prefixed& w, pugi::xml_node scope,
           std::function<void(pugi::xml_node, pugi::xml_node)> beforeJoin = nullptr)
      : tree_(tree), w_(w), r_(w_.prefix()), body_(scope), beforeJoin_(std::move(beforeJoin)) {}

  AcceptReport Run() {
    if (xml::Null(body_)) return report_;
    mergeDeletedParagraphMarks();
    acceptTree();
    dropRepeatedMarks();
    return report_;
  }

  // The joins made, in the order made (with beforeJoin).
  const std::vector<join>& joins() const { return joins_; }

  // Takes the markers of the joins out of the tree for good: no handle to
  // them is kept, and the holder of removed nodes keeps what the document
  // lost.
  void dropMarkers() {
    for (const join& j : joins_) j.marker.parent().remove_child(j.marker);
  }

 private:
  // The tree is read through r_ (or a loop's copy of it) and changed only
  // through pugixml and tree_.

  pugi::xml_node child(pugi::xml_node n, std::string_view local) const { return r_.child(n, local); }
  pugi::xml_node firstElement(pugi::xml_node n) const { return r_.firstElement(n); }
  pugi::xml_node nextElement(pugi::xml_node n) const { return r_.nextElement(n); }
  bool is(pugi::xml_node n, std::string_view local) const { return r_.is(n, local); }

  // The w:rPr of a paragraph's mark: the first w:rPr of its first w:pPr.
  pugi::xml_node markProps(pugi::xml_node p) const { return child(child(p, "pPr"), "rPr"); }

  bool paragraphMarkDeleted(pugi::xml_node p) const {
    pugi::xml_node rpr = markProps(p);
    return !xml::Null(child(rpr, "del")) || !xml::Null(child(rpr, "moveFrom"));
  }

  void clearParagraphMarkRevision(pugi::xml_node p) {
    pugi::xml_node ppr = child(p, "pPr");
    pugi::xml_node rpr = child(ppr, "rPr");
    for (std::string_view local : {"del", "moveFrom", "ins", "moveTo"}) tree_.Remove(child(rpr, local));
    if (xml::Null(firstElement(rpr))) tree_.Remove(rpr);
  }

  // Moves every token of `from` but its w:pPr elements to the front of
  // `into`'s content (after its first w:pPr), in order, then removes
  // `from`, which holds only its properties by then. With beforeJoin, a
  // marker follows the moved content.
  void mergeParagraphInto(pugi::xml_node from, pugi::xml_node into) {
    if (beforeJoin_) beforeJoin_(from, into);
    pugi::xml_node after = child(into, "pPr");
    for (pugi::xml_node c = r_.node().firstChild(from); !xml::Null(c);) {
      pugi::xml_node next = r_.node().nextSibling(c);
      if (!is(c, "pPr")) {
        after = !xml::Null(after) ? into.insert_move_after(c, after) : into.prepend_move(c);
      }
      c = next;
    }
    if (beforeJoin_) {
      pugi::xml_node marker = !xml::Null(after) ? into.insert_child_after(pugi::node_comment, after)
                                                : into.prepend_child(pugi::node_comment);
      joins_.push_back({from, into, marker});
    }
    tree_.Remove(from);
  }

  // Joins, among the children of `parent`, each paragraph whose mark is
  // deleted to the paragraph right after it. Runs of such paragraphs end
  // as the last one of the run holding everybody's content in order.
  void mergeChildren(pugi::xml_node parent) {
    for (pugi::xml_node c = firstElement(parent); !xml::Null(c);) {
      pugi::xml_node next = nextElement(c);
      if (is(c, "p") && paragraphMarkDeleted(c)) {
        clearParagraphMarkRevision(c);
        // The paragraph after it, past the marks that take no room between
        // the two (a moved paragraph's range end, a bookmark's end), which
        // go along with the content so that they keep their place after
        // it.
        std::vector<pugi::xml_node> between;
        pugi::xml_node target = next;
        while (!xml::Null(target) && zeroWidthMark(target)) {
          between.push_back(target);
          target = nextElement(target);
        }
        if (is(target, "p")) {
          for (pugi::xml_node m : between) c.append_move(m);
          next = target;
          mergeParagraphInto(c, next);
          ++report_.ParagraphsMerged;
        } else {
          // Nothing to join to (the last paragraph of a cell or text box,
          // or one before a table): the content stays, the mark is simply
          // no longer deleted. Counted, so that a document whose only
          // change was such a mark is not reported as unchanged.
          ++report_.Deletions;
        }
      }
      c = next;
    }
  }

  // Joins the paragraphs among the children of every element of the body,
  // the elements taken in post-order (the innermost paragraphs, in text
  // boxes and cells, are joined before the ones that hold them). Joining
  // changes only the element's children, so the walk can go on from it.
  // The walk goes down in pre-order, and an element's turn comes as the
  // walk climbs out of it; only an element with a paragraph among its
  // children has any to join, and the walk keeps those it is inside
  // (`holders`, innermost last) rather than look at every element's
  // children again.
  void mergeDeletedParagraphMarks() {
    const reads r = r_;
    std::vector<pugi::xml_node> holders;
    pugi::xml_node n = r.node().firstChild(body_);
    while (!xml::Null(n)) {
      pugi::xml_node first = none();
      if (r.node().isElement(n)) {
        first = r.node().firstChild(n);
        if (r.is(n, "p")) {
          const pugi::xml_node parent = r.node().parent(n);
          if (holders.empty() || !xml::Same(holders.back(), parent)) holders.push_back(parent);
        }
      }
      if (!xml::Null(first)) {
        n = first;
        continue;
      }
      for (;;) {
        if (pugi::xml_node s = r.node().nextSibling(n); !xml::Null(s)) {
          n = s;
          break;
        }
        n = r.node().parent(n);
        if (xml::Null(n) || xml::Same(n, body_)) {
          n = none();
          break;
        }
        if (!holders.empty() && xml::Same(holders.back(), n)) {
          holders.pop_back();
          mergeChildren(n);
        }
      }
    }
    if (!holders.empty()) mergeChildren(body_);
  }

  // Whether `n` is a mark that may stand among blocks or among runs and
  // takes no room: where a range (a bookmark, a comment, a move, a
  // permission, custom XML markup) starts or ends, or a proofing mark.
  bool zeroWidthMark(pugi::xml_node n) const {
    if (!r_.node().isElement(n)) return false;
    const std::string_view l = xml::LocalName(n);
    if (!w_.is(n, l)) return false;
    return l == "bookmarkStart" || l == "bookmarkEnd" || l == "commentRangeStart" || l == "commentRangeEnd" ||
           l == "moveFromRangeStart" || l == "moveFromRangeEnd" || l == "moveToRangeStart" ||
           l == "moveToRangeEnd" || l == "permStart" || l == "permEnd" || l == "proofErr" ||
           (l.starts_with("customXml") && (l.ends_with("RangeStart") || l.ends_with("RangeEnd")));
  }

  // Whether `n` marks where a bookmark or a comment's range starts or ends.
  bool rangeMark(pugi::xml_node n) const {
    return is(n, "bookmarkStart") || is(n, "bookmarkEnd") || is(n, "commentRangeStart") || is(n, "commentRangeEnd");
  }

  bool bookmarkMark(pugi::xml_node n) const { return is(n, "bookmarkStart") || is(n, "bookmarkEnd"); }

  // Whether `n` is a comment's reference mark, which stands in a run.
  bool reference(pugi::xml_node n) const { return is(n, "commentReference"); }

  // Whether a run may stand where `n` stands: inside a paragraph, rather
  // than among the rows of a table or the blocks of the body, a cell or a
  // text box.
  bool amongRuns(pugi::xml_node n) const {
    for (pugi::xml_node a = r_.node().parent(n); !xml::Null(a) && !xml::Same(a, body_); a = r_.node().parent(a)) {
      if (is(a, "p")) return true;
      if (is(a, "tbl") || is(a, "tr") || is(a, "tc") || is(a, "txbxContent")) return false;
    }
    return false;
  }

  // The nearest paragraph after `n` in document order, outside it, or else
  // the nearest before it; null when the body has no other.
  pugi::xml_node paragraphBeside(pugi::xml_node n, bool& after) const {
    after = true;
    for (pugi::xml_node c = r_.next(n, body_, false); !xml::Null(c); c = r_.next(c, body_)) {
      if (is(c, "p")) return c;
    }
    after = false;
    // Backwards: the last of a previous sibling's descendants, else the
    // parent. A paragraph holding `n` would have taken its runs.
    for (pugi::xml_node c = n; !xml::Null(c) && !xml::Same(c, body_);) {
      if (pugi::xml_node prev = c.previous_sibling(); prev) {
        c = prev;
        while (c.last_child()) c = c.last_child();
      } else {
        c = c.parent();
      }
      if (is(c, "p")) return c;
    }
    return none();
  }

  // A run of its own for the comment reference `m`, which is moved into
  // it, with the character style of the run that held it.
  pugi::xml_node referenceRun(pugi::xml_node m) {
    pugi::xml_node run = tree_.NewRemoved(w_.name("r").c_str());
    if (pugi::xml_node style = child(child(r_.node().parent(m), "rPr"), "rStyle"); !xml::Null(style)) {
      run.append_child(w_.name("rPr").c_str()).append_copy(style);
    }
    run.append_move(m);
    return run;
  }

  // Moves the bookmark and comment range marks inside `n` to just before
  // it, in order, before `n` goes with its content: the content is
  // deleted, not the bookmark or comment whose other end may lie outside
  // it (a cross-reference points at the bookmark), so each mark stays
  // where the content was. A comment's reference goes with its range, in a
  // run of its own, so that the comment stays whole. Where runs cannot
  // stand (between rows, among blocks) a comment's marks and reference go
  // to the front of the next paragraph, or to the end of the one before:
  // readers look for a comment inside a paragraph.
  void rescueMarks(pugi::xml_node n) {
    const reads r = r_;
    found_.clear();
    bool comments = false;  // a comment's range mark or reference is among them
    for (pugi::xml_node c = r.next(n, n); !xml::Null(c);) {
      if (reference(c) || rangeMark(c)) {
        comments |= !bookmarkMark(c);
        found_.push_back(c);
        c = r.next(c, n, false);
      } else {
        c = r.next(c, n);
      }
    }
    if (found_.empty()) return;
    pugi::xml_node parent = r.node().parent(n);
    const bool block = comments && !amongRuns(n);
    bool after = true;
    pugi::xml_node beside = block ? paragraphBeside(n, after) : none();
    pugi::xml_node last = none();  // the last node placed at the front of `beside`
    auto placeBeside = [&](pugi::xml_node m) {
      if (!after) return beside.append_move(m);
      if (!xml::Null(last)) return last = beside.insert_move_after(m, last);
      if (pugi::xml_node pPr = child(beside, "pPr"); !xml::Null(pPr)) return last = beside.insert_move_after(m, pPr);
      return last = beside.prepend_move(m);
    };
    for (pugi::xml_node m : found_) {
      const bool ref = reference(m);
      if (bookmarkMark(m) || !block) {
        if (ref) {
          parent.insert_move_before(referenceRun(m), n);
        } else {
          parent.insert_move_before(m, n);
        }
      } else if (!xml::Null(beside)) {
        placeBeside(ref ? referenceRun(m) : m);
      } else if (!ref) {
        parent.insert_move_before(m, n);
      } else {
        continue;  // no paragraph to hold it: it goes with the content
      }
      rescued_.push_back(m);
    }
  }

  // A rescued mark whose twin (the same kind and w:id) stands elsewhere in
  // the body, as when a moved passage left its bookmark at both ends, is
  // dropped: two starts of one bookmark are no bookmark, and a comment
  // keeps one reference.
  void dropRepeatedMarks() {
    if (rescued_.empty()) return;
    const reads r = r_;
    std::set<pugi::xml_node> rescued(rescued_.begin(), rescued_.end());
    std::set<std::pair<std::string, std::string>> kept;  // local name and id of the marks not rescued
    for (pugi::xml_node n = r.next(body_, body_); !xml::Null(n); n = r.next(n, body_)) {
      if ((rangeMark(n) || reference(n)) && !rescued.count(n)) {
        kept.insert({std::string(xml::LocalName(n)), std::string(w_.attr(n, "id"))});
      }
    }
    for (pugi::xml_node m : rescued_) {
      // A mark rescued twice (from a row, then from its emptied table) is
      // judged once.
      if (!rescued.erase(m)) continue;
      if (kept.insert({std::string(xml::LocalName(m)), std::string(w_.attr(m, "id"))}).second) continue;
      // A reference goes with the run made for it.
      tree_.Remove(reference(m) ? r.node().parent(m) : m);
    }
  }

  // Takes `n` out of the tree, its content in its place.
  void unwrap(pugi::xml_node n) {
    pugi::xml_node parent = r_.node().parent(n);
    for (pugi::xml_node c = r_.node().firstChild(n); !xml::Null(c); c = r_.node().firstChild(n)) {
      parent.insert_move_before(c, n);
    }
    tree_.Remove(n);
  }

  bool rowDeleted(pugi::xml_node tr) const { return !xml::Null(child(child(tr, "trPr"), "del")); }

  bool cellDeleted(pugi::xml_node tc) const { return !xml::Null(child(child(tc, "tcPr"), "cellDel")); }

  // Settles a cell tracked as merged vertically (`m`, a w:cellMerge in
  // its w:tcPr): the cell's vertical merge reads as the record says it
  // now is, "rest" starting a merge and "cont" continuing the one above.
  void acceptCellMerge(pugi::xml_node m) {
    pugi::xml_node tcPr = r_.node().parent(m);
    const std::string_view now = w_.attr(m, "vMerge");
    if (now == "rest" || now == "cont") {
      pugi::xml_node v = child(tcPr, "vMerge");
      if (xml::Null(v)) {
        // Its place among the cell's properties: after the width, span
        // and horizontal merge, before everything else.
        pugi::xml_node before = none();
        for (pugi::xml_node c = firstElement(tcPr); !xml::Null(c) && xml::Null(before); c = nextElement(c)) {
          const std::string_view l = xml::LocalName(c);
          if (l != "cnfStyle" && l != "tcW" && l != "gridSpan" && l != "hMerge") before = c;
        }
        v = !xml::Null(before) ? tcPr.insert_child_before(w_.name("vMerge").c_str(), before)
                               : tcPr.append_child(w_.name("vMerge").c_str());
      }
      const std::string val = w_.name("val");
      v.remove_attribute(val.c_str());
      if (now == "rest") v.append_attribute(val.c_str()) = "restart";
    }
    tree_.Remove(m);
  }

  // The table a row belongs to (rows may sit in content controls or custom
  // XML inside it), or null.
  pugi::xml_node tableOf(pugi::xml_node tr) const {
    for (pugi::xml_node a = r_.node().parent(tr); !xml::Null(a) && !xml::Same(a, body_); a = r_.node().parent(a)) {
      if (is(a, "tbl")) return a;
    }
    return none();
  }

  void acceptTree() {
    const reads r = r_;
    std::vector<pugi::xml_node> shrunk;  // tables that lost a row
    pugi::xml_node n = r.node().firstChild(body_);
    while (!xml::Null(n)) {
      // The node after n's subtree is taken before n changes (only n's own
      // subtree moves), and only where n is passed over: from a deep chain
      // the climb to it would cost the depth at every level.
      auto past = [&] { return r.next(n, body_, false); };
      switch (r.roleOf(n)) {
        case role::property:
          stripPropertyMarkers(n);
          n = past();
          break;
        case role::row:
          if (rowDeleted(n)) {
            if (pugi::xml_node t = tableOf(n); !xml::Null(t)) shrunk.push_back(t);
            rescueMarks(n);
            pugi::xml_node after = past();
            tree_.Remove(n);
            ++report_.Deletions;
            n = after;
          } else {
            n = r.next(n, body_);
          }
          break;
        case role::cell:
          if (cellDeleted(n)) {
            // The cells after it move up into its place, as Word shows
            // the row once the deletion is accepted.
            pugi::xml_node row = r.node().parent(n);
            while (!xml::Null(row) && !is(row, "tr")) row = r.node().parent(row);
            rescueMarks(n);
            pugi::xml_node after = past();
            tree_.Remove(n);
            ++report_.Deletions;
            if (!xml::Null(row)) emptied_.push_back(row);
            n = after;
          } else {
            n = r.next(n, body_);
          }
          break;
        case role::change: {
          // A change record outside a property element (a table grid's):
          // the grid stands as it now reads.
          pugi::xml_node after = past();
          tree_.Remove(n);
          ++report_.FormatChanges;
          n = after;
          break;
        }
        case role::rangeInsert:
        case role::rangeDelete: {
          // The markup keeps its current state; only the record goes.
          pugi::xml_node after = past();
          if (r.roleOf(n) == role::rangeInsert) {
            ++report_.Insertions;
          } else {
            ++report_.Deletions;
          }
          tree_.Remove(n);
          n = after;
          break;
        }
        case role::insertion: {
          // Unwrapped first, its content then accepted where it now
          // stands: the same as accepting it inside and unwrapping after.
          pugi::xml_node first = r.node().firstChild(n);
          pugi::xml_node after = !xml::Null(first) ? first : past();
          unwrap(n);
          ++report_.Insertions;
          n = after;
          break;
        }
        case role::deletion: {
          rescueMarks(n);
          pugi::xml_node after = past();
          ++report_.Deletions;
          tree_.Remove(n);
          n = after;
          break;
        }
        case role::rangeMark: {
          pugi::xml_node after = past();
          tree_.Remove(n);
          n = after;
          break;
        }
        default:
          n = r.next(n, body_);
          break;
      }
    }
    // A row whose every cell was deleted goes as a deleted row does.
    for (pugi::xml_node row : emptied_) {
      if (xml::Null(row.parent()) || !xml::Null(child(row, "tc"))) continue;
      bool hasCell = false;
      for (pugi::xml_node d = r.next(row, row); !xml::Null(d) && !hasCell; d = r.next(d, row)) hasCell = is(d, "tc");
      if (hasCell) continue;
      if (pugi::xml_node t = tableOf(row); !xml::Null(t)) shrunk.push_back(t);
      rescueMarks(row);
      tree_.Remove(row);
    }
    emptied_.clear();
    removeEmptiedTables(shrunk);
  }

  // A table whose every row was deleted is removed as well: a table
  // without rows is not readable, and nothing of it is left to keep but
  // its properties and grid.
  void removeEmptiedTables(const std::vector<pugi::xml_node>& tables) {
    std::set<pugi::xml_node> seen;
    for (pugi::xml_node t : tables) {
      if (!seen.insert(t).second) continue;
      bool hasRow = false;
      for (pugi::xml_node d = r_.next(t, t); !xml::Null(d) && !hasRow; d = r_.next(d, t)) hasRow = is(d, "tr");
      if (hasRow) continue;
      rescueMarks(t);
      tree_.Remove(t);
    }
  }

  // Removes the markers and change records inside a property element,
  // and then every w:rPr inside it that is left without child elements.
  void stripPropertyMarkers(pugi::xml_node prop) {
    const reads r = r_;
    rprs_.clear();  // in document order
    pugi::xml_node n = r.next(prop, prop);
    while (!xml::Null(n)) {
      const role k = r.roleOf(n);
      if (k == role::cellMerge) {
        pugi::xml_node after = r.next(n, prop, false);
        acceptCellMerge(n);
        ++report_.FormatChanges;
        n = after;
        continue;
      }
      if (k == role::change || k == role::insertion || k == role::cellInsert || k == role::deletion) {
        if (k == role::change) {
          ++report_.FormatChanges;
        } else if (k == role::deletion) {
          ++report_.Deletions;
        } else {
          ++report_.Insertions;
        }
        pugi::xml_node after = r.next(n, prop, false);
        tree_.Remove(n);
        n = after;
        continue;
      }
      if (r.is(n, "rPr")) rprs_.push_back(n);
      n = r.next(n, prop);
    }
    // Innermost first, so an rPr emptied by removing an inner one goes too.
    for (auto it = rprs_.rbegin(); it != rprs_.rend(); ++it) {
      if (xml::Null(r.firstElement(*it))) tree_.Remove(*it);
    }
  }

  xml::Tree& tree_;
  const xml::Prefixed& w_;
  const reads r_;
  pugi::xml_node body_;
  std::function<void(pugi::xml_node, pugi::xml_node)> beforeJoin_;
  std::vector<join> joins_;
  AcceptReport report_;
  std::vector<pugi::xml_node> rprs_;  // stripPropertyMarkers' list, its room kept from one call to the next
  std::vector<pugi::xml_node> found_;    // rescueMarks' list, likewise
  std::vector<pugi::xml_node> rescued_;  // every mark rescueMarks moved, in the order moved
  std::vector<pugi::xml_node> emptied_;  // rows that lost a deleted cell, in acceptTree
};

// The parts besides the main one whose text can carry tracked changes,
// as the main part's relationships name them, in that order: headers,
// footers, footnotes, endnotes and comments. Error: the relationships
// part cannot be read.
base::Result<std::vector<std::string>> storyParts(wordDocument& d) {
  std::vector<std::string> out;
  const std::string rels = d.mainRelsName();
  const std::string* bytes = d.partData(rels);
  if (bytes == nullptr) {
    auto tree = d.editPart(rels);  // the reason, when the part is there but unreadable
    if (!tree.ok()) return tree.error();
    return out;
  }
  auto tree = xml::Parse(*bytes);
  if (!tree.ok()) return base::Errorf("parsing %s: %w", rels, tree.error());
  const std::string& main = d.mainPartName();
  const std::string folder = main.find('/') == std::string::npos ? "" : main.substr(0, main.rfind('/') + 1);
  for (pugi::xml_node c = tree->Root().first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || xml::LocalName(c) != "Relationship") continue;
    if (xml::AnyAttr(c, "TargetMode") == "External") continue;
    const std::string_view type = xml::AnyAttr(c, "Type");
    const std::string_view kind = type.substr(type.rfind('/') + 1);
    if (kind != "header" && kind != "footer" && kind != "footnotes" && kind != "endnotes" && kind != "comments") {
      continue;
    }
    const std::string_view target = xml::AnyAttr(c, "Target");
    std::string name = cleanName(!target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                                     : folder + std::string(target));
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

// The parts that define what the text refers to and can carry tracked
// changes of their own (a list level's or a style's formatting change),
// as the package holds them: the numbering, the style sheet and the
// settings.
std::vector<std::string> definitionParts(wordDocument& d) {
  std::vector<std::string> out;
  for (std::string_view usual : {"word/numbering.xml", "word/styles.xml", "word/settings.xml"}) {
    const std::string name = d.partName(usual);
    if (d.partData(name) != nullptr || d.parsedPart(name) != nullptr) out.push_back(name);
  }
  return out;
}

// Whether stored part bytes may hold a tracked change: a revision element
// or a property-change record under some prefix. A part without one is
// left as stored rather than parsed and written again.
bool mayHoldRevisions(std::string_view bytes) {
  for (std::string_view needle : {":ins", ":del", ":move", "Change", ":cell", "RangeStart"}) {
    if (bytes.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

// The index of the part within one code point view of the merged
// paragraph `el`, for each code point: the number of join markers among
// `el`'s children before the child that holds the code point.
std::vector<int64_t> partOfEachRune(const textMap& m, pugi::xml_node el, const std::vector<pugi::xml_node>& markers) {
  std::unordered_map<pugi::xml_node_struct*, int64_t> before;  // top-level child -> markers before it
  int64_t seen = 0;
  for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
    if (std::find(markers.begin(), markers.end(), c) != markers.end()) {
      ++seen;
      continue;
    }
    before[c.internal_object()] = seen;
  }
  std::vector<int64_t> out(m.refs.size(), 0);
  int64_t last = 0;
  for (size_t i = 0; i < m.refs.size(); ++i) {
    pugi::xml_node n = m.refs[i].run;
    while (n && n.parent() && n.parent() != el) n = n.parent();
    auto it = n ? before.find(n.internal_object()) : before.end();
    // A code point no node of the paragraph's own holds stays with the
    // part before it.
    last = it != before.end() ? std::max(last, it->second) : last;
    out[i] = last;
  }
  return out;
}

// Where each paragraph of the body before acceptance stands after it.
// `old` are the paragraph elements in the old pid order, `texts` the old
// text views of the paragraphs that took part in a join (empty for the
// others), `joins` the joins made.
std::vector<PidPlace> placeParagraphs(const std::vector<pugi::xml_node>& old, std::vector<std::string>& texts,
                                      const std::vector<join>& joins, const std::vector<ParagraphXML>& now) {
  std::vector<PidPlace> out(old.size());
  std::unordered_map<pugi::xml_node_struct*, pugi::xml_node> intoOf;
  for (const join& j : joins) intoOf[j.from.internal_object()] = j.into;
  // The paragraph that finally holds what was joined into `n`.
  auto finalOf = [&](pugi::xml_node n) {
    for (auto it = intoOf.find(n.internal_object()); it != intoOf.end(); it = intoOf.find(n.internal_object())) {
      n = it->second;
    }
    return n;
  };
  // The accepted paragraphs are old ones that stayed (acceptance only
  // removes paragraphs), though not always in the old order: a text box
  // moves with the content of a joined paragraph.
  if (joins.empty()) {
    // Nothing moved: the paragraphs that stayed keep their order.
    size_t k = 0;
    for (size_t i = 0; i < old.size(); ++i) {
      if (k < now.size() && now[k].el == old[i]) out[i].Pid = static_cast<int64_t>(k++);
    }
    return out;
  }
  std::unordered_map<pugi::xml_node_struct*, int64_t> pidOf;
  pidOf.reserve(now.size());
  for (const ParagraphXML& p : now) pidOf[p.el.internal_object()] = p.Index;
  auto pidOfNode = [&](pugi::xml_node n) -> int64_t {
    auto it = pidOf.find(n.internal_object());
    return it != pidOf.end() ? it->second : -1;
  };
  std::unordered_map<pugi::xml_node_struct*, std::vector<pugi::xml_node>> markersOf;
  for (const join& j : joins) markersOf[finalOf(j.into).internal_object()].push_back(j.marker);
  for (size_t i = 0; i < old.size(); ++i) {
    if (intoOf.count(old[i].internal_object())) {
      out[i].Own = false;
      out[i].Pid = pidOfNode(finalOf(old[i]));
    } else {
      out[i].Pid = pidOfNode(old[i]);
    }
  }
  // The parts of each merged paragraph, in order: the joined paragraphs,
  // each ending at its marker, then the paragraph's own content.
  std::unordered_map<pugi::xml_node_struct*, std::vector<size_t>> partsOf;  // merged paragraph -> old pids
  for (size_t i = 0; i < old.size(); ++i) {
    if (out[i].Pid < 0) continue;
    const pugi::xml_node f = out[i].Own ? old[i] : finalOf(old[i]);
    if (markersOf.count(f.internal_object())) partsOf[f.internal_object()].push_back(i);
  }
  for (auto& [el, pids] : partsOf) {
    const ParagraphXML& p = now[static_cast<size_t>(pidOf.at(el))];
    const std::vector<pugi::xml_node>& markers = markersOf[el];
    const textMap m = buildTextMap(p);
    const std::vector<int64_t> part = partOfEachRune(m, p.el, markers);
    // The paragraphs joined into it stand in pid order, as their content
    // does: each part k is the k-th of `pids`.
    for (size_t n = 0; n < pids.size(); ++n) {
      PidPlace& place = out[pids[n]];
      place.Joined = true;
      place.Text = std::move(texts[pids[n]]);
      auto first = std::lower_bound(part.begin(), part.end(), static_cast<int64_t>(n));
      auto last = std::upper_bound(part.begin(), part.end(), static_cast<int64_t>(n));
      int64_t s = first - part.begin(), e = last - part.begin();
      while (s < e && m.runes[static_cast<size_t>(s)] == U' ') ++s;
      while (e > s && m.runes[static_cast<size_t>(e - 1)] == U' ') --e;
      place.Within = {s, e};
    }
  }
  return out;
}

void add(AcceptReport& total, const AcceptReport& part, const std::string& name, bool main = false) {
  if (part.Empty()) return;
  total.Insertions += part.Insertions;
  total.Deletions += part.Deletions;
  total.ParagraphsMerged += part.ParagraphsMerged;
  total.FormatChanges += part.FormatChanges;
  total.Parts.push_back({name, main, part.Insertions, part.Deletions, part.ParagraphsMerged, part.FormatChanges});
}

}  // namespace

namespace {

// What the tracked changes of the part `root` belongs to leave pending:
// whether any insertion, deletion, move or cell change, and whether one
// of them changes the part's structure.
// With `formats`, a property-change record counts too: in a part that
// holds no text of the document's, such a record is the change.
void pendingIn(pugi::xml_node root, bool& any, bool& structural, bool formats = false) {
  const xml::Prefixed w(xml::MainPrefix(root));
  for (pugi::xml_node n = root; n; n = xml::Next(n, root)) {
    if (n.type() != pugi::node_element) continue;
    const std::string_view l = xml::LocalName(n);
    if (!w.is(n, l)) continue;
    const bool mark = l == "ins" || l == "del" || l == "moveFrom" || l == "moveTo";
    if (formats && !mark && (l.ends_with("PrChange") || l == "numberingChange" || l == "tblGridChange")) {
      any = true;
      continue;
    }
    if (!mark && l != "cellIns" && l != "cellDel" && l != "cellMerge") continue;
    any = true;
    const pugi::xml_node parent = n.parent();
    const bool paragraphMark = mark && l != "moveFrom" && l != "moveTo" && w.is(parent, "rPr") &&
                               w.is(parent.parent(), "pPr") && w.is(parent.parent().parent(), "p");
    if (paragraphMark || (w.is(parent, "trPr") && mark) || l == "cellIns" || l == "cellDel") {
      structural = true;
      return;
    }
  }
}

}  // namespace

base::Result<PendingRevisions> FindPendingRevisions(Document& doc) {
  wordDocument& d = wdoc(doc);
  PendingRevisions out;
  out.Body = doc.HasRevisions();
  out.Structural = out.Body && doc.HasStructuralRevisions();
  auto names = storyParts(d);
  if (!names.ok()) return names.error();
  const size_t stories = names->size();
  for (std::string& name : definitionParts(d)) names->push_back(std::move(name));
  for (size_t i = 0; i < names->size(); ++i) {
    const std::string& name = (*names)[i];
    const bool formats = i >= stories;
    bool any = false, structural = false;
    if (xml::Tree* live = d.parsedPart(name)) {
      pendingIn(live->Root(), any, structural, formats);
    } else {
      const std::string* bytes = d.partData(name);
      if (bytes == nullptr) {
        if (base::Error err = doc.ReadFault()) return err;
        continue;
      }
      if (!mayHoldRevisions(*bytes)) continue;
      auto tree = xml::Parse(*bytes);
      if (!tree.ok()) return base::Errorf("parsing %s: %w", name, tree.error());
      if (!tree->Root()) return base::Errorf("%s has no root element", name);
      pendingIn(tree->Root(), any, structural, formats);
    }
    if (any) out.Parts.push_back(name);
    out.Structural = out.Structural || structural;
  }
  return out;
}

base::Result<AcceptReport> AcceptRevisions(Document& doc) {
  wordDocument& d = wdoc(doc);
  // Every other part is read before anything changes, so that a part that
  // cannot be read fails the acceptance as a whole.
  auto names = storyParts(d);
  if (!names.ok()) return names.error();
  for (std::string& name : definitionParts(d)) names->push_back(std::move(name));
  std::vector<std::pair<std::string, xml::Tree*>> others;
  for (const std::string& name : *names) {
    const std::string* bytes = d.partData(name);
    if (bytes != nullptr && !mayHoldRevisions(*bytes)) continue;
    auto tree = d.editPart(name);
    if (!tree.ok()) return tree.error();
    if (*tree != nullptr) others.emplace_back(name, *tree);
  }

  // The old pids, and the old texts of the paragraphs a join touches,
  // read as each join is about to be made: the paragraph joined, and the
  // one it joins (which may have received others before).
  const std::vector<ParagraphXML>& before = doc.BodyParagraphs();
  std::vector<pugi::xml_node> old;
  old.reserve(before.size());
  for (const ParagraphXML& p : before) old.push_back(p.el);
  std::vector<std::string> texts(before.size());
  std::vector<bool> read(before.size(), false);
  std::unordered_map<pugi::xml_node_struct*, size_t> oldPid;  // made at the first join
  auto readOld = [&](pugi::xml_node p) {
    if (oldPid.empty()) {
      oldPid.reserve(before.size());
      for (size_t i = 0; i < before.size(); ++i) oldPid[before[i].el.internal_object()] = i;
    }
    auto it = oldPid.find(p.internal_object());
    if (it == oldPid.end() || read[it->second]) return;
    read[it->second] = true;
    texts[it->second] = before[it->second].Text();
  };
  accepter main(d.doc(), d.w(), d.body(), [&](pugi::xml_node from, pugi::xml_node into) {
    readOld(from);
    readOld(into);
  });

  AcceptReport report;
  add(report, main.Run(), d.mainPartName(), true);
  d.indexParagraphs();
  report.Pids = placeParagraphs(old, texts, main.joins(), doc.BodyParagraphs());
  main.dropMarkers();

  for (auto& [name, tree] : others) {
    const xml::Prefixed w(xml::MainPrefix(tree->Root()));
    add(report, accepter(*tree, w, tree->Root()).Run(), name);
  }
  return report;
}

}  // namespace docx

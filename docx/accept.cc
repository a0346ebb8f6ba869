#include "docx/accept.h"

#include <set>
#include <string_view>
#include <vector>

#include "docx/internal/document.h"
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
  cellInsert,  // w:cellIns, the marker of an inserted cell
};

role roleOf(pugi::xml_node n, const xml::Prefixed& w) {
  if (n.type() != pugi::node_element) return role::other;
  xml::QName q = xml::SplitName(n.name());
  if (q.prefix != w.prefix()) return role::other;
  const std::string_view l = q.local;
  if (l == "rPr" || l == "pPr" || l == "sectPr" || l == "trPr" || l == "tcPr" || l == "tblPr") return role::property;
  if (l == "rPrChange" || l == "pPrChange" || l == "sectPrChange" || l == "tblPrChange" || l == "trPrChange" ||
      l == "tcPrChange" || l == "numberingChange") {
    return role::change;
  }
  if (l == "ins" || l == "moveTo") return role::insertion;
  if (l == "del" || l == "moveFrom") return role::deletion;
  if (l == "moveFromRangeStart" || l == "moveFromRangeEnd" || l == "moveToRangeStart" || l == "moveToRangeEnd") {
    return role::rangeMark;
  }
  if (l == "tr") return role::row;
  if (l == "cellIns") return role::cellInsert;
  return role::other;
}

pugi::xml_node firstElement(pugi::xml_node n) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return c;
  }
  return {};
}

pugi::xml_node nextElement(pugi::xml_node n) {
  for (pugi::xml_node s = n.next_sibling(); s; s = s.next_sibling()) {
    if (s.type() == pugi::node_element) return s;
  }
  return {};
}

class accepter {
 public:
  explicit accepter(Document& doc) : tree_(wdoc(doc).doc()), w_(wdoc(doc).w()), body_(wdoc(doc).body()) {}

  AcceptReport Run() {
    if (!body_) return report_;
    mergeDeletedParagraphMarks();
    acceptTree();
    return report_;
  }

 private:
  // The w:rPr of a paragraph's mark: the first w:rPr of its first w:pPr.
  pugi::xml_node markProps(pugi::xml_node p) const { return w_.child(w_.child(p, "pPr"), "rPr"); }

  bool paragraphMarkDeleted(pugi::xml_node p) const {
    pugi::xml_node rpr = markProps(p);
    return w_.child(rpr, "del") || w_.child(rpr, "moveFrom");
  }

  void clearParagraphMarkRevision(pugi::xml_node p) {
    pugi::xml_node ppr = w_.child(p, "pPr");
    pugi::xml_node rpr = w_.child(ppr, "rPr");
    for (std::string_view local : {"del", "moveFrom", "ins", "moveTo"}) tree_.Remove(w_.child(rpr, local));
    if (!firstElement(rpr)) tree_.Remove(rpr);
  }

  // Moves every token of `from` but its w:pPr elements to the front of
  // `into`'s content (after its first w:pPr), in order, then removes
  // `from`, which holds only its properties by then.
  void mergeParagraphInto(pugi::xml_node from, pugi::xml_node into) {
    pugi::xml_node after = w_.child(into, "pPr");
    for (pugi::xml_node c = from.first_child(); c;) {
      pugi::xml_node next = c.next_sibling();
      if (!w_.is(c, "pPr")) {
        after = after ? into.insert_move_after(c, after) : into.prepend_move(c);
      }
      c = next;
    }
    tree_.Remove(from);
  }

  // Joins, among the children of `parent`, each paragraph whose mark is
  // deleted to the paragraph right after it. Runs of such paragraphs end
  // as the last one of the run holding everybody's content in order.
  void mergeChildren(pugi::xml_node parent) {
    for (pugi::xml_node c = firstElement(parent); c;) {
      pugi::xml_node next = nextElement(c);
      if (w_.is(c, "p") && paragraphMarkDeleted(c)) {
        clearParagraphMarkRevision(c);
        if (w_.is(next, "p")) {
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

  // Every element of the body in post-order (the innermost paragraphs, in
  // text boxes and cells, are joined before the ones that hold them).
  // Handling an element changes only its children, so the walk can go on
  // from it.
  void mergeDeletedParagraphMarks() {
    auto deepest = [](pugi::xml_node n) {
      while (pugi::xml_node c = firstElement(n)) n = c;
      return n;
    };
    pugi::xml_node n = deepest(body_);
    for (;;) {
      mergeChildren(n);
      if (n == body_) break;
      pugi::xml_node s = nextElement(n);
      n = s ? deepest(s) : n.parent();
    }
  }

  // Takes `n` out of the tree, its content in its place.
  void unwrap(pugi::xml_node n) {
    pugi::xml_node parent = n.parent();
    while (pugi::xml_node c = n.first_child()) parent.insert_move_before(c, n);
    tree_.Remove(n);
  }

  bool rowDeleted(pugi::xml_node tr) const { return bool(w_.child(w_.child(tr, "trPr"), "del")); }

  // The table a row belongs to (rows may sit in content controls or custom
  // XML inside it), or null.
  pugi::xml_node tableOf(pugi::xml_node tr) const {
    for (pugi::xml_node a = tr.parent(); a && a != body_; a = a.parent()) {
      if (w_.is(a, "tbl")) return a;
    }
    return {};
  }

  void acceptTree() {
    std::vector<pugi::xml_node> shrunk;  // tables that lost a row
    pugi::xml_node n = body_.first_child();
    while (n) {
      // The node after n's subtree is taken before n changes (only n's own
      // subtree moves), and only where n is passed over: from a deep chain
      // the climb to it would cost the depth at every level.
      auto past = [&] { return xml::Next(n, body_, false); };
      switch (roleOf(n, w_)) {
        case role::property:
          stripPropertyMarkers(n);
          n = past();
          break;
        case role::row:
          if (rowDeleted(n)) {
            if (pugi::xml_node t = tableOf(n)) shrunk.push_back(t);
            pugi::xml_node after = past();
            tree_.Remove(n);
            ++report_.Deletions;
            n = after;
          } else {
            n = xml::Next(n, body_);
          }
          break;
        case role::insertion: {
          // Unwrapped first, its content then accepted where it now
          // stands: the same as accepting it inside and unwrapping after.
          pugi::xml_node first = n.first_child();
          pugi::xml_node after = first ? first : past();
          unwrap(n);
          ++report_.Insertions;
          n = after;
          break;
        }
        case role::deletion:
        case role::rangeMark: {
          pugi::xml_node after = past();
          if (roleOf(n, w_) == role::deletion) ++report_.Deletions;
          tree_.Remove(n);
          n = after;
          break;
        }
        default:
          n = xml::Next(n, body_);
          break;
      }
    }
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
      for (pugi::xml_node d = xml::Next(t, t); d && !hasRow; d = xml::Next(d, t)) hasRow = w_.is(d, "tr");
      if (!hasRow) tree_.Remove(t);
    }
  }

  // Removes the markers and change records inside a property element,
  // and then every w:rPr inside it that is left without child elements.
  void stripPropertyMarkers(pugi::xml_node prop) {
    std::vector<pugi::xml_node> rprs;  // in document order
    pugi::xml_node n = xml::Next(prop, prop);
    while (n) {
      const role r = roleOf(n, w_);
      if (r == role::change || r == role::insertion || r == role::cellInsert || r == role::deletion) {
        if (r == role::change) {
          ++report_.FormatChanges;
        } else if (r == role::deletion) {
          ++report_.Deletions;
        } else {
          ++report_.Insertions;
        }
        pugi::xml_node after = xml::Next(n, prop, false);
        tree_.Remove(n);
        n = after;
        continue;
      }
      if (w_.is(n, "rPr")) rprs.push_back(n);
      n = xml::Next(n, prop);
    }
    // Innermost first, so an rPr emptied by removing an inner one goes too.
    for (auto it = rprs.rbegin(); it != rprs.rend(); ++it) {
      if (!firstElement(*it)) tree_.Remove(*it);
    }
  }

  xml::Tree& tree_;
  const xml::Prefixed& w_;
  pugi::xml_node body_;
  AcceptReport report_;
};

}  // namespace

AcceptReport AcceptRevisions(Document& doc) {
  AcceptReport report = accepter(doc).Run();
  wdoc(doc).indexParagraphs();
  return report;
}

}  // namespace docx

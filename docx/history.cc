#include "docx/internal/history.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

// revisionElement (the same element, attributes and order) with the date
// text kept from the last record: a strip writes a record per run of a
// book, and formatting the date was the larger part of each record's cost.
// With `parent` the record is made as its last child instead, which spares
// the two moves of an element made apart.
pugi::xml_node newRecord(Document& d, std::string_view tag, const RedlineOptions& o,
                         pugi::xml_node parent = pugi::xml_node()) {
  // The attribute names are kept too, for the prefix they were made for.
  struct kept {
    std::chrono::system_clock::time_point at{};
    std::string date, prefix, id, author, dateName;
  };
  thread_local kept k;
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  if (k.date.empty() || k.at != o.Date) {
    k.date = formatRevisionDate(o.Date);
    k.at = o.Date;
  }
  if (k.id.empty() || k.prefix != w.prefix()) {
    k.prefix = w.prefix();
    k.id = w.name("id");
    k.author = w.name("author");
    k.dateName = w.name("date");
  }
  pugi::xml_node n = parent ? parent.append_child(w.name(tag).c_str()) : newElement(wd.doc(), w.name(tag));
  n.append_attribute(k.id.c_str()) = wd.nextRevisionID().c_str();
  n.append_attribute(k.author.c_str()) = o.Author.c_str();
  n.append_attribute(k.dateName.c_str()) = k.date.c_str();
  return n;
}

// The properties an earlier record of ours kept, `original`, copied into
// the new record's before-image `before`: the author's original stands.
void copyOriginal(pugi::xml_node original, pugi::xml_node before) {
  for (pugi::xml_node c = original.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) before.append_copy(c);
  }
  for (pugi::xml_attribute a = original.first_attribute(); a; a = a.next_attribute()) {
    before.append_attribute(a.name()) = a.value();
  }
}

}  // namespace

bool foreignRecord(const xml::Prefixed& w, pugi::xml_node props, std::string_view changeLocal,
                   std::string_view author) {
  std::string_view by = xml::AttrW(w, xml::ChildW(w, props, changeLocal), "author");
  return !by.empty() && by != author;
}

pugi::xml_node beginPropertyChange(Document& d, pugi::xml_node props, std::string_view changeLocal,
                                   const RedlineOptions& o, std::initializer_list<std::string_view> leaveOut) {
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  const std::string inner(xml::LocalName(props));
  pugi::xml_node change = newRecord(d, changeLocal, o);
  pugi::xml_node before = change.append_child(w.name(inner).c_str());
  if (pugi::xml_node earlier = w.child(props, changeLocal)) {
    // The earliest original stands: rejecting the new record must give
    // back what the author had, not what an earlier run of ours made.
    copyOriginal(w.child(earlier, inner), before);
    wd.doc().Remove(earlier);
    return change;
  }
  for (pugi::xml_node c = props.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || w.is(c, changeLocal)) continue;
    bool skip = false;
    for (std::string_view l : leaveOut) skip = skip || w.is(c, l);
    if (!skip) before.append_copy(c);
  }
  return change;
}

pugi::xml_node appendPropertyChange(Document& d, pugi::xml_node props, std::string_view changeLocal,
                                    const RedlineOptions& o) {
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  const std::string inner(xml::LocalName(props));
  pugi::xml_node earlier = xml::ChildW(w, props, changeLocal);
  pugi::xml_node change = newRecord(d, changeLocal, o, props);
  pugi::xml_node before = change.append_child(w.name(inner).c_str());
  if (earlier) {
    copyOriginal(xml::ChildW(w, earlier, inner), before);
    wd.doc().Remove(earlier);
    return change;
  }
  for (pugi::xml_node c = props.first_child(); c && c != change; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || xml::IsW(w, c, changeLocal)) continue;
    before.append_copy(c);
  }
  return change;
}

pugi::xml_node appendPropertyChangeTaking(Document& d, pugi::xml_node props, std::string_view changeLocal,
                                          const RedlineOptions& o, std::span<const pugi::xml_node> gone) {
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  auto isGone = [&](pugi::xml_node c) { return std::find(gone.begin(), gone.end(), c) != gone.end(); };
  pugi::xml_node earlier = xml::ChildW(w, props, changeLocal);
  if (earlier) {
    pugi::xml_node change = appendPropertyChange(d, props, changeLocal, o);
    for (pugi::xml_node c : gone) wd.doc().Remove(c);
    return change;
  }
  const std::string inner(xml::LocalName(props));
  pugi::xml_node change = newRecord(d, changeLocal, o, props);
  pugi::xml_node before = change.append_child(w.name(inner).c_str());
  for (pugi::xml_node c = props.first_child(); c && c != change;) {
    const pugi::xml_node next = c.next_sibling();
    if (c.type() == pugi::node_element && !xml::IsW(w, c, changeLocal)) {
      if (isGone(c)) {
        before.append_move(c);
      } else {
        before.append_copy(c);
      }
    }
    c = next;
  }
  return change;
}

}  // namespace docx

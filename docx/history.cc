#include "docx/internal/history.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "docx/internal/document.h"
#include "docx/internal/nodes.h"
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

// Fills `before`, the before-image of record `change` taking `gone` out
// of `props`: each element child of `props` ahead of the record, an
// earlier record aside, is moved there when it goes and copied otherwise.
void takeInto(const xml::Prefixed& w, pugi::xml_node props, pugi::xml_node change, pugi::xml_node before,
              std::string_view changeLocal, std::span<const pugi::xml_node> gone) {
  const xml::NodeReader read;
  for (pugi::xml_node c = read.firstChild(props); !xml::Null(c) && !xml::Same(c, change);) {
    const pugi::xml_node next = read.nextSibling(c);
    if (read.isElement(c) && !xml::NameIs(read.name(c), w.prefix(), changeLocal)) {
      if (std::find(gone.begin(), gone.end(), c) != gone.end()) {
        before.append_move(c);
      } else {
        before.append_copy(c);
      }
    }
    c = next;
  }
}

}  // namespace

propertyRecords::propertyRecords(Document& d, std::string_view changeLocal, const RedlineOptions& o)
    : d_(d), changeLocal_(changeLocal), o_(o) {}

bool propertyRecords::prepare(std::string_view inner) {
  wordDocument& wd = wdoc(d_);
  const xml::Prefixed& w = wd.w();
  inner_ = std::string(inner);
  const std::string props = w.name(inner), record = w.name(changeLocal_);
  const std::string keys[3] = {w.name("id"), w.name("author"), w.name("date")};
  const std::string date = formatRevisionDate(o_.Date);
  // The author as setting its text writes it: up to a NUL.
  const xml::Attr stamp[3] = {{keys[0], "0"}, {keys[1], o_.Author.c_str()}, {keys[2], date}};
  const std::string attrs = xml::AttrsText(stamp);
  const std::string text = "<" + props + "><" + record + attrs + "/></" + props + "><" + record + attrs + "><" +
                           props + "/></" + record + ">";
  // Parsed, so that the copies share the template's names and values
  // instead of each writing its own.
  pugi::xml_node box = wd.doc().NewRemoved(props.c_str());
  if (xml::Null(box) || !box.append_buffer(text.data(), text.size(), pugi::parse_escapes, pugi::encoding_utf8)) {
    return false;
  }
  const pugi::xml_node around = box.first_child(), rec = around.next_sibling();
  const pugi::xml_node inside = around.first_child();
  if (!xml::ElementWithExactly(around, props, {}) || !xml::ElementWithExactly(inside, record, stamp) ||
      inside.first_child() || inside.next_sibling() || !xml::ElementWithExactly(rec, record, stamp) ||
      rec.next_sibling()) {
    return false;
  }
  const pugi::xml_node before = rec.first_child();
  if (!xml::ElementWithExactly(before, props, {}) || before.first_child() || before.next_sibling()) {
    return false;
  }
  around_ = around;
  record_ = rec;
  return true;
}

pugi::xml_node propertyRecords::take(pugi::xml_node& props, std::span<const pugi::xml_node> gone) {
  wordDocument& wd = wdoc(d_);
  const xml::Prefixed& w = wd.w();
  const xml::NodeReader read;
  const std::string_view inner = xml::AnyLocal(read.name(props)).s;
  if (!tried_) {
    tried_ = true;
    if (!prepare(inner)) record_ = around_ = pugi::xml_node();
  }
  if (xml::Null(record_) || inner != inner_) return appendPropertyChangeTaking(d_, props, changeLocal_, o_, gone);
  auto isGone = [&](pugi::xml_node c) { return std::find(gone.begin(), gone.end(), c) != gone.end(); };
  // One look at the children: an earlier record takes the long way, and
  // the element moves whole when everything in it goes.
  pugi::xml_node parent = read.parent(props);
  bool whole = !xml::Null(parent) && xml::Null(read.firstAttribute(props)) &&
               std::strcmp(read.name(props), read.name(around_)) == 0;
  for (pugi::xml_node c = read.firstChild(props); !xml::Null(c); c = read.nextSibling(c)) {
    if (!read.isElement(c)) {
      whole = false;
      continue;
    }
    if (xml::NameIs(read.name(c), w.prefix(), changeLocal_)) {
      return appendPropertyChangeTaking(d_, props, changeLocal_, o_, gone);
    }
    if (whole && !isGone(c)) whole = false;
  }
  const std::string id = wd.nextRevisionID();
  if (whole) {
    const pugi::xml_node outer = parent.insert_copy_before(around_, props);
    if (!xml::Null(outer)) {
      pugi::xml_node change = outer.first_child();
      change.first_attribute().set_value(id.c_str(), id.size());
      change.append_move(props);
      props = outer;
      return change;
    }
  }
  pugi::xml_node change = props.append_copy(record_);
  if (xml::Null(change)) return appendPropertyChangeTaking(d_, props, changeLocal_, o_, gone);
  change.first_attribute().set_value(id.c_str(), id.size());
  takeInto(w, props, change, read.firstChild(change), changeLocal_, gone);
  return change;
}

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
  pugi::xml_node earlier = xml::ChildW(w, props, changeLocal);
  if (earlier) {
    pugi::xml_node change = appendPropertyChange(d, props, changeLocal, o);
    for (pugi::xml_node c : gone) wd.doc().Remove(c);
    return change;
  }
  const std::string inner(xml::LocalName(props));
  pugi::xml_node change = newRecord(d, changeLocal, o, props);
  takeInto(w, props, change, change.append_child(w.name(inner).c_str()), changeLocal, gone);
  return change;
}

}  // namespace docx

// Change records of properties (w:rPrChange, w:pPrChange, w:sectPrChange)
// on elements that may already carry one.
//
// One apply run restyles, strips and formats the same paragraphs, and an
// earlier run or another editor may have left a pending record. Rejecting
// a change in Word puts back the properties its record holds, so:
// - a record of another author is left alone, and so is the element (the
//   caller skips it and counts it);
// - a record of the stamp's own author (or one without an author) keeps
//   its original properties; only its stamp is renewed, so rejecting gives
//   back what the author had before any of our runs.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "docx/redline.h"
#include "docx/xml.h"

namespace docx {

class Document;

// Whether `props` (a w:rPr, w:pPr or w:sectPr) carries a record
// `changeLocal` whose w:author is not empty and differs from `author`.
bool foreignRecord(const xml::Prefixed& w, pugi::xml_node props, std::string_view changeLocal,
                   std::string_view author);

// A new record `changeLocal` for `props`, stamped with `o` (used as given)
// and not placed: it holds a `props`-named element (its own name, e.g.
// w:rPr) with the properties to give back on rejection. When `props`
// already carries a record, that record's original properties are copied
// and the record is removed; otherwise a copy of `props`' child elements
// in order, leaving out the record and the elements named in `leaveOut`.
// The caller changes `props`, then appends the record (append_move).
pugi::xml_node beginPropertyChange(Document& d, pugi::xml_node props, std::string_view changeLocal,
                                   const RedlineOptions& o, std::initializer_list<std::string_view> leaveOut = {});

// beginPropertyChange with the record already placed as the last child of
// `props` (an earlier record removed), for callers that only take
// properties away afterwards: the same record in the same place, without
// making it apart and moving it in.
pugi::xml_node appendPropertyChange(Document& d, pugi::xml_node props, std::string_view changeLocal,
                                    const RedlineOptions& o);

// appendPropertyChange followed by taking the children `gone` of `props`
// away: the same tree, but each of them moves into the record's
// before-image, where a copy of it would stand, instead of being copied
// and then removed (with an earlier record, whose original stands, they
// are removed).
pugi::xml_node appendPropertyChangeTaking(Document& d, pugi::xml_node props, std::string_view changeLocal,
                                          const RedlineOptions& o, std::span<const pugi::xml_node> gone);

// appendPropertyChangeTaking for a pass that writes many records of one
// stamp: each record is a copy of one prepared on first use (the names,
// the author and the date are shared, not written again; only the id is
// new), and the same tree comes out, with the same ids in the same order.
//
// Where everything `props` holds goes (no earlier record, no attributes,
// every child an element in `gone`), `props` itself becomes the record's
// before-image, moved whole (one move in place of one per property, and
// each move climbs to the root to check that the tree stays a tree), and
// a new element in its place holds the record: `props` is then set to
// that element, and any other handle to the old one reaches the
// before-image.
class propertyRecords {
 public:
  // Records `changeLocal` stamped with `o` (used as given; it must
  // outlive the maker) in `d`.
  propertyRecords(Document& d, std::string_view changeLocal, const RedlineOptions& o);

  // appendPropertyChangeTaking(d, props, changeLocal, o, gone), with
  // `props` updated as above. `gone` are distinct children of `props`.
  pugi::xml_node take(pugi::xml_node& props, std::span<const pugi::xml_node> gone);

 private:
  // Parses the two templates for properties named `inner` into the
  // holder of removed nodes; false when they do not read back exactly
  // (the records are then made one at a time).
  bool prepare(std::string_view inner);

  Document& d_;
  std::string changeLocal_;
  const RedlineOptions& o_;
  std::string inner_;      // the properties' name the templates were made for
  bool tried_ = false;     // prepare was called
  pugi::xml_node around_;  // <props><record/></props>, for a before-image moved whole
  pugi::xml_node record_;  // <record><props/></record>, appended to the properties
};

}  // namespace docx

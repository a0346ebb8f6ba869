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

}  // namespace docx

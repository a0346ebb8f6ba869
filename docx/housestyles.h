// House paragraph styles written into a document's style sheet.
//
//   std::vector<docx::StyleDefinition> defs = ...one per house style, parents after children...;
//   auto added = docx::EnsureStyles(*doc, defs);        // the ids the document lacked
//   if (!added.ok()) return added.error();
//   auto rewritten = docx::ReconcileStyles(*doc, defs); // the ids it defined otherwise
//
// Word does not track changes to style definitions, so both are untracked:
// the caller reports the ids. Elements inside the style sheet are matched
// and written with the prefix the style sheet itself binds to the main
// namespace (declared on its root when it binds none), and every element
// is put at its schema place, since Word refuses a definition whose
// children stand out of order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "base/error.h"
#include "docx/xml.h"

namespace docx {

class Document;

// One house paragraph style. A zero number, a false flag and an empty text
// are not written.
struct StyleDefinition {
  std::string ID{};        // w:styleId
  std::string Name{};      // w:name (always written)
  std::string BasedOn{};   // w:basedOn
  std::string Font{};      // w:rFonts w:ascii, w:hAnsi and w:cs
  int64_t Size = 0;      // half-points: w:sz and w:szCs
  bool Bold = false;     // w:b
  bool Italic = false;   // w:i
  std::string Color{};     // w:color, hexadecimal
  std::string Justify{};   // w:jc
  int64_t SpaceBefore = 0;   // twentieths of a point: w:spacing w:before
  int64_t SpaceAfter = 0;    // w:spacing w:after
  int64_t Line = 0;          // 240ths of a line: w:spacing w:line, w:lineRule "auto"
  int64_t IndentLeft = 0;    // twentieths of a point: w:ind w:left
  int64_t IndentHanging = 0; // w:ind w:hanging
  int64_t Outline = 0;       // w:outlineLvl, written when OutlineSet (so level 0 can be)
  bool OutlineSet = false;
  bool KeepNext = false;     // w:keepNext
  std::string Shading{};       // w:shd w:fill, with w:val "clear" and w:color "auto"
};

// Adds each definition whose id no style of the document holds, in order,
// as the last child of the style sheet's root; returns the ids added. A
// paragraph style with the id already there is left as it is, whatever it
// looks like (ReconcileStyles rewrites it); an id listed twice is added
// once. A package without a style sheet gets one (w:styles beside the main
// document part, declared in "[Content_Types].xml" and the main part's
// relationships), made only when there is a definition to add. Errors, all
// before anything is written: "this document has no word/styles.xml, so
// styles cannot be installed into it" (a style sheet without a root
// element); "style %q cannot be installed: this document already uses the
// id for a %s style" (a character, table or numbering style holds it); the
// parse failure of the style sheet, content types or relationships.
base::Result<std::vector<std::string>> EnsureStyles(Document& d, const std::vector<StyleDefinition>& defs);

// Rewrites the based-on, paragraph and run properties of each paragraph
// style whose definition differs from the house one; returns the ids
// rewritten, in list order, each once. Of two paragraph styles with one
// id the first is rewritten: it is the one Word applies. Its name,
// w:next, w:link, w:qFormat and every other child stay; its own list
// numbering (w:pPr/w:numPr) is carried into the new properties. Without a
// style sheet there is nothing to reconcile. Error: the style sheet's parse
// failure.
base::Result<std::vector<std::string>> ReconcileStyles(Document& d, const std::vector<StyleDefinition>& defs);

// ---- Internal to the Word layer ----

// The w:style element of `def`, built into `scratch` (unattached to any
// part) with the prefix of `w`.
pugi::xml_node buildStyleElement(pugi::xml_document& scratch, const xml::Prefixed& w, const StyleDefinition& def);

// Whether `existing` has the same w:basedOn, w:pPr and w:rPr as `house`,
// each serialised alone and compared byte for byte; `housePPr` stands for
// the house paragraph properties (null: none).
bool formattingMatches(const xml::Prefixed& w, pugi::xml_node existing, pugi::xml_node house, pugi::xml_node housePPr);

// The prefix a part's root binds to the main namespace ("w" when it binds
// none). With `declare`, a root that does not declare that prefix (the
// namespace is only its default one) gets the declaration, so elements
// written with it are bound.
std::string ownMainPrefix(pugi::xml_node root, bool declare);

}  // namespace docx

/*
 * Fills in fallback entries in the font table, creating and declaring that part first when the
 * package lacks it. Each hint then goes through one lookup-or-append pass over the root's
 * children, and its values are added only where the entry has no such element. Since hints work on
 * the same live tree, later ones see what earlier ones wrote.
 */
#include "docx/fonthints.h"

#include "docx/document.h"
#include "docx/housestyles.h"
#include "docx/proporder.h"
#include "docx/internal/document.h"
#include "docx/internal/package.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

constexpr const char* kFontTablePart = "word/fontTable.xml";
constexpr partDeclaration kFontTableDeclaration{
    "/word/fontTable.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable", "fontTable.xml"};

}  // namespace

base::Error EnsureFontHints(Document& d, const std::vector<FontHint>& hints) {
  wordDocument& wd = wdoc(d);
  auto got = wd.editPart(kFontTablePart);
  if (!got.ok()) return got.error();
  xml::Tree* tree = *got;
  // A null tree with an ok result means the part is absent, not that reading it failed.
  if (!tree) {
    // newPart declares the prefix on the root: the main document may bind
    // the namespace only as its default one, which would leave it unbound.
    tree = &wd.newPart(kFontTablePart, "fonts");
    if (base::Error err = declarePart(d, kFontTableDeclaration)) return err;
  }
  pugi::xml_node root = tree->Root();
  const xml::Prefixed w(ownMainPrefix(root, !hints.empty()));
  for (const FontHint& h : hints) {
    pugi::xml_node font;
    // The `!font` condition stops at the first match, so later entries of the same name stay
    // untouched.
    for (pugi::xml_node c = root.first_child(); c && !font; c = c.next_sibling()) {
      if (w.is(c, "font") && w.attr(c, "name") == h.FontName) font = c;
    }
    if (!font) {
      font = root.append_child(w.name("font").c_str());
      font.append_attribute(w.name("name").c_str()) = h.FontName.c_str();
    }
    // Tests for the element, not its value: hints {"X", "A", ""} then {"X", "B", "roman"} on a
    // table without X leave one entry with altName A and family roman.
    if (!h.AltName.empty() && !w.child(font, "altName")) {
      insertFontChild(w, font, "altName").append_attribute(w.name("val").c_str()) = h.AltName.c_str();
    }
    if (!h.Family.empty() && !w.child(font, "family")) {
      insertFontChild(w, font, "family").append_attribute(w.name("val").c_str()) = h.Family.c_str();
    }
  }
  return {};
}

}  // namespace docx

#include "docx/codestyle.h"

#include <string_view>

#include "base/format.h"
#include "docx/classify.h"
#include "docx/document.h"
#include "docx/styles.h"
#include "docx/xml.h"
#include "docx/internal/document.h"
#include "docx/internal/styles.h"

namespace docx {
namespace {

constexpr const char* kStylesPart = "word/styles.xml";
constexpr const char* kCodeStyleID = "CodeChar";
constexpr const char* kCodeStyleName = "Code Char";
constexpr const char* kCodeFace = "Consolas";

// Whether character style `st` marks code: by its id, or by a monospace
// face in its own run properties.
bool marksCode(const xml::Prefixed& w, pugi::xml_node st, std::string_view id) {
  if (IsCodeStyleName(id)) return true;
  pugi::xml_node fonts = w.child(w.child(st, "rPr"), "rFonts");
  if (!fonts) return false;
  std::string faces(w.attr(fonts, "ascii"));
  faces += ' ';
  faces += w.attr(fonts, "hAnsi");
  return isMonospaceFont(faces);
}

}  // namespace

base::Result<std::string> EnsureCodeCharacterStyle(Document& d) {
  base::Result<xml::Tree*> tree = stylesDoc(d);
  if (!tree.ok()) return tree.error();
  if (!*tree) {
    // A package may come without a style sheet (Word then uses its
    // built-in styles); the code style needs one to live in.
    tree = createStylesDoc(d);
    if (!tree.ok()) return tree.error();
  }
  pugi::xml_node root = (*tree)->Root();
  if (!root) return base::Errorf("this document has no %s, so a character style cannot be installed", kStylesPart);

  const xml::Prefixed& w = wdoc(d).w();
  for (pugi::xml_node st = root.first_child(); st; st = st.next_sibling()) {
    // Any prefix: a style sheet may bind the main namespace to a prefix of
    // its own.
    if (st.type() != pugi::node_element || xml::SplitName(st.name()).local != "style") continue;
    if (w.attr(st, "type") != "character") continue;
    const std::string id(w.attr(st, "styleId"));
    if (!id.empty() && marksCode(w, st, id)) return id;
  }

  pugi::xml_node st = root.append_child(w.name("style").c_str());
  st.append_attribute(w.name("type").c_str()) = "character";
  st.append_attribute(w.name("styleId").c_str()) = kCodeStyleID;
  st.append_child(w.name("name").c_str()).append_attribute(w.name("val").c_str()) = kCodeStyleName;
  pugi::xml_node fonts = st.append_child(w.name("rPr").c_str()).append_child(w.name("rFonts").c_str());
  for (const char* key : {"ascii", "hAnsi", "cs"}) fonts.append_attribute(w.name(key).c_str()) = kCodeFace;
  return std::string(kCodeStyleID);
}

}  // namespace docx

/*
 * Builds house styles as w:style elements and merges them into a document's style sheet tree. Both
 * entry points find the prefix the sheet uses, index its styles by id, and build each candidate in
 * a scratch document with buildStyleElement. EnsureStyles appends copies of the candidates whose
 * id is free, while ReconcileStyles compares a candidate with the style in force and replaces the
 * properties that differ. Each reads and checks with the root untouched, and adds a missing prefix
 * declaration just before its first write.
 */
#include "docx/housestyles.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "base/format.h"
#include "docx/document.h"
#include "docx/proporder.h"
#include "docx/internal/document.h"
#include "docx/internal/styles.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

constexpr const char* kStylesPart = "word/styles.xml";

// Appends without looking for an existing attribute, so the order of calls is the order in the
// output, which formattingMatches compares byte for byte. The copy into a string gives pugixml the
// terminated text it needs.
void setVal(const xml::Prefixed& w, pugi::xml_node e, std::string_view key, std::string_view value) {
  e.append_attribute(w.name(key).c_str()) = std::string(value).c_str();
}

// `e`'s w:type reads as a paragraph style: "paragraph", absent or empty, as
// the style reader takes it.
bool isParagraphType(const xml::Prefixed& w, pugi::xml_node e) {
  std::string_view type = w.attr(e, "type");
  return type.empty() || type == "paragraph";
}

// `dst` takes copies of `src`'s attributes and children.
void fillFrom(pugi::xml_node dst, pugi::xml_node src) {
  // `dst` must be newly made: attributes are appended, not replaced, so a filled element would end
  // up with doubled ones.
  for (pugi::xml_attribute a = src.first_attribute(); a; a = a.next_attribute()) {
    dst.append_attribute(a.name()) = a.value();
  }
  for (pugi::xml_node c = src.first_child(); c; c = c.next_sibling()) dst.append_copy(c);
}

bool hasChildElement(pugi::xml_node e) {
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return true;
  }
  return false;
}

struct stringWriter : pugi::xml_writer {
  std::string out;
  // pugixml may hand over the output in several pieces, so each call appends.
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// `e` alone as text; the empty text for a null node.
std::string alone(pugi::xml_node e) {
  // Two absent elements therefore compare equal, while an absent one and an empty <w:pPr/> do not.
  if (!e) return {};
  stringWriter sw;
  e.print(sw, "", pugi::format_raw);
  return sw.out;
}

// The style sheet's root, or null; with the parse error.
base::Result<pugi::xml_node> stylesRoot(Document& d) {
  auto tree = stylesDoc(d);
  if (!tree.ok()) return tree.error();
  // No style sheet is not an error here: the null node tells ReconcileStyles that there is nothing
  // to do.
  if (!*tree) return pugi::xml_node();
  return (*tree)->Root();
}

}  // namespace

std::string ownMainPrefix(pugi::xml_node root, bool declare) {
  std::string prefix = xml::MainPrefix(root);
  if (declare) {
    const std::string decl = "xmlns:" + prefix;
    // Looking first makes repeated calls idempotent, so ReconcileStyles can call this for every
    // style it rewrites.
    if (!root.attribute(decl.c_str())) root.append_attribute(decl.c_str()) = std::string(xml::kMainNamespace).c_str();
  }
  return prefix;
}

// The returned node lives in `scratch` and dies with it. Children of the style itself are appended
// in schema order by hand: name, basedOn, qFormat, pPr, rPr.
pugi::xml_node buildStyleElement(pugi::xml_document& scratch, const xml::Prefixed& w, const StyleDefinition& def) {
  pugi::xml_node st = scratch.append_child(w.name("style").c_str());
  setVal(w, st, "type", "paragraph");
  setVal(w, st, "styleId", def.ID);
  setVal(w, st.append_child(w.name("name").c_str()), "val", def.Name);
  if (!def.BasedOn.empty()) setVal(w, st.append_child(w.name("basedOn").c_str()), "val", def.BasedOn);
  st.append_child(w.name("qFormat").c_str());

  // Each property goes to its schema place whatever order it is added in.
  pugi::xml_node pPr = st.append_child(w.name("pPr").c_str());
  if (def.KeepNext) insertParagraphProperty(w, pPr, "keepNext");
  // Nonzero, not positive, is the test, so negative values are written. One field is enough for
  // the element: SpaceAfter 120 alone gives <w:spacing w:after="120"/>.
  if (def.SpaceBefore || def.SpaceAfter || def.Line) {
    pugi::xml_node sp = insertParagraphProperty(w, pPr, "spacing");
    if (def.SpaceBefore) setVal(w, sp, "before", std::to_string(def.SpaceBefore));
    if (def.SpaceAfter) setVal(w, sp, "after", std::to_string(def.SpaceAfter));
    if (def.Line) {
      setVal(w, sp, "line", std::to_string(def.Line));
      // With "auto" the line value counts 240ths of a line, so 259 is about 1.08 lines; other
      // rules would read it as twentieths of a point.
      setVal(w, sp, "lineRule", "auto");
    }
  }
  if (def.IndentLeft || def.IndentHanging) {
    pugi::xml_node ind = insertParagraphProperty(w, pPr, "ind");
    if (def.IndentLeft) setVal(w, ind, "left", std::to_string(def.IndentLeft));
    if (def.IndentHanging) setVal(w, ind, "hanging", std::to_string(def.IndentHanging));
  }
  if (!def.Justify.empty()) setVal(w, insertParagraphProperty(w, pPr, "jc"), "val", def.Justify);
  if (!def.Shading.empty()) {
    pugi::xml_node shd = insertParagraphProperty(w, pPr, "shd");
    setVal(w, shd, "val", "clear");
    setVal(w, shd, "color", "auto");
    setVal(w, shd, "fill", def.Shading);
  }
  if (def.OutlineSet) setVal(w, insertParagraphProperty(w, pPr, "outlineLvl"), "val", std::to_string(def.Outline));
  // An empty w:pPr would differ from a style that has none, and make ReconcileStyles rewrite it
  // for nothing.
  if (!hasChildElement(pPr)) st.remove_child(pPr);

  pugi::xml_node rPr = st.append_child(w.name("rPr").c_str());
  // Run properties have no placing helper here: the order of these statements is the schema order
  // and must be kept when one is added.
  if (!def.Font.empty()) {
    pugi::xml_node f = rPr.append_child(w.name("rFonts").c_str());
    for (const char* key : {"ascii", "hAnsi", "cs"}) setVal(w, f, key, def.Font);
  }
  if (def.Bold) rPr.append_child(w.name("b").c_str());
  if (def.Italic) rPr.append_child(w.name("i").c_str());
  if (!def.Color.empty()) setVal(w, rPr.append_child(w.name("color").c_str()), "val", def.Color);
  if (def.Size) {
    setVal(w, rPr.append_child(w.name("sz").c_str()), "val", std::to_string(def.Size));
    setVal(w, rPr.append_child(w.name("szCs").c_str()), "val", std::to_string(def.Size));
  }
  if (!hasChildElement(rPr)) st.remove_child(rPr);
  return st;
}

bool formattingMatches(const xml::Prefixed& w, pugi::xml_node existing, pugi::xml_node house, pugi::xml_node housePPr) {
  // Text comparison makes attribute order count too. A w:name that differs does not, since the
  // name is never rewritten.
  return alone(w.child(existing, "basedOn")) == alone(w.child(house, "basedOn")) &&
         alone(w.child(existing, "pPr")) == alone(housePPr) &&
         alone(w.child(existing, "rPr")) == alone(w.child(house, "rPr"));
}

base::Result<std::vector<std::string>> EnsureStyles(Document& d, const std::vector<StyleDefinition>& defs) {
  auto tree = stylesDoc(d);
  if (!tree.ok()) return tree.error();
  if (!*tree) {
    // A package may come without a style sheet (Word then uses its
    // built-in styles); the house styles need one to live in.
    const bool any = std::any_of(defs.begin(), defs.end(), [](const StyleDefinition& def) { return !def.ID.empty(); });
    if (!any) return std::vector<std::string>{};
    tree = createStylesDoc(d);
    if (!tree.ok()) return tree.error();
  }
  pugi::xml_node root = (*tree)->Root();
  if (!root) return base::Errorf("this document has no %s, so styles cannot be installed into it", kStylesPart);
  // Only reads the prefix; the root stays unchanged until the ids have been checked.
  const xml::Prefixed w(ownMainPrefix(root, false));

  // Every id the sheet holds, with the type of the style holding it; a
  // paragraph style wins over others with the same id.
  std::set<std::string, std::less<>> paragraphIDs;
  std::map<std::string, std::string, std::less<>> otherIDs;
  for (pugi::xml_node st = root.first_child(); st; st = st.next_sibling()) {
    if (!w.is(st, "style")) continue;
    std::string id(w.attr(st, "styleId"));
    if (id.empty()) continue;
    if (isParagraphType(w, st)) {
      paragraphIDs.insert(id);
    } else {
      otherIDs.emplace(id, std::string(w.attr(st, "type")));
    }
  }
  // The whole list is checked before the first append, so a clash in the last definition leaves
  // nothing half installed. An id held by both a paragraph and another style counts as present,
  // not as a clash.
  for (const StyleDefinition& def : defs) {
    if (paragraphIDs.count(def.ID)) continue;
    if (auto it = otherIDs.find(def.ID); it != otherIDs.end()) {
      return base::Errorf("style %q cannot be installed: this document already uses the id for a %s style", def.ID,
                          it->second);
    }
  }

  std::vector<std::string> added;
  // Starts with the ids present and grows with each addition, so one failed insert covers both a
  // style already there and a repeated definition.
  std::set<std::string, std::less<>> taken = paragraphIDs;
  for (const StyleDefinition& def : defs) {
    if (def.ID.empty() || !taken.insert(def.ID).second) continue;
    if (added.empty()) ownMainPrefix(root, true);
    pugi::xml_document scratch;
    // The copy belongs to the sheet's own document; `scratch` is gone at the end of this turn.
    root.append_copy(buildStyleElement(scratch, w, def));
    added.push_back(def.ID);
  }
  return added;
}

base::Result<std::vector<std::string>> ReconcileStyles(Document& d, const std::vector<StyleDefinition>& defs) {
  auto got = stylesRoot(d);
  if (!got.ok()) return got.error();
  pugi::xml_node root = *got;
  std::vector<std::string> changed;
  if (!root) return changed;
  const xml::Prefixed w(ownMainPrefix(root, false));
  // Fetched after the root check, because without a style sheet there is no parsed part to
  // dereference.
  xml::Tree& tree = *wdoc(d).parsedPart(kStylesPart);

  // The definition each paragraph style id names: the first with that id,
  // the one Word applies and the numbering writers look up.
  std::map<std::string, pugi::xml_node, std::less<>> inForce;
  for (pugi::xml_node st = root.first_child(); st; st = st.next_sibling()) {
    if (!w.is(st, "style") || !isParagraphType(w, st)) continue;
    std::string id(w.attr(st, "styleId"));
    // emplace keeps the first node for an id and ignores later ones.
    if (!id.empty()) inForce.emplace(id, st);
  }

  std::set<std::string, std::less<>> noted;
  for (const StyleDefinition& def : defs) {
    auto it = inForce.find(def.ID);
    // `noted` holds rewritten ids only: a definition that already matched does not stop a later
    // one with the same id.
    if (it == inForce.end() || noted.count(def.ID)) continue;
    pugi::xml_node existing = it->second;
    pugi::xml_document scratch;
    pugi::xml_node house = buildStyleElement(scratch, w, def);
    pugi::xml_node housePPr = w.child(house, "pPr");
    // Must come before the comparison and the removal below. Otherwise a numbered style would
    // never match, and its numbering would be lost with the old w:pPr.
    if (pugi::xml_node numPr = w.child(w.child(existing, "pPr"), "numPr")) {
      // The document's own list numbering of the style stays with it.
      if (!housePPr) housePPr = insertStyleChild(w, house, "pPr");
      fillFrom(insertParagraphProperty(w, housePPr, "numPr"), numPr);
    }
    if (formattingMatches(w, existing, house, housePPr)) continue;

    ownMainPrefix(root, true);
    // Old elements go first so that the new ones do not stand beside them. A definition without
    // BasedOn thus also takes away the style's parent.
    for (const char* local : {"pPr", "rPr", "basedOn"}) {
      if (pugi::xml_node old = w.child(existing, local)) tree.Remove(old);
    }
    if (pugi::xml_node b = w.child(house, "basedOn")) fillFrom(insertStyleChild(w, existing, "basedOn"), b);
    if (housePPr && hasChildElement(housePPr)) fillFrom(insertStyleChild(w, existing, "pPr"), housePPr);
    if (pugi::xml_node r = w.child(house, "rPr")) fillFrom(insertStyleChild(w, existing, "rPr"), r);
    noted.insert(def.ID);
    changed.push_back(def.ID);
  }
  return changed;
}

}  // namespace docx

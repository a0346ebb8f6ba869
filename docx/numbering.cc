/*
 * Reads and writes list numbering: which instance and definition a paragraph or style is listed
 * by, and what becomes of them when paragraphs change style. numberFormats looks at the parts
 * without opening them for editing and remembers its answers; the other functions reach the
 * numbering part through numberingRoot, which can also create and declare it. planListNumbering
 * drives the rest: it finds the definitions that the changes cover wholly, gives list styles their
 * numbering, makes new definitions and instances, and returns a plan per paragraph without
 * altering the paragraphs. An instance (w:num) points to its definition (w:abstractNum) by id, so
 * the definition is made first.
 */
#include "docx/internal/document.h"
#include "docx/internal/numbering.h"

#include "docx/proporder.h"

#include <charconv>
#include <set>

#include "base/format.h"
#include "base/unicode.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/styles.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/styles.h"
#include "docx/internal/package.h"

namespace docx {
namespace {

constexpr const char* kContentTypesPart = "[Content_Types].xml";
constexpr const char* kNumberingContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
constexpr const char* kNumberingRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";

// Reads the whole text as a number or gives none: "+12" is 12, while "12a", a lone "+" and a value
// too large for 64 bits are refused. The plus is dropped by hand because std::from_chars does not
// accept one.
std::optional<int64_t> parseInt(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// An empty prefix stands for a default namespace, so "w" and "num" give "w:num" but "" and "num"
// give plain "num".
std::string qname(const std::string& prefix, std::string_view local) {
  return prefix.empty() ? std::string(local) : prefix + ":" + std::string(local);
}

// Appends prefix:local with the attribute prefix:val = `val`.
pugi::xml_node appendVal(pugi::xml_node parent, const std::string& n, std::string_view local, std::string_view val) {
  pugi::xml_node e = parent.append_child(qname(n, local).c_str());
  e.append_attribute(qname(n, "val").c_str()) = std::string(val).c_str();
  return e;
}

// The element name `local` with the prefix `root` itself is written with.
std::string likeRoot(pugi::xml_node root, std::string_view local) {
  // New elements have to land in the namespace of the root, whichever way the part spells it:
  // under a root "ct:Types", "Override" becomes "ct:Override".
  return qname(std::string(xml::SplitName(root.name()).prefix), local);
}

// Where a new definition goes: in front of the first instance, as the
// schema keeps definitions before instances, else in front of the
// n:numIdMacAtCleanup that closes the part (null: at the end).
pugi::xml_node firstNum(pugi::xml_node root, const std::string& n) {
  if (pugi::xml_node num = xml::Child(root, n, "num")) return num;
  return xml::Child(root, n, "numIdMacAtCleanup");
}

// The first child of `parent` named prefix:local whose attribute prefix:key
// is `value`.
pugi::xml_node childWith(pugi::xml_node parent, std::string_view prefix, std::string_view local,
                         std::string_view key, std::string_view value) {
  // Values compare as text and the first match wins when an id occurs twice.
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (xml::Is(c, prefix, local) && xml::AttrUnder(c, prefix, key) == value) return c;
  }
  return {};
}

// The number format of a list level element: its n:numFmt's n:val, decimal
// when the level names none (the format Word then numbers with), and
// "none" for a level whose text is blank and that draws no picture bullet:
// Word shows nothing there, whatever the format (the level another tool
// gives an item's continuation paragraphs).
std::string levelFormat(pugi::xml_node lvl, std::string_view n) {
  // A level without any w:lvlText is not a blank one: it passes this test and gets its format, or
  // decimal, below.
  const pugi::xml_node text = xml::Child(lvl, n, "lvlText");
  if (text && base::unicode::TrimSpace(xml::AttrUnder(text, n, "val")).empty() &&
      !xml::Child(lvl, n, "lvlPicBulletId")) {
    return "none";
  }
  std::string fmt(xml::AttrUnder(xml::Child(lvl, n, "numFmt"), n, "val"));
  return fmt.empty() ? "decimal" : fmt;
}

// The root of part `name`: the run's tree of it, else a parse of the stored
// bytes kept in `own`; null when missing, or unreadable (the run's read
// fault then says which).
pugi::xml_node readOnlyRoot(Document& d, std::string_view name, std::optional<xml::Tree>& own) {
  // The returned node is a handle into a tree that may be the one in `own`, so `own` has to live
  // as long as the node is used.
  const xml::Tree* tree = wdoc(d).lookTree(name, own);
  return tree ? tree->Root() : pugi::xml_node();
}

}  // namespace

// The flag is set before the read, so a missing or unreadable part is tried once and then answers
// every lookup with an empty format.
void numberFormats::load() {
  loaded_ = true;
  numbering_ = readOnlyRoot(d_, kNumberingPartName, ownNumbering_);
  if (numbering_) prefix_ = xml::MainPrefix(numbering_);
}

// An empty answer is remembered like any other, so thousands of paragraphs on an undefined level
// cost one search of the part.
const std::string& numberFormats::of(const listReference& r) {
  auto key = std::make_pair(r.numID, r.ilvl);
  if (auto it = known_.find(key); it != known_.end()) return it->second;
  if (!loaded_) load();
  std::string fmt = lookUp(r.numID, r.ilvl);
  return known_.emplace(std::move(key), std::move(fmt)).first->second;
}

// Looks in three places, in order: a level replaced by the instance itself, the level in its
// definition, and the numbering style the definition links to. The last gives another instance id,
// and the search starts over with it at the same level; this is why `numID` is taken by value.
// Empty means that no place defines the level.
std::string numberFormats::lookUp(std::string numID, const std::string& ilvl) {
  if (!numbering_) return {};
  const std::string& n = prefix_;
  std::set<std::string> seen;
  // `seen` ends a ring of definitions and styles that link to each other; "0" from a linked style
  // means its numbering is off.
  while (!numID.empty() && numID != "0" && seen.insert(numID).second) {
    pugi::xml_node num = childWith(numbering_, n, "num", "numId", numID);
    if (!num) return {};
    for (pugi::xml_node o = num.first_child(); o; o = o.next_sibling()) {
      if (!xml::Is(o, n, "lvlOverride")) continue;
      std::string_view oilvl = xml::AttrUnder(o, n, "ilvl");
      // An override without a w:ilvl counts as level 0.
      if ((oilvl.empty() ? "0" : oilvl) != ilvl) continue;
      // An override may hold only a w:startOverride. It then says nothing about the format, and
      // the definition decides.
      if (pugi::xml_node lvl = xml::Child(o, n, "lvl")) return levelFormat(lvl, n);
    }
    std::string_view abstractID = xml::AttrUnder(xml::Child(num, n, "abstractNumId"), n, "val");
    pugi::xml_node abstract = childWith(numbering_, n, "abstractNum", "abstractNumId", abstractID);
    if (!abstract) return {};
    if (pugi::xml_node lvl = childWith(abstract, n, "lvl", "ilvl", ilvl)) return levelFormat(lvl, n);
    // A definition that takes its levels from a numbering style.
    std::string_view link = xml::AttrUnder(xml::Child(abstract, n, "numStyleLink"), n, "val");
    if (link.empty()) return {};
    // The style sheet is needed only for a linked definition, so it is not read until one turns
    // up.
    if (!styles_) styles_ = readOnlyRoot(d_, kStylesPartName, ownStyles_);
    if (!styles_) return {};
    const xml::Prefixed w(xml::MainPrefix(styles_));
    pugi::xml_node style = styleElement(w, styles_, link);
    numID = std::string(w.attr(w.child(w.child(w.child(style, "pPr"), "numPr"), "numId"), "val"));
  }
  return {};
}

// Makes the package know the numbering part, through a content type override and a relationship
// from the main part. Each is looked for before it is added, so repeated calls leave one of each.
base::Error ensureNumberingDeclared(Document& d) {
  auto types = wdoc(d).editPart(kContentTypesPart);
  if (!types.ok()) return types.error();
  // The part as the package holds it; content type part names compare
  // without regard to case.
  const std::string held = wdoc(d).partName(kNumberingPartName);
  // Part names in the content types begin with a slash, while the package's own name for the part
  // has none.
  const std::string partName = "/" + held;
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return out;
  };
  if (*types) {
    pugi::xml_node root = (*types)->Root();
    bool found = false;
    for (pugi::xml_node c = root.first_child(); c && !found; c = c.next_sibling()) {
      if (c.type() != pugi::node_element || xml::LocalName(c) != "Override") continue;
      for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
        // Attributes are compared by local name and without case, so "/word/Numbering.xml" counts
        // as declared when the part is held as "word/numbering.xml".
        if (xml::SplitName(a.name()).local == "PartName" && lower(a.value()) == lower(partName)) found = true;
      }
    }
    if (!found) {
      pugi::xml_node o = root.append_child(likeRoot(root, "Override").c_str());
      o.append_attribute("PartName") = partName.c_str();
      o.append_attribute("ContentType") = kNumberingContentType;
    }
  }
  auto rels = wdoc(d).editPart(wdoc(d).mainRelsName());
  if (!rels.ok()) return rels.error();
  if (!*rels) return {};
  pugi::xml_node root = (*rels)->Root();
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || xml::LocalName(c) != "Relationship") continue;
    // Any relationship of the numbering type is enough; its target is not compared.
    if (std::string_view(c.attribute("Type").value()) == kNumberingRelType) return {};
  }
  const std::string id = freeRelationshipID(root);
  pugi::xml_node r = root.append_child(likeRoot(root, "Relationship").c_str());
  r.append_attribute("Id") = id.c_str();
  r.append_attribute("Type") = kNumberingRelType;
  r.append_attribute("Target") = wdoc(d).targetFromMain(held).c_str();
  return {};
}

// Opens the numbering part for editing. Without `create`, a missing part is no error but a result
// with a null root, which callers have to test apart from ok(). With `create`, the declaration is
// completed for a part that already existed as well.
base::Result<numberingPart> numberingRoot(Document& d, bool create) {
  auto tree = wdoc(d).editPart(kNumberingPartName);
  if (!tree.ok()) return tree.error();
  xml::Tree* t = *tree;
  if (!t) {
    if (!create) return numberingPart{};
    t = &wdoc(d).newPart(std::string(kNumberingPartName), "numbering");
  }
  if (create) {
    // This opens further parts while `t` is held, so a tree has to keep its address when others
    // are opened.
    if (auto err = ensureNumberingDeclared(d)) return err;
  }
  numberingPart np;
  np.root = t->Root();
  np.prefix = xml::MainPrefix(np.root);
  return np;
}

// Builds a definition with all nine levels, its formats repeating every three. For numbers, level
// 4 has k = 1 and so gets lowerLetter, the text "%5." and a left indent of 720 * 5 = 3600. The
// caller picks an id not yet in use, and a null `before` appends at the end.
pugi::xml_node buildListAbstract(pugi::xml_node root, pugi::xml_node before, const std::string& n,
                                 const ListKind& kind, const std::string& id, const std::string& style) {
  const std::string name = qname(n, "abstractNum");
  pugi::xml_node a = before ? root.insert_child_before(name.c_str(), before) : root.append_child(name.c_str());
  a.append_attribute(qname(n, "abstractNumId").c_str()) = id.c_str();
  appendVal(a, n, "multiLevelType", "hybridMultilevel");
  const bool bullet = kind == "bullet";
  // The first and third characters are private-use code points that show the intended sign only in
  // their own font, so the text and font tables must keep the same order.
  static const char* const kBulletText[3] = {"\xEF\x82\xB7", "o", "\xEF\x82\xA7"};  // U+F0B7, o, U+F0A7
  static const char* const kBulletFont[3] = {"Symbol", "Courier New", "Wingdings"};
  static const char* const kNumFmt[3] = {"decimal", "lowerLetter", "lowerRoman"};
  for (int i = 0; i < 9; ++i) {
    const int k = i % 3;
    pugi::xml_node lvl = a.append_child(qname(n, "lvl").c_str());
    lvl.append_attribute(qname(n, "ilvl").c_str()) = std::to_string(i).c_str();
    appendVal(lvl, n, "start", "1");
    appendVal(lvl, n, "numFmt", bullet ? "bullet" : kNumFmt[k]);
    // Schema order puts the style before the level text; Word refuses a
    // numbering part whose level children are out of order.
    if (i == 0 && !style.empty()) appendVal(lvl, n, "pStyle", style);
    // The placeholder in a level text counts from 1 while w:ilvl counts from 0, hence i + 1.
    appendVal(lvl, n, "lvlText", bullet ? std::string(kBulletText[k]) : "%" + std::to_string(i + 1) + ".");
    appendVal(lvl, n, "lvlJc", !bullet && k == 2 ? "right" : "left");
    pugi::xml_node ind = lvl.append_child(qname(n, "pPr").c_str()).append_child(qname(n, "ind").c_str());
    ind.append_attribute(qname(n, "left").c_str()) = std::to_string(i == 0 ? 717 : 720 * (i + 1)).c_str();
    ind.append_attribute(qname(n, "hanging").c_str()) = !bullet && k == 2 ? "180" : "360";
    // The run properties come after w:pPr, again in schema order, and only bullets need them, for
    // the font.
    if (bullet) {
      pugi::xml_node f = lvl.append_child(qname(n, "rPr").c_str()).append_child(qname(n, "rFonts").c_str());
      f.append_attribute(qname(n, "ascii").c_str()) = kBulletFont[k];
      f.append_attribute(qname(n, "hAnsi").c_str()) = kBulletFont[k];
      f.append_attribute(qname(n, "hint").c_str()) = "default";
    }
  }
  return a;
}

// Callers add 1 to get a free id. Ids 1, 2 and 7 give 7, so the next is 8 and gaps stay unused;
// with no ids at all the next is 1. Values that are not numbers, or are negative, do not count.
int64_t maxNumberingID(pugi::xml_node root, const std::string& n, std::string_view local, std::string_view attr) {
  int64_t best = 0;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (!xml::Is(c, n, local)) continue;
    if (auto v = parseInt(xml::AttrUnder(c, n, attr)); v && *v > best) best = *v;
  }
  return best;
}

pugi::xml_node numInstanceIn(pugi::xml_node root, const std::string& n, std::string_view numID) {
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (xml::Is(c, n, "num") && xml::AttrUnder(c, n, "numId") == numID) return c;
  }
  return {};
}

// Gives a null node for an unknown id. Lookups below a null node give null or empty again, so
// several callers chain them without a test.
pugi::xml_node styleElement(const xml::Prefixed& w, pugi::xml_node styles, std::string_view id) {
  for (pugi::xml_node c = styles.first_child(); c; c = c.next_sibling()) {
    if (w.is(c, "style") && w.attr(c, "styleId") == id) return c;
  }
  return {};
}

// Gives none for three different cases: no w:numPr, no instance named, and instance "0". Where "0"
// must stop a search instead of letting it go on, the caller has to test for it separately. A
// missing level becomes "0".
std::optional<listReference> numPrReference(const xml::Prefixed& w, pugi::xml_node pPr) {
  pugi::xml_node numPr = w.child(pPr, "numPr");
  if (!numPr) return std::nullopt;
  listReference r;
  r.ilvl = std::string(w.attr(w.child(numPr, "ilvl"), "val"));
  if (r.ilvl.empty()) r.ilvl = "0";
  r.numID = std::string(w.attr(w.child(numPr, "numId"), "val"));
  if (r.numID.empty() || r.numID == "0") return std::nullopt;
  return r;
}

// Walks from the style up its w:basedOn chain to the first w:numPr that names an instance, and
// takes instance and level together from there. An unreadable or missing style sheet gives none.
std::optional<listReference> styleListReference(Document& d, const std::string& style) {
  wordDocument& wd = wdoc(d);
  auto tree = stylesDoc(d);
  if (!tree.ok() || !*tree) return std::nullopt;
  pugi::xml_node styles = (*tree)->Root();
  if (!styles) return std::nullopt;
  const xml::Prefixed& w = wd.w();
  // A paragraph without a style, or with one the sheet lacks, is in the
  // default paragraph style, and numbers as that style does.
  std::string id = style;
  if (id.empty() || !styleElement(w, styles, id)) id = defaultParagraphStyle(w, styles);
  std::set<std::string> seen;
  // A style met twice ends the walk, so a w:basedOn ring cannot loop forever.
  while (!id.empty() && seen.insert(id).second) {
    pugi::xml_node s = styleElement(w, styles, id);
    if (!s) break;
    const pugi::xml_node pPr = w.child(s, "pPr");
    if (auto r = numPrReference(w, pPr)) return r;
    // w:numId "0" switches off the numbering the style would inherit.
    const pugi::xml_node numId = w.child(w.child(pPr, "numPr"), "numId");
    if (numId && w.attr(numId, "val") == "0") break;
    pugi::xml_node based = w.child(s, "basedOn");
    if (!based) break;
    id = std::string(w.attr(based, "val"));
  }
  return std::nullopt;
}

// The paragraph's own reference goes before its style's. A w:numId of "0" on the paragraph looks
// like no reference here and would fall through to the style, so callers ask listingSuppressed
// first.
std::optional<listReference> listReferenceOf(Document& d, const ParagraphXML& p) {
  if (auto r = numPrReference(wdoc(d).w(), wdoc(d).w().child(p.el, "pPr"))) return r;
  return styleListReference(d, p.Style);
}

// Looks only at the paragraph's own w:numPr; a style that switches numbering off is dealt with in
// styleListReference.
bool listingSuppressed(const ParagraphXML& p) {
  const xml::Prefixed& w = wdoc(*p.doc).w();
  pugi::xml_node numId = w.child(w.child(w.child(p.el, "pPr"), "numPr"), "numId");
  return numId && w.attr(numId, "val") == "0";
}

// Empty stands for a missing part, an unknown instance and an instance without a definition alike.
std::string numAbstract(Document& d, const std::string& numID) {
  auto np = numberingRoot(d, false);
  if (!np.ok() || !np->root) return {};
  pugi::xml_node num = numInstanceIn(np->root, np->prefix, numID);
  return std::string(xml::AttrUnder(xml::Child(num, np->prefix, "abstractNumId"), np->prefix, "val"));
}

// The first number of level 0, as text; "1" when the part, the definition, its level 0 or the
// start value is missing.
std::string abstractStart(Document& d, const std::string& abstractID) {
  auto np = numberingRoot(d, false);
  if (!np.ok() || !np->root) return "1";
  const std::string& n = np->prefix;
  for (pugi::xml_node a = np->root.first_child(); a; a = a.next_sibling()) {
    if (!xml::Is(a, n, "abstractNum") || xml::AttrUnder(a, n, "abstractNumId") != abstractID) continue;
    for (pugi::xml_node lvl = a.first_child(); lvl; lvl = lvl.next_sibling()) {
      if (!xml::Is(lvl, n, "lvl") || xml::AttrUnder(lvl, n, "ilvl") != "0") continue;
      std::string_view start = xml::AttrUnder(xml::Child(lvl, n, "start"), n, "val");
      if (!start.empty()) return std::string(start);
    }
  }
  return "1";
}

// Collects only the restarts (w:startOverride), in document order, so allocateNumInstance can
// write them to a new instance. A missing level reads as "0" and a missing start as "1". An
// unknown instance gives a null node and so an empty list.
std::vector<levelOverride> numOverrides(Document& d, const std::string& numID) {
  std::vector<levelOverride> out;
  auto np = numberingRoot(d, false);
  if (!np.ok() || !np->root) return out;
  const std::string& n = np->prefix;
  pugi::xml_node num = numInstanceIn(np->root, n, numID);
  for (pugi::xml_node o = num.first_child(); o; o = o.next_sibling()) {
    if (!xml::Is(o, n, "lvlOverride")) continue;
    std::string ilvl(xml::AttrUnder(o, n, "ilvl"));
    if (ilvl.empty()) ilvl = "0";
    for (pugi::xml_node s = o.first_child(); s; s = s.next_sibling()) {
      if (!xml::Is(s, n, "startOverride")) continue;
      std::string start(xml::AttrUnder(s, n, "val"));
      out.push_back({ilvl, start.empty() ? "1" : start});
    }
  }
  return out;
}

// Adds an instance of `abstractID` under the next free number and returns that number. The
// definition is not looked up, so it is for the caller to have made it.
base::Result<std::string> allocateNumInstance(Document& d, const std::string& abstractID,
                                              const std::vector<levelOverride>& overrides) {
  auto np = numberingRoot(d, true);
  if (!np.ok()) return np.error();
  const std::string& n = np->prefix;
  const std::string id = std::to_string(maxNumberingID(np->root, n, "num", "numId") + 1);
  // After every instance, but before the n:numIdMacAtCleanup that the
  // schema puts last (Word writes one into many documents).
  const std::string name = qname(n, "num");
  pugi::xml_node cleanup = xml::Child(np->root, n, "numIdMacAtCleanup");
  pugi::xml_node num = cleanup ? np->root.insert_child_before(name.c_str(), cleanup) : np->root.append_child(name.c_str());
  num.append_attribute(qname(n, "numId").c_str()) = id.c_str();
  appendVal(num, n, "abstractNumId", abstractID);
  // The overrides follow w:abstractNumId, which the schema wants first in an instance.
  for (const levelOverride& o : overrides) {
    pugi::xml_node lo = num.append_child(qname(n, "lvlOverride").c_str());
    lo.append_attribute(qname(n, "ilvl").c_str()) = o.ilvl.c_str();
    appendVal(lo, n, "startOverride", o.start);
  }
  return id;
}

// Despite the name, the levels are not copied: the new definition has the standard levels for
// `kind`, and only the start of level 0 comes from `from`. A list that began at 5 still begins at
// 5.
base::Result<std::string> cloneListAbstract(Document& d, const ListKind& kind, const std::string& style,
                                            const std::string& from) {
  // Read the old start before the part changes under us.
  const std::string start = abstractStart(d, from);
  auto np = numberingRoot(d, true);
  if (!np.ok()) return np.error();
  const std::string& n = np->prefix;
  const std::string id = std::to_string(maxNumberingID(np->root, n, "abstractNum", "abstractNumId") + 1);
  pugi::xml_node a = buildListAbstract(np->root, firstNum(np->root, n), n, kind, id, style);
  if (start != "1") {
    // The first w:lvl is level 0, and buildListAbstract gives each level a start, so both the
    // element and its attribute are there to be changed.
    pugi::xml_node startEl = xml::Child(xml::Child(a, n, "lvl"), n, "start");
    xml::FindAttr(startEl, n, "val").set_value(start.c_str());
  }
  return id;
}

// Gives a style its numbering only where it has none of its own. A missing style sheet, an unknown
// style and an existing w:numPr all leave things as they are and count as success.
base::Error attachStyleNumbering(Document& d, const std::string& style, const std::string& numID) {
  auto tree = stylesDoc(d);
  if (!tree.ok()) return tree.error();
  if (!*tree) return {};
  const xml::Prefixed& w = wdoc(d).w();
  pugi::xml_node s = styleElement(w, (*tree)->Root(), style);
  if (!s) return {};
  pugi::xml_node pPr = w.child(s, "pPr");
  if (!pPr) {
    pugi::xml_node rPr = w.child(s, "rPr");
    // The schema puts w:pPr before w:rPr in a style, so a new one cannot simply be appended when
    // w:rPr is there.
    pPr = rPr ? s.insert_child_before(w.name("pPr").c_str(), rPr) : s.append_child(w.name("pPr").c_str());
  }
  if (w.child(pPr, "numPr")) return {};
  pugi::xml_node numPr = insertParagraphProperty(w, pPr, "numPr");
  // No w:ilvl is written, which numPrReference reads as level 0.
  numPr.append_child(w.name("numId").c_str()).append_attribute(w.name("val").c_str()) = numID.c_str();
  return {};
}

// Returns the definition behind a list style. If the style's chain already leads to an instance
// with a definition, that one is reused and nothing is written. Otherwise it makes a definition,
// then an instance of it, then ties the style to the instance, each step needing the id from the
// one before.
base::Result<std::string> ensureListAbstract(Document& d, const ListKind& kind, const std::string& style) {
  if (auto ref = styleListReference(d, style)) {
    auto np = numberingRoot(d, false);
    if (!np.ok()) return np.error();
    if (np->root) {
      const std::string& n = np->prefix;
      if (pugi::xml_node num = numInstanceIn(np->root, n, ref->numID)) {
        for (pugi::xml_node c = num.first_child(); c; c = c.next_sibling()) {
          if (!xml::Is(c, n, "abstractNumId")) continue;
          std::string_view v = xml::AttrUnder(c, n, "val");
          if (!v.empty()) return std::string(v);
        }
      }
    }
  }
  auto np = numberingRoot(d, true);
  if (!np.ok()) return np.error();
  const std::string& n = np->prefix;
  const std::string id = std::to_string(maxNumberingID(np->root, n, "abstractNum", "abstractNumId") + 1);
  buildListAbstract(np->root, firstNum(np->root, n), n, kind, id, style);
  auto inst = allocateNumInstance(d, id, {});
  if (!inst.ok()) return inst.error();
  if (auto err = attachStyleNumbering(d, style, *inst)) return err;
  return id;
}

// Maps each definition in use to whether every paragraph it lists is among the changes. If
// definition 3 lists paragraphs 4, 5 and 6 and the changes take only 4 and 5 out of it, it maps to
// false; with 6 as well, to true.
std::map<std::string, bool> abstractsFullyCovered(Document& d, const std::vector<StyleChange>& changes) {
  // A change to a style outside the lists leaves a numbered paragraph in
  // its list (planListNumbering), so it does not take its part in it.
  const xml::Prefixed& w = wdoc(d).w();
  numberFormats formats(d);
  std::set<int64_t> pids;
  for (const StyleChange& c : changes) {
    if (c.List.empty()) {
      pugi::xml_node pPr = w.child(d.BodyParagraphs()[size_t(c.Pid)].el, "pPr");
      if (!w.child(pPr, "numPr") || c.KeepNumbering) continue;
      if (auto own = numPrReference(w, pPr); own && formats.numbered(*own)) continue;
    }
    pids.insert(c.Pid);
  }
  std::map<std::string, bool> covered;
  // Each style's reference once: this reads every paragraph of the book.
  std::map<std::string, std::optional<listReference>, std::less<>> styleRefs;
  for (const ParagraphXML& p : d.BodyParagraphs()) {
    // A paragraph with its numbering switched off belongs to no list, and its style must not be
    // asked.
    if (listingSuppressed(p)) continue;
    std::optional<listReference> ref = numPrReference(w, w.child(p.el, "pPr"));
    if (!ref) {
      auto it = styleRefs.find(p.Style);
      if (it == styleRefs.end()) it = styleRefs.emplace(p.Style, styleListReference(d, p.Style)).first;
      ref = it->second;
    }
    if (!ref) continue;
    const std::string def = numAbstract(d, ref->numID);
    if (def.empty()) continue;
    // An entry starts as true and one paragraph outside the changes makes it false for good,
    // because emplace does not overwrite it.
    auto [it, inserted] = covered.emplace(def, true);
    if (!pids.count(p.Index)) it->second = false;
  }
  return covered;
}

// Works in two passes. The first handles changes into a list and does all the writing to styles
// and numbering; the second handles changes out of the lists and only reads. A paragraph missing
// from the result needs no change to its numbering.
base::Result<std::map<int64_t, listPlan>> planListNumbering(Document& d, const std::vector<StyleChange>& changes) {
  std::map<int64_t, listPlan> plans;
  std::map<std::string, std::string> cloned;     // kind "|" old definition -> new definition
  std::map<std::string, std::string> allocated;  // kind "|" old instance -> new instance
  std::set<std::string> kindsEnsured;
  // Taken before anything is written: ensureListAbstract may give a style numbering, and
  // paragraphs in that style would then count as listed.
  const std::map<std::string, bool> covered = abstractsFullyCovered(d, changes);
  const xml::Prefixed& w = wdoc(d).w();
  // Not asked for a format until the second pass, when the numbering part no longer changes, so
  // its remembered answers stay true.
  numberFormats formats(d);
  for (const StyleChange& c : changes) {
    const ParagraphXML& p = d.BodyParagraphs()[size_t(c.Pid)];
    if (c.List.empty()) continue;  // planned below, once every list style has its numbering
    if (kindsEnsured.insert(c.List).second) {
      auto def = ensureListAbstract(d, c.List, c.StyleID);
      if (!def.ok()) return def.error();
    }
    if (listingSuppressed(p)) continue;
    auto ref = listReferenceOf(d, p);
    if (!ref) continue;
    const std::string def = numAbstract(d, ref->numID);
    auto cov = covered.find(def);
    // A definition shared with paragraphs that stay behind is kept, so the list is not torn in
    // two. One absent from `covered` came into use after the map was made, for instance through a
    // style just given numbering.
    if (!def.empty() && (cov == covered.end() || !cov->second)) {
      plans[c.Pid] = listPlan{ref, false};
      continue;
    }
    // Say instances 4 and 6 of definition 2 both become bullets. The key "bullet|2" yields one new
    // definition for them, while "bullet|4" and "bullet|6" yield two instances, so two lists that
    // counted apart still do.
    const std::string defKey = c.List + "|" + def;
    auto dit = cloned.find(defKey);
    if (dit == cloned.end()) {
      auto nd = cloneListAbstract(d, c.List, c.StyleID, def);
      if (!nd.ok()) return nd.error();
      dit = cloned.emplace(defKey, *nd).first;
    }
    const std::string instKey = c.List + "|" + ref->numID;
    auto iit = allocated.find(instKey);
    if (iit == allocated.end()) {
      auto ni = allocateNumInstance(d, dit->second, numOverrides(d, ref->numID));
      if (!ni.ok()) return ni.error();
      iit = allocated.emplace(instKey, *ni).first;
    }
    // The instance is new but the level is the old one, so nesting survives the restyle.
    plans[c.Pid] = listPlan{listReference{iit->second, ref->ilvl}, false};
  }
  // Changes that leave the lists. Bullets go with the list; numbers are
  // the reader's way through the text, and a restyle that dropped them
  // would change it (with KeepNumbering bullets stay too). A paragraph
  // that is to end up unlisted while its new style numbers (through
  // w:basedOn, a house list style that was just given numbering) has its
  // numbering switched off, w:numId "0", or the new style would number it.
  // The style sheet no longer changes here, and a book restyles thousands
  // of paragraphs between a few dozen styles: each style is looked up once.
  std::map<std::string, std::optional<listReference>, std::less<>> styleRefs;
  // The returned reference stays valid while further styles are looked up, since inserting into a
  // std::map does not move its entries.
  auto styleRef = [&](const std::string& id) -> const std::optional<listReference>& {
    auto it = styleRefs.find(id);
    if (it == styleRefs.end()) it = styleRefs.emplace(id, styleListReference(d, id)).first;
    return it->second;
  };
  for (const StyleChange& c : changes) {
    if (!c.List.empty()) continue;
    const ParagraphXML& p = d.BodyParagraphs()[size_t(c.Pid)];
    pugi::xml_node pPr = w.child(p.el, "pPr");
    const bool styleNumbers = styleRef(c.StyleID).has_value();
    const listPlan off{listReference{"0", "0"}, false};
    if (w.child(pPr, "numPr")) {
      auto own = numPrReference(w, pPr);
      // What the paragraph says itself already holds against the new style: either its numbering
      // is off, or its own reference is to stay. No plan is needed.
      if (listingSuppressed(p) || (own && (c.KeepNumbering || formats.numbered(*own)))) continue;
      // A paragraph with its own bullets and a new style that does not number gets a plan with no
      // reference and the flag set; if the new style numbers, it gets "0" instead.
      plans[c.Pid] = styleNumbers ? off : listPlan{std::nullopt, true};
      continue;
    }
    // Here the numbering came from the old style and would vanish with it. To keep it, the
    // reference is written on the paragraph, unless the new style numbers too; then that style's
    // numbering applies and nothing is planned.
    const std::optional<listReference>& old = styleRef(p.Style);
    const bool keep = old && (c.KeepNumbering || formats.numbered(*old));
    if (keep && !styleNumbers) {
      plans[c.Pid] = listPlan{old, false};
    } else if (!keep && styleNumbers) {
      plans[c.Pid] = off;
    }
  }
  return plans;
}

}  // namespace docx

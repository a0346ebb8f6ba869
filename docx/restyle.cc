#include "docx/restyle.h"

#include "docx/proporder.h"
#include "docx/internal/history.h"
#include "docx/internal/shadow.h"

#include <algorithm>

#include "base/format.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/paragraph.h"
#include "docx/styles.h"

namespace docx {

std::string pPrChangeAuthor(const ParagraphXML& p) {
  const xml::Prefixed& w = wdoc(*p.doc).w();
  return std::string(w.attr(w.child(w.child(p.el, "pPr"), "pPrChange"), "author"));
}

void setStyle(ParagraphXML& p, const std::string& styleID, const std::optional<listReference>& ref, bool strip,
              const RedlineOptions& o) {
  Document& d = *p.doc;
  const xml::Prefixed& w = wdoc(d).w();
  xml::Tree& tree = wdoc(d).doc();
  pugi::xml_node pPr = w.child(p.el, "pPr");
  if (!pPr) pPr = p.el.prepend_child(w.name("pPr").c_str());

  // The record takes its id now and the properties as they stand, or an
  // earlier record's original.
  pugi::xml_node change = beginPropertyChange(d, pPr, "pPrChange", o, {"rPr", "sectPr"});

  pugi::xml_node pStyle = w.child(pPr, "pStyle");
  if (styleID.empty()) {
    if (pStyle) tree.Remove(pStyle);
    pStyle = {};
  } else if (pStyle) {
    pugi::xml_attribute val = xml::FindAttr(pStyle, w.prefix(), "val");
    if (!val) val = pStyle.append_attribute(w.name("val").c_str());
    val.set_value(styleID.c_str());
  } else {
    pStyle = pPr.prepend_child(w.name("pStyle").c_str());
    pStyle.append_attribute(w.name("val").c_str()) = styleID.c_str();
  }
  p.Style = styleID;

  if (strip) {
    if (pugi::xml_node numPr = w.child(pPr, "numPr")) tree.Remove(numPr);
  } else if (ref) {
    if (pugi::xml_node numPr = w.child(pPr, "numPr")) tree.Remove(numPr);
    pugi::xml_node numPr = insertParagraphProperty(w, pPr, "numPr");
    numPr.append_child(w.name("ilvl").c_str()).append_attribute(w.name("val").c_str()) = ref->ilvl.c_str();
    numPr.append_child(w.name("numId").c_str()).append_attribute(w.name("val").c_str()) = ref->numID.c_str();
  }

  pPr.append_move(change);
}

base::Result<std::vector<int64_t>> ApplyStyleChanges(Document& d, const std::vector<StyleChange>& changes,
                                                     RedlineOptions o) {
  o = withDefaults(std::move(o));
  auto defs = StyleDefs(d);
  if (!defs.ok()) return defs.error();
  const auto& paras = d.BodyParagraphs();
  for (const StyleChange& c : changes) {
    if (c.Pid < 0 || c.Pid >= int64_t(paras.size()))
      return base::Errorf("style change: no paragraph %d in this document", c.Pid);
    if (!c.StyleID.empty() && !defs->count(c.StyleID))
      return base::Errorf("style change: paragraph %d names style %q, which this document does not define", c.Pid,
                          c.StyleID);
  }
  std::vector<int64_t> skipped;
  std::vector<StyleChange> apply;
  // A text box Word keeps twice is restyled through the copy Word shows,
  // and its other copy is then made again from it, as edits are: a style
  // named on either copy shows in every reader. The same change named on
  // both is made once.
  const bool shadows = hasShadows(d);
  for (StyleChange c : changes) {
    const int64_t named = c.Pid;
    if (shadows && paras[size_t(c.Pid)].ShadowOf >= 0) c.Pid = paras[size_t(c.Pid)].ShadowOf;
    const std::string author = pPrChangeAuthor(paras[size_t(c.Pid)]);
    if (!author.empty() && author != o.Author) {
      skipped.push_back(named);
    } else if (!shadows || paras[size_t(c.Pid)].Shadow < 0 || std::find(apply.begin(), apply.end(), c) == apply.end()) {
      apply.push_back(std::move(c));
    }
  }
  auto plans = planListNumbering(d, apply);
  if (!plans.ok()) return plans.error();
  for (const StyleChange& c : apply) {
    // The index owns its records; restyling updates the record's Style so
    // later readers in the run see the new style.
    ParagraphXML& p = const_cast<ParagraphXML&>(paras[size_t(c.Pid)]);
    listPlan plan;
    if (auto it = plans->find(c.Pid); it != plans->end()) plan = it->second;
    setStyle(p, c.StyleID, plan.set, plan.strip, o);
  }
  if (shadows) {
    std::vector<int64_t> pids;
    for (const StyleChange& c : apply) pids.push_back(c.Pid);
    syncShadows(d, pids);
  }
  return skipped;
}

}  // namespace docx

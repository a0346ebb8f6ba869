#include "docx/proporder.h"

#include <iterator>

namespace docx {
namespace {

constexpr std::string_view kRunOrder[] = {
    "rStyle",     "rFonts",  "b",         "bCs",       "i",       "iCs",     "caps",
    "smallCaps",  "strike",  "dstrike",   "outline",   "shadow",  "emboss",  "imprint",
    "noProof",    "snapToGrid", "vanish", "webHidden", "color",   "spacing", "w",
    "kern",       "position", "sz",       "szCs",      "highlight", "u",     "effect",
    "bdr",        "shd",     "fitText",   "vertAlign", "rtl",     "cs",      "em",
    "lang",       "eastAsianLayout", "specVanish", "oMath", "ins", "del",   "moveFrom",
    "moveTo",     "rPrChange"};

constexpr std::string_view kParagraphOrder[] = {
    "pStyle",      "keepNext",     "keepLines",    "pageBreakBefore", "framePr",
    "widowControl", "numPr",       "suppressLineNumbers", "pBdr",     "shd",
    "tabs",        "suppressAutoHyphens", "kinsoku", "wordWrap",      "overflowPunct",
    "topLinePunct", "autoSpaceDE", "autoSpaceDN",  "bidi",            "adjustRightInd",
    "snapToGrid",  "spacing",      "ind",          "contextualSpacing", "mirrorIndents",
    "suppressOverlap", "jc",       "textDirection", "textAlignment",  "textboxTightWrap",
    "outlineLvl",  "divId",        "cnfStyle",     "rPr",             "sectPr",
    "pPrChange"};

template <size_t N>
size_t rankOf(const std::string_view (&order)[N], const xml::Prefixed& w, pugi::xml_node e) {
  for (size_t i = 0; i < N; ++i) {
    if (w.is(e, order[i])) return i;
  }
  return N;  // not one we know: it stays after the known ones
}

template <size_t N>
pugi::xml_node insertOrdered(const std::string_view (&order)[N], const xml::Prefixed& w,
                             pugi::xml_node props, std::string_view local) {
  size_t rank = 0;
  while (rank < N && order[rank] != local) ++rank;
  for (pugi::xml_node e = props.first_child(); e; e = e.next_sibling()) {
    if (e.type() == pugi::node_element && rankOf(order, w, e) > rank) {
      return props.insert_child_before(w.name(local).c_str(), e);
    }
  }
  return props.append_child(w.name(local).c_str());
}

}  // namespace

pugi::xml_node insertRunProperty(const xml::Prefixed& w, pugi::xml_node rPr, std::string_view local) {
  return insertOrdered(kRunOrder, w, rPr, local);
}

pugi::xml_node insertParagraphProperty(const xml::Prefixed& w, pugi::xml_node pPr,
                                       std::string_view local) {
  return insertOrdered(kParagraphOrder, w, pPr, local);
}

}  // namespace docx

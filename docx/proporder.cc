/*
 * Gives a new property element its place among its siblings and reports the place of existing
 * ones. The tables hold local names in sequence, and an element's rank is its index in the table
 * for its parent. The exported insert functions each bind one table and hand over to
 * insertOrdered, which ranks the existing children through rankOf and creates the node in front of
 * the first that ranks higher. schemaRank reads the same tables, choosing one by the parent's
 * name. No state is kept between calls, but an insertion relies on the children already standing
 * in sequence.
 */
#include "docx/proporder.h"

#include <iterator>

namespace docx {
namespace {

// The index is the rank, so a name added here must go at its place in the sequence: a wrong slot
// misplaces that element among its neighbours. Names carry no prefix.
constexpr std::string_view kRunOrder[] = {
    "rStyle",     "rFonts",  "b",         "bCs",       "i",       "iCs",     "caps",
    "smallCaps",  "strike",  "dstrike",   "outline",   "shadow",  "emboss",  "imprint",
    "noProof",    "snapToGrid", "vanish", "webHidden", "color",   "spacing", "w",
    "kern",       "position", "sz",       "szCs",      "highlight", "u",     "effect",
    "bdr",        "shd",     "fitText",   "vertAlign", "rtl",     "cs",      "em",
    "lang",       "eastAsianLayout", "specVanish", "oMath", "ins", "del",   "moveFrom",
    "moveTo",     "rPrChange"};

// Some names recur with other ranks, so the tables can't be merged: spacing is 21 here and 19
// among run properties.
constexpr std::string_view kParagraphOrder[] = {
    "pStyle",      "keepNext",     "keepLines",    "pageBreakBefore", "framePr",
    "widowControl", "numPr",       "suppressLineNumbers", "pBdr",     "shd",
    "tabs",        "suppressAutoHyphens", "kinsoku", "wordWrap",      "overflowPunct",
    "topLinePunct", "autoSpaceDE", "autoSpaceDN",  "bidi",            "adjustRightInd",
    "snapToGrid",  "spacing",      "ind",          "contextualSpacing", "mirrorIndents",
    "suppressOverlap", "jc",       "textDirection", "textAlignment",  "textboxTightWrap",
    "outlineLvl",  "divId",        "cnfStyle",     "rPr",             "sectPr",
    "pPrChange"};

constexpr std::string_view kStyleOrder[] = {
    "name",      "aliases",      "basedOn",  "next",     "link",          "autoRedefine", "hidden",
    "uiPriority", "semiHidden",  "unhideWhenUsed", "qFormat", "locked",     "personal",     "personalCompose",
    "personalReply", "rsid",     "pPr",      "rPr",      "tblPr",         "trPr",         "tcPr",
    "tblStylePr"};

constexpr std::string_view kFontOrder[] = {"altName",    "panose1",    "charset",      "family",
                                           "notTrueType", "pitch",     "sig",          "embedRegular",
                                           "embedBold",  "embedItalic", "embedBoldItalic"};

constexpr std::string_view kSectionOrder[] = {
    "headerReference", "footerReference", "footnotePr", "endnotePr", "type",    "pgSz",
    "pgMar",           "paperSrc",        "pgBorders",  "lnNumType", "pgNumType", "cols",
    "formProt",        "vAlign",          "noEndnote",  "titlePg",   "textDirection", "bidi",
    "rtlGutter",       "docGrid",         "printerSettings", "sectPrChange"};

constexpr std::string_view kSettingsOrder[] = {
    "writeProtection", "view", "zoom", "removePersonalInformation", "removeDateAndTime",
    "doNotDisplayPageBoundaries", "displayBackgroundShape", "printPostScriptOverText",
    "printFractionalCharacterWidth", "printFormsData", "embedTrueTypeFonts", "embedSystemFonts",
    "saveSubsetFonts", "saveFormsData", "mirrorMargins", "alignBordersAndEdges", "bordersDoNotSurroundHeader",
    "bordersDoNotSurroundFooter", "gutterAtTop", "hideSpellingErrors", "hideGrammaticalErrors",
    "activeWritingStyle", "proofState", "formsDesign", "attachedTemplate", "linkStyles",
    "stylePaneFormatFilter", "stylePaneSortMethod", "documentType", "mailMerge", "revisionView",
    "trackRevisions", "doNotTrackMoves", "doNotTrackFormatting", "documentProtection", "autoFormatOverride",
    "styleLockTheme", "styleLockQFSet", "defaultTabStop", "autoHyphenation", "consecutiveHyphenLimit",
    "hyphenationZone", "doNotHyphenateCaps", "showEnvelope", "summaryLength", "clickAndTypeStyle",
    "defaultTableStyle", "evenAndOddHeaders", "bookFoldRevPrinting", "bookFoldPrinting",
    "bookFoldPrintingSheets", "drawingGridHorizontalSpacing", "drawingGridVerticalSpacing",
    "displayHorizontalDrawingGridEvery", "displayVerticalDrawingGridEvery",
    "doNotUseMarginsForDrawingGridOrigin", "drawingGridHorizontalOrigin", "drawingGridVerticalOrigin",
    "doNotShadeFormData", "noPunctuationKerning", "characterSpacingControl", "printTwoOnOne",
    "strictFirstAndLastChars", "noLineBreaksAfter", "noLineBreaksBefore", "savePreviewPicture",
    "doNotValidateAgainstSchema", "saveInvalidXml", "ignoreMixedContent", "alwaysShowPlaceholderText",
    "doNotDemarcateInvalidXml", "saveXmlDataOnly", "useXSLTWhenSaving", "saveThroughXslt", "showXMLTags",
    "alwaysMergeEmptyNamespace", "updateFields", "hdrShapeDefaults", "footnotePr", "endnotePr", "compat",
    "docVars", "rsids", "mathPr", "attachedSchema", "themeFontLang", "clrSchemeMapping",
    "doNotIncludeSubdocsInStats", "doNotAutoCompressPictures", "forceUpgrade", "captions",
    "readModeInkLockDown", "smartTagType", "schemaLibrary", "shapeDefaults", "doNotEmbedSmartTags",
    "decimalSymbol", "listSeparator"};

// Scans for the first name that matches e under the main prefix. An element with the same local
// name under another prefix matches nothing and gets N, one past the last rank.
template <size_t N>
size_t rankOf(const std::string_view (&order)[N], const xml::Prefixed& w, pugi::xml_node e) {
  for (size_t i = 0; i < N; ++i) {
    if (w.is(e, order[i])) return i;
  }
  return N;  // not one we know: it stays after the known ones
}

// Adds without looking for an element of the same name, so a caller that wants only one must check
// first. For i (rank 4) among rStyle (0), rFonts (1) and sz (23), the walk passes the first two
// and inserts before sz.
template <size_t N>
pugi::xml_node insertOrdered(const std::string_view (&order)[N], const xml::Prefixed& w,
                             pugi::xml_node props, std::string_view local) {
  // local is bare, so it is compared directly, without w. A name not in the table leaves rank at
  // N.
  size_t rank = 0;
  while (rank < N && order[rank] != local) ++rank;
  for (pugi::xml_node e = props.first_child(); e; e = e.next_sibling()) {
    // Text and comments have no rank and are stepped over. The comparison is strict, so a repeated
    // element lands behind its equals, and an unknown child, at N, still follows a known newcomer.
    if (e.type() == pugi::node_element && rankOf(order, w, e) > rank) {
      return props.insert_child_before(w.name(local).c_str(), e);
    }
  }
  // Reached when props is empty, when no child ranks above the new element, or when local is
  // unknown, since no rank exceeds N.
  return props.append_child(w.name(local).c_str());
}

}  // namespace

pugi::xml_node insertStyleChild(const xml::Prefixed& w, pugi::xml_node style, std::string_view local) {
  return insertOrdered(kStyleOrder, w, style, local);
}

pugi::xml_node insertFontChild(const xml::Prefixed& w, pugi::xml_node font, std::string_view local) {
  return insertOrdered(kFontOrder, w, font, local);
}

pugi::xml_node insertSettingsChild(const xml::Prefixed& w, pugi::xml_node settings, std::string_view local) {
  return insertOrdered(kSettingsOrder, w, settings, local);
}

// Goes by parent_local and doesn't look at e's real parent. Ranks compare only within one parent:
// an unknown element gives 11 under font but 44 under rPr.
size_t schemaRank(const xml::Prefixed& w, std::string_view parent_local, pugi::xml_node e) {
  if (parent_local == "rPr") return rankOf(kRunOrder, w, e);
  if (parent_local == "pPr") return rankOf(kParagraphOrder, w, e);
  if (parent_local == "style") return rankOf(kStyleOrder, w, e);
  if (parent_local == "font") return rankOf(kFontOrder, w, e);
  if (parent_local == "sectPr") return rankOf(kSectionOrder, w, e);
  if (parent_local == "settings") return rankOf(kSettingsOrder, w, e);
  // A parent without a table ranks all its children alike, so comparing siblings finds nothing out
  // of order.
  return 0;
}

pugi::xml_node insertRunProperty(const xml::Prefixed& w, pugi::xml_node rPr, std::string_view local) {
  return insertOrdered(kRunOrder, w, rPr, local);
}

pugi::xml_node insertParagraphProperty(const xml::Prefixed& w, pugi::xml_node pPr,
                                       std::string_view local) {
  return insertOrdered(kParagraphOrder, w, pPr, local);
}

}  // namespace docx

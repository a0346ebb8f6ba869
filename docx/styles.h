// The document's own paragraph styles, and what the house-style planner
// needs to know about each body paragraph.
//
//   auto facts = docx::Facts(*doc);
//   if (!facts.ok()) return facts.error();   // "parsing word/styles.xml: ..."
//   for (const docx::ParagraphFacts& f : *facts)
//     ...f.Pid, f.StyleName, f.Bulleted, f.Monospaced...
//
// Every operation that reads or changes "word/styles.xml" goes through
// stylesDoc, so a run works on one tree of the style sheet: once read, the
// part is registered with the Document and Save writes it back
// re-serialised, even when the run only read it. Elements and attributes of
// the style sheet are matched with the main document's prefix (wPrefix).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "docx/xml.h"

namespace docx {

class Document;
class ParagraphXML;

// One paragraph style of the document.
struct StyleDef {
  std::string ID;       // its w:styleId
  std::string Name;     // the w:val of its w:name when not empty, else the id
  std::string BasedOn;  // the w:val of its w:basedOn; empty without one
  bool operator==(const StyleDef&) const = default;
};

// The document's paragraph styles by id: style elements whose w:type is
// "paragraph", absent or empty, and whose w:styleId is not empty; a later
// element with an id already seen replaces the earlier one. Built afresh
// from the style sheet's tree on every call, so styles installed during the
// run are in the next catalogue. Empty without a style sheet (or with one
// that has no root element). Error: "parsing word/styles.xml: %w".
base::Result<std::map<std::string, StyleDef>> StyleDefs(Document& d);

// What the style planner reads about one body paragraph.
struct ParagraphFacts {
  int64_t Pid = 0;        // its pid
  std::string Style;      // its style id; empty when it has none
  std::string StyleName;  // Name of Style in StyleDefs; empty when Style is empty or no paragraph style there
  std::string Text;       // its text view
  // Word numbers it (as opposed to bulleting it): its own w:pPr has a
  // w:numPr whose list level, looked up in the numbering part, has a number
  // format other than "bullet" and "none". A level without a w:numFmt is
  // numbered in decimal, as Word reads it. Numbering reached only through
  // the paragraph's style does not count.
  bool Numbered = false;
  // Its own w:pPr holds a w:numPr (numbered paragraphs included, and
  // whatever the w:numId says); numbering through its style does not count.
  bool Bulleted = false;
  // Every run with text is monospaced (paragraphIsMonospaced), or its
  // style's face sets it apart as a code line (MonospacedStyles::CodeLines).
  bool Monospaced = false;
  bool HasDrawing = false;  // a w:drawing or w:pict lies anywhere below the paragraph
  bool Shaded = false;      // paragraphIsShaded
  // The innermost table that holds it: tables are numbered from 1 in the
  // order their first paragraphs come; 0 outside tables.
  int64_t Table = 0;
  bool operator==(const ParagraphFacts&) const = default;
};

// One entry per indexed paragraph, in pid order. The only error is the
// style sheet's parse failure ("parsing word/styles.xml: %w"), and then
// nothing is returned. Without a style sheet every StyleName is empty. A
// numbering part that does not parse only leaves Numbered false.
base::Result<std::vector<ParagraphFacts>> Facts(Document& d);

// The paragraph styles of the document set in a monospace face: the
// first w:rFonts with a face or a theme font met in the style's own w:rPr,
// then its w:basedOn's and so on up the chain, and else in the document
// defaults (w:docDefaults/w:rPrDefault), names a face that isMonospaceFont
// accepts (w:ascii, a blank, w:hAnsi) and no theme font. Read in one walk
// of the style sheet, from the run's tree of it when there is one, else
// from the stored bytes (nothing is registered); empty without a readable
// sheet. The spacing repair, extraction and Facts all ask it.
class MonospacedStyles {
 public:
  // Whether a paragraph of style id `style` is set in a monospace face by
  // its style: an empty id, or one the sheet lacks, stands for the default
  // paragraph style, as Word reads it.
  bool Monospaced(std::string_view style) const {
    if (style.empty() || !known_.count(style)) return default_;
    return ids_.count(style) > 0;
  }
  // Whether that face sets the paragraph apart as a code line: its style
  // is monospaced and the default paragraph style is not. A manuscript
  // typed wholly in a monospace face tells its code from its prose by
  // nothing its faces say, so there no style's face makes code.
  bool CodeLines(std::string_view style) const { return !default_ && Monospaced(style); }

 private:
  friend MonospacedStyles MonospacedParagraphStyles(Document& d);
  std::set<std::string, std::less<>> ids_, known_;
  bool default_ = false;
};
MonospacedStyles MonospacedParagraphStyles(Document& d);

// What a caller of Facts can spare it.
struct FactsOptions {
  // The text views in pid order, one per indexed paragraph, when the caller
  // has them already: they become the Texts as they are. Any other count is
  // ignored and the views are built.
  std::vector<std::string> Texts;
  // False leaves every Shaded false without looking.
  bool Shaded = true;
  // One flag per indexed paragraph, in pid order: false leaves that
  // paragraph's HasDrawing false and its Monospaced to its style's face,
  // without walking its runs, which is most of the work. Any other count
  // walks every paragraph.
  std::vector<bool> Walk;
  // The document's MonospacedParagraphStyles, when the caller has them
  // already and the style sheet has not changed since; null reads them.
  const MonospacedStyles* Mono = nullptr;
};

// Facts, with the work `opts` spares left out; with default options the
// same as Facts(d).
base::Result<std::vector<ParagraphFacts>> Facts(Document& d, FactsOptions opts);

}  // namespace docx

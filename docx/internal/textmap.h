// The text map of a paragraph: its text view and, for each character, the
// XML nodes it came from. The writers place their changes through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "docx/edit_types.h"
#include "docx/paragraph.h"

namespace docx {

// One character of a paragraph as the walk finds it.
// (The flags sit beside the character, so that an entry packs into five
// words: a map holds one for every character of its paragraph.)
struct runeRef {
  char32_t ch = 0;           // a text character; U+0009 tab, U+000A break, U+FFFC object
  bool inIns = false;        // inside a tracked insertion or move destination
  bool inDel = false;        // inside a tracked deletion or move source
  bool isProtected = false;
  bool bold = false;
  pugi::xml_node run;        // the w:r holding it; for an equation, the equation element
  pugi::xml_node container;  // the element whose children hold `run`
  pugi::xml_node child;      // the run's child that produced it (w:t, w:tab, ...)
  int64_t off = 0;           // position among the code points of its w:t/w:delText
};

// The result of an outermost complex field of a paragraph: the raw
// characters [from, to) between its begin and end field characters, and
// those two w:fldChar elements (null where the field opens in an earlier
// paragraph or closes in a later one). Word rebuilds a result whenever it
// updates its fields, so a change written inside one would be lost.
struct fieldSpan {
  pugi::xml_node begin, end;
  int64_t from = 0, to = 0;
};

// The text view of a paragraph and the map back to the document.
struct textMap {
  std::string text;           // the view, UTF-8
  std::u32string runes;       // its code points
  std::vector<runeRef> refs;  // one per code point of the view
  std::vector<runeRef> raw;   // every kept character before white space collapses
  std::vector<int64_t> idx;   // per view code point, its position in raw
  std::vector<fieldSpan> fields;  // ascending; their characters are protected

  // The raw range [idx[s], idx[e-1]+1) of a valid view span [s, e);
  // std::nullopt when the span is not 0 <= s < e <= size.
  std::optional<Span> rawRange(Span s) const;
};

// The text map of `p`, built afresh from the tree at each call.
textMap buildTextMap(const ParagraphXML& p);

// buildTextMap with only `text`, `raw` and `idx` filled (and so
// rawRange): for writers that place changes by raw position and read the
// view only as text.
textMap buildRawMap(const ParagraphXML& p);

// buildRawMap into `m`, whatever it held, reusing its storage: for writers
// that read many paragraphs in turn.
void buildRawMapInto(const ParagraphXML& p, textMap& m);

}  // namespace docx

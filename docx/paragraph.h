// Body paragraphs: the paragraph index and each paragraph's text view.
//
// Every position the system exchanges names a paragraph by its pid: its
// 0-based place in a depth-first, document-order walk of every w:p below
// the main document's body (a paragraph before the paragraphs nested in it;
// table cells, content controls, text boxes and both branches of alternate
// content included). Inside a paragraph, positions are code points of its
// text view: the text as it reads with its tracked changes accepted, each
// object or equation as one U+FFFC, field codes left out, and white space
// collapsed (see buildTextMap).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "docx/classify.h"
#include "docx/edit_types.h"

namespace docx {

class Document;

// A table position: row and column count from 1 within the innermost table;
// Header is true in the table's first row.
struct CellRef {
  int64_t Row = 0;
  int64_t Col = 0;
  bool Header = false;
  bool operator==(const CellRef&) const = default;
};

// True for the characters before which a clause-ending mark ("!", ",",
// ".", ";", "?") needs no space in front of it: white space, the double
// quote, the apostrophe, ")", "]", "}", U+00BB, U+2019 and U+201D. The text
// view drops a space before such a mark when the mark ends the paragraph or
// one of these follows it ("word ." reads "word."; "a .b" keeps its space).
bool closesClauseBefore(char32_t r);

// Where a note reference, a comment's anchor or a bookmark sits in a
// paragraph's text view. Kind is "footnote", "endnote", "comment" or
// "bookmark"; Id the note's or comment's w:id, or the bookmark's name. At is
// a point ([p, p]) for a note reference, a comment with no range and a
// bookmark that marks a place, else the range the comment or bookmark
// covers, cut at the paragraph's ends when it runs on into another.
struct Mark {
  std::string Kind;
  std::string Id;
  Span At;
  bool operator==(const Mark&) const = default;
};

// A paragraph's text view with its protected and bold spans, as Text,
// ProtectedSpans and BoldSpans give them, from a single walk.
struct TextSpans {
  std::string Text;
  int64_t Runes = 0;  // the code points of Text
  std::vector<Span> Protected;
  std::vector<Span> Bold;
  // The stretches that are the result of a field, simple or complex (part
  // of Protected): Word makes that text anew when it updates the fields.
  std::vector<Span> FieldResults;
  // The marks that stand on its words, by start (none deleted; Word's own
  // cursor bookmark "_GoBack" left out).
  std::vector<Mark> Marks;
};

// One indexed body paragraph. A record stays valid as long as its Document;
// after AcceptRevisions or a split its pid may be stale (fetch
// BodyParagraphs again).
class ParagraphXML {
 public:
  int64_t Index = 0;            // the pid
  std::string Style;            // w:pPr/w:pStyle w:val, or empty
  std::optional<CellRef> Cell;  // none outside table cells

  pugi::xml_node el;        // the w:p element
  Document* doc = nullptr;  // the document that holds it
  // The complex fields open where the paragraph starts (a field whose
  // result runs over several paragraphs, such as a generated bibliography):
  // its text up to where they close is field result, and protected.
  int64_t openFields = 0;
  // Word keeps a text box in both branches of alternate content. On the
  // fallback's copy of a paragraph that reads as the choice's copy:
  // ShadowOf is the pid of the copy Word shows, and that copy's Shadow the
  // pid of this one; both -1 for every other paragraph. Writes to either
  // land on the shown copy and are made again on its shadow.
  int64_t ShadowOf = -1;
  int64_t Shadow = -1;

  // The text view: the chapter paragraph's text.
  std::string Text() const;
  // Maximal stretches of view positions that are protected (code runs and
  // fonts, hyperlinks, the results of simple and complex fields, tabs,
  // breaks, objects) and bold;
  // ascending and not touching.
  std::vector<Span> ProtectedSpans() const;
  std::vector<Span> BoldSpans() const;
  // Text, ProtectedSpans and BoldSpans at once, for less than their cost.
  TextSpans TextAndSpans() const;
  // ClassifyStyle of Style.
  Classified Kind() const;
  // True when the paragraph holds a tracked insertion, deletion or move
  // (its mark included), not counting nested paragraphs; formatting
  // revisions do not count.
  bool HasRevisions() const;
};

}  // namespace docx

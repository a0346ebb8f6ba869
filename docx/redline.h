// Tracked changes: the revision stamp and tracked text edits.
//
//   docx::RedlineOptions stamp{.Author = "Copyedit"};      // Date zero: now
//   if (auto err = doc.ApplyEdits(edits, stamp)) ...        // see ApplyEdits
//
// Every tracked writer of the Word layer stamps what it writes the same
// way: it applies withDefaults once, at its start, and makes each revision
// element (w:ins, w:del, w:rPrChange, w:pPrChange, ...) with
// revisionElement, so all elements of one call carry one author and one
// date, and ids come from the document's shared revision/comment counter.
//
// Elements created here carry the main document's prefix (wordDocument::w());
// so do attributes, except xml:space.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "base/error.h"
#include "docx/edit_types.h"
#include "docx/paragraph.h"
#include "docx/xml.h"

namespace docx {

struct runeRef;  // docx/internal/textmap.h

class Document;

// The author written when a stamp names none.
inline constexpr std::string_view kDefaultAuthor = "Tovrel CE";

// The stamp written on every revision element of one call.
struct RedlineOptions {
  // w:author; empty means kDefaultAuthor.
  std::string Author;
  // w:date; the zero time point (the epoch, the value-initialised
  // time_point) means the current time.
  std::chrono::system_clock::time_point Date{};
};

// `o` with an empty Author replaced by kDefaultAuthor and a zero Date by
// the current time (truncated to whole seconds).
RedlineOptions withDefaults(RedlineOptions o);

// `t` in UTC as "YYYY-MM-DDTHH:MM:SSZ", the fraction of a second dropped
// (2024-03-05T14:07:09Z).
std::string formatRevisionDate(std::chrono::system_clock::time_point t);

// A new element prefix:`tag` (tag is "ins", "del", "rPrChange", ...),
// prefix being the one the main document part binds to the main
// namespace, with exactly the attributes w:id (the next id of the
// document's counter, which it raises), w:author and w:date
// (formatRevisionDate), in that order. It belongs to `tree` (the main
// document tree when null) but is not placed: it waits in the tree's
// holder of removed nodes, which is never serialised, until the caller
// moves it to its place (insert_move_before, append_move, ...). `o` should
// already have had withDefaults applied; this writes what it is given.
pugi::xml_node revisionElement(Document& d, std::string_view tag, const RedlineOptions& o,
                               xml::Tree* tree = nullptr);

// A new element named `qualified` that belongs to `tree` but is not placed
// (see revisionElement).
pugi::xml_node newElement(xml::Tree& tree, std::string_view qualified);

// ---- Internal to the Word layer ----

// One piece of a rebuilt run: text (child null) or an element of the run
// copied whole (a tab, break, carriage return, drawing, object, picture,
// and the run children that make no character of the text view).
struct charPiece {
  std::string text;
  pugi::xml_node child;
};

// The pieces of `run` among `chars`, in order: consecutive characters of
// one w:t or w:delText joined into one text piece, any other producing
// child (matched by local name) an element piece. Characters of other runs
// are skipped.
std::vector<charPiece> piecesFor(std::span<const runeRef> chars, pugi::xml_node run);

// A new, unplaced w:r of the main document tree: a deep copy of `src`'s
// w:rPr (when `src` has one), then per piece a copy of its child or a w:t
// (w:delText when `forDeletion`) with xml:space="preserve" and the text.
pugi::xml_node buildRun(Document& d, pugi::xml_node src, const std::vector<charPiece>& pieces,
                        bool forDeletion);

// True when runs `a` and `b` are formatted alike: both without a w:rPr,
// or with w:rPr subtrees equal token for token (names, values and
// attributes in their order).
bool sameFormatting(pugi::xml_node a, pugi::xml_node b);

// Writes one span of paragraph `p` and its replacement as tracked
// changes, against the paragraph's current text view: a w:ins with the new
// text (when there is any) ahead of a w:del with the old, split per
// container (hyperlink, field, another insertion) the span crosses. The
// new text goes with the first stretch outside hyperlinks and simple
// fields; a span wholly inside one that reaches its end (or start) puts
// the new text right behind (or in front of) it, outside.
// `o` is used as given (callers apply withDefaults). Errors: "span [%d %d]
// does not fall inside this paragraph's text", "span [%d %d] covers an
// equation, which is not edited as a tracked change" (an equation is no
// run and has no tracked form here) and the consistency guards listed in
// redline.cc.
base::Error splice(const ParagraphXML& p, const RedlineOptions& o, const LocatedEdit& e);

// Writes a batch of located edits into `d` as tracked changes. Spans are spans of each paragraph's
// text view as it reads before the call; spans of one paragraph must not
// overlap (touching is fine); the order of `edits` does not matter. Each
// edit is reduced to word-level hunks (decomposeEdit) and the hunks of a
// paragraph are written from its end towards its start, the paragraph read
// once for all of them (overlapping spans, outside the contract, read it
// again and are placed as a lone splice would place them).
//
// A hunk never retypes protected content: a picture, object or equation,
// a hyperlink's or simple field's text, code. Each such stretch that the
// replacement carries through unchanged stays as it is, and only the text
// around it is written; text added right beside it goes outside it, in a
// w:ins formatted like the nearest plain text. An object stays even when
// the replacement moves it, and U+FFFC is never typed. Note and comment
// references, bookmark and comment range marks, field characters and the
// like between a hunk's characters keep their place between the same
// characters: the hunk is written in pieces around them.
//
// An empty list does nothing. Errors: the structural-revisions refusal (nothing
// written), "edit names paragraph %d, which this document does not have"
// (nothing written), "paragraph %d: %w" (a splice failed; what was
// written before stays, and the caller should not save).
base::Error ApplyEdits(Document& d, const std::vector<LocatedEdit>& edits, RedlineOptions o);

// The refusal of tracked writers on a document whose paragraph marks,
// table rows or cells are themselves tracked.
inline constexpr std::string_view kStructuralRevisionsMessage =
    "this document has pending revisions to its structure \u2014 an inserted or deleted paragraph mark, or a "
    "table row in flux. Paragraph positions depend on how those resolve, so run `tovrel-prose accept` first, or "
    "resolve them in Word";

}  // namespace docx

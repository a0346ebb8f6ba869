// The chapter model: the canonical, read-only value every later step reads.
//
//   base::Result<chapter::Chapter> ch = chapter::Load(bytes);   // chapter JSON
//   if (!ch.ok()) return ch.error();  // "reading chapter JSON: paragraph 3: ..."
//   const chapter::Paragraph* p = ch->Para(12);
//   if (p && !p->IsProtected({4, 9})) ... p->Slice({4, 9}) ...
//   base::Result<std::string> text = ch->Save();               // chapter JSON again
//
// A Chapter is made from an open Word document by extraction or read back
// from chapter JSON ("tovrel-zoror/chapter@1") by Load. Rules, gates and
// writers only read it; a caller that needs the text after a batch of edits
// builds an edited copy.
//
// Positions. Every position inside a paragraph is a half-open range
// [Start, End) of Unicode code points (never bytes) of the paragraph's Text.
// A paragraph is named by its Pid and found with Para, never by its place in
// the list: a chapter JSON may hold any pids (a part of a chapter, say), in
// any order, as long as none is given twice.
//
// Chapter JSON. Keys in the order of the fields below; two-space
// indentation, every array element and object member on its own line (the
// two numbers of a span included), "<", ">" and "&" as they are, and a final
// newline. A paragraph always carries "protected" (null when it has none)
// and "list" (null when it is no list item); "cell" is left out outside
// tables and "codeShaped", "bold" and "marks" when they are empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"

namespace chapter {

struct Edit;
struct Comment;

// The schema of chapter JSON; Load refuses any other.
inline constexpr std::string_view kSchema = "tovrel-zoror/chapter@1";

// A half-open range [Start, End) of code points of a paragraph's Text. In
// JSON the two-integer array [start, end].
struct Span {
  int64_t Start = 0;
  int64_t End = 0;

  // End minus Start.
  int64_t Len() const { return End - Start; }

  // True when the two ranges share a code point: Start < o.End and
  // o.Start < End. Touching spans do not overlap.
  bool Overlaps(const Span& o) const { return Start < o.End && o.Start < End; }

  bool operator==(const Span&) const = default;
};

// The block tag of a paragraph: "P", "H1" to "H6", "CODE", "CAPTION" or
// "INFOBOX". Prose is "P", "CAPTION" and "INFOBOX"; "CODE" is never
// editable. Text, because a chapter JSON may carry any tag and keeps it.
using Tag = std::string;

// True for "H1" to "H6" exactly.
bool IsHeading(std::string_view tag);

// A paragraph's place in a table: Row and Col count from 1 within the
// innermost table; Header is true in the table's first row.
struct Cell {
  int64_t Row = 0;
  int64_t Col = 0;
  bool Header = false;
  bool operator==(const Cell&) const = default;
};

// List membership: the nesting Level (the list level Word draws it at) and
// whether the list is numbered (Ordered) or bulleted.
struct ListInfo {
  int64_t Level = 0;
  bool Ordered = false;
  bool operator==(const ListInfo&) const = default;
};

// Something of the document's that stands on a paragraph's words: a note
// reference, a comment's anchor or a bookmark. An edit that takes those
// words away leaves it on others. JSON: "kind", "id" and "at".
struct Mark {
  // "footnote", "endnote", "comment" or "bookmark".
  std::string Kind;
  // The note's or comment's id in the document, or the bookmark's name.
  std::string Id;
  // A point [p, p] for a note reference (it follows the text before p), a
  // comment without a range and a bookmark that marks a place; else the
  // text the comment or bookmark covers, cut at the paragraph's ends.
  Span At;
  bool operator==(const Mark&) const = default;
};

// One paragraph of the chapter (not the style planner's paragraph).
//
// Span lists made by extraction are sorted by start with overlapping and
// touching spans joined. Load guarantees less: every span of a loaded
// chapter lies inside its Text (0 <= Start <= End <= code points of Text).
struct Paragraph {
  int64_t Pid = 0;    // the paragraph's pid
  chapter::Tag Tag;   // the block tag
  std::string Style;  // the paragraph's own Word style id; empty when none
  std::string Text;   // the text view, valid UTF-8; every span indexes it
  std::optional<chapter::Cell> Cell;  // none outside tables
  std::vector<Span> Protected;   // text no edit may change
  std::vector<Span> CodeShaped;  // tokens recognised as code by their shape
  std::vector<Span> Bold;        // bold text
  // Text that is the result of a field (part of Protected): Word makes it
  // anew when it updates the fields, so no edit may change it.
  std::vector<Span> FieldResults;
  std::optional<ListInfo> List;  // none when the paragraph is no list item
  bool Editable = false;  // false for code, tables and figures
  // "shadowOf", left out when none: for the fallback copy of a text box
  // that Word keeps in both branches of alternate content, the pid of the
  // copy Word shows. Such a paragraph is not linted or counted; a write to
  // either copy is made to both.
  std::optional<int64_t> ShadowOf;
  // "marks", left out when none: the note references, comment anchors and
  // bookmarks of the paragraph, by start.
  std::vector<Mark> Marks;

  // True when the paragraph lies in a table cell.
  bool InTable() const { return Cell.has_value(); }

  // True when some span of Protected overlaps `s`.
  bool IsProtected(const Span& s) const;

  // The code points of Text: the sequence every span offset indexes.
  std::u32string Runes() const;

  // The text of code points [s.Start, s.End) of Text; empty when the span
  // does not lie inside the text (Start below 0, End beyond the last code
  // point, or End below Start).
  std::string Slice(const Span& s) const;

  bool operator==(const Paragraph&) const = default;
};

// Where each pid stands in a chapter's list, for Chapter::Para. Not part of
// the chapter's value: chapters compare equal whatever their indexes.
class PidIndex {
 public:
  bool operator==(const PidIndex&) const { return true; }

 private:
  friend struct Chapter;
  size_t size_ = static_cast<size_t>(-1);  // the list length it was built for; -1: none
  bool unique_ = false;                    // no pid is given twice
  bool dense_ = false;                     // the pids are 0 to size-1, each at its place
  std::unordered_map<int64_t, size_t> at_;  // pid -> its first place; empty when dense
};

// One manuscript chapter: a plain value, copied and compared as one.
struct Chapter {
  std::string Schema;        // "tovrel-zoror/chapter@1" in a valid chapter
  std::string SourcePath;    // the .docx path as the user named it
  std::string SourceSHA256;  // 64 lower-case hex digits; empty when not recorded
  std::vector<Paragraph> Paragraphs;  // in document order; pids as given

  // The paragraph whose Pid is `pid`, or nullptr; the first of them when
  // pids repeat (only in a chapter built in code: Load refuses it).
  //
  // Constant time when the paragraph stands at the place its pid names, as
  // in every extracted chapter, or when the chapter is indexed: Load
  // indexes what it reads, and Index() indexes a chapter built in code.
  // Otherwise a scan of the list. An index that no longer fits the list's
  // length is not used; one whose pids were changed in place must be built
  // again with Index(). A copy keeps its index, which fits it as well.
  const Paragraph* Para(int64_t pid) const;

  // Builds the index Para uses. Call it after building or changing the
  // pids of a chapter whose pids are not their places.
  void Index();

  // The chapter JSON. An empty Schema is first set to kSchema in the
  // chapter itself. Fails with "writing chapter JSON: %w".
  base::Result<std::string> Save();

  // The text view: one line "[pid|label] text\n" per paragraph whose Text is
  // not empty, in list order. The label is the tag; in a table "TAG rRcC"
  // with the cell's row and column, followed by " hdr" in a header cell:
  // "[12|P r2c3 hdr] text". Writing it out, and reporting a failed write as
  // "writing text view: %w", is the caller's part.
  std::string TextView() const;

  // The code-point span of an edit's quotation in its paragraph; reads only
  // the edit's Pid, Find and Occurrence. Fails with one of the five locate
  // errors (see locate.h). Never returns an empty span.
  base::Result<Span> Locate(const Edit& edit) const;

  // Locate of an edit carrying the comment's Pid, Find and Occurrence.
  base::Result<Span> LocateComment(const Comment& comment) const;

  bool operator==(const Chapter&) const = default;

 private:
  PidIndex index_;
};

// True when some paragraph of `ch` is a text box's fallback copy
// (ShadowOf set).
bool HasShadows(const Chapter& ch);

// `ch` without those copies, indexed: the chapter the rules lint and the
// counts count, so that a text box stored twice is read once.
Chapter WithoutShadows(const Chapter& ch);

// Reads one chapter JSON value from `bytes`; whatever follows that value is
// not read. Keys match fields without regard to case, keys that name no
// field are ignored, missing keys leave their fields empty. Text that is not
// valid UTF-8 reads with each ill-formed byte as U+FFFD.
//
// A chapter JSON is outside input, so beyond decoding Load checks what every
// later step looks up by: no pid may be given twice (pids are taken as
// written, in any order), and every span must lie inside its paragraph's
// text and not be reversed. The chapter comes back indexed (Para).
//
// Errors:
//   "reading chapter JSON: %w"  not JSON, a value of the wrong type, a span
//       that is not an array of integers ("span must be [start, end]: %w"),
//       a pid given twice, a span outside its text; the cause names the
//       paragraph by its place in the list ("paragraph 3: pid 5 is given
//       twice (first by paragraph 1)"). A number too large for an integer
//       is shown as written;
//   "chapter JSON has schema %q, want %q"  "schema" missing (shown as "")
//       or not exactly kSchema.
base::Result<Chapter> Load(std::string_view bytes);

}  // namespace chapter

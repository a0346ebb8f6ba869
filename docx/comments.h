// Word comments: the comments a document already carries.
//
//   auto list = docx::Comments(*doc);
//   if (!list.ok()) return list.error();       // "parsing word/comments.xml: ..."
//   for (const docx::WrittenComment& c : *list)
//     ...c.Pid, c.Anchor, c.Text...
//
// A comment lives in two places: its text, author and date in the comments
// part ("word/comments.xml"), and its range in the main document part,
// between a commentRangeStart and a commentRangeEnd carrying the comment's
// id. Comments reads both and ties each comment to the body paragraph that
// holds its range start.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "base/error.h"
#include "base/json.h"
#include "docx/edit_types.h"
#include "docx/paragraph.h"
#include "docx/redline.h"
#include "docx/xml.h"

namespace docx {

class Document;
class ParagraphXML;

// One comment of the comments part.
struct WrittenComment {
  int64_t ID = 0;
  std::string Author;    // as stored; empty when absent
  std::string Initials;  // as stored; empty when absent
  std::string Date;      // exactly as stored, not parsed; empty when absent
  // The comment's paragraphs, each read by runText, joined by line feeds
  // and trimmed of white space at both ends.
  std::string Text;
  // The pid of the body paragraph that holds the comment's range start; -1
  // when no indexed paragraph does (a header, a note, or no range at all).
  int64_t Pid = -1;
  // The text the range marks inside that paragraph, trimmed; empty without
  // a range start in the body.
  std::string Anchor;
  // The place of its range start among the body's comment range starts, in
  // document order (from 0); -1 without one. Not in the JSON: for listing
  // comments in the order a reader meets them.
  int64_t Order = -1;

  // {"id", "author", "initials", "date", "text", "pid", "anchor"} in that
  // order; "initials", "date" and "anchor" are left out when empty.
  base::json::Value ToJSON() const;

  bool operator==(const WrittenComment&) const = default;
};

// Every comment of the comments part, in the part's order (not sorted by id
// or pid). A package without a comments part gives an empty list. A comment
// whose id is missing or not a decimal integer is left out. Reading
// registers the comments part as parsed, so a later Save re-serialises it.
// Errors: the comments part's own, "parsing word/comments.xml: %w" and
// "word/comments.xml has no root element".
base::Result<std::vector<WrittenComment>> Comments(Document& d);

// ---- Writing comments ----

// Who signs the comments of one ApplyComments call, and when.
struct CommentOptions {
  std::string Author;    // empty means kDefaultAuthor
  std::string Initials;  // empty means initialsFor(Author), after that default
  std::chrono::system_clock::time_point Date{};  // the zero time means now
};

// Writes `comments` into `d` in list order. Each is anchored on its span:
// a commentRangeStart right before the run holding the span's first
// character, a commentRangeEnd right after the run holding its last, and
// right after that a run holding only a commentReference (a run that holds
// more than the span is first cut at the span's edges when it holds only
// text, tabs and breaks; otherwise the range covers it whole). The comment
// itself is appended to "word/comments.xml", which is created, and
// declared in "[Content_Types].xml" and "word/_rels/document.xml.rels",
// when the package lacks it. Ids come from the shared revision/comment
// counter, raised past every id of an existing comments part. Spans are of
// each paragraph's text view when the comment is written; markers add no
// characters, so spans measured before the batch stay valid.
// An empty list does nothing and creates nothing. Errors: the
// structural-revisions refusal (kStructuralRevisionsMessage; nothing
// written), the comments part's parse errors, "%s has no %s, so a comments
// part cannot be declared", "comment names paragraph %d, which this
// document does not have", "paragraph %d: a comment with no text says
// nothing", "paragraph %d: %w" around "span [%d %d] does not fall inside
// this paragraph's text" or "span [%d %d] runs past the end of this
// paragraph". No rollback: comments written before a failure stay, and
// the caller should not save.
base::Error ApplyComments(Document& d, const std::vector<LocatedComment>& comments, CommentOptions o);

// `o` with an empty Author replaced by kDefaultAuthor, empty Initials by
// initialsFor of the author, and a zero Date by the current time.
CommentOptions withDefaults(CommentOptions o);

// The first code point of each white-space separated word of `author`,
// taken until the initials reach 3 bytes of UTF-8, upper-cased; "?" when
// there are no words ("Tovrel CE" gives "TC").
std::string initialsFor(std::string_view author);

}  // namespace docx

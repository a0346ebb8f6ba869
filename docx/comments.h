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

// ---- Internal to the Word layer ----

// The comments part fetched for writing: its root and the prefix its root
// binds to the main namespace ("w" when none).
struct commentsPart {
  pugi::xml_node root;
  std::string prefix;
};

// Fetches (or creates) "word/comments.xml", makes sure it is declared in
// the package, and raises the id counter to its largest comment id.
// Repeating it changes nothing.
base::Result<commentsPart> commentsRoot(Document& d);
base::Error ensureContentTypeOverride(Document& d);
base::Error ensureCommentsRelationship(Document& d);

// Puts the range markers and reference run of comment `id` around `span`
// of `p`.
base::Error anchorComment(const ParagraphXML& p, const std::string& id, Span span);

// Appends a prefix:comment element to `root`.
void writeComment(pugi::xml_node root, std::string_view prefix, const std::string& id, std::string_view text,
                  std::string_view author, std::string_view initials, std::string_view date);

// A new, unplaced element w:`name` of the main document with w:id `id`.
pugi::xml_node markerElement(Document& d, std::string_view name, const std::string& id);

// Cuts the run holding raw[a] in two between raw[a-1] and raw[a] when both
// come from one run and that run is runSplittable; true when it did. `m` is
// the paragraph's current map (stale afterwards when true).
bool splitRunBefore(const ParagraphXML& p, int64_t a, const textMap& m);

// True when every child element of `run` is w:rPr, w:t, w:tab, w:br or w:cr.
bool runSplittable(const ParagraphXML& p, pugi::xml_node run);

// Where one comment id is anchored in the body.
struct commentAnchor {
  int64_t pid = -1;
  std::string text;
  bool operator==(const commentAnchor&) const = default;
};

// The anchor of every comment id whose range start lies in an indexed
// paragraph: the first paragraph in pid order whose subtree holds a
// commentRangeStart (any prefix) with that w:id wins, so a start inside a
// text box belongs to the text box's host paragraph.
std::map<int64_t, commentAnchor> commentAnchors(const Document& d);

// What markedText finds for one id.
struct markedRange {
  std::string text;    // the w:t text between the id's range start and end, trimmed
  bool found = false;  // the range start is in the paragraph
  bool operator==(const markedRange&) const = default;
};

// The text that comment `id` marks in paragraph `p`: the w:t text from its
// commentRangeStart to its commentRangeEnd (markers of any prefix), nested
// paragraphs included, cut at the end of the paragraph. Tabs, breaks,
// objects and deleted text are not in it; inserted text is.
markedRange markedText(const Document& d, const ParagraphXML& p, int64_t id);

// markedText for several ids in one walk of the paragraph; every id of
// `ids` has an entry.
std::map<int64_t, markedRange> markedTexts(const Document& d, const ParagraphXML& p, const std::set<int64_t>& ids);

// A comment's text: the runText of each of its direct `prefix`:p children
// (or of the comment itself when it has none), joined by line feeds and
// trimmed of white space at both ends.
std::string commentText(pugi::xml_node comment, std::string_view prefix);

// The text below `el` in document order: the character data of every
// element named "t" (any prefix), a line feed for "br" and "cr", a tab for
// "tab"; nothing collapsed or trimmed.
std::string runText(pugi::xml_node el);

// `s` read as a decimal integer: an optional sign, then one or more ASCII
// digits, and nothing else; false when it does not read or does not fit.
bool parseDecimalID(std::string_view s, int64_t& out);

}  // namespace docx

// The comments writer's and reader's pieces, shared with the rest of the
// Word layer and its tests.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "base/error.h"
#include "docx/comments.h"
#include "docx/internal/textmap.h"

namespace docx {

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

// Which piece of a cut run keeps the children that stand at the cut and
// make no character of the view (a note reference, a hyphen, a mark).
enum class cutSide { behind, front };

// Cuts a run in two before raw[a], when that run is runSplittable; true
// when it did. The run is the one holding raw[a-1] and raw[a] when they
// share one; at a run's edge it is the run on the side `keep` names, cut
// when it holds children beyond its characters there, so that a span that
// starts (keep front) or ends (keep behind) at the cut leaves them out.
// Children between characters go with their characters; a picture is one
// character and stands whole in its piece. `m` is the paragraph's current
// map (stale afterwards when true).
bool splitRunBefore(const ParagraphXML& p, int64_t a, const textMap& m, cutSide keep = cutSide::behind);

// True when every child element of `run` is w:rPr, w:t, w:tab, w:br, w:cr,
// a marker that holds no text (w:lastRenderedPageBreak, w:proofErr,
// bookmark and permission marks), a soft or non-breaking hyphen, a note
// reference, or a picture or object.
bool runSplittable(const ParagraphXML& p, pugi::xml_node run);

// Where one comment id is anchored in the body.
struct commentAnchor {
  int64_t pid = -1;
  std::string text;
  int64_t order = -1;  // the range start's place among the body's, in document order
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

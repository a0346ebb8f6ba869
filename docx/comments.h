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

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "base/error.h"
#include "base/json.h"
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

// ---- Internal to the Word layer ----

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

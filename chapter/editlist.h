// Edit lists: one batch of proposed changes to one chapter.
//
//   base::Result<chapter::EditList> list = chapter::LoadEditList(bytes);
//   if (!list.ok()) return list.error();
//   for (const chapter::Edit& e : list->Edits) ... ch.Locate(e) ...
//
//   chapter::EditList stub;
//   stub.Schema = chapter::kEditListSchema;
//   stub.Edits.push_back({.Pid = 4, .Find = "teh", .Replace = "the"});
//   base::Result<std::string> text = base::json::Encode(chapter::ToJSON(stub));
//
// Every record names its paragraph by pid and its text by quotation (with an
// occurrence number when the quotation is not unique); Chapter::Locate turns
// that into a span. Written JSON keeps the fields' order below and leaves
// out the keys marked "omitted when empty" (0 for occurrences).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace chapter {

// The schema the program writes on the edit lists it makes. Readers do not
// examine an edit list's schema.
inline constexpr std::string_view kEditListSchema = "tovrel-zoror/edits@1";

// The Pid of a record read without "pid" (refused for it, see
// IncompleteRecord): no paragraph at all, so that nothing names it as
// paragraph 0; ToJSON leaves the key out, as the record was written.
inline constexpr int64_t kNoPid = INT64_MIN;

// One proposed text change.
struct Edit {
  int64_t Pid = 0;         // "pid": the paragraph
  std::string Find;        // "find": the quotation to replace
  std::string Replace;     // "replace": the new text; empty deletes
  int64_t Occurrence = 0;  // "occurrence", omitted when 0: the 1-based match
                           // meant; 0 means the quotation must be unique
  std::string Category;    // "category", omitted when empty ("mechanics"...)
  std::string Rule;        // "rule", omitted when empty: the rule id served
  std::string Note;        // "note", omitted when empty: for the reviewer
  std::string Intent;      // "intent", omitted when empty: "rewrite",
                           // "delete", "insert"; empty for a substitution
  std::string Comment;     // "comment", omitted when empty: a Word comment
                           // to attach to the edited text
  bool operator==(const Edit&) const = default;
};

// A Word comment anchored on quoted text.
struct Comment {
  int64_t Pid = 0;         // "pid"
  std::string Find;        // "find": the anchor quotation
  int64_t Occurrence = 0;  // "occurrence", omitted when 0
  std::string Text;        // "text": the comment's words
  bool operator==(const Comment&) const = default;
};

// A run-formatting change on quoted text. Exactly one of Remove and Add is
// meant to be set; the edit checker refuses the other combinations.
struct Format {
  int64_t Pid = 0;         // "pid"
  std::string Find;        // "find"
  int64_t Occurrence = 0;  // "occurrence", omitted when 0
  std::string Remove;      // "remove", omitted when empty: "bold" or "italic"
  std::string Add;         // "add", omitted when empty: "code" or "italic"
  std::string Rule;        // "rule", omitted when empty
  std::string Note;        // "note", omitted when empty
  bool operator==(const Format&) const = default;
};

// A paragraph style to set.
struct StyleOverride {
  int64_t Pid = 0;     // "pid"
  std::string Style;   // "style": a house style id, display name or alias
  std::string Note;    // "note", omitted when empty
  bool operator==(const StyleOverride&) const = default;
};

// A paragraph to turn into list items.
struct Split {
  int64_t Pid = 0;                 // "pid"
  std::vector<std::string> Items;  // "items": item texts quoted from the
                                   // paragraph, in order; [] when none
  std::string Style;               // "style", omitted when empty: the list
                                   // style (the writer's default when empty)
  std::string Note;                // "note", omitted when empty
  bool operator==(const Split&) const = default;
};

// A key of an edit list that names no field, where it stands. The reader
// goes on without it; the commands name it, since a misspelt key ("replcae",
// "occurence") changes what the batch means.
struct UnknownKey {
  std::string List;     // "edits", "comments", "formats", "styles" or "splits"; empty: the top level
  int64_t Number = 0;   // the record's place in its list, from 1; 0 at the top level
  std::string Key;      // as written
  bool operator==(const UnknownKey&) const = default;
};

// A record that lacks a required key: "pid", "find" and "replace" of an
// edit; "pid", "find" and "text" of a comment; "pid" and "find" of a
// format; "pid" and "style" of a style override; "pid" and "items" of a
// split. A key written as null counts as missing. Such a record is taken
// out of its list, so that nothing writes it: a missing "replace" is never
// read as a deletion, nor a missing "pid" as paragraph 0.
struct IncompleteRecord {
  std::string List;                  // as in UnknownKey
  int64_t Number = 0;                // its place in that list, from 1
  std::vector<std::string> Missing;  // the required keys it lacks, in field order
  std::variant<Edit, chapter::Comment, Format, StyleOverride, chapter::Split> Record;  // as read
  bool operator==(const IncompleteRecord&) const = default;
};

// Where a record stands, as messages name it: "edit 3", "comment 1",
// "format 2", "style override 1", "split 4"; "the top level" for an empty
// list name.
std::string RecordPlace(std::string_view list, int64_t number);

// The sentence that refuses `r`: the record, the keys it lacks and, for an
// edit without "replace", how a deletion is written.
std::string MissingKeyDetail(const IncompleteRecord& r);

// One batch. "schema" and "edits" are always written ("edits" as [] when
// there are none); the other four lists are omitted when empty.
struct EditList {
  std::string Schema;                 // "schema": kEditListSchema when the program writes it
  std::vector<Edit> Edits;            // "edits"
  std::vector<chapter::Comment> Comments;  // "comments"
  std::vector<Format> Formats;        // "formats"
  std::vector<StyleOverride> Styles;  // "styles"
  std::vector<chapter::Split> Splits;  // "splits"
  // What the reader found beside the records; never written back.
  std::vector<UnknownKey> UnknownKeys;       // in document order
  std::vector<IncompleteRecord> Incomplete;  // in document order, out of the lists above
  bool operator==(const EditList&) const = default;
};

// Reads an edit list from the whole of `bytes` (reading them, and reporting
// a failed read as "reading edits: %w", is the caller's part). Accepted
// forms:
//   - an object in which "edits", "comments" or "formats" is present and not
//     null (an empty list counts): the list as read, all five lists kept;
//   - a JSON array of edits: a list with those edits, no schema and nothing
//     else.
// Keys match fields without regard to case; keys that name no field are
// read past and listed in UnknownKeys, and records that lack a required key
// are moved to Incomplete. A value of the wrong type refuses the input. The
// schema is not examined. Input that is not JSON fails with "invalid JSON
// at line %d, column %d: %s" (the parser's words); every other failure is
// "edits must be {\"edits\": [...]} or a JSON array of edits: %w", the
// cause describing what is wrong with the form the input has (the object's
// bad field, the array's bad element, or that the object holds none of the
// three lists). Naming the file is the caller's part.
base::Result<EditList> LoadEditList(std::string_view bytes);

// True for exactly "bold" and "italic": the run formats a Format may remove.
bool ValidFormatKind(std::string_view kind);

// The JSON form of each record, for writing on its own or inside a report.
base::json::Value ToJSON(const Edit& e);
base::json::Value ToJSON(const Comment& c);
base::json::Value ToJSON(const Format& f);
base::json::Value ToJSON(const StyleOverride& s);
base::json::Value ToJSON(const Split& s);
base::json::Value ToJSON(const EditList& list);

}  // namespace chapter

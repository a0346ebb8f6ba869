/*
 * Turns the JSON text of an edit list into an EditList and turns such lists back into JSON.
 * LoadEditList parses the bytes and accepts either an object of named lists or a bare array of
 * edits; both go through Reader, which puts complete records in their list and sets aside those
 * lacking a required key. A value of the wrong type stops the load, and RefuseValue uses the
 * original bytes to say where it stands. Unknown and missing keys do not stop it: they are kept in
 * the EditList as notes, and RecordPlace and MissingKeyDetail supply wording for them. The ToJSON
 * overloads write the required keys even when empty, except a pid that was never given.
 */
#include "base/jsonparse.h"
#include "chapter/editlist.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/format.h"
#include "chapter/jsonread.h"

namespace chapter {

namespace {

using base::json::Json;
using base::json::Value;
using jsonread::ForEachField;

// The order matters in all these field tables: a field's index selects the case in its reader's
// switch and the bit in its required mask. Moving or inserting a name means changing both. "pid"
// must stay first in the record tables, because Record tests index 0 for it.
constexpr std::array<std::string_view, 9> kEditFields = {"pid",  "find", "replace", "occurrence", "category",
                                                         "rule", "note", "intent",  "comment"};
constexpr std::array<std::string_view, 4> kCommentFields = {"pid", "find", "occurrence", "text"};
constexpr std::array<std::string_view, 7> kFormatFields = {"pid", "find", "occurrence", "remove",
                                                           "add", "rule", "note"};
constexpr std::array<std::string_view, 3> kStyleFields = {"pid", "style", "note"};
constexpr std::array<std::string_view, 4> kSplitFields = {"pid", "items", "style", "note"};
// These indexes select the cases in ReadEditList, where "splits" is the default.
constexpr std::array<std::string_view, 6> kListFields = {"schema", "edits",  "comments",
                                                         "formats", "styles", "splits"};

// The required fields of each record kind, as bits over its field list.
constexpr uint64_t kEditRequired = 0b111;     // pid, find, replace
// Bit 2, "occurrence", is clear, so a comment may leave it out.
constexpr uint64_t kCommentRequired = 0b1011;  // pid, find, text
// Neither "remove" nor "add" is required, so a format with only "pid" and "find" counts as
// complete.
constexpr uint64_t kFormatRequired = 0b11;     // pid, find
constexpr uint64_t kStyleRequired = 0b11;      // pid, style
constexpr uint64_t kSplitRequired = 0b11;      // pid, items

// Each field's value goes straight into `e`, and `seen` records which keys were present. Record
// relies on `seen` rather than on the values, since an empty "replace" is valid but a missing one
// is not. The default case stands for index 8, "comment"; a field appended to the table without
// its own case would overwrite Comment.
base::Error ReadEdit(const Json& v, Edit& e, jsonread::FieldsSeen* seen) {
  return ForEachField(
      v, kEditFields,
      [&e](size_t i, const Json& f) -> base::Error {
        switch (i) {
          case 0: return base::json::AsInt(f, e.Pid);
          case 1: return base::json::AsString(f, e.Find);
          case 2: return base::json::AsString(f, e.Replace);
          case 3: return base::json::AsInt(f, e.Occurrence);
          case 4: return base::json::AsString(f, e.Category);
          case 5: return base::json::AsString(f, e.Rule);
          case 6: return base::json::AsString(f, e.Note);
          case 7: return base::json::AsString(f, e.Intent);
          default: return base::json::AsString(f, e.Comment);
        }
      },
      seen);
}

// Works as ReadEdit does, with "text" as the default case.
base::Error ReadComment(const Json& v, Comment& c, jsonread::FieldsSeen* seen) {
  return ForEachField(
      v, kCommentFields,
      [&c](size_t i, const Json& f) -> base::Error {
        switch (i) {
          case 0: return base::json::AsInt(f, c.Pid);
          case 1: return base::json::AsString(f, c.Find);
          case 2: return base::json::AsInt(f, c.Occurrence);
          default: return base::json::AsString(f, c.Text);
        }
      },
      seen);
}

// The strings in "remove" and "add" are stored as read; ValidFormatKind is not applied here.
base::Error ReadFormat(const Json& v, Format& fm, jsonread::FieldsSeen* seen) {
  return ForEachField(
      v, kFormatFields,
      [&fm](size_t i, const Json& f) -> base::Error {
        switch (i) {
          case 0: return base::json::AsInt(f, fm.Pid);
          case 1: return base::json::AsString(f, fm.Find);
          case 2: return base::json::AsInt(f, fm.Occurrence);
          case 3: return base::json::AsString(f, fm.Remove);
          case 4: return base::json::AsString(f, fm.Add);
          case 5: return base::json::AsString(f, fm.Rule);
          default: return base::json::AsString(f, fm.Note);
        }
      },
      seen);
}

base::Error ReadStyle(const Json& v, StyleOverride& s, jsonread::FieldsSeen* seen) {
  return ForEachField(
      v, kStyleFields,
      [&s](size_t i, const Json& f) -> base::Error {
        switch (i) {
          case 0: return base::json::AsInt(f, s.Pid);
          case 1: return base::json::AsString(f, s.Style);
          default: return base::json::AsString(f, s.Note);
        }
      },
      seen);
}

// "items" is the one record field that holds a list, so an error's path can go one level deeper
// here than in the other records.
base::Error ReadSplit(const Json& v, Split& s, jsonread::FieldsSeen* seen) {
  return ForEachField(
      v, kSplitFields,
      [&s](size_t i, const Json& f) -> base::Error {
        switch (i) {
          case 0: return base::json::AsInt(f, s.Pid);
          case 1: return base::json::AsStringList(f, s.Items);
          case 2: return base::json::AsString(f, s.Style);
          default: return base::json::AsString(f, s.Note);
        }
      },
      seen);
}

// Reads the records of one edit list, gathering the keys it does not know
// and the records that lack a required key.
struct Reader {
  // Held by reference: results go directly into the caller's list, which must outlive the Reader.
  EditList& list;

  // Reads `v`, the record at `number` of `name`, with `read`; notes its
  // unknown keys, and when it lacks a field of `required` takes it into
  // Incomplete instead of `out`.
  template <typename T, size_t N, typename Read>
  base::Error Record(const Json& v, std::string_view name, int64_t number,
                     const std::array<std::string_view, N>& fields, uint64_t required, std::vector<T>& out,
                     Read&& read) {
    // A fresh record for each element, so a field that is absent cannot keep a value from the
    // element before.
    T t{};
    jsonread::FieldsSeen seen;
    // A bad value returns before any note or record of this element is stored.
    if (base::Error e = read(v, t, &seen)) return e;
    for (std::string& key : seen.unknown) list.UnknownKeys.push_back({std::string(name), number, std::move(key)});
    IncompleteRecord missing;
    missing.List = std::string(name);
    missing.Number = number;
    for (size_t i = 0; i < N; ++i) {
      // Collects the required fields that were not seen, in table order. For a comment with only
      // "pid" and "find", mask 0b1011 asks for indexes 0, 1 and 3; index 3 was not seen, so
      // Missing becomes {"text"}.
      if ((required >> i & 1) != 0 && !seen.has(i)) missing.Missing.emplace_back(fields[i]);
    }
    // Keeps a missing pid apart from a pid written as 0. It has to happen before `t` is moved
    // below.
    if (!seen.has(0)) t.Pid = kNoPid;  // every record's first field is "pid"
    if (missing.Missing.empty()) {
      out.push_back(std::move(t));
    } else {
      // The incomplete record keeps the fields that could be read, along with the names of those
      // it lacks.
      missing.Record = std::move(t);
      list.Incomplete.push_back(std::move(missing));
    }
    return {};
  }

  // ReadList's rules (a null list is no list, an element's error names it)
  // with Record for each element.
  template <typename T, size_t N, typename Read>
  base::Error List(const Json& v, std::string_view name, const std::array<std::string_view, N>& fields,
                   uint64_t required, std::vector<T>& out, Read&& read) {
    // Clearing comes before the null test, so a null list leaves `out` empty instead of keeping
    // what it held.
    out.clear();
    if (v.is_null()) return {};
    if (!v.is_array()) return jsonread::WrongType(v, "an array");
    out.reserve(v.size());
    // Counts from 1 and includes incomplete records, so it is the place in the input and not an
    // index into `out`. If the second of three edits lacks "find", `out` receives edits 1 and 3,
    // and Incomplete receives number 2.
    int64_t number = 0;
    for (const Json& item : v) {
      ++number;
      if (base::Error e = Record(item, name, number, fields, required, out, read)) {
        // The first bad element ends the reading of the list; later ones are not looked at.
        return base::Errorf("element %d: %w", number, e);
      }
    }
    return {};
  }

  // Shared by the "edits" key and by an input that is itself an array, so both forms follow the
  // same rules and both name their records "edits".
  base::Error Edits(const Json& v) { return List(v, "edits", kEditFields, kEditRequired, list.Edits, ReadEdit); }
};

base::Error ReadEditList(const Json& v, EditList& list) {
  Reader r{list};
  jsonread::FieldsSeen seen;
  base::Error err = ForEachField(
      v, kListFields,
      [&list, &r](size_t i, const Json& f) -> base::Error {
        switch (i) {
          case 0: return base::json::AsString(f, list.Schema);
          case 1: return r.Edits(f);
          case 2: return r.List(f, "comments", kCommentFields, kCommentRequired, list.Comments, ReadComment);
          case 3: return r.List(f, "formats", kFormatFields, kFormatRequired, list.Formats, ReadFormat);
          case 4: return r.List(f, "styles", kStyleFields, kStyleRequired, list.Styles, ReadStyle);
          default: return r.List(f, "splits", kSplitFields, kSplitRequired, list.Splits, ReadSplit);
        }
      },
      &seen);
  if (err) return err;
  // The top level's keys come first in the notes, before its records'.
  std::vector<UnknownKey> top;
  // An empty list name with number 0 marks the top level, which RecordPlace words as such. These
  // go in at the front because the records added their own notes while the fields were being read.
  for (std::string& key : seen.unknown) top.push_back({"", 0, std::move(key)});
  list.UnknownKeys.insert(list.UnknownKeys.begin(), top.begin(), top.end());
  return {};
}

// True when one of the lists that make an object an edit list is present
// with a value other than null; the last of repeated keys decides, as it
// does when the list is read.
bool HasEditLists(const Json& obj) {
  // "styles" and "splits" do not count: an object with only those is refused. An empty array does
  // count, so {"edits": []} is a valid list.
  for (std::string_view key : {"edits", "comments", "formats"}) {
    const Json* v = base::json::Find(obj, key);
    if (v != nullptr && !v->is_null()) return true;
  }
  return false;
}

// States the accepted forms ahead of the cause. RefuseValue also falls back on it when an error
// cannot be placed.
base::Error Refuse(const base::Error& cause) {
  return base::Errorf("edits must be {\"edits\": [...]} or a JSON array of edits: %w", cause);
}

// A bad value as its author looks for it: where it stands (line and
// column), the record and the key, and what it should be. The list's form
// comes first only when the form itself is wrong (Refuse).
base::Error RefuseValue(const base::Error& err, std::string_view bytes, bool topArray) {
  const base::Error e = jsonread::NumberAsWritten(err, bytes);
  jsonread::FieldError f = jsonread::PlaceFieldError(e, bytes);
  // Without a line or a step there is no position to report, so the general message is used.
  if (f.line == 0 || f.steps.empty()) return Refuse(e);
  std::vector<std::pair<std::string, int64_t>> steps = f.steps;
  // In a bare array the path starts at the element. Adding the "edits" step makes its second
  // element read "edit 2", just as it does in the object form.
  if (topArray) steps.insert(steps.begin(), {"edits", 0});
  std::string what;  // "edit 2", "edit 2: \"pid\"", "\"schema\""
  size_t at = 0;
  // A named list followed by an unnamed step is a record and is worded as one; the remaining steps
  // are appended after colons. Steps ("splits", 0), ("", 2), ("items", 0), ("", 3) give: split 2:
  // "items": element 3.
  if (steps.size() >= 2 && !steps[0].first.empty() && steps[1].first.empty()) {
    what = RecordPlace(steps[0].first, steps[1].second);
    at = 2;
  }
  for (; at < steps.size(); ++at) {
    if (!what.empty()) what += ": ";
    what += steps[at].first.empty() ? base::Sprintf("element %d", static_cast<long long>(steps[at].second))
                                    : base::Sprintf("%q", steps[at].first);
  }
  std::string_view cause = f.cause;
  constexpr std::string_view kRead = "cannot read ";
  // Takes a cause of the form "cannot read X as Y" apart to reword it. "cannot read an object as
  // an array" gives `have` "an object" and `want` "an array", and the message ends "is an object;
  // it must be an array".
  if (const size_t as = cause.find(" as "); cause.starts_with(kRead) && as != std::string_view::npos) {
    const std::string_view have = cause.substr(kRead.size(), as - kRead.size());
    std::string_view want = cause.substr(as + 4);
    if (want.ends_with(": out of range")) {
      // 14 is the length of ": out of range", so the two must change together. What remains is the
      // type whose range the number exceeds.
      want.remove_suffix(14);
      return base::Errorf("line %d, column %d: %s is %s, out of range for %s", static_cast<long long>(f.line),
                          static_cast<long long>(f.column), what, have, want);
    }
    return base::Errorf("line %d, column %d: %s is %s; it must be %s", static_cast<long long>(f.line),
                        static_cast<long long>(f.column), what, have, want);
  }
  // A cause worded in another way is passed on unchanged after its place.
  return base::Errorf("line %d, column %d: %s: %s", static_cast<long long>(f.line), static_cast<long long>(f.column),
                      what, cause);
}

}  // namespace

// Returns either a whole list or an error, never a partly filled list. Records set aside in
// Incomplete do not make it fail, so a caller has to look at them itself.
base::Result<EditList> LoadEditList(std::string_view bytes) {
  base::Result<Json> doc = base::json::Parse(bytes);
  if (!doc.ok()) return jsonread::PositionedParseError(doc.error(), bytes);
  // The error reported is the one of the form the input has: an object's
  // bad field is more use to its author than "cannot read an object as an
  // array".
  EditList list;
  if (doc->is_object()) {
    if (base::Error e = ReadEditList(*doc, list)) return RefuseValue(e, bytes, false);
    // Checked after the fields are read, so a bad value in one of them is reported ahead of the
    // absence of a list.
    if (!HasEditLists(*doc)) {
      return Refuse(base::Error::New("the object holds no \"edits\", \"comments\" or \"formats\""));
    }
    return list;
  }
  if (doc->is_array()) {
    // The temporary Reader fills `list` through its reference. This form has no place for a schema
    // or other lists, and an empty array gives an empty list.
    if (base::Error e = Reader{list}.Edits(*doc)) return RefuseValue(e, bytes, true);
    return list;
  }
  return Refuse(jsonread::WrongType(*doc, "an object or an array"));
}

// The empty name is handled first because its number has no meaning. A list name not in the table
// serves as its own noun.
std::string RecordPlace(std::string_view list, int64_t number) {
  if (list.empty()) return "the top level";
  std::string_view noun = list == "edits"      ? "edit"
                          : list == "comments" ? "comment"
                          : list == "formats"  ? "format"
                          : list == "styles"   ? "style override"
                          : list == "splits"   ? "split"
                                               : list;
  return base::Sprintf("%s %d", noun, static_cast<long long>(number));
}

// Expects at least one missing key, which Record ensures for the records it sets aside.
std::string MissingKeyDetail(const IncompleteRecord& r) {
  std::string keys;
  for (size_t i = 0; i < r.Missing.size(); ++i) {
    // The last key is joined with "or" and the others with commas, so three keys read: "pid",
    // "find" or "replace".
    if (i > 0) keys += i + 1 == r.Missing.size() ? " or " : ", ";
    keys += base::Sprintf("%q", r.Missing[i]);
  }
  std::string detail = base::Sprintf("%s of the edit list has no %s", RecordPlace(r.List, r.Number), keys);
  // The hint is needed because leaving "replace" out and giving it as an empty string mean
  // different things.
  const bool noReplace = std::find(r.Missing.begin(), r.Missing.end(), "replace") != r.Missing.end();
  if (noReplace) detail += "; a deletion is written \"replace\": \"\"";
  return detail;
}

// The comparison is exact, so "Bold" and the empty string are both refused.
bool ValidFormatKind(std::string_view kind) { return kind == "bold" || kind == "italic"; }

// "find" and "replace" are written even when empty: the reader requires both keys, and an empty
// "replace" is a deletion. A pid equal to kNoPid is left out, so reading the result reports it
// missing again instead of taking the marker for a real pid.
base::json::Value ToJSON(const Edit& e) {
  Value v = Value::Object();
  if (e.Pid != kNoPid) v.Set("pid", static_cast<long long>(e.Pid));
  v.Set("find", e.Find);
  v.Set("replace", e.Replace);
  v.SetIfNonZero("occurrence", static_cast<long long>(e.Occurrence));
  v.SetIfNotEmpty("category", e.Category);
  v.SetIfNotEmpty("rule", e.Rule);
  v.SetIfNotEmpty("note", e.Note);
  v.SetIfNotEmpty("intent", e.Intent);
  v.SetIfNotEmpty("comment", e.Comment);
  return v;
}

// "text" is required on reading, so it is written even when empty, while a zero "occurrence" is
// left out.
base::json::Value ToJSON(const Comment& c) {
  Value v = Value::Object();
  if (c.Pid != kNoPid) v.Set("pid", static_cast<long long>(c.Pid));
  v.Set("find", c.Find);
  v.SetIfNonZero("occurrence", static_cast<long long>(c.Occurrence));
  v.Set("text", c.Text);
  return v;
}

base::json::Value ToJSON(const Format& f) {
  Value v = Value::Object();
  if (f.Pid != kNoPid) v.Set("pid", static_cast<long long>(f.Pid));
  v.Set("find", f.Find);
  v.SetIfNonZero("occurrence", static_cast<long long>(f.Occurrence));
  v.SetIfNotEmpty("remove", f.Remove);
  v.SetIfNotEmpty("add", f.Add);
  v.SetIfNotEmpty("rule", f.Rule);
  v.SetIfNotEmpty("note", f.Note);
  return v;
}

// An empty "style" is still written, since without the key the record would be read back as
// incomplete.
base::json::Value ToJSON(const StyleOverride& s) {
  Value v = Value::Object();
  if (s.Pid != kNoPid) v.Set("pid", static_cast<long long>(s.Pid));
  v.Set("style", s.Style);
  v.SetIfNotEmpty("note", s.Note);
  return v;
}

// "items" is written as an array even when there are none, because the reader requires the key.
base::json::Value ToJSON(const Split& s) {
  Value v = Value::Object();
  if (s.Pid != kNoPid) v.Set("pid", static_cast<long long>(s.Pid));
  v.Set("items", Value::ArrayFrom(s.Items));
  v.SetIfNotEmpty("style", s.Style);
  v.SetIfNotEmpty("note", s.Note);
  return v;
}

// UnknownKeys and Incomplete are not written, so loading a list and writing it again drops those
// keys and records.
base::json::Value ToJSON(const EditList& list) {
  // One generic lambda serves all five lists; the element's type selects the ToJSON overload.
  auto each = [](const auto& item) { return ToJSON(item); };
  Value v = Value::Object();
  v.Set("schema", list.Schema);
  // Writing this key each time also lets LoadEditList accept the output of a list that holds only
  // styles or splits, which HasEditLists would otherwise refuse.
  v.Set("edits", Value::ArrayFrom(list.Edits, each));  // [] when empty, never left out
  if (!list.Comments.empty()) v.Set("comments", Value::ArrayFrom(list.Comments, each));
  if (!list.Formats.empty()) v.Set("formats", Value::ArrayFrom(list.Formats, each));
  if (!list.Styles.empty()) v.Set("styles", Value::ArrayFrom(list.Styles, each));
  if (!list.Splits.empty()) v.Set("splits", Value::ArrayFrom(list.Splits, each));
  return v;
}

}  // namespace chapter

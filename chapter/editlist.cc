#include "base/jsonparse.h"
#include "chapter/editlist.h"

#include <array>
#include <utility>

#include "base/format.h"
#include "chapter/jsonread.h"

namespace chapter {

namespace {

using base::json::Json;
using base::json::Value;
using jsonread::ForEachField;
using jsonread::ReadList;

constexpr std::array<std::string_view, 9> kEditFields = {"pid",  "find", "replace", "occurrence", "category",
                                                         "rule", "note", "intent",  "comment"};
constexpr std::array<std::string_view, 4> kCommentFields = {"pid", "find", "occurrence", "text"};
constexpr std::array<std::string_view, 7> kFormatFields = {"pid", "find", "occurrence", "remove",
                                                           "add", "rule", "note"};
constexpr std::array<std::string_view, 3> kStyleFields = {"pid", "style", "note"};
constexpr std::array<std::string_view, 4> kSplitFields = {"pid", "items", "style", "note"};
constexpr std::array<std::string_view, 6> kListFields = {"schema", "edits",  "comments",
                                                         "formats", "styles", "splits"};

base::Error ReadEdit(const Json& v, Edit& e) {
  return ForEachField(v, kEditFields, [&e](size_t i, const Json& f) -> base::Error {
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
  });
}

base::Error ReadComment(const Json& v, Comment& c) {
  return ForEachField(v, kCommentFields, [&c](size_t i, const Json& f) -> base::Error {
    switch (i) {
      case 0: return base::json::AsInt(f, c.Pid);
      case 1: return base::json::AsString(f, c.Find);
      case 2: return base::json::AsInt(f, c.Occurrence);
      default: return base::json::AsString(f, c.Text);
    }
  });
}

base::Error ReadFormat(const Json& v, Format& fm) {
  return ForEachField(v, kFormatFields, [&fm](size_t i, const Json& f) -> base::Error {
    switch (i) {
      case 0: return base::json::AsInt(f, fm.Pid);
      case 1: return base::json::AsString(f, fm.Find);
      case 2: return base::json::AsInt(f, fm.Occurrence);
      case 3: return base::json::AsString(f, fm.Remove);
      case 4: return base::json::AsString(f, fm.Add);
      case 5: return base::json::AsString(f, fm.Rule);
      default: return base::json::AsString(f, fm.Note);
    }
  });
}

base::Error ReadStyle(const Json& v, StyleOverride& s) {
  return ForEachField(v, kStyleFields, [&s](size_t i, const Json& f) -> base::Error {
    switch (i) {
      case 0: return base::json::AsInt(f, s.Pid);
      case 1: return base::json::AsString(f, s.Style);
      default: return base::json::AsString(f, s.Note);
    }
  });
}

base::Error ReadSplit(const Json& v, Split& s) {
  return ForEachField(v, kSplitFields, [&s](size_t i, const Json& f) -> base::Error {
    switch (i) {
      case 0: return base::json::AsInt(f, s.Pid);
      case 1: return base::json::AsStringList(f, s.Items);
      case 2: return base::json::AsString(f, s.Style);
      default: return base::json::AsString(f, s.Note);
    }
  });
}

base::Error ReadEdits(const Json& v, std::vector<Edit>& out) { return ReadList(v, out, ReadEdit); }

base::Error ReadEditList(const Json& v, EditList& list) {
  return ForEachField(v, kListFields, [&list](size_t i, const Json& f) -> base::Error {
    switch (i) {
      case 0: return base::json::AsString(f, list.Schema);
      case 1: return ReadEdits(f, list.Edits);
      case 2: return ReadList(f, list.Comments, ReadComment);
      case 3: return ReadList(f, list.Formats, ReadFormat);
      case 4: return ReadList(f, list.Styles, ReadStyle);
      default: return ReadList(f, list.Splits, ReadSplit);
    }
  });
}

// True when one of the lists that make an object an edit list is present
// with a value other than null; the last of repeated keys decides, as it
// does when the list is read.
bool HasEditLists(const Json& obj) {
  for (std::string_view key : {"edits", "comments", "formats"}) {
    const Json* v = base::json::Find(obj, key);
    if (v != nullptr && !v->is_null()) return true;
  }
  return false;
}

base::Error Refuse(const base::Error& cause) {
  return base::Errorf("edits must be {\"edits\": [...]} or a JSON array of edits: %w", cause);
}

}  // namespace

base::Result<EditList> LoadEditList(std::string_view bytes) {
  base::Result<Json> doc = base::json::Parse(bytes);
  if (!doc.ok()) return Refuse(doc.error());
  // The error reported is the one of the form the input has: an object's
  // bad field is more use to its author than "cannot read an object as an
  // array".
  EditList list;
  if (doc->is_object()) {
    if (base::Error e = ReadEditList(*doc, list)) return Refuse(jsonread::NumberAsWritten(e, bytes));
    if (!HasEditLists(*doc)) {
      return Refuse(base::Error::New("the object holds no \"edits\", \"comments\" or \"formats\""));
    }
    return list;
  }
  if (doc->is_array()) {
    if (base::Error e = ReadEdits(*doc, list.Edits)) return Refuse(jsonread::NumberAsWritten(e, bytes));
    return list;
  }
  return Refuse(jsonread::WrongType(*doc, "an object or an array"));
}

bool ValidFormatKind(std::string_view kind) { return kind == "bold" || kind == "italic"; }

base::json::Value ToJSON(const Edit& e) {
  Value v = Value::Object();
  v.Set("pid", static_cast<long long>(e.Pid));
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

base::json::Value ToJSON(const Comment& c) {
  Value v = Value::Object();
  v.Set("pid", static_cast<long long>(c.Pid));
  v.Set("find", c.Find);
  v.SetIfNonZero("occurrence", static_cast<long long>(c.Occurrence));
  v.Set("text", c.Text);
  return v;
}

base::json::Value ToJSON(const Format& f) {
  Value v = Value::Object();
  v.Set("pid", static_cast<long long>(f.Pid));
  v.Set("find", f.Find);
  v.SetIfNonZero("occurrence", static_cast<long long>(f.Occurrence));
  v.SetIfNotEmpty("remove", f.Remove);
  v.SetIfNotEmpty("add", f.Add);
  v.SetIfNotEmpty("rule", f.Rule);
  v.SetIfNotEmpty("note", f.Note);
  return v;
}

base::json::Value ToJSON(const StyleOverride& s) {
  Value v = Value::Object();
  v.Set("pid", static_cast<long long>(s.Pid));
  v.Set("style", s.Style);
  v.SetIfNotEmpty("note", s.Note);
  return v;
}

base::json::Value ToJSON(const Split& s) {
  Value v = Value::Object();
  v.Set("pid", static_cast<long long>(s.Pid));
  v.Set("items", Value::ArrayFrom(s.Items));
  v.SetIfNotEmpty("style", s.Style);
  v.SetIfNotEmpty("note", s.Note);
  return v;
}

base::json::Value ToJSON(const EditList& list) {
  auto each = [](const auto& item) { return ToJSON(item); };
  Value v = Value::Object();
  v.Set("schema", list.Schema);
  v.Set("edits", Value::ArrayFrom(list.Edits, each));  // [] when empty, never left out
  if (!list.Comments.empty()) v.Set("comments", Value::ArrayFrom(list.Comments, each));
  if (!list.Formats.empty()) v.Set("formats", Value::ArrayFrom(list.Formats, each));
  if (!list.Styles.empty()) v.Set("styles", Value::ArrayFrom(list.Styles, each));
  if (!list.Splits.empty()) v.Set("splits", Value::ArrayFrom(list.Splits, each));
  return v;
}

}  // namespace chapter

// Internal to the component: the record decoding shared by the chapter JSON
// and edit-list readers. Not for use outside chapter/.
//
// Each record decoder walks its object's members once and dispatches on the
// key, rather than looking every field up by name: a chapter of 20,000
// paragraphs has 200,000 fields, and a per-field scan of the members would
// fold every key against every field name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/format.h"
#include "base/json.h"
#include "base/jsonparse.h"

namespace chapter::jsonread {

using Json = base::json::Json;

// True when the JSON key `have` names the field `want` (an ASCII key):
// equal, or equal without regard to case (simple folding, so "ſchema" and
// the Kelvin sign count as "s" and "k").
bool KeyIs(std::string_view have, std::string_view want);

// "cannot read a string as an object" and the like.
base::Error WrongType(const Json& v, std::string_view want);

// `err` with a number too large for an integer shown as it is written in
// `bytes` ("100000000000000000000000", not the reader's "1e+23"); any other
// error comes back unchanged.
base::Error NumberAsWritten(const base::Error& err, std::string_view bytes);

// A parse failure of base::json::Parse over `bytes` with its place given as
// a line and a column ("invalid JSON at line 3, column 5: syntax error
// ..."), both from 1, the column in code points; any other error comes back
// unchanged.
base::Error PositionedParseError(const base::Error& err, std::string_view bytes);

// Where a reader's error stands: the steps its message opens with ("field
// %q: " and "element %d: ", as ForEachField and the list readers wrap
// them), the rest of the message, and the line and column (from 1, the
// column in code points) of the value those steps lead to in `bytes`; 0
// and 0 when the steps lead nowhere.
struct FieldError {
  std::vector<std::pair<std::string, int64_t>> steps;  // a key (number 0) or an element number (key empty)
  std::string cause;
  int64_t line = 0, column = 0;
};
FieldError PlaceFieldError(const base::Error& err, std::string_view bytes);

// What ForEachField saw of one object, for readers that hold the user to
// the keys they know.
struct FieldsSeen {
  // Bit i: fields[i] was given a value other than null (the last of
  // repeated keys decides).
  uint64_t given = 0;
  std::vector<std::string> unknown;  // keys naming no field, as written, in order

  bool has(size_t i) const { return (given >> i & 1) != 0; }
};

// Calls visit(i, value) for every member of object `obj` whose key names
// fields[i], in document order, so the last of repeated keys wins. A null
// `obj` has no members; any other non-object is refused. An error of visit
// comes back as "field %q: %w" with the field's name. With `seen`, the
// fields given and the keys that name none are recorded there.
template <size_t N, typename F>
base::Error ForEachField(const Json& obj, const std::array<std::string_view, N>& fields, F&& visit,
                         FieldsSeen* seen = nullptr) {
  static_assert(N <= 64);
  if (obj.is_null()) return {};
  if (!obj.is_object()) return WrongType(obj, "an object");
  for (const auto& [key, value] : obj.get_ref<const Json::object_t&>()) {
    size_t i = 0;
    for (; i < N; ++i) {
      if (!KeyIs(key, fields[i])) continue;
      if (base::Error e = visit(i, value)) return base::Errorf("field %q: %w", fields[i], e);
      break;
    }
    if (seen == nullptr) continue;
    if (i == N) {
      seen->unknown.push_back(key);
    } else if (value.is_null()) {
      seen->given &= ~(uint64_t{1} << i);
    } else {
      seen->given |= uint64_t{1} << i;
    }
  }
  return {};
}

// Reads array `v` into `out` with read(element, T&), each element starting
// from a default T (a null element stays the default, as a null record
// does). A null `v` clears `out`: null is "no list". An element's error
// comes back as "element %d: %w", counting from 1.
template <typename T, typename Read>
base::Error ReadList(const Json& v, std::vector<T>& out, Read&& read) {
  if (v.is_null()) {
    out.clear();
    return {};
  }
  if (!v.is_array()) return WrongType(v, "an array");
  std::vector<T> list;
  list.reserve(v.size());
  for (const Json& item : v) {
    T t{};
    if (base::Error e = read(item, t)) return base::Errorf("element %d: %w", list.size() + 1, e);
    list.push_back(std::move(t));
  }
  out = std::move(list);
  return {};
}

}  // namespace chapter::jsonread

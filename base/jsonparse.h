// JSON reading: the parser and the helpers every record decoder builds on.
//
// `Parse` reads bytes into an nlohmann::ordered_json tree and the
// Get*/As* helpers pull typed fields out of it the way every reader of this
// program does: keys match without regard to case, unknown keys are ignored,
// a missing key or a null leaves the field as it was, a wrong type is an
// error that names the key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace base::json {

// The parsed tree. Objects keep every member in document order, a repeated
// key included (each occurrence is its own member), so look keys up with
// Find / Get* below: nlohmann's own find, at and operator[] see only the
// first occurrence.
using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects that Parse accepts.
inline constexpr int kMaxDepth = 10000;

// Parses one JSON value from `bytes`. Each ill-formed UTF-8 byte is first
// replaced by U+FFFD, so every string in the tree is valid UTF-8. Refuses,
// with a message that names the byte offset (counted in the text after that
// replacement) where it can: a syntax error, anything but white space after
// the value, nesting deeper than kMaxDepth, and a number too large for a
// double. Never throws and never recurses.
base::Result<Json> Parse(std::string_view bytes);

// How messages name the type of a value: "null", "a boolean", "a number",
// "a string", "an array", "an object".
std::string_view Describe(const Json& v);

// The value of the member of object `obj` whose key equals `key` without
// regard to case (simple case folding); when several match, the last in
// document order. nullptr when none matches or `obj` is not an object.
const Json* Find(const Json& obj, std::string_view key);

// Value converters. Each leaves `out` untouched when `v` is null and returns
// an error naming both types when `v` has the wrong type, e.g. "cannot read a
// string as a number".
base::Error AsString(const Json& v, std::string& out);
base::Error AsBool(const Json& v, bool& out);
// Integers: refuses a number written with a fraction or an exponent (1.5,
// 1.0, 1e2) and one outside the target's range.
base::Error AsInt(const Json& v, int64_t& out);
base::Error AsInt(const Json& v, int& out);
// Any number.
base::Error AsDouble(const Json& v, double& out);
// An array of strings, replacing `out`; a null element reads as "". A null
// `v` clears `out` (null is "no list").
base::Error AsStringList(const Json& v, std::vector<std::string>& out);

// Field getters over object `obj`: every member whose key matches `key` (as
// in Find) is read into `out` in document order, so the last non-null one
// wins; no match leaves `out` untouched. Errors are the converter's,
// prefixed with the key: "field \"pid\": cannot read a string as an integer".
// A null `obj` has no members; any other non-object is an error ("cannot
// read an array as an object").
base::Error GetString(const Json& obj, std::string_view key, std::string& out);
base::Error GetBool(const Json& obj, std::string_view key, bool& out);
base::Error GetInt(const Json& obj, std::string_view key, int64_t& out);
base::Error GetInt(const Json& obj, std::string_view key, int& out);
base::Error GetDouble(const Json& obj, std::string_view key, double& out);
base::Error GetStringList(const Json& obj, std::string_view key, std::vector<std::string>& out);

}  // namespace base::json

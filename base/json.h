// JSON: one writer for every document the program produces.
//
// Writing. A record builds a `Value` in its field order and `Encode` turns it
// into text:
//
//   base::json::Value v = base::json::Value::Object();
//   v.Set("schema", "tovrel-zoror/edits@1")
//    .Set("edits", base::json::Value::ArrayFrom(edits, EditToJSON))
//    .SetIfNotEmpty("note", note);           // left out when note is ""
//   base::Result<std::string> text = base::json::Encode(v);
//
// The text is indented by two spaces per level, with `"key": value`, empty
// containers as [] and {}, and a final newline. Strings escape '"' and '\',
// write \n \r \t as such and every other control character as \u00XX, write
// U+2028 and U+2029 as escapes (they end lines in some readers) and each
// ill-formed UTF-8 byte as \ufffd. "<", ">" and "&" are written as they are
// unless EncodeOptions::escape_html asks for \u003c \u003e \u0026. Reals
// take the shortest decimal form that reads back as the same double, without
// a decimal point when whole, and an exponent ("1e-7", "1e+21") only below
// 1e-6 or from 1e21 up. NaN and infinities cannot be written.
//
// Reading is in base/jsonparse.h, apart: the parser's header is large and
// most code only writes.
#pragma once

#include <cstdint>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"

namespace base::json {

// ---------------------------------------------------------------------------
// Writing

// A JSON value to be written: null, a boolean, a signed or unsigned integer,
// a real, a string, an array, or an object whose members keep the order in
// which they were set. Copyable and movable; destroying (and encoding) a
// deep tree does not recurse, copying one does.
class Value {
 public:
  enum class Type { kNull, kBool, kInt, kUint, kReal, kString, kArray, kObject };
  struct Member;  // one key and its value; defined below

  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : type_(Type::kBool), bool_(b) {}
  Value(int n) : type_(Type::kInt), int_(n) {}
  Value(long n) : type_(Type::kInt), int_(n) {}
  Value(long long n) : type_(Type::kInt), int_(n) {}
  Value(unsigned n) : type_(Type::kUint), uint_(n) {}
  Value(unsigned long n) : type_(Type::kUint), uint_(n) {}
  Value(unsigned long long n) : type_(Type::kUint), uint_(n) {}
  Value(double d) : type_(Type::kReal), real_(d) {}
  Value(const char* s) : type_(Type::kString), string_(s) {}
  Value(std::string_view s) : type_(Type::kString), string_(s) {}
  Value(std::string s) : type_(Type::kString), string_(std::move(s)) {}
  // Other pointers would silently become booleans.
  template <typename T>
  Value(T*) = delete;

  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  // An empty array or object, to be filled with Append or Set.
  static Value Array();
  static Value Object();

  // An array of `items`, each converted to a Value as it stands, or through
  // `to_value` (called with each item, returning something a Value can be
  // made from).
  template <typename Seq>
  static Value ArrayFrom(const Seq& items);
  template <typename Seq, typename F>
  static Value ArrayFrom(const Seq& items, F to_value);

  // An object with one member per entry of `map`, in the map's iteration
  // order: keys ascending for a std::map. Values convert as in ArrayFrom.
  template <typename Map>
  static Value ObjectFrom(const Map& map);
  template <typename Map, typename F>
  static Value ObjectFrom(const Map& map, F to_value);

  // Adds `v` at the end of an array (a null value becomes an empty array
  // first). Returns *this so that calls chain. Calling it on any other type
  // is a programming error and does nothing.
  Value& Append(Value v);

  // Sets member `key` of an object (a null value becomes an empty object
  // first): a new key goes at the end, an existing one keeps its place and
  // takes the new value. Returns *this. Calling it on any other type is a
  // programming error and does nothing.
  Value& Set(std::string key, Value v);

  // Set, unless `v` is empty: null, "", [] or {}. Numbers and booleans are
  // never empty; use SetIfNonZero / SetIfTrue for them.
  Value& SetIfNotEmpty(std::string key, Value v);

  // Set, unless `n` is zero.
  template <typename N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
  Value& SetIfNonZero(std::string key, N n) {
    if (n != 0) Set(std::move(key), Value(n));
    return *this;
  }

  // Set, unless `b` is false.
  Value& SetIfTrue(std::string key, bool b) {
    if (b) Set(std::move(key), Value(true));
    return *this;
  }

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::kNull; }

  // The scalar held; each is only meaningful for its own type.
  bool bool_value() const { return bool_; }
  int64_t int_value() const { return int_; }
  uint64_t uint_value() const { return uint_; }
  double real_value() const { return real_; }
  const std::string& string_value() const { return string_; }

  // The elements of an array and the members of an object (empty for other
  // types), in order.
  const std::vector<Value>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }

  // The value of member `key` of an object (exact match), or nullptr.
  const Value* Find(std::string_view key) const;

 private:

  Type type_ = Type::kNull;
  bool bool_ = false;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
  double real_ = 0;
  std::string string_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

struct Value::Member {
  std::string key;
  Value value;
};

template <typename Seq>
Value Value::ArrayFrom(const Seq& items) {
  Value v = Array();
  v.items_.reserve(std::size(items));
  for (const auto& item : items) v.items_.push_back(Value(item));
  return v;
}

template <typename Seq, typename F>
Value Value::ArrayFrom(const Seq& items, F to_value) {
  Value v = Array();
  v.items_.reserve(std::size(items));
  for (const auto& item : items) v.items_.push_back(Value(to_value(item)));
  return v;
}

template <typename Map>
Value Value::ObjectFrom(const Map& map) {
  // The keys of a map are distinct, so no search for an existing member.
  Value v = Object();
  v.members_.reserve(std::size(map));
  for (const auto& [key, val] : map) v.members_.push_back(Member{std::string(key), Value(val)});
  return v;
}

template <typename Map, typename F>
Value Value::ObjectFrom(const Map& map, F to_value) {
  Value v = Object();
  v.members_.reserve(std::size(map));
  for (const auto& [key, val] : map) {
    v.members_.push_back(Member{std::string(key), Value(to_value(val))});
  }
  return v;
}

struct EncodeOptions {
  // Write "<", ">" and "&" as \u003c, \u003e and \u0026 (for output that may
  // be pasted into HTML). Off: they are written as they are.
  bool escape_html = false;
};

// The same text written piece by piece into a string, for output too large
// to hold as a tree: containers open and close, object members name their
// key first. Laid out exactly as Encode lays out the equal tree (Encode
// writes through it), starting `depth` levels in, so that a piece can be
// spliced into an enclosing document; no final newline. The calls must
// nest as the JSON does (a key before each object member, nothing else
// inside an object); a real that is not finite is written as null.
class Stream {
 public:
  explicit Stream(std::string& out, size_t depth = 0, EncodeOptions options = {})
      : out_(out), base_(depth), options_(options) {}

  void BeginObject() { open('{'); }
  void EndObject() { close('}'); }
  void BeginArray() { open('['); }
  void EndArray() { close(']'); }
  void Key(std::string_view key);
  void String(std::string_view s);
  void Int(int64_t n);
  void Uint(uint64_t n);
  void Real(double d);
  void Bool(bool b);
  void Null();

 private:
  void open(char c);
  void close(char c);
  void beforeValue();  // the separator and indent an array element needs

  std::string& out_;
  size_t base_;
  EncodeOptions options_;
  std::vector<size_t> children_;  // per open container: members or items so far
  bool keyed_ = false;            // a key was just written
};

// The text of `v` as described at the top of this file, ending in a newline.
// Fails with "json: unsupported value: NaN" (or "+Inf", "-Inf") when the
// tree holds a real that is not finite. Does not recurse, so any depth is
// safe.
base::Result<std::string> Encode(const Value& v, const EncodeOptions& options = {});

}  // namespace base::json

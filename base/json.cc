/*
 * Writes and reads JSON text. For output, a Value tree is walked by Encode, which drives a Stream;
 * the Stream places commas, line breaks and indentation from a count of children per open
 * container, and needs a Key before each object value. For input, Parse cleans the bytes, checks
 * the nesting depth and lets the nlohmann parser feed a TreeBuilder, which yields a Json tree. The
 * As and Get helpers then copy typed values out of that tree and report problems as errors that
 * name the field or element. Encoding, tree building and the release of a Value keep their own
 * stacks instead of recursing.
 */
#include "base/json.h"
#include "base/jsonparse.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace base::json {

// ---------------------------------------------------------------------------
// Value

Value::Value(const Value&) = default;
// The noexcept matters: std::vector moves its elements while growing only if the move cannot
// throw, and otherwise copies them. The work list in the destructor relies on this to avoid
// copying whole subtrees.
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;

// Children are moved onto a work list and released one by one, so freeing a
// tree costs no stack however deep it is.
Value::~Value() {
  // Leaves return before a work list is set up. This is also what ends the destructor's own chain,
  // since each value it releases has had its children taken away first.
  if (items_.empty() && members_.empty()) return;
  std::vector<Value> pending;
  auto take_children = [&pending](Value& v) {
    for (Value& item : v.items_) pending.push_back(std::move(item));
    for (Member& m : v.members_) pending.push_back(std::move(m.value));
    // The moved-from children are destroyed here while they are hollow. Emptying both lists also
    // lets the owner's destructor take the early return.
    v.items_.clear();
    v.members_.clear();
  };
  take_children(*this);
  while (!pending.empty()) {
    // Moved out before pop_back, which would otherwise destroy the value with its children still
    // attached. A reference into the list would not do either, as take_children pushes onto the
    // same list and may reallocate it.
    Value v = std::move(pending.back());
    pending.pop_back();
    take_children(v);
  }
}

// The type is set here so that an array nothing is appended to is still written as an array.
Value Value::Array() {
  Value v;
  v.type_ = Type::kArray;
  return v;
}

Value Value::Object() {
  Value v;
  v.type_ = Type::kObject;
  return v;
}

// A null value turns into an array on its first Append; on any other type but an array the call
// drops `v` and changes nothing.
Value& Value::Append(Value v) {
  if (type_ == Type::kNull) type_ = Type::kArray;
  if (type_ == Type::kArray) items_.push_back(std::move(v));
  return *this;
}

// Like Append, turns null into the needed container and ignores other types. A key already present
// gets its new value in its old place: setting a, b and then a again keeps the order a, b. The
// search is linear, so filling a large object costs quadratic time.
Value& Value::Set(std::string key, Value v) {
  if (type_ == Type::kNull) type_ = Type::kObject;
  if (type_ != Type::kObject) return *this;
  for (Member& m : members_) {
    if (m.key == key) {
      m.value = std::move(v);
      return *this;
    }
  }
  members_.push_back(Member{std::move(key), std::move(v)});
  return *this;
}

// Skips null, the empty string and empty containers. A skipped call does not remove an entry
// already stored under the key, and it leaves a null target null.
Value& Value::SetIfNotEmpty(std::string key, Value v) {
  switch (v.type_) {
    case Type::kNull:
      return *this;
    case Type::kString:
      if (v.string_.empty()) return *this;
      break;
    case Type::kArray:
      if (v.items_.empty()) return *this;
      break;
    case Type::kObject:
      if (v.members_.empty()) return *this;
      break;
    // Booleans and numbers are stored even when they are false or zero.
    default:
      break;
  }
  return Set(std::move(key), std::move(v));
}

// Returns a pointer into the member list, or null when the key is absent. Use it before the object
// is next changed, as adding a member may move the others.
const Value* Value::Find(std::string_view key) const {
  for (const Member& m : members_) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Encoding

namespace {

// Shortest round-trip digits, laid out in fixed notation except for very
// small and very large magnitudes, where the exponent loses its leading zero
// ("1e-07" -> "1e-7"). Whole values come out without a decimal point, and -0
// as "-0". The fixed layout is done here rather than by to_chars, whose
// fixed form may print more digits than the shortest ones when the value is
// a large integer (2^63 as 9223372036854775808, not 9223372036854776000).
void AppendReal(std::string& out, double d) {
  char buf[64];
  // Without a precision argument to_chars gives the shortest digits that read back as the same
  // double. The longest such text is about 24 characters, so the buffer suffices and the error
  // code needs no check.
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  const double a = std::fabs(d);
  // Zero is excluded by hand because it would pass the test for small magnitudes and come out with
  // an exponent.
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    // to_chars writes at least two exponent digits, so only exponents from -7 to -9 carry a
    // leading zero here. For "1e-07" the text up to "1e-" is kept and the final 7 added; "1e-100"
    // has no 'e' four places from the end and passes unchanged.
    if (sci.size() >= 4 && sci[sci.size() - 4] == 'e' && sci[sci.size() - 3] == '-' &&
        sci[sci.size() - 2] == '0') {
      out.append(sci.substr(0, sci.size() - 2));
      out += sci.back();
    } else {
      out.append(sci);
    }
    return;
  }
  // sci is [-]D[.DDD]e(+|-)XX: split into sign, digits and exponent.
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits += c;
  }
  int exp = 0;
  std::string_view e_text = sci.substr(e_at + 1);
  // The sign is read and removed by hand because from_chars does not accept a leading plus.
  const bool neg_exp = e_text.front() == '-';
  e_text.remove_prefix(1);
  std::from_chars(e_text.data(), e_text.data() + e_text.size(), exp);
  if (neg_exp) exp = -exp;
  // The first digit stands for 10^exp.
  if (exp < 0) {
    // For 2.5e-03 the exponent is -3, so two zeros go between the point and the digits 25, giving
    // 0.0025.
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
    return;
  }
  // The number of digits before the decimal point. 1.5e+03 has digits 15 and needs four, so two
  // zeros are added: 1500. 1.25e+01 has digits 125 and needs two, so the point falls inside: 12.5.
  const size_t int_len = static_cast<size_t>(exp) + 1;
  if (digits.size() <= int_len) {
    out += digits;
    out.append(int_len - digits.size(), '0');
  } else {
    out.append(digits, 0, int_len);
    out += '.';
    out.append(digits, int_len, std::string::npos);
  }
}

template <typename N>
void AppendInt(std::string& out, N n) {
  // The longest 64-bit integers, signed or unsigned, take 20 characters.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

void AppendString(std::string& out, std::string_view s, bool escape_html) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Bytes written as they stand, a table away: most of any text is a run
  // of them, appended at once.
  static constexpr auto kPlain = [] {
    // Row 0 applies without HTML escaping and row 1 with it. Bytes from 0x80 up stay false in
    // both, which sends them to the UTF-8 decoder below, and so do control characters, which must
    // be escaped.
    std::array<std::array<bool, 256>, 2> t{};
    for (int html = 0; html < 2; ++html) {
      for (int b = 0x20; b < 0x80; ++b) {
        t[html][b] = b != '"' && b != '\\' && !(html && (b == '<' || b == '>' || b == '&'));
      }
    }
    return t;
  }();
  const std::array<bool, 256>& plain = kPlain[escape_html ? 1 : 0];
  size_t i = 0;
  while (i < s.size()) {
    // Finds the end of the plain run that starts at i; when the run is empty, the byte at i needs
    // individual treatment.
    size_t j = i;
    while (j < s.size() && plain[static_cast<unsigned char>(s[j])]) ++j;
    if (j > i) {
      out.append(s.data() + i, j - i);
      i = j;
      if (i == s.size()) break;
    }
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        case '&':
          if (escape_html) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
          } else {
            out += static_cast<char>(b);
          }
          break;
        default:
          if (b < 0x20) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
          } else {
            out += static_cast<char>(b);
          }
      }
      ++i;
      continue;
    }
    // An ill-formed sequence is replaced by the escape for U+FFFD, so the output is valid UTF-8
    // whatever the input was. U+2028 and U+2029 are legal in JSON strings but count as line ends
    // in older JavaScript, so they are escaped as well.
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    if (!d.valid) {
      out += "\\ufffd";
    } else if (d.rune == 0x2028) {
      out += "\\u2028";
    } else if (d.rune == 0x2029) {
      out += "\\u2029";
    } else {
      out.append(s.substr(i, static_cast<size_t>(d.size)));
    }
    i += static_cast<size_t>(d.size);
  }
  out += '"';
}

void AppendIndent(std::string& out, size_t depth) { out.append(2 * depth, ' '); }

}  // namespace

// Writes whatever must stand between the previous output and a new value. After a Key that is
// nothing, because Key has already written the separator and counted the child. Otherwise the
// parent's count decides between a plain line break for the first child and a comma with a line
// break for later ones, so a comma is written only once another child follows.
void Stream::beforeValue() {
  if (keyed_) {
    keyed_ = false;
    return;
  }
  if (children_.empty()) return;  // the top value
  out_ += children_.back()++ == 0 ? "\n" : ",\n";
  AppendIndent(out_, base_ + children_.size());
}

void Stream::open(char c) {
  // The separator belongs to the parent, so it must be written before the new container's count is
  // pushed.
  beforeValue();
  out_ += c;
  children_.push_back(0);
}

void Stream::close(char c) {
  // Closing with nothing open is ignored.
  if (children_.empty()) return;
  // A container without children closes on the same line, as [] or {}. Otherwise the bracket goes
  // one level further out than the children; the subtraction is needed because the count is popped
  // only afterwards.
  if (children_.back() > 0) {
    out_ += '\n';
    AppendIndent(out_, base_ + children_.size() - 1);
  }
  out_ += c;
  children_.pop_back();
}

void Stream::Key(std::string_view key) {
  if (children_.empty()) return;
  // Does the separator work for the whole member, then sets keyed_ so that the value stays on this
  // line. Calling Key and then Int(1) in a fresh object adds one child, not two.
  out_ += children_.back()++ == 0 ? "\n" : ",\n";
  AppendIndent(out_, base_ + children_.size());
  AppendString(out_, key, options_.escape_html);
  out_ += ": ";
  keyed_ = true;
}

void Stream::String(std::string_view s) {
  beforeValue();
  AppendString(out_, s, options_.escape_html);
}

void Stream::Int(int64_t n) {
  beforeValue();
  AppendInt(out_, n);
}

void Stream::Uint(uint64_t n) {
  beforeValue();
  AppendInt(out_, n);
}

void Stream::Real(double d) {
  beforeValue();
  if (std::isfinite(d)) {
    AppendReal(out_, d);
  } else {
    // JSON has no notation for NaN or the infinities. Encode rejects them before it gets here, so
    // this applies to code that drives a Stream directly.
    out_ += "null";
  }
}

void Stream::Bool(bool b) {
  beforeValue();
  out_ += b ? "true" : "false";
}

void Stream::Null() {
  beforeValue();
  out_ += "null";
}

// Walks the tree in document order with one frame per open container, so depth costs heap and not
// call stack. The text ends in a line break; on an error the partial text is discarded and only
// the error is returned.
base::Result<std::string> Encode(const Value& root, const EncodeOptions& options) {
  std::string out;
  Stream w(out, 0, options);
  // One frame per open container: which child comes next.
  struct Frame {
    const Value* v;
    size_t next;
  };
  std::vector<Frame> stack;

  // Writes a scalar whole, or opens a container and pushes its frame.
  auto emit = [&](const Value& v) -> base::Error {
    switch (v.type()) {
      case Value::Type::kNull:
        w.Null();
        break;
      case Value::Type::kBool:
        w.Bool(v.bool_value());
        break;
      case Value::Type::kInt:
        w.Int(v.int_value());
        break;
      case Value::Type::kUint:
        w.Uint(v.uint_value());
        break;
      case Value::Type::kReal: {
        const double d = v.real_value();
        // Checked before w.Real, which would write null in place of the number and hide the
        // problem.
        if (std::isnan(d)) return base::Error::New("json: unsupported value: NaN");
        if (std::isinf(d)) {
          return base::Error::New(d > 0 ? "json: unsupported value: +Inf"
                                        : "json: unsupported value: -Inf");
        }
        w.Real(d);
        break;
      }
      case Value::Type::kString:
        w.String(v.string_value());
        break;
      case Value::Type::kArray:
        w.BeginArray();
        // Only the opening bracket is written here. The loop below writes the children, starting
        // from index 0.
        stack.push_back(Frame{&v, 0});
        break;
      case Value::Type::kObject:
        w.BeginObject();
        stack.push_back(Frame{&v, 0});
        break;
    }
    return {};
  };

  if (base::Error e = emit(root)) return e;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const bool is_array = f.v->type() == Value::Type::kArray;
    const size_t n = is_array ? f.v->items().size() : f.v->members().size();
    // No child is left, so the container is closed and its parent continues on the next pass. An
    // empty container gets here on its first visit.
    if (f.next == n) {
      if (is_array) {
        w.EndArray();
      } else {
        w.EndObject();
      }
      stack.pop_back();
      continue;
    }
    const Value* child;
    if (is_array) {
      child = &f.v->items()[f.next];
    } else {
      const Value::Member& m = f.v->members()[f.next];
      // The key must precede the value, since it sets the state that keeps the value on the same
      // line.
      w.Key(m.key);
      child = &m.value;
    }
    ++f.next;  // `f` may dangle once emit pushes a frame
    if (base::Error e = emit(*child)) return e;
  }
  out += '\n';
  return out;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

// Builds the tree from parser events with an explicit stack of open
// containers. Unlike nlohmann's own builder it appends every object member,
// so a repeated key stays in the tree where it was written.
class TreeBuilder {
 public:
  using string_t = Json::string_t;

  // Receives the top value. Containers inside it are filled in place, through the pointers in
  // open_.
  Json root;
  base::Error error;

  // The handlers return true to let the parser go on; false makes it stop.
  bool null() {
    Place(Json(nullptr));
    return true;
  }
  bool boolean(bool b) {
    Place(Json(b));
    return true;
  }
  bool number_integer(Json::number_integer_t n) {
    Place(Json(n));
    return true;
  }
  bool number_unsigned(Json::number_unsigned_t n) {
    Place(Json(n));
    return true;
  }
  bool number_float(Json::number_float_t d, const string_t&) {
    // The lexer itself refuses a number beyond the range of a double.
    Place(Json(d));
    return true;
  }
  bool string(string_t& s) {
    // The parser hands over its own string buffer by non-const reference, so the text can be moved
    // out without a copy.
    Place(Json(std::move(s)));
    return true;
  }
  bool binary(Json::binary_t&) { return false; }  // never produced by JSON text
  bool start_object(std::size_t) {
    // Place returns the address of the stored object, not of the temporary, so the values that
    // follow land in the tree.
    open_.push_back(Place(Json::object()));
    return true;
  }
  bool key(string_t& k) {
    // Held until the value arrives. When that value is a container, Place uses the key as the
    // container opens, before any inner key can overwrite it.
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    open_.push_back(Place(Json::array()));
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    // what() reads "[json.exception.parse_error.101] parse error at line 1,
    // column 4: syntax error while ..."; keep the place and the cause. Its
    // "last read" quotes the bytes it stopped at, which need not be text.
    const std::string escaped = utf8::EscapeForMessage(ex.what());
    // A view into `escaped`, which therefore has to stay alive until the message has been
    // formatted.
    std::string_view what = escaped;
    if (size_t close = what.find("] "); what.starts_with("[") && close != std::string_view::npos) {
      what.remove_prefix(close + 2);
    }
    // `position` counts the characters read, the offending one included.
    const size_t offset = position > 0 ? position - 1 : 0;
    constexpr std::string_view kAt = "parse error at ";
    if (what.starts_with(kAt)) {
      std::string_view rest = what.substr(kAt.size());
      if (size_t colon = rest.find(": "); colon != std::string_view::npos) {
        error = base::Errorf("invalid JSON at offset %d (%s): %s", offset, rest.substr(0, colon),
                             rest.substr(colon + 2));
        return false;
      }
    }
    // Used when the library's text lacks the expected shape; the offset is still reported.
    error = base::Errorf("invalid JSON at offset %d: %s", offset, what);
    return false;
  }

 private:
  // Stores `v` where the parser is and returns its address. An address
  // stays valid while its container is open: only the innermost open
  // container grows.
  Json* Place(Json&& v) {
    // With no container open, the value is the document itself.
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json* top = open_.back();
    if (top->is_array()) {
      auto& a = top->get_ref<Json::array_t&>();
      a.push_back(std::move(v));
      return &a.back();
    }
    auto& o = top->get_ref<Json::object_t&>();
    // Calls the vector beneath the object type directly. The object's own emplace looks for an
    // existing key first and would not add a repeated one.
    o.Container::emplace_back(std::move(key_), std::move(v));
    return &o.back().second;
  }

  // The containers being filled, outermost first. The pointers lead into root and the values below
  // it.
  std::vector<Json*> open_;
  string_t key_;
};

// The offset of the first bracket that opens nesting deeper than kMaxDepth,
// or npos. Brackets inside strings do not count; mismatched ones are the
// parser's business.
size_t FindTooDeep(std::string_view s) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (in_string) {
      // The character after a backslash is skipped whatever it is, so an escaped quote does not
      // end the string and the second of two backslashes does not start another escape.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Exactly kMaxDepth levels are accepted; one more is refused.
      if (++depth > kMaxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Guarded by the depth test above, so stray closing brackets cannot push the count below
      // zero and let later nesting exceed the limit.
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

base::Result<Json> Parse(std::string_view bytes) {
  // The depth scan and the parser both work on this cleaned copy, so the offsets in error messages
  // count its bytes, not those of the caller's input.
  const std::string text = utf8::Sanitize(bytes);
  // Runs before the parser, so no tree deeper than the limit is ever built.
  if (size_t at = FindTooDeep(text); at != std::string_view::npos) {
    return base::Errorf("invalid JSON at offset %d: nesting deeper than %d levels", at, kMaxDepth);
  }
  TreeBuilder builder;
  try {
    // In strict mode anything but whitespace after the top value is an error, and comments are
    // refused too.
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    if (!ok) {
      // The builder's own message comes first, as it tells the place and cause; the bare one
      // covers a stop that recorded none.
      if (builder.error) return builder.error;
      return base::Error::New("invalid JSON");
    }
  } catch (const std::exception& e) {
    return base::Errorf("invalid JSON: %s", e.what());
  }
  // The move has to be written out: root is a member, and a return statement moves by itself only
  // from whole local variables.
  return std::move(builder.root);
}

// ---------------------------------------------------------------------------
// Decoding helpers

std::string_view Describe(const Json& v) {
  // The phrases carry their articles because they are set straight into "cannot read ... as ...".
  // The three number types share one phrase.
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: break;
  }
  return "nothing";
}

namespace {

bool KeyMatches(std::string_view have, std::string_view want) {
  // Exact equality is tried first as the cheap common case; otherwise keys match regardless of
  // letter case.
  return have == want || unicode::EqualFold(have, want);
}

base::Error WrongType(const Json& v, std::string_view want) {
  return base::Errorf("cannot read %s as %s", Describe(v), want);
}

// Reads an integer in [lo, hi].
base::Error ReadInteger(const Json& v, int64_t lo, int64_t hi, int64_t& out) {
  switch (v.type()) {
    case Json::value_t::null:
      // Null counts as not given and leaves `out` as it was.
      return {};
    case Json::value_t::number_integer: {
      const int64_t n = v.get<int64_t>();
      if (n < lo || n > hi) return base::Errorf("cannot read the number %d as an integer: out of range", n);
      out = n;
      return {};
    }
    case Json::value_t::number_unsigned: {
      const uint64_t n = v.get<uint64_t>();
      // Compared as unsigned, so values above the int64_t range are caught before the cast. This
      // needs `hi` not to be negative, and there is no test against `lo` because both callers pass
      // a negative one.
      if (n > static_cast<uint64_t>(hi)) {
        return base::Errorf("cannot read the number %d as an integer: out of range", n);
      }
      out = static_cast<int64_t>(n);
      return {};
    }
    case Json::value_t::number_float: {
      // The parser keeps integer literals as integers, so a real here was
      // written with a fraction or an exponent, or is too large for 64 bits.
      const double d = v.get<double>();
      // Tells the two messages apart. 1e20 is whole and beyond 64 bits, so it is reported as out
      // of range and shown as 100000000000000000000; 2.5, and also 1e3 or 5.0, fall through to the
      // message about the notation.
      if (d == std::trunc(d) && std::fabs(d) >= 0x1p63) {
        std::string text;
        AppendReal(text, d);
        return base::Errorf("cannot read the number %s as an integer: out of range", text);
      }
      return base::Error::New("cannot read a number with a fraction or an exponent as an integer");
    }
    default:
      return WrongType(v, "an integer");
  }
}

template <typename T, typename Read>
base::Error GetField(const Json& obj, std::string_view key, T& out, Read read) {
  // A null object is treated as one without fields, so `out` keeps the value it came with, as it
  // also does when the key is missing.
  if (obj.is_null()) return {};
  if (!obj.is_object()) return WrongType(obj, "an object");
  for (const auto& [k, v] : obj.get_ref<const Json::object_t&>()) {
    // The loop goes on after a match, so of several matching keys the last one wins. Each is read,
    // so a bad earlier one still fails the call. With "%w" below, the inner error stays reachable
    // as the cause.
    if (!KeyMatches(k, key)) continue;
    if (base::Error e = read(v, out)) return base::Errorf("field %q: %w", key, e);
  }
  return {};
}

}  // namespace

const Json* Find(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const Json* found = nullptr;
  for (const auto& [k, v] : obj.get_ref<const Json::object_t&>()) {
    // Keeps the last match, as GetField does, but returns it even when it is null, where GetField
    // would let an earlier value stand for most types.
    if (KeyMatches(k, key)) found = &v;
  }
  return found;
}

base::Error AsString(const Json& v, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return WrongType(v, "a string");
  out = v.get_ref<const Json::string_t&>();
  return {};
}

base::Error AsBool(const Json& v, bool& out) {
  if (v.is_null()) return {};
  if (!v.is_boolean()) return WrongType(v, "a boolean");
  out = v.get<bool>();
  return {};
}

base::Error AsInt(const Json& v, int64_t& out) {
  return ReadInteger(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), out);
}

base::Error AsInt(const Json& v, int& out) {
  // Starts from the current value, so a null, which ReadInteger ignores, writes the same number
  // back.
  int64_t n = out;
  if (base::Error e = ReadInteger(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), n)) {
    return e;
  }
  out = static_cast<int>(n);
  return {};
}

base::Error AsDouble(const Json& v, double& out) {
  if (v.is_null()) return {};
  if (!v.is_number()) return WrongType(v, "a number");
  // Integers are accepted too; those beyond 53 bits may be rounded to the nearest double.
  out = v.get<double>();
  return {};
}

base::Error AsStringList(const Json& v, std::vector<std::string>& out) {
  if (v.is_null()) {
    // Unlike the scalar readers, a null here empties the destination. Only a missing key leaves a
    // list untouched.
    out.clear();
    return {};
  }
  if (!v.is_array()) return WrongType(v, "a list of strings");
  // Filled separately and moved over at the end, so a bad element leaves `out` unchanged.
  std::vector<std::string> list;
  list.reserve(v.size());
  for (const Json& item : v) {
    std::string s;
    // Elements are numbered from 1 in messages: with two already read, the failing one is element
    // 3. A null element leaves the fresh `s` empty and so becomes an empty string.
    if (base::Error e = AsString(item, s)) return base::Errorf("element %d: %w", list.size() + 1, e);
    list.push_back(std::move(s));
  }
  out = std::move(list);
  return {};
}

base::Error GetString(const Json& obj, std::string_view key, std::string& out) {
  return GetField(obj, key, out, [](const Json& v, std::string& o) { return AsString(v, o); });
}

base::Error GetBool(const Json& obj, std::string_view key, bool& out) {
  return GetField(obj, key, out, [](const Json& v, bool& o) { return AsBool(v, o); });
}

base::Error GetInt(const Json& obj, std::string_view key, int64_t& out) {
  return GetField(obj, key, out, [](const Json& v, int64_t& o) { return AsInt(v, o); });
}

base::Error GetInt(const Json& obj, std::string_view key, int& out) {
  // The type of `o` selects the AsInt overload, here the one that checks against the range of int.
  return GetField(obj, key, out, [](const Json& v, int& o) { return AsInt(v, o); });
}

base::Error GetDouble(const Json& obj, std::string_view key, double& out) {
  return GetField(obj, key, out, [](const Json& v, double& o) { return AsDouble(v, o); });
}

base::Error GetStringList(const Json& obj, std::string_view key, std::vector<std::string>& out) {
  return GetField(obj, key, out,
                  [](const Json& v, std::vector<std::string>& o) { return AsStringList(v, o); });
}

}  // namespace base::json

/*
 * Reads YAML text into a tree of Nodes through libyaml's event stream, then reads typed values out
 * of that tree. Parse keeps a stack of open collections and puts each new node into the innermost
 * one, refusing aliases, a second document, repeated scalar keys and nesting that is too deep. The
 * readers below it return a Problem holding a line and text, which the As and Get functions turn
 * into an Error. A reader that fails leaves its output as it was, and so does a null, except that
 * a null list is cleared.
 */
#include "base/yaml.h"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/format.h"

namespace base::yaml {

// Searches in order and compares text alone, so a plain and a quoted key with the same text both
// match; keys that are collections are skipped. The result points into this node's members and
// lasts only as long as they stay in place.
const Node* Node::Find(std::string_view key) const {
  for (const Member& m : members) {
    if (m.key.IsScalar() && m.key.value == key) return &m.value;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

// libyaml reports tags in this expanded form, so !!null in the text arrives as this string.
constexpr std::string_view kTagNull = "tag:yaml.org,2002:null";
constexpr std::string_view kTagBool = "tag:yaml.org,2002:bool";
constexpr std::string_view kTagInt = "tag:yaml.org,2002:int";
constexpr std::string_view kTagFloat = "tag:yaml.org,2002:float";

// Frees libyaml objects on every path out.
struct ParserGuard {
  yaml_parser_t* p;
  ~ParserGuard() { yaml_parser_delete(p); }
};
struct EventGuard {
  yaml_event_t* e;
  // The event owns its strings, so whatever a Node keeps must be copied out before this runs.
  ~EventGuard() { yaml_event_delete(e); }
};

std::string ToString(const yaml_char_t* s) {
  // libyaml gives a null pointer for a node without a tag; it becomes empty text, which Typed and
  // IsNull take as untagged.
  return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

int LineOf(const yaml_mark_t& m) { return static_cast<int>(m.line) + 1; }

// The longest implicit mapping key the scanner recognises, in characters;
// a longer one is not seen as a key at all, and the scanner's own message
// says only that a ':' came where it was not allowed.
constexpr size_t kMaxKeyLength = 1024;

// True when the scanner's complaint at `mark` comes from a key over
// kMaxKeyLength: the text of its line before the mark, less its indentation
// and any "- " or "? " in front, is longer than that.
bool KeyTooLong(const yaml_mark_t& mark, std::string_view text) {
  // Finds the first byte of the marked line by passing mark.line newlines.
  size_t start = 0;
  for (size_t line = 0; line < mark.line && start < text.size(); ++line) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return false;
    start = nl + 1;
  }
  // Marks count characters, not bytes.
  std::string_view line = text.substr(start);
  size_t end = 0;
  // Stops just after the lead byte of the last character counted; the loop that follows takes in
  // its continuation bytes. With column 1 and a two-byte character first, end is 1 here and 2
  // after that loop.
  for (size_t seen = 0; end < line.size() && seen < mark.column; ++end) {
    if ((static_cast<unsigned char>(line[end]) & 0xC0) != 0x80) ++seen;
  }
  while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
  std::string_view before = line.substr(0, end);
  size_t i = 0;
  // A '-' or '?' counts as an indicator only with a space after it, so a key such as -x keeps its
  // dash. For "  - key" i ends at 4.
  while (i < before.size() && (before[i] == ' ' || ((before[i] == '-' || before[i] == '?') && i + 1 < before.size() && before[i + 1] == ' '))) {
    i += before[i] == ' ' ? 1 : 2;
  }
  size_t chars = 0;
  for (size_t j = i; j < before.size(); ++j) chars += (static_cast<unsigned char>(before[j]) & 0xC0) != 0x80;
  return chars > kMaxKeyLength;
}

// The scanner and parser report 0-based marks; the reader, which checks the
// encoding, reports only a byte offset, so its line is counted here.
base::Error ParserError(const yaml_parser_t& p, std::string_view text) {
  // Comes first because running out of memory has no useful position to report.
  if (p.error == YAML_MEMORY_ERROR) return base::Error::New("yaml: out of memory");
  const std::string problem = p.problem ? p.problem : "unknown problem parsing YAML content";
  bool keyTooLong = false;
  // An overlong key shows up in two ways: as a ':' where none is allowed, or as a required key
  // whose ':' was not found in time. The second message also appears when the line simply ends
  // without a ':', so that case needs both marks on one line and more than 1024 characters apart.
  if (p.error == YAML_SCANNER_ERROR && problem == "mapping values are not allowed in this context") {
    keyTooLong = KeyTooLong(p.problem_mark, text);
  } else if (p.error == YAML_SCANNER_ERROR && problem == "could not find expected ':'" && p.context &&
             std::string_view(p.context) == "while scanning a simple key") {
    keyTooLong = p.context_mark.line == p.problem_mark.line &&
                 p.problem_mark.index - p.context_mark.index > kMaxKeyLength;
  }
  if (keyTooLong) {
    return base::Errorf("yaml: line %d: a mapping key is longer than %d characters, the most a key may have",
                        LineOf(p.problem_mark), kMaxKeyLength);
  }
  if (p.error == YAML_READER_ERROR) {
    // The offset is held to the text's length so the count below stays inside it. For a bad byte
    // at offset 3 in "a\nb\xFF", one newline precedes it and the line is 2.
    const size_t end = std::min(p.problem_offset, text.size());
    int line = 1;
    for (size_t i = 0; i < end; ++i) line += text[i] == '\n';
    return base::Errorf("yaml: line %d: %s", line, problem);
  }
  // The context says what the parser was in the middle of, often something that began on an
  // earlier line, so both lines are given.
  if (p.context) {
    return base::Errorf("yaml: line %d: %s (%s at line %d)", LineOf(p.problem_mark), problem,
                        p.context, LineOf(p.context_mark));
  }
  return base::Errorf("yaml: line %d: %s", LineOf(p.problem_mark), problem);
}

// The style matters later: an untagged scalar can be null, a boolean or a number only when it is
// plain.
Node::Style StyleOf(yaml_scalar_style_t s) {
  switch (s) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE: return Node::Style::kSingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return Node::Style::kDoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE: return Node::Style::kLiteral;
    case YAML_FOLDED_SCALAR_STYLE: return Node::Style::kFolded;
    default: return Node::Style::kPlain;
  }
}

// An open sequence or mapping while the tree is built.
struct OpenNode {
  // Points into the tree under construction and owns nothing.
  Node* node;
  // Flips with each node placed in a mapping, so keys and values alternate.
  bool want_key = true;                         // mappings: the next node is a key
  // Kept beside the tree so a repeated key is found by hash lookup rather than by searching the
  // members.
  std::unordered_map<std::string, int> keys;    // mappings: scalar key -> its line
};

}  // namespace

base::Result<Node> Parse(std::string_view text) {
  yaml_parser_t parser;
  // Returns before the guard exists, since there is no initialized parser to delete.
  if (!yaml_parser_initialize(&parser)) return base::Error::New("yaml: out of memory");
  ParserGuard parser_guard{&parser};
  // libyaml keeps a pointer to the text and does not copy it, so the text must stay alive until
  // parsing ends.
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());

  Node root;  // stays the null scalar when the stream holds no document
  int documents = 0;
  // Addresses on this stack stay valid: only the innermost open node grows.
  std::vector<OpenNode> open;

  // Puts `n` where the parser is; returns its address, or the error for a
  // repeated key.
  auto place = [&](Node&& n) -> base::Result<Node*> {
    // Nothing is open, so this is the document's top node. A second document is refused at its
    // start, so root is not overwritten.
    if (open.empty()) {
      root = std::move(n);
      return &root;
    }
    OpenNode& top = open.back();
    if (top.node->IsSequence()) {
      // Growing the list may move earlier items, but those are finished and no open entry points
      // to them.
      top.node->items.push_back(std::move(n));
      return &top.node->items.back();
    }
    if (top.want_key) {
      top.want_key = false;
      if (n.IsScalar()) {
        // Keys are compared by text, so 1 and "1" in one mapping count as a repeat. Keys that are
        // collections are not checked.
        auto [it, fresh] = top.keys.emplace(n.value, n.line);
        if (!fresh) {
          return base::Errorf("yaml: line %d: mapping key %q already defined at line %d", n.line, n.value,
                              it->second);
        }
      }
      // The pair goes in with an empty value, which the next node placed in this mapping fills.
      // libyaml sends an empty scalar for a value left out, so the alternation holds.
      top.node->members.push_back(Node::Member{std::move(n), Node{}});
      return &top.node->members.back().key;
    }
    top.want_key = true;
    top.node->members.back().value = std::move(n);
    return &top.node->members.back().value;
  };

  for (;;) {
    yaml_event_t event;
    // The guard is made only after success, as a failed call leaves no event to free.
    if (!yaml_parser_parse(&parser, &event)) return ParserError(parser, text);
    EventGuard event_guard{&event};
    const int line = LineOf(event.start_mark);
    const int column = static_cast<int>(event.start_mark.column) + 1;

    switch (event.type) {
      case YAML_STREAM_END_EVENT:
        // The tree is handed back only once the whole stream is read, so an error after the top
        // node still fails the parse.
        return root;
      case YAML_DOCUMENT_START_EVENT:
        if (++documents > 1) return base::Errorf("yaml: line %d: only one document is allowed", line);
        break;
      case YAML_ALIAS_EVENT:
        // Without aliases each node has exactly one place in the tree, and a short text cannot
        // grow through repeated references.
        return base::Errorf("yaml: line %d: aliases are not allowed", line);
      case YAML_SCALAR_EVENT: {
        Node n;
        n.kind = Node::Kind::kScalar;
        // The length is passed because a double-quoted scalar may contain a zero byte, which would
        // otherwise cut the value short.
        n.value.assign(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        n.style = StyleOf(event.data.scalar.style);
        n.tag = ToString(event.data.scalar.tag);
        n.line = line;
        n.column = column;
        base::Result<Node*> placed = place(std::move(n));
        if (!placed.ok()) return placed.error();
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        // Checked before the node is placed: with kMaxDepth collections open, one more is refused,
        // while scalars at that depth still pass.
        if (open.size() >= static_cast<size_t>(kMaxDepth)) {
          return base::Errorf("yaml: line %d: nesting deeper than %d levels", line, kMaxDepth);
        }
        Node n;
        const bool seq = event.type == YAML_SEQUENCE_START_EVENT;
        n.kind = seq ? Node::Kind::kSequence : Node::Kind::kMapping;
        n.tag = ToString(seq ? event.data.sequence_start.tag : event.data.mapping_start.tag);
        n.line = line;
        n.column = column;
        base::Result<Node*> placed = place(std::move(n));
        if (!placed.ok()) return placed.error();
        // Stores the address inside the tree, not that of the local n, which has been moved from.
        open.push_back(OpenNode{*placed, true, {}});
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        // The parent's want_key was flipped when this collection was placed, so the parent carries
        // on correctly with no further change.
        if (!open.empty()) open.pop_back();
        break;
      default:  // stream start, document end, no event
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Typed readers

namespace {

// What went wrong reading a node, and the line to report it at; empty text
// means no problem.
struct Problem {
  // The line of the node at fault, which for a list is the item and not the list itself.
  int line = 0;
  std::string text;
  explicit operator bool() const { return !text.empty(); }
};

// How messages name a node: its text for a scalar, its kind otherwise.
std::string Describe(const Node& n) {
  switch (n.kind) {
    case Node::Kind::kSequence: return "a sequence";
    case Node::Kind::kMapping: return "a mapping";
    case Node::Kind::kScalar: break;
  }
  if (n.style == Node::Style::kPlain) return base::Quote(n.value);
  // Saying that the text is quoted explains the refusal: a quoted 5 looks like an integer but is
  // not read as one.
  return "the quoted text " + base::Quote(n.value);
}

Problem CannotRead(const Node& n, std::string_view as, std::string_view why = {}) {
  std::string text = base::Sprintf("cannot read %s as %s", Describe(n), as);
  if (!why.empty()) text += base::Sprintf(": %s", why);
  return Problem{n.line, std::move(text)};
}

// A scalar that may carry a type: plain and untagged, or tagged `tag`.
bool Typed(const Node& n, std::string_view tag) {
  // For an integer, 5 passes, '5' does not, !!int '5' does, and !!str 5 fails because its tag is a
  // different one.
  return n.IsScalar() && (n.tag == tag || (n.tag.empty() && n.style == Node::Style::kPlain));
}

// Decimal digits with an optional sign and nothing else: 0x10 and 1_000 are refused, and 010 reads
// as ten, not eight.
bool IsDecimalInteger(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// [-+]? ( \.[0-9]+ | [0-9]+ ( \.[0-9]* )? ) ( [eE][-+]?[0-9]+ )?
bool IsDecimalReal(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  } else {
    if (digits() == 0) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      // Digits after the point are optional once some came before it, so "1." passes while a lone
      // "." failed above.
      digits();
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over, as in "1.5x", makes the text not a number.
  return i == s.size();
}

Problem ReadString(const Node& n, std::string& out) {
  if (IsNull(n)) return {};
  if (!n.IsScalar()) return CannotRead(n, "a string");
  // Takes the text of a scalar whatever its tag or style, so an unquoted 5 or true reads as "5" or
  // "true". A quoted empty string is not null and does overwrite out.
  out = n.value;
  return {};
}

Problem ReadBool(const Node& n, bool& out) {
  if (IsNull(n)) return {};
  if (Typed(n, kTagBool)) {
    // Just these two spellings count; True, yes and on are errors.
    if (n.value == "true") {
      out = true;
      return {};
    }
    if (n.value == "false") {
      out = false;
      return {};
    }
  }
  return CannotRead(n, "a boolean");
}

// The bounds are inclusive, and out is written only after every check has passed.
Problem ReadInteger(const Node& n, int64_t lo, int64_t hi, int64_t& out) {
  if (IsNull(n)) return {};
  if (!Typed(n, kTagInt) || !IsDecimalInteger(n.value)) return CannotRead(n, "an integer");
  std::string_view digits = n.value;
  // from_chars accepts a leading '-' but not a '+'. The first character exists because
  // IsDecimalInteger refuses empty text.
  if (digits[0] == '+') digits.remove_prefix(1);
  int64_t v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // A value too big for int64_t shows in ec, with v left at 0; one that fits but passes the
  // caller's bounds, such as 3000000000 for an int, is caught by the comparisons.
  if (r.ec != std::errc() || v < lo || v > hi) return CannotRead(n, "an integer", "out of range");
  out = v;
  return {};
}

Problem ReadFloat(const Node& n, double& out) {
  if (IsNull(n)) return {};
  if (!Typed(n, kTagFloat)) return CannotRead(n, "a number");
  std::string_view s = n.value;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Compared without the sign, so -.inf works. The .nan test below uses the full text, so a signed
  // .nan falls through and is refused.
  if (s == ".inf" || s == ".Inf" || s == ".INF") {
    out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return {};
  }
  if (n.value == ".nan" || n.value == ".NaN" || n.value == ".NAN") {
    out = std::numeric_limits<double>::quiet_NaN();
    return {};
  }
  // This check is needed because from_chars would also accept words such as inf and nan without
  // the dot.
  if (!IsDecimalReal(n.value)) return CannotRead(n, "a number");
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return CannotRead(n, "a number", "out of range");
  // The sign was stripped before conversion and is put back here, so -0.0 stays negative zero.
  out = negative ? -v : v;
  return {};
}

Problem ReadStringList(const Node& n, std::vector<std::string>& out) {
  if (IsNull(n)) {
    // Unlike the other readers, null here means an empty list and replaces what out held.
    out.clear();
    return {};
  }
  if (!n.IsSequence()) return CannotRead(n, "a list of strings");
  // Built aside so that a bad item halfway leaves out untouched.
  std::vector<std::string> list;
  list.reserve(n.items.size());
  for (const Node& item : n.items) {
    // Starts empty, and ReadString leaves it so for a null item: [a, ~] gives "a" and "".
    std::string s;
    if (Problem p = ReadString(item, s)) return p;
    list.push_back(std::move(s));
  }
  out = std::move(list);
  return {};
}

base::Error AsError(const Problem& p) {
  if (!p) return {};
  return base::Errorf("yaml: line %d: %s", p.line, p.text);
}

// Shared path of the Get functions: find the key, run `read` on its value, and put the key's name
// into any error. A null mapping or a missing key is no error and leaves out alone, so callers can
// set a default in out first.
template <typename T, typename Read>
base::Error GetField(const Node& m, std::string_view key, T& out, Read read) {
  if (IsNull(m)) return {};
  if (!m.IsMapping()) return AsError(CannotRead(m, "a mapping"));
  const Node* v = m.Find(key);
  if (!v) return {};
  if (Problem p = read(*v, out)) return base::Errorf("yaml: line %d: key %q: %s", p.line, key, p.text);
  return {};
}

}  // namespace

bool IsNull(const Node& n) {
  if (!n.IsScalar()) return false;
  // An explicit null tag wins whatever the text or style is.
  if (n.tag == kTagNull) return true;
  // Any other tag, or quotes, makes the scalar real text: '' and "null" are not null.
  if (!n.tag.empty() || n.style != Node::Style::kPlain) return false;
  const std::string& v = n.value;
  return v.empty() || v == "~" || v == "null" || v == "Null" || v == "NULL";
}

base::Error AsString(const Node& n, std::string& out) { return AsError(ReadString(n, out)); }
base::Error AsBool(const Node& n, bool& out) { return AsError(ReadBool(n, out)); }

base::Error AsInt(const Node& n, int64_t& out) {
  return AsError(ReadInteger(n, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), out));
}

base::Error AsInt(const Node& n, int& out) {
  // Starts from the current value because ReadInteger leaves v alone for a null; starting from 0
  // would turn a null into a zero.
  int64_t v = out;
  if (base::Error e =
          AsError(ReadInteger(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))) {
    return e;
  }
  out = static_cast<int>(v);
  return {};
}

base::Error AsFloat(const Node& n, double& out) { return AsError(ReadFloat(n, out)); }
base::Error AsStringList(const Node& n, std::vector<std::string>& out) { return AsError(ReadStringList(n, out)); }

base::Error GetString(const Node& m, std::string_view key, std::string& out) {
  return GetField(m, key, out, ReadString);
}

base::Error GetBool(const Node& m, std::string_view key, bool& out) { return GetField(m, key, out, ReadBool); }

base::Error GetInt(const Node& m, std::string_view key, int64_t& out) {
  // Fixes the bounds to the whole int64_t range, which gives ReadInteger the two-argument shape
  // GetField calls.
  return GetField(m, key, out, [](const Node& n, int64_t& o) {
    return ReadInteger(n, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), o);
  });
}

base::Error GetInt(const Node& m, std::string_view key, int& out) {
  return GetField(m, key, out, [](const Node& n, int& o) {
    // Works as the int form of AsInt does, but hands back the Problem itself so that GetField can
    // add the key to the message.
    int64_t v = o;
    Problem p = ReadInteger(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
    if (!p) o = static_cast<int>(v);
    return p;
  });
}

base::Error GetFloat(const Node& m, std::string_view key, double& out) { return GetField(m, key, out, ReadFloat); }

base::Error GetStringList(const Node& m, std::string_view key, std::vector<std::string>& out) {
  // A key present with no value clears the list, while a missing key keeps what out held.
  return GetField(m, key, out, ReadStringList);
}

}  // namespace base::yaml

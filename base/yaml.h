// YAML: a small document tree and the typed reading helpers that the rule
// files, profiles, the style catalogue and the per-book decisions file are
// decoded with.
//
//   base::Result<base::yaml::Node> doc = base::yaml::Parse(text);
//   if (!doc.ok()) return base::Errorf("parsing profile: %w", doc.error());
//   std::string name = "default";
//   if (base::Error e = base::yaml::GetString(*doc, "name", name)) return e;
//
// Parse takes one document and is strict where a loose reading would hide
// mistakes or invite abuse: a mapping that repeats a key, a second document,
// aliases and nesting deeper than kMaxDepth are errors, as is everything the
// YAML scanner and parser refuse. Every error starts "yaml: line N: ". The
// tree is built without recursion.
//
// Decoders look keys up by name, so keys they do not know are never read.
// The typed readers follow one rule: a null leaves the target as it was
// (lists are cleared instead: null is "no list"), a value of the wrong shape
// is an error naming its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace base::yaml {

// The deepest nesting of sequences and mappings that Parse accepts.
inline constexpr int kMaxDepth = 1000;

// One node of a document.
struct Node {
  enum class Kind { kScalar, kSequence, kMapping };
  // How a scalar was written; collections are kPlain.
  enum class Style { kPlain, kSingleQuoted, kDoubleQuoted, kLiteral, kFolded };
  struct Member;  // a key and its value; defined below

  Kind kind = Kind::kScalar;
  // A scalar's text, after the YAML quoting and folding rules: the
  // single-quoted '\b' is backslash and b, the double-quoted "\b" a
  // backspace.
  std::string value;
  Style style = Style::kPlain;
  // The tag as written and resolved ("tag:yaml.org,2002:str" for "!!str",
  // "!" for the non-specific tag); empty when there is none.
  std::string tag;
  // Where the node starts, both 1-based.
  int line = 1;
  int column = 1;
  // A sequence's items and a mapping's members, in document order.
  std::vector<Node> items;
  std::vector<Member> members;

  bool IsScalar() const { return kind == Kind::kScalar; }
  bool IsSequence() const { return kind == Kind::kSequence; }
  bool IsMapping() const { return kind == Kind::kMapping; }

  // The value of the member of a mapping whose key is the scalar `key`
  // (exact match), or nullptr; also nullptr for scalars and sequences.
  const Node* Find(std::string_view key) const;
};

struct Node::Member {
  Node key;
  Node value;
};

// Parses `text` as one YAML document. Empty input, or input holding only
// comments, gives a null document (a plain empty scalar). Fails with:
//   "yaml: line %d: mapping key %q already defined at line %d" (two keys of
//     one mapping are the same scalar; the line of the second key first),
//   "yaml: line %d: only one document is allowed",
//   "yaml: line %d: aliases are not allowed",
//   "yaml: line %d: nesting deeper than 1000 levels",
//   "yaml: line %d: <the scanner's or parser's problem>", with " (<context>
//     at line %d)" when it names one, e.g. an unclosed quote or a tab used
//     for indentation.
base::Result<Node> Parse(std::string_view text);

// True for the null scalar: plain "", "~", "null", "Null" or "NULL" without
// a tag, or any scalar tagged "!!null".
bool IsNull(const Node& n);

// Typed readers. A null `n` leaves `out` untouched (AsStringList clears it).
// Booleans, integers and reals must be plain and untagged (or carry their
// own "!!bool", "!!int", "!!float" tag): a quoted "true" is text.
//
// Any scalar, as its text.
base::Error AsString(const Node& n, std::string& out);
// Exactly "true" or "false"; "yes", "no", "on", "off", "True" and the like
// are refused, so a misspelt setting cannot slip through.
base::Error AsBool(const Node& n, bool& out);
// A decimal integer with an optional sign, in range for the target; "1.5",
// "1.0", "1e2" and "0x10" are refused.
base::Error AsInt(const Node& n, int64_t& out);
base::Error AsInt(const Node& n, int& out);
// A decimal number with optional fraction and exponent, or ".inf", "-.inf",
// ".nan" (any of their usual capitalisations).
base::Error AsFloat(const Node& n, double& out);
// A sequence of scalars, replacing `out`; a null item reads as "". A single
// scalar is not a list.
base::Error AsStringList(const Node& n, std::vector<std::string>& out);

// Field getters over a mapping `m`: the member `key` read as above; a
// missing key leaves `out` untouched. A null `m` has no members; a scalar or
// sequence is an error. Errors name the line and the key:
// "yaml: line 4: key \"autofix\": cannot read \"yes\" as a boolean".
base::Error GetString(const Node& m, std::string_view key, std::string& out);
base::Error GetBool(const Node& m, std::string_view key, bool& out);
base::Error GetInt(const Node& m, std::string_view key, int64_t& out);
base::Error GetInt(const Node& m, std::string_view key, int& out);
base::Error GetFloat(const Node& m, std::string_view key, double& out);
base::Error GetStringList(const Node& m, std::string_view key, std::vector<std::string>& out);

}  // namespace base::yaml

// The small XML words every file of the Word layer speaks: name tests in
// place, children and attributes by prefix or by local name, blank text,
// the character data of a w:t, and a span as messages write it.
//
// The whole-tree walks test every element and attribute of a book-sized
// part, so names are compared byte by byte where pugixml keeps them (NUL
// terminated), never measured or copied first. A prefix is compared as
// written; nothing resolves namespaces.
#pragma once

#include <pugixml.hpp>

#include <bit>
#include <cstring>
#include <string>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/edit_types.h"
#include "docx/xml.h"

namespace docx::xml {

// A handle's identity, read off the handle itself: pugixml's handles are
// one pointer to the node (declared so in its header), while their
// comparisons and tests are calls into the library, which the whole-tree
// walks would make at every node.
static_assert(sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*) &&
              std::is_trivially_copyable_v<pugi::xml_node>);
inline pugi::xml_node_struct* Handle(pugi::xml_node n) { return std::bit_cast<pugi::xml_node_struct*>(n); }
inline bool Same(pugi::xml_node a, pugi::xml_node b) { return Handle(a) == Handle(b); }
inline bool Null(pugi::xml_node n) { return Handle(n) == nullptr; }
static_assert(sizeof(pugi::xml_attribute) == sizeof(pugi::xml_attribute_struct*) &&
              std::is_trivially_copyable_v<pugi::xml_attribute>);
inline bool Null(pugi::xml_attribute a) { return std::bit_cast<pugi::xml_attribute_struct*>(a) == nullptr; }

// A local name in place, in the tree's own storage; null when the name is
// not written with the prefix asked for. Compares with a literal or a view
// byte by byte.
struct Local {
  const char* s = nullptr;

  bool null() const { return s == nullptr; }

  template <size_t N>
  bool operator==(const char (&lit)[N]) const {
    if (!s) return false;
    for (size_t i = 0; i < N; ++i) {  // the literal's NUL included: a longer name differs there
      if (s[i] != lit[i]) return false;
    }
    return true;
  }
  bool operator==(std::string_view lit) const {
    if (!s) return false;
    for (size_t i = 0; i < lit.size(); ++i) {
      if (s[i] != lit[i]) return false;  // a shorter name stops at its NUL
    }
    return s[lit.size()] == '\0';
  }
};

// The local name of `name` when it is written as `prefix` ":" local (with
// an empty prefix, the whole name); a null Local otherwise.
inline Local LocalUnder(const char* name, std::string_view prefix) {
  if (prefix.empty()) return {name};
  for (char c : prefix) {
    if (*name++ != c) return {};  // a shorter name stops at its NUL
  }
  if (*name != ':') return {};
  return {name + 1};
}

// The local name whatever the prefix: everything after the first colon.
inline Local AnyLocal(const char* name) {
  const char* colon = std::strchr(name, ':');
  return {colon ? colon + 1 : name};
}

// The local name of `n` whatever its prefix, as a view.
inline std::string_view LocalName(pugi::xml_node n) {
  const char* name = n.name();
  const char* colon = std::strchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// `name` is exactly `prefix` ":" `local` (`local` alone for an empty
// prefix).
inline bool NameIs(const char* name, std::string_view prefix, std::string_view local) {
  return LocalUnder(name, prefix) == local;
}

inline bool IsElement(pugi::xml_node n) { return n.type() == pugi::node_element; }


// `n` is the element `prefix` ":" `local`: xml::Is, inlined for the walks.
inline bool IsUnder(pugi::xml_node n, std::string_view prefix, std::string_view local) {
  return n.type() == pugi::node_element && NameIs(n.name(), prefix, local);
}

// The first direct child element `prefix` ":" `local` of `node`, or null.
inline pugi::xml_node ChildUnder(pugi::xml_node node, std::string_view prefix, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); !Null(c); c = c.next_sibling()) {
    if (IsUnder(c, prefix, local)) return c;
  }
  return {};
}

// The value of the first attribute `prefix` ":" `key` of `node`; the
// empty text when there is none.
inline std::string_view AttrUnder(pugi::xml_node node, std::string_view prefix, std::string_view key) {
  for (pugi::xml_attribute a = node.first_attribute(); !Null(a); a = a.next_attribute()) {
    if (NameIs(a.name(), prefix, key)) return a.value();
  }
  return {};
}

// Prefixed's tests with the prefix `w` binds, inlined for the walks.
inline bool IsW(const Prefixed& w, pugi::xml_node n, std::string_view local) {
  return IsUnder(n, w.prefix(), local);
}
inline pugi::xml_node ChildW(const Prefixed& w, pugi::xml_node node, std::string_view local) {
  return ChildUnder(node, w.prefix(), local);
}
inline std::string_view AttrW(const Prefixed& w, pugi::xml_node node, std::string_view key) {
  return AttrUnder(node, w.prefix(), key);
}

// The value of the first attribute of `node` whose local name is `key`,
// whatever its prefix; the empty text when there is none.
inline std::string_view AnyAttr(pugi::xml_node node, std::string_view key) {
  for (pugi::xml_attribute a = node.first_attribute(); !Null(a); a = a.next_attribute()) {
    if (AnyLocal(a.name()) == key) return a.value();
  }
  return {};
}

// True when `s` holds only XML white space (space, tab, line feed,
// carriage return), as between the top-level tokens of a part.
inline bool IsXMLBlank(const char* s) {
  for (; *s; ++s) {
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  }
  return true;
}

// True when every code point of `s` is Unicode white space
// (base::unicode::IsSpace); an ill-formed byte is not. The empty text is
// blank.
inline bool IsBlank(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (!base::unicode::IsSpace(char32_t(b))) return false;
      ++i;
      continue;
    }
    const base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
    if (!d.valid || !base::unicode::IsSpace(d.rune)) return false;
    i += size_t(d.size);
  }
  return true;
}

// What WalkElements does after visiting an element.
enum class Walk { skip, enter, stop };

// Visits every element below `scope` (not `scope` itself) in document
// order, without recursion: `visit(element)` says whether to enter the
// element's children, pass over them, or stop the walk. The whole-tree
// searches use it in place of xml::Next, which is a call per node.
template <class Visit>
inline void WalkElements(pugi::xml_node scope, Visit&& visit) {
  pugi::xml_node n = scope.first_child();
  while (!Null(n)) {
    pugi::xml_node next;
    if (n.type() == pugi::node_element) {
      const Walk w = visit(n);
      if (w == Walk::stop) return;
      if (w == Walk::enter) next = n.first_child();
    }
    while (Null(next)) {
      next = n.next_sibling();
      if (!Null(next)) break;
      n = n.parent();
      if (Null(n) || Same(n, scope)) return;
    }
    n = next;
  }
}

// Appends the character data directly inside `el` as the text view reads
// a w:t: comments are passed over and the text stops at any other token.
inline void AppendDirectText(std::string& out, pugi::xml_node el) {
  for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata) {
      out += c.value();
    } else if (c.type() != pugi::node_comment) {
      break;
    }
  }
}

// `s` written as the text of a double-quoted attribute value that reads
// back as `s`: the markup characters as entities, control characters as
// character references (a parser would fold them into spaces). For the
// templates parsed once and copied many times.
inline void AppendAttrText(std::string& out, std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "&#" + std::to_string(int(c)) + ";";
        } else {
          out += c;
        }
    }
  }
}

// An attribute of a template: its qualified name and its value.
using Attr = std::pair<std::string_view, std::string_view>;

// ` name="value"` for each of `attrs`, in order, as template text
// (AppendAttrText).
inline std::string AttrsText(std::span<const Attr> attrs) {
  std::string out;
  for (const auto& [name, value] : attrs) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendAttrText(out, value);
    out += '"';
  }
  return out;
}

// Whether `n` is the element `name` with exactly `attrs`, in order: how a
// parsed template is checked against what it was written from.
inline bool ElementWithExactly(pugi::xml_node n, std::string_view name, std::span<const Attr> attrs) {
  if (Null(n) || n.type() != pugi::node_element || name != n.name()) return false;
  pugi::xml_attribute a = n.first_attribute();
  for (const auto& [key, value] : attrs) {
    if (Null(a) || key != a.name() || value != a.value()) return false;
    a = a.next_attribute();
  }
  return Null(a);
}

}  // namespace docx::xml

namespace docx {

// A span as messages name it: "[3 7]".
inline std::string SpanText(Span s) { return base::Sprintf("[%d %d]", s.Start, s.End); }

}  // namespace docx

// Node reads for the house-style walks, which read every node of a
// book-sized body several times over.
//
// pugixml's accessors (first_child, next_sibling, name, type, ...) are
// calls into the library, each making its handle through another call,
// and the walks spent a large share of their time in them. Its nodes are
// plain records whose fields these read in place instead. The header keeps
// them opaque, so the layout is checked once per process against the
// library's own accessors on a small tree of every kind of node; when it
// does not match (another build of the library), every read goes through
// the accessors as before. Only reads: nothing here writes a node.
#pragma once

#include <pugixml.hpp>

#include <bit>
#include <cstdint>
#include <cstring>

#include "docx/internal/vocabulary.h"

namespace docx::xml {

// Whether nodes and attributes are laid out as NodeReader reads them;
// checked on the first call (which makes and drops a small tree).
bool DirectNodeReads();

// The reads, bound to the check's answer. Null handles are allowed and
// read as pugixml reads them: null links, empty names and values, type
// node_null.
class NodeReader {
 public:
  NodeReader() : direct_(DirectNodeReads()) {}

  pugi::xml_node firstChild(pugi::xml_node n) const {
    return direct_ ? link(n, kFirstChild) : n.first_child();
  }
  pugi::xml_node nextSibling(pugi::xml_node n) const {
    return direct_ ? link(n, kNextSibling) : n.next_sibling();
  }
  pugi::xml_node parent(pugi::xml_node n) const { return direct_ ? link(n, kParent) : n.parent(); }
  // The name, "" when it has none (character data, comments).
  const char* name(pugi::xml_node n) const { return direct_ ? text(Handle(n), kName) : n.name(); }
  const char* value(pugi::xml_node n) const { return direct_ ? text(Handle(n), kValue) : n.value(); }
  pugi::xml_node_type type(pugi::xml_node n) const {
    if (!direct_) return n.type();
    const void* h = Handle(n);
    return h ? pugi::xml_node_type(field<uintptr_t>(h, kHeader) & kTypeMask) : pugi::node_null;
  }
  bool isElement(pugi::xml_node n) const { return type(n) == pugi::node_element; }

  pugi::xml_attribute firstAttribute(pugi::xml_node n) const {
    if (!direct_) return n.first_attribute();
    const void* h = Handle(n);
    return std::bit_cast<pugi::xml_attribute>(h ? field<void*>(h, kFirstAttribute) : nullptr);
  }
  pugi::xml_attribute nextAttribute(pugi::xml_attribute a) const {
    if (!direct_) return a.next_attribute();
    const void* h = std::bit_cast<void*>(a);
    return std::bit_cast<pugi::xml_attribute>(h ? field<void*>(h, kNextAttribute) : nullptr);
  }
  const char* name(pugi::xml_attribute a) const { return direct_ ? text(std::bit_cast<void*>(a), kName) : a.name(); }
  const char* value(pugi::xml_attribute a) const {
    return direct_ ? text(std::bit_cast<void*>(a), kValue) : a.value();
  }

  // xml::Next: the node after `n` in document order within `scope`'s
  // subtree, or a null node past its end; with `enter` false, past `n`'s
  // own children.
  pugi::xml_node next(pugi::xml_node n, pugi::xml_node scope, bool enter = true) const {
    if (enter) {
      if (pugi::xml_node c = firstChild(n); !Null(c)) return c;
    }
    while (!Null(n) && !Same(n, scope)) {
      if (pugi::xml_node s = nextSibling(n); !Null(s)) return s;
      n = parent(n);
    }
    return std::bit_cast<pugi::xml_node>(static_cast<pugi::xml_node_struct*>(nullptr));
  }

  // AttrUnder: the value of `n`'s first attribute `prefix`:`key`, or "".
  std::string_view attrUnder(pugi::xml_node n, std::string_view prefix, std::string_view key) const {
    for (pugi::xml_attribute a = firstAttribute(n); !Null(a); a = nextAttribute(a)) {
      if (NameIs(name(a), prefix, key)) return value(a);
    }
    return {};
  }

 private:
  friend bool DirectNodeReads();
  explicit NodeReader(bool direct) : direct_(direct) {}

  // Field offsets of a node and of an attribute (the first three are
  // shared), in pointers, and the bits of a node's header that hold its
  // type.
  static constexpr size_t P = sizeof(void*);
  static constexpr size_t kHeader = 0, kName = P, kValue = 2 * P, kParent = 3 * P, kFirstChild = 4 * P,
                          kNextSibling = 6 * P, kFirstAttribute = 7 * P, kNextAttribute = 4 * P;
  static constexpr uintptr_t kTypeMask = 15;

  template <class T>
  static T field(const void* record, size_t offset) {
    T out;
    std::memcpy(&out, static_cast<const char*>(record) + offset, sizeof out);
    return out;
  }
  static pugi::xml_node link(pugi::xml_node n, size_t offset) {
    const void* h = Handle(n);
    return std::bit_cast<pugi::xml_node>(h ? field<void*>(h, offset) : nullptr);
  }
  static const char* text(const void* record, size_t offset) {
    const char* s = record ? field<const char*>(record, offset) : nullptr;
    return s ? s : "";
  }

  bool direct_;
};

// Asks for the first `lines` cache lines from `n`'s name on, read in place
// (the look-ahead of docx/internal/mainnames.h); a null node is passed
// over.
inline void PrefetchText(const NodeReader& read, pugi::xml_node n, int lines = 4) {
  if (Null(n)) return;
  const char* at = read.name(n);
  for (int i = 0; i < lines; ++i) __builtin_prefetch(at + 64 * i);
}

}  // namespace docx::xml

// Name tests for the house-style walks, which read every element of a
// book-sized body several times over: the main prefix matched without a
// loop where it is one letter (as "w" nearly always is), and element
// handles made from the pointers they are.
#pragma once

#include <pugixml.hpp>

#include <bit>
#include <string_view>

#include "docx/internal/nodes.h"
#include "docx/internal/vocabulary.h"

namespace docx::xml {

// The handle of node pointer `h` (xml::Handle read back): pugixml's handle
// constructors are calls into the library.
inline pugi::xml_node NodeOf(pugi::xml_node_struct* h) { return std::bit_cast<pugi::xml_node>(h); }

// Hints for walks over listed paragraphs, which jump from one paragraph's
// nodes to the next's, too far apart for the processor to foresee. A
// parsed part keeps its nodes, and its names and text, in document order,
// so a paragraph's first nodes follow its element and its first names and
// text follow the element's name. Only hints: a null node is passed over.
//
// PrefetchNodes asks for the first `lines` cache lines from `n`'s node on;
// PrefetchText (docx/internal/nodes.h) for those from its name on, which
// reads the node, so it comes a few paragraphs after PrefetchNodes asked
// for it.
inline void PrefetchNodes(pugi::xml_node n, int lines = 32) {
  const char* at = reinterpret_cast<const char*>(Handle(n));
  if (!at) return;
  for (int i = 0; i < lines; ++i) __builtin_prefetch(at + 64 * i);
}

// The paragraph walks' look-ahead: ask for the nodes of the paragraph
// kNodesAhead places on and the text of the one kTextAhead on.
inline constexpr size_t kNodesAhead = 16, kTextAhead = 8;

// LocalUnder for one prefix, bound once.
class MainNames {
 public:
  explicit MainNames(std::string_view prefix) : prefix_(prefix), letter_(prefix.size() == 1 ? prefix[0] : '\0') {}

  // LocalUnder(name, prefix): the local name of `name` written with the
  // prefix, or a null Local.
  Local local(const char* name) const {
    // A name that starts with the letter has at least its NUL after it.
    if (letter_ != '\0') return name[0] == letter_ && name[1] == ':' ? Local{name + 2} : Local{};
    return LocalUnder(name, prefix_);
  }

  const std::string_view& prefix() const { return prefix_; }

 private:
  std::string_view prefix_;  // the Prefixed's own text, which outlives the walk
  char letter_;              // the prefix when it is one letter, else NUL
};

// The first child element `names`.prefix():`local` of `n`, or a null node,
// read in place.
inline pugi::xml_node ChildNamed(const NodeReader& read, const MainNames& names, pugi::xml_node n,
                                 std::string_view local) {
  for (pugi::xml_node c = read.firstChild(n); !Null(c); c = read.nextSibling(c)) {
    if (read.isElement(c) && names.local(read.name(c)) == local) return c;
  }
  return NodeOf(nullptr);
}

}  // namespace docx::xml

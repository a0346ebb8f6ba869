// XML trees of the parts of a .docx package.
//
// A part is held as a pugixml tree (Tree) that keeps every token it read:
// the XML declaration, processing instructions, comments, the document type
// declaration, white-space text and white space outside the root. Element
// and attribute names keep their prefixes exactly as written; nothing
// resolves namespaces, and namespace declarations are ordinary attributes.
//
//   auto tree = docx::xml::Parse(bytes);            // strict XML 1.0
//   if (!tree.ok()) return tree.error();
//   pugi::xml_node root = tree->Root();
//   ...change the tree in place...
//   tree->Remove(node);                              // never remove_child
//   auto out = docx::xml::Serialize(*tree);
//
// Reading is strict: the text is well-formed UTF-8 of XML characters,
// line ends are normalised to line feeds, the five predefined entities and
// character references are decoded in text and attribute values, CDATA
// sections become plain text, and anything XML 1.0 refuses fails the parse
// (an undefined entity, a bare "&", a "<" in an attribute value, a repeated
// attribute, a second root element, text outside the root, mismatched
// tags). Entities declared in a document type declaration are never
// expanded: a reference to one is an undefined entity. Nesting is limited to
// kMaxDepth elements.
//
// Values in the tree are decoded text; Serialize escapes them again. Trees
// are walked without recursion here, and code walking them elsewhere
// should do the same (Next helps), since a tree may be kMaxDepth deep.
//
// Trees take their memory through pugixml's process-wide allocation
// functions, which this component sets before it makes its first tree (so
// that a big part's pages come in large, huge-page backed blocks). Nothing
// else in the program may set them.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace docx::xml {

// The WordprocessingML main namespace name.
inline constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Deepest element nesting Parse accepts. Real documents stay far below.
inline constexpr int kMaxDepth = 10000;

// A parsed (or created) part: a pugixml document plus a holder for the
// nodes removed from it.
//
// pugixml frees a node that remove_child removes, so a handle to it kept
// elsewhere (a paragraph record, say) would then point at freed and soon
// reused memory. Remove instead moves the node into a holder that belongs
// to the same document and is never serialised: old handles stay valid and
// simply no longer reach the saved part. Never call pugixml's remove_child
// or remove_children on an element that others may hold handles into.
// Removing an attribute (remove_attribute) does free it: do not keep
// xml_attribute handles across such a change. Likewise a value or name
// pointer read from a node is only good until that node's value or name is
// set again.
class Text;

class Tree {
 public:
  // An empty tree: no tokens at all.
  Tree();
  ~Tree();
  // Moving keeps every node handle valid (the nodes stay where they are).
  Tree(Tree&&) noexcept;
  Tree& operator=(Tree&&) noexcept;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // The document node: its children are the top-level tokens, in order.
  // After a Remove the holder is among them, after the root; skip it with
  // IsHolder (Root and Serialize do).
  pugi::xml_node Top() const { return doc_->root(); }

  // The first element among the top-level tokens, or a null node when the
  // tree has none.
  pugi::xml_node Root() const;

  // Takes `node` and its subtree out of the tree for good, keeping every
  // handle into them valid. Returns false, and changes nothing, for a null
  // node, a node of another tree, the document node, the holder itself, and
  // a declaration or document type declaration (which cannot live in the
  // holder; nothing needs to remove them).
  bool Remove(pugi::xml_node node);

  // A new element named `qualified` made straight in the holder: what
  // appending it and removing it again gives, for the writers that build
  // nodes before placing them, without the trip through the tree.
  pugi::xml_node NewRemoved(const char* qualified);

  // True for the holder of removed nodes.
  bool IsHolder(pugi::xml_node node) const { return holder_ && node == holder_; }

 private:
  friend base::Result<Tree> Parse(std::string_view bytes);
  friend base::Result<std::string> Serialize(const Tree& tree);
  friend base::Result<Text> SerializeText(const Tree& tree);

  std::unique_ptr<pugi::xml_document> doc_;
  pugi::xml_node holder_;
  size_t size_hint_ = 0;  // bytes parsed, to size the output of Serialize
};

// Parses `bytes` as strict XML (see the top of this file). A document
// without any element parses to a tree without a root; callers decide
// whether that is an error. Causes name the line: "line 3: undefined
// entity &nbsp;".
base::Result<Tree> Parse(std::string_view bytes);

// The tree as text, token by token and nothing added:
// - the declaration as `<?xml` and its pseudo-attributes in double quotes;
//   processing instructions, comments and the document type declaration
//   as read;
// - names with their prefixes as read, attributes in their order, values
//   in double quotes;
// - an element without children as an empty-element tag ("<w:t/>");
// - in text and attribute values "&", "<", ">", '"' and "'" as &amp; &lt;
//   &gt; &quot; &apos;; tab, line feed and carriage return as they are in
//   text and as &#x9; &#xA; &#xD; in attribute values (where a reader would
//   turn raw ones into spaces); a
//   code point outside the XML character range (or an ill-formed UTF-8
//   byte) as U+FFFD.
// Fails on what cannot be written as XML: an element or attribute without a
// name, a comment holding "--" or ending in "-", a processing instruction
// holding "?>".
base::Result<std::string> Serialize(const Tree& tree);

// Serialize's text in a buffer of its own, for a caller that only reads
// it (Save hands it to the compressor): a main part of tens of megabytes
// is then neither zero-filled ahead of the writing nor copied as it grows,
// and the pages it never reaches are never touched.
class Text {
 public:
  Text() = default;
  Text(Text&& o) noexcept;
  Text& operator=(Text&& o) noexcept;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text();

  // The text; good while this Text lives and is not moved from.
  std::string_view View() const { return {data_, size_}; }

 private:
  friend class textSink;
  void release();
  char* data_ = nullptr;  // from malloc, grown by realloc; or mapped
  size_t size_ = 0;       // bytes written
  size_t cap_ = 0;        // bytes held
  bool mapped_ = false;   // data_ is a block of base::platform::MapPages(cap_)
};

// The same text as Serialize, with the same failures.
base::Result<Text> SerializeText(const Tree& tree);

// A tree for a part the program creates: the declaration (version "1.0",
// encoding "UTF-8", standalone "yes") directly followed by an empty root
// element named `root_name` (a qualified name such as "w:comments"), with
// no attributes and nothing in between.
Tree NewPart(std::string_view root_name);

// The node after `node` in document order (pre-order) within the subtree of
// `scope`, or a null node past its end. With `enter` false the walk passes
// over `node`'s own children. `scope` itself is the start of its subtree:
//   for (auto n = Next(scope, scope); n; n = Next(n, scope)) ...
pugi::xml_node Next(pugi::xml_node node, pugi::xml_node scope, bool enter = true);

// The prefix and local name of a qualified name as written, split at the
// first colon; a name without a colon has an empty prefix.
struct QName {
  std::string_view prefix;
  std::string_view local;
};
QName SplitName(std::string_view qualified);

// True when `node` is an element whose name, as written, is exactly
// `prefix` ":" `local` (just `local` for an empty prefix). Case counts.
bool Is(pugi::xml_node node, std::string_view prefix, std::string_view local);

// The first attribute of `node` named `prefix` ":" `key`, or a null
// attribute.
pugi::xml_attribute FindAttr(pugi::xml_node node, std::string_view prefix, std::string_view key);

// The first direct child element of `node` that Is `prefix` ":" `local`;
// a null node when `node` is null or no child matches.
pugi::xml_node Child(pugi::xml_node node, std::string_view prefix, std::string_view local);

// The prefix that `root`'s attributes bind to the WordprocessingML main
// namespace: the key of the first "xmlns:" attribute whose value is
// kMainNamespace, else "w". A default namespace declaration (plain
// "xmlns") does not count.
std::string MainPrefix(pugi::xml_node root);

// The element and attribute tests of the Word layer, bound to the prefix
// the main document part uses for the main namespace.
class Prefixed {
 public:
  explicit Prefixed(std::string prefix = "w") : prefix_(std::move(prefix)) {}

  const std::string& prefix() const { return prefix_; }

  // `node` is the element prefix:local.
  bool is(pugi::xml_node node, std::string_view local) const { return Is(node, prefix_, local); }

  // The value of the first attribute prefix:key of `node`; the empty text
  // when there is none. The view lasts until the attribute changes.
  std::string_view attr(pugi::xml_node node, std::string_view key) const;

  // The first direct child element prefix:local of `node`, or null.
  pugi::xml_node child(pugi::xml_node node, std::string_view local) const {
    return Child(node, prefix_, local);
  }

  // The qualified name prefix:local, for new elements and attributes.
  std::string name(std::string_view local) const;

 private:
  std::string prefix_;
};

}  // namespace docx::xml

// The tree, and reading a part into one. The pieces live beside it:
// xml_source.cc checks and copies the input, xml_strict.cc does what
// pugixml leaves unchecked, xml_write.cc serialises, xml_navigate.cc walks
// and names, xml_memory.cc holds the trees' pages.
#include "docx/xml.h"

#include <memory>
#include <string>
#include <utility>

#include "base/format.h"
#include "docx/internal/xml_memory.h"
#include "docx/internal/xml_source.h"
#include "docx/internal/xml_strict.h"

namespace docx::xml {
namespace {

// pugixml's own escape and line-end handling stays off: it accepts bare
// "&" and undefined entities silently, so decoding is done here, strictly.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_pi | pugi::parse_comments |
                                 pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata |
                                 pugi::parse_fragment;

std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = char(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

Tree::Tree() : doc_((UseTreeMemory(), std::make_unique<pugi::xml_document>())) {}
Tree::~Tree() = default;
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;

pugi::xml_node Tree::Root() const {
  for (pugi::xml_node n = doc_->first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && n != holder_) return n;
  }
  return {};
}

bool Tree::Remove(pugi::xml_node node) {
  if (!node || node == holder_ || node.type() == pugi::node_document ||
      node.type() == pugi::node_declaration || node.type() == pugi::node_doctype) {
    return false;
  }
  if (node.root() != doc_->root()) return false;
  if (!holder_) holder_ = doc_->append_child(pugi::node_element);
  return bool(holder_.append_move(node));
}

pugi::xml_node Tree::NewRemoved(const char* qualified) {
  if (!holder_) holder_ = doc_->append_child(pugi::node_element);
  return holder_.append_child(qualified);
}

base::Result<Tree> Parse(std::string_view bytes) {
  UseTreeMemory();
  Source src;
  if (auto err = src.Load(bytes)) return err;
  Tree tree;
  pugi::xml_parse_result r = src.ParseInto(*tree.doc_, kParseFlags);
  if (!r) {
    size_t line = src.LineAt(r.offset > 0 ? size_t(r.offset) : 0);
    return base::Errorf("line %d: %s", line, lowerFirst(r.description()));
  }
  if (auto err = CheckStrict(src, tree.Top())) return err;
  tree.size_hint_ = bytes.size();
  return tree;
}

Tree NewPart(std::string_view root_name) {
  Tree t;
  pugi::xml_node top = t.Top();
  pugi::xml_node decl = top.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  decl.append_attribute("standalone") = "yes";
  top.append_child(std::string(root_name).c_str());
  return t;
}

}  // namespace docx::xml

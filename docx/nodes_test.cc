/*
 * Walks a parsed and then edited tree and compares NodeReader with pugixml at each node and
 * attribute, then tries null handles and a lookup by prefix and name.
 */
#include "docx/internal/nodes.h"

#include <gtest/gtest.h>

#include <string>

#include "docx/xml.h"

namespace docx::xml {
namespace {

// Every node and attribute of a part read both ways, after changes that
// give nodes names and values of their own and move them about.
TEST(NodeReader, ReadsWhatTheLibraryReads) {
  auto tree = Parse(
      "<?xml version=\"1.0\"?><!--top--><w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:rPr><w:b/></w:rPr>"
      "<w:t xml:space=\"preserve\">a &amp; b</w:t></w:r><?pi x?></w:p><w:p><![CDATA[c]]></w:p></w:body></w:document>");
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  pugi::xml_node body = tree->Root().first_child();
  // A node added after parsing has a name that does not lie in the parsed text, so the reader
  // meets both kinds of storage.
  body.append_child("w:p").append_attribute("w:rsidR") = "00AB";
  tree->Remove(body.first_child().first_child());
  // If this were false, the comparisons below would set the library's accessors against themselves
  // and prove nothing.
  EXPECT_TRUE(DirectNodeReads()) << "the walks read nodes through the library's accessors";
  const NodeReader read;
  int nodes = 0;
  for (pugi::xml_node n = tree->Top(); n;) {
    ++nodes;
    SCOPED_TRACE(std::to_string(nodes) + ": " + n.name());
    EXPECT_EQ(read.type(n), n.type());
    EXPECT_STREQ(read.name(n), n.name());
    EXPECT_STREQ(read.value(n), n.value());
    EXPECT_EQ(read.parent(n), n.parent());
    EXPECT_EQ(read.firstChild(n), n.first_child());
    EXPECT_EQ(read.nextSibling(n), n.next_sibling());
    EXPECT_EQ(read.firstAttribute(n), n.first_attribute());
    // Both settings of the last argument are compared from each node, with the root element as the
    // bound of the walk.
    for (bool enter : {true, false}) EXPECT_EQ(read.next(n, tree->Root(), enter), Next(n, tree->Root(), enter));
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      EXPECT_STREQ(read.name(a), a.name());
      EXPECT_STREQ(read.value(a), a.value());
      EXPECT_EQ(read.nextAttribute(a), a.next_attribute());
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    if (n) n = n.next_sibling();
  }
  // A walk that ended early would still pass each comparison it made, so the count is checked too.
  EXPECT_GT(nodes, 15);
  // Null handles read as the library reads them.
  EXPECT_EQ(read.type(pugi::xml_node()), pugi::node_null);
  EXPECT_STREQ(read.name(pugi::xml_node()), "");
  EXPECT_EQ(read.firstChild(pugi::xml_node()), pugi::xml_node());
  EXPECT_EQ(read.next(pugi::xml_node(), body), pugi::xml_node());
  EXPECT_EQ(read.nextAttribute(pugi::xml_attribute()), pugi::xml_attribute());
  EXPECT_EQ(read.attrUnder(body.last_child(), "w", "rsidR"), "00AB");
  // The attribute there is w:rsidR, so a name that is only the start of it must not match.
  EXPECT_EQ(read.attrUnder(body.last_child(), "w", "rsid"), "");
}

}  // namespace
}  // namespace docx::xml

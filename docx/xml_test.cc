/*
 * Tests the XML layer through its public calls: parsing, strict refusals, serialising, removal and
 * name lookup. Most cases are tables of input and expected output, or of input and a piece of the
 * expected error message. Round trips go through roundTrip, which parses and serialises in one
 * step. Trees too deep or too large to write out as literals are built in loops, and their
 * expected text or size is computed alongside.
 */
#include "docx/xml.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

namespace docx::xml {
namespace {

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr const char* kNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// Failures come back as text, so a case that does not parse shows its message in the comparison
// instead of reading a result that is not there.
std::string roundTrip(std::string_view in) {
  auto tree = Parse(in);
  if (!tree.ok()) return "error: " + tree.error().message();
  auto out = Serialize(*tree);
  if (!out.ok()) return "serialize error: " + out.error().message();
  return *out;
}

TEST(Xml, SerialisesExactly) {
  struct Case {
    std::string in, out;
  };
  // The input has CRLF after the declaration and the expected text LF, so the first case also
  // covers line ends outside the root.
  const std::string doc = std::string(kDecl) + "\r\n<w:document " + kNs + "><w:body>";
  const std::string docOut = std::string(kDecl) + "\n<w:document " + kNs + "><w:body>";
  const Case cases[] = {
      // Declaration and the line break after it kept (CRLF read as LF).
      {doc + "<w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>\r\n",
       docOut + "<w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>\n"},
      // Elements without children self-close, with their attributes.
      {"<w:p><w:pPr></w:pPr><w:t xml:space=\"preserve\"></w:t><w:br /></w:p>",
       "<w:p><w:pPr/><w:t xml:space=\"preserve\"/><w:br/></w:p>"},
      // The five entities written in text and attributes, whatever the input used.
      {"<w:t>it's \"so\" &gt; 1 &amp; &lt; 2</w:t>", "<w:t>it&apos;s &quot;so&quot; &gt; 1 &amp; &lt; 2</w:t>"},
      {"<w:t w:val='say \"hi\"' w:alt=\"it&apos;s &lt;&gt;&amp;\"/>",
       "<w:t w:val=\"say &quot;hi&quot;\" w:alt=\"it&apos;s &lt;&gt;&amp;\"/>"},
      // Character references decoded; a CR from a reference survives as CR.
      {"<a>&#65;&#x42;&#x1F600;&#13;</a>", "<a>AB\xF0\x9F\x98\x80\r</a>"},
      // Line ends: CRLF and lone CR become LF, in text and attribute values.
      {"<a b=\"1\r\n2\r3\">x\r\ny\rz</a>", "<a b=\"1&#xA;2&#xA;3\">x\ny\nz</a>"},
      // Tabs, line feeds and carriage returns in attributes are written as
      // references, which every reader keeps (raw ones it turns to spaces).
      {"<a b=\"1\t2\n3\"/>", "<a b=\"1&#x9;2&#xA;3\"/>"},
      {"<a b=\"x&#13;&#9;y\">&#9;</a>", "<a b=\"x&#xD;&#x9;y\">\t</a>"},
      // White-space text between elements kept.
      {"<w:p> <w:r/>\n\t<w:r/> </w:p>", "<w:p> <w:r/>\n\t<w:r/> </w:p>"},
      // CDATA read as plain text.
      {"<a><![CDATA[<b> & 'c']]></a>", "<a>&lt;b&gt; &amp; &apos;c&apos;</a>"},
      // Prefixes and attribute order as written, nothing resolved.
      {"<x:a z:b=\"1\" xmlns:x=\"u\" a=\"2\" x:c=\"3\"><y:d/></x:a>",
       "<x:a z:b=\"1\" xmlns:x=\"u\" a=\"2\" x:c=\"3\"><y:d/></x:a>"},
      // Comments, processing instructions and the document type kept in place.
      {"<!DOCTYPE a><!-- top --><?mso-application progid=\"Word.Document\"?><a><!--in--><?pi?></a><!--end-->",
       "<!DOCTYPE a><!-- top --><?mso-application progid=\"Word.Document\"?><a><!--in--><?pi?></a><!--end-->"},
      // Single-quoted declaration values come out double-quoted.
      {"<?xml version='1.0' encoding='utf-8'?><a/>", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>"},
      // Non-ASCII text as it is; a byte-order mark is not a token.
      {"\xEF\xBB\xBF<a>na\xC3\xAFve \xE2\x80\x94 \xEF\xBB\xBF</a>", "<a>na\xC3\xAFve \xE2\x80\x94 \xEF\xBB\xBF</a>"},
  };
  // The second pass shows that the output is a fixed point: parsing and writing it again changes
  // nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(roundTrip(c.in), c.out) << c.in;
    // What we write reads back to itself (but for a CR, written as it is,
    // which a reader takes for a line end).
    if (c.out.find('\r') == std::string::npos) {
      EXPECT_EQ(roundTrip(c.out), c.out) << c.out;
    }
  }
}

// Values in the tree are plain text. Code that reads or sets them does not deal with references;
// these exist only in the serialised form.
TEST(Xml, TreeHoldsDecodedText) {
  auto tree = Parse("<w:t w:val=\"a&amp;b\">x &lt; y</w:t>");
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  EXPECT_STREQ(tree->Root().attribute("w:val").value(), "a&b");
  EXPECT_STREQ(tree->Root().text().get(), "x < y");
}

TEST(Xml, WritesUnwritableCharactersAsReplacement) {
  Tree t = NewPart("w:t");
  pugi::xml_node root = t.Root();
  // The literal is split because a hex escape takes in every hex digit that follows: `\x01b` would
  // be one character.
  root.append_attribute("w:val") = "a\x01" "b\xFF" "c";
  // U+FFFE is well-formed UTF-8 but no XML character, so its three bytes give one replacement. The
  // encoded surrogate `ED A0 80` is ill-formed and gives one for each byte. With the one for 0x02
  // that makes five.
  root.append_child(pugi::node_pcdata).set_value("\x02\t\n\r\xEF\xBF\xBE\xED\xA0\x80ok");
  EXPECT_EQ(Serialize(t).value(), std::string(kDecl) +
                                      "<w:t w:val=\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\">"
                                      "\xEF\xBF\xBD\t\n\r\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDok</w:t>");
}

// Comments and processing instructions have no escapes, so "--" in the one and "?>" in the other
// cannot be written in a form that reads back the same. Serialize returns an error instead.
TEST(Xml, SerialiseRefusesWhatCannotBeXML) {
  Tree t = NewPart("a");
  t.Root().append_child(pugi::node_comment).set_value("a--b");
  EXPECT_FALSE(Serialize(t).ok());
  Tree u = NewPart("a");
  u.Root().append_child(pugi::node_pi).set_name("pi");
  u.Root().last_child().set_value("x?>y");
  EXPECT_FALSE(Serialize(u).ok());
}

TEST(Xml, StrictRefusals) {
  struct Case {
    std::string in;
    std::string cause;
  };
  const Case cases[] = {
      {"<a>&nbsp;</a>", "line 1: undefined entity &nbsp;"},
      {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", "undefined entity &e;"},
      {"<a b=\"&e;\"/>", "undefined entity &e;"},
      {"<a>fish & chips</a>", "\"&\" not followed by an entity or character reference"},
      {"<a b=\"fish & chips\"/>", "\"&\" not followed"},
      {"<a>&amp</a>", "\"&\" not followed"},
      {"<a>a < b</a>", "line 1:"},
      {"<a b=\"a < b\"/>", "\"<\" in the value of attribute b"},
      {"<a w:b=\"1\" w:b=\"2\"/>", "attribute w:b repeated in <a>"},
      {"<a a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a9=\"\" a10=\"\" a11=\"\" a12=\"\" "
       "a13=\"\" a14=\"\" a15=\"\" a16=\"\" a17=\"\" a3=\"\"/>",
       "attribute a3 repeated"},
      {"<a/><b/>", "second root element <b>"},
      {"<a/>tail", "text outside the root element"},
      {"lead<a/>", "text outside the root element"},
      {"<a>\x01</a>", "character U+0001 is not allowed in XML"},
      {"<a b=\"\x1F\"/>", "character U+001F is not allowed"},
      {"<a>\xEF\xBF\xBF</a>", "character U+FFFF is not allowed"},
      {"<a>&#1;</a>", "character reference &#1; is not an XML character"},
      {"<a>&#0;</a>", "is not an XML character"},
      {"<a>&#xD800;</a>", "is not an XML character"},
      {"<a>&#x110000;</a>", "is not an XML character"},
      {"<a>&#99999999999999999999;</a>", "is not an XML character"},
      {"<a>&#;</a>", "malformed character reference"},
      {"<a>&#x41</a>", "malformed character reference"},
      {"<a>\xC3</a>", "ill-formed UTF-8"},
      {"<a>\xC0\xAF</a>", "ill-formed UTF-8"},
      {"<a>\xED\xA0\x80</a>", "ill-formed UTF-8"},
      {"<a>\xF4\x90\x80\x80</a>", "ill-formed UTF-8"},
      {"<a></b>", "mismatch"},
      {"<a><b></b>", "mismatch"},
      {"<a>]]></a>", "\"]]>\" in text"},
      {"<!-- a -- b --><a/>", "\"--\" inside a comment"},
      {" <?xml version=\"1.0\"?><a/>", "XML declaration not at the start"},
      {"<a/><?xml version=\"1.0\"?>", "XML declaration not at the start"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", "encoding \"UTF-16\" is not supported"},
      {"<?xml encoding=\"UTF-8\"?><a/>", "XML declaration without a version"},
      {"<a/><!DOCTYPE a>", "document type declaration after the root element"},
      {"<a>\n\n  x &bad; y</a>", "line 3: undefined entity &bad;"},
      {"<a\n b=\"\n&x;\"/>", "line 3: undefined entity &x;"},
  };
  for (const Case& c : cases) {
    auto tree = Parse(c.in);
    ASSERT_FALSE(tree.ok()) << c.in;
    // Only part of the message is compared, so most cases leave the line number open.
    EXPECT_NE(tree.error().message().find(c.cause), std::string::npos) << c.in << " -> " << tree.error().message();
  }
}

// Blank or rootless input is not a parse error. The tree is valid and Root() is a null node, which
// callers must test for.
TEST(Xml, NoElementIsATreeWithoutRoot) {
  for (const char* in : {"", "\n", "<?xml version=\"1.0\"?><!-- nothing -->"}) {
    auto tree = Parse(in);
    ASSERT_TRUE(tree.ok()) << in;
    EXPECT_FALSE(tree->Root()) << in;
  }
}

// Each level adds seven characters, three to open and four to close.
std::string nested(int depth) {
  std::string s;
  s.reserve(size_t(depth) * 7);
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

TEST(Xml, DeepNestingIsRefusedCleanly) {
  // A million levels would exhaust the stack of a recursive walk, so getting an error back at all
  // is part of the test.
  auto deep = Parse(nested(1000000));
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().message().find("elements nested deeper than 10000 levels"), std::string::npos)
      << deep.error().message();

  EXPECT_FALSE(Parse(nested(kMaxDepth + 1)).ok());
  std::string limit = nested(kMaxDepth);
  // Only the innermost element is empty and closes itself. Its seven characters `<a></a>` start
  // after the other opening tags: at depth 2 that is offset 3, and `<a><a></a></a>` becomes
  // `<a><a/></a>`.
  EXPECT_EQ(roundTrip(limit), std::string(limit).replace(size_t(kMaxDepth - 1) * 3, 7, "<a/>"));
}

TEST(Xml, SerialisingAVeryDeepTreeDoesNotRecurse) {
  Tree t = NewPart("r");
  pugi::xml_node n = t.Root();
  // Built by hand, the tree never meets the depth limit of Parse, so the serialiser has to cope
  // with any depth.
  for (int i = 0; i < 1000000; ++i) n = n.append_child("a");
  auto out = Serialize(t);
  ASSERT_TRUE(out.ok());
  // After the declaration come `<r>` (3), a million pairs of tags at 7 each, less 7 and plus 4
  // because the innermost is written as `<a/>`, and `</r>` (4).
  EXPECT_EQ(out->size(), std::string(kDecl).size() + 3 + 1000000 * 7 + 4 - 7 + 4);
}

// A part of megabytes, as a batch leaves it: several times what was read.
// Its text is written whole and exactly, however far past the first
// estimate it grows, and survives being moved.
TEST(Xml, AGrownMainPartIsWrittenWhole) {
  // The loop fills this to about 4.5 MiB with elements of 28 bytes each.
  std::string in = "<r>";
  while (in.size() < (size_t(9) << 20) / 2) in += "<a>some words &amp; more</a>";
  in += "</r>";
  auto tree = Parse(in);
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  pugi::xml_node root = tree->Root();
  // Counted before anything is appended, so it is the number of elements that came from the input.
  const size_t read = std::distance(root.begin(), root.end());
  // Six more elements for every one read: the text outgrows its first
  // estimate several times over.
  std::string want = "<r>";
  // For each 28 bytes read, the loops below add six elements of 16 bytes, 96 in all. The output is
  // thus about 4.4 times the input, near 21 million bytes.
  for (size_t i = 0; i < read; ++i) want += "<a>some words &amp; more</a>";
  for (int k = 0; k < 6; ++k) {
    for (size_t i = 0; i < read; ++i) {
      root.append_child("b").append_child(pugi::node_pcdata).set_value("<x>");
      want += "<b>&lt;x&gt;</b>";
    }
  }
  want += "</r>";
  auto text = SerializeText(*tree);
  ASSERT_TRUE(text.ok()) << text.error().message();
  Text moved = std::move(*text);
  // Moving must leave the source empty, not with a view of storage that now belongs to `moved`.
  EXPECT_TRUE(text->View().empty());
  // With the size settled first and the contents compared inside EXPECT_TRUE, a failure prints a
  // short line and not two texts of many megabytes.
  ASSERT_EQ(moved.View().size(), want.size());
  EXPECT_TRUE(moved.View() == want);
  Text again;
  // Move assignment is separate code from the move construction above, so it gets its own check.
  again = std::move(moved);
  EXPECT_EQ(again.View().size(), want.size());
  // Both ways of serialising must give the same bytes.
  auto plain = Serialize(*tree);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(*plain, want);
}

TEST(Xml, RemovedNodesStayValidAndAreNotWritten) {
  auto tree = Parse("<w:body><w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:t>two</w:t></w:p></w:body>");
  ASSERT_TRUE(tree.ok());
  pugi::xml_node first = tree->Root().first_child();
  pugi::xml_node text = first.first_child().first_child();
  // Remove moves the node under a holder in the same tree and does not free it. Handles to the
  // node and its descendants therefore stay good, as the checks after the churn show.
  ASSERT_TRUE(tree->Remove(first));
  // Churn the allocator: a freed node would now be reused.
  for (int i = 0; i < 1000; ++i) tree->Root().append_child("w:x").append_child(pugi::node_pcdata).set_value("new");
  EXPECT_STREQ(first.name(), "w:p");
  EXPECT_STREQ(text.child_value(), "one");
  EXPECT_TRUE(tree->IsHolder(first.parent()));
  EXPECT_STREQ(tree->Root().name(), "w:body");

  pugi::xml_node second = tree->Root().first_child();
  ASSERT_TRUE(tree->Remove(second));
  for (pugi::xml_node x = tree->Root().first_child(); x;) {
    // The next sibling is read before Remove, because afterwards `x` has its siblings under the
    // holder and the loop would leave the root's children.
    pugi::xml_node next = x.next_sibling();
    tree->Remove(x);
    x = next;
  }
  EXPECT_EQ(Serialize(*tree).value(), "<w:body/>");

  // Remove refuses a null node, the top of the tree and a node of another tree, and the refused
  // root stays where it was.
  EXPECT_FALSE(tree->Remove(pugi::xml_node()));
  EXPECT_FALSE(tree->Remove(tree->Top()));
  auto other = Parse("<x/>");
  EXPECT_FALSE(tree->Remove(other->Root()));
  EXPECT_TRUE(other->Root());
}

TEST(Xml, NewPartHasTheDeclarationAndARoot) {
  Tree t = NewPart("w:comments");
  // The temporary string lives until the end of the statement, by which time pugixml has copied
  // the value.
  t.Root().append_attribute("xmlns:w") = std::string(kMainNamespace).c_str();
  EXPECT_EQ(Serialize(t).value(), std::string(kDecl) + "<w:comments " + kNs + "/>");
}

TEST(Xml, MainPrefix) {
  struct Case {
    const char* root;
    const char* prefix;
  };
  // The third case binds the namespace as the default, without a prefix, and the last does not
  // bind it at all; both fall back to "w". Where two prefixes are bound to it, the first in
  // attribute order wins.
  const Case cases[] = {
      {"<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>", "w"},
      {"<ns0:document xmlns:ns0=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>", "ns0"},
      {"<document xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>", "w"},
      {"<a:document xmlns:b=\"other\" xmlns:a=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
       "xmlns:c=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
       "a"},
      {"<w:document/>", "w"},
  };
  for (const Case& c : cases) {
    auto tree = Parse(c.root);
    ASSERT_TRUE(tree.ok()) << c.root;
    EXPECT_EQ(MainPrefix(tree->Root()), c.prefix) << c.root;
  }
}

TEST(Xml, MatchingGoesByPrefixAsWritten) {
  auto tree = Parse(
      "<x:document xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:body/><x:body><x:p x:rsid=\"1\" w:val=\"no\" x:val=\"\" x:val=\"yes\"/></x:body></x:document>");
  ASSERT_FALSE(tree.ok());  // the repeated x:val
  // The decoys differ from the names looked up in one way each: `w:body` by prefix, `x:P` by case,
  // `w:val` by prefix and `x:vals` by length. A match on part of a name or on the local name alone
  // would pick one of them.
  tree = Parse(
      "<x:document xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:body/><x:body><x:P/><x:p w:val=\"no\" x:val=\"yes\" x:vals=\"\"/></x:body></x:document>");
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  Prefixed x(MainPrefix(tree->Root()));
  EXPECT_TRUE(x.is(tree->Root(), "document"));
  EXPECT_FALSE(x.is(tree->Root(), "documen"));
  pugi::xml_node body = x.child(tree->Root(), "body");
  ASSERT_TRUE(body);
  EXPECT_EQ(body.previous_sibling().name(), std::string("w:body"));
  pugi::xml_node p = x.child(body, "p");
  ASSERT_TRUE(p);
  EXPECT_EQ(x.attr(p, "val"), "yes");
  EXPECT_EQ(x.attr(p, "va"), "");
  EXPECT_EQ(x.attr(p, "missing"), "");
  // Looking below a null node gives a null node, so lookups can be chained and tested once at the
  // end.
  EXPECT_FALSE(x.child(pugi::xml_node(), "p"));
  EXPECT_EQ(x.name("rPr"), "x:rPr");
  EXPECT_TRUE(Is(p, "x", "p"));
  // An empty prefix asks for a name without one; it is not a wildcard.
  EXPECT_FALSE(Is(p, "", "p"));
  // The split is at the first colon, and later ones stay in the local part.
  EXPECT_EQ(SplitName("a:b:c").prefix, "a");
  EXPECT_EQ(SplitName("a:b:c").local, "b:c");
  EXPECT_EQ(SplitName("plain").prefix, "");
}

TEST(Xml, NextWalksInDocumentOrder) {
  auto tree = Parse("<r><a><b/>t</a><c><d/></c></r>");
  ASSERT_TRUE(tree.ok());
  std::string seen;
  pugi::xml_node root = tree->Root();
  // The walk starts with the step after the root, so the root itself is not listed. Text nodes
  // have no name and show up as "#".
  for (pugi::xml_node n = Next(root, root); n; n = Next(n, root)) seen += n.name()[0] ? n.name() : "#";
  EXPECT_EQ(seen, "ab#cd");
  pugi::xml_node a = root.first_child();
  seen.clear();
  // The first step does not enter `a`, so `b` and the text are skipped. Later steps do enter,
  // which is how `d` is reached.
  for (pugi::xml_node n = Next(a, root, false); n; n = Next(n, root)) seen += n.name();
  EXPECT_EQ(seen, "cd");
  EXPECT_FALSE(Next(a, a, false));
}

}  // namespace
}  // namespace docx::xml

// A conforming reader turns raw tabs and line ends in attribute values into
// spaces; what we write must read back with them intact (VML picture data
// carries line feeds in attributes).
TEST(Xml, AttributeWhiteSpaceSurvivesAStandardReader) {
  auto tree = docx::xml::Parse("<v:shape path=\"m0,0\nl10,10\te\"/>");
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  auto out = docx::xml::Serialize(*tree);
  ASSERT_TRUE(out.ok()) << out.error().message();
  pugi::xml_document standard;
  // The default flags include the conversion of raw white space in attributes to spaces. A line
  // feed or tab written raw would be lost here, while `&#xA;` and `&#x9;` come back as the
  // characters themselves.
  ASSERT_TRUE(standard.load_string(out->c_str(), pugi::parse_default));
  EXPECT_STREQ(standard.first_child().attribute("path").value(), "m0,0\nl10,10\te");
}

/*
 * Checks where new run and paragraph properties land by building a small property element per
 * case, inserting one child and comparing the resulting order of names. The cases include an empty
 * parent, a place in the middle, the front, and children the tables don't know.
 */
#include "docx/proporder.h"

#include <gtest/gtest.h>

namespace docx {
namespace {

// Writes only the names of direct children; attributes and nested content are left out, so order
// is what gets compared.
std::string serialize(pugi::xml_node n) {
  std::string out;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) out += std::string("<") + c.name() + "/>";
  return out;
}

TEST(PropertyOrder, InsertsAtTheSchemaPlace) {
  struct Case {
    bool run;
    std::vector<std::string> existing;
    std::string add;
    std::string want;
  };
  const Case cases[] = {
      {true, {}, "i", "<x:i/>"},
      {true, {"x:rStyle", "x:rFonts", "x:sz"}, "i", "<x:rStyle/><x:rFonts/><x:i/><x:sz/>"},
      {true, {"x:i", "x:sz", "x:rPrChange"}, "iCs", "<x:i/><x:iCs/><x:sz/><x:rPrChange/>"},
      {true, {"x:b", "x:unknownThing"}, "i", "<x:b/><x:i/><x:unknownThing/>"},
      {false, {"x:pStyle", "x:keepNext", "x:spacing", "x:jc"}, "numPr",
       "<x:pStyle/><x:keepNext/><x:numPr/><x:spacing/><x:jc/>"},
      {false, {"x:rPr", "x:pPrChange"}, "pStyle", "<x:pStyle/><x:rPr/><x:pPrChange/>"},
      // Another prefix's element is not the main prefix's: it ranks as unknown.
      {false, {"w:pStyle"}, "numPr", "<x:numPr/><w:pStyle/>"},
  };
  // A prefix other than the usual w shows that names are built and matched through Prefixed, not
  // with a fixed w.
  const xml::Prefixed w("x");
  for (const Case& c : cases) {
    pugi::xml_document doc;
    pugi::xml_node props = doc.append_child(c.run ? "x:rPr" : "x:pPr");
    for (const auto& e : c.existing) props.append_child(e.c_str());
    pugi::xml_node added = c.run ? insertRunProperty(w, props, c.add) : insertParagraphProperty(w, props, c.add);
    EXPECT_EQ(std::string(added.name()), "x:" + c.add);
    EXPECT_EQ(serialize(props), c.want) << c.add;
  }
}

}  // namespace
}  // namespace docx

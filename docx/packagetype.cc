/*
 * Parses the content types part afresh on each call, looks up the main part's Override and maps
 * its content type to an extension, falling back to ".docx" when a step finds nothing.
 */
#include "docx/packagetype.h"

#include <pugixml.hpp>

#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"

namespace docx {

std::string_view PackageExtension(const Document& d) {
  const wordDocument& w = wdoc(d);
  const std::string* types = w.partData("[Content_Types].xml");
  if (types == nullptr) return ".docx";
  pugi::xml_document tree;
  if (!tree.load_buffer(types->data(), types->size())) return ".docx";
  // Override names start with a slash, so a main part "word/document.xml" is sought as
  // "/word/document.xml".
  const std::string partName = "/" + w.mainPartName();
  std::string_view type;
  for (pugi::xml_node c = tree.document_element().first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && xml::LocalName(c) == "Override" &&
        xml::AnyAttr(c, "PartName") == partName) {
      // Views text held by `tree`, which must outlive the comparisons below.
      type = xml::AnyAttr(c, "ContentType");
      break;
    }
  }
  if (type == "application/vnd.ms-word.document.macroEnabled.main+xml") return ".docm";
  if (type == "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml") return ".dotx";
  if (type == "application/vnd.ms-word.template.macroEnabledTemplate.main+xml") return ".dotm";
  return ".docx";
}

}  // namespace docx

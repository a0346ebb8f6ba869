// What kind of Word package a document is, read from the content type of
// its main part: a writer must not save a macro-enabled document or a
// template under a name Word reads as a plain document, which Word then
// refuses to open.
#pragma once

#include <string_view>

namespace docx {

class Document;

// The file extension Word expects for the package: ".docm" (macro-enabled
// document), ".dotx" (template), ".dotm" (macro-enabled template) or
// ".docx" (a plain document, and any main part whose content type says
// nothing else).
std::string_view PackageExtension(const Document& d);

}  // namespace docx

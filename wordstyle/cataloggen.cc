// Build-time maker of the built-in catalogue image (internal/image.h).
//
//   cataloggen <output .cc>
//
// Parses "word.yml" as Load would and writes the catalogue as data. When
// the file does not parse, it writes an image that is null and says why:
// the program then parses the file itself, and its tests give the message.
// The output depends only on the file: two builds of one tree write the
// same bytes, and an unchanged image is not written again.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/file.h"
#include "styles/styles.h"
#include "wordstyle/internal/image.h"
#include "wordstyle/wordstyle.h"

namespace wordstyle::internal {

const CatalogImage* BuiltinCatalogImage() { return nullptr; }

}  // namespace wordstyle::internal

namespace {

// `s` as a C++ string_view expression; every byte outside printable ASCII,
// and the quote, the backslash and "?" (no trigraphs), as an octal escape
// of three digits, which no following digit can extend.
std::string literal(std::string_view s) {
  std::string out = "std::string_view(\"";
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\' || c == '?') {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out += "\", " + std::to_string(s.size()) + ")";
  return out;
}

int run(const std::string& out) {
  std::ostringstream o;
  o << "// Written by wordstyle/cataloggen.cc from styles/word.yml; do not edit.\n"
       "#include \"wordstyle/internal/image.h\"\n\n"
       "namespace wordstyle::internal {\n\n";
  base::Result<std::string_view> bytes = styles::ReadWordCatalog();
  base::Result<wordstyle::Catalog> c =
      bytes.ok() ? wordstyle::Parse(*bytes) : base::Result<wordstyle::Catalog>(bytes.error());
  if (!c.ok()) {
    std::cerr << "cataloggen: the built-in catalogue does not decode, so the image is empty: "
              << c.error().message() << "\n";
    o << "const CatalogImage* BuiltinCatalogImage() { return nullptr; }\n";
  } else {
    o << "namespace {\n\nconst StyleImage kStyles[] = {\n";
    for (wordstyle::Style s : c->Styles) {
      const wordstyle::internal::StyleFields f = wordstyle::internal::FieldsOf(s);
      o << "    {{";
      for (const auto& [key, value] : f.texts) o << literal(*value) << ", ";
      o << "},\n     {";
      for (const auto& [key, value] : f.ints) o << *value << ", ";
      o << "},\n     {";
      for (const auto& [key, value] : f.bools) o << (*value ? "true" : "false") << ", ";
      o << "}},\n";
    }
    if (c->Styles.empty()) o << "    {},\n";
    o << "};\n\nconst std::string_view kAliases[] = {\n";
    for (const auto& [name, id] : c->Aliases) o << "    " << literal(name) << ", " << literal(id) << ",\n";
    if (c->Aliases.empty()) o << "    std::string_view(),\n";
    o << "};\n\n}  // namespace\n\n"
         "const CatalogImage* BuiltinCatalogImage() {\n"
         "  static const CatalogImage image{"
      << literal(c->Generation) << ", std::span<const StyleImage>(kStyles, " << c->Styles.size()
      << "), std::span<const std::string_view>(kAliases, " << 2 * c->Aliases.size() << ")};\n"
      << "  return &image;\n}\n";
  }
  o << "\n}  // namespace wordstyle::internal\n";

  const std::string text = o.str();
  if (base::Result<std::string> was = base::ReadFile(out); was.ok() && *was == text) return 0;
  if (base::Error e = base::WriteFile(out, text)) {
    std::cerr << "cataloggen: " << e.message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: cataloggen <output .cc>\n";
    return 2;
  }
  return run(argv[1]);
}

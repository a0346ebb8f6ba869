// The built-in catalogue decoded at build time.
//
// cataloggen, built from this library's own objects, decodes "word.yml"
// once per build and writes it as data (catalog_image.cc in the build
// folder), so that Load builds the catalogue without reading YAML at every
// start. The style fields are listed once, in StyleFields, for the decoder,
// the maker and the loader alike.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "wordstyle/wordstyle.h"

namespace wordstyle::internal {

// A style's fields by YAML key, in one fixed order.
struct StyleFields {
  std::array<std::pair<std::string_view, std::string*>, 8> texts;
  std::array<std::pair<std::string_view, int64_t*>, 8> ints;
  std::array<std::pair<std::string_view, bool*>, 3> bools;
};
StyleFields FieldsOf(Style& s);

// One style: its fields in StyleFields order.
struct StyleImage {
  std::array<std::string_view, 8> texts;
  std::array<int64_t, 8> ints;
  std::array<bool, 3> bools;
};

struct CatalogImage {
  std::string_view generation;
  std::span<const StyleImage> styles;
  std::span<const std::string_view> aliases;  // name, style id, name, style id, ...
};

// The image of this build; null in the maker itself, and when the catalogue
// did not decode at build time (Load then reads the file and reports why).
const CatalogImage* BuiltinCatalogImage();

}  // namespace wordstyle::internal

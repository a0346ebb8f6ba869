// Fixtures for this component's tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "corpus/corpus.h"

namespace corpus::testing {

// A pair with the fields the scoring and statistics read.
inline Pair pair(std::string author, std::string pub, int64_t docx = 0, std::string product = "",
                 std::string category = "", std::string split = "") {
  Pair p;
  p.Author = std::move(author);
  p.Published = std::move(pub);
  p.Docx = docx;
  p.Product = std::move(product);
  p.Category = std::move(category);
  p.Split = std::move(split);
  return p;
}

}  // namespace corpus::testing

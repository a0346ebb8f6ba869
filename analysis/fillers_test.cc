#include <gtest/gtest.h>

#include "analysis/internal/checktest.h"

namespace analysis {
namespace {

using checktest::textsOf;

TEST(Fillers, ThreeOrMoreInAParagraph) {
  const struct {
    std::string text;
    std::vector<std::string> want;
  } rows[] = {
      {"It is basically just a very simple test.", {"basically", "just", "very"}},
      {"It is really simple and quite short.", {}},
      // Counted over the paragraph, not per sentence.
      {"It is basically done. Just wait. Very good.", {"basically", "Just", "Very"}},
      // The whole field, punctuation and all.
      {"Really, it is quite simple, actually.", {"Really,", "quite", "actually."}},
      // A curly opening quote is no word mark: it stays on the word.
      {"\u201CJust\u201D very quite simply.", {"very", "quite", "simply."}},
  };
  for (const auto& r : rows) EXPECT_EQ(textsOf(r.text, checkFillers(r.text)), r.want) << r.text;
  EXPECT_EQ(checkFillers("Caf\u00e9:  really very\u00a0quite."), (spans{{7, 13}, {14, 18}, {19, 25}}));
  EXPECT_EQ(checkFillers(""), spans{});
}

}  // namespace
}  // namespace analysis

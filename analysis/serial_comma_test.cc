#include <gtest/gtest.h>

#include "analysis/internal/checktest.h"

namespace analysis {
namespace {

using checktest::found;
using checktest::row;
using checktest::spansOf;

TEST(SerialComma, SpanOfTheConjunction) {
  EXPECT_EQ(spansOf(checkSerialComma, "We support apples, pears and plums."), (spans{{25, 28}}));
}

TEST(SerialComma, Sentences) {
  const row rows[] = {
      {"The menu has soup, bread or cake.", {"or"}},
      {"The shop sells cats, dogs and birds.", {"and"}},             // the item runs from the start
      {"We support apples, pears, and plums.", {}},                   // the comma is there
      {"We support apples, pears and plums in the store.", {}},       // a preposition follows
      {"We use tools, such as Git, Docker and Make.", {}},            // examples of "such as"
      {"We support apples, pears and plums at https://example.com.", {}},
      {"If it fails, retry and log it.", {}},                         // the sentence opens a clause
      {"We tried apples, they liked pears and plums.", {}},           // a pronoun in the first item
      {"The shop sells cats, dogs and birds, fish, too.", {}},        // the series goes on
      {"We offer tea, coffee and quickly leave.", {}},                // an adverb, not an item
      {"We offer tea, coffee and it works.", {}},                     // a new clause's subject
      {"Use a hammer, a saw and a drill.", {}},                       // "a" reads as one too
      {"We offer tea, coffee \u2014 and cake.", {}},
      {"We offer tea, coffee (hot) and cake.", {}},
      {"We offer tea, coffee's aroma and cake.", {}},                 // an apostrophe in the item
      {"Cats, dogs and", {}},                                         // nothing after it
      {"Cats and", {}},
      {"and dogs", {}},
  };
  for (const row& r : rows) EXPECT_EQ(found(checkSerialComma, r.text), r.want) << r.text;
}

}  // namespace
}  // namespace analysis

#include <gtest/gtest.h>

#include "analysis/internal/checktest.h"

namespace analysis {
namespace {

using checktest::found;
using checktest::row;
using checktest::spansOf;

TEST(WhichThat, SpanOfTheWhich) {
  EXPECT_EQ(spansOf(checkWhichThat, "The cache which stores the keys is small."), (spans{{10, 15}}));
}

TEST(WhichThat, Sentences) {
  const row rows[] = {
      {"The tool which we built works.", {"which"}},
      {"Two caches which hold keys which expire.", {"which", "which"}},
      {"The cache, which stores the keys, is small.", {}},  // after a comma: an aside
      {"Pick one of which we know.", {}},                  // after a preposition
      {"Either this or which one works.", {}},
      {"The items: which one fits.", {}},
      {"Which method is faster?", {}},
      {"The tools which run fast?", {}},                   // a question
      {"Check the file (which is large) now.", {}},
      {"The list ( which grows) is long.", {}},
      {"The cache which.", {}},                            // the last field
      // A verb that asks, within three fields back, makes it a question's
      // "which"; inflected forms count; a comma before the nearest field
      // stops the search.
      {"Choose the file which you need.", {}},
      {"We know which tool works.", {}},
      {"The team evaluated the tool which runs.", {}},
      {"We describe the old big tool which runs.", {"which"}},
      {"The report, the tool which runs fast.", {"which"}},
  };
  for (const row& r : rows) EXPECT_EQ(found(checkWhichThat, r.text), r.want) << r.text;
}

}  // namespace
}  // namespace analysis

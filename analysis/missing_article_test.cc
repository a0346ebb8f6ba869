#include <gtest/gtest.h>

#include "analysis/internal/checktest.h"

namespace analysis {
namespace {

using checktest::found;
using checktest::row;
using checktest::spansOf;

TEST(MissingArticle, SpanOfTheNoun) {
  EXPECT_EQ(spansOf(checkMissingArticle, "We store big record in the cache."), (spans{{13, 19}}));
  EXPECT_EQ(spansOf(checkMissingArticle, "Create new file with the editor."), (spans{{11, 15}}));
}

TEST(MissingArticle, Sentences) {
  const row rows[] = {
      {"Open log, then close.", {"log,"}},
      {"Big record", {"record"}},
      {"We keep old and new record.", {"record."}},            // a conjunction ends the phrase
      {"The cache that new record fills.", {"record"}},        // so does a wh-word
      {"Files, new file here.", {"file"}},                     // and a comma
      {"Use the very old slow big fast table.", {"table."}},   // "the" is six fields back
      {"Use the old slow big fast table.", {}},                // five: in reach
      {"We store record in the cache.", {}},                   // right after a verb
      {"Put it in file.", {}},                                 // after a preposition
      {"The user's file is large.", {}},
      {"Each new record is stored.", {}},
      {"Our new record.", {}},
      {"John's new record.", {}},
      {"Pick: file.", {}},
      {"record", {}},
  };
  for (const row& r : rows) EXPECT_EQ(found(checkMissingArticle, r.text), r.want) << r.text;
}

}  // namespace
}  // namespace analysis

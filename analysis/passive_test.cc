#include <gtest/gtest.h>

#include "analysis/internal/checktest.h"

namespace analysis {
namespace {

using checktest::found;
using checktest::row;
using checktest::spansOf;

TEST(Passive, SpanFromTheVerbThroughTheParticiple) {
  EXPECT_EQ(spansOf(checkPassive, "The table was created by the script."), (spans{{10, 21}}));
  // The participle's field comes whole, its period included.
  EXPECT_EQ(spansOf(checkPassive, "The log, which the agent writes, is rotated."), (spans{{33, 44}}));
}

TEST(Passive, Sentences) {
  const row rows[] = {
      {"The files were written yesterday.", {"were written"}},
      {"It is being built now.", {"is being built"}},       // two fields on
      {"Isn't it fixed", {"Isn't it fixed"}},
      {"Keys are stored, and values are cached.", {"are stored,"}},  // one per sentence
      {"Keys are stored. Values are cached.", {"are stored.", "are cached."}},
      {"is created", {"is created"}},
      {"The value is a computed result.", {}},              // after a determiner
      {"It is the chosen one.", {}},
      {"It is very much created.", {}},                     // three fields on
      {"Was it seen?", {}},                                 // "?" stays on the word
      {"It was.", {}},
      {"was", {}},
      // Future and modal passives take their modal in.
      {"The file will be replaced.", {"will be replaced."}},
      {"The format can be easily extended.", {"can be easily extended."}},
      {"It should not be changed here.", {"should not be changed"}},
      {"Pages that have been modified stay.", {"have been modified"}},
      {"It will have been replaced by then.", {"will have been replaced"}},
      // Idioms are no passive; the same words as a passive are.
      {"It is supposed to run nightly.", {}},
      {"It was supposed by the team that it ran.", {"was supposed"}},
      {"A String is made up of three parts.", {}},
      {"A String is made by the allocator.", {"is made"}},
      {"He is interested in the result.", {}},
      // A noun between them: a reduced relative, no passive.
      {"There are limits imposed by the kernel.", {}},
      {"There are limits that are imposed by the kernel.", {"are imposed"}},
  };
  for (const row& r : rows) EXPECT_EQ(found(checkPassive, r.text), r.want) << r.text;
}

}  // namespace
}  // namespace analysis

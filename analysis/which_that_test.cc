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
      // A pause as a comma makes one: an ellipsis or a dash.
      {"The solution is the first one that is satisfying\u2026 which will come with time.", {}},
      {"The cache \u2014 which grows \u2014 is small.", {}},
      {"The solution is the first one which will come with time.", {"which"}},
      // "which" asking which one: its noun, then the clause's own subject.
      {"The documentation may contain information which extra functionality they will activate.", {}},
      {"It is not clear which child table the key value belongs in.", {}},
      {"You wonder which one to install.", {}},
      {"Triggers cannot change which partition is the destination.", {}},
      {"Triggers change the partition which is the destination.", {"which"}},
      {"The change which broke it is old.", {"which"}},
      {"The documentation may contain information which they will activate.", {"which"}},
      {"The mirrors distribute files which list the differences.", {"which"}},
      {"The data which the user entered is kept.", {"which"}},
      // After a name, a call or a quoted term the clause cannot restrict:
      // the comma is missing, and "that" would be wrong.
      {"The library runs on SQLite which is small.", {}},
      {"It is a front end provided by APT which overcomes some mistakes.", {}},
      {"The library has fsync() which is slow.", {}},
      {"Linux has versions of fsync() which are no-ops.", {"which"}},
      {"It contains a method named xDeviceCharacteristics which reports on the device.", {}},
      {"It reads several files (/etc/exim4/conf.d/*) which are concatenated.", {"which"}},
      {"It may mean \u201CNetwork Security Service\u201D which is different.", {}},
      {"Packages which do not provide config files can still be found.", {"which"}},
      {"It only removes packages which can no longer be downloaded.", {"which"}},
  };
  for (const row& r : rows) EXPECT_EQ(found(checkWhichThat, r.text), r.want) << r.text;
}

}  // namespace
}  // namespace analysis

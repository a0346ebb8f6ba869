#include <gtest/gtest.h>

#include "analysis/internal/checktest.h"

namespace analysis {
namespace {

using checktest::found;
using checktest::row;
using checktest::spansOf;

TEST(Referent, SpansFromTheOpenerThroughItsVerb) {
  EXPECT_EQ(spansOf(checkReferent, "This is the reason. It is fine. That means more work."),
            (spans{{0, 7}, {32, 42}}));
  EXPECT_EQ(spansOf(checkReferent, "It supports JSON, YAML and TOML."), (spans{{0, 11}}));
}

TEST(Referent, Sentences) {
  const row rows[] = {
      {"These are the options.", {"These are"}},
      {"THIS IS LOUD.", {"THIS IS"}},
      {"This works.", {"This works."}},          // the verb's field, period and all
      {"(This is odd.)", {"(This is"}},          // opening marks are trimmed from the opener
      {"\u201CThose were fine,\u201D he said.", {"\u201CThose were"}},
      {"It can't wait.", {"It can't"}},
      {"It is raining.", {}},                    // "it" with a form of "be"
      {"It isn't.", {}},
      {"This, is odd.", {}},                     // a comma is not trimmed from the opener
      {"This approach is slow.", {}},            // no verb right after it
      {"It's fine.", {}},
      {"Those ran.", {}},                        // "ran" is in no verb list
      {"That.", {}},
      {"This", {}},
      // "It" after a sentence that opens on its subject takes it up.
      {"The cache holds pages. It drops the oldest.", {}},
      {"SQLite is small. It can wait.", {}},
      {"Perl (Practical Extraction and Report Language) is a language. It has many modules.", {}},
      {"Perl (Practical Extraction and Report Language) modules are small. It has many.", {"It has"}},
      {"Each worker reads a queue. It can stall.", {}},
      // A subject that is itself a referent, a phrase before the subject,
      // or a "This" tell nothing.
      {"It holds pages. It can stall.", {"It holds", "It can"}},
      {"After a while, the cache fills. It can stall.", {"It can"}},
      {"The cache holds pages. This can stall.", {"This can"}},
      // "That is," restates; a "That is" that points keeps its finding.
      {"That is, unless you change it, the server serves the file.", {}},
      {"That is: the file is served.", {}},
      {"That is to say, the file is served.", {}},
      {"That is wrong.", {"That is"}},
      {"That is the file.", {"That is"}},
      {"This is, at heart, a cache.", {"This is,"}},
      // A plural subject is not what "It" takes up.
      {"The examples use a file. It holds rows.", {"It holds"}},
  };
  for (const row& r : rows) EXPECT_EQ(found(checkReferent, r.text), r.want) << r.text;
}

}  // namespace
}  // namespace analysis

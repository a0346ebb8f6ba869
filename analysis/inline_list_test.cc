/*
 * Runs the inline-list check over whole paragraph texts, first comparing numeric spans, then the
 * text under each span, so both the offset mapping and the matching conditions are pinned.
 */
#include <gtest/gtest.h>

#include "analysis/internal/checktest.h"

namespace analysis {
namespace {

using checktest::found;
using checktest::row;
using checktest::spansOf;

TEST(InlineList, SpanFromTheAnnouncementToItsColon) {
  // "We use " is 7 code points and the announcement 23, so the span ends at 30, just past the
  // colon.
  EXPECT_EQ(spansOf(checkInlineList, "We use the following commands: ls, cd, and pwd."), (spans{{7, 30}}));
  // Offsets in code points, carried back through the fields.
  EXPECT_EQ(spansOf(checkInlineList, "Caf\u00e9 \u2014 the following dishes: soup, fish, and cake."),
            (spans{{7, 28}}));
  // Matching runs on fields joined by single blanks; the doubled blanks count again only when
  // offsets are mapped back, giving 8 and 31.
  EXPECT_EQ(spansOf(checkInlineList, "Caf\u00e9 \u2014  the following  dishes : soup, fish, and cake."),
            (spans{{8, 31}}));
}

TEST(InlineList, Sentences) {
  // "Bathe following" has the field "following" but fails at the pattern's word boundary.
  const row rows[] = {
      {"The following tools : git, make, and gcc.", {"The following tools :"}},
      {"(the following items: a, b, or c)", {"the following items:"}},
      {"We need THE FOLLOWING parts: bolts, nuts, and screws.", {"THE FOLLOWING parts:"}},
      {"Use the following command: ls.", {}},
      {"The following steps: one, two, three.", {}},   // no "and" or "or"
      {"The following steps: one and two.", {}},       // one comma
      {"Note the following: a, b, and c.", {}},         // no noun before the colon
      {"The following data-sets: a, b, or c.", {}},
      {"Bathe following rules: a, b, and c.", {}},
      {"The following rules apply: a, b, and c.", {}},
  };
  for (const row& r : rows) EXPECT_EQ(found(checkInlineList, r.text), r.want) << r.text;
}

}  // namespace
}  // namespace analysis

// Equal quantities in other words pass every check; a quantity of another
// value is still refused, in technical, narrative and legal prose alike.
// Each edit is judged whole, as check-edit judges it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/testing.h"
#include "gates/gates.h"

namespace gates {
namespace {

// `refused` false: the edit passes every check; true: some check refuses it.
struct Case {
  // The text becomes a one-paragraph chapter. The find must be an exact, case-sensitive quotation
  // of it, and each find used below occurs once in its text, so no occurrence number is needed.
  std::string text, find, replace;
  bool refused;
};

// Each case gets a fresh chapter, so no edit sees the result of another and their order does not
// matter.
void judge(const std::vector<Case>& cases) {
  for (const Case& tc : cases) {
    // All cases share one expectation, so the trace is what tells which edit failed.
    SCOPED_TRACE(tc.find + " -> " + tc.replace);
    const chapter::Chapter ch = chapter::testchapter::Prose({tc.text});
    const Verdict v = Run(ch, {.Pid = 0, .Find = tc.find, .Replace = tc.replace});
    // Failures are gathered from all checks, not just the first. An empty string means the edit
    // passed, and which check refused is not compared, only shown in the message.
    std::string failed;
    for (const CheckResult& r : v.Checks) {
      if (!r.Pass) failed += r.Name + ": " + r.Detail + "\n";
    }
    // A mismatch does not stop the loop, so the remaining cases are still judged. When an expected
    // refusal did not come, the message is empty.
    EXPECT_EQ(!failed.empty(), tc.refused) << failed;
  }
}

// The cases quote this text word for word, even across the joined literals ("half " and "of the
// workers"), so a changed word or a lost space at a seam breaks the finds.
const char kTech[] =
    "Logs are kept for a fortnight and rotated twice a day. About a fifth of the requests are retried, half "
    "of the workers stay idle, and a pair of replicas serve reads. A dozen probes run every hour, and one in ten "
    "jobs waits half an hour.";
const char kStory[] =
    "She had been away eighteen months, and the house had stood empty a fortnight before her return, and half a "
    "dozen letters lay in the hall. Half the village came to see her, and she thanked them twice.";
// Holds a ratio restated in parentheses and a count restated with "and only", two forms that
// quantityReading folds into one quantity.
const char kLegal[] =
    "The tenant shall give notice within a fortnight. The deposit is fifty percent (50%) of the rent, and two and "
    "only two copies shall be kept for a year and a half.";

// In quantityReading a fortnight is 1209600 seconds, as is 14 * 86400 for "14 days". "A year and a
// half" is (12 * 2 + 12) / 2 = 18 months, and "1.5 years" is 3/2 * 12 = 18. Half an hour is 1/2 *
// 3600 = 1800 seconds, the same as thirty minutes.
TEST(SameQuantity, TimeSpansCompareByLength) {
  // Months and seconds are separate scales, so "a month" never equals a fortnight, and a bare
  // plural such as "for months" stays a plain word with no value.
  judge({
      {kTech, "kept for a fortnight", "kept for two weeks", false},
      {kTech, "kept for a fortnight", "kept for 14 days", false},
      {kTech, "kept for a fortnight", "kept for ten days", true},
      {kTech, "kept for a fortnight", "kept for a week", true},
      {kStory, "away eighteen months", "away a year and a half", false},
      {kStory, "away eighteen months", "away one and a half years", false},
      {kStory, "away eighteen months", "away 1.5 years", false},
      {kStory, "away eighteen months", "away a year", true},
      {kStory, "away eighteen months", "away for months", true},
      {kStory, "away eighteen months", "away two years", true},
      {kStory, "empty a fortnight", "empty two weeks", false},
      {kLegal, "within a fortnight", "within two weeks", false},
      {kLegal, "within a fortnight", "within a month", true},
      {kLegal, "kept for a year and a half", "kept for eighteen months", false},
      {kLegal, "kept for a year and a half", "kept for a year and six months", false},
      {kLegal, "kept for a year and a half", "kept for a year", true},
      {kTech, "A dozen probes run every hour", "A dozen probes run every 60 minutes", false},
      {kTech, "A dozen probes run every hour", "A dozen probes run every 30 minutes", true},
      {kTech, "waits half an hour", "waits thirty minutes", false},
      {kTech, "waits half an hour", "waits 30 minutes", false},
      {kTech, "waits half an hour", "waits a quarter of an hour", true},
      {kTech, "waits half an hour", "waits forty minutes", true},
  });
}

// "20 percent" is 20/100, reduced to 1/5 like "a fifth", while "the fifth" is left as words. "Of"
// after a ratio is dropped, so "one in ten jobs" and "10 percent of jobs" read alike. "12.5" is
// 125/10, so its percentage is 1/8. With "(40%)" the two ratios differ, so the parentheses stay in
// the reading.
TEST(SameQuantity, FractionsCompareAsRatios) {
  judge({
      {kTech, "About a fifth of the requests", "About 20 percent of the requests", false},
      {kTech, "About a fifth of the requests", "About 20% of the requests", false},
      {kTech, "About a fifth of the requests", "About 25 percent of the requests", true},
      {kTech, "About a fifth of the requests", "About a quarter of the requests", true},
      {kTech, "About a fifth of the requests", "About the fifth of the requests", true},
      {kTech, "half of the workers", "fifty percent of the workers", false},
      {kTech, "half of the workers", "a third of the workers", true},
      {kTech, "one in ten jobs", "10 percent of jobs", false},
      {kTech, "one in ten jobs", "one out of ten jobs", false},
      {kTech, "one in ten jobs", "a tenth of jobs", false},
      {kTech, "one in ten jobs", "one in five jobs", true},
      {kTech, "one in ten jobs", "20 percent of jobs", true},
      {kStory, "Half the village", "Fifty percent of the village", false},
      {kStory, "Half the village", "A third of the village", true},
      {kLegal, "fifty percent (50%) of the rent", "half the rent", false},
      {kLegal, "fifty percent (50%) of the rent", "half of the rent", false},
      {kLegal, "fifty percent (50%) of the rent", "fifty percent of the rent", false},
      {kLegal, "fifty percent (50%) of the rent", "forty percent of the rent", true},
      {kLegal, "fifty percent (50%) of the rent", "a quarter of the rent", true},
      {kLegal, "fifty percent (50%) of the rent", "12.5 percent of the rent", true},
      {kLegal, "fifty percent (50%) of the rent", "fifty percent (40%) of the rent", true},
  });
}

// "A pair of" takes its "of" along and reads as the count 2, and "half a dozen" as 1/2 * 12 = 6.
// "Twice" and "two times" share a mark of their own, apart from plain counts. "Two and only two"
// reads as "exactly" plus 2, so bare "two copies" differs by that word.
TEST(SameQuantity, CountsAndTimesCompareByValue) {
  judge({
      {kTech, "a pair of replicas", "two replicas", false},
      {kTech, "a pair of replicas", "three replicas", true},
      {kTech, "A dozen probes", "Twelve probes", false},
      {kTech, "A dozen probes", "12 probes", false},
      {kTech, "A dozen probes", "Ten probes", true},
      {kTech, "rotated twice a day", "rotated two times a day", false},
      {kTech, "rotated twice a day", "rotated three times a day", true},
      {kStory, "half a dozen letters", "six letters", false},
      {kStory, "half a dozen letters", "a dozen letters", true},
      {kStory, "half a dozen letters", "seven letters", true},
      {kStory, "she thanked them twice", "she thanked them two times", false},
      {kStory, "she thanked them twice", "she thanked them three times", true},
      {kLegal, "two and only two copies", "exactly two copies", false},
      {kLegal, "two and only two copies", "exactly three copies", true},
      {kLegal, "two and only two copies", "two copies", true},
  });
}

}  // namespace
}  // namespace gates

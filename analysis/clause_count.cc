// tovrel.advice.clause-count: a sentence carrying too many ideas.
#include "analysis/internal/checks.h"

namespace analysis {

namespace {

constexpr int64_t kLongSentence = 45;     // words: reported whatever its markers
constexpr int64_t kMarkedSentence = 30;   // words: reported with enough markers
constexpr int64_t kManyMarkers = 4;

}  // namespace

spans checkClauseCount(const sentence& s) {
  if (s.size() == 0) return {};
  // The blanks that join the fields separate words anyway, so the words of
  // the sentence are those of its fields.
  int64_t count = 0, markers = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    count += wordCount(s[k].text);
    if (s[k].endsWith(',') || s[k].endsWith(';')) ++markers;
    if (s[k].classes & kClauseMarker) ++markers;
  }
  if (count >= kLongSentence || (markers >= kManyMarkers && count >= kMarkedSentence)) {
    return {s.span(0, s.size() - 1)};
  }
  return {};
}

}  // namespace analysis

// tovrel.advice.passive: a form of "be" with a participle right after it.
#include "analysis/internal/checks.h"

namespace analysis {

spans checkPassive(const sentence& s) {
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    if (!(s.cls(i) & kBeVerb)) continue;
    for (size_t j = i + 1; j <= i + 2 && j < n; ++j) {
      // "is a computed result": the participle is an adjective there.
      if (isParticiple(s.w(j), s.cls(j)) && !(s.cls(j - 1) & kDeterminer)) return {s.span(i, j)};
    }
  }
  return {};
}

}  // namespace analysis

// tovrel.advice.referent: a sentence that opens with a bare referent.
#include "analysis/internal/checks.h"

namespace analysis {

spans checkReferent(const sentence& s) {
  if (s.size() < 2) return {};
  std::string first = lowerCase(trimMarks(s[0].text, U"\"'\u201C\u2018("));
  if (!(classesOf(first) & kReferentOpener)) return {};
  std::string second = lowerCase(trimMarks(s[1].text, U",.;:\"'\u201D\u2019)"));
  uint32_t cls = classesOf(second);
  if (!isVerb(cls)) return {};
  // "It is ..." is the language's own dummy subject, not a referent.
  if (first == "it" && (cls & kBeVerb)) return {};
  return {s.span(0, 1)};
}

}  // namespace analysis

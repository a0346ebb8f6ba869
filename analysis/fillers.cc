// tovrel.advice.fillers: filler words, counted over the whole paragraph
// since one alone is usually voice.
#include "analysis/internal/checks.h"

namespace analysis {

namespace {

constexpr size_t kFewestFillers = 3;

}  // namespace

spans checkFillers(std::string_view paragraphText) { return checkFillersIn(splitKeepingOffsets(paragraphText)); }

spans checkFillersIn(const std::vector<field>& fields) {
  spans out;
  for (const field& f : fields) {
    if (f.classes & kFillerWord) out.push_back({f.start, f.start + f.runes});
  }
  if (out.size() < kFewestFillers) out.clear();
  return out;
}

}  // namespace analysis

// tovrel.advice.which-that: a restrictive "which" that house style writes
// as "that".
#include "analysis/internal/checks.h"

namespace analysis {

namespace {

constexpr std::string_view kQuestionEndings[] = {"s", "es", "ed", "d", "ing"};

bool isQuestionVerb(std::string_view w) { return (classesOf(w) & kQuestionVerb) != 0; }

// The word, or its stem without an inflection, names a way of asking or
// finding out.
bool asksAQuestion(std::string_view word) {
  std::string w = lowerCase(word);
  if (isQuestionVerb(w)) return true;
  for (std::string_view ending : kQuestionEndings) {
    if (!std::string_view(w).ends_with(ending)) continue;
    std::string rest = w.substr(0, w.size() - ending.size());
    if (isQuestionVerb(rest) || isQuestionVerb(rest + "e")) return true;
  }
  return false;
}

// "Choose the file which you need": the "which" is a question's, not a
// relative clause's.
bool questionVerbNear(const sentence& s, size_t k) {
  for (size_t back = 1; back <= 3 && back <= k; ++back) {
    size_t m = k - back;
    if (back > 1 && s[m].endsWith(',')) return false;
    if (asksAQuestion(trimMarks(s[m].text, kWordMarks))) return true;
  }
  return false;
}

bool afterConnective(const field& prev) {
  std::string p = lowerCase(trimMarks(prev.text, U"\"'\u201D\u2019()"));
  if (std::string_view(p).ends_with(':')) return true;
  std::string_view bare = trimMarks(p, U",.;:");
  return bare == "or" || bare == "and" || bare == "but" || bare == "nor" || bare == "not";
}

}  // namespace

spans checkWhichThat(const sentence& s) {
  spans out;
  const size_t n = s.size();
  if (n == 0) return out;
  const bool question = s[n - 1].endsWith('?');
  for (size_t k = 0; k < n; ++k) {
    if (s.w(k) != "which") continue;
    if (k >= 1 && s[k - 1].endsWith(',')) continue;
    if (k >= 1 && (s.cls(k - 1) & kPreposition)) continue;
    if (k >= 1 && afterConnective(s[k - 1])) continue;
    if (question) continue;
    if (k == 0) continue;
    if (s[k].text.starts_with('(') || s[k - 1].endsWith('(')) continue;
    if (questionVerbNear(s, k)) continue;
    if (k == n - 1) continue;
    out.push_back(s.span(k));
  }
  return out;
}

}  // namespace analysis

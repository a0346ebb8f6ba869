// tovrel.advice.missing-article: a listed noun after a modifier with no
// determiner before it ("Create new file").
#include "analysis/internal/checks.h"

namespace analysis {

namespace {

bool isPossessive(std::string_view w) {
  return w.ends_with("'s") || w.ends_with("\u2019s") || w.ends_with("s'") || w.ends_with("s\u2019");
}

// A determiner within five fields before the noun, before the phrase is
// cut off by punctuation, a verb, a conjunction or a wh-word.
bool hasDeterminerInPhrase(const sentence& s, size_t i) {
  for (size_t back = 1; back <= 5 && back <= i; ++back) {
    size_t m = i - back;
    uint32_t c = s.cls(m);
    if ((c & kWhWord) && back != 1) return false;
    if ((c & kDeterminer) || isPossessive(s.w(m))) return true;
    if (s[m].endsWith(',') || s[m].endsWith(';')) return false;
    if (s[m].endsWith(':') || isVerb(c)) return false;
    if (c & kConjunction) return false;
  }
  return false;
}

}  // namespace

spans checkMissingArticle(const sentence& s) {
  spans out;
  for (size_t i = 1; i < s.size(); ++i) {
    if (!(s.cls(i) & kArticleNoun)) continue;
    // Right after a verb or a preposition the noun is never reported.
    uint32_t p = s.cls(i - 1);
    if (p & (kDeterminer | kVerb | kPreposition)) continue;
    if (s[i - 1].endsWith(',') || s[i - 1].endsWith(':')) continue;
    if (isPossessive(s.w(i - 1))) continue;
    if (hasDeterminerInPhrase(s, i)) continue;
    out.push_back(s.span(i));
  }
  return out;
}

}  // namespace analysis

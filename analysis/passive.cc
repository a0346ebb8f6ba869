// tovrel.advice.passive: a form of "be" with a participle right after it,
// or after one adverb, "not" or a pronoun ("is then stored", "isn't it
// fixed"). The span takes in a modal or auxiliary that leads the verb
// ("will be replaced", "can also be extended", "has been modified"), so the
// finding covers the whole verb a rewrite replaces.
//
// Idioms that read as "be" and a participle but name no action done to
// the subject are no passive: "is supposed to" (a modal: should),
// "is made up of" (consists of), and the participles used as adjectives of
// feeling or state ("is interested in", "is tired of"). A noun between the
// verb and the participle makes a reduced relative ("there are limits
// imposed"), not a passive.
#include <string_view>

#include "analysis/internal/checks.h"

namespace analysis {

namespace {

bool adverbLike(std::string_view w) {
  static constexpr std::string_view kWords[] = {"not",  "also",    "then",  "still", "always", "never", "only",
                                                "often", "now",    "already", "just", "first", "thus",  "further",
                                                "being", "been",   "rarely", "even",  "again", "once"};
  if (w.size() > 3 && w.ends_with("ly")) return true;
  for (std::string_view k : kWords) {
    if (w == k) return true;
  }
  return false;
}

// The participles that, after "be", are adjectives of feeling or state.
bool stateParticiple(std::string_view w) {
  static constexpr std::string_view kWords[] = {"interested", "concerned", "pleased", "tired",    "bored",
                                                "excited",    "worried",   "married", "satisfied", "surprised"};
  for (std::string_view k : kWords) {
    if (w == k) return true;
  }
  return false;
}

bool idiom(const sentence& s, size_t j) {
  const std::string_view w = s.w(j);
  if (w == "supposed" && s.w(j + 1) == "to") return true;
  if (w == "made" && s.w(j + 1) == "up" && s.w(j + 2) == "of") return true;
  return stateParticiple(w);
}

// Where the verb begins: the "be" at i, or a modal or auxiliary before it
// with at most "not" or one adverb between ("will not be", "can also be").
size_t verbStart(const sentence& s, size_t i) {
  // Two steps at most: "will have been replaced".
  for (int step = 0; step < 2; ++step) {
    if (i >= 1 && (s.cls(i - 1) & kAuxiliary) && !s[i - 1].endsWith(',')) {
      --i;
    } else if (i >= 2 && (s.cls(i - 2) & kAuxiliary) && adverbLike(s.w(i - 1)) && !s[i - 2].endsWith(',') &&
               !s[i - 1].endsWith(',')) {
      i -= 2;
    } else {
      break;
    }
  }
  return i;
}

}  // namespace

spans checkPassive(const sentence& s) {
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    if (!(s.cls(i) & kBeVerb)) continue;
    for (size_t j = i + 1; j <= i + 2 && j < n; ++j) {
      if (j == i + 2 && !adverbLike(s.w(i + 1)) && !(s.cls(i + 1) & kPronoun)) break;
      // "is a computed result": the participle is an adjective there.
      if (isParticiple(s.w(j), s.cls(j)) && !(s.cls(j - 1) & kDeterminer)) {
        if (idiom(s, j)) break;
        return {s.span(verbStart(s, i), j)};
      }
    }
  }
  return {};
}

}  // namespace analysis

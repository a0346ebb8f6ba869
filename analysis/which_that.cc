// tovrel.advice.which-that: a restrictive "which" that house style writes
// as "that".
#include "analysis/internal/checks.h"
#include "base/unicode.h"
#include "base/utf8.h"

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

// A pause before the "which" sets its clause apart as an aside, as a
// comma does: an ellipsis or a dash ("satisfying… which will come",
// "the cache — which grows").
bool pauseBefore(const field& prev) {
  return prev.endsWith(',') || prev.endsWith("\u2026") || prev.endsWith("...") || prev.endsWith("\u2014") ||
         prev.endsWith("\u2013");
}

// "which" asking which one, with its noun before the clause's own subject:
// "information which extra functionality they will activate". A relative
// "which" is the subject or the object of its clause, so a subject pronoun
// never follows it after a noun.
bool asksWhichOne(const sentence& s, size_t k) {
  const size_t n = s.size();
  // Right after a verb that an auxiliary or "to" marks as one: no noun
  // for a relative clause to follow ("cannot change which partition is").
  if (k >= 2 && isVerb(s.cls(k - 1)) && ((s.cls(k - 2) & kAuxiliary) || s.w(k - 2) == "to")) return true;
  if (s.w(k + 1) == "one" || s.w(k + 1) == "ones") return true;  // "wonder which one to install"
  for (size_t m = k + 1; m < n && m <= k + 4; ++m) {
    const uint32_t c = s.cls(m);
    // After the noun, the clause's own subject: a pronoun, or a phrase
    // that a determiner opens ("which child table the key value belongs
    // in"). Two words at least come between, since one may be a verb the
    // verb list lacks ("files which list the differences").
    if (m > k + 2 && (c & kPronoun) && s.w(m) != "that" && s.w(m) != "this" && s.w(m) != "these" &&
        s.w(m) != "those" && s.w(m) != "there") {
      return true;
    }
    if (m > k + 2 && (s.w(m) == "the" || s.w(m) == "a" || s.w(m) == "an")) return true;
    if (m == k + 1 && (c & kDeterminer)) return false;
    if (s.w(m).empty() || isFiniteVerb(s.w(m), c) || (c & (kPreposition | kConjunction | kPronoun))) return false;
    if (trimMarksRight(s[m].text, kWordMarks).size() != s[m].text.size()) return false;  // punctuation ends it
  }
  return false;
}

// A name just before the "which": a capitalized word inside the sentence
// or one with an inner capital, a call, or a quoted term ("APT which",
// "dpkg(1) which", "\u201CName Service Switch\u201D which"). A name picks out
// one thing already, so no clause can restrict it: the comma is what is
// missing, and "that" would be wrong.
bool afterName(const sentence& s, size_t k) {
  if (k < 2) return false;  // the sentence's first word is capitalized anyway
  // After "of" the clause may restrict the noun before it ("versions of
  // fsync() which are no-ops").
  if (s.w(k - 2) == "of") return false;
  const std::string_view t = s[k - 1].text;
  // A call or a manual page, its parenthesis joined to the name; a
  // parenthesis of its own ("files (/etc/conf.d/*) which") may sit between
  // a clause and the noun it restricts.
  const size_t open = t.find('(');
  if (t.ends_with(')') && open != std::string_view::npos && open > 0) return true;
  if (t.ends_with('"') || t.ends_with("\u201D")) return true;
  const std::u32string bare = base::utf8::Decode(trimMarks(t, kWordMarks));
  if (bare.empty()) return false;
  if (base::unicode::IsUpper(bare[0])) return true;
  for (size_t i = 1; i < bare.size(); ++i) {
    if (base::unicode::IsUpper(bare[i])) return true;  // "xDeviceCharacteristics"
  }
  return false;
}

}  // namespace

spans checkWhichThat(const sentence& s) {
  spans out;
  const size_t n = s.size();
  if (n == 0) return out;
  const bool question = s[n - 1].endsWith('?');
  for (size_t k = 0; k < n; ++k) {
    if (s.w(k) != "which") continue;
    if (k >= 1 && pauseBefore(s[k - 1])) continue;
    if (k >= 1 && (s.cls(k - 1) & kPreposition)) continue;
    if (k >= 1 && afterConnective(s[k - 1])) continue;
    if (question) continue;
    if (k == 0) continue;
    if (s[k].text.starts_with('(') || s[k - 1].endsWith('(')) continue;
    if (questionVerbNear(s, k)) continue;
    if (k == n - 1) continue;
    if (asksWhichOne(s, k)) continue;
    if (afterName(s, k)) continue;
    out.push_back(s.span(k));
  }
  return out;
}

}  // namespace analysis

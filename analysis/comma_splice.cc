// tovrel.advice.comma-splice: two clauses joined by a comma alone.
//
// Every test of a candidate comma looks backwards over the fields before
// it (is a parenthesis open, is there a subordinator since the last comma,
// a finite verb in this segment, a colon anywhere before). Scanning back
// from each comma would cost time quadratic in the fields, and a pasted log
// or reference list with no full stop is one sentence of thousands of
// fields; so one forward walk keeps those facts as it goes and each comma
// is judged in constant time.
#include <algorithm>
#include <string>

#include "analysis/internal/checks.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace analysis {

// Whether the sentence opens with a phrase that has no subject and verb
// of its own, so that its first comma closes the phrase rather than a
// clause: "Whichever path is chosen, ...", "However little known ...,",
// "Of course, ...", "Fully supported by ..., they", "apt being such a
// tool, it ...". `v` is the first word, lower-cased.
bool leadsWithPhrase(const sentence& s, const std::string& v) {
  if (v.size() > 4 && v.ends_with("ever") && (v.starts_with("wh") || v == "however") && !s[0].endsWith(',')) {
    return true;
  }
  if (v == "where" || v == "of" || v == "wherein") return true;
  if (v.size() > 4 && v.ends_with("ly") && !s[0].endsWith(',') && s.size() > 1 &&
      (s.w(1).ends_with("ed") || s.w(1).ends_with("en"))) {
    return true;
  }
  return s.w(1) == "being" || s.w(1) == "having";
}

// Whether what follows the comma of field k is no second clause: a noun
// with a relative clause ("a work, those who write it", "it was in fact,
// a change which must do good") or a short tag of saying or knowing that
// ends the sentence ("on some filesystems, we are told.").
bool nounPhraseOrTagAfter(const sentence& s, size_t k) {
  auto relative = [](std::string_view w) { return w == "who" || w == "whom" || w == "whose" || w == "which"; };
  if (relative(s.w(k + 2))) return true;
  if ((s.cls(k + 1) & kDeterminer) && relative(s.w(k + 3))) return true;
  const size_t n = s.size();
  if (n - 1 - k > 3) return false;
  static constexpr std::string_view kTagVerbs[] = {"told", "said", "think", "believe", "know", "suppose",
                                                   "hear", "guess", "fear", "gather", "understand"};
  const std::string_view last = s.w(n - 1);
  for (std::string_view t : kTagVerbs) {
    if (last == t) return true;
  }
  return false;
}

namespace {

bool startsWithFrontedClause(const sentence& s) {
  if (s.size() == 0) return false;
  std::string v = lowerCase(trimMarks(s[0].text, kOpeningMarks));
  if ((classesOf(v) & kFrontedOpener) || isParticipleOpener(v)) return true;
  return leadsWithPhrase(s, v);
}

// The same of the clause a semicolon opens, fields [from, end): "...
// simplest; to reduce the time required, it is possible".
bool clauseStartsFronted(const sentence& s, size_t from) {
  sentence rest;
  rest.fields = s.fields.subspan(from);
  rest.start = s[from].start;
  return startsWithFrontedClause(rest);
}

// Ends a clause segment for the verb search: a comma, a colon or a dash.
bool breaksSegment(const field& f) {
  return f.endsWith(',') || f.endsWith(':') || f.endsWith("\u2014") || f.text == "\u2013";
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool beginsUpper(std::string_view s) {
  return !s.empty() && base::unicode::IsUpper(base::utf8::DecodeAt(s, 0).rune);
}

bool isAndOr(std::string_view w) { return w == "and" || w == "or"; }

// What the walk knows when it reaches field k.
struct facts {
  // About the fields before k:
  long prevComma = -1;         // the last one ending with a comma
  long prevCommaOrColon = -1;  // ... with a comma or a colon
  long prevBreak = -1;         // the last segment break
  long clauseStart = 0;        // the first field after the last semicolon
  bool colonBefore = false;
  bool finiteBefore = false;
  // About the fields through k:
  long lastSubordinator = -1;
  long lastFinite = -1;
  long depth = 0;                        // "(" minus ")"
  long titleWords = 0, capitalized = 0;  // non-empty words since the last comma
  // About the whole sentence:
  long lastSeries = -1;  // the last comma that a series' "and" or "or" follows
};

// Whether the comma ending field k joins two clauses; k + 2 < n.
bool splicesAt(const sentence& s, size_t k, const facts& x) {
  const field& f = s[k];
  const long K = static_cast<long>(k);
  if ((s.cls(k + 1) & kConjunction) || !(s.cls(k + 1) & kSubjectWord)) return false;
  if (f.classes & kSentenceAdverb) return false;
  if (x.depth > 0) return false;
  // The first comma of a clause after a semicolon may close its own
  // leading phrase, as at the head of a sentence.
  if (x.clauseStart > 0 && x.prevComma < x.clauseStart && clauseStartsFronted(s, x.clauseStart)) return false;
  // A subordinator since the last comma (that comma's own field included)
  // makes the first part a dependent clause.
  if (x.lastSubordinator >= std::max(x.prevComma, 0L)) return false;
  // "Chapter 3, Building Models, we ...": an appositive title.
  if (x.prevComma > 0) {
    const size_t p = static_cast<size_t>(x.prevComma);
    std::string before = lowerCase(trimMarks(s[p - 1].text, U"\"'\u201D\u2019()"));
    if (allDigits(trimMarks(s[p].text, kWordMarks)) && (before == "chapter" || before == "appendix") &&
        x.titleWords >= 1 && x.capitalized * 3 >= x.titleWords * 2) {
      return false;
    }
  }
  if (x.colonBefore) return false;
  if (x.lastSeries > K) return false;
  // "..., but in the end it ...": a coordinated phrase, not a clause.
  const size_t b = static_cast<size_t>(x.prevCommaOrColon + 1);
  if (b != k) {
    std::string_view wb = s.w(b);
    if ((wb == "but" || wb == "and" || wb == "or" || wb == "yet") && (s.cls(b + 1) & kPreposition)) {
      return false;
    }
  }
  // The first clause needs its own finite verb, in the segment the comma
  // closes; the second one right after its subject.
  if (x.lastFinite <= x.prevBreak) return false;
  if (!isFiniteVerb(s.w(k + 2), s.cls(k + 2)) && !isFiniteVerb(s.w(k + 3), s.cls(k + 3))) return false;
  if (nounPhraseOrTagAfter(s, k)) return false;
  return x.finiteBefore;
}

}  // namespace

spans checkCommaSplice(const sentence& s) {
  const size_t n = s.size();
  if (n < 3 || startsWithFrontedClause(s)) return {};
  facts x;
  for (size_t m = 0; m + 1 < n; ++m) {
    if (s[m].endsWith(',') && isAndOr(s.w(m + 1))) x.lastSeries = static_cast<long>(m);
  }
  for (size_t k = 0; k < n; ++k) {
    const field& f = s[k];
    const long K = static_cast<long>(k);
    if ((f.classes & kSubordinator) || (k > 0 && f.word == "that")) x.lastSubordinator = K;
    const bool finite = isFiniteVerb(f.word, f.classes);
    if (finite) x.lastFinite = K;
    for (char c : f.text) x.depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    std::string_view bare = trimMarks(f.text, kWordMarks);
    if (!bare.empty()) {
      ++x.titleWords;
      if (beginsUpper(bare)) ++x.capitalized;
    }

    if (f.endsWith(',') && k + 2 < n && splicesAt(s, k, x)) return {s.span(k)};

    if (f.endsWith(',')) {
      x.prevComma = K;
      x.titleWords = x.capitalized = 0;
    }
    if (f.endsWith(',') || f.endsWith(':')) x.prevCommaOrColon = K;
    if (breaksSegment(f)) x.prevBreak = K;
    if (f.endsWith(':')) x.colonBefore = true;
    if (f.endsWith(';')) x.clauseStart = K + 1;
    if (finite) x.finiteBefore = true;
  }
  return {};
}

}  // namespace analysis

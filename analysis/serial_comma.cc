// tovrel.advice.serial-comma: a series whose final "and" or "or" lacks
// the comma before it ("apples, pears and plums").
//
// Every look-around is bounded (eight fields back to a comma, two or
// three ahead) except the stretch back to the comma before the first list
// comma, and those stretches lie between consecutive commas; so a long
// sentence costs time linear in its fields.
#include <string>

#include "analysis/internal/checks.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace analysis {

namespace {

constexpr long kReach = 8;  // how far, in fields, a list comma may lie

bool isDash(const field& f) { return f.text == "\u2014" || f.text == "\u2013"; }

// The largest m < before, with before - m <= kReach, whose field ends with
// a comma; -1 when there is none.
long commaWithin(const sentence& s, long before) {
  for (long m = before - 1; m >= 0 && before - m <= kReach; --m) {
    if (s[static_cast<size_t>(m)].endsWith(',')) return m;
  }
  return -1;
}

// Whether the stretch before the first list comma (ending at field j)
// reads as a list item.
bool precededByListItem(const sentence& s, size_t j) {
  long b = -1;
  for (long m = static_cast<long>(j) - 1; m >= 0; --m) {
    if (s[static_cast<size_t>(m)].endsWith(',')) {
      b = m + 1;
      break;
    }
  }
  if (b < 0) {
    // No comma before: the item starts after a list verb or a colon, or
    // the sentence opens with it, and then it must span two fields.
    for (long m = static_cast<long>(j); m >= 0; --m) {
      const field& f = s[static_cast<size_t>(m)];
      if ((f.classes & kListVerb) || f.endsWith(':')) {
        b = m + 1;
        break;
      }
    }
    if (b < 0) {
      if (j == 0) return false;
      b = 0;
    }
  }
  if (b > static_cast<long>(j)) return false;
  std::string first = lowerCase(trimMarks(s[0].text, kOpeningMarks));
  if (classesOf(first) & kNonItemWord) return false;
  for (size_t m = static_cast<size_t>(b); m <= j; ++m) {
    if (isFiniteVerb(s.w(m), s.cls(m)) || (s.cls(m) & kPronoun)) return false;
  }
  return true;
}

bool opensAnItem(const field& f) {
  return !f.word.empty() && !(f.classes & kNonItemWord) && f.text.find('\'') == std::string_view::npos &&
         f.text.find("\u2019") == std::string_view::npos;
}

// The first comma after the conjunction, within reach, decides whether the
// series goes on past it.
bool continuesTheSeries(const sentence& s, size_t i) {
  const size_t n = s.size();
  for (size_t m = i + 1; m + 1 < n && m - i <= kReach; ++m) {
    if (s[m].endsWith(',')) return opensAnItem(s[m + 1]);
  }
  return false;
}

// The first letter of the text, whatever precedes it, is upper-case.
bool startsUpper(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    if (base::unicode::IsLetter(d.rune)) return base::unicode::IsUpper(d.rune);
    i += static_cast<size_t>(d.size);
  }
  return false;
}

// Fields [a, b) read as a short noun phrase: no verb, preposition, "such
// as", lower-case gerund or adverb.
bool looksLikeListItem(const sentence& s, size_t a, size_t b) {
  const size_t n = s.size();
  if (a >= b || a >= n) return false;
  for (size_t m = a; m < std::min(n, b); ++m) {
    std::string_view w = s.w(m);
    if (w.empty()) continue;
    if (isVerb(s.cls(m)) || (s.cls(m) & kPreposition)) return false;
    if (w == "such" || w == "as") return false;
    if (w.ends_with("ing") && w.size() >= 6 && !startsUpper(s[m].text)) return false;
    if (w.size() >= 5 && w.ends_with("ly")) return false;
  }
  return true;
}

// Whether the "and" or "or" at field i closes a series without its comma.
bool missesSerialComma(const sentence& s, size_t i, long& memoJ, bool& memoItem) {
  const size_t n = s.size();
  if (i == 0 || s[i - 1].endsWith(',')) return false;
  const long jl = commaWithin(s, static_cast<long>(i));
  if (jl < 0) return false;
  const size_t j = static_cast<size_t>(jl);
  // Conjunctions after one comma share its answer.
  if (memoJ != jl) {
    memoJ = jl;
    memoItem = precededByListItem(s, j);
  }
  if (!memoItem) return false;
  if (!opensAnItem(s[j + 1])) return false;
  for (size_t m = j + 1; m < i; ++m) {
    if (isDash(s[m]) || s[m].endsWith("\u2014") || s[m].text.find(')') != std::string_view::npos) {
      return false;
    }
  }
  // "..., such as X, Y and Z": the examples of a phrase, not a series.
  if (long l = commaWithin(s, jl); l >= 0) {
    std::string_view w = s.w(static_cast<size_t>(l) + 1);
    if (w == "e.g" || w == "e.g." || w == "like" || w == "such" || w == "including") return false;
  }
  if (continuesTheSeries(s, i)) return false;
  if (!looksLikeListItem(s, j + 1, i)) return false;
  if (!looksLikeListItem(s, i + 1, std::min(n, i + 3))) return false;
  if (i + 1 < n) {
    uint32_t c = s.cls(i + 1);
    if ((c & kSubjectWord) || isFiniteVerb(s.w(i + 1), c) || (c & kAfterConjunction)) return false;
  }
  return true;
}

}  // namespace

spans checkSerialComma(const sentence& s) {
  for (size_t k = 0; k < s.size(); ++k) {
    if (s[k].text.find("://") != std::string_view::npos) return {};
  }
  long memoJ = -1;
  bool memoItem = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.w(i) != "and" && s.w(i) != "or") continue;
    if (missesSerialComma(s, i, memoJ, memoItem)) return {s.span(i)};
  }
  return {};
}

}  // namespace analysis

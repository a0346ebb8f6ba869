/*
 * Decides whether a text ends in a period that belongs to its last word and so need not end a
 * sentence. The text is decoded to code points, white space at the end is skipped, and the last
 * blank-separated word is cut after its last period and stripped of opening marks. What remains is
 * tried first as an initialism, then against a fixed word list.
 */
#include "rules/internal/abbreviations.h"

#include <string>
#include <unordered_set>

#include "base/unicode.h"
#include "base/utf8.h"

namespace rules {

namespace {

// Matching is by exact case: "No." and "no." are both listed, while "Etc." is not found.
const std::unordered_set<std::string_view>& abbreviationWords() {
  static const std::unordered_set<std::string_view> s = {
      "etc.", "Inc.",  "Ltd.", "Co.",  "Corp.", "vs.",     "cf.",  "Dr.",  "Mr.",  "Mrs.", "Ms.",
      "Prof.", "Jr.",  "Sr.",  "St.",  "No.",   "no.",     "Fig.", "fig.", "al.",  "approx.",
      "vol.", "ch.",   "sec.", "min.", "max.",  "resp.",   "ed.",  "eds.", "pp.",
  };
  return s;
}

bool isSpace(char32_t r) { return base::unicode::IsSpace(r); }

bool isOpener(char32_t r) {
  switch (r) {
    case U'(': case U'[': case U'{': case U'"': case U'\'':
    case U'\u201C': case U'\u2018': case U'\u00AB': case U'\u2039':
      return true;
    default:
      return false;
  }
}

// "J." alone (upper case), or a run of two or more single letters each
// followed by its period, in any case.
bool isInitialism(std::u32string_view w) {
  if (w.size() < 2 || w.size() % 2 != 0) return false;
  for (size_t i = 0; i < w.size(); i += 2) {
    if (!base::unicode::IsLetter(w[i]) || w[i + 1] != U'.') return false;
  }
  return w.size() > 2 || base::unicode::IsUpper(w[0]);
}

}  // namespace

bool endsWithAbbreviation(std::string_view text) {
  std::u32string runes = base::utf8::Decode(text);
  size_t end = runes.size();
  while (end > 0 && isSpace(runes[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !isSpace(runes[start - 1])) --start;
  std::u32string_view word(runes.data() + start, end - start);
  size_t dot = word.rfind(U'.');
  if (dot == std::u32string_view::npos) return false;
  // Closing marks after the period go, so "(etc.)" is looked up as "etc.", but "(etc.)." keeps its
  // bracket and matches nothing.
  word = word.substr(0, dot + 1);
  while (!word.empty() && isOpener(word.front())) word.remove_prefix(1);
  if (isInitialism(word)) return true;
  return abbreviationWords().count(base::utf8::Encode(word)) > 0;
}

}  // namespace rules

// Names: the capitalised or mixed-case words of a sentence past its first
// word ("Kafka", "PostgreSQL"), and the words the chapter sets as code
// ("libfoo"). A copyedit keeps them as it keeps numbers.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/sentence_end.h"
#include "gates/internal/facts.h"

namespace gates {

namespace {

bool joinsWord(char32_t r) { return r == U'.' || r == U'\'' || r == U'\u2019'; }
bool alnum(char32_t r) { return base::unicode::IsLetter(r) || base::unicode::IsDigit(r); }

// Whether the mark at `i` is one after which a sentence may begin: its end,
// or a colon. A full stop is one only where it ends its sentence as every
// reader of the chapter takes it, so the name after "Dr." or "Mrs." is
// read mid-sentence, as a name. The word after it is asked of only when it
// is capitalised, which opens a sentence.
bool endsSentence(std::u32string_view r, size_t i) {
  if (r[i] != U'.') return r[i] == U'!' || r[i] == U'?' || r[i] == U':' || r[i] == U'\u2026';
  size_t from = i;
  while (from > 0 && !base::unicode::IsSpace(r[from - 1])) --from;
  return chapter::FullStopEndsSentence(base::utf8::Encode(r.substr(from, i + 1 - from)), true);
}

// Marks that may stand between a sentence end and the next word: quotes,
// brackets, dashes and white space.
bool betweenSentences(char32_t r) {
  return base::unicode::IsSpace(r) || r == U'"' || r == U'\'' || r == U'\u201c' || r == U'\u201d' ||
         r == U'\u2018' || r == U'\u2019' || r == U'(' || r == U')' || r == U'[' || r == U']' || r == U'*';
}

// Words capitalised for what they are, not as names: a reference to a
// part of the book ("Figure 3", "see Chapter 2") and the pronoun "I".
bool referenceWord(std::string_view lower) {
  static const std::vector<std::string_view> words = {
      "i",        "i'm",     "i've",     "i'd",    "i'll",   "i’m",    "i’ve",     "i’d",      "i’ll",
      "figure",   "figures", "fig",      "figs",   "table",  "tables", "chapter",  "chapters", "ch",
      "section",  "sections", "sec",     "part",   "parts",  "appendix", "appendices", "equation", "eq",
      "listing",  "listings", "example", "examples", "exercise", "exercises", "step", "steps",
      "page",     "pages",   "note",     "notes",  "vol",    "volume", "no",       "box",      "sidebar"};
  return std::find(words.begin(), words.end(), lower) != words.end();
}

}  // namespace

std::vector<nameToken> nameTokens(std::string_view text, bool startsSentence) {
  std::vector<nameToken> out;
  const std::u32string r = base::utf8::Decode(text);
  bool atStart = startsSentence;
  for (size_t i = 0; i < r.size();) {
    if (!alnum(r[i])) {
      if (endsSentence(r, i)) {
        atStart = true;
      } else if ((r[i] == U'\u201c' || r[i] == U'"') && (i == 0 || base::unicode::IsSpace(r[i - 1]))) {
        // An opening quotation starts a sentence of its own.
        atStart = true;
      } else if (!betweenSentences(r[i]) && r[i] != U'-' && r[i] != U'\u2013' && r[i] != U'\u2014') {
        atStart = false;
      }
      ++i;
      continue;
    }
    size_t j = i;
    while (j < r.size() && (alnum(r[j]) || (joinsWord(r[j]) && j + 1 < r.size() && alnum(r[j + 1])))) ++j;
    std::u32string w = r.substr(i, j - i);
    // A possessive belongs to the name's sentence, not to the name.
    if (w.size() > 2 && (w[w.size() - 1] == U's' || w[w.size() - 1] == U'S') &&
        (w[w.size() - 2] == U'\'' || w[w.size() - 2] == U'\u2019')) {
      w.resize(w.size() - 2);
    }
    nameToken t;
    t.text = base::utf8::Encode(w);
    t.lower = base::unicode::ToLower(t.text);
    t.sentenceFirst = atStart;
    bool lower = false, upperLater = false;
    for (size_t k = 0; k < w.size(); ++k) {
      if (base::unicode::IsUpper(w[k])) {
        if (k > 0) upperLater = true;
      } else if (base::unicode::IsLetter(w[k]) && base::unicode::ToLower(w[k]) == w[k]) {
        lower = true;
      }
    }
    // An acronym's plural ("APIs", "URLs") is the acronym, not a name.
    bool acronymPlural = w.size() > 2 && w.back() == U's';
    for (size_t k = 0; acronymPlural && k + 1 < w.size(); ++k) acronymPlural = base::unicode::IsUpper(w[k]);
    t.capitalised = !w.empty() && base::unicode::IsUpper(w[0]) && lower && !acronymPlural;
    t.mixed = upperLater && lower && !acronymPlural;
    out.push_back(std::move(t));
    atStart = false;
    i = j;
  }
  return out;
}

bool isName(const nameToken& t, bool heading, const runFacts* facts) {
  // Numbers in words are judged as numbers ("Chapter Two" is chapter 2).
  if (isStopWord(t.lower) || referenceWord(t.lower) || isNumberWord(t.lower)) return false;
  if (t.mixed) return true;
  if (t.capitalised) {
    if (!t.sentenceFirst && !heading) return true;
    return facts != nullptr && facts->midSentenceNames().contains(t.text);
  }
  // A lower-case word is a name where the chapter sets it as code.
  if (t.text.find_first_not_of("0123456789.") == std::string::npos) return false;
  return facts != nullptr && facts->codeWords().contains(t.text);
}

bool startsSentenceBefore(std::string_view before) {
  const std::u32string r = base::utf8::Decode(before);
  for (size_t i = r.size(); i-- > 0;) {
    if (endsSentence(r, i)) return true;
    if (!betweenSentences(r[i])) return false;
  }
  return true;
}

}  // namespace gates

#include "chapter/sentence_end.h"

#include <string>
#include <unordered_map>

#include "base/unicode.h"
#include "base/utf8.h"

namespace chapter {

namespace {

// The listed abbreviations. Most stand before what they qualify, so their
// stop never ends a sentence; a few may close one as well ("made by Acme
// Inc. The next year").
enum class abbreviation { kNone, kLeads, kMayClose };

abbreviation listed(std::string_view w) {
  static const std::unordered_map<std::string_view, abbreviation> m = [] {
    std::unordered_map<std::string_view, abbreviation> out;
    for (std::string_view a : {"vs.", "cf.", "Dr.", "Mr.", "Mrs.", "Ms.", "Prof.", "St.", "No.", "no.", "Fig.",
                               "fig.", "al.", "approx.", "vol.", "ch.", "sec.", "min.", "max.", "resp.", "ed.",
                               "eds.", "pp."}) {
      out.emplace(a, abbreviation::kLeads);
    }
    for (std::string_view a : {"etc.", "Inc.", "Ltd.", "Co.", "Corp.", "Jr.", "Sr."}) {
      out.emplace(a, abbreviation::kMayClose);
    }
    return out;
  }();
  const auto it = m.find(w);
  return it == m.end() ? abbreviation::kNone : it->second;
}

bool isSpace(char32_t r) { return base::unicode::IsSpace(r); }

// The marks that may open a word ("(e.g.") and close one after its stop
// ("etc.)", "Inc.'").
bool isOpener(char32_t r) {
  return std::u32string_view(U"([{\"'\u201C\u2018\u00AB\u2039").find(r) != std::u32string_view::npos;
}
bool isClosingMark(char32_t r) {
  return std::u32string_view(U"\"')]}\u201D\u2019\u00BB\u203A").find(r) != std::u32string_view::npos;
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

bool FullStopEndsSentence(std::string_view token, bool nextOpens) {
  std::u32string runes = base::utf8::Decode(token);
  std::u32string_view w(runes);
  while (!w.empty() && isClosingMark(w.back())) w.remove_suffix(1);
  if (w.empty() || w.back() != U'.') return true;
  while (!w.empty() && isOpener(w.front())) w.remove_prefix(1);
  // "e.g." and "i.e." lead what they introduce, in either case.
  if (w.size() == 4 && w[1] == U'.' && w[3] == U'.') {
    const char32_t a = base::unicode::ToLower(w[0]), b = base::unicode::ToLower(w[2]);
    if ((a == U'e' && b == U'g') || (a == U'i' && b == U'e')) return false;
  }
  if (w.size() == 2 && base::unicode::IsUpper(w[0])) return false;  // an initial
  const abbreviation kind = listed(base::utf8::Encode(w));
  if (kind == abbreviation::kLeads) return false;
  if (kind == abbreviation::kMayClose || isInitialism(w)) return nextOpens;
  return true;
}

bool OpensSentence(std::string_view text) {
  size_t i = 0;
  if (!text.empty() && (text[0] == '"' || text[0] == '\'' || text[0] == '(' || text[0] == '[')) {
    i = 1;
  } else if (text.starts_with("\u201C") || text.starts_with("\u2018")) {
    i = 3;
  }
  if (i >= text.size()) return false;
  const char c = text[i];
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '`';
}

bool EndsWithAbbreviation(std::string_view text) {
  std::u32string runes = base::utf8::Decode(text);
  size_t end = runes.size();
  while (end > 0 && isSpace(runes[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !isSpace(runes[start - 1])) --start;
  std::u32string_view word(runes.data() + start, end - start);
  size_t dot = word.rfind(U'.');
  if (dot == std::u32string_view::npos) return false;
  word = word.substr(0, dot + 1);
  while (!word.empty() && isOpener(word.front())) word.remove_prefix(1);
  if (isInitialism(word)) return true;
  return listed(base::utf8::Encode(word)) != abbreviation::kNone;
}

}  // namespace chapter

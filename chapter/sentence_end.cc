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
// ("etc.)", "Inc.'"), as their UTF-8 spellings.
constexpr std::string_view kOpeners[] = {"(", "[", "{", "\"", "'", "\u201C", "\u2018", "\u00AB", "\u2039"};
constexpr std::string_view kClosers[] = {"\"", "'", ")", "]", "}", "\u201D", "\u2019", "\u00BB", "\u203A"};

// `w` without the opening marks at its start, or the closing marks at its
// end. Bytes only, since a stop's check runs at every sentence end.
std::string_view trimOpeners(std::string_view w) {
  for (bool more = true; more;) {
    more = false;
    for (std::string_view m : kOpeners) {
      if (w.starts_with(m)) {
        w.remove_prefix(m.size());
        more = true;
      }
    }
  }
  return w;
}
std::string_view trimClosers(std::string_view w) {
  for (bool more = true; more;) {
    more = false;
    for (std::string_view m : kClosers) {
      if (w.ends_with(m)) {
        w.remove_suffix(m.size());
        more = true;
      }
    }
  }
  return w;
}

// "J." alone (upper case), or a run of two or more single letters each
// followed by its period, in any case.
bool isInitialism(std::string_view w) {
  size_t letters = 0;
  bool upperFirst = false;
  for (size_t i = 0; i < w.size(); ++letters) {
    const base::utf8::Decoded d = base::utf8::DecodeAt(w, i);
    if (!d.valid || !base::unicode::IsLetter(d.rune)) return false;
    if (letters == 0) upperFirst = base::unicode::IsUpper(d.rune);
    i += static_cast<size_t>(d.size);
    if (i >= w.size() || w[i] != '.') return false;
    ++i;
  }
  return letters > 1 || (letters == 1 && upperFirst);
}

}  // namespace

bool FullStopEndsSentence(std::string_view token, bool nextOpens) {
  std::string_view w = trimClosers(token);
  if (w.empty() || w.back() != '.') return true;
  w = trimOpeners(w);
  // "e.g." and "i.e." lead what they introduce, in either case.
  if (w.size() == 4 && w[1] == '.' && w[3] == '.') {
    const char a = static_cast<char>(w[0] | 0x20), b = static_cast<char>(w[2] | 0x20);
    if ((a == 'e' && b == 'g') || (a == 'i' && b == 'e')) return false;
  }
  // An initial: one upper-case letter and its stop.
  if (const base::utf8::Decoded d = base::utf8::DecodeAt(w, 0);
      static_cast<size_t>(d.size) + 1 == w.size() && base::unicode::IsUpper(d.rune)) {
    return false;
  }
  const abbreviation kind = listed(w);
  if (kind == abbreviation::kLeads) return false;
  if (kind == abbreviation::kMayClose || isInitialism(w)) return nextOpens;
  return true;
}

bool IsClosingMark(char32_t r) {
  for (std::string_view m : kClosers) {
    if (base::utf8::DecodeAt(m, 0).rune == r) return true;
  }
  return false;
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
  const std::string w = base::utf8::Encode(word.substr(0, dot + 1));
  const std::string_view bare = trimOpeners(w);
  return isInitialism(bare) || listed(bare) != abbreviation::kNone;
}

}  // namespace chapter

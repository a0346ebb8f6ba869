#include "rules/internal/capitals.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "spelling/spelling.h"

namespace rules {

namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return isUpper(c) || isLower(c); }

// A year as a reference writes it: in parentheses, or after a comma or a
// full stop and before a mark that closes it ("(1998)", ", 1998.", ". 1968;",
// "1998a"). A four-digit number elsewhere ("port 2049", "the 1800 lines")
// is no year.
const base::Regex& referenceYearPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      R"((?:\(|[,.] )(?:1[5-9]|20)\d\d[a-z]?(?:[).,;:]|$)|\bet al\b)");
  return re;
}

// The bytes a quoted name of capitals may hold.
bool nameByte(std::string_view text, size_t k) {
  const char c = text[k];
  return isUpper(c) || isDigit(c) || c == ' ' || c == '-' || c == '_' || c == '\'';
}

// The words that name a part of a document.
constexpr std::array<std::string_view, 8> kSectionWords = {
    "section", "sections", "subsection", "subsections", "heading", "headings", "chapter", "chapters",
};

bool sectionWord(std::string_view w) {
  const std::string lower = base::unicode::ToLower(w);
  for (std::string_view s : kSectionWords) {
    if (lower == s) return true;
  }
  return false;
}

}  // namespace

bool readsAsInitials(std::string_view text, size_t start, size_t end) {
  if (end > text.size() || start >= end || end - start < 2 || end - start > 3) return false;
  for (size_t k = start; k < end; ++k) {
    if (!isUpper(text[k])) return false;
  }
  // The initials stand alone as a word.
  if (end < text.size() && (isLetter(text[end]) || isDigit(text[end]))) return false;
  // One blank before them, and a comma before that, maybe.
  if (start < 2 || text[start - 1] != ' ') return false;
  size_t k = start - 1;
  const bool comma = text[k - 1] == ',';
  if (comma) --k;
  // The surname: letters (and "'", "’" or "-" inside), a capital first and
  // a lower-case letter somewhere.
  const size_t nameEnd = k;
  bool lower = false;
  while (k > 0) {
    const char c = text[k - 1];
    if (isLetter(c) || c == '-' || c == '\'') {
      lower = lower || isLower(c);
      --k;
      continue;
    }
    break;
  }
  if (k == nameEnd || !isUpper(text[k]) || !lower) return false;
  if (k > 0 && static_cast<unsigned char>(text[k - 1]) >= 0x80) return false;  // a word beyond ASCII
  // What may follow initials in a list of authors.
  std::string_view after = text.substr(end);
  const bool closes = after.empty() || after[0] == ',' || after[0] == '.' || after[0] == ';' ||
                      after[0] == ':' || after[0] == ')' || after.starts_with(" and ") ||
                      after.starts_with(" & ") || after.starts_with(" et al");
  if (!closes) return false;
  return comma || referenceYearPattern().Match(text);
}

bool insideQuotedSectionName(std::string_view text, size_t start, size_t end) {
  if (end > text.size() || start >= end) return false;
  // Back to the opening mark over the name's own characters; a name is
  // short, so a long stretch of capitals (a licence in capitals) is none.
  constexpr size_t kLongest = 60;
  size_t open = start;
  while (open > 0 && start - open <= kLongest && nameByte(text, open - 1)) --open;
  size_t before;  // the byte offset where the opening mark starts
  if (open >= 1 && text[open - 1] == '"') {
    before = open - 1;
  } else if (open >= 3 && text.substr(open - 3, 3) == "\u201C") {
    before = open - 3;
  } else {
    return false;
  }
  size_t close = end;
  while (close < text.size() && close - open <= kLongest && nameByte(text, close)) ++close;
  size_t after;  // the byte offset just past the closing mark
  if (close < text.size() && text[close] == '"') {
    after = close + 1;
  } else if (text.substr(close).starts_with("\u201D")) {
    after = close + 3;
  } else {
    return false;
  }
  // The word right after the closing mark, or right before the opening one.
  size_t a = after;
  while (a < text.size() && text[a] == ' ') ++a;
  size_t b = a;
  while (b < text.size() && isLetter(text[b])) ++b;
  if (a > after && sectionWord(text.substr(a, b - a))) return true;
  size_t z = before;
  while (z > 0 && text[z - 1] == ' ') --z;
  size_t y = z;
  while (y > 0 && isLetter(text[y - 1])) --y;
  return z < before && sectionWord(text.substr(y, z - y));
}

namespace {

// Words an expansion may hold that give no letter to its acronym.
bool smallWord(std::string_view w) {
  static constexpr std::array<std::string_view, 10> kSmall = {"of", "and", "for", "the", "to",
                                                              "a",  "an",  "in",  "on",  "or"};
  const std::string lower = base::unicode::ToLower(w);
  for (std::string_view s : kSmall) {
    if (lower == s) return true;
  }
  return false;
}

// Whether the words read one by one (`next` gives the next word, empty at
// the end) spell out `letters` by their initials; a small word may give
// its letter ("table of contents", TOC) or be passed over between two that
// do ("maximum transmission unit").
template <typename Next>
bool spellsOut(std::string_view letters, Next next) {
  std::vector<std::string_view> words;
  while (words.size() < 2 * letters.size() + 2) {
    const std::string_view w = next();
    if (w.empty()) break;
    words.push_back(w);
  }
  auto from = [&](auto& self, size_t wi, size_t li) -> bool {
    if (li == letters.size()) return true;
    if (wi == words.size()) return false;
    const std::string_view w = words[wi];
    if (static_cast<char>(w[0] | 0x20) == static_cast<char>(letters[li] | 0x20) && self(self, wi + 1, li + 1)) {
      return true;
    }
    return li > 0 && smallWord(w) && self(self, wi + 1, li);
  };
  return from(from, 0, 0);
}

}  // namespace

bool expandedBeside(std::string_view text, size_t start, size_t end) {
  std::string_view letters = text.substr(start, end - start);
  if (letters.size() > 2 && letters.back() == 's') letters.remove_suffix(1);
  if (letters.size() < 2) return false;
  auto mark = [](char c) { return c == ' ' || c == ',' || c == '(' || c == ')' || c == ':' || c == '-'; };
  // After: "OLAP (online analytical processing)", "OLAP, the online ...".
  size_t i = end;
  bool lead = true;
  // After the capitals the expansion stands apart, by a bracket, a comma,
  // a colon or a dash: words that merely follow ("DNS does not support")
  // spell nothing out.
  const bool apart = i < text.size() && text[i] != ' ' && text[i] != '-' &&
                     (mark(text[i]) || text.substr(i).starts_with("\u2014") || text.substr(i).starts_with("\u2013"));
  const bool spacedApart = i + 1 < text.size() && text[i] == ' ' &&
                           (text[i + 1] == '(' || text.substr(i + 1).starts_with("\u2014") ||
                            text.substr(i + 1).starts_with("\u2013"));
  auto after = [&]() -> std::string_view {
    for (;;) {
      while (i < text.size() && (mark(text[i]) || static_cast<unsigned char>(text[i]) >= 0x80)) {
        // Of the marks beyond ASCII only the dashes stand between.
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
          if (!text.substr(i).starts_with("\u2014") && !text.substr(i).starts_with("\u2013")) return {};
          i += 3;
          continue;
        }
        ++i;
      }
      size_t j = i;
      while (j < text.size() && isLetter(text[j])) ++j;
      std::string_view w = text.substr(i, j - i);
      i = j;
      // "OLAP, the online ...", "OLAP, or online ...".
      if (lead && (w == "the" || w == "or")) continue;
      lead = false;
      return w;
    }
  };
  if ((apart || spacedApart) && spellsOut(letters, after)) return true;
  // Before: "online analytical processing OLAP", the words right before
  // read back to front.
  std::string reversed(letters.rbegin(), letters.rend());
  size_t k = start;
  auto before = [&]() -> std::string_view {
    while (k > 0 && mark(text[k - 1])) --k;
    size_t j = k;
    while (j > 0 && isLetter(text[j - 1])) --j;
    std::string_view w = text.substr(j, k - j);
    k = j;
    return w;
  };
  return spellsOut(reversed, before);
}

bool inCapitalTitle(std::string_view text, size_t start, size_t end) {
  // The run of words in capitals that opens the text.
  size_t i = 0;
  size_t runEnd = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && (isUpper(text[j]) || isDigit(text[j]))) ++j;
    if (j - i < 2 || (j < text.size() && text[j] != ' ')) break;
    runEnd = j;
    i = j + 1;
  }
  if (runEnd == 0 || end > runEnd || start >= runEnd) return false;
  // A title: a capitalized word follows the run, or a dash or a colon
  // follows a run of two words or more ("BACK TO BASICS RFC — Internet").
  if (i < text.size() && isUpper(text[i]) && i + 1 < text.size() && isLower(text[i + 1])) return true;
  const bool words = text.substr(0, runEnd).find(' ') != std::string_view::npos;
  const std::string_view rest = text.substr(std::min(runEnd + 1, text.size()));
  return words && runEnd < text.size() &&
         (rest.starts_with("\u2014") || rest.starts_with("\u2013") || rest.starts_with("- ") ||
          text[runEnd] == ':');
}

bool spelledInSentence(std::string_view text, size_t start, size_t end) {
  std::string_view letters = text.substr(start, end - start);
  if (letters.size() > 3 && letters.back() == 's') letters.remove_suffix(1);
  // Two letters, or words of three ("does not support" for DNS), spell
  // out capitals by chance too often to count.
  if (letters.size() < 3) return false;
  auto ends = [&](size_t k) {
    return (text[k] == '.' || text[k] == '!' || text[k] == '?') && (k + 1 == text.size() || text[k + 1] == ' ');
  };
  size_t from = start;
  while (from > 0 && !ends(from - 1)) --from;
  size_t to = end;
  while (to < text.size() && !ends(to)) ++to;
  // The sentence's words, the capitals themselves left out.
  std::vector<std::string_view> words;
  for (size_t i = from; i < to;) {
    if (!isLetter(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < to && isLetter(text[j])) ++j;
    const std::string_view w = text.substr(i, j - i);
    if (i != start) words.push_back(w.size() >= 4 || smallWord(w) ? w : std::string_view("#"));
    i = j;
  }
  for (size_t w = 0; w < words.size(); ++w) {
    size_t at = w;
    auto next = [&]() -> std::string_view { return at < words.size() ? words[at++] : std::string_view(); };
    if (spellsOut(letters, next)) return true;
  }
  return false;
}

bool shoutedOrTitle(std::string_view text, size_t start, size_t end) {
  if (end > text.size() || start >= end) return false;
  for (size_t k = start; k < end; ++k) {
    if (!isUpper(text[k])) return false;
  }
  // A common English word set in capitals for stress: "NEVER", "MUST".
  // Shorter words are as often acronyms ("RAM", "WHO", "CAN"), so only the
  // pronouns and verbs no acronym spells count ("in HER mind", "LET it").
  const std::string lower = base::unicode::ToLower(text.substr(start, end - start));
  if (end - start >= 4) {
    const spelling::WordList& words = spelling::WordList::Builtin();
    if (words.Has(lower) && words.Rarity(lower) == 0) return true;
  } else {
    static const std::unordered_set<std::string_view> stressed = {
        "her", "him", "his", "she", "you", "our", "let", "one", "was", "had", "has", "did",
        "too", "own", "yet", "nor", "any", "its", "may", "now", "how", "why", "me", "he", "we"};
    if (stressed.count(lower)) return true;
  }
  // A run of capitals for stress or a heading set in capitals inside the
  // text ("READ THE MANUAL", "THIS IS NOT A DRILL"): the word stands among
  // two or more words in capitals, one of which is a common English word
  // of four letters or more. A run of acronyms ("NASA and ESA", "the CPU
  // RAM") holds no such word.
  {
    const spelling::WordList& words = spelling::WordList::Builtin();
    auto wordAt = [&](size_t a, size_t b) {
      for (size_t k = a; k < b; ++k) {
        if (!isUpper(text[k])) return false;
      }
      return true;
    };
    size_t from = start, to = end;
    int run = 1;
    bool common = false;
    auto commonWord = [&](size_t a, size_t b) {
      if (b - a < 4) return false;
      const std::string w = base::unicode::ToLower(text.substr(a, b - a));
      return words.Has(w) && words.Rarity(w) == 0;
    };
    // Leftward, word by word over single blanks.
    while (from >= 2 && text[from - 1] == ' ' && isUpper(text[from - 2])) {
      size_t a = from - 1;
      while (a > 0 && isLetter(text[a - 1])) --a;
      if (!wordAt(a, from - 1)) break;
      common = common || commonWord(a, from - 1);
      ++run;
      from = a;
    }
    while (to + 1 < text.size() && text[to] == ' ' && isUpper(text[to + 1])) {
      size_t b = to + 1;
      while (b < text.size() && isLetter(text[b])) ++b;
      if (!wordAt(to + 1, b)) break;
      common = common || commonWord(to + 1, b);
      ++run;
      to = b;
    }
    if (run >= 2 && common) return true;
  }
  // A title set in capitals: three words or more and none in lower case.
  int capitals = 0;
  for (size_t i = 0; i < text.size();) {
    if (!isLetter(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    bool lower = false;
    for (; j < text.size() && isLetter(text[j]); ++j) lower = lower || isLower(text[j]);
    if (lower) return false;
    ++capitals;
    i = j;
  }
  return capitals >= 3;
}

}  // namespace rules

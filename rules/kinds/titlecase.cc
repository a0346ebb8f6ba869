/*
 * Judges whether a text is capitalized like a headline. One splitter feeds both the word count and
 * the casing count, and the casing count ends at the first significant word without a capital, so
 * the two yes-or-no answers only compare its totals. They part on thin evidence: no candidates
 * still passes isHeadlineCase, while readsAsHeadlineCase wants at least two.
 */
#include "rules/internal/titlecase.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/capitalization.h"

namespace rules {

namespace {

namespace uc = base::unicode;
namespace u8 = base::utf8;

// Words a headline leaves in lower case.
const std::unordered_set<std::string_view> kHeadlineMinorWords = {
    "a",  "an", "and", "as", "at",   "but", "by",  "for", "from", "in", "into", "nor",
    "of", "on", "or",  "over", "so", "the", "to",  "up",  "via",  "with", "yet",
};

// Calls fn(word) for each word of `text` split at white space, until fn
// returns false.
template <typename F>
void eachWord(std::string_view text, F&& fn) {
  size_t i = 0;
  size_t start = std::string_view::npos;
  while (i < text.size()) {
    u8::Decoded d = u8::DecodeAt(text, i);
    // Bytes that do not decode belong to a word and never separate two.
    bool white = d.valid && uc::IsSpace(d.rune);
    if (white && start != std::string_view::npos) {
      if (!fn(text.substr(start, i - start))) return;
      start = std::string_view::npos;
    } else if (!white && start == std::string_view::npos) {
      start = i;
    }
    i += static_cast<size_t>(d.size);
  }
  if (start != std::string_view::npos) fn(text.substr(start));
}

}  // namespace

bool isHeadlineMinorWord(std::string_view lower) { return kHeadlineMinorWords.count(lower) != 0; }

bool hasWords(std::string_view text, size_t n) {
  size_t count = 0;
  // Ends the split at word n, so a long text is not read to its end.
  eachWord(text, [&](std::string_view) { return ++count < n; });
  return count >= n;
}

casingCount headlineCasing(std::string_view text, const std::unordered_set<std::string>& proper) {
  casingCount c;
  if (!hasWords(text, 3)) return c;
  bool first = true;
  std::string lower;
  eachWord(text, [&](std::string_view word) {
    if (first) {
      first = false;
      return true;
    }
    std::string_view w = caps::trimChars(word, ".,:;!?\"'()");
    if (w.empty() || !caps::isAlphaWord(w)) return true;
    lower = uc::ToLower(w);
    // The lookup takes one lowered word at a time, so `proper` must hold lower-case keys, and an
    // entry of two words matches nothing here.
    if (proper.count(lower) != 0 || isHeadlineMinorWord(lower)) return true;
    ++c.candidates;
    if (caps::startsWithUpper(w)) {
      ++c.capitalized;
      return true;
    }
    // This word is already a candidate, so capitalized stays one behind and no later word could
    // make the totals equal.
    return false;
  });
  return c;
}

bool isHeadlineCase(std::string_view text, const std::unordered_set<std::string>& proper) {
  casingCount c = headlineCasing(text, proper);
  return c.candidates == 0 || c.capitalized == c.candidates;
}

bool readsAsHeadlineCase(std::string_view text, const std::unordered_set<std::string>& proper) {
  casingCount c = headlineCasing(text, proper);
  return c.candidates >= 2 && c.capitalized == c.candidates;
}

}  // namespace rules

// Capitalization: five checks chosen by the rule file's "mode", one file
// per mode (capitalization.h lists them). Here: the choice, and the word
// tests the modes share.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/capitalization.h"
#include "rules/internal/kinds.h"

namespace rules {

namespace caps {

namespace uc = base::unicode;
namespace u8 = base::utf8;

// The words of `text` split at runs of Unicode white space.
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  size_t start = std::string_view::npos;
  while (i < text.size()) {
    u8::Decoded d = u8::DecodeAt(text, i);
    bool white = d.valid && uc::IsSpace(d.rune);
    if (white && start != std::string_view::npos) {
      out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!white && start == std::string_view::npos) {
      start = i;
    }
    i += static_cast<size_t>(d.size);
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

// `s` without the ASCII characters of `cut` at either end.
std::string_view trimChars(std::string_view s, std::string_view cut) {
  size_t b = s.find_first_not_of(cut);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(cut);
  return s.substr(b, e - b + 1);
}

// `s` with its first code point mapped by `map`.
std::string mapFirst(std::string_view s, char32_t (*map)(char32_t)) {
  if (s.empty()) return {};
  u8::Decoded d = u8::DecodeAt(s, 0);
  if (!d.valid) return std::string(s);
  std::string out;
  u8::Append(out, map(d.rune));
  out.append(s.substr(static_cast<size_t>(d.size)));
  return out;
}

bool startsWithUpper(std::string_view s) {
  if (s.empty()) return false;
  u8::Decoded d = u8::DecodeAt(s, 0);
  return d.valid && uc::IsUpper(d.rune);
}

// True when the word's first letter is upper case; false for a word
// without letters.
bool isCapitalizedWord(std::u32string_view w) {
  for (char32_t r : w) {
    if (uc::IsLetter(r)) return uc::IsUpper(r);
  }
  return false;
}

// True when every code point of the (non-empty) word is a letter.
bool isAlphaWord(std::string_view w) {
  if (w.empty()) return false;
  for (size_t i = 0; i < w.size();) {
    u8::Decoded d = u8::DecodeAt(w, i);
    if (!d.valid || !uc::IsLetter(d.rune)) return false;
    i += static_cast<size_t>(d.size);
  }
  return true;
}

// The vocab entries lower-cased whole: an entry of several words stays one.
std::unordered_set<std::string> properSet(const std::vector<std::string>& vocab) {
  std::unordered_set<std::string> out;
  for (const std::string& v : vocab) out.insert(uc::ToLower(v));
  return out;
}

Diagnostic wholeParagraph(const chapter::Paragraph& p, const std::string& message) {
  Diagnostic d;
  d.Pid = p.Pid;
  d.Span = {0, static_cast<int64_t>(u8::Count(p.Text))};
  d.Message = message;
  return d;
}

}  // namespace caps

base::Result<std::unique_ptr<Rule>> newCapitalization(const ruleFile& f) {
  if (f.Mode == "title" || f.Mode == "sentence") return caps::newHeadingCasing(f);
  if (f.Mode == "vocab") return caps::newVocabCasing(f);
  if (f.Mode == "features") return caps::newFeatureNounCasing(f);
  if (f.Mode == "midprose") return caps::newMidproseCasing(f);
  return base::Errorf(
      "rule %s: capitalization mode must be vocab, sentence, title, midprose, or features", f.ID);
}

}  // namespace rules

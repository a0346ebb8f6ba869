// The capitalization kind, one file per mode (kinds/capitalization_*.cc):
// the word tests the modes share, and one constructor per mode for
// newCapitalization (kinds.h), which picks by the rule file's "mode".
//
//   features  product feature nouns used as common nouns are lower case
//             ("Workflows" -> "workflows"), except inside listed branded
//             names, bold interface labels and runs of capitalized words;
//   vocab     every listed product name has one correct casing;
//   sentence  headings below the chapter title are in sentence case;
//   title     the chapter title (the first H1 of three or more words) is in
//             headline case;
//   midprose  a run of capitalized words in mid-sentence is reported when
//             the chapter writes the same words in lower case elsewhere.
//
// Headline casing itself, which other heading and caption checks share, is
// in titlecase.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/error.h"
#include "chapter/chapter.h"
#include "rules/internal/rulefile.h"
#include "rules/rule.h"

namespace rules::caps {

// The words of `text` split at runs of Unicode white space.
std::vector<std::string_view> splitWords(std::string_view text);

// `s` without the ASCII characters of `cut` at either end.
std::string_view trimChars(std::string_view s, std::string_view cut);

// `s` with its first code point mapped by `map`.
std::string mapFirst(std::string_view s, char32_t (*map)(char32_t));

// True when the first code point of `s` is an upper-case letter.
bool startsWithUpper(std::string_view s);

// True when the word's first letter is upper case; false for a word
// without letters.
bool isCapitalizedWord(std::u32string_view w);

// True when every code point of the (non-empty) word is a letter.
bool isAlphaWord(std::string_view w);

// The vocab entries lower-cased whole: an entry of several words stays one.
std::unordered_set<std::string> properSet(const std::vector<std::string>& vocab);

// A finding over the whole of `p`'s text.
Diagnostic wholeParagraph(const chapter::Paragraph& p, const std::string& message);

// One constructor per mode; each takes a file whose mode is its own.
base::Result<std::unique_ptr<Rule>> newHeadingCasing(const ruleFile& f);  // title, sentence
base::Result<std::unique_ptr<Rule>> newVocabCasing(const ruleFile& f);
base::Result<std::unique_ptr<Rule>> newFeatureNounCasing(const ruleFile& f);
base::Result<std::unique_ptr<Rule>> newMidproseCasing(const ruleFile& f);

}  // namespace rules::caps

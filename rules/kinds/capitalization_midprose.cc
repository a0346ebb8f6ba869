// Capitalization, mode "midprose": a run of capitalized words in
// mid-sentence is reported when the chapter writes the same words in lower
// case elsewhere.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/capitalization.h"
#include "rules/internal/kinds.h"
#include "rules/internal/rule_shapes.h"
#include "rules/internal/shared.h"

namespace rules::caps {

namespace {

namespace uc = base::unicode;
namespace u8 = base::utf8;

// Runs of two or more lower-case words of three letters or more: the
// chapter's lower-case phrases that a mid-prose capitalized run is held
// against.
const base::Regex& lowercasePhrasePattern() {
  static const base::Regex re = base::Regex::MustCompile(R"([a-z][a-z]{2,}(?:\s+[a-z][a-z]{2,})+)");
  return re;
}

// A run of capitalized words after a lower-case letter, comma or
// semicolon: never a sentence start.
constexpr std::string_view kMidproseRun = R"([a-z,;]\s+([A-Z][a-z]{2,}(?:\s+[A-Z][a-z]{2,})+))";

// What the mid-prose check learns about a chapter, kept for the last
// chapter examined (one entry for the whole program). The entry is keyed by
// the chapter's content as these tests read it (tag, editability and text
// of every paragraph), so a chapter built anew is never served an earlier
// chapter's data, even at the same address, and an unchanged chapter
// examined again is not walked again.
struct chapterFacts {
  struct paraKey {
    std::string tag;
    bool editable = false;
    std::string text;
    bool operator==(const paraKey&) const = default;
  };
  bool valid = false;
  std::vector<paraKey> key;
  std::optional<std::unordered_set<std::string>> properNouns;
  std::optional<std::string> phrases;  // lowercasePhrasesOf
  std::unordered_map<std::string, bool> inPhrases;  // memo of phrase lookups
  // Every run of k blank-separated pieces of every lower-case phrase, by k:
  // a phrase of k pieces is in the phrase text exactly when it is one of
  // these, and a set lookup keeps a book-length chapter from rescanning the
  // whole text for each candidate.
  std::unordered_map<size_t, std::unordered_set<std::string>> grams;
};

// The runs of `k` pieces of the lower-case phrases, joined by one blank as
// in the text.
std::unordered_set<std::string> gramsOf(const std::string& phrases, size_t k) {
  std::unordered_set<std::string> out;
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  // The text is " phrase \n" repeated.
  while (pos < phrases.size()) {
    size_t end = phrases.find(" \n", pos + 1);
    if (end == std::string::npos) break;
    std::string_view phrase(phrases.data() + pos + 1, end - pos - 1);
    pieces.clear();
    size_t a = 0;
    for (size_t b = 0; b <= phrase.size(); ++b) {
      if (b == phrase.size() || phrase[b] == ' ') {
        pieces.push_back(phrase.substr(a, b - a));
        a = b + 1;
      }
    }
    for (size_t i = 0; i + k <= pieces.size(); ++i) {
      const char* first = pieces[i].data();
      const char* last = pieces[i + k - 1].data() + pieces[i + k - 1].size();
      out.emplace(first, size_t(last - first));
    }
    pos = end + 2;
  }
  return out;
}

chapterFacts& midproseCache() {
  static chapterFacts facts;
  return facts;
}

bool sameChapter(const std::vector<chapterFacts::paraKey>& key, const chapter::Chapter& ch) {
  if (key.size() != ch.Paragraphs.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    const chapter::Paragraph& p = ch.Paragraphs[i];
    if (key[i].editable != p.Editable || key[i].tag != p.Tag || key[i].text != p.Text) return false;
  }
  return true;
}

// The cache entry for `ch`, replaced when it holds another chapter.
chapterFacts& factsFor(const chapter::Chapter& ch) {
  chapterFacts& c = midproseCache();
  if (c.valid && sameChapter(c.key, ch)) return c;
  c = chapterFacts{};
  c.valid = true;
  c.key.reserve(ch.Paragraphs.size());
  for (const chapter::Paragraph& p : ch.Paragraphs) c.key.push_back({p.Tag, p.Editable, p.Text});
  return c;
}

// " phrase \n" for every lower-case phrase of every editable paragraph with
// text, in order.
std::string lowercasePhrasesOf(const chapter::Chapter& ch) {
  std::string out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!p.Editable || p.Text.empty()) continue;
    for (const base::ByteSpan& m : lowercasePhrasePattern().FindAll(p.Text)) {
      out.push_back(' ');
      out.append(p.Text, m.start, m.size());
      out += " \n";
    }
  }
  return out;
}

// Whether the character at byte `at` is a letter of a word whose first
// letter is a capital.
bool continuesCapitalizedWord(std::string_view text, size_t at) {
  if (at >= text.size() || !std::isalpha(static_cast<unsigned char>(text[at]))) return false;
  size_t start = at;
  // Back over bytes to the blank before the word; a byte of a multi-byte
  // character is never an ASCII blank.
  while (start > 0 && !std::isspace(static_cast<unsigned char>(text[start - 1]))) --start;
  for (size_t i = start; i <= at;) {
    u8::Decoded d = u8::DecodeAt(text, i);
    if (!d.valid) return false;
    if (uc::IsLetter(d.rune)) return uc::IsUpper(d.rune);
    i += d.size;
  }
  return false;
}

// Per call of a midprose rule's Check: the cache entry once it has been
// checked against that call's chapter.
struct midproseRun {
  chapterFacts* facts = nullptr;
};

}  // namespace

base::Result<std::unique_ptr<Rule>> newMidproseCasing(const ruleFile& f) {
  base::Result<base::Regex> run = compile(f.ID, kMidproseRun);
  if (!run.ok()) return run.error();
  std::unordered_set<std::string> proper = properSet(f.Vocab);

  auto state = std::make_shared<midproseRun>();
  auto prepare = [state](const chapter::Chapter&) { state->facts = nullptr; };
  std::string message = f.Message;
  auto check = [state, run = std::move(run).value(), proper = std::move(proper), message](
                   const chapter::Chapter& ch, const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    forEachGroup(p.Text, run, 1, [&](const groupHit& h) {
      const base::ByteSpan& g = h.groups[1];
      if (g.end < p.Text.size()) {
        u8::Decoded next = u8::DecodeAt(p.Text, g.end);
        if (next.valid && uc::IsLetter(next.rune)) return;  // ends mid-word
      }
      // The letter before the run ends a capitalized word ("Debian Package
      // Tracker"): the run is the tail of a longer name, not capitals in
      // the middle of a sentence.
      if (continuesCapitalizedWord(p.Text, h.groups[0].start)) return;
      // The chapter's facts are looked up once per run, on the first
      // candidate, and computed once per chapter.
      if (state->facts == nullptr) state->facts = &factsFor(ch);
      chapterFacts& facts = *state->facts;
      if (!facts.properNouns) facts.properNouns = properNouns(ch);

      std::vector<std::string_view> words = splitWords(h.text);
      std::vector<std::string> lowered;
      lowered.reserve(words.size());
      for (std::string_view w : words) lowered.push_back(uc::ToLower(w));
      auto all = [&](const std::unordered_set<std::string>& set) {
        return std::all_of(lowered.begin(), lowered.end(),
                           [&](const std::string& w) { return set.count(w) != 0; });
      };
      if (all(*facts.properNouns)) return;
      std::string phrase = uc::ToLower(h.text);
      if (proper.count(phrase) != 0 || all(proper)) return;
      if (isCitedTitle(p.Text, h.span)) return;

      auto memo = facts.inPhrases.find(phrase);
      if (memo == facts.inPhrases.end()) {
        if (!facts.phrases) facts.phrases = lowercasePhrasesOf(ch);
        bool found;
        if (phrase.find('\n') != std::string::npos) {
          found = facts.phrases->find(" " + phrase + " ") != std::string::npos;
        } else {
          const size_t k = size_t(std::count(phrase.begin(), phrase.end(), ' ')) + 1;
          auto g = facts.grams.find(k);
          if (g == facts.grams.end()) g = facts.grams.emplace(k, gramsOf(*facts.phrases, k)).first;
          found = g->second.count(phrase) != 0;
        }
        memo = facts.inPhrases.emplace(phrase, found).first;
      }
      if (!memo->second) return;
      Diagnostic d;
      d.Span = h.span;
      d.Message = foundMessage(message, h.text);
      out.push_back(std::move(d));
    }, /*allGroups=*/true);
    return out;
  };
  return std::unique_ptr<Rule>(
      std::make_unique<documentParagraphRule>(meta(f), std::move(check), std::move(prepare)));
}

}  // namespace rules::caps

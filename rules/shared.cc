#include "rules/internal/shared.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/run.h"
#include "chapter/sentence_end.h"
#include "rules/set.h"

namespace rules {

namespace {

const base::Regex& citedTitleLeadPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)(chapter|section|appendix|part|book|article|paper|titled|called|named)\\s+\\d*,?\\s*[\"\u201C']?$");
  return re;
}

const base::Regex& etAlPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"(\bet al\.?,?)");
  return re;
}

const base::Regex& twoAuthorsPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"([A-Z][a-z]+ & [A-Z][a-z]+,)");
  return re;
}

// DecodeAt with the one-byte case in line: most text is ASCII.
inline base::utf8::Decoded decodeAt(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return {c, 1, true};
  return base::utf8::DecodeAt(text, i);
}

inline bool isSpace(char32_t r) {
  if (r < 0x80) return r == ' ' || (r >= '\t' && r <= '\r');
  return base::unicode::IsSpace(r);
}

bool isBulletMark(char32_t r) {
  switch (r) {
    case U'*': case U'+': case U'-': case U'\u00B7': case U'\u2013': case U'\u2014':
    case U'\u2022': case U'\u2023': case U'\u25AA': case U'\u25AB': case U'\u25E6':
      return true;
    default:
      return false;
  }
}

bool setsSentenceFlag(char32_t r) {
  switch (r) {
    case U'\n': case U'!': case U'"': case U'.': case U':': case U'?':
    case U'\u201C': case U'\u2018': case U'(': case U'[':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Whether the period at byte `at` may end a sentence: the text's end,
// white space or a closing mark or bracket follows it, and the token it
// closes is no abbreviation that keeps the sentence going.
bool periodEndsSentence(std::string_view text, size_t at) {
  size_t after = at + 1;  // the first byte past the closing marks
  while (after < text.size()) {
    const base::utf8::Decoded d = decodeAt(text, after);
    if (!chapter::IsClosingMark(d.rune)) break;
    after += static_cast<size_t>(d.size);
  }
  if (after == at + 1 && after < text.size() && !isSpace(decodeAt(text, after).rune)) return false;
  // The token the period closes starts after the white space before it.
  size_t from = at;
  while (from > 0) {
    size_t lead = from - 1;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    if (isSpace(decodeAt(text, lead).rune)) break;
    from = lead;
  }
  size_t next = after;
  while (next < text.size() && isSpace(decodeAt(text, next).rune)) next += static_cast<size_t>(decodeAt(text, next).size);
  return chapter::FullStopEndsSentence(text.substr(from, at + 1 - from), chapter::OpensSentence(text.substr(next)));
}

const base::Regex& properWordPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"(\p{L}[\p{L}\p{Nd}]{2,})");
  return re;
}

std::vector<base::ByteSpan> properWords(std::string_view text) {
  enum cls : unsigned char { kOther, kLetter, kDigit };
  static const base::Regex letter = base::Regex::MustCompile(R"(^\p{L}$)");
  static const base::Regex digit = base::Regex::MustCompile(R"(^\p{Nd}$)");
  std::unordered_map<char32_t, cls> seen;  // code points beyond ASCII
  // The class of the code point at `i` and its size in bytes; an ill-formed
  // byte is one byte of no class, as the engine never matches it.
  auto classAt = [&](size_t i, size_t& size) -> cls {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      size = 1;
      if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return kLetter;
      return c >= '0' && c <= '9' ? kDigit : kOther;
    }
    base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    if (!d.valid || d.size <= 1) {
      size = 1;
      return kOther;
    }
    size = static_cast<size_t>(d.size);
    auto [it, fresh] = seen.try_emplace(d.rune, kOther);
    if (fresh) {
      std::string_view one = text.substr(i, size);
      it->second = letter.Match(one) ? kLetter : (digit.Match(one) ? kDigit : kOther);
    }
    return it->second;
  };
  std::vector<base::ByteSpan> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t size = 0;
    cls c = classAt(i, size);
    if (c == kOther) {
      i += size;
      continue;
    }
    // A run of letters and digits: the match, if any, starts at its first
    // letter and, being greedy, ends where the run ends.
    size_t start = std::string_view::npos;
    int64_t runes = 0;
    while (c != kOther) {
      if (start == std::string_view::npos && c == kLetter) start = i;
      if (start != std::string_view::npos) ++runes;
      i += size;
      if (i >= text.size()) break;
      c = classAt(i, size);
    }
    if (start != std::string_view::npos && runes >= 3) out.push_back({start, i});
  }
  return out;
}

offsetSet sentenceStarts(std::string_view text) {
  offsetSet out(text.size());
  bool flag = true;
  for (size_t i = 0; i < text.size();) {
    base::utf8::Decoded d = decodeAt(text, i);
    char32_t r = d.rune;
    size_t at = i;
    i += static_cast<size_t>(d.size);
    if (at == 0 && isBulletMark(r)) continue;
    // A period inside a word or a number ("example.org", "2.0",
    // "libfoo1.2-dev") or the last of "e.g." and "i.e." ends no sentence.
    if (r == U'.' && !periodEndsSentence(text, at)) continue;
    if (setsSentenceFlag(r)) {
      flag = true;
      continue;
    }
    if (isSpace(r) || r == U'\'' || r == U'\u2019') continue;
    if (flag) out.insert(static_cast<int64_t>(at));
    flag = false;
  }
  return out;
}

offsetSet quotedOffsets(std::string_view text) {
  offsetSet out(text.size());
  bool open = false;
  size_t at = 0;
  char32_t close = 0;
  for (size_t i = 0; i < text.size();) {
    base::utf8::Decoded d = decodeAt(text, i);
    char32_t r = d.rune;
    if (!open) {
      if (r == U'\u201C' || r == U'"') {
        open = true;
        at = i;
        close = r == U'"' ? U'"' : U'\u201D';
      }
    } else if (r == close) {
      for (size_t b = at; b < i; ++b) out.insert(static_cast<int64_t>(b));
      open = false;
    }
    i += static_cast<size_t>(d.size);
  }
  return out;
}

namespace {

bool opensQuoteAfter(char32_t prev) {
  return base::unicode::IsSpace(prev) || prev == U'(' || prev == U'[' || prev == U'\u2014' ||
         prev == U'\u2013' || prev == U'\u201C' || prev == U'"';
}

bool closesQuoteBefore(char32_t next) {
  return !base::unicode::IsLetter(next) && !base::unicode::IsDigit(next);
}

}  // namespace

std::vector<bool> quotedSpeech(std::u32string_view runes) {
  const size_t n = runes.size();
  std::vector<bool> out(n, false);
  auto mark = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < n; ++i) out[i] = true;
  };
  size_t at = 0;
  char32_t close = 0;  // 0: nothing open
  bool straightSingle = false;
  for (size_t i = 0; i < n; ++i) {
    const char32_t r = runes[i];
    const char32_t prev = i == 0 ? U' ' : runes[i - 1];
    const char32_t next = i + 1 < n ? runes[i + 1] : U' ';
    if (close == 0) {
      if (r == U'\u201C' || r == U'"') {
        at = i;
        close = r == U'"' ? U'"' : U'\u201D';
      } else if ((r == U'\u2018' || r == U'\'') && opensQuoteAfter(prev) && base::unicode::IsLetter(next)) {
        at = i;
        close = U'\u2019';
        straightSingle = r == U'\'';
      }
      continue;
    }
    const bool single = close == U'\u2019';
    const bool closes = single ? ((r == U'\u2019' || (straightSingle && r == U'\'')) && !base::unicode::IsSpace(prev) &&
                                  closesQuoteBefore(next))
                               : r == close;
    if (closes) {
      mark(at, i + 1);
      close = 0;
    }
  }
  // A curly opening mark left open: the speech goes on past this paragraph.
  if (close == U'\u201D' || (close == U'\u2019' && !straightSingle)) mark(at, n);
  return out;
}

bool spanIsQuoted(const std::vector<bool>& quoted, std::u32string_view runes, const chapter::Span& s) {
  if (s.Start < 0 || s.End > static_cast<int64_t>(runes.size()) || s.Start >= s.End) return false;
  bool any = false;
  for (int64_t i = s.Start; i < s.End; ++i) {
    const char32_t r = runes[static_cast<size_t>(i)];
    if (!base::unicode::IsLetter(r) && !base::unicode::IsDigit(r)) continue;
    if (!quoted[static_cast<size_t>(i)]) return false;
    any = true;
  }
  return any;
}

bool releaseTitle(std::string_view text) {
  text = base::unicode::TrimSpace(text);
  if (text.empty()) return false;
  const char last = text.back();
  if (last == '.' || last == '!' || last == '?' || last == ':' || last == ';' || last == ',') return false;
  // A caption's number is no release: "Table 4.1. 3 files for the module".
  for (std::string_view label : {"Table ", "Figure ", "Fig. ", "Listing ", "Example "}) {
    if (text.starts_with(label)) return false;
  }
  size_t words = 0;
  bool inWord = false, version = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool space = c == ' ' || c == '\t';
    if (!space && !inWord) ++words;
    // A title is short: past its tenth word the text is prose whatever
    // follows, and a paragraph of thousands of words is asked once per
    // finding.
    if (words > 10) return false;
    inWord = !space;
    // A version after the first word: a leading "2.2.1." numbers a section.
    if (c == '.' && words > 1 && i + 1 < text.size() && text[i - 1] >= '0' && text[i - 1] <= '9' &&
        text[i + 1] >= '0' && text[i + 1] <= '9') {
      version = true;
    }
  }
  return version && words <= 10;
}

bool quotationStyle(std::string_view style) {
  std::string lower;
  for (char c : style) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  for (std::string_view w : {"quote", "epigraph", "extract"}) {
    if (lower.find(w) != std::string::npos) return true;
  }
  return false;
}

namespace {

// The words before a mentioned word that say it is mentioned.
bool mentionCue(std::string_view w) {
  static const std::unordered_set<std::string_view> cues = {
      "spell",  "spells",  "spelled", "spelt", "spelling", "spellings", "respell", "called",
      "named",  "termed",  "meaning", "means", "word",     "words",     "term",    "terms",
      "dubbed", "written"};
  return cues.count(w) > 0;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool mentionedWord(std::string_view text, size_t start, size_t end) {
  if (start > end || end > text.size()) return false;
  const std::string_view before = text.substr(0, start);
  const std::string_view after = text.substr(end);
  auto endsWithAny = [](std::string_view s, std::initializer_list<std::string_view> marks) {
    for (std::string_view m : marks) {
      if (s.ends_with(m)) return true;
    }
    return false;
  };
  auto startsWithAny = [](std::string_view s, std::initializer_list<std::string_view> marks) {
    for (std::string_view m : marks) {
      if (s.starts_with(m)) return true;
    }
    return false;
  };
  if (endsWithAny(before, {"'", "\u2018"}) && startsWithAny(after, {"'", "\u2019"})) return true;
  // The four words before it, back to its sentence's start.
  size_t words = 0;
  size_t i = before.size();
  while (words < 4 && i > 0) {
    while (i > 0 && !std::isalpha(static_cast<unsigned char>(before[i - 1]))) {
      const char c = before[i - 1];
      if (c == '.' || c == '!' || c == '?' || c == ';' || c == ':') return false;
      --i;
    }
    const size_t wordEnd = i;
    while (i > 0 && std::isalpha(static_cast<unsigned char>(before[i - 1]))) --i;
    if (i == wordEnd) break;
    std::string w;
    for (size_t k = i; k < wordEnd; ++k) w.push_back(lowerAscii(before[k]));
    if (mentionCue(w)) return true;
    ++words;
  }
  std::string next;
  for (size_t k = 0; k < after.size() && k < 16; ++k) next.push_back(lowerAscii(after[k]));
  return next.starts_with(" stands for") || next.starts_with(" means ") || next.starts_with(", meaning");
}

bool hasInnerUpper(std::u32string_view runes) {
  for (size_t i = 1; i < runes.size(); ++i) {
    if (base::unicode::IsUpper(runes[i])) return true;
  }
  return false;
}

bool isCitedTitle(std::string_view text, const chapter::Span& s) {
  if (s.Start < 0 || s.End < 0) return false;
  // Byte offsets of code points Start and End, with the text's length in
  // code points checked on the way.
  size_t start_byte = std::string_view::npos, end_byte = std::string_view::npos;
  int64_t rune = 0;
  size_t i = 0;
  for (;; ++rune) {
    if (rune == s.Start) start_byte = i;
    if (rune == s.End) end_byte = i;
    if (i >= text.size()) break;
    i += static_cast<size_t>(base::utf8::DecodeAt(text, i).size);
  }
  if (start_byte == std::string_view::npos || end_byte == std::string_view::npos) return false;
  std::string_view before = text.substr(0, start_byte);
  if (citedTitleLeadPattern().Match(before)) return true;
  if (text.find("://") != std::string_view::npos) return true;
  if (etAlPattern().Match(before) || twoAuthorsPattern().Match(before)) return true;
  if (before.find("Journal of") != std::string_view::npos) return true;

  int64_t opening = 0, closing = 0, straight = 0;
  for (size_t k = 0; k < before.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(before, k);
    if (d.rune == U'\u201C') ++opening;
    if (d.rune == U'\u201D') ++closing;
    if (d.rune == U'"') ++straight;
    k += static_cast<size_t>(d.size);
  }
  if (opening > closing || straight % 2 == 1) return true;

  // The last code point of `before` that is not white space.
  size_t k = 0;
  char32_t last = 0;
  while (k < before.size()) {
    base::utf8::Decoded d = base::utf8::DecodeAt(before, k);
    if (!base::unicode::IsSpace(d.rune)) last = d.rune;
    k += static_cast<size_t>(d.size);
  }
  if (last == U'\u2018') return true;

  std::string_view after = text.substr(end_byte);
  for (size_t a = 0; a < after.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(after, a);
    if (base::unicode::IsSpace(d.rune)) {
      a += static_cast<size_t>(d.size);
      continue;
    }
    return d.rune == U'"' || d.rune == U'\u201D';
  }
  return false;
}

std::unordered_set<std::string> properNouns(const chapter::Chapter& ch) {
  struct uses {
    int64_t capitalized = 0;
    int64_t lower = 0;
  };
  std::unordered_map<std::string, uses> counts;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!p.Editable || p.Text.empty() || chapter::IsHeading(p.Tag)) continue;
    offsetSet starts = sentenceStarts(p.Text);
    offsetSet quoted = quotedOffsets(p.Text);
    for (const base::ByteSpan& m : properWords(p.Text)) {
      int64_t at = static_cast<int64_t>(m.start);
      if (starts.count(at) || quoted.count(at)) continue;
      std::string_view word = std::string_view(p.Text).substr(m.start, m.size());
      std::u32string runes = base::utf8::Decode(word);
      if (runes.empty()) continue;
      if (base::unicode::IsUpper(runes[0]) && !hasInnerUpper(runes)) {
        ++counts[base::unicode::ToLower(word)].capitalized;
      } else if (base::unicode::IsLower(runes[0])) {
        ++counts[base::unicode::ToLower(word)].lower;
      }
    }
  }
  std::unordered_set<std::string> out;
  for (const auto& [word, n] : counts) {
    if (n.capitalized >= 2 && n.lower < n.capitalized) out.insert(word);
  }
  return out;
}

namespace {

// Words that mark a language by themselves. The foreign list leaves out
// every word English prose writes too ("in", "die" aside, which English
// uses rarely), and those technical English has ("en" dash, "et al.",
// "du", "per", "y" as a variable).
const std::unordered_set<std::string_view>& englishWords() {
  static const std::unordered_set<std::string_view> words{
      "the",  "a",    "an",   "and",   "of",   "to",   "in",    "is",   "it",    "that", "for",
      "on",   "with", "as",   "are",   "be",   "this", "by",    "or",   "not",   "we",   "you",
      "from", "at",   "was",  "can",   "which", "will", "if",   "but",  "have",  "has",  "its",
      "they", "their", "these", "there", "when", "your", "our", "then", "than", "also", "into",
      "how",  "what", "all",  "one",   "more", "each", "so",    "do",   "does",  "were", "been",
      "would", "should", "could", "must", "may", "it's", "he",  "she",  "his",   "her",  "them"};
  return words;
}

const std::unordered_set<std::string_view>& foreignWords() {
  static const std::unordered_set<std::string_view> words{
      // German
      "der", "die", "das", "und", "ist", "nicht", "ein", "eine", "einen", "einem", "einer", "eines",
      "mit", "dem", "zu", "von", "sich", "auf", "f\u00fcr", "ich", "sie", "wir", "auch", "wird",
      "werden", "oder", "aber", "wie", "bei", "nach", "aus", "im", "des", "sind", "kann", "noch",
      "nur", "dass", "da\u00df", "wenn", "zum", "zur", "durch", "wurde", "es",
      // French
      "le", "les", "est", "une", "que", "qui", "dans", "pour", "pas", "sur", "avec", "il", "elle",
      "sont", "au", "aux", "nous", "vous", "par", "mais", "ou", "cette", "\u00e9t\u00e9",
      "\u00eatre",
      // Spanish
      "el", "los", "las", "una", "del", "por", "para", "se", "su", "como", "m\u00e1s", "pero",
      "est\u00e1",
      // Italian
      "di", "che", "della", "non", "sono", "gli", "nel", "alla",
      // Dutch
      "de", "het", "een", "niet", "dat", "zijn", "met", "voor", "wordt", "ook", "naar",
      // Portuguese
      "os", "n\u00e3o", "uma", "dos", "das", "com", "\u00e9", "s\u00e3o"};
  return words;
}

}  // namespace

namespace {

// English function words that other languages of the list write too ("an"
// and "so" in German, "in" in German and Dutch, "a" in Spanish, "is" and
// "we" in Dutch, "on" and "or" in French): they show no English by
// themselves.
const std::unordered_set<std::string_view>& sharedWords() {
  static const std::unordered_set<std::string_view> words{"a",  "an", "in", "so", "was", "will", "also", "is",
                                                           "do", "on", "or", "as", "we",  "of"};
  return words;
}

struct wordCounts {
  int english = 0;  // words of the English list
  int plain = 0;    // of them, words no other language of the list shares
  int foreign = 0;  // words of the other languages' list
};

// The function words of `text`. A word counts written in lower case or
// with only its first letter capitalized.
wordCounts countWords(std::string_view text) {
  // The three lists as one table, so that a word costs one look-up.
  enum : uint8_t { kEnglish = 1, kShared = 2, kForeign = 4 };
  static const std::unordered_map<std::string_view, uint8_t> lists = [] {
    std::unordered_map<std::string_view, uint8_t> m;
    for (std::string_view w : englishWords()) m[w] |= kEnglish;
    for (std::string_view w : sharedWords()) m[w] |= kShared;
    for (std::string_view w : foreignWords()) m[w] |= kForeign;
    return m;
  }();
  static const size_t longest = [] {
    size_t m = 0;
    for (std::string_view w : englishWords()) m = std::max(m, w.size());
    for (std::string_view w : foreignWords()) m = std::max(m, w.size());
    return m;
  }();
  wordCounts n;
  size_t start = 0;
  bool inWord = false, innerUpper = false;
  auto count = [&](size_t end) {
    if (!inWord) return;
    inWord = false;
    // Only the first letter may be a capital: "Die" and "die", not "DIE".
    if (innerUpper) return;
    const std::string_view raw = text.substr(start, end - start);
    // Most words are ASCII: lowered in place, and one longer than every
    // listed word is none of them. Any other word takes full lowering,
    // which can shorten it.
    char buf[32];
    std::string lowered;
    std::string_view word;
    bool inPlace = raw.size() <= sizeof buf;
    for (char c : raw) inPlace = inPlace && static_cast<unsigned char>(c) < 0x80;
    if (inPlace) {
      if (raw.size() > longest) return;
      for (size_t k = 0; k < raw.size(); ++k) {
        const char c = raw[k];
        buf[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      }
      word = std::string_view(buf, raw.size());
    } else {
      lowered = base::unicode::ToLower(raw);
      word = lowered;
    }
    const auto it = lists.find(word);
    if (it == lists.end()) return;
    if (it->second & kEnglish) {
      ++n.english;
      if (!(it->second & kShared)) ++n.plain;
    } else if (it->second & kForeign) {
      ++n.foreign;
    }
  };
  for (size_t i = 0; i < text.size();) {
    // ASCII, most of any text, is told apart without decoding.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t rune = c;
    bool letter = false, upper = false;
    size_t size = 1;
    if (c < 0x80) {
      upper = c >= 'A' && c <= 'Z';
      letter = upper || (c >= 'a' && c <= 'z');
    } else {
      const base::utf8::Decoded d = decodeAt(text, i);
      rune = d.rune;
      letter = base::unicode::IsLetter(rune);
      upper = letter && base::unicode::IsUpper(rune);
      size = d.size > 0 ? static_cast<size_t>(d.size) : 1;
    }
    // An apostrophe inside a word keeps "it's" whole.
    if (letter || (inWord && (rune == U'\'' || rune == U'\u2019'))) {
      if (!inWord) {
        inWord = true;
        innerUpper = false;
        start = i;
      } else if (upper) {
        innerUpper = true;
      }
    } else {
      count(i);
    }
    i += size;
  }
  count(text.size());
  return n;
}

}  // namespace

bool notEnglish(std::string_view text) {
  const wordCounts n = countWords(text);
  return n.foreign >= 2 && n.foreign > n.english;
}

bool notEnglish(std::string_view text, bool foreignChapter) {
  if (notEnglish(text)) return true;
  return foreignChapter && countWords(text).plain == 0;
}

bool notEnglishChapter(const chapter::Chapter& ch) {
  int64_t english = 0, other = 0;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!p.Editable || p.Text.empty()) continue;
    const wordCounts n = countWords(p.Text);
    if (n.foreign >= 2 && n.foreign > n.english) {
      ++other;
    } else if (n.plain >= 2 && n.english > n.foreign) {
      ++english;
    }
  }
  return other > english;
}

}  // namespace rules

namespace rules {

namespace {

// One double quotation of a paragraph: byte offsets of its opening and
// closing marks, and the code-point indexes of both.
struct quotation {
  size_t open = 0, close = 0;  // bytes
  int64_t openRune = 0, closeRune = 0;
};

std::vector<quotation> quotationsOf(std::string_view text) {
  std::vector<quotation> out;
  bool open = false;
  char32_t want = 0;
  quotation q;
  int64_t rune = 0;
  for (size_t i = 0; i < text.size(); ++rune) {
    const base::utf8::Decoded d = decodeAt(text, i);
    if (!open && (d.rune == U'\u201C' || d.rune == U'"')) {
      open = true;
      q.open = i;
      q.openRune = rune;
      want = d.rune == U'"' ? U'"' : U'\u201D';
    } else if (open && d.rune == want) {
      q.close = i;
      q.closeRune = rune;
      out.push_back(q);
      open = false;
    }
    i += d.size > 0 ? static_cast<size_t>(d.size) : 1;
  }
  return out;
}

size_t markSize(std::string_view text, size_t at) {
  return static_cast<size_t>(decodeAt(text, at).size);
}

// What joins two quotations of one list: a comma (or the mark a fix would
// move), blanks, and "or", "and" or "nor": ("a", "b", or "c"), ("a" or "b").
bool joinsList(std::string_view between) {
  size_t i = 0;
  if (i < between.size() && (between[i] == ',' || between[i] == '.')) ++i;
  while (i < between.size() && between[i] == ' ') ++i;
  for (std::string_view w : {"or ", "and ", "nor "}) {
    if (between.substr(i).starts_with(w)) {
      i += w.size();
      break;
    }
  }
  while (i < between.size() && between[i] == ' ') ++i;
  return i == between.size();
}

// Words after which a quotation is a value, a setting, a command or a
// program's words rather than prose ("can be", "set to", "one of", "such
// as", "like", "prints", "the message"). The last one or two words before the
// quotation are read. The rule file of the quotation punctuation names
// the same words for a single quotation.
const std::unordered_set<std::string_view>& valueWords() {
  static const std::unordered_set<std::string_view> words{
      "be",       "is",        "are",      "was",      "were",     "been",     "being",    "equals",
      "to",       "set",       "sets",     "named",    "reads",    "read",     "says",     "shows",
      "showed",   "displays",  "displayed", "prints",  "printed",  "outputs",  "returns",  "returned",
      "logs",     "logged",    "reports",  "reported", "answers",  "answered", "replies",  "replied",
      "responds", "responded", "emits",    "emitted",  "contains", "type",     "types",    "typed",
      "enter",    "enters",    "entered",  "run",      "runs",     "pass",     "passes",   "passed",
      "use",      "uses",      "specify",  "specifies", "give",    "gives",    "message",  "error",
      "warning",  "string",    "value",    "values",   "output",   "prompt",   "setting",  "status",
      "response", "result",    "keyword",  "text",     "like"};
  return words;
}

bool introducedAsValue(std::string_view before) {
  std::vector<std::string> words;
  size_t e = before.size();
  while (words.size() < 2) {
    while (e > 0 && before[e - 1] == ' ') --e;
    size_t s = e;
    while (s > 0 && ((before[s - 1] | 0x20) >= 'a' && (before[s - 1] | 0x20) <= 'z')) --s;
    if (s == e) break;
    words.push_back(base::unicode::ToLower(before.substr(s, e - s)));
    e = s;
  }
  if (words.empty()) return false;
  if (valueWords().count(words[0])) return true;
  if (words.size() < 2) return false;
  return (words[0] == "of" && (words[1] == "one" || words[1] == "any" || words[1] == "either")) ||
         (words[0] == "as" && words[1] == "such");
}

// Whether the words of a quotation are code-shaped: a mark of code or a
// path inside, a leading dash or dot (a flag, a suffix), a dot or colon
// inside a word (a file name, a key), letters mixed with digits, or an
// inner capital after a lower-case letter (a call).
bool codeShaped(std::string_view w) {
  if (w.size() <= 1) return !w.empty();
  if (w[0] == '-' || w[0] == '.') return true;
  bool letter = false, digit = false;
  for (size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    if (std::string_view("/\\_=<>{}[]()@#$%^*|~`;+&").find(c) != std::string_view::npos) return true;
    if ((c == '.' || c == ':') && i + 1 < w.size() && w[i + 1] != ' ') return true;
    if (c >= '0' && c <= '9') digit = true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') letter = true;
    if (i > 0 && c >= 'A' && c <= 'Z' && w[i - 1] >= 'a' && w[i - 1] <= 'z') return true;
  }
  return letter && digit;
}

// What the chapter of the run under way sets as code: whether it holds any
// (a code paragraph, or a token shaped as code in another paragraph), and
// the texts of its code paragraphs and of the protected runs of its other
// paragraphs (code-formatted text, links, tokens shaped as code), leaving
// out those that read as a title (a capital and a blank: the text of a
// link to a section). Built once per run, when first asked; empty outside
// a run.
struct chapterCode {
  bool any = false;
  std::unordered_set<std::string> texts;
};

const chapterCode& codeOfChapter() {
  thread_local uint64_t run = 0;
  thread_local const chapter::Chapter* of = nullptr;
  thread_local chapterCode code;
  const uint64_t now = CurrentRun();
  const chapter::Chapter* ch = currentChapter();
  if (now == run && ch == of) return code;
  run = now;
  of = ch;
  code = chapterCode{};
  if (!ch) return code;
  for (const chapter::Paragraph& p : ch->Paragraphs) {
    if (p.Text.empty()) continue;
    if (p.Tag == "CODE") {
      code.any = true;
      code.texts.emplace(base::unicode::TrimSpace(p.Text));
      continue;
    }
    if (!p.CodeShaped.empty()) code.any = true;
    if (p.Protected.empty()) continue;
    // Code-point offsets to bytes, walked once for the paragraph.
    std::vector<size_t> at;
    for (size_t i = 0; i < p.Text.size();) {
      at.push_back(i);
      i += static_cast<size_t>(decodeAt(p.Text, i).size);
    }
    at.push_back(p.Text.size());
    const int64_t n = static_cast<int64_t>(at.size()) - 1;
    for (const chapter::Span& s : p.Protected) {
      if (s.Start < 0 || s.End > n || s.Start >= s.End) continue;
      std::string_view t = base::unicode::TrimSpace(
          std::string_view(p.Text).substr(at[size_t(s.Start)], at[size_t(s.End)] - at[size_t(s.Start)]));
      if (t.empty() || (t[0] >= 'A' && t[0] <= 'Z' && t.find(' ') != std::string_view::npos)) continue;
      code.texts.emplace(t);
    }
  }
  return code;
}

// The byte offsets at which the sentences of `text` after the first begin:
// after a ".", "!" or "?" (and any closing marks or brackets after it), a
// blank and a capital, a digit or an opening quotation mark. A "!" inside
// a quotation that the sentence goes on after ("“Stop!” and left") ends
// nothing.
std::vector<size_t> laterSentenceStarts(std::string_view text) {
  std::vector<size_t> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '.' && text[i] != '!' && text[i] != '?') continue;
    size_t j = i + 1;
    for (;;) {
      if (j < text.size() && (text[j] == '"' || text[j] == ')' || text[j] == '\'')) {
        ++j;
      } else if (text.substr(j).starts_with("\u201D") || text.substr(j).starts_with("\u2019")) {
        j += 3;
      } else {
        break;
      }
    }
    if (j >= text.size() || text[j] != ' ') continue;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j >= text.size()) continue;
    const char c = text[j];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '"' || c == '(' ||
        text.substr(j).starts_with("\u201C")) {
      out.push_back(j);
    }
  }
  return out;
}

}  // namespace

void judgeQuotations(const chapter::Paragraph& p, std::vector<Diagnostic>& found) {
  if (found.empty()) return;
  const std::string_view text = p.Text;
  const std::vector<quotation> qs = quotationsOf(text);
  if (qs.empty()) return;
  const size_t none = static_cast<size_t>(-1);
  auto markAfter = [&](const quotation& q) {
    const size_t after = q.close + markSize(text, q.close);
    return after < text.size() && (text[after] == '.' || text[after] == ',') ? after : none;
  };
  // A finding moves the mark after a quotation when its span holds the
  // closing mark, a full stop or comma follows that mark, and its change
  // takes the pair of marks apart (into the quotation, or the mark gone).
  auto moves = [&](const Diagnostic& d, const quotation& q) {
    const size_t after = markAfter(q);
    if (after == none || !(d.Span.Start <= q.closeRune && q.closeRune < d.Span.End)) return false;
    const std::optional<Fix>& f = d.Fix ? d.Fix : d.Suggest;
    if (!f) return false;
    const std::string pair(text.substr(q.close, after + 1 - q.close));
    return f->Find.find(pair) != std::string::npos && f->Replace.find(pair) == std::string::npos;
  };
  // Text the extraction protects or reads as code is a literal: a mark is
  // never moved into it.
  auto literal = [&](const quotation& q) {
    const chapter::Span s{q.openRune, q.closeRune + 1};
    auto overlaps = [&](const std::vector<chapter::Span>& spans) {
      for (const chapter::Span& t : spans) {
        if (t.Start < s.End && s.Start < t.End) return true;
      }
      return false;
    };
    return overlaps(p.Protected) || overlaps(p.CodeShaped);
  };
  const chapterCode& code = codeOfChapter();
  const std::vector<size_t> starts = laterSentenceStarts(text);
  auto sentenceOf = [&](size_t at) {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin());
  };

  // The findings whose span holds each quotation's closing mark, in their
  // order: found once per finding, so a paragraph of thousands of
  // quotations and findings is not a pass over every finding per
  // quotation.
  std::vector<int64_t> closes;
  closes.reserve(qs.size());
  for (const quotation& q : qs) closes.push_back(q.closeRune);
  std::sort(closes.begin(), closes.end());
  closes.erase(std::unique(closes.begin(), closes.end()), closes.end());
  std::vector<std::vector<size_t>> holding(closes.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const chapter::Span& s = found[i].Span;
    for (auto it = std::lower_bound(closes.begin(), closes.end(), s.Start); it != closes.end() && *it < s.End; ++it) {
      holding[static_cast<size_t>(it - closes.begin())].push_back(i);
    }
  }
  auto holdingClose = [&](const quotation& q) -> const std::vector<size_t>& {
    return holding[static_cast<size_t>(std::lower_bound(closes.begin(), closes.end(), q.closeRune) - closes.begin())];
  };

  std::vector<bool> drop(found.size(), false);
  // Per sentence, whether every list in it that has a mark to move is
  // proven, and the findings judged there.
  std::unordered_map<size_t, bool> sentenceProven;
  std::vector<std::pair<size_t, Diagnostic*>> judged;
  for (size_t first = 0; first < qs.size();) {
    size_t last = first;
    while (last + 1 < qs.size()) {
      const size_t from = qs[last].close + markSize(text, qs[last].close);
      if (from > qs[last + 1].open || !joinsList(text.substr(from, qs[last + 1].open - from))) break;
      ++last;
    }
    // A chapter that holds code quotes literals with their marks outside,
    // and word shape cannot tell a quoted value from a quoted phrase: there
    // every change is a person's.
    bool proven = !code.any && !introducedAsValue(text.substr(0, qs[first].open));
    bool marks = false;
    const size_t sentence = sentenceOf(qs[first].open);
    for (size_t k = first; k <= last; ++k) {
      const quotation& q = qs[k];
      const size_t in = q.open + markSize(text, q.open);
      const std::string_view words = base::unicode::TrimSpace(text.substr(in, q.close - in));
      // A comma after a "?" or "!" that ends a member of a list separates
      // the series ("“done!”, “ok”, or …"): it stays.
      const bool exclaims = !words.empty() && (words.back() == '!' || words.back() == '?');
      const size_t after = markAfter(q);
      const bool separates = exclaims && k < last && after != none && text[after] == ',';
      // Of the findings on one mark the run keeps the longest, the first
      // on a tie: that one's fix or suggestion is the quotation's.
      const Diagnostic* kept = nullptr;
      for (size_t i : holdingClose(q)) {
        Diagnostic& d = found[i];
        if (!moves(d, q)) continue;
        if (separates) {
          drop[i] = true;
          continue;
        }
        judged.push_back({sentence, &d});
        if (!kept || d.Span.Len() > kept->Span.Len()) kept = &d;
      }
      proven = proven && (!kept || kept->Fix.has_value());
      const bool marked = after != none;
      marks = marks || marked;
      // A member with a mark after it that no fix moves leaves the list
      // divided: none is fixed.
      if (marked && !kept) proven = false;
      if (proven && (literal(q) || codeShaped(words) || code.texts.count(std::string(words)))) proven = false;
    }
    if (marks) {
      auto [at, added] = sentenceProven.try_emplace(sentence, proven);
      if (!added) at->second = at->second && proven;
    }
    first = last + 1;
  }
  // The quotations of one sentence are judged together: their fixes stand
  // only when every one of them is proven.
  for (const auto& [sentence, d] : judged) {
    auto at = sentenceProven.find(sentence);
    if ((at != sentenceProven.end() && at->second) || !d->Fix) continue;
    d->Suggest = std::move(d->Fix);
    d->Fix.reset();
  }
  size_t w = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    if (drop[i]) continue;
    if (w != i) found[w] = std::move(found[i]);
    ++w;
  }
  found.resize(w);
}

}  // namespace rules

#include "base/jsonparse.h"
#include "voice/voice.h"

#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "styles/styles.h"
#include "voice/internal/count.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The numbers must come out the same on every build.
#ifdef __FAST_MATH__
#error "voice metrics need IEEE arithmetic: build without -ffast-math"
#endif

namespace voice {
namespace {

// The five word patterns and the sentence end are matched by hand, all in
// one pass over the text, because running the regex engine over a whole
// book, once per match, cost a third of an apply run. They keep the
// semantics of these patterns exactly:
//   contraction  (?i)\b\w+['’](?:t|s|re|ve|ll|d|m)\b
//   we           (?i)\b(we|us|our|ours|ourselves)\b
//   you          (?i)\b(you|your|yours|yourself)\b
//   hedge        (?i)\b(perhaps|maybe|possibly|somewhat|arguably|presumably|
//                seemingly|apparently|might|could|may)\b
//   passive      (?i)\b(is|are|was|were|be|been|being)\s+(\w+ed|built|done|
//                given|known|made|seen|sent|set|shown|taken|written|found|
//                held|kept|lost|paid|put|read|run|told)\b
//   sentence end [.!?]+(\s|$)
// each counted as its non-overlapping leftmost-first matches. "\w", "\s"
// and "\b" are ASCII and "\b" looks at the bytes either side, but "(?i)"
// folds: "s" also matches U+017F LATIN SMALL LETTER LONG S and "k" U+212A
// KELVIN SIGN, in the words and in "\w" alike, and beside those two "\b"
// sees a non-word byte. The voice tests hold all of this against the
// patterns themselves.

constexpr size_t npos = std::string_view::npos;

constexpr char32_t kLongS = 0x017F;
constexpr char32_t kKelvin = 0x212A;

// ASCII "\w": letters, digits and "_".
constexpr bool asciiWord(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

// ASCII "\s": tab, newline, form feed, carriage return and space (no
// vertical tab).
constexpr bool asciiSpace(unsigned char b) { return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' '; }

constexpr std::array<bool, 256> kWordByte = [] {
  std::array<bool, 256> w{};
  for (int b = 0; b < 256; ++b) w[static_cast<size_t>(b)] = asciiWord(static_cast<unsigned char>(b));
  return w;
}();

bool wordByteAt(std::string_view t, size_t i) { return i < t.size() && kWordByte[static_cast<unsigned char>(t[i])]; }

// "\b" at byte `i`: exactly one of the two bytes around it is a word byte.
bool boundary(std::string_view t, size_t i) { return (i > 0 && wordByteAt(t, i - 1)) != wordByteAt(t, i); }

bool spaceByteAt(std::string_view t, size_t i) { return i < t.size() && asciiSpace(static_cast<unsigned char>(t[i])); }

// The encodings of long s, the Kelvin sign and U+2019 start at `i`.
bool longSAt(std::string_view t, size_t i) { return i + 1 < t.size() && t[i] == '\xC5' && t[i + 1] == '\xBF'; }
bool kelvinAt(std::string_view t, size_t i) {
  return i + 2 < t.size() && t[i] == '\xE2' && t[i + 1] == '\x84' && t[i + 2] == '\xAA';
}
bool rightQuoteAt(std::string_view t, size_t i) {
  return i + 2 < t.size() && t[i] == '\xE2' && t[i + 1] == '\x80' && t[i + 2] == '\x99';
}

// The size of the case-folded "\w" character at `i`: 1 for an ASCII word
// byte, 2 for long s, 3 for the Kelvin sign, 0 for anything else.
size_t foldedWordAt(std::string_view t, size_t i) {
  if (wordByteAt(t, i)) return 1;
  if (longSAt(t, i)) return 2;
  if (kelvinAt(t, i)) return 3;
  return 0;
}

// The end of the lower-case ASCII letter `c` matched at `i` with case
// folding, or npos.
size_t foldedLetterEnd(std::string_view t, size_t i, char c) {
  if (i < t.size() && (t[i] | 0x20) == c) return i + 1;  // only c and its capital have c's bits with 0x20
  if (c == 's' && longSAt(t, i)) return i + 2;
  if (c == 'k' && kelvinAt(t, i)) return i + 3;
  return npos;
}

// The end of `word` (lower-case ASCII letters) matched at `i` with case
// folding, or npos.
size_t foldedWordEnd(std::string_view t, size_t i, std::string_view word) {
  for (char c : word) {
    i = foldedLetterEnd(t, i, c);
    if (i == npos) break;
  }
  return i;
}

// The end of the first of `words`, in alternation order, that matches at
// `i` and is followed by "\b", or npos.
size_t firstWordEnd(std::string_view t, size_t i, std::span<const std::string_view> words) {
  for (std::string_view w : words) {
    const size_t e = foldedWordEnd(t, i, w);
    if (e != npos && boundary(t, e)) return e;
  }
  return npos;
}

constexpr std::string_view kWe[] = {"we", "us", "our", "ours", "ourselves"};
constexpr std::string_view kYou[] = {"you", "your", "yours", "yourself"};
constexpr std::string_view kHedges[] = {"perhaps",   "maybe",      "possibly", "somewhat", "arguably", "presumably",
                                        "seemingly", "apparently", "might",    "could",    "may"};
constexpr std::string_view kToBe[] = {"is", "are", "was", "were", "be", "been", "being"};
constexpr std::string_view kIrregular[] = {"built", "done",    "given", "known", "made", "seen", "sent",
                                           "set",   "shown",   "taken", "written", "found", "held", "kept",
                                           "lost",  "paid",    "put",   "read",  "run",  "told"};
// The length of the longest word of the lists above ("apparently").
constexpr size_t kLongestListed = 10;
constexpr std::string_view kEndings[] = {"t", "s", "re", "ve", "ll", "d", "m"};

// A word list grouped by first letter, alternation order kept within each
// group: a word start tries only the words it can begin.
class WordTable {
 public:
  explicit WordTable(std::span<const std::string_view> words) {
    for (std::string_view w : words) byFirst_[static_cast<size_t>(w[0] - 'a')].push_back(w);
  }
  // The words beginning with letter `first` (0 for "a"); none for -1.
  std::span<const std::string_view> starting(int first) const {
    if (first < 0) return {};
    return byFirst_[static_cast<size_t>(first)];
  }

 private:
  std::array<std::vector<std::string_view>, 26> byFirst_;
};

// The lower-case letter index (0 for "a") of each ASCII letter of either
// case; 26 for every other byte.
constexpr std::array<uint8_t, 256> kLetterIndex = [] {
  std::array<uint8_t, 256> x{};
  for (int b = 0; b < 256; ++b) {
    const int l = b | 0x20;
    x[static_cast<size_t>(b)] = static_cast<uint8_t>(b < 0x80 && l >= 'a' && l <= 'z' ? l - 'a' : 26);
  }
  return x;
}();

// The words of the we, you, hedge and to-be lists with the lists each is
// in, for the word starts where only a whole word can match.
class ListedWords {
 public:
  enum : uint8_t { kInWe = 1, kInYou = 2, kInHedges = 4, kInToBe = 8 };

  constexpr ListedWords() {
    add(kWe, kInWe);
    add(kYou, kInYou);
    add(kHedges, kInHedges);
    add(kToBe, kInToBe);
    // Filed by their first two letters, list order kept within each, so a
    // word is compared only with the entries sharing them.
    for (size_t k = 1; k < count_; ++k) {
      for (size_t j = k; j > 0 && entries_[j - 1].pair > entries_[j].pair; --j) {
        const Entry e = entries_[j];
        entries_[j] = entries_[j - 1];
        entries_[j - 1] = e;
      }
    }
    size_t e = 0;
    for (size_t g = 0; g <= kPairs; ++g) {
      while (e < count_ && entries_[e].pair < g) ++e;
      groupStart_[g] = static_cast<uint8_t>(e);
    }
  }
  // The lists holding the word of the `n` ASCII word bytes at `w`, either
  // case; 0 for none. Most words are ruled out by their first letter or
  // their first two letters, each with their length, before any comparison.
  uint8_t lists(const unsigned char* w, size_t n) const {
    if (n < 2 || n > kLongestListed || (firstLengths_[w[0]] >> n & 1) == 0) return 0;
    const size_t pair = size_t{kLetterIndex[w[0]]} * 27 + kLetterIndex[w[1]];
    if ((lengths_[pair] >> n & 1) == 0) return 0;
    uint8_t in = 0;
    for (size_t k = groupStart_[pair]; k < groupStart_[pair + 1]; ++k) {
      const Entry& e = entries_[k];
      if (e.word.size() == n && sameFolded(w, e.word)) in |= e.lists;
    }
    return in;
  }

 private:
  static constexpr size_t kPairs = 27 * 27;  // letter indexes, 26 for no letter
  static constexpr size_t kCapacity = std::size(kWe) + std::size(kYou) + std::size(kHedges) + std::size(kToBe);
  struct Entry {
    std::string_view word;
    uint8_t lists = 0;
    size_t pair = 0;
  };
  // The bytes at `w` are `word` (lower-case, its first two letters already
  // matched) in either case; a digit or "_" matches no letter.
  static bool sameFolded(const unsigned char* w, std::string_view word) {
    for (size_t k = 2; k < word.size(); ++k) {
      if ((w[k] | 0x20) != static_cast<unsigned char>(word[k])) return false;
    }
    return true;
  }
  constexpr void add(std::span<const std::string_view> words, uint8_t list) {
    for (std::string_view w : words) {
      const size_t pair = static_cast<size_t>(w[0] - 'a') * 27 + static_cast<size_t>(w[1] - 'a');
      entries_[count_++] = {w, list, pair};
      lengths_[pair] |= static_cast<uint16_t>(1u << w.size());
      for (const char first : {w[0], static_cast<char>(w[0] - 'a' + 'A')}) {
        firstLengths_[static_cast<unsigned char>(first)] |= static_cast<uint16_t>(1u << w.size());
      }
    }
  }
  std::array<Entry, kCapacity> entries_{};
  size_t count_ = 0;
  std::array<uint8_t, kPairs + 1> groupStart_{};
  std::array<uint16_t, kPairs> lengths_{};  // by first two letters, a bit per length of a word listed
  std::array<uint16_t, 256> firstLengths_{};  // the same by first byte, either case
};

constexpr ListedWords kListedWords;

// The letter (0 for "a") that the folded character at `i` matches, or -1.
int firstLetterAt(std::string_view t, size_t i) {
  const int b = static_cast<unsigned char>(t[i]) | 0x20;
  if (b >= 'a' && b <= 'z') return b - 'a';
  if (longSAt(t, i)) return 's' - 'a';
  if (kelvinAt(t, i)) return 'k' - 'a';
  return -1;
}

// The end of a participle at `r`, or npos: "\w+ed" first, its end the
// last one a greedy repeat backing off reaches, then each irregular form;
// each followed by "\b".
size_t participleEnd(std::string_view t, size_t r) {
  size_t e = r;
  while (wordByteAt(t, e)) ++e;
  if (e > r && !(e < t.size() && (t[e] == '\xC5' || t[e] == '\xE2'))) {
    // Word bytes that neither long s nor a Kelvin sign follows: "\b" only
    // at their end, so the participle is all of them or nothing.
    const size_t n = e - r;
    if (n >= 3 && (t[e - 2] | 0x20) == 'e' && (t[e - 1] | 0x20) == 'd') return e;
    for (std::string_view w : kIrregular) {
      if (w.size() == n && foldedWordEnd(t, r, w) == e) return e;
    }
    return npos;
  }
  const size_t first = foldedWordAt(t, r);
  if (first == 0) return npos;  // every alternative starts with a word character
  size_t last = npos;
  for (size_t j = r + first;;) {
    const size_t step = foldedWordAt(t, j);
    if (step == 0) break;
    if (step == 1 && (t[j] | 0x20) == 'e' && foldedLetterEnd(t, j + 1, 'd') == j + 2 && boundary(t, j + 2)) {
      last = j + 2;
    }
    j += step;
  }
  if (last != npos) return last;
  return firstWordEnd(t, r, kIrregular);
}

// The end of a passive starting at `i`, whose first letter is `first`, or
// npos. Only one form of to be can be followed by white space, and "\s+"
// backing off would leave white space where a participle must start.
size_t passiveEnd(std::string_view t, size_t i, const WordTable& toBe, int first) {
  for (std::string_view w : toBe.starting(first)) {
    size_t r = foldedWordEnd(t, i, w);
    if (r == npos || !spaceByteAt(t, r)) continue;
    while (spaceByteAt(t, r)) ++r;
    return participleEnd(t, r);
  }
  return npos;
}

// The end of a contraction whose run of "\w" ends at `q`, or npos: an
// apostrophe, an ending and "\b". "\w+" backing off would leave a word
// character where the apostrophe must be, so the run is taken whole, and
// the endings differ in their first letter, so at most one can match.
size_t contractionEnd(std::string_view t, size_t q) {
  size_t j;
  if (q < t.size() && t[q] == '\'') {
    j = q + 1;
  } else if (rightQuoteAt(t, q)) {
    j = q + 3;
  } else {
    return npos;
  }
  for (std::string_view ending : kEndings) {
    const size_t e = foldedWordEnd(t, j, ending);
    if (e != npos) return boundary(t, e) ? e : npos;
  }
  return npos;
}

// What the one pass needs to know of a byte, or of a decoded character.
// The classes of ASCII bytes are read from the Unicode tables once, so that
// this fast path cannot disagree with them; a byte from 0x80 up starts (or
// continues) a character that is decoded.
enum : uint8_t {
  kLetterOrDigit = 1,  // a letter or decimal digit: part of a word
  kJoiner = 2,         // "'", "-" or U+2019: neither ends nor starts a word
  kSpace = 4,          // Unicode white space
  kMark = 8,           // ".", "!" or "?"
  kRegexSpace = 16,    // "\s"
  kWordChar = 32,      // "\w"
  kHigh = 64,          // not ASCII
  kPlain = 128,        // ASCII but no joiner: what a window of bytes can take
};

// The word and space classes of a character, from the Unicode tables.
uint8_t classesOf(char32_t r) {
  uint8_t f = 0;
  if (base::unicode::IsLetter(r) || base::unicode::IsDigit(r)) f |= kLetterOrDigit;
  if (r == U'\'' || r == U'-' || r == U'\u2019') f |= kJoiner;
  if (base::unicode::IsSpace(r)) f |= kSpace;
  return f;
}

struct ByteClasses {
  std::array<uint8_t, 256> flags{};
  ByteClasses() {
    for (char32_t r = 0; r < 128; ++r) {
      const auto b = static_cast<unsigned char>(r);
      uint8_t f = classesOf(r);
      if (b == '.' || b == '!' || b == '?') f |= kMark;
      if (asciiSpace(b)) f |= kRegexSpace;
      if (asciiWord(b)) f |= kWordChar;
      if (!(f & kJoiner)) f |= kPlain;
      flags[r] = f;
    }
    for (size_t b = 0x80; b < 256; ++b) flags[b] = kHigh;
  }
};
const ByteClasses kBytes;

// The classes of the characters book text decodes most: those below U+0800
// (accented Latin, Greek, Cyrillic, Hebrew, Arabic) and the general
// punctuation block (dashes, curly quotes, ellipsis, the wide spaces).
// Built on the first character beyond ASCII, so ASCII text never pays.
class RuneClasses {
 public:
  RuneClasses() {
    for (char32_t r = 0; r < low_.size(); ++r) low_[r] = classesOf(r);
    for (char32_t r = 0; r < punctuation_.size(); ++r) punctuation_[r] = classesOf(kPunctuation + r);
  }
  uint8_t of(char32_t r) const {
    if (r < low_.size()) return low_[r];
    if (r - kPunctuation < punctuation_.size()) return punctuation_[r - kPunctuation];
    return classesOf(r);
  }

 private:
  static constexpr char32_t kPunctuation = 0x2000;
  std::array<uint8_t, 0x800> low_{};
  std::array<uint8_t, 0x70> punctuation_{};
};

const RuneClasses& runeClasses() {
  static const RuneClasses classes;
  return classes;
}

// Negative zero written or printed as zero.
double unsignedZero(double v) { return v == 0 ? 0.0 : v; }

std::string_view templateOf(std::string_view metric) {
  if (metric == "words") {
    return "the text %s in length by %s against an expected %s, which is more than a copyedit usually changes";
  }
  if (metric == "wePer1k") {
    return "the density of \"we\" %s by %s against an expected %s; the point-of-view policy makes \"we\" a narrow "
           "conversion target \u2014 recaps and shared transitions \u2014 so a sweep lowers it, and a rise means "
           "the batch changed the register instead of enforcing it";
  }
  if (metric == "questions") {
    return "rhetorical questions %s by %s against an expected %s; house style keeps them and sharpens them as "
           "section pivots";
  }
  if (metric == "exclamations") {
    return "exclamation marks %s by %s against an expected %s; the corpus preserves the author's enthusiasm and "
           "only cuts forward teasers";
  }
  if (metric == "contractionRate") {
    return "contractions %s by %s against an expected %s; contraction policy is a per-book decision, so check the "
           "book's profile";
  }
  if (metric == "meanSentenceLen") {
    return "mean sentence length %s by %s against an expected %s; clarity edits normally make sentences slightly "
           "longer, not shorter";
  }
  return {};
}

bool dropAllowed(std::string_view metric) { return metric == "wePer1k" || metric == "hedgePer1k"; }

base::json::Value bandJSON(const Band& b) {
  base::json::Value v = base::json::Value::Object();
  v.Set("expected", unsignedZero(b.Expected));
  v.Set("tolerance", unsignedZero(b.Tolerance));
  return v;
}

// The searches of the five word patterns, kept out of the byte loop of
// count: most words start no match, so these run seldom, and the loop
// keeps its own state in registers.
class PatternSearch {
 public:
  PatternSearch(std::string_view t, Counts& c) : t_(t), c_(c) {}

  // A "\b" stands before the word character at `i`: every pattern may
  // start here.
  [[gnu::noinline]] void wordStart(size_t i) {
    static const WordTable we(kWe), you(kYou), hedges(kHedges), toBe(kToBe);
    startsAt(i);
    const int first = firstLetterAt(t_, i);
    if (first < 0) return;
    if (i >= weFrom_) found(firstWordEnd(t_, i, we.starting(first)), c_.We, weFrom_);
    if (i >= youFrom_) found(firstWordEnd(t_, i, you.starting(first)), c_.You, youFrom_);
    if (i >= hedgeFrom_) found(firstWordEnd(t_, i, hedges.starting(first)), c_.Hedges, hedgeFrom_);
    if (i >= passiveFrom_) found(passiveEnd(t_, i, toBe, first), c_.Passives, passiveFrom_);
  }

  // The stretch of ASCII word bytes from `i` to `end`, followed by neither
  // long s nor the Kelvin sign, is a word of the lists `in` (ListedWords):
  // with no "\b" inside it and no letter after it, a listed word matches
  // only as the whole stretch.
  [[gnu::noinline]] void listedWord(size_t i, size_t end, uint8_t in) {
    if ((in & ListedWords::kInWe) && i >= weFrom_) found(end, c_.We, weFrom_);
    if ((in & ListedWords::kInYou) && i >= youFrom_) found(end, c_.You, youFrom_);
    if ((in & ListedWords::kInHedges) && i >= hedgeFrom_) found(end, c_.Hedges, hedgeFrom_);
    if ((in & ListedWords::kInToBe) && i >= passiveFrom_ && spaceByteAt(t_, end)) {
      size_t r = end;
      while (spaceByteAt(t_, r)) ++r;
      found(participleEnd(t_, r), c_.Passives, passiveFrom_);
    }
  }

  // Inside a run of "\w" every start shares the run's end, where a
  // contraction's apostrophe must be: it is looked for when the run ends,
  // if a start in the run was open to the search. The starts only grow and
  // the search moves only when a run ends, so the last start decides.
  void startsAt(size_t i) { lastStart_ = i; }
  // A run of "\w" that begins with no start (long s or a Kelvin sign
  // after no word byte).
  void runWithoutStart() { lastStart_ = npos; }
  // The run of "\w" ends before the byte at `i`.
  void runEnds(size_t i) {
    // Only "'" or the first byte of U+2019 can follow a contraction's word.
    const auto b = static_cast<unsigned char>(t_[i]);
    if ((b == '\'' || b == 0xE2) && lastStart_ != npos && lastStart_ >= contractionFrom_) {
      found(contractionEnd(t_, i), c_.Contractions, contractionFrom_);
    }
  }

 private:
  // A match is counted and moves its pattern's search past it.
  static void found(size_t end, int64_t& n, size_t& from) {
    if (end == npos) return;
    ++n;
    from = end;
  }

  std::string_view t_;
  Counts& c_;
  // Where each pattern's search resumes: its matches do not overlap.
  size_t contractionFrom_ = 0, weFrom_ = 0, youFrom_ = 0, hedgeFrom_ = 0, passiveFrom_ = 0;
  size_t lastStart_ = npos;  // the last start in the current run of "\w", if any
};

// The end of the run of ASCII letters and digits from `i`. Book text is
// mostly such runs: four bytes are tested for each test of the bound.
inline size_t alnumRunEnd(const unsigned char* p, size_t i, size_t size) {
  const auto alnum = [&](size_t k) { return (kBytes.flags[p[k]] & kLetterOrDigit) != 0; };
  for (; i + 4 <= size; i += 4) {
    if (!alnum(i)) return i;
    if (!alnum(i + 1)) return i + 1;
    if (!alnum(i + 2)) return i + 2;
    if (!alnum(i + 3)) return i + 3;
  }
  while (i < size && alnum(i)) ++i;
  return i;
}

#if defined(__SSE2__)
// The bytes of a window of the text as masks, a bit for each byte in text
// order: its ASCII letters and digits, its ASCII word bytes (those and
// "_"), its marks (".", "!" and "?"), and the bytes the window cannot take
// (the joiners "'" and "-", and those from 0x80 up). Every other byte is a
// plain separator: it ends a word and a run of "\w", and is neither a mark
// nor a joiner. Read sixteen bytes at a time up to the first that the
// window cannot take: nothing after it is used, and its bits stay clear.
struct WindowMasks {
  uint64_t alnum = 0, word = 0, marks = 0, other = 0;
};
constexpr size_t kWindow = 64;

WindowMasks windowMasks(const unsigned char* p) {
  WindowMasks m;
  for (size_t k = 0; k < kWindow; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    // As signed bytes, b - (lo + 128) is below (hi - lo + 1) - 128 exactly
    // when lo <= b <= hi, whatever b is (no byte from 0x80 up passes).
    const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_cmplt_epi8(_mm_sub_epi8(folded, _mm_set1_epi8(static_cast<char>('a' + 128))),
                                          _mm_set1_epi8(static_cast<char>(26 - 128)));
    const __m128i digit = _mm_cmplt_epi8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>('0' + 128))),
                                         _mm_set1_epi8(static_cast<char>(10 - 128)));
    const auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const __m128i alnum = _mm_or_si128(letter, digit);
    const __m128i marks = _mm_or_si128(is('.'), _mm_or_si128(is('!'), is('?')));
    const auto bits = [](__m128i x) { return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(x))); };
    const uint64_t other = bits(_mm_or_si128(_mm_or_si128(is('\''), is('-')), v));
    m.alnum |= bits(alnum) << k;
    m.word |= bits(_mm_or_si128(alnum, is('_'))) << k;
    m.marks |= bits(marks) << k;
    m.other |= other << k;
    if (other != 0) break;
  }
  return m;
}
#endif

// What count carries from its ASCII loop to the decoding of the other
// characters and back.
struct Tally {
  int64_t words = 0, sentenceEnds = 0, exclamations = 0, questions = 0;
  bool inWord = false;   // within a word
  bool inMarks = false;  // within a run of ".", "!" and "?"
  bool blank = true;     // nothing but white space so far
  bool inRun = false;    // within a run of "\w" (ASCII word bytes, long s, Kelvin signs)
};

// Counts the ASCII bytes of `t` from `i` up to the first byte from 0x80 or
// the end, and returns where it stopped. Apart from the rest of count so
// that its state stays in registers.
[[gnu::noinline]] size_t scanASCII(std::string_view t, size_t i, Tally& tally, PatternSearch& patterns) {
  const auto* const p = reinterpret_cast<const unsigned char*>(t.data());
  const size_t size = t.size();
  int64_t words = tally.words, sentenceEnds = tally.sentenceEnds;
  bool inWord = tally.inWord, inMarks = tally.inMarks, blank = tally.blank, inRun = tally.inRun;
  while (i < size) {
    uint8_t f = kBytes.flags[p[i]];
#if defined(__SSE2__)
    if (i + kWindow <= size && (f & kPlain)) {
      // Most of a book is words of letters and digits between spaces,
      // commas and full stops: a window of bytes is read at once, and the
      // words in it that end before a plain separator are counted from its
      // masks. A byte the window cannot take, and the word running into it
      // or to the end of the window, are left to the byte steps below.
      const WindowMasks m = windowMasks(p + i);
      const uint64_t plain = m.other != 0 ? (uint64_t{1} << std::countr_zero(m.other)) - 1 : ~uint64_t{0};
      if (const uint64_t separators = plain & ~(m.word | m.marks)) {
        const int last = std::bit_width(separators) - 1;  // the last separator before any other byte
        const uint64_t taken = last == 63 ? ~uint64_t{0} : (uint64_t{2} << last) - 1;
        const uint64_t alnum = m.alnum & taken, word = m.word & taken, marks = m.marks & taken;
        // Marks before the window end a sentence if "\s" starts it; if
        // marks start it, their run ends within it.
        if (inMarks && (f & kRegexSpace)) ++sentenceEnds;
        if (marks != 0) {
          // Each run of marks ends a sentence when "\s" follows it; every
          // run ends before the last separator taken.
          for (uint64_t ends = marks & ~(marks >> 1); ends != 0; ends &= ends - 1) {
            const size_t after = i + static_cast<size_t>(std::countr_zero(ends)) + 1;
            if (kBytes.flags[p[after]] & kRegexSpace) ++sentenceEnds;
          }
          for (uint64_t rest = marks; rest != 0; rest &= rest - 1) {
            const unsigned char b = p[i + static_cast<size_t>(std::countr_zero(rest))];
            if (b == '!') ++tally.exclamations;
            if (b == '?') ++tally.questions;
          }
        }
        if (blank) {
          for (int k = 0; k <= last; ++k) {
            if (!(kBytes.flags[p[i + static_cast<size_t>(k)]] & kSpace)) blank = false;
          }
        }
        // A word is a run of letters and digits ("_" ends one); a first
        // word that goes on from before (after an apostrophe or a letter
        // beyond ASCII) is no new one.
        words += std::popcount(alnum & ~(alnum << 1)) - (inWord && (alnum & 1) ? 1 : 0);
        // Each run of word bytes ends at a separator or a mark: no
        // contraction and no long s can follow it, and only a listed word
        // can match, as the whole run.
        for (uint64_t starts = word & ~(word << 1); starts != 0; starts &= starts - 1) {
          const int s = std::countr_zero(starts);
          const int e = s + std::countr_zero(~(word >> s));
          const size_t start = i + static_cast<size_t>(s), end = i + static_cast<size_t>(e);
          if (const uint8_t in = kListedWords.lists(p + start, end - start)) patterns.listedWord(start, end, in);
        }
        inWord = inMarks = inRun = false;
        i += static_cast<size_t>(last) + 1;
        continue;
      }
    }
#endif
    if (f & kWordChar) {
      // A stretch of ASCII word bytes: one "\b" before it (what precedes it
      // is no word byte), and neither marks nor white space within.
      const size_t start = i;
      for (;;) {
        if (f & kLetterOrDigit) {
          if (!inWord) ++words;
          inWord = true;
          i = alnumRunEnd(p, i + 1, size);
        } else {
          inWord = false;  // "_": "\w", but no letter
          ++i;
        }
        if (i == size) {
          f = 0;
          break;
        }
        f = kBytes.flags[p[i]];
        if (!(f & kWordChar)) break;
      }
      if ((f & kHigh) && (longSAt(t, i) || kelvinAt(t, i))) {
        patterns.wordStart(start);  // a word of the lists may go on into it
      } else {
        patterns.startsAt(start);
        if (const uint8_t in = kListedWords.lists(p + start, i - start)) patterns.listedWord(start, i, in);
      }
      inRun = true;
      blank = inMarks = false;
      continue;
    }
    if (p[i] == ' ') {
      // The byte between most words: white space of both kinds.
      if (inMarks) ++sentenceEnds;
      inWord = inMarks = inRun = false;
      ++i;
      continue;
    }
    if (f & kHigh) break;
    if (p[i] == '\'' && inRun) patterns.runEnds(i);
    inRun = false;
    if (!(f & kJoiner)) inWord = false;  // an apostrophe or a hyphen inside a word does not end it
    if (!(f & kSpace)) blank = false;
    // Sentence ends: a run of marks followed by "\s" or the end.
    if (f & kMark) {
      inMarks = true;
      if (p[i] == '!') ++tally.exclamations;
      if (p[i] == '?') ++tally.questions;
    } else {
      if (inMarks && (f & kRegexSpace)) ++sentenceEnds;
      inMarks = false;
    }
    ++i;
  }
  tally.words = words;
  tally.sentenceEnds = sentenceEnds;
  tally.inWord = inWord;
  tally.inMarks = inMarks;
  tally.blank = blank;
  tally.inRun = inRun;
  return i;
}

}  // namespace

Counts count(std::string_view t) {
  const auto* const p = reinterpret_cast<const unsigned char*>(t.data());
  const size_t size = t.size();
  Counts c;
  PatternSearch patterns(t, c);
  Tally tally;
  for (size_t i = 0;;) {
    i = scanASCII(t, i, tally, patterns);
    if (i >= size) break;
    const base::utf8::Decoded d = base::utf8::DecodeAt(t, i);  // an ill-formed byte is U+FFFD
    if (d.rune == kLongS || d.rune == kKelvin) {
      // "\w" under case folding but no word byte: "\b" stands before it
      // only after one.
      if (i > 0 && kWordByte[p[i - 1]]) {
        patterns.wordStart(i);
      } else if (!tally.inRun) {
        patterns.runWithoutStart();
      }
      tally.inRun = true;
    } else if (tally.inRun) {
      patterns.runEnds(i);
      tally.inRun = false;
    }
    const uint8_t f = runeClasses().of(d.rune);
    if (f & kLetterOrDigit) {
      if (!tally.inWord) ++tally.words;
      tally.inWord = true;
    } else if (!(f & kJoiner)) {
      tally.inWord = false;
    }
    if (!(f & kSpace)) tally.blank = false;
    tally.inMarks = false;
    i += static_cast<size_t>(d.size);
  }
  // A run of "\w" at the end has no apostrophe after it: nothing to look for.
  if (tally.inMarks) ++tally.sentenceEnds;
  c.Words = tally.words;
  c.Exclamations = tally.exclamations;
  c.Questions = tally.questions;
  c.Sentences = tally.sentenceEnds > 0 ? tally.sentenceEnds : (tally.blank ? 0 : 1);
  return c;
}

int64_t countWords(std::string_view text) { return count(text).Words; }

int64_t countSentences(std::string_view text) { return count(text).Sentences; }

std::string explain(std::string_view metric, double observed, double expected, double /*tolerance*/) {
  const std::string dir = observed < expected ? "fell" : "rose";
  const std::string obs = Percent(observed), exp = Percent(expected);
  const std::string_view tmpl = templateOf(metric);
  if (tmpl.empty()) return base::Sprintf("%s %s by %s against an expected %s", metric, dir, obs, exp);
  return base::Sprintf(tmpl, dir, obs, exp);
}

double Profile::Metric(std::string_view name) const {
  if (name == "words") return static_cast<double>(Words);
  if (name == "meanSentenceLen") return MeanSentenceLen;
  if (name == "contractionRate") return ContractionRate;
  if (name == "wePer1k") return WePer1k;
  if (name == "youPer1k") return YouPer1k;
  if (name == "exclamations") return static_cast<double>(Exclamations);
  if (name == "questions") return static_cast<double>(Questions);
  if (name == "hedgePer1k") return HedgePer1k;
  if (name == "passiveRate") return PassiveRate;
  return 0;
}

Profile Measure(std::string_view text) {
  const Counts c = count(text);
  Profile p;
  p.Words = c.Words;
  p.Sentences = c.Sentences;
  p.Exclamations = c.Exclamations;
  p.Questions = c.Questions;
  if (p.Words > 0) {
    const double w = static_cast<double>(p.Words);
    // The count is scaled before the division, always in this order.
    p.ContractionRate = static_cast<double>(c.Contractions) / w;
    p.WePer1k = static_cast<double>(c.We * 1000) / w;
    p.YouPer1k = static_cast<double>(c.You * 1000) / w;
    p.HedgePer1k = static_cast<double>(c.Hedges * 1000) / w;
  }
  if (p.Sentences > 0) {
    const double s = static_cast<double>(p.Sentences);
    p.MeanSentenceLen = static_cast<double>(p.Words) / s;
    p.PassiveRate = static_cast<double>(c.Passives) / s;
  }
  return p;
}

Delta Diff(const Profile& before, const Profile& after) {
  Delta d;
  for (std::string_view m : kMetrics) {
    const double b = before.Metric(m), a = after.Metric(m);
    double change = 0;
    if (b != 0) {
      change = (a - b) / b;
    } else if (a != 0) {
      change = 1;
    }
    d.emplace(std::string(m), unsignedZero(change));
  }
  return d;
}

std::vector<Flag> Compare(const Delta& delta, const Baseline& baseline) {
  std::vector<Flag> flags;
  for (std::string_view m : kMetrics) {
    auto band = baseline.find(m);
    auto got = delta.find(m);
    if (band == baseline.end() || got == delta.end()) continue;
    const double d = got->second, e = band->second.Expected, t = band->second.Tolerance;
    if (std::fabs(d - e) <= t) continue;
    if (dropAllowed(m) && d < e) continue;
    flags.push_back(Flag{std::string(m), d, e, explain(m, d, e, t)});
  }
  return flags;
}

Report NewReport(std::string_view before, std::string_view after, const Baseline& baseline) {
  Report r;
  r.Schema = std::string(kReportSchema);
  r.Before = Measure(before);
  r.After = Measure(after);
  r.Delta = Diff(r.Before, r.After);
  r.Flags = Compare(r.Delta, baseline);
  return r;
}

Baseline FallbackBaseline() {
  return Baseline{{"wePer1k", {-0.27, 0.3}},
                  {"exclamations", {0, 0.3}},
                  {"meanSentenceLen", {0.06, 0.2}},
                  {"words", {0, 0.25}}};
}

base::Result<Baseline> ParseBaseline(std::string_view bytes) {
  auto doc = base::json::Parse(bytes);
  if (!doc.ok()) return doc.error();
  if (!doc->is_object()) return base::Errorf("a baseline file is an object, not %s", base::json::Describe(*doc));
  const base::json::Json* metrics = base::json::Find(*doc, "metrics");
  if (!metrics || !metrics->is_object()) return base::Error::New("a baseline file needs an object \"metrics\"");
  Baseline b;
  for (auto it = metrics->begin(); it != metrics->end(); ++it) {
    Band band;
    if (!it->is_null()) {
      if (auto err = base::json::GetDouble(*it, "expected", band.Expected)) return err;
      if (auto err = base::json::GetDouble(*it, "tolerance", band.Tolerance)) return err;
    }
    b[it.key()] = band;  // a repeated key: the later one, as a map reads it
  }
  if (b.empty()) return base::Error::New("a baseline file needs at least one band under \"metrics\"");
  return b;
}

Baseline DefaultBaseline() {
  auto bytes = styles::ReadBaseline();
  if (!bytes.ok()) return FallbackBaseline();
  auto b = ParseBaseline(*bytes);
  if (!b.ok()) return FallbackBaseline();
  return std::move(*b);
}

base::Result<std::string> MarshalBaseline(std::string_view source, int64_t pairs, const Baseline& baseline) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", std::string(kBaselineSchema));
  v.Set("source", std::string(source));
  v.Set("pairs", static_cast<long long>(pairs));
  v.Set("metrics", base::json::Value::ObjectFrom(baseline, bandJSON));
  auto out = base::json::Encode(v, base::json::EncodeOptions{.escape_html = true});
  if (!out.ok()) return base::Errorf("writing voice baseline: %w", out.error());
  return out;
}

std::string Percent(double fraction) {
  std::string s = base::Sprintf("%.0f", fraction * 100);
  if (s == "-0") s = "0";
  return s + "%";
}

base::json::Value ToJSON(const Profile& p) {
  base::json::Value v = base::json::Value::Object();
  v.Set("words", static_cast<long long>(p.Words));
  v.Set("sentences", static_cast<long long>(p.Sentences));
  v.Set("contractionRate", unsignedZero(p.ContractionRate));
  v.Set("wePer1k", unsignedZero(p.WePer1k));
  v.Set("youPer1k", unsignedZero(p.YouPer1k));
  v.Set("exclamations", static_cast<long long>(p.Exclamations));
  v.Set("questions", static_cast<long long>(p.Questions));
  v.Set("meanSentenceLen", unsignedZero(p.MeanSentenceLen));
  v.Set("hedgePer1k", unsignedZero(p.HedgePer1k));
  v.Set("passiveRate", unsignedZero(p.PassiveRate));
  return v;
}

base::json::Value ToJSON(const Flag& f) {
  base::json::Value v = base::json::Value::Object();
  v.Set("metric", f.Metric);
  v.Set("observed", unsignedZero(f.Observed));
  v.Set("expected", unsignedZero(f.Expected));
  v.Set("message", f.Message);
  return v;
}

base::json::Value ToJSON(const Report& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", r.Schema);
  v.Set("before", ToJSON(r.Before));
  v.Set("after", ToJSON(r.After));
  v.Set("delta", base::json::Value::ObjectFrom(r.Delta, unsignedZero));
  v.Set("flags", base::json::Value::ArrayFrom(r.Flags, [](const Flag& f) { return ToJSON(f); }));
  return v;
}

}  // namespace voice

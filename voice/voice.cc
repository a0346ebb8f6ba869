#include "base/jsonparse.h"
#include "voice/voice.h"

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "styles/styles.h"
#include "voice/internal/count.h"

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

// The words of the we, you, hedge and to-be lists with the lists each is
// in, for the word starts where only a whole word can match.
class ListedWords {
 public:
  enum : uint8_t { kInWe = 1, kInYou = 2, kInHedges = 4, kInToBe = 8 };

  ListedWords() {
    add(kWe, kInWe);
    add(kYou, kInYou);
    add(kHedges, kInHedges);
    add(kToBe, kInToBe);
  }
  // False when no listed word starts with these two letters (either case):
  // most words are ruled out here.
  bool mayStart(char a, char b) const {
    const int x = (static_cast<unsigned char>(a) | 0x20) - 'a', y = (static_cast<unsigned char>(b) | 0x20) - 'a';
    return x >= 0 && x < 26 && y >= 0 && y < 26 && (seconds_[static_cast<size_t>(x)] >> y & 1) != 0;
  }
  // The lists holding `lower`, a lower-case word of at least two letters
  // that mayStart admits; 0 for none. Only the words sharing its first two
  // letters are compared.
  uint8_t lists(std::string_view lower) const {
    uint8_t in = 0;
    for (const Entry& e : byStart_[pairOf(lower[0], lower[1])]) {
      if (e.word == lower) in |= e.lists;
    }
    return in;
  }

 private:
  struct Entry {
    std::string_view word;
    uint8_t lists;
  };
  static size_t pairOf(char a, char b) { return static_cast<size_t>(a - 'a') * 26 + static_cast<size_t>(b - 'a'); }
  void add(std::span<const std::string_view> words, uint8_t list) {
    for (std::string_view w : words) {
      byStart_[pairOf(w[0], w[1])].push_back({w, list});
      seconds_[static_cast<size_t>(w[0] - 'a')] |= 1u << (w[1] - 'a');
    }
  }
  std::array<std::vector<Entry>, 26 * 26> byStart_;
  std::array<uint32_t, 26> seconds_{};
};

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

// What the one pass needs to know of an ASCII byte. The Unicode classes are
// read from the Unicode tables once, so that this fast path cannot disagree
// with them.
enum : uint8_t {
  kLetterOrDigit = 1,  // a letter or decimal digit: part of a word
  kJoiner = 2,         // "'" or "-": neither ends nor starts a word
  kSpace = 4,          // Unicode white space
  kMark = 8,           // ".", "!" or "?"
  kRegexSpace = 16,    // "\s"
  kWordChar = 32,      // "\w"
};
struct AsciiClasses {
  std::array<uint8_t, 128> flags{};
  AsciiClasses() {
    for (char32_t r = 0; r < 128; ++r) {
      const auto b = static_cast<unsigned char>(r);
      uint8_t f = 0;
      if (base::unicode::IsLetter(r) || base::unicode::IsDigit(r)) f |= kLetterOrDigit;
      if (b == '\'' || b == '-') f |= kJoiner;
      if (base::unicode::IsSpace(r)) f |= kSpace;
      if (b == '.' || b == '!' || b == '?') f |= kMark;
      if (asciiSpace(b)) f |= kRegexSpace;
      if (asciiWord(b)) f |= kWordChar;
      flags[r] = f;
    }
  }
};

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

}  // namespace

Counts count(std::string_view t) {
  static const AsciiClasses ascii;
  static const WordTable we(kWe), you(kYou), hedges(kHedges), toBe(kToBe);
  static const ListedWords listedWords;
  Counts c;
  int64_t sentenceEnds = 0;
  bool inWord = false, inMarks = false, blank = true;
  bool afterWordByte = false;  // the byte before is "\w": "\b" is where this flips
  // Where each pattern's search resumes: its matches do not overlap.
  size_t contractionFrom = 0, weFrom = 0, youFrom = 0, hedgeFrom = 0, passiveFrom = 0;
  // Inside a run of "\w" every start shares the run's end, where a
  // contraction's apostrophe must be: it is looked for when the run ends,
  // if a start in the run was open to the search.
  bool inRun = false, contractionOpen = false;

  // A match is counted and moves its pattern's search past it.
  const auto found = [](size_t end, int64_t& n, size_t& from) {
    if (end == npos) return;
    ++n;
    from = end;
  };
  // Every word pattern starts with "\b" and a word character: here.
  const auto wordStart = [&](size_t i) {
    if (i >= contractionFrom) contractionOpen = true;
    const int first = firstLetterAt(t, i);
    if (first < 0) return;
    if (i >= weFrom) found(firstWordEnd(t, i, we.starting(first)), c.We, weFrom);
    if (i >= youFrom) found(firstWordEnd(t, i, you.starting(first)), c.You, youFrom);
    if (i >= hedgeFrom) found(firstWordEnd(t, i, hedges.starting(first)), c.Hedges, hedgeFrom);
    if (i >= passiveFrom) found(passiveEnd(t, i, toBe, first), c.Passives, passiveFrom);
  };
  // The same for a start of ASCII word bytes ending at `end`, before
  // neither long s nor the Kelvin sign: no "\b" inside it and no letter
  // after it, so a listed word matches only as the whole stretch.
  const auto asciiWordStart = [&](size_t i, size_t end) {
    if (end < t.size() && (t[end] == '\xC5' || t[end] == '\xE2')) return wordStart(i);
    if (i >= contractionFrom) contractionOpen = true;
    const size_t n = end - i;
    if (n < 2 || n > kLongestListed || !listedWords.mayStart(t[i], t[i + 1])) return;
    char lower[kLongestListed];
    for (size_t k = 0; k < n; ++k) lower[k] = static_cast<char>(t[i + k] | 0x20);  // a digit or "_" matches nothing
    const uint8_t in = listedWords.lists(std::string_view(lower, n));
    if ((in & ListedWords::kInWe) && i >= weFrom) found(end, c.We, weFrom);
    if ((in & ListedWords::kInYou) && i >= youFrom) found(end, c.You, youFrom);
    if ((in & ListedWords::kInHedges) && i >= hedgeFrom) found(end, c.Hedges, hedgeFrom);
    if ((in & ListedWords::kInToBe) && i >= passiveFrom && spaceByteAt(t, end)) {
      size_t r = end;
      while (spaceByteAt(t, r)) ++r;
      found(participleEnd(t, r), c.Passives, passiveFrom);
    }
  };
  const auto runEnds = [&](size_t i) {
    // Only "'" or the first byte of U+2019 can follow a contraction's word.
    if (contractionOpen && (t[i] == '\'' || t[i] == '\xE2')) {
      found(contractionEnd(t, i), c.Contractions, contractionFrom);
    }
    inRun = contractionOpen = false;
  };
  const auto countWordChar = [&](bool letterOrDigit, bool joiner) {
    // An apostrophe or a hyphen inside a word neither ends nor starts one.
    if (letterOrDigit) {
      if (!inWord) ++c.Words;
      inWord = true;
    } else if (!joiner) {
      inWord = false;
    }
  };

  for (size_t i = 0; i < t.size();) {
    const unsigned char b = static_cast<unsigned char>(t[i]);
    if (b < 0x80) {
      const uint8_t f = ascii.flags[b];
      if (f & kWordChar) {
        // A stretch of word bytes: one "\b" before it, and neither marks
        // nor white space within.
        const size_t start = i;
        do {
          countWordChar(t[i] != '_', false);
        } while (++i < t.size() && kWordByte[static_cast<unsigned char>(t[i])]);
        if (!afterWordByte) asciiWordStart(start, i);
        inRun = true;
        blank = inMarks = false;
        afterWordByte = true;
        continue;
      }
      if (inRun) runEnds(i);
      countWordChar(false, f & kJoiner);
      if (!(f & kSpace)) blank = false;
      // Sentence ends: a run of marks followed by "\s" or the end.
      if (f & kMark) {
        inMarks = true;
        if (b == '!') ++c.Exclamations;
        if (b == '?') ++c.Questions;
      } else {
        if (inMarks && (f & kRegexSpace)) ++sentenceEnds;
        inMarks = false;
      }
      afterWordByte = false;
      ++i;
      continue;
    }
    const base::utf8::Decoded d = base::utf8::DecodeAt(t, i);  // an ill-formed byte is U+FFFD
    if (d.rune == kLongS || d.rune == kKelvin) {
      // "\w" under case folding but no word byte: "\b" stands before it
      // only after one.
      if (afterWordByte) wordStart(i);
      inRun = true;
    } else if (inRun) {
      runEnds(i);
    }
    countWordChar(base::unicode::IsLetter(d.rune) || base::unicode::IsDigit(d.rune), d.rune == U'\u2019');
    if (!base::unicode::IsSpace(d.rune)) blank = false;
    inMarks = false;
    afterWordByte = false;
    i += static_cast<size_t>(d.size);
  }
  // A run of "\w" at the end has no apostrophe after it: nothing to look for.
  if (inMarks) ++sentenceEnds;
  c.Sentences = sentenceEnds > 0 ? sentenceEnds : (blank ? 0 : 1);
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

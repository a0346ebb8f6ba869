// The one-pass counter against the regular expressions it stands for: the
// patterns as they were first run, one search each, are kept here as the
// reference, and every text below must give the same counts and the same
// profile, to the last bit of every rate.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "voice/internal/count.h"
#include "voice/voice.h"

namespace voice {
namespace {

// "\w", "\b" and "\s" are the ASCII classes of the regex syntax.
const base::Regex& contractionRe() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b\w+['’](?:t|s|re|ve|ll|d|m)\b)");
  return re;
}
const base::Regex& weRe() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b(we|us|our|ours|ourselves)\b)");
  return re;
}
const base::Regex& youRe() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b(you|your|yours|yourself)\b)");
  return re;
}
const base::Regex& hedgeRe() {
  static const base::Regex re = base::Regex::MustCompile(
      R"((?i)\b(perhaps|maybe|possibly|somewhat|arguably|presumably|seemingly|apparently|might|could|may)\b)");
  return re;
}
const base::Regex& passiveRe() {
  static const base::Regex re = base::Regex::MustCompile(
      R"((?i)\b(is|are|was|were|be|been|being)\s+(\w+ed|built|done|given|known|made|seen|sent|set|shown|taken|)"
      R"(written|found|held|kept|lost|paid|put|read|run|told)\b)");
  return re;
}
const base::Regex& sentenceEndRe() {
  static const base::Regex re = base::Regex::MustCompile(R"([.!?]+(\s|$))");
  return re;
}

int64_t matches(const base::Regex& re, std::string_view text) {
  return static_cast<int64_t>(re.FindAll(text).size());
}

Counts referenceCount(std::string_view text) {
  Counts c;
  bool inWord = false;
  for (char32_t r : base::utf8::Decode(text)) {
    if (base::unicode::IsLetter(r) || base::unicode::IsDigit(r)) {
      if (!inWord) ++c.Words;
      inWord = true;
    } else if (r == U'\'' || r == U'-' || r == U'\u2019') {
    } else {
      inWord = false;
    }
  }
  c.Sentences = matches(sentenceEndRe(), text);
  if (c.Sentences == 0) {
    for (char32_t r : base::utf8::Decode(text)) {
      if (!base::unicode::IsSpace(r)) {
        c.Sentences = 1;
        break;
      }
    }
  }
  for (char b : text) {
    c.Exclamations += b == '!' ? 1 : 0;
    c.Questions += b == '?' ? 1 : 0;
  }
  c.Contractions = matches(contractionRe(), text);
  c.We = matches(weRe(), text);
  c.You = matches(youRe(), text);
  c.Hedges = matches(hedgeRe(), text);
  c.Passives = matches(passiveRe(), text);
  return c;
}

Profile referenceMeasure(std::string_view text) {
  const Counts c = referenceCount(text);
  Profile p;
  p.Words = c.Words;
  p.Sentences = c.Sentences;
  p.Exclamations = c.Exclamations;
  p.Questions = c.Questions;
  if (p.Words > 0) {
    const double w = static_cast<double>(p.Words);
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

std::string describe(const Counts& c) {
  return "words " + std::to_string(c.Words) + ", sentences " + std::to_string(c.Sentences) + ", ! " +
         std::to_string(c.Exclamations) + ", ? " + std::to_string(c.Questions) + ", contractions " +
         std::to_string(c.Contractions) + ", we " + std::to_string(c.We) + ", you " + std::to_string(c.You) +
         ", hedges " + std::to_string(c.Hedges) + ", passives " + std::to_string(c.Passives);
}

// The text with its bytes outside printable ASCII written as \xNN, for a
// failure message that shows what was counted.
std::string visible(std::string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : text) {
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// The two counters agree on `text`, counts and profile alike.
void expectAgree(std::string_view text) {
  const Counts want = referenceCount(text), got = count(text);
  EXPECT_EQ(got, want) << visible(text) << "\n got: " << describe(got) << "\nwant: " << describe(want);
  EXPECT_EQ(Measure(text), referenceMeasure(text)) << visible(text);
}

TEST(OnePassCounter, AgreesWithThePatternsOnTrickyTexts) {
  const char* const texts[] = {
      // Empty, blank and punctuation only.
      "", " ", "\t\n\f\r\v", "\u00a0\u2028\u3000", "...", "?!", "\u2014!?\u2026", "\u2019'-", "'s", "-'-",
      // Sentence ends: "\s" is ASCII and has no vertical tab; "$" is the end of the text only.
      "end.\vnext", "end.\fnext", "end.\rnext", "end.\u00a0next", "end.\u2028next", "end.\n", "end.\nnext",
      "e.g. this. And that.", "What?! Really... yes", "one.two", "a.!?. b?", ". . .",
      // Words: letters and digits of any script, joined by apostrophes and hyphens.
      "don't well-known rock\u2019n\u2019roll", "\u00e9t\u00e9 \u0663\u0664 x1", "a - b", "na\u00efve caf\u00e9's",
      "\u00fcber's", "stra\u00dfe's", "\u03a9mega's",
      // Contractions: straight and curly, every ending, any case, "\w" with digits and "_".
      "it's we'd I'm you're they've we'll don't", "IT'S WE'D I'M YOU'RE THEY'VE WE'LL DON'T", "don\u2019t",
      "9's _'s a_b's x''s it'sx it's_ it'S X'Re l'LL", "it'", "it\u2019", "'t 't", "could've might've",
      "dont' don't've o'clock rock'n'roll", "\u00e9'\u00e9", "its'", "it's's",
      // Long s and the Kelvin sign fold to s and k, and "\b" sees a non-word byte beside them.
      "u\u017f", "u\u017fa", "US us Us uS", "\u017fomewhat", "x\u017fomewhat", "perhap\u017fomewhat",
      "Our\u017felves our\u017f ours_ our1 our", "it'\u017f", "it'\u017fa's", "\u017f's", "a\u017f's", "\u017f\u017f's",
      "a\u017fa\u017fa\u017f's", "was \u212anown", "is \u212ae\u212aed", "be \u212aept", "was ta\u212aen",
      "\u212a's", "a\u212a's", "is \u017fet", "is \u017feen", "be \u017fent", "may\u017fomewhat", "\u017fee\u017fed",
      "\u017f\u017f", "\u212a\u212a\u212a", "mu\u017ft", "\u017fhown u\u017f", "yours\u017f your\u017felf",
      // Passives: every form of to be, white space of every kind, "\w+ed" and the irregular forms.
      "was built", "Is Done", "are given", "WERE KNOWN", "be made", "been seen", "being sent", "is set",
      "was shown", "are taken", "were written", "be found", "is held", "are kept", "was lost", "were paid",
      "is put", "is read", "was run", "were told", "was  \t\n\f\rbuilt", "was\vbuilt", "was\u00a0built",
      "is ed", "is red", "is reed\u017f", "is edited_", "is edited", "is reded", "is bedded-in", "been toldx",
      "is is built", "been been told", "being be made", "beingseen", "wasbuilt", "was built_", "was built's",
      "They were very tired", "it was wanted and was needed", "is 1ed", "is _ed", "is \u00e9d",
      // Hedges and pronouns among their look-alikes.
      "may Maybe MAYBE mayhem might-be could've perhaps-not apparently_", "we us our ours ourselves",
      "you your yours yourself yourselves", "We're we\u2019ve us'll", "weird user ourselvesx you_ your1",
      // Ill-formed bytes: each one byte of U+FFFD, never a word character.
      "\xff", "\xff" "ab", "it\xff's", "\xc5", "\xc5\xc5\xbfomewhat", "a\xc5\xc5\xbf's", "\xe2\xc5\xbf",
      "\xe2\x84", "\xe2\x84\xe2\x84\xaa's", "\xe2\x80", "it\xe2\x80's", "is \xc5\xbf\xbf" "et", "end.\xff",
      "\xed\xa0\x80", "we\xc0\xaf",
  };
  for (const char* t : texts) expectAgree(t);
}

TEST(OnePassCounter, FoldsLongSAndKelvinAsThePatternsDo) {
  // A few of the texts above with their counts written out, so that a
  // change to the reference itself shows.
  struct Case {
    std::string text;
    int64_t contractions, we, hedges, passives;
  } cases[] = {
      {"u\u017f", 0, 0, 0, 0},              // no "\b" after long s at the end
      {"u\u017fa", 0, 1, 0, 0},             // ...but before a word byte there is one
      {"perhap\u017fomewhat", 0, 0, 1, 0},  // one hedge: the matches do not overlap
      {"x\u017fomewhat", 0, 0, 1, 0},
      {"it'\u017fa's", 2, 0, 0, 0},
      {"was \u212anown", 0, 0, 0, 1},
      {"is reed\u017f", 0, 0, 0, 1},
      {"is is built", 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.text));
    const Counts got = count(c.text);
    EXPECT_EQ(got.Contractions, c.contractions);
    EXPECT_EQ(got.We, c.we);
    EXPECT_EQ(got.Hedges, c.hedges);
    EXPECT_EQ(got.Passives, c.passives);
  }
}

// Texts from a fixed-seed generator over the pieces the patterns care
// about: their words in mixed case with long s and Kelvin signs mixed in,
// word fragments, every kind of white space, sentence marks, apostrophes,
// non-ASCII letters and digits, and ill-formed bytes.
class TextGenerator {
 public:
  explicit TextGenerator(uint64_t seed) : state_(seed) {}

  std::string Text(int tokens) {
    std::string t;
    for (int i = 0; i < tokens; ++i) {
      if (below(10) < 6) {
        t += word();
      } else {
        t += pick(kSeparators);
      }
      if (below(10) < 5) t += pick(kSeparators);
    }
    return t;
  }

 private:
  static constexpr std::string_view kWords[] = {
      "we",     "us",     "our",      "ours",       "ourselves", "you",   "your",     "yours",   "yourself",
      "perhaps", "maybe", "possibly", "somewhat",   "arguably",  "presumably", "seemingly", "apparently",
      "might",  "could",  "may",      "is",         "are",       "was",   "were",     "be",      "been",
      "being",  "built",  "done",     "given",      "known",     "made",  "seen",     "sent",    "set",
      "shown",  "taken",  "written",  "found",      "held",      "kept",  "lost",     "paid",    "put",
      "read",   "run",    "told",     "ed",         "red",       "edited", "waked",   "don",     "it",
      "t",      "s",      "re",       "ve",         "ll",        "d",     "m",        "rock",    "n",
      "x",      "_",      "9",        "a1",         "mayhem",    "user",  "sk",       "ks",      "e",
  };
  static constexpr std::string_view kSeparators[] = {
      " ",  "  ",     "\t",     "\n",     "\v",      "\f",      "\r",      "\u00a0",  "\u2028",  ".",
      "!",  "?",      "...",    "?!",     "'",       "\u2019",  "-",       ",",       "\u2014",  "\u00e9",
      "\u00df", "\u03a9", "\u0663", "\u017f", "\u212a", "\xff",   "\xc5",    "\xe2\x84", "\xe2\x80", "_",
      "'s", "\u2019t", "'re",   "'ll",    "'d",      "'ve",     "'m",      ". ",      "! ",      "? ",
  };

  uint64_t next() {
    // xorshift64*: the same sequence on every platform and library.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  uint64_t below(uint64_t n) { return (next() >> 32) % n; }
  template <size_t N>
  std::string_view pick(const std::string_view (&list)[N]) {
    return list[below(N)];
  }

  // A pattern word or fragment, each letter possibly capital, each "s"
  // possibly long and each "k" possibly a Kelvin sign.
  std::string word() {
    std::string w;
    for (char c : pick(kWords)) {
      if (c == 's' && below(6) == 0) {
        w += "\u017f";
      } else if (c == 'k' && below(3) == 0) {
        w += "\u212a";
      } else if (c >= 'a' && c <= 'z' && below(4) == 0) {
        w += static_cast<char>(c - 'a' + 'A');
      } else {
        w += c;
      }
    }
    return w;
  }

  uint64_t state_;
};

TEST(OnePassCounter, AgreesWithThePatternsOnGeneratedTexts) {
  TextGenerator gen(0x5eed1234abcdULL);
  std::string all;
  for (int i = 0; i < 4000; ++i) {
    const std::string t = gen.Text(1 + i % 40);
    expectAgree(t);
    if (HasFailure()) return;  // one text is enough to show the disagreement
    all += t;
  }
  // And all of them as one text, where each search resumes after its last
  // match across what were the texts' edges.
  expectAgree(all);
}

}  // namespace
}  // namespace voice

/*
 * Checks the voice metrics from the bottom up: first the raw counters, then the rates built on
 * them, then the comparison of two texts and the text it yields, and last the baseline file. The
 * counting tests reach below the public header, calling the counters directly, and hold them
 * against the Unicode tables and against their own sums over short lines. Later tests feed
 * hand-made profiles and deltas to Diff and Compare, so a failure there points at that step and
 * not at the counting. Rates are often compared for exact equality, because the report promises
 * the same digits on every machine. Several expectations rest on the figures of the built-in
 * baseline, so changing those means working through the cases here again.
 */
#include "voice/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "voice/internal/count.h"

namespace voice {
namespace {

// A failed encoding is recorded as a test failure and yields "", so the caller carries on to its
// own checks without reading a value that isn't there.
std::string encode(const base::json::Value& v) {
  auto s = base::json::Encode(v);
  EXPECT_TRUE(s.ok());
  return s.ok() ? *s : "";
}

// "See e.g. this. And that." shows both rules at once: "e" and "g" are separate words, giving six,
// and the stop after "g" ends a sentence because a space follows while the one after "e" does not,
// giving three. In "What?! Really... yes" each run of marks counts once, and the unclosed "yes"
// adds no sentence.
TEST(Counting, WordsAndSentences) {
  struct Case {
    std::string text;
    int64_t words, sentences;
  } cases[] = {
      {"", 0, 0},
      {" \t\n\u00a0", 0, 0},
      {"no marks at all here", 5, 1},
      {"don't well-known rock\u2019n\u2019roll", 3, 1},
      {"a - b", 2, 1},             // a lone hyphen is no word
      {"\u00e9t\u00e9 \u0663\u0664 x1", 3, 1},  // any letter and decimal digit
      {"one.two", 2, 1},           // a full stop without a space after it
      {"See e.g. this. And that.", 6, 3},
      {"What?! Really... yes", 3, 2},
      {"end.", 1, 1},
      {"\xff" "ab", 1, 1},         // an ill-formed byte is U+FFFD, not a letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(countWords(c.text), c.words);
    EXPECT_EQ(countSentences(c.text), c.sentences);
  }
}

TEST(Counting, EveryCharacterReadsAsTheUnicodeTablesSay) {
  // The counter keeps the classes of the characters book text holds most
  // in tables and masks of its own: each of those, and a few beyond them,
  // must count as the Unicode tables class it.
  std::vector<char32_t> runes;
  // U+0000 to U+07FF covers the one-byte and two-byte UTF-8 forms. The later ranges add three-byte
  // characters, among them U+2019 and the wide spaces, and one four-byte letter.
  for (char32_t r = 0; r < 0x800; ++r) runes.push_back(r);
  for (char32_t r = 0x2000; r < 0x2080; ++r) runes.push_back(r);
  for (char32_t r : {U'\u3000', U'\u4e2d', U'\uff10', U'\U0001d400'}) runes.push_back(r);
  for (char32_t r : runes) {
    SCOPED_TRACE(static_cast<uint32_t>(r));
    const std::string ch = base::utf8::EncodeRune(r);
    const bool inWord = base::unicode::IsLetter(r) || base::unicode::IsDigit(r) || r == U'\'' || r == U'-' ||
                        r == U'\u2019';
    // A character that belongs in a word joins "a" and "b" into one; anything else splits them
    // into two.
    EXPECT_EQ(countWords("a" + ch + "b"), inWord ? 1 : 2);
    // Standing alone, a mark such as "." ends a sentence at the end of the text, and any other
    // visible character is an unclosed sentence, so both give 1 and only white space gives 0.
    EXPECT_EQ(countSentences(ch), base::unicode::IsSpace(r) ? 0 : 1);
    // And in a text long enough to be read many bytes at a time.
    std::string text;
    // The space after each "b" keeps the copies apart, so the expected counts are simply 20 times
    // those of one copy.
    for (int k = 0; k < 20; ++k) text += "a" + ch + "b ";
    EXPECT_EQ(countWords(text), inWord ? 20 : 40);
  }
}

TEST(Counting, ALongTextCountsAsItsShortLines) {
  // Long stretches of prose are read many bytes at a time, short texts a
  // byte at a time: a text of short lines must count as the sum of its
  // lines. Each line ends in " x.\n", so no match and no sentence runs
  // from one line into the next, and every line has a sentence end.
  static constexpr std::string_view kPieces[] = {
      "we",  "Us",    "our",   "you",  "YOURS", "perhaps", "may",  "could", "is",    "are", "was",  "been",
      "be",  "built", "made",  "told", "edited", "red",   "the",   "copy", "reads", "a",   "x1",   "9",
      "a_b", "_",     "__we",  " ",    " ",     " ",     ", ",   "; ",   ". ",    "! ",  "? ",   "...",
      "?!",  " (",    ") ",    "\t",   "\r",    "\v",    "\f",   ":",    "'s",    "-",   "don't", "\u00e9",
      "\u2019t", "\u017f", "\u212a", "\xff", "us\u017f", "\"",
  };
  // A fixed seed makes each run build the same texts, so a failure can be reproduced. It must not
  // be zero, since the shifts and exclusive-ors below would then yield zero forever.
  uint64_t state = 0x9e3779b97f4a7c15ull;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int book = 0; book < 300; ++book) {
    std::string text;
    Counts sum;
    for (int line = 0; line < 20; ++line) {
      std::string l;
      while (l.size() < 44) l += kPieces[next() % std::size(kPieces)];
      l += " x.\n";
      // The loop stops at 44 bytes or more, so with the longest piece of seven bytes a line is at
      // most 43 + 7 + 4 = 54 bytes. A new piece of more than 16 bytes could break this limit.
      ASSERT_LT(l.size(), 64u);
      const Counts c = count(l);
      // The sums are compared with the whole text's Counts as one value, so a count added to that
      // type needs its own line here.
      sum.Words += c.Words;
      sum.Sentences += c.Sentences;
      sum.Exclamations += c.Exclamations;
      sum.Questions += c.Questions;
      sum.Contractions += c.Contractions;
      sum.We += c.We;
      sum.You += c.You;
      sum.Hedges += c.Hedges;
      sum.Passives += c.Passives;
      text += l;
    }
    ASSERT_EQ(count(text), sum) << text;
  }
}

TEST(Measure, RatesFollowTheirDefinitions) {
  // The possessive "'s" counts as a contraction: the match goes by form, not by grammar, hence one
  // in three words.
  Profile p = Measure("the author's point");
  EXPECT_EQ(p.Words, 3);
  EXPECT_EQ(p.Sentences, 1);
  EXPECT_DOUBLE_EQ(p.ContractionRate, 1.0 / 3);
  EXPECT_EQ(p.MeanSentenceLen, 3);

  // The fifteen words hold three "we" forms (We, Our, us), one "you", two hedges (might, Perhaps)
  // and one passive (was collected). "Was it" has no participle and does not count as a passive.
  p = Measure("We think you might see it. Our data was collected by us! Was it? Perhaps.");
  EXPECT_EQ(p.Words, 15);
  EXPECT_EQ(p.Sentences, 4);
  EXPECT_EQ(p.Exclamations, 1);
  EXPECT_EQ(p.Questions, 1);
  // Counts times 1000 first, then divided: exactly these doubles.
  EXPECT_EQ(p.WePer1k, 3000.0 / 15);
  EXPECT_EQ(p.YouPer1k, 1000.0 / 15);
  EXPECT_EQ(p.HedgePer1k, 2000.0 / 15);
  EXPECT_EQ(p.PassiveRate, 1.0 / 4);
  EXPECT_EQ(p.MeanSentenceLen, 15.0 / 4);

  // No words: the four word rates are 0; a sentence is still counted.
  p = Measure("?!");
  EXPECT_EQ(p.Words, 0);
  EXPECT_EQ(p.Sentences, 1);
  EXPECT_EQ(p.WePer1k, 0);
  EXPECT_EQ(p.Questions, 1);
}

TEST(Measure, ScalesTheCountBeforeDividing) {
  // One "we" in nine words: 1000 / 9 is 111.11111111111111, while 1 / 9 x
  // 1000 would be 111.1111111111111. The report must carry the first, on
  // every build.
  const Profile p = Measure("we read the nine words of this short line");
  ASSERT_EQ(p.Words, 9);
  // The two orders of arithmetic differ only in the last bit, which EXPECT_DOUBLE_EQ would let
  // through, so the comparison has to be exact.
  EXPECT_EQ(p.WePer1k, 1000.0 / 9);
  const std::string json = encode(ToJSON(p));
  EXPECT_NE(json.find("\"wePer1k\": 111.11111111111111,"), std::string::npos) << json;
}

// A rise from 0 to 2 questions gives 1 instead of a division by zero, and 4 falling to 0 gives -1.
// The fields left at zero on both sides still get an entry, which is why the size is nine.
TEST(Diff, RelativeChangeOfEveryMetric) {
  Profile b, a;
  b.Words = 10, a.Words = 12;
  b.Questions = 0, a.Questions = 2;
  b.Exclamations = 0, a.Exclamations = 0;
  b.WePer1k = 4, a.WePer1k = 0;
  const Delta d = Diff(b, a);
  ASSERT_EQ(d.size(), 9u);
  EXPECT_DOUBLE_EQ(d.at("words"), 0.2);
  EXPECT_EQ(d.at("questions"), 1);
  EXPECT_EQ(d.at("exclamations"), 0);
  EXPECT_EQ(d.at("wePer1k"), -1);
}

TEST(Compare, BandsAndTheirExceptions) {
  const Baseline builtin = DefaultBaseline();
  struct Case {
    std::string name;
    std::string metric;
    double delta;
    std::string message;  // empty: no flag
  } cases[] = {
      {"questions from none to two", "questions", 1,
       "rhetorical questions rose by 100% against an expected -22%; house style keeps them and sharpens them as "
       "section pivots"},
      {"hedges falling to none pass", "hedgePer1k", -1, ""},
      {"hedges rising by 60%", "hedgePer1k", 0.6, "hedgePer1k rose by 60% against an expected -6%"},
      {"we falling far passes", "wePer1k", -1, ""},
      {"words shrinking", "words", -0.5,
       "the text fell in length by -50% against an expected 7%, which is more than a copyedit usually changes"},
      {"fell means below the expected change, not below zero", "passiveRate", -0.9,
       "passiveRate fell by -90% against an expected 13%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Delta d;
    // Each metric starts exactly at its expected change, so only the one overwritten next can
    // raise a flag.
    for (std::string_view m : kMetrics) d[std::string(m)] = builtin.at(std::string(m)).Expected;
    d[c.metric] = c.delta;
    const std::vector<Flag> flags = Compare(d, builtin);
    // The hedge case shows the exemption at work: -1 lies 0.94 from the expected -0.06, beyond the
    // tolerance of 0.63, yet passes because it is a fall. A rise to 0.6 is 0.66 away and is
    // flagged.
    if (c.message.empty()) {
      EXPECT_TRUE(flags.empty()) << flags.front().Message;
      continue;
    }
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].Metric, c.metric);
    EXPECT_EQ(flags[0].Observed, c.delta);
    EXPECT_EQ(flags[0].Message, c.message);
  }
}

TEST(Compare, EqualToleranceIsNotFlaggedAndOrderIsMetricOrder) {
  Baseline b{{"words", {0, 0.25}}, {"questions", {0, 0.5}}, {"unknown", {0, 0}}};
  Delta d{{"words", 0.25}, {"questions", 0.75}, {"unknown", 5}};
  // 0.25 is exact in binary, so the distance equals the tolerance precisely and tests that the
  // limit itself passes.
  EXPECT_TRUE(Compare({{"words", 0.25}}, b).empty());
  d["words"] = -0.3;
  const auto flags = Compare(d, b);
  // "unknown" is far outside its band but is not one of the nine metrics, so it raises nothing.
  // "words" comes before "questions", the reverse of the maps' key order, which shows that the
  // walk follows kMetrics.
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].Metric, "words");
  EXPECT_EQ(flags[1].Metric, "questions");
  // Only the fallback's four metrics can be flagged.
  Delta all;
  // A change of 10 exceeds every fallback band, and being a rise it also gets no exemption for
  // "wePer1k".
  for (std::string_view m : kMetrics) all[std::string(m)] = 10;
  std::vector<std::string> flagged;
  for (const Flag& f : Compare(all, FallbackBaseline())) flagged.push_back(f.Metric);
  EXPECT_EQ(flagged, (std::vector<std::string>{"words", "meanSentenceLen", "wePer1k", "exclamations"}));
}

TEST(Percent, RoundsWithoutNegativeZero) {
  struct Case {
    double fraction;
    std::string text;
  } cases[] = {
      {0, "0%"},       {-0.0, "0%"},     {-0.004, "0%"},  {-0.005, "0%"}, {0.004, "0%"},
      {-0.0051, "-1%"}, {0.07, "7%"},    {-0.22, "-22%"}, {1, "100%"},    {0.125, "12%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(Percent(c.fraction), c.text);
  }
  // In a message too.
  EXPECT_EQ(explain("youPer1k", -0.003, -0.004, 0), "youPer1k rose by 0% against an expected 0%");
}

TEST(NewReport, TwoEmptyTextsFlagNothing) {
  const Report r = NewReport("", "", DefaultBaseline());
  EXPECT_EQ(r.Before, Profile{});
  for (const auto& [k, v] : r.Delta) EXPECT_EQ(v, 0) << k;
  const std::string json = encode(ToJSON(r));
  EXPECT_NE(json.find("\"flags\": []"), std::string::npos) << json;
  // With all deltas zero and no flags, the report holds no negative number, so any "-0" would be a
  // negative zero that got through.
  EXPECT_EQ(json.find("-0"), std::string::npos) << json;
  // Delta keys sorted, profile keys in field order.
  const char* sorted[] = {"contractionRate", "exclamations", "hedgePer1k", "meanSentenceLen", "passiveRate",
                          "questions",       "wePer1k",      "words",      "youPer1k"};
  // The search starts at "delta" because both profiles carry the same keys earlier on. Each later
  // search starts from the previous hit, so it succeeds only if the keys come in this order.
  size_t at = json.find("\"delta\"");
  for (const char* k : sorted) {
    const size_t next = json.find(std::string("\"") + k + "\"", at);
    ASSERT_NE(next, std::string::npos) << k;
    at = next;
  }
  EXPECT_LT(json.find("\"words\""), json.find("\"sentences\""));
  EXPECT_LT(json.find("\"questions\""), json.find("\"meanSentenceLen\""));
}

TEST(Baselines, BuiltInAndFallback) {
  const Baseline b = DefaultBaseline();
  // All nine bands are required, so a fall back to the four-band baseline would fail here instead
  // of passing unnoticed.
  const Baseline want{{"words", {0.07, 0.2}},         {"meanSentenceLen", {0.04, 0.17}},
                      {"contractionRate", {-0.03, 0.54}}, {"wePer1k", {-0.33, 0.94}},
                      {"youPer1k", {-0.04, 0.62}},    {"exclamations", {0, 0.41}},
                      {"questions", {-0.22, 0.84}},   {"hedgePer1k", {-0.06, 0.63}},
                      {"passiveRate", {0.13, 0.96}}};
  EXPECT_EQ(b, want);
  EXPECT_EQ(FallbackBaseline().size(), 4u);
}

TEST(Baselines, MarshalEscapesAndEndsWithOneNewline) {
  // "words" is given first but "exclamations" is expected first, since the map sorts its keys.
  auto out = MarshalBaseline("a<b>&c.jsonl", 3, {{"words", {0.07, 0.2}}, {"exclamations", {0, 0.41}}});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out,
            "{\n  \"schema\": \"tovrel-zoror/voice-baseline@1\",\n  \"source\": \"a\\u003cb\\u003e\\u0026c.jsonl\",\n"
            "  \"pairs\": 3,\n  \"metrics\": {\n    \"exclamations\": {\n      \"expected\": 0,\n"
            "      \"tolerance\": 0.41\n    },\n    \"words\": {\n      \"expected\": 0.07,\n"
            "      \"tolerance\": 0.2\n    }\n  }\n}\n");
  // JSON has no form for NaN, so encoding must fail; the rfind from position 0 checks that the
  // message begins with the prefix.
  auto bad = MarshalBaseline("x", 1, {{"words", {std::numeric_limits<double>::quiet_NaN(), 1}}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message().rfind("writing voice baseline: ", 0), 0u) << bad.error().message();
}

TEST(Baselines, ParseReadsWhatMarshalWrites) {
  // "custom" is no metric, yet it must survive the round trip, since a baseline carries keys it
  // never consults.
  const Baseline b = {{"words", {0.07, 0.2}}, {"exclamations", {0, 0.41}}, {"custom", {-1, 2}}};
  auto bytes = MarshalBaseline("c.jsonl", 3, b);
  ASSERT_TRUE(bytes.ok());
  auto back = ParseBaseline(*bytes);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(*back, b);
  // Keys match without regard to case; a null band is (0, 0).
  auto loose = ParseBaseline(R"({"METRICS":{"words":null,"questions":{"Expected":0.5}}})");
  ASSERT_TRUE(loose.ok());
  // "questions" gives no tolerance, and the missing number reads as 0.
  EXPECT_EQ(*loose, (Baseline{{"words", {0, 0}}, {"questions", {0.5, 0}}}));
  // In turn: no bytes, a top level that is not an object, "metrics" missing, null and empty, and a
  // string where a number belongs.
  for (const char* bad : {"", "[]", "{}", R"({"metrics":null})", R"({"metrics":{}})",
                          R"({"metrics":{"words":{"expected":"x"}}})"}) {
    EXPECT_FALSE(ParseBaseline(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace voice

#include "rules/internal/anchors.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "rules/internal/run.h"

namespace rules {
namespace {

// The automaton and the plain scan agree on random texts over a small
// alphabet, where needles overlap themselves and each other often.
TEST(OccurrencesTest, AutomatonAgreesWithScan) {
  std::mt19937 rng(3);
  const std::u32string alphabet = U"ab\u00e9 ";
  auto random = [&](size_t n) {
    std::u32string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    const std::u32string hay = random(rng() % 400);
    std::vector<std::u32string> owned;
    for (int k = rng() % 12; k >= 0; --k) owned.push_back(random(rng() % 6));
    if (!owned.empty()) owned.push_back(owned.front());  // a repeated needle
    std::vector<std::u32string_view> needles(owned.begin(), owned.end());
    ASSERT_EQ(occurrences(hay, needles, true), occurrences(hay, needles, false)) << round;
  }
}

// Needles longer than the automaton keeps whole, many beginning alike,
// over a text made of a few repeated blocks so that they occur often and
// overlap.
TEST(OccurrencesTest, LongNeedlesAgreeWithScan) {
  std::mt19937 rng(7);
  const std::u32string alphabet = U"ab ";
  auto random = [&](size_t n) {
    std::u32string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 100; ++round) {
    const std::vector<std::u32string> blocks = {random(40), random(40), random(5)};
    std::u32string hay;
    for (int k = rng() % 60; k >= 0; --k) hay += blocks[rng() % blocks.size()];
    std::vector<std::u32string> owned;
    for (int k = rng() % 12; k >= 0; --k) {
      const size_t at = rng() % hay.size(), len = 20 + rng() % 90;
      owned.push_back(hay.substr(at, len));
      owned.push_back(owned.back() + U"b");  // the same beginning, longer
    }
    std::vector<std::u32string_view> needles(owned.begin(), owned.end());
    ASSERT_EQ(occurrences(hay, needles, true), occurrences(hay, needles, false)) << round;
  }
}

TEST(OccurrencesTest, CountsWithoutOverlap) {
  const std::vector<std::u32string_view> needles = {U"aa", U"aba", U"", U"x"};
  const std::vector<std::vector<size_t>> want = {{0, 2}, {3}, {}, {}};  // "aa" at 0 and 2, not 1
  for (bool automaton : {false, true}) EXPECT_EQ(occurrences(U"aaaaba", needles, automaton), want);
}

// A long paragraph full of findings (the automaton's case) gets the same
// anchors as one finding at a time would.
TEST(ResolveAnchorsTest, MatchesAnchorFor) {
  std::string text;
  std::mt19937 rng(5);
  const char* words[] = {"the", "data", "don't", "caf\u00e9", "--", "(see", "3).", "aa-aa", "  ", "x"};
  while (text.size() < 20000) {
    text += words[rng() % std::size(words)];
    text += ' ';
  }
  const std::u32string runes = base::utf8::Decode(text);
  std::vector<Diagnostic> ds;
  for (int i = 0; i < 2000; ++i) {
    Diagnostic d;
    const int64_t start = static_cast<int64_t>(rng() % runes.size());
    d.Span = {start, start + 1 + static_cast<int64_t>(rng() % 12)};
    ds.push_back(d);
  }
  ds.push_back(Diagnostic{});  // an empty span: no anchor
  std::vector<Diagnostic*> ptrs;
  for (Diagnostic& d : ds) ptrs.push_back(&d);
  resolveAnchors(runes, ptrs);
  int anchored = 0;
  for (const Diagnostic& d : ds) {
    ASSERT_EQ(d.Anchor, anchorFor(text, d.Span)) << d.Span.Start << " " << d.Span.End;
    anchored += d.Anchor.has_value();
  }
  EXPECT_GT(anchored, 1000);
}

}  // namespace
}  // namespace rules

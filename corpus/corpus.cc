/*
 * Derives the figures of an edit corpus from pairs already in memory: filtered lists, summary
 * counts, the voice baseline and the JSON forms of the results. One white-space walk serves both
 * the change test and the word counts, so the two agree on what a word is. The baseline goes from
 * pairs to groups, from each group's text to a delta, and from the spread of those deltas to a
 * tolerance. Reals pass through a step that drops the sign of zero before they are written.
 * Nothing is kept between calls.
 */
#include "corpus/corpus.h"

#include <cmath>
#include <map>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "corpus/internal/text.h"

// Baselines are committed files compared byte for byte.
#ifdef __FAST_MATH__
#error "corpus figures need IEEE arithmetic: build without -ffast-math"
#endif

namespace corpus {
namespace {

// Negative zero compares equal to 0, so it is replaced by the literal; other values, NaN included,
// come back unchanged.
double unsignedZero(double v) { return v == 0 ? 0.0 : v; }

// The voice delta from the author sentences to the published ones of the
// pairs `at` names, each sentence followed by one space. Each of the two
// texts is built, measured and dropped before the next.
template <typename Indexes>
voice::Delta deltaOf(const std::vector<Pair>& pairs, const Indexes& at) {
  std::string text;
  for (size_t i : at) text.append(pairs[i].Author).push_back(' ');
  const voice::Profile before = voice::Measure(text);
  // clear() keeps the allocation, so shrink_to_fit asks for it back; the library may decline, and
  // the figures stay the same.
  text.clear();
  text.shrink_to_fit();
  for (size_t i : at) text.append(pairs[i].Published).push_back(' ');
  return voice::Diff(before, voice::Measure(text));
}

// 0, 1, ... n-1 without storing them.
struct allIndexes {
  // Offers just what a range-for uses, so deltaOf can take the whole list or one group's index
  // vector. With n = 0 begin equals end and the text stays empty.
  size_t n;
  struct iter {
    size_t i;
    size_t operator*() const { return i; }
    iter& operator++() { return ++i, *this; }
    bool operator!=(const iter& o) const { return i != o.i; }
  };
  iter begin() const { return {0}; }
  iter end() const { return {n}; }
};

}  // namespace

// The half is judged on the product: 0.125 gives 12.5, then 13, then 0.13. unsignedZero comes last
// because rounding a small negative value leaves -0.
double twoDecimals(double v) { return unsignedZero(std::round(v * 100) / 100); }

namespace {

// The white space of Unicode among the ASCII bytes: tab to carriage return
// and the space.
bool asciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The next run of characters other than white space in `s` at or after
// byte `i`: its start in `start`, and the byte after it returned; s.size()
// with start == s.size() when there is none. Every byte that is not white
// space, an ill-formed one included, is text, as NormalizeQuery reads it.
size_t nextField(std::string_view s, size_t i, size_t& start) {
  // Sets `size` whatever the answer, because both loops below advance by it. The loops test the
  // bound first, so `k` is a byte of `s`.
  auto spaceAt = [&](size_t k, int& size) {
    const unsigned char c = static_cast<unsigned char>(s[k]);
    if (c < 0x80) {
      size = 1;
      return asciiSpace(c);
    }
    const base::utf8::Decoded d = base::utf8::DecodeAt(s, k);
    size = d.size;
    return d.valid && base::unicode::IsSpace(d.rune);
  };
  int size = 0;
  while (i < s.size() && spaceAt(i, size)) i += static_cast<size_t>(size);
  // For " ab c" from 0, start is 1 and 3 is returned; from 3, start is 4 and 5 is returned; from 5
  // both are 5, so nothing is left.
  start = i;
  while (i < s.size() && !spaceAt(i, size)) i += static_cast<size_t>(size);
  return i;
}

}  // namespace

// The two normal forms compared field by field, without building them.
bool Pair::Changed() const {
  size_t a = 0, b = 0;
  for (;;) {
    size_t as = 0, bs = 0;
    const size_t ae = nextField(Author, a, as), be = nextField(Published, b, bs);
    const std::string_view fa = std::string_view(Author).substr(as, ae - as);
    const std::string_view fb = std::string_view(Published).substr(bs, be - bs);
    // This test must come before the empty one: when one text runs out first, its empty field
    // differs from the other's and ends here. An empty field past this line means both ended
    // together, as "a b" and "a  b " do in the third round.
    if (fa != fb) return true;
    if (fa.empty()) return false;
    a = ae;
    b = be;
  }
}

// A pair with neither field set still gets a key, "docx-0", so no pair drops out of the grouping.
std::string group(const Pair& p) {
  if (!p.Product.empty()) return p.Product;
  return base::Sprintf("docx-%d", static_cast<long long>(p.Docx));
}

// nextField returns its own start only when no field is left, which ends the loop without counting
// the empty tail.
int64_t countFields(std::string_view s) {
  int64_t n = 0;
  size_t i = 0, start = 0;
  while ((i = nextField(s, i, start)) > start) ++n;
  return n;
}

// An empty filter lets everything through, so pairs whose own Split is empty cannot be asked for
// on their own. The result holds copies and keeps no tie to `pairs`.
std::vector<Pair> Select(const std::vector<Pair>& pairs, std::string_view split, std::string_view category) {
  std::vector<Pair> kept;
  for (const Pair& p : pairs) {
    if (!split.empty() && p.Split != split) continue;
    if (!category.empty() && p.Category != category) continue;
    kept.push_back(p);
  }
  return kept;
}

Stats Summarize(const std::vector<Pair>& pairs) {
  Stats s;
  for (const Pair& p : pairs) {
    ++s.Pairs;
    if (p.Changed()) {
      ++s.Changed;
    } else {
      ++s.Unchanged;
    }
    s.AuthorWords += countFields(p.Author);
    s.PublishedWord += countFields(p.Published);
  }
  // Without pairs the quotients would be 0/0, a NaN that is not even equal to itself; they keep
  // their initial 0 instead.
  if (s.Pairs > 0) {
    const double n = static_cast<double>(s.Pairs);
    s.ChangedRate = static_cast<double>(s.Changed) / n;
    s.MeanAuthorLen = static_cast<double>(s.AuthorWords) / n;
    s.MeanPubLen = static_cast<double>(s.PublishedWord) / n;
  }
  return s;
}

voice::Baseline DeriveBaseline(const std::vector<Pair>& pairs) {
  // Measured over the joined text of all pairs, not averaged from the group deltas below, which
  // feed the tolerance alone.
  const voice::Delta overall = deltaOf(pairs, allIndexes{pairs.size()});

  // Groups in ascending byte order of their keys, each keeping list order.
  std::map<std::string, std::vector<size_t>> groups;
  for (size_t i = 0; i < pairs.size(); ++i) groups[group(pairs[i])].push_back(i);
  std::map<std::string_view, std::vector<double>> perMetric;
  for (const auto& [key, at] : groups) {
    const voice::Delta d = deltaOf(pairs, at);
    // The lookup is unchecked, so voice::Diff has to return an entry for every name in
    // voice::kMetrics.
    for (std::string_view m : voice::kMetrics) perMetric[m].push_back(d.find(m)->second);
  }

  voice::Baseline b;
  for (std::string_view m : voice::kMetrics) {
    const std::vector<double>& xs = perMetric[m];
    double s = 0;
    // The sample form divides by n - 1, which is 0 for one group; s then stays 0 and the floor
    // below sets the tolerance.
    if (xs.size() >= 2) {
      const double n = static_cast<double>(xs.size());
      double sum = 0;
      for (double x : xs) sum += x;
      const double mean = sum / n;
      double squares = 0;
      for (double x : xs) squares += (x - mean) * (x - mean);
      s = std::sqrt(squares / (n - 1));
    }
    double tolerance = 2 * s;
    // The floor is applied before rounding: s = 0.05 gives 0.1, raised to 0.15, while s = 0.1
    // gives 0.2 and is kept.
    if (tolerance < 0.15) tolerance = 0.15;
    b[std::string(m)] = voice::Band{twoDecimals(overall.find(m)->second), twoDecimals(tolerance)};
  }
  return b;
}

base::json::Value ToJSON(const Stats& s) {
  base::json::Value v = base::json::Value::Object();
  v.Set("pairs", static_cast<long long>(s.Pairs));
  v.Set("changed", static_cast<long long>(s.Changed));
  v.Set("unchanged", static_cast<long long>(s.Unchanged));
  v.Set("changedRate", unsignedZero(s.ChangedRate));
  v.Set("authorWords", static_cast<long long>(s.AuthorWords));
  v.Set("publishedWords", static_cast<long long>(s.PublishedWord));
  v.Set("meanAuthorSentenceLen", unsignedZero(s.MeanAuthorLen));
  v.Set("meanPublishedSentenceLen", unsignedZero(s.MeanPubLen));
  return v;
}

base::json::Value ToJSON(const Score& s) {
  base::json::Value v = base::json::Value::Object();
  v.Set("pairs", static_cast<long long>(s.Pairs));
  v.Set("attempted", static_cast<long long>(s.Attempted));
  v.Set("exactMatch", static_cast<long long>(s.ExactMatch));
  v.Set("improved", static_cast<long long>(s.Improved));
  v.Set("worsened", static_cast<long long>(s.Worsened));
  v.Set("unchanged", static_cast<long long>(s.Unchanged));
  v.Set("meanTokenF1Before", unsignedZero(s.MeanTokenF1Before));
  v.Set("meanTokenF1After", unsignedZero(s.MeanTokenF1After));
  // Tested here because an empty map has to leave its key out altogether, not appear as an empty
  // object.
  if (!s.ByRule.empty()) {
    v.Set("byRule", base::json::Value::ObjectFrom(s.ByRule, [](int64_t n) { return static_cast<long long>(n); }));
  }
  if (!s.ByCategory.empty()) {
    v.Set("byCategory", base::json::Value::ObjectFrom(s.ByCategory, [](const CategoryScore& c) {
            base::json::Value o = base::json::Value::Object();
            o.Set("pairs", static_cast<long long>(c.Pairs));
            o.Set("attempted", static_cast<long long>(c.Attempted));
            o.Set("improved", static_cast<long long>(c.Improved));
            o.Set("worsened", static_cast<long long>(c.Worsened));
            o.Set("exactMatch", static_cast<long long>(c.Exact));
            return o;
          }));
  }
  return v;
}

base::json::Value ToJSON(const Calibration& c) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", c.Schema);
  v.Set("pairs", static_cast<long long>(c.Pairs));
  // A default-constructed Value is the null that an empty rule list is written as.
  if (c.Rules.empty()) {
    v.Set("rules", base::json::Value());
  } else {
    v.Set("rules", base::json::Value::ArrayFrom(c.Rules, [](const RuleAgreement& r) {
            base::json::Value o = base::json::Value::Object();
            o.Set("ruleId", r.RuleID);
            o.Set("agreed", static_cast<long long>(r.Agreed));
            o.Set("kept", static_cast<long long>(r.Kept));
            o.Set("neither", static_cast<long long>(r.Neither));
            o.Set("notComparable", static_cast<long long>(r.NotComparable));
            o.Set("rate", unsignedZero(r.Rate));
            return o;
          }));
  }
  return v;
}

}  // namespace corpus

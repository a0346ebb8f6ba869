// Scoring a candidate editor against the published sentences, and
// calibrating the rules one by one.
#include <map>
#include <unordered_map>

#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "chapter/locate.h"
#include "corpus/corpus.h"
#include "corpus/internal/text.h"

namespace corpus {
namespace {

// Lower-cases the whole text first, then cuts it at white space one code point at a time, so a
// multi-byte space splits words too. Runs of spaces, leading or trailing ones included, give no
// empty token.
std::vector<std::string> tokens(std::string_view s) {
  const std::string lower = base::unicode::ToLower(s);
  std::vector<std::string> out;
  std::string cur;
  size_t i = 0;
  while (i < lower.size()) {
    const base::utf8::Decoded d = base::utf8::DecodeAt(lower, i);
    if (base::unicode::IsSpace(d.rune)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has no guaranteed content, so it is cleared before the next token is
      // built.
      cur.clear();
    } else {
      cur.append(lower, i, static_cast<size_t>(d.size));
    }
    i += static_cast<size_t>(d.size);
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// The chapter a rule set runs over for one sentence.
chapter::Chapter sentenceChapter(std::string_view sentence) {
  chapter::Chapter ch;
  ch.Schema = "tovrel-zoror/chapter@1";
  chapter::Paragraph p;
  p.Pid = 0;
  p.Tag = "P";
  p.Text = std::string(sentence);
  p.Editable = true;
  // The only paragraph, so RulesCandidate can apply a finding's Span to the sentence without
  // checking which paragraph it belongs to.
  ch.Paragraphs.push_back(std::move(p));
  return ch;
}

// Bytes of multi-byte characters fall outside these ranges and are dropped, so texts that differ
// only in accented letters or punctuation come out equal.
std::string asciiAlnum(std::string_view s) {
  std::string out;
  for (char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

}  // namespace

double tokenF1(std::string_view c, std::string_view r) {
  const std::vector<std::string> ct = tokens(c), rt = tokens(r);
  if (ct.empty() && rt.empty()) return 1;
  if (ct.empty() || rt.empty()) return 0;
  // Counts the reference tokens not yet matched. The keys are views into the strings of `rt`,
  // which must stay unchanged while the map is in use.
  std::unordered_map<std::string_view, int64_t> left;
  for (const std::string& t : rt) ++left[t];
  int64_t x = 0;
  // Each match uses up one reference token, so repeats earn no extra credit: "a b b" against "a a
  // b" matches one "a" and one "b", giving x = 2, p = q = 2/3 and a result of 2/3.
  for (const std::string& t : ct) {
    auto it = left.find(t);
    if (it != left.end() && it->second > 0) {
      --it->second;
      ++x;
    }
  }
  // Without a shared token p and q are both 0, and the formula would divide 0 by 0.
  if (x == 0) return 0;
  const double p = static_cast<double>(x) / static_cast<double>(ct.size());
  const double q = static_cast<double>(x) / static_cast<double>(rt.size());
  return (2 * p * q) / (q + p);
}

bool comparable(std::string_view find, std::string_view replace) { return asciiAlnum(find) != asciiAlnum(replace); }

Score ScoreCandidate(const std::vector<Pair>& pairs, const Candidate& candidate) {
  Score s;
  double sumBefore = 0, sumAfter = 0;
  for (const Pair& p : pairs) {
    CategoryScore& cat = s.ByCategory[p.Category];
    ++cat.Pairs;
    const std::string a = chapter::NormalizeQuery(p.Author);
    const std::string b = chapter::NormalizeQuery(p.Published);
    // The candidate gets the raw sentence; only the comparisons use normalized text. A change that
    // normalization removes therefore counts as unchanged, and its rule ids are not tallied.
    const Proposal got = candidate(p.Author);
    const std::string c = chapter::NormalizeQuery(got.Sentence);
    const double before = tokenF1(a, b), after = tokenF1(c, b);
    if (c == a) {
      ++s.Unchanged;
    } else {
      ++s.Attempted;
      ++cat.Attempted;
      // An id listed twice in one proposal counts twice.
      for (const std::string& id : got.RuleIDs) ++s.ByRule[id];
      // An equal score counts as attempted but as neither improved nor worsened.
      if (after > before) {
        ++s.Improved;
        ++cat.Improved;
      } else if (after < before) {
        ++s.Worsened;
        ++cat.Worsened;
      }
    }
    // Independent of the branch above: an untouched sentence that already equals the published one
    // is an exact match too.
    if (c == b) {
      ++s.ExactMatch;
      ++cat.Exact;
    }
    sumBefore += before;
    sumAfter += after;
  }
  s.Pairs = static_cast<int64_t>(pairs.size());
  if (s.Pairs > 0) {
    s.MeanTokenF1Before = sumBefore / static_cast<double>(s.Pairs);
    s.MeanTokenF1After = sumAfter / static_cast<double>(s.Pairs);
  }
  return s;
}

// The returned function holds a reference to `set`, which must outlive it.
Candidate RulesCandidate(const rules::Set& set) {
  return [&set](std::string_view sentence) {
    const chapter::Chapter ch = sentenceChapter(sentence);
    const std::vector<rules::Diagnostic> ds = set.Run(ch);
    // From the last finding to the first, each fix applied when its span
    // fits the text as changed so far and still quotes its Find there:
    // working leftwards keeps the spans still to come valid.
    Proposal out;
    // Spans are applied as code point offsets, so the edits are made on UTF-32 text and not on
    // UTF-8 bytes.
    std::u32string t = base::utf8::Decode(sentence);
    for (size_t i = ds.size(); i-- > 0;) {
      const rules::Diagnostic& d = ds[i];
      if (!d.Fix) continue;
      const int64_t start = d.Span.Start, end = d.Span.End;
      if (start < 0 || start > end || end > static_cast<int64_t>(t.size())) continue;
      const std::u32string_view at = std::u32string_view(t).substr(static_cast<size_t>(start),
                                                                   static_cast<size_t>(end - start));
      // Drops a fix whose span no longer reads as its Find, for instance after an overlapping fix
      // to its right rewrote part of it.
      if (base::utf8::Encode(at) != d.Fix->Find) continue;
      t.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), base::utf8::Decode(d.Fix->Replace));
      out.RuleIDs.push_back(d.RuleID);
    }
    out.Sentence = base::utf8::Encode(t);
    return out;
  };
}

// Judges each fix on its own against the published sentence; no fix is applied, so one cannot
// affect another.
Calibration Calibrate(const std::vector<Pair>& pairs, const rules::Set& set) {
  struct tally {
    int64_t agreed = 0, kept = 0, neither = 0, notComparable = 0;
  };
  std::map<std::string, tally> byRule;  // ascending byte order of the id
  Calibration c;
  c.Pairs = static_cast<int64_t>(pairs.size());
  for (const Pair& p : pairs) {
    for (const rules::Diagnostic& d : set.Run(sentenceChapter(p.Author))) {
      if (!d.Fix) continue;
      tally& t = byRule[d.RuleID];
      if (!comparable(d.Fix->Find, d.Fix->Replace)) {
        // For example, "its" to "it's" leaves the same letters, so it is set aside here.
        ++t.notComparable;
      } else if (!d.Fix->Replace.empty() && contains(p.Published, d.Fix->Replace)) {
        ++t.agreed;
      } else if (!d.Fix->Find.empty() && contains(p.Published, d.Fix->Find)) {
        ++t.kept;
      } else {
        ++t.neither;
      }
    }
  }
  for (const auto& [id, t] : byRule) {
    RuleAgreement r{id, t.agreed, t.kept, t.neither, t.notComparable, 0};
    // Only decided cases enter the rate: 3 agreed, 1 kept and 5 neither give 0.75. With none
    // decided it stays 0, so read it together with the counts.
    if (t.agreed + t.kept > 0) r.Rate = static_cast<double>(t.agreed) / static_cast<double>(t.agreed + t.kept);
    c.Rules.push_back(std::move(r));
  }
  return c;
}

}  // namespace corpus

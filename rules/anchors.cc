#include "rules/internal/anchors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "base/unicode.h"
#include "base/utf8.h"

namespace rules {

namespace {

bool anchorWordRune(char32_t r) {
  return base::unicode::IsLetter(r) || base::unicode::IsDigit(r) || r == U'\'' || r == U'-' || r == U'_' ||
         r == U'\u2019';
}

bool alnum(char32_t r) { return base::unicode::IsLetter(r) || base::unicode::IsDigit(r); }

std::vector<size_t> scan(std::u32string_view hay, std::u32string_view needle) {
  std::vector<size_t> out;
  if (needle.empty()) return out;
  for (size_t at = hay.find(needle); at != std::u32string_view::npos; at = hay.find(needle, at + needle.size())) {
    out.push_back(at);
  }
  return out;
}

// Aho-Corasick over code points. Edges live in one hash table keyed by
// node and code point, as the alphabet is far too large for arrays (the
// root's ASCII edges, the busiest, also in an array).
class automaton {
 public:
  explicit automaton(const std::vector<std::u32string_view>& needles) : nodes_(1) {
    size_t total = 0;
    for (std::u32string_view n : needles) total += n.size();
    size_t cap = 16;
    shift_ = 60;
    while (cap < 2 * total + 2) {
      cap <<= 1;
      --shift_;
    }
    slots_.assign(cap, slot{});
    rootASCII_.fill(-1);
    for (size_t id = 0; id < needles.size(); ++id) {
      if (needles[id].empty()) continue;
      int32_t u = 0;
      for (char32_t r : needles[id]) {
        int32_t v = child(u, r);
        if (v < 0) {
          v = static_cast<int32_t>(nodes_.size());
          nodes_.push_back({});
          insert(key(u, r), v);
          if (u == 0 && r < 128) rootASCII_[r] = v;
          nodes_[static_cast<size_t>(u)].kids.emplace_back(r, v);
        }
        u = v;
      }
      nodes_[static_cast<size_t>(u)].out = static_cast<int32_t>(id);  // needles are distinct
    }
    // Breadth first, so every node's failure target is finished before it.
    std::vector<int32_t> queue;
    queue.reserve(nodes_.size());
    for (const auto& [r, v] : nodes_[0].kids) queue.push_back(v);
    for (size_t qi = 0; qi < queue.size(); ++qi) {
      const int32_t u = queue[qi];
      node& nu = nodes_[static_cast<size_t>(u)];
      const int32_t f = nu.fail;
      nu.dict = nodes_[static_cast<size_t>(f)].out >= 0 ? f : nodes_[static_cast<size_t>(f)].dict;
      for (const auto& [r, v] : nodes_[static_cast<size_t>(u)].kids) {
        nodes_[static_cast<size_t>(v)].fail = step(f, r);
        queue.push_back(v);
      }
    }
  }

  // Calls found(id, end) for every occurrence of every needle, in order of
  // the occurrence's end.
  template <typename Found>
  void run(std::u32string_view hay, Found found) const {
    int32_t u = 0;
    for (size_t i = 0; i < hay.size(); ++i) {
      u = step(u, hay[i]);
      const node& nu = nodes_[static_cast<size_t>(u)];
      for (int32_t x = nu.out >= 0 ? u : nu.dict; x >= 0; x = nodes_[static_cast<size_t>(x)].dict) {
        found(static_cast<size_t>(nodes_[static_cast<size_t>(x)].out), i + 1);
      }
    }
  }

 private:
  struct node {
    int32_t fail = 0;
    int32_t out = -1;   // the needle ending here
    int32_t dict = -1;  // the nearest node down the failure chain with a needle
    std::vector<std::pair<char32_t, int32_t>> kids;
  };

  // An open-addressing table: the search does a lookup per step, and a
  // node-based map makes that the whole cost.
  struct slot {
    uint64_t key = kEmpty;
    int32_t value = -1;
  };
  static constexpr uint64_t kEmpty = ~uint64_t{0};

  static uint64_t key(int32_t u, char32_t r) { return (static_cast<uint64_t>(u) << 32) | r; }

  // The product's top bits, which every bit of the key reaches.
  size_t home(uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_); }

  void insert(uint64_t k, int32_t v) {
    size_t i = home(k);
    while (slots_[i].key != kEmpty) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {k, v};
  }

  int32_t child(int32_t u, char32_t r) const {
    if (u == 0 && r < 128) return rootASCII_[r];
    const uint64_t k = key(u, r);
    for (size_t i = home(k);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == k) return slots_[i].value;
      if (slots_[i].key == kEmpty) return -1;
    }
  }

  int32_t step(int32_t u, char32_t r) const {
    while (true) {
      if (int32_t v = child(u, r); v >= 0) return v;
      if (u == 0) return 0;
      u = nodes_[static_cast<size_t>(u)].fail;
    }
  }

  std::vector<node> nodes_;
  std::vector<slot> slots_;  // at most half full
  int shift_ = 60;            // 64 less the table's size in bits
  std::array<int32_t, 128> rootASCII_;
};

}  // namespace

std::vector<chapter::Span> protectedRuns(const std::vector<chapter::Span>& spans, size_t n) {
  std::vector<chapter::Span> out;
  for (const chapter::Span& p : spans) {
    if (p.Start >= 0 && p.Start < p.End && static_cast<uint64_t>(p.End) <= n) out.push_back(p);
  }
  std::sort(out.begin(), out.end(), [](const chapter::Span& x, const chapter::Span& y) { return x.Start < y.Start; });
  // Overlapping pieces are one: an anchor reaching into either takes both.
  std::vector<chapter::Span> joined;
  for (const chapter::Span& p : out) {
    if (!joined.empty() && p.Start < joined.back().End) {
      joined.back().End = std::max(joined.back().End, p.End);
    } else {
      joined.push_back(p);
    }
  }
  return joined;
}

bool anchorSpan(std::u32string_view runes, const chapter::Span& s, size_t& a, size_t& b,
                const std::vector<chapter::Span>& protectedRuns) {
  const size_t n = runes.size();
  if (!(s.Start >= 0 && s.Start < s.End && static_cast<uint64_t>(s.End) <= n)) return false;
  a = static_cast<size_t>(s.Start);
  b = static_cast<size_t>(s.End);
  while (a > 0 && anchorWordRune(runes[a - 1]) && anchorWordRune(runes[a])) --a;
  while (b < n && anchorWordRune(runes[b - 1]) && anchorWordRune(runes[b])) ++b;
  // Back a word at a time until the anchor holds a letter or digit; only
  // what each step adds needs looking at.
  size_t seen = b;
  auto hasAlnum = [&]() {
    for (size_t i = a; i < seen; ++i) {
      if (alnum(runes[i])) return true;
    }
    seen = a;
    return false;
  };
  while (!hasAlnum() && a > 0) {
    --a;
    while (a > 0 && anchorWordRune(runes[a - 1])) --a;
  }
  // One code point, or punctuation alone, identifies nothing as a
  // quotation (a lone "3", a quote mark opening the paragraph): the stretch
  // takes in what follows, a blank-separated piece at a time, until it
  // holds a letter or digit; failing that, the word before.
  auto holdsAlnum = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (alnum(runes[i])) return true;
    }
    return false;
  };
  bool found = holdsAlnum(a, b);
  if (b - a == 1 || !found) {
    // Each piece is looked at once, as it is taken in; blanks the text
    // ends on are no piece, so "3" before them takes the word before.
    size_t c = b, end = b;
    do {
      while (c < n && base::unicode::IsSpace(runes[c])) ++c;
      const size_t piece = c;
      while (c < n && !base::unicode::IsSpace(runes[c])) ++c;
      if (c > piece) {
        end = c;
        found = found || holdsAlnum(piece, c);
      }
    } while (c < n && !found);
    if (end > b && found) {
      b = end;
    } else if (a > 0) {
      size_t d = a;
      while (d > 0 && base::unicode::IsSpace(runes[d - 1])) --d;
      while (d > 0 && !base::unicode::IsSpace(runes[d - 1])) --d;
      a = d;
    }
  }
  // A quotation may not cut protected text, so the anchor takes in every
  // protected piece it reaches into, whole. The pieces come sorted and
  // disjoint (protectedRuns), so one pass from the first that ends past a
  // does, however many the paragraph holds.
  auto p = std::partition_point(protectedRuns.begin(), protectedRuns.end(),
                                [&](const chapter::Span& q) { return static_cast<size_t>(q.End) <= a; });
  for (; p != protectedRuns.end() && static_cast<size_t>(p->Start) < b; ++p) {
    a = std::min(a, static_cast<size_t>(p->Start));
    b = std::max(b, static_cast<size_t>(p->End));
  }
  for (size_t i = a; i < b; ++i) {
    if (!base::unicode::IsSpace(runes[i])) return true;
  }
  return false;
}

std::vector<std::vector<size_t>> occurrences(std::u32string_view hay,
                                             const std::vector<std::u32string_view>& needles, bool useAutomaton) {
  std::vector<std::vector<size_t>> out(needles.size());
  if (!useAutomaton) {
    for (size_t id = 0; id < needles.size(); ++id) out[id] = scan(hay, needles[id]);
    return out;
  }
  // Distinct needles only: the automaton keeps one needle per node.
  std::unordered_map<std::u32string_view, size_t> firstOf;
  std::vector<std::u32string_view> distinct;
  std::vector<size_t> alias(needles.size());
  for (size_t id = 0; id < needles.size(); ++id) {
    auto [it, added] = firstOf.try_emplace(needles[id], distinct.size());
    if (added) distinct.push_back(needles[id]);
    alias[id] = it->second;
  }
  // The automaton holds each needle's first kPrefix code points only, and
  // a long needle is checked whole where its beginning is found: a
  // sentence-long anchor would otherwise cost the automaton a node per
  // code point. Needles that begin alike share their prefix's node.
  constexpr size_t kPrefix = 32;
  std::unordered_map<std::u32string_view, size_t> prefixOf;
  std::vector<std::u32string_view> prefixes;
  std::vector<std::vector<size_t>> sharing;  // by prefix: the distinct needles
  for (size_t id = 0; id < distinct.size(); ++id) {
    if (distinct[id].empty()) continue;
    auto [it, added] = prefixOf.try_emplace(distinct[id].substr(0, kPrefix), prefixes.size());
    if (added) {
      prefixes.push_back(it->first);
      sharing.emplace_back();
    }
    sharing[it->second].push_back(id);
  }
  std::vector<std::vector<size_t>> found(distinct.size());
  std::vector<size_t> nextFree(distinct.size(), 0);
  automaton(prefixes).run(hay, [&](size_t pre, size_t end) {
    const size_t start = end - prefixes[pre].size();
    for (size_t id : sharing[pre]) {
      if (start < nextFree[id]) continue;  // overlaps the one taken before
      const std::u32string_view n = distinct[id];
      if (n.size() > prefixes[pre].size() && hay.substr(start, n.size()) != n) continue;
      found[id].push_back(start);
      nextFree[id] = start + n.size();
    }
  });
  for (size_t id = 0; id < needles.size(); ++id) out[id] = found[alias[id]];
  return out;
}

void resolveAnchors(std::u32string_view runes, const std::vector<Diagnostic*>& ds,
                    const std::vector<chapter::Span>& protectedSpans) {
  const std::vector<chapter::Span> runs = protectedRuns(protectedSpans, runes.size());
  struct pending {
    Diagnostic* d;
    size_t a, b, needle;
  };
  std::vector<pending> work;
  std::unordered_map<std::u32string_view, size_t> needleOf;
  std::vector<std::u32string_view> needles;
  for (Diagnostic* d : ds) {
    size_t a = 0, b = 0;
    if (!anchorSpan(runes, d->Span, a, b, runs)) {
      d->Anchor.reset();
      continue;
    }
    auto [it, added] = needleOf.try_emplace(runes.substr(a, b - a), needles.size());
    if (added) needles.push_back(it->first);
    work.push_back({d, a, b, it->second});
  }
  if (work.empty()) return;
  // A scan per distinct text costs the paragraph's length each; past a
  // few of those the automaton's single pass is cheaper.
  const bool useAutomaton = needles.size() > 4 && runes.size() > 4096;
  const std::vector<std::vector<size_t>> at = occurrences(runes, needles, useAutomaton);
  for (const pending& w : work) {
    const std::vector<size_t>& starts = at[w.needle];
    auto it = std::lower_bound(starts.begin(), starts.end(), w.a);
    if (it == starts.end() || *it != w.a) {
      // Its own place is not one of the counted occurrences, so it could
      // not be located back to it.
      w.d->Anchor.reset();
      continue;
    }
    const int64_t mine = static_cast<int64_t>(it - starts.begin()) + 1;
    w.d->Anchor = AnchorRef{base::utf8::Encode(runes.substr(w.a, w.b - w.a)), starts.size() == 1 ? 0 : mine};
  }
}

}  // namespace rules

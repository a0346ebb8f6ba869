#include "docx/hunks.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/unicode.h"
#include "base/utf8.h"

namespace docx {
namespace {

// Tokens are views into the decoded text they were cut from: an edit's
// diff makes no copy of its words.
using token = std::u32string_view;

std::vector<token> tokenize(const std::u32string& s) {
  std::vector<token> out;
  const token all(s);
  size_t i = 0;
  while (i < s.size()) {
    bool space = s[i] == U' ';
    size_t j = i;
    while (j < s.size() && (s[j] == U' ') == space) ++j;
    out.push_back(all.substr(i, j - i));
    i = j;
  }
  return out;
}

template <class Tok>
std::vector<int32_t> lcsOf(const std::vector<Tok>& a, const std::vector<Tok>& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<int32_t> L((n + 1) * (m + 1), 0);
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      int32_t& cell = L[i * (m + 1) + j];
      if (a[i] == b[j]) cell = L[(i + 1) * (m + 1) + j + 1] + 1;
      else cell = std::max(L[(i + 1) * (m + 1) + j], L[i * (m + 1) + j + 1]);
    }
  }
  return L;
}

struct region {
  bool equal;
  int64_t aFrom, aTo, bFrom, bTo;
};

// Adds [aFrom,aTo) x [bFrom,bTo) to the list, merged into the last region
// when it is of the same kind.
void addRegion(std::vector<region>& rs, bool equal, int64_t aFrom, int64_t aTo, int64_t bFrom,
               int64_t bTo) {
  if (!rs.empty() && rs.back().equal == equal) {
    rs.back().aTo = aTo;
    rs.back().bTo = bTo;
    return;
  }
  rs.push_back({equal, aFrom, aTo, bFrom, bTo});
}

// The regions of the greedy walk over the full table.
std::vector<region> regionsByTable(const std::vector<token>& a, const std::vector<token>& b) {
  const int64_t n = int64_t(a.size()), m = int64_t(b.size());
  std::vector<int32_t> L = lcsOf(a, b);
  auto at = [&](int64_t i, int64_t j) { return L[size_t(i * (m + 1) + j)]; };
  std::vector<region> rs;
  int64_t i = 0, j = 0, p = 0, q = 0;
  while (i < n && j < m) {
    if (a[size_t(i)] == b[size_t(j)]) {
      if (i > p || j > q) addRegion(rs, false, p, i, q, j);
      addRegion(rs, true, i, i + 1, j, j + 1);
      ++i, ++j;
      p = i, q = j;
    } else if (at(i, j + 1) > at(i + 1, j)) {
      ++j;
    } else {
      ++i;
    }
  }
  if (p < n || q < m) addRegion(rs, false, p, n, q, m);
  return rs;
}

// The regions when the table would be too large: the common leading and
// trailing tokens are equal, everything between them one change.
std::vector<region> regionsByEnds(const std::vector<token>& a, const std::vector<token>& b) {
  const int64_t n = int64_t(a.size()), m = int64_t(b.size());
  int64_t pre = 0;
  while (pre < n && pre < m && a[size_t(pre)] == b[size_t(pre)]) ++pre;
  int64_t suf = 0;
  while (suf < n - pre && suf < m - pre && a[size_t(n - 1 - suf)] == b[size_t(m - 1 - suf)]) ++suf;
  std::vector<region> rs;
  if (pre > 0) addRegion(rs, true, 0, pre, 0, pre);
  if (pre < n - suf || pre < m - suf) addRegion(rs, false, pre, n - suf, pre, m - suf);
  if (suf > 0) addRegion(rs, true, n - suf, n, m - suf, m);
  return rs;
}

int64_t runeCount(const std::vector<token>& toks, int64_t from, int64_t to) {
  int64_t c = 0;
  for (int64_t k = from; k < to; ++k) c += int64_t(toks[size_t(k)].size());
  return c;
}

// Characters that hold a word together: a hunk is never cut inside a word.
bool inWord(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9');
  return base::unicode::IsLetter(r) || base::unicode::IsDigit(r) || base::unicode::IsMark(r);
}

// How many code points trimHunk takes off the front of `o` and `n`, the
// two sides of a hunk (an ASCII text in bytes): the longest head they
// share that ends outside a word on both sides, short of all of `o`.
template <class View>
size_t sharedHead(View o, View n) {
  size_t head = 0;
  const size_t most = std::min(o.size() - 1, n.size());
  for (size_t k = 1; k <= most && o[k - 1] == n[k - 1]; ++k) {
    // A cut between two word characters, on either side, is inside a word.
    if (!inWord(char32_t(o[k - 1])) || (!inWord(char32_t(o[k])) && (k >= n.size() || !inWord(char32_t(n[k]))))) {
      head = k;
    }
  }
  return head;
}

// The same at the back, for `o` and `n` past their shared head.
template <class View>
size_t sharedTail(View o, View n) {
  size_t tail = 0;
  const size_t most = std::min(o.size() - 1, n.size());
  for (size_t k = 1; k <= most && o[o.size() - k] == n[n.size() - k]; ++k) {
    const size_t oi = o.size() - k, ni = n.size() - k;
    if (!inWord(char32_t(o[oi])) || (!inWord(char32_t(o[oi - 1])) && (ni == 0 || !inWord(char32_t(n[ni - 1]))))) {
      tail = k;
    }
  }
  return tail;
}

template <class View>
std::pair<size_t, size_t> sharedEnds(View o, View n) {
  const size_t head = sharedHead(o, n);
  return {head, sharedTail(o.substr(head), n.substr(head))};
}

bool isASCII(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void trimHunk(std::string_view old, LocatedEdit& h) {
  // Texts that differ in their first and their last byte share neither end.
  if (old.empty() || h.Replace.empty() || (old.front() != h.Replace.front() && old.back() != h.Replace.back())) return;
  // The common head, cut back to a word edge on both sides, and leaving
  // old text to write the change on (an empty span is never written).
  size_t head = 0, tail = 0;
  std::string repl;
  if (isASCII(old) && isASCII(h.Replace)) {
    const std::string_view n = h.Replace;
    std::tie(head, tail) = sharedEnds(old, n);
    if (head == 0 && tail == 0) return;
    repl = std::string(n.substr(head, n.size() - head - tail));
  } else {
    const std::u32string o = base::utf8::Decode(old), n = base::utf8::Decode(h.Replace);
    std::tie(head, tail) = sharedEnds(std::u32string_view(o), std::u32string_view(n));
    if (head == 0 && tail == 0) return;
    repl = base::utf8::Encode(std::u32string_view(n).substr(head, n.size() - head - tail));
  }
  h.Span = Span{h.Span.Start + int64_t(head), h.Span.End - int64_t(tail)};
  h.Replace = std::move(repl);
}

std::vector<int32_t> lcsTable(const std::vector<std::u32string>& a,
                              const std::vector<std::u32string>& b) {
  return lcsOf(a, b);
}

std::optional<std::vector<hunk>> diffHunks(std::string_view oldText, std::string_view newText) {
  const std::u32string oldRunes = base::utf8::Decode(oldText);
  const std::u32string newRunes = base::utf8::Decode(newText);
  const auto a = tokenize(oldRunes);
  const auto b = tokenize(newRunes);
  const int64_t cells = int64_t(a.size() + 1) * int64_t(b.size() + 1);
  std::vector<region> rs = cells <= kMaxTableCells ? regionsByTable(a, b) : regionsByEnds(a, b);

  // Absorb short equal stretches (never the first region).
  std::vector<region> merged;
  for (size_t k = 0; k < rs.size(); ++k) {
    region r = rs[k];
    if (r.equal && k > 0 && runeCount(a, r.aFrom, r.aTo) <= 2) r.equal = false;
    addRegion(merged, r.equal, r.aFrom, r.aTo, r.bFrom, r.bTo);
  }

  const int64_t total = int64_t(oldRunes.size());
  int64_t kept = 0;
  for (const auto& r : merged)
    if (r.equal) kept += runeCount(a, r.aFrom, r.aTo);
  if (total == 0 || kept * 10 < total * 3) return std::nullopt;

  std::vector<hunk> out;
  for (const auto& r : merged) {
    if (r.equal) continue;
    hunk h;
    h.from = runeCount(a, 0, r.aFrom);
    h.to = h.from + runeCount(a, r.aFrom, r.aTo);
    std::u32string repl;
    for (int64_t k = r.bFrom; k < r.bTo; ++k) repl += b[size_t(k)];
    // A pure insertion takes one neighbouring code point: empty spans are
    // never written.
    if (h.from == h.to) {
      if (h.from > 0) {
        --h.from;
        repl.insert(repl.begin(), oldRunes[size_t(h.from)]);
      } else {
        h.to = 1;
        repl.push_back(oldRunes[0]);
      }
    }
    h.repl = base::utf8::Encode(repl);
    out.push_back(std::move(h));
  }
  return out;
}

std::vector<LocatedEdit> decomposeEdit(std::string_view text, const LocatedEdit& edit) {
  const int64_t n = int64_t(base::utf8::Count(text));
  const int64_t start = edit.Span.Start, end = edit.Span.End;
  if (!(0 <= start && start < end && end <= n)) return {edit};
  return decomposeSpanText(base::utf8::Slice(text, size_t(start), size_t(end)), edit);
}

std::vector<LocatedEdit> decomposeSpanText(std::string_view old, const LocatedEdit& edit) {
  const int64_t start = edit.Span.Start;
  if (old == edit.Replace) return {edit};
  auto hunks = diffHunks(old, edit.Replace);
  if (!hunks) {
    std::vector<LocatedEdit> out{edit};
    trimHunk(old, out[0]);
    return out;
  }
  // An ASCII text counts code points in bytes.
  const bool ascii = isASCII(old);
  std::vector<LocatedEdit> out;
  for (auto& h : *hunks) {
    const std::string_view part = ascii ? old.substr(size_t(h.from), size_t(h.to - h.from))
                                        : base::utf8::Slice(old, size_t(h.from), size_t(h.to));
    out.push_back(LocatedEdit{edit.ParaIndex, Span{start + h.from, start + h.to}, std::move(h.repl)});
    trimHunk(part, out.back());
  }
  return out;
}

}  // namespace docx

#include "rules/internal/family.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/shared.h"

namespace rules {

namespace {

namespace uc = base::unicode;

// The word one fix changes, as the text writes it, and whether the change
// is one of case only.
struct changedWord {
  std::string word;
  bool caseOnly = false;
};

std::u32string lowered(std::u32string_view w) {
  std::u32string out(w);
  for (char32_t& r : out) r = uc::ToLower(r);
  return out;
}

// The one word whose letters `fix` changes, when that is all it changes;
// none otherwise. The word must lie whole inside the fix's text, so that
// "the Web" gives "Web" and "labelled" gives "labelled".
std::optional<changedWord> wordOf(const Fix& fix) {
  const std::u32string f = base::utf8::Decode(fix.Find), r = base::utf8::Decode(fix.Replace);
  if (f == r || f.empty() || r.empty()) return std::nullopt;
  size_t a = 0;
  while (a < f.size() && a < r.size() && f[a] == r[a]) ++a;
  size_t b = 0;
  while (b < f.size() - a && b < r.size() - a && f[f.size() - 1 - b] == r[r.size() - 1 - b]) ++b;
  for (size_t k = a; k < f.size() - b; ++k) {
    if (!uc::IsLetter(f[k])) return std::nullopt;
  }
  for (size_t k = a; k < r.size() - b; ++k) {
    if (!uc::IsLetter(r[k])) return std::nullopt;
  }
  size_t ws = a, we = f.size() - b;
  while (ws > 0 && uc::IsLetter(f[ws - 1])) --ws;
  while (we < f.size() && uc::IsLetter(f[we])) ++we;
  // The replacement's word: the same start, the end moved by the change.
  const size_t re = we + r.size() - f.size();
  if (we - ws < 3 || re <= ws) return std::nullopt;
  const std::u32string_view from = std::u32string_view(f).substr(ws, we - ws);
  const std::u32string_view to = std::u32string_view(r).substr(ws, re - ws);
  for (char32_t c : to) {
    if (!uc::IsLetter(c)) return std::nullopt;
  }
  return changedWord{base::utf8::Encode(from), lowered(from) == lowered(to)};
}

struct family {
  bool caseOnly = true;
  bool mixed = false;
  std::vector<Diagnostic*> members;
};

// Prefixes a word of the same family may carry: "relabelled", "unlabelled".
constexpr std::u32string_view kPrefixes[] = {U"re", U"un", U"mis", U"pre", U"dis", U"de", U"co",
                                             U"non", U"over", U"under", U"sub", U"inter", U"out", U"self", U"multi"};

bool startsUpper(std::u32string_view rs, size_t i) { return i < rs.size() && uc::IsUpper(rs[i]); }

}  // namespace

void suggestWhereFamiliesStayMixed(const chapter::Chapter& ch, const std::vector<Diagnostic*>& findings) {
  std::unordered_map<std::string, family> families;
  std::unordered_map<int64_t, std::vector<chapter::Span>> fixed;  // pid: the spans fixes cover
  for (Diagnostic* d : findings) {
    if (!d->Fix) continue;
    fixed[d->Pid].push_back(d->Span);
    std::optional<changedWord> w = wordOf(*d->Fix);
    if (!w) continue;
    family& f = families[w->word];
    f.caseOnly = f.caseOnly && w->caseOnly;
    f.members.push_back(d);
  }
  if (families.empty()) return;
  // Each paragraph's fixed spans by start, with the furthest end reached
  // so far: a token is covered when a span that starts before its end
  // reaches past its start, found by one search rather than a look at
  // every fix of a long paragraph.
  struct coverage {
    std::vector<int64_t> starts, reach;
  };
  std::unordered_map<int64_t, coverage> cover;
  for (auto& [pid, spans] : fixed) {
    std::sort(spans.begin(), spans.end(),
              [](const chapter::Span& a, const chapter::Span& b) { return a.Start < b.Start; });
    coverage& c = cover[pid];
    for (const chapter::Span& sp : spans) {
      c.starts.push_back(sp.Start);
      c.reach.push_back(c.reach.empty() ? sp.End : std::max(c.reach.back(), sp.End));
    }
  }
  size_t open = families.size();
  std::u32string rs;
  std::vector<size_t> byteOf;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (open == 0) break;
    if (!p.Editable || p.Text.empty()) continue;
    const std::string_view text = p.Text;
    rs.clear();
    byteOf.clear();
    for (size_t i = 0; i < text.size();) {
      const base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
      rs.push_back(d.valid ? d.rune : char32_t(0xFFFD));
      byteOf.push_back(i);
      i += d.size > 0 ? size_t(d.size) : 1;
    }
    byteOf.push_back(text.size());
    std::optional<offsetSet> starts, quoted;
    const auto fixedHere = cover.find(p.Pid);
    const bool forcedCase = chapter::IsHeading(p.Tag) || p.Tag == "CAPTION";
    for (size_t s = 0; s < rs.size() && open > 0;) {
      if (!uc::IsLetter(rs[s])) {
        ++s;
        continue;
      }
      size_t e = s;
      while (e < rs.size() && uc::IsLetter(rs[e])) ++e;
      const std::u32string_view token = std::u32string_view(rs).substr(s, e - s);
      const chapter::Span span{int64_t(s), int64_t(e)};
      const std::u32string low = lowered(token);
      // The token itself, then the token after each prefix it carries.
      for (size_t k = 0; k <= std::size(kPrefixes); ++k) {
        size_t cut = 0;
        if (k > 0) {
          const std::u32string_view pre = kPrefixes[k - 1];
          if (low.size() < pre.size() + 3 || std::u32string_view(low).substr(0, pre.size()) != pre) continue;
          cut = pre.size();
        }
        auto it = families.find(base::utf8::Encode(token.substr(cut)));
        if (it == families.end() || it->second.mixed) continue;
        family& f = it->second;
        if (f.caseOnly && cut > 0) continue;
        bool covered = false;
        if (fixedHere != cover.end()) {
          const coverage& c = fixedHere->second;
          const size_t before = static_cast<size_t>(std::lower_bound(c.starts.begin(), c.starts.end(), span.End) -
                                                    c.starts.begin());
          covered = before > 0 && c.reach[before - 1] > span.Start;
        }
        for (const chapter::Span& c : p.Protected) covered = covered || c.Overlaps(span);
        if (covered) continue;
        if (!quoted) quoted = quotedOffsets(text);
        if (quoted->count(int64_t(byteOf[s]))) continue;
        if (f.caseOnly) {
          // A capital the position forces, or a name's, is no slip.
          if (forcedCase) continue;
          if (!starts) starts = sentenceStarts(text);
          if (starts->count(int64_t(byteOf[s]))) continue;
          size_t before = s;
          while (before > 0 && rs[before - 1] == U' ') --before;
          size_t prevStart = before;
          while (prevStart > 0 && uc::IsLetter(rs[prevStart - 1])) --prevStart;
          if (prevStart < before && startsUpper(rs, prevStart) && !starts->count(int64_t(byteOf[prevStart]))) continue;
          size_t after = e;
          while (after < rs.size() && rs[after] == U' ') ++after;
          if (after > e && startsUpper(rs, after)) continue;
        }
        f.mixed = true;
        --open;
      }
      s = e;
    }
  }
  for (auto& [word, f] : families) {
    if (!f.mixed) continue;
    for (Diagnostic* d : f.members) {
      d->Suggest = std::move(d->Fix);
      d->Fix.reset();
    }
  }
}

}  // namespace rules

// "mark_stranded": a note reference, a comment's anchor or a bookmark
// that an edit would leave standing on other words than it stood on.
//
// The writer keeps each mark between the same characters it stood between,
// so when the edit deletes or replaces the words a mark stands on, the
// mark stays, on whatever text is left before it: a footnote then comments
// on the sentence before, a comment points at new words, a cross-reference
// reads other text. Word shows nothing of the move.
//
// What a mark stands on: for a note reference (and a comment that marks a
// place), the last clause before it, taken back clause by
// clause until it holds four words or the sentence starts; for a comment
// or bookmark range, the words inside it. A note mark is stranded unless
// more than half of its words (a respelt word counts as kept) stand before
// it after the edit; a range, when none of its words that say something
// (no function word) stays inside it. So a copyedit inside the sentence, a
// typo fix of the last word, a recast that keeps the sentence's words, or a
// commented phrase shortened pass. A bookmark that marks a place is only
// lost where the text on both sides of it is rewritten.
#include <algorithm>
#include <iterator>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"

namespace gates {

namespace {

bool isSpaceRune(char32_t r) { return r == U' ' || r == U'\t' || r == U'\n' || r == U'\u00A0'; }

bool isTerminal(char32_t r) { return r == U'.' || r == U'!' || r == U'?' || r == U'\u2026'; }

bool isCloser(char32_t r) {
  return r == U'"' || r == U'\'' || r == U'\u2019' || r == U'\u201D' || r == U')' || r == U']';
}

bool isClauseBreak(char32_t r) {
  return r == U',' || r == U';' || r == U':' || r == U'\u2014' || r == U'\u2013' || r == U'(';
}

// Where the sentence holding position `p` of `t` starts: after the last
// white space before `p` that follows a sentence's closing mark (closing
// quotes and brackets after it included), or 0. The closing mark right
// before `p` belongs to the sentence.
size_t sentenceStart(const std::u32string& t, size_t p) {
  size_t i = p;
  while (i > 0 && (isSpaceRune(t[i - 1]) || isCloser(t[i - 1]) || isTerminal(t[i - 1]))) --i;
  for (size_t k = i; k > 0; --k) {
    if (!isSpaceRune(t[k - 1])) continue;
    size_t m = k - 1;
    while (m > 0 && isSpaceRune(t[m - 1])) --m;
    while (m > 0 && isCloser(t[m - 1])) --m;
    if (m > 0 && isTerminal(t[m - 1])) return k;
  }
  return 0;
}

// The words a point mark at `p` of `t` stands on: the last clause before
// it, with the clauses before that until there are four words or the
// sentence starts.
std::vector<std::string> wordsBefore(const std::u32string& t, size_t p) {
  const size_t from = sentenceStart(t, p);
  std::vector<std::string> out;
  size_t end = p;
  while (end > from) {
    size_t k = end;
    // The clause's own closing punctuation, then back to the break before it.
    while (k > from && (isSpaceRune(t[k - 1]) || isClauseBreak(t[k - 1]) || isTerminal(t[k - 1]) ||
                        isCloser(t[k - 1]))) {
      --k;
    }
    while (k > from && !isClauseBreak(t[k - 1])) --k;
    std::vector<std::string> clause = words(base::utf8::Encode(std::u32string_view(t).substr(k, end - k)));
    out.insert(out.begin(), clause.begin(), clause.end());
    if (out.size() >= 4) break;
    end = k;
  }
  return out;
}

// Edit distance of two words, for telling a respelling from another word.
size_t distance(std::u32string_view a, std::u32string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The same word respelt: the same first letter and at most one change in
// four letters (two at most), as a typo fix makes.
bool respelt(const std::string& a, const std::string& b) {
  const std::u32string x = base::utf8::Decode(a), y = base::utf8::Decode(b);
  if (x.size() < 3 || y.size() < 3 || x[0] != y[0]) return false;
  const size_t longer = std::max(x.size(), y.size());
  const size_t allowed = std::min<size_t>(2, std::max<size_t>(1, longer / 4));
  if (longer - std::min(x.size(), y.size()) > allowed) return false;
  return distance(x, y) <= allowed;
}

// How many of `old` the words `now` still hold, each used once: the same
// word first, then a respelling of it.
size_t kept(const std::vector<std::string>& old, std::vector<std::string> now) {
  size_t n = 0;
  std::vector<bool> matched(old.size(), false);
  for (size_t i = 0; i < old.size(); ++i) {
    auto it = std::find(now.begin(), now.end(), old[i]);
    if (it == now.end()) continue;
    now.erase(it);
    matched[i] = true;
    ++n;
  }
  for (size_t i = 0; i < old.size(); ++i) {
    if (matched[i]) continue;
    auto it = std::find_if(now.begin(), now.end(), [&](const std::string& w) { return respelt(old[i], w); });
    if (it == now.end()) continue;
    now.erase(it);
    ++n;
  }
  return n;
}

bool isPoint(const chapter::Mark& m) { return m.At.Start == m.At.End; }

// The mark as its author knows it.
std::string markName(const chapter::Mark& m) {
  if (m.Kind == "bookmark") return base::Sprintf("bookmark %q", m.Id);
  if (m.Kind == "footnote" || m.Kind == "endnote") return base::Sprintf("%s reference (id %s)", m.Kind, m.Id);
  return base::Sprintf("%s (id %s)", m.Kind, m.Id);
}

std::string remedy(const chapter::Mark& m) {
  if (m.Kind == "bookmark") {
    return "keep those words, or move the bookmark in Word first (a cross-reference to it would read other text)";
  }
  if (m.Kind == "comment") return "keep those words, or move or resolve the comment in Word first";
  return base::Sprintf("keep the words the note mark follows, or move or delete the %s in Word first", m.Kind);
}

}  // namespace

finding findMarkStranded(const editContext& c) {
  if (!c.located || !c.para || c.para->Marks.empty()) return {};
  const chapter::Span s = c.span;
  auto touches = [&s](const chapter::Mark& m) {
    if (isPoint(m)) return s.Start < m.At.Start && m.At.Start <= s.End;
    return m.At.Start < s.End && s.Start < m.At.End;
  };
  if (std::none_of(c.para->Marks.begin(), c.para->Marks.end(), touches)) return {};

  const std::u32string text = c.para->Runes();
  const std::u32string repl = base::utf8::Decode(c.replace);
  const size_t a = size_t(s.Start), f = size_t(s.End - s.Start), r = repl.size();
  const std::u32string_view quoted = std::u32string_view(text).substr(a, f);
  // What the edit leaves as it was at either end.
  size_t lp = 0;
  while (lp < f && lp < r && quoted[lp] == repl[lp]) ++lp;
  size_t ls = 0;
  while (ls < f - lp && ls < r - lp && quoted[f - 1 - ls] == repl[r - 1 - ls]) ++ls;
  std::u32string after = text.substr(0, a);
  after += repl;
  after += std::u32string_view(text).substr(a + f);
  // Where a position of the old text stands in the new: beside the same
  // characters where they stay; in the changed middle, a start before the
  // new text and an end after it.
  auto moved = [&](int64_t pos, bool isStart) -> size_t {
    const size_t q = size_t(pos) - a;
    if (q <= lp) return a + q;
    if (q >= f - ls) return a + r - (f - q);
    return isStart ? a + lp : a + r - ls;
  };

  for (const chapter::Mark& m : c.para->Marks) {
    // A chapter built in code may carry marks its text no longer holds.
    if (!touches(m) || m.At.Start < 0 || m.At.End < m.At.Start || m.At.End > int64_t(text.size())) continue;
    std::vector<std::string> old, now;
    std::u32string_view stood;
    if (isPoint(m) && m.Kind == "bookmark") {
      // A bookmark that marks a place (a link's target, an index entry)
      // stands between two characters: it loses its place only inside a
      // changed stretch, where the text on both sides of it goes. At either
      // end of the paragraph it marks the paragraph.
      const size_t q = size_t(m.At.Start) - a;
      if (m.At.Start == 0 || m.At.Start >= int64_t(text.size()) || q <= lp || q >= f - ls) continue;
      const size_t from = sentenceStart(text, size_t(m.At.Start));
      stood = std::u32string_view(text).substr(from, a + f - from);
      return fault(base::Sprintf("the edit rewrites the text on both sides of the place %s marks (%q); %s",
                                 markName(m), cutRunes(base::utf8::Encode(stood), 60), remedy(m)));
    }
    if (isPoint(m)) {
      const size_t p = size_t(m.At.Start);
      old = wordsBefore(text, p);
      now = wordsBefore(after, moved(m.At.Start, true));
      const size_t from = sentenceStart(text, p);
      stood = std::u32string_view(text).substr(from, p - from);
      if (old.empty() || 2 * kept(old, now) > old.size()) continue;
    } else {
      // The parts of the range outside the edit stay; only the part inside moves.
      const int64_t from = std::max(m.At.Start, s.Start), to = std::min(m.At.End, s.End);
      stood = std::u32string_view(text).substr(size_t(m.At.Start), size_t(m.At.End - m.At.Start));
      old = words(base::utf8::Encode(stood));
      const size_t nf = m.At.Start < s.Start ? size_t(m.At.Start) : moved(from, true);
      const size_t nt = m.At.End > s.End ? size_t(m.At.End) - f + r : moved(to, false);
      now = nt > nf ? words(base::utf8::Encode(std::u32string_view(after).substr(nf, nt - nf)))
                    : std::vector<std::string>{};
      // A range keeps its place while it keeps one of its words that say
      // something (any word, when it holds only function words).
      std::vector<std::string> content;
      std::copy_if(old.begin(), old.end(), std::back_inserter(content),
                   [](const std::string& w) { return !isStopWord(w); });
      if (old.empty() || kept(content.empty() ? old : content, now) > 0) continue;
    }
    // The words nearest a note mark are the ones that tell which it is.
    if (isPoint(m) && stood.size() > 60) {
      stood = stood.substr(stood.size() - 59);
      return fault(base::Sprintf("the edit takes away the words the %s stands on (%q); %s", markName(m),
                                 "…" + base::utf8::Encode(stood), remedy(m)));
    }
    return fault(base::Sprintf("the edit takes away the words the %s stands on (%q); %s", markName(m),
                               cutRunes(base::utf8::Encode(stood), 60), remedy(m)));
  }
  return {};
}

CheckResult checkMarkStranded(const editContext& c) { return kMarkStrandedCheck(c); }

}  // namespace gates

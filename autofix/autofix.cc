#include "autofix/autofix.h"

#include <string>

#include "base/unicode.h"
#include "base/utf8.h"
#include "gates/gates.h"

namespace autofix {
namespace {

// Counts the non-overlapping occurrences of `needle` in `hay` (code
// points) and finds the number of the one starting at `start`: 0 when none
// does.
struct occurrences {
  int64_t count = 0;
  int64_t at = 0;
};

occurrences countOccurrences(const std::u32string& hay, const std::u32string& needle,
                             int64_t start) {
  occurrences o;
  if (needle.empty()) return o;
  size_t pos = 0;
  while (pos + needle.size() <= hay.size()) {
    if (hay.compare(pos, needle.size(), needle) == 0) {
      ++o.count;
      if (int64_t(pos) == start) o.at = o.count;
      pos += needle.size();
    } else {
      ++pos;
    }
  }
  return o;
}

bool wordRune(char32_t r) { return base::unicode::IsLetter(r) || base::unicode::IsDigit(r); }

// White space that a fix keeps at either end is left out of its quotation:
// the gates quote without it, so a kept trailing space would be doubled.
void trimSharedSpace(chapter::Span& span, std::u32string& find, std::u32string& replace) {
  auto space = [](char32_t r) { return base::unicode::IsSpace(r); };
  while (!find.empty() && !replace.empty() && find.back() == replace.back() && space(find.back())) {
    find.pop_back();
    replace.pop_back();
    --span.End;
  }
  while (!find.empty() && !replace.empty() && find.front() == replace.front() &&
         space(find.front())) {
    find.erase(0, 1);
    replace.erase(0, 1);
    ++span.Start;
  }
}

// A quotation that is one character or only punctuation identifies no
// place, and the gates refuse it; the fix itself ("?." to "?", "a" to "an")
// may still be right. Such a fix quotes the neighbouring word as well,
// with the replacement widened alike: the word it touches, else the next
// word, else the word before. `find` and `replace` are widened in place
// and the span follows them.
void widenDegenerate(const std::u32string& text, chapter::Span& span, std::u32string& find,
                     std::u32string& replace) {
  auto degenerate = [](const std::u32string& f) {
    if (f.size() == 1) return true;
    for (char32_t r : f) {
      if (wordRune(r)) return false;
    }
    return true;
  };
  const int64_t n = int64_t(text.size());
  auto at = [&](int64_t i) { return text[size_t(i)]; };
  auto space = [](char32_t r) { return r == U' '; };
  for (int round = 0; round < 2 && degenerate(find); ++round) {
    int64_t s = span.Start, e = span.End;
    if (s > 0 && wordRune(at(s - 1))) {
      while (s > 0 && wordRune(at(s - 1))) --s;
    } else if (e < n && wordRune(at(e))) {
      while (e < n && wordRune(at(e))) ++e;
    } else {
      int64_t r = e;
      while (r < n && space(at(r))) ++r;
      if (r > e && r < n && wordRune(at(r))) {
        e = r;
        while (e < n && wordRune(at(e))) ++e;
      } else {
        int64_t l = s;
        while (l > 0 && space(at(l - 1))) --l;
        if (l < s && l > 0 && wordRune(at(l - 1))) {
          s = l;
          while (s > 0 && wordRune(at(s - 1))) --s;
        }
      }
    }
    if (s == span.Start && e == span.End) return;
    const std::u32string before = text.substr(size_t(s), size_t(span.Start - s));
    const std::u32string after = text.substr(size_t(span.End), size_t(e - span.End));
    find = before + find + after;
    replace = before + replace + after;
    span = {s, e};
  }
}

}  // namespace

std::vector<chapter::Edit> Plan(const chapter::Chapter& ch,
                                const std::vector<rules::Diagnostic>& findings) {
  std::vector<chapter::Edit> planned;
  // Findings come in paragraph order: each text is decoded once, not once
  // per fix.
  const chapter::Paragraph* decoded = nullptr;
  std::u32string text;
  for (const rules::Diagnostic& d : findings) {
    if (!d.Fix) continue;
    const chapter::Paragraph* p = ch.Para(d.Pid);
    if (!p) continue;
    const std::string under = p->Slice(d.Span);
    if (under.empty() || under != d.Fix->Find) continue;
    if (p != decoded) {
      text = base::utf8::Decode(p->Text);
      decoded = p;
    }
    chapter::Span span = d.Span;
    std::u32string find = base::utf8::Decode(under);
    std::u32string replace = base::utf8::Decode(d.Fix->Replace);
    trimSharedSpace(span, find, replace);
    widenDegenerate(text, span, find, replace);
    const occurrences o = countOccurrences(text, find, span.Start);
    // A fix is written where its own text is: when the counted occurrence
    // that starts at the span is not there (overlapping matches, "aaa"),
    // the quotation would land elsewhere, so the fix is left out.
    if (o.at == 0) continue;
    chapter::Edit e;
    e.Pid = d.Pid;
    e.Find = base::utf8::Encode(find);
    e.Replace = base::utf8::Encode(replace);
    e.Occurrence = o.count < 2 ? 0 : o.at;
    e.Category = "mechanics";
    e.Rule = d.RuleID;
    planned.push_back(std::move(e));
  }
  if (planned.empty()) return planned;
  // Only whether each passed is read, so no verdict outlives its turn.
  std::vector<chapter::Edit> kept;
  gates::RunEach(ch, planned, 0, [&](gates::Verdict& v) {
    if (v.Pass) kept.push_back(std::move(v.Edit));
  });
  return kept;
}

std::vector<chapter::Edit> PlanSet(const chapter::Chapter& ch, const rules::Set& set) {
  // The plan reads the fixes alone, never a context or an anchor.
  return Plan(ch, set.RunOnlyBare(ch, [](const rules::Meta& m) { return m.Autofix; }));
}

}  // namespace autofix

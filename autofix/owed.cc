/*
 * Settles which planned fixes may travel with a user's edits and which still need doing once the
 * batch is in. NewMechanical compares spans located in the unedited chapter and divides the plan;
 * the superseded half later goes to UnresolvedSupersessions, which applies the passing batch to a
 * copy through SimulateEdits and plans again on the result. Both filter edits through the same
 * gate run, so they should be given the same budget. All offsets count code points, so text is
 * decoded before splicing and encoded afterwards.
 */
#include "autofix/owed.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "autofix/autofix.h"
#include "base/format.h"
#include "base/utf8.h"
#include "gates/gates.h"

namespace autofix {
namespace {

// The edits of `verdicts` that passed, in order.
// The edits of `edits` that pass the gates, judged one at a time.
std::vector<chapter::Edit> passing(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, int64_t budget) {
  std::vector<chapter::Edit> out;
  gates::RunEach(ch, edits, budget, [&](gates::Verdict& v) {
    if (v.Pass) out.push_back(std::move(v.Edit));
  });
  return out;
}

struct located {
  chapter::Span span;
  // Borrowed from the caller's edit list, which outlives every located entry because these exist
  // only during SimulateEdits.
  const std::string* replace;
};

// `spans` clipped to [0, len], empty ones dropped, sorted by start, and
// overlapping or touching ones joined: the form extraction gives them.
std::vector<chapter::Span> normalise(std::vector<chapter::Span> spans, int64_t len) {
  std::vector<chapter::Span> kept;
  for (chapter::Span s : spans) {
    // Clamping comes before the emptiness test, so a span lying wholly past the end collapses and
    // is dropped. With len 8, [5,9), [-2,3), [3,4) and [12,15) become [0,4) and [5,8).
    s.Start = std::clamp<int64_t>(s.Start, 0, len);
    s.End = std::clamp<int64_t>(s.End, 0, len);
    if (s.Start < s.End) kept.push_back(s);
  }
  std::sort(kept.begin(), kept.end(), [](const chapter::Span& a, const chapter::Span& b) {
    return a.Start != b.Start ? a.Start < b.Start : a.End < b.End;
  });
  std::vector<chapter::Span> out;
  for (const chapter::Span& s : kept) {
    if (!out.empty() && s.Start <= out.back().End) {
      // The maximum matters when a span sits inside the previous one: [2,4) after [0,10) must not
      // shorten it.
      out.back().End = std::max(out.back().End, s.End);
    } else {
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace

Division NewMechanical(const chapter::Chapter& ch, const std::vector<chapter::Edit>& userEdits,
                       const std::vector<chapter::Edit>& planned, int64_t budget) {
  std::unordered_map<int64_t, std::vector<chapter::Span>> userSpans;
  for (const chapter::Edit& e : passing(ch, userEdits, budget)) {
    // User edits and fixes are both located in the same unedited chapter, which makes their spans
    // comparable.
    base::Result<chapter::Span> at = ch.Locate(e);
    if (at.ok()) userSpans[e.Pid].push_back(*at);
  }
  Division d;
  for (const chapter::Edit& fix : planned) {
    base::Result<chapter::Span> at = ch.Locate(fix);
    // Stays false when the fix does not locate or its paragraph has no passing user edit, and the
    // fix is then retained.
    bool covered = false;
    if (at.ok()) {
      auto found = userSpans.find(fix.Pid);
      if (found != userSpans.end()) {
        covered = std::any_of(found->second.begin(), found->second.end(),
                              [&](const chapter::Span& s) { return s.Overlaps(*at); });
      }
    }
    (covered ? d.Superseded : d.Retained).push_back(fix);
  }
  return d;
}

std::vector<chapter::Span> ShiftSpans(const std::vector<chapter::Span>& spans, int64_t start, int64_t end,
                                      int64_t replaceLen) {
  const int64_t delta = replaceLen - (end - start);
  std::vector<chapter::Span> out;
  out.reserve(spans.size());
  for (const chapter::Span& s : spans) {
    if (s.End <= start) {
      out.push_back(s);
    } else if (s.Start >= end) {
      out.push_back({s.Start + delta, s.End + delta});
    } else {
      // The end takes the larger value because a span ending inside the range would otherwise stop
      // short. Replacing [4,10) by 2 code points gives delta -4, so [5,7) has a shifted end of 3,
      // but the result is [4,6).
      out.push_back({std::min(s.Start, start), std::max(s.End + delta, start + replaceLen)});
    }
  }
  return out;
}

// The marks of a paragraph after the text [start, end) became `replaceLen`
// code points: ranges move as spans do; a point inside the replaced text
// stays a point, after the replacement, since a note reference cannot widen.
std::vector<chapter::Mark> shiftMarks(std::vector<chapter::Mark> marks, int64_t start, int64_t end,
                                      int64_t replaceLen) {
  for (chapter::Mark& m : marks) {
    // Read before At is overwritten, since ShiftSpans widens a point strictly inside the range. A
    // point at 5, with [4,8) replaced by 2 code points, comes back as [4,6) and is set to 6.
    const bool point = m.At.Start == m.At.End;
    m.At = ShiftSpans({m.At}, start, end, replaceLen).front();
    if (point && m.At.Start != m.At.End) m.At = {start + replaceLen, start + replaceLen};
  }
  return marks;
}

chapter::Chapter SimulateEdits(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits) {
  std::unordered_map<int64_t, std::vector<located>> byPid;
  for (const chapter::Edit& e : edits) {
    base::Result<chapter::Span> at = ch.Locate(e);
    if (!at.ok()) continue;
    std::vector<located>& list = byPid[e.Pid];
    // Only kept edits are compared, so a skipped one blocks nothing: of [0,5), [3,8) and [6,9) in
    // that order, the first and third are applied.
    const bool overlaps =
        std::any_of(list.begin(), list.end(), [&](const located& l) { return l.span.Overlaps(*at); });
    if (!overlaps) list.push_back({*at, &e.Replace});
  }
  chapter::Chapter sim = ch;
  for (chapter::Paragraph& p : sim.Paragraphs) {
    auto found = byPid.find(p.Pid);
    if (found == byPid.end()) continue;
    // Only the first paragraph of a pid is edited, as Locate found it.
    std::vector<located> list = std::move(found->second);
    byPid.erase(found);
    if (list.empty()) continue;
    // Right to left, so every span still points at the text it was
    // located in.
    std::sort(list.begin(), list.end(), [](const located& a, const located& b) { return a.span.Start > b.span.Start; });
    std::u32string text = base::utf8::Decode(p.Text);
    // Each splice shifts these copies in step with the text, so their offsets always match its
    // current state.
    std::vector<chapter::Span> prot = p.Protected, code = p.CodeShaped, bold = p.Bold;
    for (const located& l : list) {
      const int64_t n = static_cast<int64_t>(text.size());
      if (l.span.Start < 0 || l.span.End > n || l.span.Start > l.span.End) continue;
      const std::u32string repl = base::utf8::Decode(*l.replace);
      const int64_t len = static_cast<int64_t>(repl.size());
      text.replace(static_cast<size_t>(l.span.Start), static_cast<size_t>(l.span.Len()), repl);
      prot = ShiftSpans(prot, l.span.Start, l.span.End, len);
      code = ShiftSpans(code, l.span.Start, l.span.End, len);
      bold = ShiftSpans(bold, l.span.Start, l.span.End, len);
      p.Marks = shiftMarks(std::move(p.Marks), l.span.Start, l.span.End, len);
    }
    const int64_t n = static_cast<int64_t>(text.size());
    p.Text = base::utf8::Encode(text);
    // Normalising waits for the final length. A span whose whole text was deleted is empty by now
    // and disappears here.
    p.Protected = normalise(std::move(prot), n);
    p.CodeShaped = normalise(std::move(code), n);
    p.Bold = normalise(std::move(bold), n);
  }
  return sim;
}

std::vector<chapter::Edit> UnresolvedSupersessions(const chapter::Chapter& ch, const rules::Set& set,
                                                   const std::vector<chapter::Edit>& batch,
                                                   const std::vector<chapter::Edit>& superseded, int64_t budget) {
  if (superseded.empty()) return {};
  std::set<std::pair<int64_t, std::string>> keys;
  for (const chapter::Edit& f : superseded) keys.insert({f.Pid, f.Rule});
  // SimulateEdits keeps the earlier of two overlapping edits, so the batch must list user edits
  // first for them to win over retained fixes.
  const chapter::Chapter sim = SimulateEdits(ch, passing(ch, batch, budget));
  std::vector<chapter::Edit> owed;
  for (chapter::Edit& f : PlanSet(sim, set)) {
    // Matching goes by paragraph and rule, not by wording, because the user's rewrite may have
    // changed the text the fix would quote.
    auto key = keys.find({f.Pid, f.Rule});
    if (key == keys.end()) continue;
    keys.erase(key);  // one owed fix per paragraph and rule
    owed.push_back(std::move(f));
  }
  return owed;
}

std::string DescribeOwedFixes(const std::vector<chapter::Edit>& fixes) {
  std::string out;
  for (size_t i = 0; i < fixes.size(); ++i) {
    if (i > 0) out += "\n";
    const chapter::Edit& f = fixes[i];
    out += base::Sprintf("  pid %d %s: %q -> %q", f.Pid, f.Rule, f.Find, f.Replace);
  }
  return out;
}

}  // namespace autofix

#include "edit/prose.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/format.h"
#include "base/utf8.h"

namespace edit {
namespace {

bool prose(const chapter::Paragraph& p) {
  return p.Editable && !chapter::IsHeading(p.Tag) && p.Tag != "CAPTION" && !p.Text.empty();
}

// One located edit, filed under its pid in list order.
struct placed {
  int64_t pid;
  chapter::Span span;
  const std::string* replace;
};

// base::utf8::Advance, where a count below one moves nothing.
size_t advance(std::string_view s, size_t from, int64_t runes) {
  return runes > 0 ? base::utf8::Advance(s, from, static_cast<size_t>(runes)) : from;
}

// Appends `piece` as decoding and encoding it again would give it: as it
// is when it is well-formed, with each ill-formed byte as U+FFFD otherwise.
void appendClean(std::string& out, std::string_view piece, bool wellFormed) {
  if (wellFormed) {
    out.append(piece);
  } else {
    out += base::utf8::Sanitize(piece);
  }
}

}  // namespace

base::Error ZororBeforeAfter(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, ProseTexts& out) {
  out = ProseTexts{};
  size_t proseBytes = 0;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (prose(p)) proseBytes += p.Text.size() + 1;
  }
  out.Before.reserve(proseBytes);
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!prose(p)) continue;
    out.Before += p.Text;
    out.Before += '\n';
  }

  // Every edit located, then filed by pid with the list order kept within
  // a pid.
  std::vector<placed> located;
  located.reserve(edits.size());
  for (const chapter::Edit& e : edits) {
    base::Result<chapter::Span> at = ch.Locate(e);
    if (!at.ok()) return base::Errorf("locating an applied edit in paragraph %d: %w", e.Pid, at.error());
    located.push_back({e.Pid, *at, &e.Replace});
  }
  std::stable_sort(located.begin(), located.end(), [](const placed& a, const placed& b) { return a.pid < b.pid; });

  // Within each pid an edit overlapping one kept before it is dropped, the
  // earlier one kept; the kept ones are then ordered by their starts, so
  // the text is built in one pass from left to right. `kept` stays sorted
  // and disjoint, so one binary search tests an edit against all of them.
  std::vector<placed> kept;  // the kept edits of every pid, pid by pid
  std::vector<size_t> groupStart;  // where each pid's kept edits begin in `kept`
  kept.reserve(located.size());
  for (size_t i = 0; i < located.size();) {
    const int64_t pid = located[i].pid;
    const size_t first = kept.size();
    groupStart.push_back(first);
    for (; i < located.size() && located[i].pid == pid; ++i) {
      const placed& q = located[i];
      auto at = std::lower_bound(kept.begin() + static_cast<std::ptrdiff_t>(first), kept.end(), q.span.End,
                                 [](const placed& k, int64_t end) { return k.span.Start < end; });
      // `at` is the first kept edit starting at or after q's end; only the
      // one before it can reach into q.
      if (at != kept.begin() + static_cast<std::ptrdiff_t>(first) && std::prev(at)->span.End > q.span.Start) continue;
      kept.insert(at, q);
    }
  }
  groupStart.push_back(kept.size());

  // The kept edits of `pid`, or an empty range.
  auto editsOf = [&](int64_t pid) -> std::pair<size_t, size_t> {
    auto it = std::lower_bound(groupStart.begin(), groupStart.end() - 1, pid,
                               [&](size_t start, int64_t want) { return kept[start].pid < want; });
    if (it == groupStart.end() - 1 || kept[*it].pid != pid) return {0, 0};
    return {*it, *(it + 1)};
  };

  std::string after;
  after.reserve(proseBytes + proseBytes / 8);
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!prose(p)) continue;
    const auto [from, to] = editsOf(p.Pid);
    if (from == to) {
      after += p.Text;
      after += '\n';
      continue;
    }
    const std::string_view text = p.Text;
    const bool textValid = base::utf8::Valid(text);
    int64_t rune = 0;     // the code point `byte` stands at
    size_t byte = 0;
    for (size_t k = from; k < to; ++k) {
      const placed& q = kept[k];
      if (q.span.Start < rune) return base::Errorf("paragraph %d: an edit's span runs past the text", p.Pid);
      const size_t start = advance(text, byte, q.span.Start - rune);
      const size_t end = start == std::string_view::npos ? start : advance(text, start, q.span.Len());
      if (end == std::string_view::npos) return base::Errorf("paragraph %d: an edit's span runs past the text", p.Pid);
      appendClean(after, text.substr(byte, start - byte), textValid);
      appendClean(after, *q.replace, base::utf8::Valid(*q.replace));
      byte = end;
      rune = q.span.End;
    }
    appendClean(after, text.substr(byte), textValid);
    after += '\n';
  }
  out.After = std::move(after);
  return base::Error();
}

}  // namespace edit

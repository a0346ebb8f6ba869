#include "edit/prose.h"

#include <algorithm>
#include <unordered_map>

#include "base/format.h"
#include "base/utf8.h"

namespace edit {
namespace {

bool prose(const chapter::Paragraph& p) {
  return p.Editable && !chapter::IsHeading(p.Tag) && p.Tag != "CAPTION" && !p.Text.empty();
}

// One located edit of a paragraph.
struct placed {
  chapter::Span span;
  const std::string* replace;
};

}  // namespace

base::Error ZororBeforeAfter(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, ProseTexts& out) {
  out = ProseTexts{};
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (prose(p)) out.Before += p.Text + "\n";
  }

  // Filed by pid, in list order; an edit overlapping one already filed for
  // its paragraph is dropped, the earlier one kept.
  std::unordered_map<int64_t, std::vector<placed>> byPid;
  for (const chapter::Edit& e : edits) {
    base::Result<chapter::Span> at = ch.Locate(e);
    if (!at.ok()) return base::Errorf("locating an applied edit in paragraph %d: %w", e.Pid, at.error());
    std::vector<placed>& list = byPid[e.Pid];
    const bool overlaps =
        std::any_of(list.begin(), list.end(), [&](const placed& q) { return q.span.Overlaps(*at); });
    if (!overlaps) list.push_back({*at, &e.Replace});
  }

  std::string after;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!prose(p)) continue;
    auto found = byPid.find(p.Pid);
    if (found == byPid.end() || found->second.empty()) {
      after += p.Text + "\n";
      continue;
    }
    std::vector<placed>& list = found->second;
    // Spans that do not overlap are ordered by their starts; the text is
    // built in one pass from left to right.
    std::sort(list.begin(), list.end(), [](const placed& a, const placed& b) { return a.span.Start < b.span.Start; });
    const std::u32string text = base::utf8::Decode(p.Text);
    const int64_t n = static_cast<int64_t>(text.size());
    std::u32string next;
    int64_t from = 0;
    for (const placed& q : list) {
      if (q.span.End > n || q.span.Start < from) {
        return base::Errorf("paragraph %d: an edit's span runs past the text", p.Pid);
      }
      next.append(text, static_cast<size_t>(from), static_cast<size_t>(q.span.Start - from));
      next += base::utf8::Decode(*q.replace);
      from = q.span.End;
    }
    next.append(text, static_cast<size_t>(from), std::u32string::npos);
    after += base::utf8::Encode(next) + "\n";
  }
  out.After = std::move(after);
  return base::Error();
}

}  // namespace edit

#include "cli/internal/accepted.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "chapter/locate.h"

namespace cli {
namespace {

constexpr std::string_view kExtractAgain =
    "; to change it, accept the changes (`tovrel-prose accept`), extract the accepted document and write the record "
    "against it";

// Byte offsets of the non-overlapping matches of `q` in `text`, left to
// right, as the locator counts them.
std::vector<size_t> matches(std::string_view text, std::string_view q) {
  std::vector<size_t> out;
  if (q.empty()) return out;
  for (size_t at = text.find(q); at != std::string_view::npos; at = text.find(q, at + q.size())) out.push_back(at);
  return out;
}

// The byte offset of code point `rune` of `text`.
size_t byteOf(std::string_view text, int64_t rune) {
  size_t at = 0;
  for (int64_t n = 0; n < rune && at < text.size(); ++n) at += std::max(1, base::utf8::DecodeAt(text, at).size);
  return at;
}

// Where a quotation of a joined paragraph goes in the merged one.
struct placement {
  bool own = false;    // the quotation does not place in the paragraph as the user read it
  std::string reason;  // empty: placed, at `occurrence`
  std::string detail;
  int64_t occurrence = 0;
};

// Places the quotation `find` (occurrence `occ` of the paragraph as
// written, `was` the pid then) within the part `at.Within` of the merged
// paragraph `merged`.
placement placeIn(const std::string& find, int64_t occ, int64_t was, const docx::PidPlace& at,
                  const std::string& merged) {
  placement out;
  const std::string q = chapter::NormalizeQuery(find);
  const std::vector<size_t> own = matches(at.Text, q);
  const size_t n = own.size();
  if (q.empty() || n == 0 || (occ == 0 && n > 1) || occ > static_cast<int64_t>(n)) {
    out.own = true;
    return out;
  }
  const size_t rank = occ > 0 ? static_cast<size_t>(occ - 1) : 0;
  // The merged paragraph's matches, and those that lie in the part.
  const std::vector<size_t> all = matches(merged, q);
  const size_t from = byteOf(merged, at.Within.Start), to = byteOf(merged, at.Within.End);
  std::vector<size_t> inPart;  // indexes into `all`
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] >= from && all[i] + q.size() <= to) inPart.push_back(i);
  }
  if (inPart.size() != n) {
    out.reason = "paragraph_merged";
    out.detail = base::Sprintf(
        "accepting the document's tracked changes merged paragraph %d with its neighbour, and %q no longer stands "
        "as it did in the part of the merged paragraph that came from paragraph %d%s",
        was, find, was, kExtractAgain);
    return out;
  }
  out.occurrence = static_cast<int64_t>(inPart[rank]) + 1;
  return out;
}

std::string removedDetail(int64_t was) {
  return base::Sprintf(
      "accepting the document's tracked changes removed paragraph %d with its deleted table row or cell, so nothing "
      "of it is left to change",
      was);
}

// The first index of `mapped` equal to `x`, as an index of the list as
// written, or none.
template <typename T>
std::optional<size_t> originOf(const std::vector<T>& mapped, const std::vector<size_t>& from, const T& x) {
  auto it = std::find(mapped.begin(), mapped.end(), x);
  if (it == mapped.end()) return std::nullopt;
  return from[static_cast<size_t>(it - mapped.begin())];
}

// The refusals of one kind given back: those of the writer whose record
// is one of `mapped`, as the record written (at index `from`), with their
// sentence renumbered; those made here; all in the order of the records
// as written, then the writer's others in their order.
template <typename R, typename T>
std::vector<R> giveBack(const acceptedList& m, const std::vector<R>& fromWriter, const std::vector<T>& mapped,
                        const std::vector<size_t>& from, const std::vector<T>& written,
                        const std::vector<unplaced>& here, T R::*record) {
  std::vector<std::pair<size_t, R>> keyed;
  constexpr size_t kAfter = std::numeric_limits<size_t>::max();
  for (const unplaced& u : here) keyed.push_back({u.index, R{written[u.index], u.reason, u.detail}});
  for (const R& r : fromWriter) {
    std::optional<size_t> origin = originOf(mapped, from, r.*record);
    if (!origin) {
      keyed.push_back({kAfter, r});
      continue;
    }
    R back = r;
    back.*record = written[*origin];
    back.Detail = m.userDetail(r.Detail, (r.*record).Pid, written[*origin].Pid);
    keyed.push_back({*origin, std::move(back)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<R> out;
  out.reserve(keyed.size());
  for (auto& [key, r] : keyed) out.push_back(std::move(r));
  return out;
}

}  // namespace

bool movesParagraphs(const std::vector<docx::PidPlace>& pids) {
  for (size_t i = 0; i < pids.size(); ++i) {
    if (pids[i].Pid != static_cast<int64_t>(i) || pids[i].Joined) return true;
  }
  return false;
}

acceptedList mapThroughAcceptance(const chapter::EditList& list, const std::vector<docx::PidPlace>& pids,
                                  const chapter::Chapter& ch) {
  acceptedList m;
  m.written = list;
  m.list.Schema = list.Schema;
  m.soleSource.assign(ch.Paragraphs.size(), -1);
  {
    std::vector<int> sources(ch.Paragraphs.size(), 0);
    for (size_t i = 0; i < pids.size(); ++i) {
      const int64_t p = pids[i].Pid;
      if (p < 0 || p >= static_cast<int64_t>(sources.size())) continue;
      if (++sources[static_cast<size_t>(p)] == 1) m.soleSource[static_cast<size_t>(p)] = static_cast<int64_t>(i);
    }
    for (size_t p = 0; p < sources.size(); ++p) {
      if (sources[p] > 1) m.soleSource[p] = -1;
    }
  }
  const int64_t known = static_cast<int64_t>(pids.size());
  // The place of pid `was`; null for a pid the document never had, which
  // stays as written and is refused as any unknown pid.
  auto placeOf = [&](int64_t was) -> const docx::PidPlace* {
    return was >= 0 && was < known ? &pids[static_cast<size_t>(was)] : nullptr;
  };
  auto mergedText = [&](int64_t pid) -> const std::string& {
    static const std::string kNone;
    const chapter::Paragraph* p = ch.Para(pid);
    return p != nullptr ? p->Text : kNone;
  };

  // The paragraph `was` as the user read it, alone in a chapter: the
  // merged paragraph's record with the text of its part.
  auto asWritten = [&](int64_t was, const docx::PidPlace& at) {
    chapter::Chapter one;
    chapter::Paragraph p;
    if (const chapter::Paragraph* now = ch.Para(at.Pid)) p = *now;
    p.Pid = was;
    p.Text = at.Text;
    p.Protected.clear();
    p.CodeShaped.clear();
    one.Paragraphs.push_back(std::move(p));
    return one;
  };

  // A quoted record: moved, or refused into `refused`. `T` carries Pid,
  // Find and Occurrence; `ownRefusal` gives the refusal of a quotation
  // that does not place in its paragraph as the user read it, as the
  // writer would give it there.
  auto quoted = [&](const auto& records, auto& out, std::vector<size_t>& from, std::vector<unplaced>& refused,
                    auto ownRefusal) {
    for (size_t i = 0; i < records.size(); ++i) {
      auto r = records[i];
      const docx::PidPlace* at = placeOf(r.Pid);
      if (at != nullptr && at->Pid < 0) {
        refused.push_back({i, "paragraph_removed", removedDetail(r.Pid)});
        continue;
      }
      if (at != nullptr && at->Joined) {
        placement p = placeIn(r.Find, r.Occurrence, r.Pid, *at, mergedText(at->Pid));
        if (p.own) {
          auto [reason, detail] = ownRefusal(asWritten(r.Pid, *at), r);
          refused.push_back({i, std::move(reason), std::move(detail)});
          continue;
        }
        if (!p.reason.empty()) {
          refused.push_back({i, std::move(p.reason), std::move(p.detail)});
          continue;
        }
        r.Occurrence = p.occurrence;
      }
      if (at != nullptr) r.Pid = at->Pid;
      out.push_back(std::move(r));
      from.push_back(i);
    }
  };
  using refusal = std::pair<std::string, std::string>;
  quoted(list.Edits, m.list.Edits, m.editFrom, m.edits, [](const chapter::Chapter& one, const chapter::Edit& e) {
    const std::vector<gates::CheckResult> failed = gates::Run(one, e).Failures();
    return failed.empty() ? refusal{"find_missing", ""} : refusal{failed.front().Name, failed.front().Detail};
  });
  quoted(list.Comments, m.list.Comments, m.commentFrom, m.comments,
         [](const chapter::Chapter& one, const chapter::Comment& c) {
           std::optional<edit::CommentRejection> r = edit::CheckComment(one, c);
           return r ? refusal{r->Reason, r->Detail} : refusal{"find_missing", ""};
         });
  quoted(list.Formats, m.list.Formats, m.formatFrom, m.formats,
         [](const chapter::Chapter& one, const chapter::Format& f) {
           const std::vector<std::optional<edit::FormatRejection>> r = edit::CheckFormats(one, {f});
           return r.front() ? refusal{r.front()->Reason, r.front()->Detail} : refusal{"find_missing", ""};
         });

  for (size_t i = 0; i < list.Styles.size(); ++i) {
    chapter::StyleOverride s = list.Styles[i];
    if (const docx::PidPlace* at = placeOf(s.Pid)) {
      std::string reason;
      if (at->Pid < 0) {
        reason = "paragraph_removed";
        m.styles.push_back({i, reason, removedDetail(s.Pid)});
        continue;
      }
      if (!at->Own) {
        reason = "paragraph_merged";
        m.styles.push_back(
            {i, reason,
             base::Sprintf("accepting the document's tracked changes joined paragraph %d to the paragraph after it, "
                           "whose style the merged paragraph keeps, so a style set here would restyle the text of "
                           "both%s",
                           s.Pid, kExtractAgain)});
        continue;
      }
      s.Pid = at->Pid;
    }
    m.list.Styles.push_back(std::move(s));
    m.styleFrom.push_back(i);
  }

  for (size_t i = 0; i < list.Splits.size(); ++i) {
    chapter::Split s = list.Splits[i];
    if (const docx::PidPlace* at = placeOf(s.Pid)) {
      std::string reason;
      if (at->Pid < 0) {
        reason = "paragraph_removed";
        m.splits.push_back({i, reason, removedDetail(s.Pid)});
        continue;
      }
      if (at->Joined) {
        // Its lead-in and its last item would take in the other part.
        reason = "paragraph_merged";
        m.splits.push_back(
            {i, reason,
             base::Sprintf("accepting the document's tracked changes merged paragraph %d with its neighbour, and a "
                           "split needs its paragraph whole, its lead-in and its last item no longer end where they "
                           "did%s",
                           s.Pid, kExtractAgain)});
        continue;
      }
      s.Pid = at->Pid;
    }
    m.list.Splits.push_back(std::move(s));
    m.splitFrom.push_back(i);
  }
  return m;
}

std::string acceptedList::userDetail(const std::string& detail, int64_t mapped, int64_t own) const {
  static constexpr std::string_view kWord = "paragraph ";
  std::string out;
  out.reserve(detail.size());
  bool quoted = false;
  for (size_t i = 0; i < detail.size();) {
    const char c = detail[i];
    if (quoted) {
      out += c;
      if (c == '\\' && i + 1 < detail.size()) {
        out += detail[i + 1];
        i += 2;
        continue;
      }
      quoted = c != '"';
      ++i;
      continue;
    }
    if (c == '"') {
      quoted = true;
      out += c;
      ++i;
      continue;
    }
    if (detail.compare(i, kWord.size(), kWord) == 0) {
      size_t end = i + kWord.size();
      while (end < detail.size() && detail[end] >= '0' && detail[end] <= '9') ++end;
      if (end > i + kWord.size() && end - i - kWord.size() < 19) {
        const int64_t n = std::stoll(detail.substr(i + kWord.size(), end - i - kWord.size()));
        int64_t back = n == mapped ? own : -1;
        if (back < 0 && n >= 0 && n < static_cast<int64_t>(soleSource.size())) back = soleSource[static_cast<size_t>(n)];
        out += kWord;
        out += std::to_string(back >= 0 ? back : n);
        i = end;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

std::vector<edit::Rejection> acceptedList::userEdits(const std::vector<edit::Rejection>& fromWriter) const {
  return giveBack(*this, fromWriter, list.Edits, editFrom, written.Edits, edits, &edit::Rejection::Edit);
}

std::vector<edit::CommentRejection> acceptedList::userComments(
    const std::vector<edit::CommentRejection>& fromWriter) const {
  return giveBack(*this, fromWriter, list.Comments, commentFrom, written.Comments, comments,
                  &edit::CommentRejection::Comment);
}

std::vector<edit::FormatRejection> acceptedList::userFormats(const std::vector<edit::FormatRejection>& fromWriter) const {
  return giveBack(*this, fromWriter, list.Formats, formatFrom, written.Formats, formats, &edit::FormatRejection::Format);
}

std::vector<edit::SplitRejection> acceptedList::userSplits(const std::vector<edit::SplitRejection>& fromWriter) const {
  return giveBack(*this, fromWriter, list.Splits, splitFrom, written.Splits, splits, &edit::SplitRejection::Split);
}

std::vector<styleRejection> acceptedList::userStyles(const std::vector<styleRejection>& fromJudge) const {
  return giveBack(*this, fromJudge, list.Styles, styleFrom, written.Styles, styles, &styleRejection::Style);
}

std::vector<gates::Verdict> acceptedList::userVerdicts(const std::vector<gates::Verdict>& verdicts) const {
  std::vector<gates::Verdict> out(written.Edits.size());
  for (size_t j = 0; j < editFrom.size() && j < verdicts.size(); ++j) {
    gates::Verdict v = verdicts[j];
    for (gates::CheckResult& c : v.Checks) c.Detail = userDetail(c.Detail, v.Edit.Pid, written.Edits[editFrom[j]].Pid);
    v.Edit = written.Edits[editFrom[j]];
    out[editFrom[j]] = std::move(v);
  }
  for (const unplaced& u : edits) {
    out[u.index].Edit = written.Edits[u.index];
    out[u.index].Pass = false;
    out[u.index].Checks = {gates::CheckResult{u.reason, false, u.detail}};
  }
  return out;
}

}  // namespace cli

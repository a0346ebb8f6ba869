// The list-split locator: a split request checked against the chapter and
// placed as item starts and separators to delete.
#include <set>
#include <string>
#include <string_view>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/locate.h"
#include "edit/edit.h"
#include "edit/internal/shared.h"
#include "gates/nearmiss.h"

namespace edit {
namespace {

// Only white space, commas and semicolons, with at most one whole-word
// "and" or "or" among them.
const base::Regex& separatorPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"(^[\s,;]*(?:\b(?:and|or)\b)?[\s,;]*$)");
  return re;
}

// Only closing punctuation and white space.
const base::Regex& tailPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"(^[\s.!?]*$)");
  return re;
}

// A quoted piece cut to 50 code points and "…".
std::string truncateSplit(std::string_view s) {
  std::u32string r = base::utf8::Decode(s);
  if (r.size() <= 50) return std::string(s);
  return base::utf8::Encode(std::u32string_view(r).substr(0, 50)) + "\u2026";
}

// The end of a lead-in cut to its last 50 code points after "…": the
// refusal says it must end with a colon, so its end is what shows why.
std::string truncateLead(std::string_view s) {
  std::u32string r = base::utf8::Decode(s);
  if (r.size() <= 50) return std::string(s);
  return "\u2026" + base::utf8::Encode(std::u32string_view(r).substr(r.size() - 50));
}

// The U+0020 spaces that end runes[0, pos).
int64_t trailingGap(const std::u32string& runes, int64_t pos) {
  int64_t n = 0;
  while (pos - n > 0 && runes[pos - n - 1] == U' ') ++n;
  return n;
}

std::string slice(const std::u32string& r, int64_t a, int64_t b) {
  return base::utf8::Encode(std::u32string_view(r).substr(a, b - a));
}

// runes[a, b) without the Unicode white space at its ends, as the rest of
// the system trims quotations (a no-break space after the colon included).
std::string trimmedSlice(const std::u32string& runes, int64_t a, int64_t b) {
  while (a < b && base::unicode::IsSpace(runes[size_t(a)])) ++a;
  while (b > a && base::unicode::IsSpace(runes[size_t(b - 1)])) --b;
  return slice(runes, a, b);
}

}  // namespace

SplitPlacement LocateSplits(const chapter::Chapter& ch, const std::vector<chapter::Split>& splits,
                            const SplitResolver& resolve) {
  SplitPlacement out;
  std::set<int64_t> placedPids;
  for (const chapter::Split& s : splits) {
    auto refuse = [&](std::string reason, std::string detail) {
      out.Rejected.push_back(SplitRejection{s, std::move(reason), std::move(detail)});
    };
    const chapter::Paragraph* p = ch.Para(s.Pid);
    if (p == nullptr) {
      refuse("pid_range", base::Sprintf("this chapter has no paragraph %d", s.Pid));
      continue;
    }
    if (!p->Editable || chapter::IsHeading(p->Tag) || p->InTable()) {
      refuse("code_paragraph",
             base::Sprintf("paragraph %d is not editable prose; only a prose paragraph can become a list", s.Pid));
      continue;
    }
    if (p->List) {
      refuse("already_list", base::Sprintf("paragraph %d is already a list item", s.Pid));
      continue;
    }
    if (s.Items.size() < 2) {
      refuse("split_scope", "a split needs at least two items; one item is a sentence, not a list");
      continue;
    }
    const std::u32string runes = p->Runes();
    std::vector<chapter::Span> items;
    bool bad = false;
    int64_t cursor = 0;
    for (size_t k = 0; k < s.Items.size() && !bad; ++k) {
      const std::string norm = chapter::NormalizeQuery(s.Items[k]);
      if (norm.empty()) {
        refuse("find_missing", base::Sprintf("item %d quotes no text", static_cast<int64_t>(k + 1)));
        bad = true;
        break;
      }
      const std::u32string q = base::utf8::Decode(norm);
      size_t at = runes.find(q, static_cast<size_t>(cursor));
      if (at == std::u32string::npos) {
        // Nearly there (other quote marks, spacing or case): say what the
        // paragraph has, so the item can be quoted as it stands.
        std::string has;
        if (auto near = gates::FindNear(p->Text, norm, cursor); near && !near->Differs.empty()) {
          has = base::Sprintf("; it has %q, with %s:", truncateSplit(near->Text), near->Differs);
        }
        refuse("find_missing",
               base::Sprintf("item %d (%q) does not appear in paragraph %d after the previous item%s quote the "
                             "paragraph exactly and in order",
                             static_cast<int64_t>(k + 1), truncateSplit(norm), s.Pid, has.empty() ? ";" : has));
        bad = true;
        break;
      }
      items.push_back({static_cast<int64_t>(at), static_cast<int64_t>(at + q.size())});
      cursor = items.back().End;
    }
    if (bad) continue;
    const std::string lead = trimmedSlice(runes, 0, items[0].Start);
    if (lead.empty() || lead.back() != ':') {
      refuse("split_lead", base::Sprintf("the text before the first item must be a lead-in ending with a colon; "
                                         "found %q",
                                         truncateLead(lead)));
      continue;
    }
    std::vector<docx::Span> seps;
    if (int64_t gap = trailingGap(runes, items[0].Start); gap > 0) {
      seps.push_back({items[0].Start - gap, items[0].Start});
    }
    for (size_t k = 0; k + 1 < items.size() && !bad; ++k) {
      const std::string between = slice(runes, items[k].End, items[k + 1].Start);
      if (!separatorPattern().Match(between)) {
        refuse("split_residue",
               base::Sprintf("between items %d and %d the paragraph says %q, which is prose, not a separator; a "
                             "split may only delete commas and conjunctions",
                             static_cast<int64_t>(k + 1), static_cast<int64_t>(k + 2), truncateSplit(between)));
        bad = true;
        break;
      }
      seps.push_back({items[k].End, items[k + 1].Start});  // empty where two items touch
    }
    if (bad) continue;
    const std::string tail = slice(runes, items.back().End, static_cast<int64_t>(runes.size()));
    if (!tailPattern().Match(tail)) {
      refuse("split_residue", base::Sprintf("after the last item the paragraph says %q; quote through the end of "
                                            "the series",
                                            truncateSplit(tail)));
      continue;
    }
    bool guarded = false;
    for (const docx::Span& sp : seps) {
      if (p->IsProtected(chapter::Span{sp.Start, sp.End})) {
        guarded = true;
        break;
      }
    }
    if (guarded) {
      refuse("protected_span", "a separator this split would delete lies inside protected text");
      continue;
    }
    std::pair<std::string, bool> style = resolve ? resolve(s) : std::pair<std::string, bool>{"", false};
    if (!style.second) {
      refuse("unknown_style",
             base::Sprintf("style %q is not a house style, its display name, or an alias the catalog knows", s.Style));
      continue;
    }
    // A paragraph is reshaped once per batch: a second split of it would
    // work on positions the first one moved. Tested last, so a request
    // that could never be placed gets its own reason.
    if (placedPids.count(s.Pid) > 0) {
      refuse("split_collision", std::string(kSplitCollisionDetail));
      continue;
    }
    docx::LocatedSplit placed;
    placed.ParaIndex = s.Pid;
    for (const chapter::Span& it : items) placed.ItemStarts.push_back(it.Start);
    placed.Separators = std::move(seps);
    placed.StyleID = style.first;
    out.Located.push_back(std::move(placed));
    placedPids.insert(s.Pid);
  }
  return out;
}

}  // namespace edit

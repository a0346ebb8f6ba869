#include "rules/internal/blocks.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/classify.h"
#include "chapter/sentence_end.h"
#include "rules/internal/captions.h"

namespace rules {

int64_t runeCount(std::string_view text) { return static_cast<int64_t>(base::utf8::Count(text)); }

int64_t anchorLength(const chapter::Paragraph& p) {
  int64_t n = runeCount(p.Text);
  for (const chapter::Span& s : p.Protected) n = std::min(n, s.Start);
  return std::max<int64_t>(n, 0);
}

namespace {

bool canAnchor(const chapter::Paragraph& p) {
  return p.Editable && !p.Text.empty() && !chapter::IsHeading(p.Tag) && anchorLength(p) > 0;
}

// Fills `next` and `prev` with, for each position, the nearest position
// strictly after / before it for which `has` holds.
template <typename F>
void neighbours(size_t n, F has, std::vector<size_t>& next, std::vector<size_t>& prev) {
  next.assign(n, kNone);
  prev.assign(n, kNone);
  size_t last = kNone;
  for (size_t i = 0; i < n; ++i) {
    prev[i] = last;
    if (has(i)) last = i;
  }
  last = kNone;
  for (size_t i = n; i-- > 0;) {
    next[i] = last;
    if (has(i)) last = i;
  }
}

}  // namespace

blockView::blockView(const chapter::Chapter& ch) : paras_(ch.Paragraphs) {
  const size_t n = paras_.size();
  figure_.assign(n, false);
  table_.assign(n, false);
  // Styles repeat through a chapter: classify each one once.
  std::unordered_map<std::string_view, std::string> kinds;
  for (size_t i = 0; i < n; ++i) {
    auto it = kinds.find(paras_[i].Style);
    if (it == kinds.end()) it = kinds.emplace(paras_[i].Style, docx::ClassifyStyle(paras_[i].Style).kind).first;
    figure_[i] = it->second == "figure";
    table_[i] = it->second == "table";
  }
  neighbours(n, [&](size_t i) { return !empty(i); }, nextText_, prevText_);
  neighbours(n, [&](size_t i) { return present(i); }, nextPresent_, prevPresent_);
  std::vector<size_t> after, before;
  neighbours(n, [&](size_t i) { return canAnchor(paras_[i]); }, after, before);
  prevAnchor_.resize(n);
  nextAnchor_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const bool self = canAnchor(paras_[i]);
    prevAnchor_[i] = self ? i : before[i];
    nextAnchor_[i] = self ? i : after[i];
  }
}

std::optional<Diagnostic> blockView::anchorNear(size_t j) const {
  if (j >= paras_.size()) return std::nullopt;
  size_t k = prevAnchor_[j] != kNone ? prevAnchor_[j] : nextAnchor_[j];
  if (k == kNone) return std::nullopt;
  Diagnostic d;
  d.Pid = paras_[k].Pid;
  d.Span = {0, anchorLength(paras_[k])};
  return d;
}

std::vector<std::vector<size_t>> listRuns(const chapter::Chapter& ch) {
  std::vector<std::vector<size_t>> out;
  std::vector<size_t> open;
  auto close = [&] {
    if (open.size() >= 2) out.push_back(std::move(open));
    open.clear();
  };
  const std::vector<chapter::Paragraph>& ps = ch.Paragraphs;
  // Code lines right after an item of the open run: the item may go on
  // after them.
  bool codeAfterItem = false;
  for (size_t i = 0; i < ps.size(); ++i) {
    const chapter::Paragraph& p = ps[i];
    if (p.Text.empty()) continue;
    if (!p.List) {
      if (p.Tag == "CODE" && !open.empty()) {
        codeAfterItem = true;
        continue;
      }
      close();
      codeAfterItem = false;
      continue;
    }
    if (codeAfterItem) {
      codeAfterItem = false;
      const chapter::Paragraph& last = ps[open.back()];
      // Opening in lower case at the item's level, it continues the item's
      // sentence ("run <code> to see ..."): no item of its own.
      if (p.Text[0] >= 'a' && p.Text[0] <= 'z' && last.Style == p.Style && last.List->Level == p.List->Level &&
          last.Cell == p.Cell) {
        continue;
      }
      close();
    }
    if (!open.empty()) {
      const chapter::Paragraph& last = ps[open.back()];
      // Items of one style in another cell, or at another level, belong to
      // another list: a nested list is judged apart from its parent.
      if (last.Style != p.Style || last.List->Level != p.List->Level || last.List->Ordered != p.List->Ordered ||
          last.Cell != p.Cell) {
        close();
      }
    }
    open.push_back(i);
  }
  close();
  return out;
}

const base::Regex& followingPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)\\b(following|preceding)\\b[^.]*\\b(figure|table|output|screenshot|diagram|listing|code|snippet|image)\\b");
  return re;
}

const base::Regex& endsOnFollowingPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)\\b(the following(\\s+\\w+)?|as follows)\\s*[.:]?\\s*$");
  return re;
}

namespace {

const base::Regex& captionLikePattern() {
  static const base::Regex re =
      base::Regex::MustCompile("^(?i)(figure|table|listing)?\\s*\\d+[.:]\\d*\\s*[:\u2013\u2014-]");
  return re;
}


// True when the code points before the final stop at `e` hold another
// sentence end: a ".", "!" or "?" followed by white space that is not the
// period of an abbreviation.
bool holdsSeveralSentences(const std::u32string& r, size_t e) {
  for (size_t k = 0; k + 1 < e; ++k) {
    const char32_t c = r[k];
    if (c != U'.' && c != U'!' && c != U'?') continue;
    if (!base::unicode::IsSpace(r[k + 1])) continue;
    if (c == U'.' && chapter::EndsWithAbbreviation(base::utf8::Encode(std::u32string_view(r).substr(0, k + 1)))) continue;
    return true;
  }
  return false;
}

}  // namespace

bool looksLikeCaption(std::string_view text) {
  // The pattern is anchored at the start and ends on a mark that is no
  // trimmed character, so trimming the end would change nothing: only
  // the opening object marks and blanks are stepped over, in bytes.
  return captionLikePattern().Match(text.substr(captions::leadingMarksAndBlanks(text)));
}

bool bareLink(const chapter::Paragraph& p) {
  if (p.Text.empty() || !p.CodeShaped.empty() || p.Protected.empty()) return false;
  const std::u32string r = base::utf8::Decode(p.Text);
  for (size_t i = 0; i < r.size(); ++i) {
    if (!base::unicode::IsLetter(r[i]) && !base::unicode::IsDigit(r[i])) continue;
    bool inside = false;
    for (const chapter::Span& s : p.Protected) inside = inside || (s.Start <= int64_t(i) && int64_t(i) < s.End);
    if (!inside) return false;
  }
  return true;
}

std::optional<periodFix> listPeriodFix(std::string_view text, bool add) {
  std::u32string r = base::utf8::Decode(text);
  while (!r.empty() && (r.back() == U' ' || r.back() == U'\t')) r.pop_back();
  const size_t n = r.size();
  if (n == 0) return std::nullopt;
  size_t e;
  if (add) {
    if (!base::unicode::IsWordRune(r[n - 1])) return std::nullopt;
    e = n;
  } else {
    if (r[n - 1] != U'.' || n < 2 || !base::unicode::IsWordRune(r[n - 2])) return std::nullopt;
    // The period of "etc." or "U.S." belongs to the word.
    if (chapter::EndsWithAbbreviation(base::utf8::Encode(r))) return std::nullopt;
    if (holdsSeveralSentences(r, n - 1)) return std::nullopt;
    e = n - 1;
  }
  size_t s = e;
  while (s > 0 && base::unicode::IsWordRune(r[s - 1])) --s;
  if (s == e) return std::nullopt;
  const std::string w = base::utf8::Encode(std::u32string_view(r).substr(s, e - s));
  periodFix f;
  f.start = static_cast<int64_t>(s);
  if (add) {
    f.end = static_cast<int64_t>(e);
    f.fix = {w, w + "."};
  } else {
    f.end = static_cast<int64_t>(e + 1);
    f.fix = {w + ".", w};
  }
  return f;
}

}  // namespace rules

namespace rules {

Meta documentRule::Meta() const {
  rules::Meta m;
  m.ID = std::string(m_.id);
  m.Type = "document";
  m.Severity = std::string(m_.severity);
  m.Scope = std::string(m_.scope);
  m.Autofix = m_.autofix;
  m.Message = std::string(m_.message);
  m.StyleRef = std::string(m_.styleRef);
  m.Docs = std::string(m_.docs);
  m.Why = std::string(m_.why);
  return m;
}

}  // namespace rules

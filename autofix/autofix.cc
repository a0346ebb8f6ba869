#include "autofix/autofix.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "gates/gates.h"

namespace autofix {
namespace {

bool wordRune(char32_t r) { return base::unicode::IsLetter(r) || base::unicode::IsDigit(r); }

// One paragraph's text as the planner reads it: well-formed UTF-8 (each
// ill-formed byte read as U+FFFD, as decoding reads it) with the byte
// offset of every code point, so that a fix is worked out on bytes at the
// cost of its own length, not of the paragraph's. The raw text's offsets
// are kept apart only when it is ill-formed (U+FFFD takes three bytes).
class paragraphText {
 public:
  explicit paragraphText(std::string_view raw) : raw_(raw), text_(raw) {
    if (base::utf8::ASCII(raw)) {
      runes_ = raw.size();
      return;
    }
    if (!base::utf8::Valid(raw)) {
      sanitized_ = base::utf8::Sanitize(raw);
      text_ = sanitized_;
      rawStarts_ = startsOf(raw);
    }
    starts_ = startsOf(text_);
    runes_ = starts_.size() - 1;
  }
  // The read text may be a view of the object's own copy.
  paragraphText(const paragraphText&) = delete;
  paragraphText& operator=(const paragraphText&) = delete;

  std::string_view text() const { return text_; }
  int64_t runes() const { return int64_t(runes_); }

  // Byte offset of code point `cp` (0 <= cp <= runes()).
  size_t byteOf(int64_t cp) const { return starts_.empty() ? size_t(cp) : starts_[size_t(cp)]; }

  // The raw text under code points [s, e), as chapter::Paragraph::Slice
  // gives it: empty unless 0 <= s < e <= runes().
  std::string_view rawSlice(const chapter::Span& s) const {
    if (s.Start < 0 || s.End <= s.Start || s.End > int64_t(runes_)) return {};
    if (rawStarts_.empty()) return text_.substr(byteOf(s.Start), byteOf(s.End) - byteOf(s.Start));
    const size_t from = rawStarts_[size_t(s.Start)], to = rawStarts_[size_t(s.End)];
    return raw_.substr(from, to - from);
  }

  // The text under code points [s, e) of the read text.
  std::string_view slice(int64_t s, int64_t e) const { return text_.substr(byteOf(s), byteOf(e) - byteOf(s)); }

  char32_t at(int64_t cp) const { return base::utf8::DecodeAt(text_, byteOf(cp)).rune; }

 private:
  // Each code point's byte offset, then the length.
  static std::vector<uint32_t> startsOf(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size() + 1);
    for (size_t i = 0; i < s.size();) {
      out.push_back(uint32_t(i));
      const unsigned char c = static_cast<unsigned char>(s[i]);
      i += c < 0x80 ? 1 : size_t(base::utf8::DecodeAt(s, i).size);
    }
    out.push_back(uint32_t(s.size()));
    return out;
  }

  std::string_view raw_;
  std::string sanitized_;  // the read text when the raw text is ill-formed
  std::string_view text_;
  std::vector<uint32_t> starts_;     // none for ASCII, whose offsets are the code points
  std::vector<uint32_t> rawStarts_;  // only for an ill-formed raw text
  size_t runes_ = 0;
};

// The first and last code points of well-formed `s` and their sizes.
base::utf8::Decoded firstRune(std::string_view s) { return base::utf8::DecodeAt(s, 0); }

base::utf8::Decoded lastRune(std::string_view s) {
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return base::utf8::DecodeAt(s, i);
}

// White space that a fix keeps at either end is left out of its quotation:
// the gates quote without it, so a kept trailing space would be doubled.
void trimSharedSpace(chapter::Span& span, std::string& find, std::string& replace) {
  auto space = [](char32_t r) { return base::unicode::IsSpace(r); };
  while (!find.empty() && !replace.empty()) {
    const base::utf8::Decoded f = lastRune(find), r = lastRune(replace);
    if (f.rune != r.rune || !space(f.rune)) break;
    find.resize(find.size() - size_t(f.size));
    replace.resize(replace.size() - size_t(r.size));
    --span.End;
  }
  while (!find.empty() && !replace.empty()) {
    const base::utf8::Decoded f = firstRune(find), r = firstRune(replace);
    if (f.rune != r.rune || !space(f.rune)) break;
    find.erase(0, size_t(f.size));
    replace.erase(0, size_t(r.size));
    ++span.Start;
  }
}

// A quotation that is one character or only punctuation identifies no
// place, and the gates refuse it; the fix itself ("?." to "?", "a" to "an")
// may still be right. Such a fix quotes the neighbouring word as well,
// with the replacement widened alike: the word it touches, else the next
// word, else the word before. `find` and `replace` are widened in place
// and the span follows them.
void widenDegenerate(const paragraphText& text, chapter::Span& span, std::string& find, std::string& replace) {
  auto degenerate = [](std::string_view f) {
    if (!f.empty() && size_t(base::utf8::DecodeAt(f, 0).size) == f.size()) return true;  // one code point
    for (size_t i = 0; i < f.size();) {
      const base::utf8::Decoded d = base::utf8::DecodeAt(f, i);
      if (wordRune(d.rune)) return false;
      i += size_t(d.size);
    }
    return true;
  };
  const int64_t n = text.runes();
  auto at = [&](int64_t i) { return text.at(i); };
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
    const std::string_view before = text.slice(s, span.Start), after = text.slice(span.End, e);
    find.insert(0, before);
    find.append(after);
    replace.insert(0, before);
    replace.append(after);
    span = {s, e};
  }
}

// Counts the non-overlapping occurrences of `needle` in `hay` and finds
// the number of the one starting at byte `start`: 0 when none does. Both
// are well-formed UTF-8, so a byte match starts and ends on code points
// and the count is the one over code points.
struct occurrences {
  int64_t count = 0;
  int64_t at = 0;
};

occurrences countOccurrences(std::string_view hay, std::string_view needle, size_t start) {
  occurrences o;
  if (needle.empty()) return o;
  for (size_t pos = hay.find(needle); pos != std::string_view::npos; pos = hay.find(needle, pos + needle.size())) {
    ++o.count;
    if (pos == start) o.at = o.count;
  }
  return o;
}

}  // namespace

std::vector<chapter::Edit> Plan(const chapter::Chapter& ch,
                                const std::vector<rules::Diagnostic>& findings) {
  std::vector<chapter::Edit> planned;
  planned.reserve(size_t(std::count_if(findings.begin(), findings.end(),
                                       [](const rules::Diagnostic& d) { return d.Fix.has_value(); })));
  // Findings come in paragraph order: each text is read once, not once
  // per fix.
  const chapter::Paragraph* current = nullptr;
  std::optional<paragraphText> text;
  for (const rules::Diagnostic& d : findings) {
    if (!d.Fix) continue;
    const chapter::Paragraph* p = ch.Para(d.Pid);
    if (!p) continue;
    if (p != current) {
      text.emplace(p->Text);
      current = p;
    }
    const std::string_view under = text->rawSlice(d.Span);
    if (under.empty() || under != d.Fix->Find) continue;
    chapter::Span span = d.Span;
    std::string find(text->slice(span.Start, span.End));
    std::string replace = base::utf8::Sanitize(d.Fix->Replace);
    trimSharedSpace(span, find, replace);
    widenDegenerate(*text, span, find, replace);
    const occurrences o = countOccurrences(text->text(), find, text->byteOf(span.Start));
    // A fix is written where its own text is: when the counted occurrence
    // that starts at the span is not there (overlapping matches, "aaa"),
    // the quotation would land elsewhere, so the fix is left out.
    if (o.at == 0) continue;
    chapter::Edit e;
    e.Pid = d.Pid;
    e.Find = std::move(find);
    e.Replace = std::move(replace);
    e.Occurrence = o.count < 2 ? 0 : o.at;
    e.Category = "mechanics";
    e.Rule = d.RuleID;
    planned.push_back(std::move(e));
  }
  if (planned.empty()) return planned;
  // Only whether each passed is read, so no verdict outlives its turn;
  // verdicts come in the order of the edits, which then keep their places.
  std::vector<char> passed(planned.size(), 0);
  size_t at = 0;
  gates::RunEach(ch, planned, 0, [&](gates::Verdict& v) {
    if (at < passed.size()) passed[at++] = v.Pass ? 1 : 0;
  });
  size_t kept = 0;
  for (size_t i = 0; i < planned.size(); ++i) {
    if (!passed[i]) continue;
    if (kept != i) planned[kept] = std::move(planned[i]);
    ++kept;
  }
  planned.resize(kept);
  return planned;
}

std::vector<chapter::Edit> PlanSet(const chapter::Chapter& ch, const rules::Set& set) {
  // The plan reads the fixes alone, never a context or an anchor.
  return Plan(ch, set.RunOnlyBare(ch, [](const rules::Meta& m) { return m.Autofix; }));
}

}  // namespace autofix

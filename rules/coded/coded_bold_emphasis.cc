// tovrel.doc.bold-emphasis: bold is not used for emphasis in prose; it
// survives only as a lead-in term before a colon.
#include <algorithm>
#include <memory>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

// The bold span [s, e) read against the paragraph's code points, clipped to
// them: a chapter built in code (or a stale one) may carry spans that are
// reversed or reach past the text.
bool isBulletLeadIn(const chapter::Span& s, const std::u32string& r) {
  if (s.Start != 0) return false;
  const size_t m = static_cast<size_t>(std::clamp<int64_t>(s.End, 0, static_cast<int64_t>(r.size())));
  if (m > 0) {
    size_t k = m;
    while (k > 0 && r[k - 1] == U' ') --k;
    if (k > 0 && r[k - 1] == U':') return true;
  }
  size_t k = m;
  while (k < r.size() && r[k] == U' ') ++k;
  return k < r.size() && r[k] == U':';
}

// Whether the bold text [s, e) is a name of code: it overlaps a span the
// extraction reads as code or protects, or it is one token with a mark of
// code in it ("/etc/passwd", "apt-get.conf", "--purge", "make_doc").
bool boldName(const chapter::Paragraph& p, const chapter::Span& s, const std::u32string& r) {
  for (const std::vector<chapter::Span>* spans : {&p.CodeShaped, &p.Protected}) {
    for (const chapter::Span& c : *spans) {
      if (c.Start < s.End && s.Start < c.End) return true;
    }
  }
  bool mark = false;
  for (int64_t k = s.Start; k < s.End; ++k) {
    const char32_t c = r[size_t(k)];
    if (c == U' ') return false;
    mark = mark || c == U'/' || c == U'_' || c == U'=' || c == U'$' || c == U'~' || c == U'\\' ||
           (c == U'.' && k + 1 < s.End && r[size_t(k + 1)] != U' ') || (c == U'-' && k == s.Start) ||
           (c >= U'0' && c <= U'9');
  }
  return mark;
}

class boldEmphasisRule : public documentRule {
 public:
  boldEmphasisRule()
      : documentRule({
            .id = "tovrel.doc.bold-emphasis",
            .severity = kError,
            .scope = kScopeZoror,
            .autofix = false,
            .message = "Do not use bold for emphasis in prose. Bold is only for a bullet lead-in term followed by "
                       "a colon. In Word, select the words and turn the bold off; use italics if they still "
                       "need stress.",
            .styleRef = "STYLE_ANALYSIS \u00A74 Formatting",
            .docs = "Bold survives only as a bullet lead-in: \"**Denormalization:** Denormalizing data does not "
                    "always mean\u2026\". "
                    "Bold used to stress a word in running prose is removed: \"This step is **not** optional\" "
                    "becomes \"This step is not optional\". A wholly bold heading or table cell is left alone. "
                    "A command, a file name or another identifier set in bold is named as such: it wants the "
                    "code character style in place of the bold.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Bold.empty() || p.Text.empty()) continue;
      const std::u32string r = base::utf8::Decode(p.Text);
      const int64_t n = static_cast<int64_t>(r.size());
      for (const chapter::Span& s : p.Bold) {
        if (isBulletLeadIn(s, r)) continue;
        const bool whole = s.Start == 0 && s.End == n;
        if (whole && (chapter::IsHeading(p.Tag) || p.Cell)) continue;
        if (s.Start < 0 || s.End > n || s.Start >= s.End) continue;
        bool letter = false;
        for (int64_t k = s.Start; k < s.End && !letter; ++k) letter = base::unicode::IsLetter(r[size_t(k)]);
        if (!letter) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = s;
        if (boldName(p, s, r)) {
          d.Message =
              "This name is set in bold. House style sets commands, file names and other identifiers in the "
              "code character style: in Word, turn the bold off and apply the code style to it.";
        }
        out.push_back(std::move(d));
      }
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<boldEmphasisRule>(); }

}  // namespace

void register_coded_bold_emphasis(codedRegistry& r) { r.add({2, "tovrel.doc.bold-emphasis", &make}); }

}  // namespace rules

// tovrel.doc.figure-announced: every caption is announced by the prose
// before it.
#include <memory>

#include "base/regex.h"
#include "base/unicode.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

const base::Regex& followsPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)\\b(figure|table|output|screenshot|diagram|listing|code|snippet|image)\\b[^.]*\\b(follows|below|here)\\b");
  return re;
}

const base::Regex& numberedRefPattern() {
  static const base::Regex re = base::Regex::MustCompile("(?i)\\b(figure|table)\\s+\\d");
  return re;
}

// Whether the caption at `n` is announced within `count` paragraphs with
// text before it. An earlier caption ends the search: its own "Figure N"
// announces nothing. A lead-in colon counts only on the paragraph right
// above the image block (listings and the drawing itself aside). Each
// caption looks back at most `count` paragraphs with text, and the empty
// ones are skipped through the view's table, so the search is bounded.
bool announcedWithin(const blockView& v, size_t n, int count) {
  bool adjacent = true;
  int examined = 0;
  for (size_t i = v.prevNonEmpty(n); i != kNone && examined < count; i = v.prevNonEmpty(i)) {
    const chapter::Paragraph& p = v.at(i);
    if (p.Tag == "CAPTION") return false;
    if (adjacent && p.Tag != "CODE" && !v.isFigure(i)) {
      if (base::unicode::TrimSpace(p.Text).ends_with(":")) return true;
      adjacent = false;
    }
    if (followingPattern().Match(p.Text) || followsPattern().Match(p.Text) || numberedRefPattern().Match(p.Text)) {
      return true;
    }
    ++examined;
  }
  return false;
}

class figureAnnouncedRule : public documentRule {
 public:
  figureAnnouncedRule()
      : documentRule({
            .id = "tovrel.doc.figure-announced",
            .severity = kWarning,
            .scope = kScopeAll,
            .autofix = false,
            .message = "Announce this figure or table in the prose before it, for example \"the following table "
                       "lists\u2026\" or \"as shown in Figure 6.1:\".",
            .styleRef = "STYLE_ANALYSIS \u00A76 Paragraph construction",
            .docs = "Every figure and table is introduced by the sentence before it. Three shapes count as an "
                    "announcement: a \"following\" reference in either order (\"the following table\", \"the "
                    "table below\"), an explicit numbered reference such as \"as shown in Figure 6.1\", and a "
                    "lead-in ending with a colon directly above the image block, which the drawing itself or an "
                    "ASCII diagram set as code does not interrupt.\n\n"
                    "A preceding caption's own figure number announces nothing. When repairing, announce the "
                    "figure without its number: the edit gates refuse a number written into prose that had "
                    "none.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    blockView v(ch);
    for (size_t n = 0; n < v.size(); ++n) {
      const chapter::Paragraph& p = v.at(n);
      if (p.Tag != "CAPTION" || p.Text.empty()) continue;
      if (announcedWithin(v, n, 3)) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      d.Span = {0, runeCount(p.Text)};
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<figureAnnouncedRule>(); }

}  // namespace

void register_coded_figure_announced(codedRegistry& r) { r.add({0, "tovrel.doc.figure-announced", &make}); }

}  // namespace rules

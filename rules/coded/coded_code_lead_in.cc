// tovrel.doc.code-lead-in: a code listing is introduced by the prose above
// it.
#include <memory>

#include "base/regex.h"
#include "base/unicode.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

const base::Regex& codeIntroPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)\\b(following|these|below|as follows)\\b[^.]*\\b(code|snippet|listing|command|commands|script|query|"
      "queries|function|example|configuration|manifest|definition|output)\\b");
  return re;
}

class codeLeadInRule : public documentRule {
 public:
  codeLeadInRule()
      : documentRule({
            .id = "tovrel.doc.code-lead-in",
            .severity = kAdvice,
            .scope = kScopeAll,
            .autofix = false,
            .message = "This code listing has no lead-in. Say what it does in the sentence before it, ending "
                       "with a colon.",
            .styleRef = "STYLE_ANALYSIS \u00A76 Paragraph construction",
            .docs = "A code listing is introduced by the prose above it, in the same way a figure or a list is: "
                    "the sentence before says what the code does, and usually ends with a colon. The finding "
                    "sits on the prose above the listing; only the first listing of a run is judged, and a "
                    "listing after a numbered step, a note box or another listing is exempt.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    std::optional<blockView> v;
    for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
      if (ch.Paragraphs[i].Tag != "CODE" || ch.Paragraphs[i].Text.empty()) continue;
      if (!v) v.emplace(ch);
      const size_t pi = v->prevNonEmpty(i);
      if (pi == kNone) continue;
      const chapter::Paragraph& p = v->at(pi);
      if (p.Tag == "CODE" || p.Tag == "CAPTION" || p.Tag == "INFOBOX" || p.List || v->isFigure(pi)) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      if (chapter::IsHeading(p.Tag)) {
        d.Span = {0, runeCount(p.Text)};
        d.Message =
            "This section opens on a code listing with no prose at all. Give the reader a sentence saying what "
            "the listing is and why it is here.";
        out.push_back(std::move(d));
        continue;
      }
      if (base::unicode::TrimSpace(p.Text).ends_with(":") || followingPattern().Match(p.Text) ||
          codeIntroPattern().Match(p.Text)) {
        continue;
      }
      d.Span = {0, anchorLength(p)};
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<codeLeadInRule>(); }

}  // namespace

void register_coded_code_lead_in(codedRegistry& r) { r.add({24, "tovrel.doc.code-lead-in", &make}); }

}  // namespace rules

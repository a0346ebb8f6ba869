// tovrel.doc.list-lead-in: a list is introduced by the sentence before it.
#include <memory>

#include "base/regex.h"
#include "base/unicode.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

const base::Regex& listIntroPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)\\b(following|these|below)\\b[^.]*\\b(steps?|options?|items?|list|ways?|types?|methods?|points?|"
      "reasons?|features?|commands?)\\b");
  return re;
}

class listLeadInRule : public documentRule {
 public:
  listLeadInRule()
      : documentRule({
            .id = "tovrel.doc.list-lead-in",
            .severity = kAdvice,
            .scope = kScopeAll,
            .autofix = false,
            .message = "This list has no lead-in. Introduce it in the sentence before: what the items are, and "
                       "what the reader does with them.",
            .styleRef = "COMMENT_ANALYSIS taxonomy: structure",
            .docs = "Lead-in asks are 5.5% of all mined editor comments. A list after a heading is a warning, "
                    "and a list after prose that neither ends with a colon nor announces it is advice. A list "
                    "that resumes after a code listing, a caption, a note box, another list or a figure is "
                    "left alone.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    const std::vector<std::vector<size_t>> runs = listRuns(ch);
    if (runs.empty()) return out;
    blockView v(ch);
    for (const std::vector<size_t>& run : runs) {
      const size_t f = run.front();
      const size_t pi = v.prevNonEmpty(f);
      Diagnostic d;
      d.Pid = v.at(f).Pid;
      d.Span = {0, anchorLength(v.at(f))};
      if (pi != kNone) {
        const chapter::Paragraph& p = v.at(pi);
        const bool resumes =
            p.Tag == "CODE" || p.Tag == "CAPTION" || p.Tag == "INFOBOX" || p.List || v.isFigure(pi);
        if (resumes) continue;
        if (!chapter::IsHeading(p.Tag)) {
          const bool introduces = base::unicode::TrimSpace(p.Text).ends_with(":") ||
                                  followingPattern().Match(p.Text) || listIntroPattern().Match(p.Text);
          if (!introduces) out.push_back(std::move(d));
          continue;
        }
      }
      d.Severity = std::string(kWarning);
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<listLeadInRule>(); }

}  // namespace

void register_coded_list_lead_in(codedRegistry& r) { r.add({23, "tovrel.doc.list-lead-in", &make}); }

}  // namespace rules

// tovrel.doc.section-close: a section does not stop dead on a list, a
// listing or a figure; a sentence closes it before the next heading.
#include <memory>
#include <string>

#include "base/regex.h"
#include "base/unicode.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

const base::Regex& referenceHeadingPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)^(further reading|references|see also|questions|exercises|resources|discussion)\\b");
  return re;
}

int headingLevel(const chapter::Paragraph& p) { return p.Tag[1] - '0'; }

class sectionCloseRule : public documentRule {
 public:
  sectionCloseRule()
      : documentRule({
            .id = "tovrel.doc.section-close",
            .severity = kAdvice,
            .scope = kScopeAll,
            .autofix = false,
            .message = "This section stops dead on a list, code, or figure. Close it with a sentence before the "
                       "next heading begins.",
            .styleRef = "COMMENT_ANALYSIS taxonomy: structure",
            .docs = "Transition and signpost asks are 5.1% of all mined editor comments. The finding sits on the "
                    "last editable paragraph of the section; reference-shaped sections (further reading, "
                    "questions, exercises, discussion) are exempt, and so is a section that ends on a list of "
                    "bare links (a page's menu or a list of references).",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    blockView v(ch);
    int level = 0;
    std::string_view heading;
    size_t last = kNone;
    auto judge = [&](int next) {
      if (last == kNone) return;
      if (referenceHeadingPattern().Match(base::unicode::TrimSpace(heading))) return;
      // The section goes on into a deeper subsection.
      if (level < next) return;
      const chapter::Paragraph& p = v.at(last);
      const bool stopsDead = p.List || p.Tag == "CODE" || p.Tag == "CAPTION" || v.isFigure(last) || v.isTable(last);
      if (!stopsDead) return;
      // A section that ends on a list of bare links ends on a page's menu
      // or a list of references, which no closing sentence follows.
      if (p.List) {
        bool links = true;
        for (size_t k = last; k != kNone && links; k = v.prevNonEmpty(k)) {
          if (!v.at(k).List) break;
          links = bareLink(v.at(k));
        }
        if (links) return;
      }
      if (std::optional<Diagnostic> d = v.anchorNear(last)) out.push_back(std::move(*d));
    };
    for (size_t i = 0; i < v.size(); ++i) {
      const chapter::Paragraph& p = v.at(i);
      if (chapter::IsHeading(p.Tag)) {
        judge(headingLevel(p));
        level = headingLevel(p);
        heading = p.Text;
        last = kNone;
      } else if (v.present(i)) {
        last = i;
      }
    }
    judge(0);
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<sectionCloseRule>(); }

}  // namespace

void register_coded_section_close(codedRegistry& r) { r.add({39, "tovrel.doc.section-close", &make}); }

}  // namespace rules

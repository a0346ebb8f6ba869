// tovrel.doc.section-intro: a section says what it covers before its first
// subsection begins.
#include <memory>

#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

class sectionIntroRule : public documentRule {
 public:
  sectionIntroRule()
      : documentRule({
            .id = "tovrel.doc.section-intro",
            .severity = kAdvice,
            .scope = kScopeHeading,
            .autofix = false,
            .message = "This section opens straight into its first subsection. Introduce what the section covers "
                       "before the subsection begins.",
            .styleRef = "COMMENT_ANALYSIS taxonomy: structure",
            .docs = "Signpost asks are part of the 5.1% transition share of the mined editor comments. The "
                    "finding sits on the outer heading.",
        }) {}

  // Each heading is weighed only against the next non-empty paragraph, so blank ones do not count
  // as an introduction. Headings that step down in a row are reported separately: H1, H2, H3 gives
  // findings on the H1 and the H2.
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    blockView v(ch);
    for (size_t h = 0; h < v.size(); ++h) {
      const chapter::Paragraph& p = v.at(h);
      if (!chapter::IsHeading(p.Tag)) continue;
      const size_t k = v.nextNonEmpty(h);
      // Tag[1] is the level digit, and '3' > '2' makes an H3 deeper than an H2. An equal or
      // smaller digit starts no subsection. The kNone test must come first, as a last heading has
      // no k to look up.
      if (k == kNone || !chapter::IsHeading(v.at(k).Tag) || v.at(k).Tag[1] <= p.Tag[1]) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      // The span counts runes, not bytes.
      d.Span = {0, runeCount(p.Text)};
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<sectionIntroRule>(); }

}  // namespace

void register_coded_section_intro(codedRegistry& r) { r.add({40, "tovrel.doc.section-intro", &make}); }

}  // namespace rules

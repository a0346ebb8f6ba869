// tovrel.doc.heading-ladder: headings descend one level at a time.
#include <memory>

#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

class headingLadderRule : public documentRule {
 public:
  headingLadderRule()
      : documentRule({
            .id = "tovrel.doc.heading-ladder",
            .severity = kWarning,
            .scope = kScopeHeading,
            .autofix = false,
            .message = "This heading skips a level. Heading levels descend one step at a time.",
            .styleRef = "COMMENT_ANALYSIS taxonomy: structure",
            .docs = "Heading-level corrections are 0.5% of all mined editor comments (\"h2\", \"h3\" pinned on "
                    "the offending heading). A heading may be any number of levels shallower than the one "
                    "before it but at most one level deeper; the chapter's first heading may stand at any "
                    "level.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    int previous = 0;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!chapter::IsHeading(p.Tag)) continue;
      const int level = p.Tag[1] - '0';
      if (previous != 0 && level > previous + 1) {
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = {0, runeCount(p.Text)};
        out.push_back(std::move(d));
      }
      previous = level;
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<headingLadderRule>(); }

}  // namespace

void register_coded_heading_ladder(codedRegistry& r) { r.add({41, "tovrel.doc.heading-ladder", &make}); }

}  // namespace rules

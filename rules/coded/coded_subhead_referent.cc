// cmos.advice.subhead-referent: the first sentence after a heading names
// its subject instead of pointing back at the heading with a pronoun.
#include <memory>

#include "base/regex.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

// Case and the closing space both count: "this reduces" and "Items" do not match, nor does a
// paragraph holding just "This".
const base::Regex& subheadPronounPattern() {
  static const base::Regex re = base::Regex::MustCompile("^(This|These|It) ");
  return re;
}

// The noun must end at a word boundary, so "This section shows" is exempt while "These sections
// follow" is still reported.
const base::Regex& furnitureOpenerPattern() {
  static const base::Regex re =
      base::Regex::MustCompile("^(?:This|These) (chapter|section|part|recipe|appendix|book)\\b");
  return re;
}

class subheadReferentRule : public documentRule {
 public:
  subheadReferentRule()
      : documentRule({
            .id = "cmos.advice.subhead-referent",
            .severity = kAdvice,
            .scope = kScopeZoror,
            .autofix = false,
            .message = "The sentence after a heading should not point back at it with \"This\". Repeat the key "
                       "word: \"CACHING \u2014 Caching reduces\u2026\", not \"This reduces\u2026\".",
            .styleRef = "CMOS 17 \u00A71.55",
            .docs = "Readers scan subheads and re-enter the prose out of context, so the first sentence of a "
                    "section repeats its subject rather than referring to the heading with a pronoun. The "
                    "chapter-furniture openers (\"This chapter covers\u2026\", \"This section shows\u2026\") are "
                    "exempt.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    blockView v(ch);
    for (size_t h = 0; h < v.size(); ++h) {
      if (!chapter::IsHeading(v.at(h).Tag)) continue;
      // Blank paragraphs are passed over. When the next block is another heading, the tag test
      // below drops it, and that heading gets its own turn in the loop.
      const size_t k = v.nextNonEmpty(h);
      if (k == kNone) continue;
      const chapter::Paragraph& p = v.at(k);
      // Just the first block with text is looked at; a list item, a box or a paragraph that is not
      // editable ends the search for this heading rather than moving it on.
      if (p.Tag != "P" || !p.Editable || p.List) continue;
      std::optional<base::ByteSpan> m = subheadPronounPattern().Find(p.Text);
      if (!m || furnitureOpenerPattern().Match(p.Text)) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      // The match is plain ASCII, so its byte length is also its character count: "This " has 5,
      // giving [0,4).
      d.Span = {0, static_cast<int64_t>(m->size()) - 1};  // the word, without its space
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<subheadReferentRule>(); }

}  // namespace

void register_coded_subhead_referent(codedRegistry& r) { r.add({18, "cmos.advice.subhead-referent", &make}); }

}  // namespace rules

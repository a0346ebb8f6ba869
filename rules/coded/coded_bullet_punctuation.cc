// tovrel.doc.bullet-punctuation: the items of one list agree on a final
// period. The minority is reported, and the fix moves the one period on
// the item's last word.
#include <memory>

#include "base/unicode.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

bool runsOn(std::string_view text) {
  const std::string_view t = base::unicode::TrimSpace(text);
  return t.ends_with(';') || t.ends_with(',');
}

class bulletPunctuationRule : public documentRule {
 public:
  bulletPunctuationRule()
      : documentRule({
            .id = "tovrel.doc.bullet-punctuation",
            .severity = kWarning,
            .scope = kScopeAll,
            .autofix = true,
            .message = "Punctuate every item in this list the same way: all full sentences with periods, or all "
                       "fragments without.",
            .styleRef = "STYLE_ANALYSIS \u00A79 Consistency",
            .docs = "Within one list, either every item ends with a period or none does. The minority of each "
                    "list is reported; the fix covers only the item's last word, so that the tracked change "
                    "shows the one character that moved.\n\n"
                    "An item ending in a question mark, colon, comma, ellipsis or closing bracket is reported "
                    "without a fix, and so is an item whose final period belongs to an abbreviation or an "
                    "initialism (\"etc.\", \"U.S.\") or that holds more than one sentence: there the editor "
                    "decides. The closing period of a list whose items run on with semicolons or commas, one "
                    "sentence set as a list, is right and is not reported.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const std::vector<size_t>& run : listRuns(ch)) {
      size_t with = 0;
      for (size_t i : run) with += ch.Paragraphs[i].Text.ends_with('.');
      const size_t without = run.size() - with;
      if (with == 0 || without == 0) continue;
      // A tie reports the items without a period.
      const bool add = with >= without;
      for (size_t k = 0; k < run.size(); ++k) {
        const chapter::Paragraph& p = ch.Paragraphs[run[k]];
        if (p.Text.ends_with('.') == add) continue;
        // Items that run on with ";" or "," make one sentence, and its
        // period on the last item is right.
        if (!add && k + 1 == run.size() && runsOn(ch.Paragraphs[run[k - 1]].Text)) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = {0, runeCount(p.Text)};
        if (std::optional<periodFix> f = listPeriodFix(p.Text, add)) {
          d.Span = {f->start, f->end};
          d.Fix = f->fix;
        }
        out.push_back(std::move(d));
      }
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<bulletPunctuationRule>(); }

}  // namespace

void register_coded_bullet_punctuation(codedRegistry& r) { r.add({1, "tovrel.doc.bullet-punctuation", &make}); }

}  // namespace rules

// tovrel.mech.semicolon-density: one semicolon per paragraph, outside a
// complex series.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/format.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

// Items that carry their own commas: at least as many of the segments
// between the semicolons hold a comma as there are semicolons.
bool isComplexSeries(const std::u32string& r, const std::vector<size_t>& at) {
  size_t withComma = 0, from = 0;
  // Runs one past the last semicolon, since n semicolons cut the text into n + 1 segments and the
  // last one ends with the text.
  for (size_t i = 0; i <= at.size(); ++i) {
    const size_t to = i < at.size() ? at[i] : r.size();
    for (size_t k = from; k < to; ++k) {
      if (r[k] == U',') {
        ++withComma;
        // A segment counts once, however many commas it holds.
        break;
      }
    }
    from = to + 1;
  }
  // One segment may lack a comma: "red, 92%; green, 90%; blue" has 2 for 2 semicolons and is
  // complex, while "red, 92%; green; blue" has 1 and is not.
  return withComma >= at.size();
}

class semicolonDensityRule : public documentRule {
 public:
  semicolonDensityRule()
      : documentRule({
            .id = "tovrel.mech.semicolon-density",
            .severity = kAdvice,
            .scope = kScopeAll,
            .autofix = false,
            .message = "More than one semicolon in a paragraph. Let the extra ones be full stops, and keep the "
                       "semicolon for the pair that earns it.",
            .styleRef = "Writers' Guide \u00A72.7.4",
            .docs = "The guide allows one semicolon per paragraph except in a complex series. A complex series "
                    "(items that carry their own commas, separated by semicolons) is not reported, and "
                    "semicolons inside code are not counted.\n\n"
                    "No fix is offered: which semicolon survives is a judgement.",
            .why = "House style allows one semicolon per paragraph outside a complex series; past that the mark "
                   "stops meaning anything.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty() || !p.Editable || p.Tag == "CODE") continue;
      const size_t first = p.Text.find(';');
      // A byte search rules out paragraphs with fewer than two semicolons before the costlier
      // decoding; an ASCII byte cannot occur inside a longer UTF-8 sequence.
      if (first == std::string::npos || p.Text.find(';', first + 1) == std::string::npos) continue;
      // Protected spans and findings count code points, so positions must come from the decoded
      // text. In "Café; naïve; done." the second semicolon is code point 11 but byte 13.
      const std::u32string r = base::utf8::Decode(p.Text);
      // Which code points lie in protected text, as running counts of a
      // difference table: one pass over the spans and one over the text.
      std::vector<int> depth(r.size() + 1, 0);
      for (const chapter::Span& ps : p.Protected) {
        // Clamping keeps both ends inside depth, whose extra slot takes a span that ends with the
        // text. Spans left empty add nothing.
        const int64_t a = std::max<int64_t>(ps.Start, 0), b = std::min<int64_t>(ps.End, int64_t(r.size()));
        if (a >= b) continue;
        ++depth[size_t(a)];
        --depth[size_t(b)];
      }
      std::vector<size_t> at;
      int inCode = 0;
      for (size_t k = 0; k < r.size(); ++k) {
        // Added before the test, so a span's start is inside and its end outside. With a span of
        // 12 to 18, a semicolon at 14 sees 1 and is skipped, one at 18 sees 0 and counts.
        // Overlapping spans simply add up.
        inCode += depth[k];
        if (r[k] == U';' && inCode == 0) at.push_back(k);
      }
      if (at.size() < 2 || isComplexSeries(r, at)) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      // The first semicolon is the allowed one, so the finding marks the second, and a paragraph
      // gets a single finding however many follow.
      d.Span = {int64_t(at[1]), int64_t(at[1]) + 1};
      d.Message = base::Sprintf("%s (%d in this paragraph)", Meta().Message, at.size());
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<semicolonDensityRule>(); }

}  // namespace

void register_coded_semicolon_density(codedRegistry& r) { r.add({27, "tovrel.mech.semicolon-density", &make}); }

}  // namespace rules

// tovrel.doc.figure-captioned: every image carries a caption next to it.
#include <memory>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

// A caption paragraph, or one whose text, after its leading marks and
// blanks, reads like one.
bool looksLikeCaptionPara(const chapter::Paragraph& p) {
  if (p.Tag == "CAPTION") return true;
  const std::u32string r = base::utf8::Decode(p.Text);
  size_t k = 0;
  while (k < r.size() && !base::unicode::IsLetter(r[k]) && !base::unicode::IsDigit(r[k])) ++k;
  return looksLikeCaption(base::utf8::Encode(std::u32string_view(r).substr(k)));
}

// A caption at j itself, in one of the next two paragraphs that are there
// (text or a picture), or in the one right before j. A picture-only
// paragraph has no text but is there: reading past it would take the
// caption of the neighbouring image for this one's.
bool captionNear(const blockView& v, size_t j) {
  if (looksLikeCaptionPara(v.at(j))) return true;
  size_t k = v.nextPresent(j);
  for (int seen = 0; k != kNone && seen < 2; ++seen, k = v.nextPresent(k)) {
    if (looksLikeCaptionPara(v.at(k))) return true;
  }
  const size_t b = v.prevPresent(j);
  return b != kNone && looksLikeCaptionPara(v.at(b));
}

class figureCaptionedRule : public documentRule {
 public:
  figureCaptionedRule()
      : documentRule({
            .id = "tovrel.doc.figure-captioned",
            .severity = kWarning,
            .scope = kScopeAll,
            .autofix = false,
            .message = "The image after this paragraph has no caption. Tovrel figures carry a numbered caption "
                       "below the image.",
            .styleRef = "COMMENT_ANALYSIS taxonomy: structure",
            .docs = "Caption asks are 3.0% of all mined editor comments. An image with no caption within the "
                    "two paragraphs after it (or right above it) is reported on the nearest prose before the "
                    "image, where an editor pins the same ask. An image of several paragraphs is judged once, "
                    "at its last paragraph.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    blockView v(ch);
    for (size_t j = 0; j < v.size(); ++j) {
      if (!v.isFigure(j)) continue;
      // A later paragraph of the same image block is judged instead.
      if (size_t k = v.nextPresent(j); k != kNone && v.isFigure(k)) continue;
      if (captionNear(v, j)) continue;
      if (std::optional<Diagnostic> d = v.anchorNear(j)) out.push_back(std::move(*d));
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<figureCaptionedRule>(); }

}  // namespace

void register_coded_figure_captioned(codedRegistry& r) { r.add({5, "tovrel.doc.figure-captioned", &make}); }

}  // namespace rules

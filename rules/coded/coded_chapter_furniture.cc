// tovrel.doc.chapter-furniture: a chapter has its opening and its Summary.
#include <memory>
#include <string>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

// Compiled once, on the first call, and shared afterwards. The word boundaries let "covered in
// this chapter" match anywhere in a paragraph but reject "within this chapter".
const base::Regex& chapterOpenerPattern() {
  static const base::Regex re = base::Regex::MustCompile("(?i)\\bin this chapter\\b|\\bby the end of this chapter\\b");
  return re;
}

// The opening counts only among the chapter's first paragraphs.
constexpr size_t kOpeningReach = 41;

// Check makes two independent searches, one for the opening and one for the Summary heading, and
// folds whatever is absent into a single diagnostic for the chapter.
class chapterFurnitureRule : public documentRule {
 public:
  chapterFurnitureRule()
      : documentRule({
            .id = "tovrel.doc.chapter-furniture",
            .severity = kAdvice,
            .scope = kScopeAll,
            .autofix = false,
            .message = "This chapter is missing its standard furniture: an opening that says what the reader "
                       "will learn, and a closing Summary section.",
            .styleRef = "STYLE_ANALYSIS \u00A76 Paragraph construction",
            .docs = "A chapter opens with \"In this chapter, you'll learn\u2026\" and the topic list, and ends "
                    "with a Summary that restates principles rather than events.\n\n"
                    "The rule is off unless a profile turns it on, because it only applies to a whole chapter: "
                    "the built-in default profile switches it off.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    const std::vector<chapter::Paragraph>& ps = ch.Paragraphs;
    bool opening = false, summary = false;
    // Indexes 0 to 40 are searched, so the 41st paragraph still counts and the 42nd does not.
    // Empty paragraphs use up places too.
    for (size_t i = 0; i < ps.size() && i < kOpeningReach && !opening; ++i) {
      opening = chapterOpenerPattern().Match(ps[i].Text);
    }
    for (const chapter::Paragraph& p : ps) {
      // The entire trimmed heading must equal the word, in either case: " summary " passes,
      // "Summary and next steps" does not.
      if (chapter::IsHeading(p.Tag) && base::unicode::EqualFold(base::unicode::TrimSpace(p.Text), "summary")) {
        summary = true;
        break;
      }
    }
    std::vector<std::string> missing;
    if (!opening) missing.push_back("an opening that says what the chapter covers");
    if (!summary) missing.push_back("a Summary section");
    if (missing.empty()) return {};
    Diagnostic d;
    d.Pid = 0;
    d.Span = {0, 0};
    // A missing part has no position of its own, so the finding is attached to the first paragraph
    // with text. Without one it keeps paragraph 0 and an empty span.
    for (const chapter::Paragraph& p : ps) {
      if (p.Text.empty()) continue;
      d.Pid = p.Pid;
      d.Span = {0, runeCount(p.Text)};
      break;
    }
    // The early return above guarantees missing[0]. The opening is pushed first, so it leads the
    // sentence when both parts are absent.
    d.Message = "This chapter is missing " + missing[0] + (missing.size() > 1 ? " and " + missing[1] : "") + ".";
    return {d};
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<chapterFurnitureRule>(); }

}  // namespace

void register_coded_chapter_furniture(codedRegistry& r) { r.add({3, "tovrel.doc.chapter-furniture", &make}); }

}  // namespace rules

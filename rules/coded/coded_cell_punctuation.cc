// tovrel.doc.cell-punctuation: a table cell that is one full sentence ends
// with a period, a fragment or label does not, and a column label never
// does. Advice without a fix: editors resolve these both ways.
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/captions.h"
#include "rules/internal/registry.h"
#include "rules/rule.h"

namespace rules {

namespace {

// Counts the places where a blank, or the start of the text, is followed by a non-blank. Runs of
// blanks therefore add nothing, and punctuation stays with its word: "Port  no." gives 2, and an
// empty view gives 0.
size_t wordCount(std::u32string_view s) {
  size_t n = 0;
  bool in = false;
  for (char32_t r : s) {
    bool space = base::unicode::IsSpace(r);
    if (!space && !in) ++n;
    in = !space;
  }
  return n;
}

// Check holds no state between calls: it picks out header and body cells, trims them, and lets at
// most one message per cell decide whether a diagnostic is emitted.
class cellPunctuationRule : public Rule, public DocumentScoped {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty() || !p.Editable || p.List) continue;
      // Only header and body cells are judged; other paragraphs are not
      // decoded at all.
      const bool header = p.Cell && p.Cell->Header;
      // Excluding headers here keeps the two kinds apart, so a header is judged by the label test
      // alone.
      const bool cell = !header && captions::isTableCell(p);
      if (!header && !cell) continue;
      // Decoding makes the limits and the span below count code points, not bytes. The view s
      // points into this string, which must stay alive and unchanged while s is used.
      const std::u32string all = base::utf8::Decode(p.Text);
      std::u32string_view s = all;
      while (!s.empty() && base::unicode::IsSpace(s.front())) s.remove_prefix(1);
      while (!s.empty() && base::unicode::IsSpace(s.back())) s.remove_suffix(1);
      std::string message;
      if (header) {
        // The size test comes first because s.size() - 2 would wrap around on a lone period.
        // "Port." is reported; a label of seven words or more is left alone.
        if (s.size() >= 2 && s.back() == U'.' && wordCount(s) < 7 && captions::isWordRune(s[s.size() - 2])) {
          message = "A column label is a display line and takes no terminal period.";
        }
      } else if (cell) {
        // A cell of blanks is empty after trimming, and s.back() below needs at least one
        // character. Exactly 220 code points are still judged.
        if (s.empty() || s.size() > 220) continue;
        const std::string text = base::utf8::Encode(s);
        if (captions::countSentences(text) > 1) continue;
        const bool sentence = captions::readsAsSentence(text);
        const bool period = s.back() == U'.';
        // Closing marks other than a period are left alone, so a cell ending in "?" or ")" is not
        // asked for one.
        if (!period && !base::unicode::IsLetter(s.back()) && !base::unicode::IsDigit(s.back())) continue;
        if (sentence && !period) message = "This cell is a full sentence, so it takes a period.";
        if (!sentence && period) message = "This cell is a fragment, so it takes no period.";
      }
      if (message.empty()) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      // Covers the untrimmed text: " Port. " is judged as five characters but reported as {0, 7}.
      d.Span = {0, static_cast<int64_t>(all.size())};
      d.Message = std::move(message);
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "tovrel.doc.cell-punctuation"; }

  // Inside the class the plain name Meta finds this method, so the type needs its rules:: prefix.
  rules::Meta Meta() const override {
    rules::Meta m = documentMeta(ID(), kAdvice, kScopeAll);
    m.Message = "Punctuate this cell for what it is: a sentence takes a period, a fragment takes none.";
    m.StyleRef = "STYLE_ANALYSIS \u00A79 Consistency";
    m.Docs =
        "A table cell holding a full sentence ends with a period; a cell holding a fragment or a label "
        "does not. A column label in the header row never takes a terminal period.\n\n"
        "A sentence is recognised by three or more words one of which is a known verb form; where the "
        "verb list is incomplete the rule stays quiet. There is no fix, because the editors resolve these "
        "both ways. Cells holding several sentences are left to the prose rules, and a caption is never a "
        "cell, whatever its style is called.";
    return m;
  }
};

std::unique_ptr<Rule> makeCellPunctuation(const optionsView&) { return std::make_unique<cellPunctuationRule>(); }

}  // namespace

void register_coded_cell_punctuation(codedRegistry& r) {
  // The id is spelled out here and again in ID(); change both together.
  r.add({37, "tovrel.doc.cell-punctuation", &makeCellPunctuation});
}

}  // namespace rules

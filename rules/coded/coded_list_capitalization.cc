// cmos.doc.list-capitalization: the items of one list agree on an opening
// capital. A capital counts only where the chapter also writes the word in
// lower case, so a product name opening an item is never evidence.
#include <memory>
#include <string>
#include <unordered_set>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

const base::Regex& lowerWordPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\b[a-z][a-z]{2,}\\b");
  return re;
}

// Every lower-case ASCII word of three or more letters in the editable "P"
// paragraphs: the chapter's own evidence that a word is not a name.
std::unordered_set<std::string> lowercaseWords(const chapter::Chapter& ch) {
  std::unordered_set<std::string> out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Tag != "P" || !p.Editable) continue;
    for (const base::ByteSpan& m : lowerWordPattern().FindAll(p.Text)) {
      out.emplace(p.Text.substr(m.start, m.size()));
    }
  }
  return out;
}

std::string_view firstWord(std::string_view text) {
  const size_t sp = text.find(' ');
  return sp == std::string_view::npos ? text : text.substr(0, sp);
}

class listCapitalizationRule : public documentRule {
 public:
  listCapitalizationRule()
      : documentRule({
            .id = "cmos.doc.list-capitalization",
            .severity = kWarning,
            .scope = kScopeAll,
            .autofix = false,
            .message = "Capitalize every item in this list the same way: the items disagree on their opening "
                       "letter.",
            .styleRef = "CMOS 17 \u00A76.130",
            .docs = "Within one list, either every item opens with a capital or none does. The flipped letter "
                    "is offered as a suggestion, because a capital may belong to a proper noun.\n\n"
                    "An item whose first word never occurs in lower case elsewhere in the chapter, or that "
                    "opens with code, is neither counted nor reported.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    const std::vector<std::vector<size_t>> runs = listRuns(ch);
    if (runs.empty()) return out;
    const std::unordered_set<std::string> lower = lowercaseWords(ch);
    for (const std::vector<size_t>& run : runs) {
      std::vector<std::pair<size_t, bool>> items;  // position, opens upper-case
      for (size_t i : run) {
        const chapter::Paragraph& p = ch.Paragraphs[i];
        bool code = false;
        for (const chapter::Span& s : p.Protected) code = code || (s.Start <= 0 && s.End >= 1);
        if (code) continue;
        const char c = p.Text[0];
        if (c >= 'a' && c <= 'z') {
          items.emplace_back(i, false);
        } else if (c >= 'A' && c <= 'Z' && lower.count(base::unicode::ToLower(firstWord(p.Text)))) {
          items.emplace_back(i, true);
        }
      }
      size_t upper = 0;
      for (const auto& it : items) upper += it.second;
      const size_t lowerN = items.size() - upper;
      if (upper == 0 || lowerN == 0) continue;
      // A tie reports the lower-case items.
      const bool reportUpper = upper < lowerN;
      for (const auto& [i, up] : items) {
        if (up != reportUpper) continue;
        const chapter::Paragraph& p = ch.Paragraphs[i];
        const std::string w(firstWord(p.Text));
        std::string flipped = w;
        flipped[0] = up ? char(flipped[0] - 'A' + 'a') : char(flipped[0] - 'a' + 'A');
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = {0, runeCount(w)};
        d.Fix = Fix{w, flipped};
        out.push_back(std::move(d));
      }
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<listCapitalizationRule>(); }

}  // namespace

void register_coded_list_capitalization(codedRegistry& r) { r.add({19, "cmos.doc.list-capitalization", &make}); }

}  // namespace rules

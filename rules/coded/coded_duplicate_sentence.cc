// tovrel.mech.duplicate-sentence: a sentence of eight words or more that
// repeats one within the last twelve paragraphs of its section, compared on its lower-cased
// words without punctuation. No fix: which copy to keep is a judgement.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/format.h"
#include "chapter/chapter.h"
#include "rules/internal/learned.h"
#include "rules/internal/registry.h"
#include "rules/rule.h"

namespace rules {

namespace {

// The copy that later sentences are compared with: the index measures the distance, the pid goes
// into the message.
struct seen {
  size_t paraIndex = 0;
  int64_t pid = 0;
};

// Counts blanks plus one, which holds only for words joined by single blanks with none at the
// ends. Empty text is handled apart, as it would otherwise count as one word.
size_t wordCount(const std::string& norm) {
  if (norm.empty()) return 0;
  size_t n = 1;
  for (char c : norm) n += c == ' ';
  return n;
}

class duplicateSentenceRule : public Rule, public DocumentScoped {
 public:
  std::string ID() const override { return "tovrel.mech.duplicate-sentence"; }

  rules::Meta Meta() const override {
    rules::Meta m = documentMeta(ID(), kWarning, kScopeZoror);
    m.Message = "This sentence repeats one nearby. Keep one of them.";
    m.StyleRef = "STYLE_ANALYSIS \u00A76 Paragraph construction";
    m.Docs =
        "A sentence that says what a sentence near it already said is cut. Sentences are compared on "
        "their lower-cased words with punctuation dropped, so copies that differ only in case or "
        "punctuation match.\n\n"
        "Only sentences of eight words or more are compared, and only within twelve paragraphs of each "
        "other, about a page, under one heading: the entries of a reference repeat their stock sentences "
        "from section to section. The rule carries no fix: which copy to keep is the editor's call.";
    return m;
  }

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    // Local to the call, so nothing seen in one chapter is matched in the next.
    std::unordered_map<std::string, seen> byNorm;
    std::vector<Diagnostic> out;
    for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
      const chapter::Paragraph& p = ch.Paragraphs[i];
      // Sibling sections repeat their stock sentences ("This option takes
      // no value."): a copy counts only within one section.
      if (chapter::IsHeading(p.Tag)) byNorm.clear();
      // Has to come after the heading check: a heading is not tagged "P" and would be skipped
      // before it could clear the map. Skipped paragraphs still add to the distance, which is
      // measured in indexes.
      if (!p.Editable || p.Text.empty() || p.Tag != "P") continue;
      // Built at a paragraph's first duplicate and reused for its later ones, so paragraphs
      // without findings pay nothing for the conversion from bytes to code points.
      std::optional<paraRunes> pr;
      for (const base::ByteSpan& s : splitSentenceSpans(p.Text)) {
        std::string norm = normalizeWords(std::string_view(p.Text).substr(s.start, s.size()));
        if (wordCount(norm) < 8) continue;
        auto it = byNorm.find(norm);
        // The stored index is never above i, so the unsigned difference cannot wrap. A copy in
        // paragraph 0 is matched from paragraph 12 but no longer from 13.
        if (it != byNorm.end() && i - it->second.paraIndex <= 12) {
          if (!pr) pr.emplace(p.Text);
          Diagnostic d;
          d.Pid = p.Pid;
          d.Span = pr->span(s.start, s.end);
          d.Message = it->second.pid == p.Pid
                          ? std::string("This sentence repeats one in the same paragraph. Keep one of them.")
                          : base::Sprintf("This sentence repeats one earlier in paragraph %d. Keep one of them.",
                                          it->second.pid);
          out.push_back(std::move(d));
          // A reported copy is not stored, so distance runs from the earlier one. With copies in
          // paragraphs 0, 10 and 14 the second is reported; the third, 14 away, is not, and takes
          // over the entry.
          continue;
        }
        // Adds a new sentence or replaces an entry that is out of reach. norm is moved from, so
        // this must stay its last use.
        byNorm[std::move(norm)] = seen{i, p.Pid};
      }
    }
    return out;
  }
};

std::unique_ptr<Rule> makeDuplicateSentence(const optionsView&) { return std::make_unique<duplicateSentenceRule>(); }

}  // namespace

void register_coded_duplicate_sentence(codedRegistry& r) {
  r.add({35, "tovrel.mech.duplicate-sentence", &makeDuplicateSentence});
}

}  // namespace rules

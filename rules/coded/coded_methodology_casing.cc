// cmos.consist.methodology-casing: agile, scrum, kanban, waterfall and lean
// are capitalized throughout a book or lower-cased throughout. The
// chapter's minority casing is reported with the majority as suggestion;
// the book's decision ("book-methodology-casing": "capitalized" or
// "lowercase"), when made, replaces the vote.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "rules/internal/registry.h"
#include "rules/internal/run.h"
#include "rules/internal/shared.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

namespace {

// Compiled on the first call and shared afterwards. The word boundaries keep "leaner" and
// "cleaning" out, and any casing matches, "AGILE" included.
const base::Regex& methodologyPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\b(?i:(agile|scrum|kanban|waterfall|lean))\\b");
  return re;
}

// "lean on", "lean into": the verb. Plain prefix tests, so "lean only"
// is passed over too.
bool verbLean(std::string_view after) {
  size_t i = 0;
  while (i < after.size() && after[i] == ' ') ++i;
  after.remove_prefix(i);
  // "toward" also covers "towards". When less text is left than the word needs, substr returns the
  // shorter piece and the comparison simply fails.
  for (std::string_view w : {"on", "into", "toward", "heavily"}) {
    if (after.substr(0, w.size()) == w) return true;
  }
  return false;
}

// One mention of a term. The span counts characters, not bytes, and `text` keeps the casing as
// written. `forced` depends on position alone, so a lower-case word at a list start has it too.
struct occ {
  int64_t pid;
  chapter::Span span;
  std::string text;
  bool forced;
};

// Looks at the first byte only, so "AGILE" counts as capitalized just as "Agile" does.
bool capitalized(const std::string& t) { return !t.empty() && t[0] >= 'A' && t[0] <= 'Z'; }

class methodologyCasingRule : public Rule, public DocumentScoped {
 public:
  explicit methodologyCasingRule(std::string book) : book_(std::move(book)) {}

  std::string ID() const override { return "cmos.consist.methodology-casing"; }

  rules::Meta Meta() const override {
    rules::Meta m = documentMeta(ID(), kWarning, kScopeZoror);
    m.Message = "This methodology name is cased both ways in the chapter. Pick one treatment and hold it.";
    m.StyleRef = "CMOS 17 \u00A78.79";
    // The test for this rule expects the first sentence here as the diagnostic's Why, so rewording
    // it means changing that test.
    m.Docs =
        "Chicago capitalizes a school of thought consistently through a work or lowercases it throughout, "
        "but never mixes. The rule counts each methodology name's capitalized and lower-case forms in "
        "prose, passing over sentence and list starts where the capital is forced, and reports the "
        "minority with the majority form suggested.\n\n"
        "The per-book decision \"methodology-casing\" pins the treatment for every chapter. The "
        "vocabulary is kept to five terms: agile, scrum, kanban, waterfall and lean (not the verb).";
    return m;
  }

  // Works in two passes: the first gathers the mentions of the whole chapter under their
  // lower-case term, the second settles each term by itself. "Scrum" therefore has no say in how
  // "kanban" is cased.
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::map<std::string, std::vector<occ>> byTerm;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!p.Editable || p.Text.empty() || p.Tag != "P") continue;
      std::string_view text = p.Text;
      std::vector<base::ByteSpan> ms = methodologyPattern().FindAll(text);
      if (ms.empty()) continue;
      const offsetSet starts = sentenceStarts(text);
      runeCounter rc(text);
      for (const base::ByteSpan& m : ms) {
        const chapter::Span span{rc.at(m.start), rc.at(m.end)};
        if (p.IsProtected(span)) continue;
        std::string word(text.substr(m.start, m.size()));
        std::string lower = base::unicode::ToLower(word);
        if (lower == "lean" && verbLean(text.substr(m.end))) continue;
        // `starts` is looked up by byte offset, while the list test uses the character span; the
        // two units must not be swapped.
        const bool forced = starts.count(int64_t(m.start)) || (p.List && span.Start == 0);
        byTerm[lower].push_back({p.Pid, span, std::move(word), forced});
      }
    }
    std::vector<Diagnostic> out;
    for (const auto& [term, occs] : byTerm) {
      size_t caps = 0, lower = 0;
      for (const occ& o : occs) {
        // Forced mentions cast no vote, since their capital says nothing about the writer's
        // choice.
        if (!o.forced) (capitalized(o.text) ? caps : lower)++;
      }
      bool targetCaps;
      // With a book decision a single contrary mention is enough; the minimum of three votes below
      // does not apply.
      if (book_ == "lowercase") {
        if (caps == 0) continue;
        targetCaps = false;
      } else if (book_ == "capitalized") {
        if (lower == 0) continue;
        targetCaps = true;
      } else {
        // Without a decision, both casings and at least three votes are needed, so one "Agile" and
        // one "agile" pass unreported.
        if (caps == 0 || lower == 0 || caps + lower < 3) continue;
        // A tie goes to lower case: with two of each, 2 < 2 is false and the capitalized mentions
        // are reported.
        targetCaps = lower < caps;
      }
      std::string replace = term;
      if (targetCaps && replace[0] >= 'a' && replace[0] <= 'z') replace[0] = char(replace[0] - 'a' + 'A');
      for (const occ& o : occs) {
        // Forced mentions are skipped here as well, so a sentence opening on "Agile" keeps its
        // capital even when lower case wins.
        if (o.forced || capitalized(o.text) == targetCaps) continue;
        Diagnostic d;
        d.Pid = o.pid;
        d.Span = o.span;
        d.Fix = rules::Fix{o.text, replace};
        out.push_back(std::move(d));
      }
    }
    // One order whatever the order the terms were visited in.
    sortDiagnostics(out);
    return out;
  }

 private:
  // Compared by exact spelling in Check; any value but "lowercase" and "capitalized", the empty
  // string included, leaves the choice to the vote.
  std::string book_;
};

std::unique_ptr<Rule> makeMethodologyCasing(const optionsView& o) {
  return std::make_unique<methodologyCasingRule>(o.text("book-methodology-casing"));
}

}  // namespace

void register_coded_methodology_casing(codedRegistry& r) {
  r.add({15, "cmos.consist.methodology-casing", &makeMethodologyCasing});
}

}  // namespace rules

// cmos.acro.pointless-expansion: an acronym defined but used fewer than
// three times in prose in all, its own parentheses included, and never in
// code: the definition is clutter.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/regex.h"
#include "rules/internal/learned.h"
#include "rules/internal/registry.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

namespace {

// Matches a capital and one to seven more ASCII letters or digits between word boundaries, so
// tokens run from two to eight characters. Ordinary words such as "Ask" match as well; they are
// counted but do no harm, since a count is read back only for an acronym that has a definition.
const base::Regex& acronymTokenPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\b[A-Z][A-Za-z0-9]{1,7}\\b");
  return re;
}

struct def {
  int64_t pid;
  chapter::Span span;
  std::string acro;
};

class pointlessExpansionRule : public Rule, public DocumentScoped {
 public:
  std::string ID() const override { return "cmos.acro.pointless-expansion"; }

  rules::Meta Meta() const override {
    rules::Meta m = documentMeta(ID(), kAdvice, kScopeZoror);
    m.Message =
        "This acronym is defined but barely used. Drop the parenthetical and spell the term out where it recurs.";
    m.StyleRef = "CMOS 17 \u00A710.2\u201310.3";
    // No Why is set here, and the test expects a finding's Why to be the first sentence of this
    // text, so rewording that sentence changes what is reported.
    m.Docs =
        "An abbreviation is worth defining only when the term recurs \u2014 Chicago's line is roughly five "
        "uses. The rule reports a definition whose acronym is used at most once more in prose; the repair "
        "is to delete the parenthetical and spell out the stray use.\n\n"
        "Acronyms that the chapter's code uses, in code paragraphs, uneditable paragraphs or protected "
        "text, are exempt: a reader meets them there and needs the definition.";
    return m;
  }

  // Collects over the whole chapter first and judges afterwards, because a later paragraph may
  // hold the use or the code that saves an earlier definition.
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<def> defs;
    std::unordered_map<std::string, int> prose;
    std::unordered_set<std::string> inCode;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty()) continue;
      std::string_view text = p.Text;
      const bool codeLike = p.Tag == "CODE" || !p.Editable;
      if (!codeLike) {
        // Filled at the first real definition, so paragraphs without one skip this work. The token
        // scan below starts again from the beginning with its own counter.
        std::optional<runeCounter> rc;
        for (const auto& g : acronymParenPattern().FindAllSubmatch(text)) {
          std::string_view acro = text.substr(g[1].start, g[1].size());
          if (!definitionAt(text, g[0].start, acro)) continue;
          if (!rc) rc.emplace(text);
          int64_t s = rc->at(g[0].start);
          defs.push_back({p.Pid, {s, rc->at(g[0].end)}, std::string(acro)});
        }
      }
      runeCounter rc(text);
      protectedCursor prot(p);
      // This scan also meets the acronym inside its own parentheses, so a definition in plain
      // prose adds one to its count.
      for (const base::ByteSpan& m : acronymTokenPattern().FindAll(text)) {
        std::string tok(text.substr(m.start, m.size()));
        if (codeLike) {
          inCode.insert(std::move(tok));
          continue;
        }
        int64_t s = rc.at(m.start);
        // Spans count characters while regex matches count bytes, hence the conversion. A partial
        // overlap is enough to treat the token as code.
        if (prot.overlaps({s, rc.at(m.end)})) {
          inCode.insert(std::move(tok));
        } else {
          ++prose[tok];
        }
      }
    }
    std::vector<Diagnostic> out;
    for (const def& d : defs) {
      // With "(DNS)" and one more DNS the count is 2 and the definition is reported; a second use
      // makes 3 and it stays. An acronym defined twice and not used elsewhere also counts 2, and
      // both definitions are reported.
      if (inCode.count(d.acro) || prose[d.acro] >= 3) continue;
      Diagnostic f;
      f.Pid = d.pid;
      f.Span = d.span;
      out.push_back(std::move(f));
    }
    return out;
  }
};

std::unique_ptr<Rule> makePointlessExpansion(const optionsView&) { return std::make_unique<pointlessExpansionRule>(); }

}  // namespace

void register_coded_pointless_expansion(codedRegistry& r) {
  r.add({13, "cmos.acro.pointless-expansion", &makePointlessExpansion});
}

}  // namespace rules

// cmos.consist.data-agreement: "data" (and "media") takes one verb number
// per book. The chapter's minority form is reported with the majority as
// suggestion; the book's decision ("book-data-verb": "singular" or
// "plural"), when made, replaces the vote.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/regex.h"
#include "rules/internal/registry.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

namespace {

// Compiled once, on first use. Group 1 is the noun and group 2 the verb, one blank apart. The
// leading \b keeps "metadata" out, and "DATA is" does not match. A verb added here also needs its
// pair in counterpart and, if singular, a place in isSingular.
const base::Regex& dataVerbPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "\\b([Dd]ata|[Mm]edia) (is|was|has|does|shows|comes|are|were|have|do|show|come)\\b");
  return re;
}

// The $ ties the match to the end of the prefix, right before the noun: "The 2021 and 2024 "
// matches, "both of the " does not.
const base::Regex& coordinatedModifierPattern() {
  static const base::Regex re = base::Regex::MustCompile("(?i)\\b(?:\\w+ and \\w+|both|the two|these two)\\s+$");
  return re;
}

// Maps both ways, so either form can be the one replaced. Check looks verbs up with at, which
// throws on a missing key, so the keys must cover the pattern's whole verb list.
const std::unordered_map<std::string_view, std::string_view>& counterpart() {
  static const std::unordered_map<std::string_view, std::string_view> m = {
      {"is", "are"},   {"was", "were"}, {"has", "have"}, {"does", "do"},   {"shows", "show"}, {"comes", "come"},
      {"are", "is"},   {"were", "was"}, {"have", "has"}, {"do", "does"},   {"show", "shows"}, {"come", "comes"}};
  return m;
}

bool isSingular(std::string_view v) {
  return v == "is" || v == "was" || v == "has" || v == "does" || v == "shows" || v == "comes";
}

// Whether the text before the noun ends in a coordinated modifier ("the
// 2021 and 2024 data"). Only the last stretch is tested, cut at a blank so
// no word is halved: a modifier is a few words long, and testing the
// whole prefix for every hit would be quadratic in a long paragraph.
bool coordinated(std::string_view before) {
  constexpr size_t kWindow = 256;
  if (before.size() > kWindow) {
    // Keeps the last 256 bytes; the cut may fall inside a word or a multi-byte character, so what
    // precedes the first blank goes too. A window without a blank becomes empty and matches
    // nothing.
    before.remove_prefix(before.size() - kWindow);
    size_t blank = before.find(' ');
    before.remove_prefix(blank == std::string_view::npos ? before.size() : blank + 1);
  }
  return coordinatedModifierPattern().Match(before);
}

// A counted verb, kept until the chapter has been read, since the minority is not known before
// then. The span covers the verb alone, the part to be replaced.
struct hit {
  int64_t pid;
  chapter::Span span;
  std::string verb;
  bool singular;
};

class dataAgreementRule : public Rule, public DocumentScoped {
 public:
  explicit dataAgreementRule(std::string book) : book_(std::move(book)) {}

  std::string ID() const override { return "cmos.consist.data-agreement"; }

  rules::Meta Meta() const override {
    rules::Meta m = documentMeta(ID(), kWarning, kScopeZoror);
    m.Message = "\"data\" takes one verb number per book: this chapter mixes \"data is\" with \"data are\".";
    m.StyleRef = "CMOS 17 \u00A75.14, \u00A75.250 (data)";
    m.Docs =
        "\"Data\" may be a mass noun with a singular verb or a plural, and Chicago accepts both \u2014 what "
        "it does not accept is a document that mixes them. The rule counts the verb forms directly after "
        "\"data\" and \"media\" across the chapter and reports the minority, with the majority form as "
        "suggestion; a chapter that uses one form is left alone.\n\n"
        "The per-book decision \"data-verb\" pins the choice for every chapter of the book. A "
        "coordinated modifier before the noun (\"the 2021 and 2024 data are\") is exempt: there the "
        "plural is grammar.";
    return m;
  }

  // Gathers hits and counts first, then settles which form to report, then turns the hits of that
  // form into findings in reading order.
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<hit> hits;
    size_t singular = 0, plural = 0;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!p.Editable || p.Text.empty() || p.Tag != "P") continue;
      std::string_view text = p.Text;
      // Regex offsets are bytes and a Span counts code points, so each offset goes through this
      // counter.
      runeCounter rc(text);
      for (const auto& g : dataVerbPattern().FindAllSubmatch(text)) {
        // Skipped before the count, so an exempt plural neither votes nor is reported.
        if (coordinated(text.substr(0, g[1].start))) continue;
        const int64_t m0 = rc.at(g[0].start);
        const int64_t v0 = rc.at(g[2].start);
        const int64_t end = rc.at(g[0].end);
        // Tests the stretch from noun to verb, wider than the reported span, so a protected "data"
        // alone drops the hit and its vote.
        if (p.IsProtected({m0, end})) continue;
        std::string verb(text.substr(g[2].start, g[2].size()));
        const bool s = isSingular(verb);
        (s ? singular : plural)++;
        hits.push_back({p.Pid, {v0, end}, std::move(verb), s});
      }
    }
    bool reportSingular;
    // Once the book has decided, the majority does not matter: under "plural" three singular verbs
    // are reported even against one plural. Values other than these two fall through to the vote.
    if (book_ == "plural") {
      if (singular == 0) return {};
      reportSingular = true;
    } else if (book_ == "singular") {
      if (plural == 0) return {};
      reportSingular = false;
    } else {
      // A tie has no minority, and neither has a chapter with one form. With three singular and
      // one plural, 3 < 1 is false, so the plural is reported.
      if (singular == 0 || plural == 0 || singular == plural) return {};
      reportSingular = singular < plural;
    }
    std::vector<Diagnostic> out;
    for (const hit& h : hits) {
      if (h.singular != reportSingular) continue;
      Diagnostic d;
      d.Pid = h.pid;
      d.Span = h.span;
      d.Fix = rules::Fix{h.verb, std::string(counterpart().at(h.verb))};
      out.push_back(std::move(d));
    }
    return out;
  }

 private:
  std::string book_;
};

// The decision is read once, when the rule is built; an empty one leaves the chapter to its vote.
std::unique_ptr<Rule> makeDataAgreement(const optionsView& o) {
  return std::make_unique<dataAgreementRule>(o.text("book-data-verb"));
}

}  // namespace

void register_coded_data_agreement(codedRegistry& r) {
  r.add({14, "cmos.consist.data-agreement", &makeDataAgreement});
}

}  // namespace rules

// cmos.acro.expansion-casing: an acronym's expansion written in title case
// although the chapter writes one of its words in lower case elsewhere, so
// the capitals are there only because the acronym is capitalized.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/shared.h"
#include "rules/internal/learned.h"
#include "rules/internal/registry.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

namespace {

std::vector<std::string_view> splitSpace(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  for (size_t i = 0; i <= s.size(); ++i) {
    const bool space = i == s.size() || s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r';
    if (space && start != std::string_view::npos) {
      out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
  }
  return out;
}

std::string_view trimPunct(std::string_view w) {
  auto in = [](char c) { return c == ',' || c == '.' || c == ';' || c == ':'; };
  while (!w.empty() && in(w.front())) w.remove_prefix(1);
  while (!w.empty() && in(w.back())) w.remove_suffix(1);
  return w;
}

// A word of a name: one the chapter treats as a proper noun, or one in
// capitals (an acronym or a name such as "GNU"). Quotation marks and a
// possessive are looked through ("“Debian", "Developer's").
bool nameWord(std::string_view w, const std::unordered_set<std::string>& proper) {
  std::u32string r = base::utf8::Decode(trimPunct(w));
  auto mark = [](char32_t c) {
    return c == U'"' || c == U'\'' || c == U'\u201C' || c == U'\u201D' || c == U'\u2018' || c == U'\u2019' ||
           c == U'(' || c == U')';
  };
  while (!r.empty() && mark(r.front())) r.erase(r.begin());
  while (!r.empty() && mark(r.back())) r.pop_back();
  if (r.size() > 2 && r[r.size() - 1] == U's' && (r[r.size() - 2] == U'\'' || r[r.size() - 2] == U'\u2019')) {
    r.resize(r.size() - 2);
  }
  if (r.empty()) return false;
  size_t upper = 0;
  for (char32_t c : r) upper += base::unicode::IsUpper(c);
  if (upper >= 2 && upper == r.size()) return true;
  return proper.count(base::unicode::ToLower(base::utf8::Encode(r))) > 0;
}

class expansionCasingRule : public Rule {
 public:
  std::string ID() const override { return "cmos.acro.expansion-casing"; }

  rules::Meta Meta() const override {
    rules::Meta m;
    m.ID = ID();
    m.Type = "paragraph";
    m.Severity = std::string(kAdvice);
    m.Scope = std::string(kScopeZoror);
    m.Autofix = false;
    m.Message =
        "Capitalize an acronym's expansion only when it is a proper name: \"central processing unit (CPU)\", "
        "but \"Amazon Web Services (AWS)\".";
    m.StyleRef = "CMOS 17 \u00A710.6";
    m.Docs =
        "Authors title-case every word of an expansion because the acronym beside it is capitalized, "
        "putting false capitals on ordinary nouns. The rule flags a fully title-cased expansion whose "
        "words spell the acronym when the chapter writes at least one of those words in lower case "
        "elsewhere. An expansion that holds a proper noun of the chapter or a word in capitals, or that "
        "such a word directly precedes, is a name (\"GNU Lesser General Public License (LGPL)\") and is "
        "left alone.\n\n"
        "It is advice, biased toward lower-casing generic terms: a proper name keeps its capitals, and "
        "the editor decides which an expansion is.";
    return m;
  }

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    std::unordered_set<std::string> lowerWords;
    bool gathered = false;
    // Title-cased expansions of generic words: paragraph position, the
    // expansion's bytes [start, end) and its span.
    struct candidate {
      size_t at, start, end;
      chapter::Span span;
    };
    std::vector<candidate> found;
    for (size_t at = 0; at < ch.Paragraphs.size(); ++at) {
      const chapter::Paragraph& p = ch.Paragraphs[at];
      if (!p.Editable || p.Text.empty()) continue;
      std::string_view text = p.Text;
      std::optional<runeCounter> rc;
      for (const auto& g : acronymParenPattern().FindAllSubmatch(text)) {
        const size_t m0 = g[0].start;
        std::optional<size_t> start = definitionAt(text, m0, text.substr(g[1].start, g[1].size()));
        if (!start) continue;
        std::vector<std::string_view> words = splitSpace(text.substr(*start, m0 - *start));
        if (words.size() < 2) continue;
        bool capitalized = true;
        for (std::string_view w : words) capitalized = capitalized && !(w[0] >= 'a' && w[0] <= 'z');
        if (!capitalized) continue;
        // The chapter's vocabulary only once a title-cased expansion needs it.
        if (!gathered) {
          lowerWords = docLowercaseWords(ch);
          gathered = true;
        }
        bool generic = false;
        for (std::string_view w : words) {
          generic = generic || lowerWords.count(base::unicode::ToLower(trimPunct(w)));
        }
        if (!generic) continue;
        if (!rc) rc.emplace(text);
        const chapter::Span span{rc->at(*start), rc->at(m0)};
        if (p.IsProtected(span)) continue;
        found.push_back({at, *start, m0, span});
      }
    }
    if (found.empty()) return out;
    // A name keeps its capitals: an expansion that holds a proper noun or a
    // word in capitals ("Debian System Administrators", "GNU Free
    // Documentation License"), or that such a word directly precedes ("the
    // GNU Lesser General Public License"). The proper nouns are counted
    // without the expansions, whose capitals would otherwise vouch for
    // themselves.
    chapter::Chapter blanked;
    blanked.Paragraphs = ch.Paragraphs;
    for (const candidate& c : found) {
      std::string& t = blanked.Paragraphs[c.at].Text;
      for (size_t i = c.start; i < c.end; ++i) t[i] = ' ';
    }
    const std::unordered_set<std::string> proper = properNouns(blanked);
    for (const candidate& c : found) {
      const std::string_view text = ch.Paragraphs[c.at].Text;
      bool name = false;
      for (std::string_view w : splitSpace(text.substr(c.start, c.end - c.start))) {
        name = name || nameWord(w, proper);
      }
      size_t e = c.start;
      while (e > 0 && text[e - 1] == ' ') --e;
      size_t b = e;
      while (b > 0 && text[b - 1] != ' ') --b;
      if (b < e) name = name || nameWord(text.substr(b, e - b), proper);
      if (name) continue;
      Diagnostic d;
      d.Pid = ch.Paragraphs[c.at].Pid;
      d.Span = c.span;
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> makeExpansionCasing(const optionsView&) { return std::make_unique<expansionCasingRule>(); }

}  // namespace

void register_coded_expansion_casing(codedRegistry& r) {
  r.add({12, "cmos.acro.expansion-casing", &makeExpansionCasing});
}

}  // namespace rules

// tovrel.acro.tighten: a spelled-out term after the chapter has defined
// its acronym ("machine learning (ML)"), with the acronym as suggestion.
//
// A book may define hundreds of acronyms, so uses are not searched per
// definition: each paragraph is lower-cased once, code point by code point
// (so positions stay those of the paragraph's own text, whatever "İ"
// lower-cases to), and every word start is looked up in a map from a
// phrase's first word to the definitions that begin with it.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/learned.h"
#include "rules/internal/registry.h"
#include "rules/rule.h"

namespace rules {

namespace {

struct definition {
  std::u32string phrase;  // lower-cased words joined by single spaces
  size_t phraseBytes = 0;
  std::string acronym;
  int64_t pid = 0;
  int64_t start = 0;  // code point where the defining match starts
};

bool letterOrDigit(char32_t r) { return base::unicode::IsLetter(r) || base::unicode::IsDigit(r); }

// The last words, one per letter of the acronym, each starting with that
// letter: the phrase as written, or empty.
std::string matchInitials(const std::vector<std::string_view>& words, std::string_view acronym) {
  const std::u32string acro = lowerRunes(base::utf8::Decode(acronym));
  const size_t n = acro.size();
  if (n < 2 || words.size() < n) return {};
  std::string phrase;
  for (size_t i = 0; i < n; ++i) {
    std::string_view w = words[words.size() - n + i];
    if (w.empty()) return {};
    if (base::unicode::ToLower(base::utf8::DecodeAt(w, 0).rune) != acro[i]) return {};
    if (i) phrase += ' ';
    phrase += w;
  }
  return phrase;
}

std::vector<std::string_view> splitWords(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ' ' || s[i] == '-') {
      if (i > start) out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Whether the term at `end` is part of a longer term that the sentence
// glues its own acronym to, a few words on: "Distributed Denial of Service
// attacks (DDoS)". The acronym in parentheses holds the defined one, and
// putting the short form in would leave "Distributed DoS attacks (DDoS)".
bool insideLongerTerm(const std::u32string& text, size_t end, std::string_view acronym) {
  // Both looks are bounded, so a paragraph of many uses stays linear.
  const std::u32string acro = base::utf8::Decode(acronym);
  const size_t limit = std::min(text.size(), end + 80);
  size_t k = end, words = 0;
  while (k < limit) {
    const char32_t c = text[k];
    if (c == U'(') break;
    if (c == U'.' || c == U';' || c == U':' || c == U',' || c == U')' || c == U'!' || c == U'?') return false;
    if (letterOrDigit(c) && (k == end || !letterOrDigit(text[k - 1])) && ++words > 3) return false;
    ++k;
  }
  if (k >= limit) return false;
  size_t close = k + 1;
  while (close < text.size() && close - k <= 16 && text[close] != U')') ++close;
  if (close >= text.size() || text[close] != U')') return false;
  const std::u32string_view inside = std::u32string_view(text).substr(k + 1, close - k - 1);
  return inside.size() > acro.size() && inside.find(acro) != std::u32string_view::npos;
}

class acronymTightenRule : public Rule, public DocumentScoped {
 public:
  std::string ID() const override { return "tovrel.acro.tighten"; }

  rules::Meta Meta() const override {
    rules::Meta m = documentMeta(ID(), kAdvice, kScopeZoror);
    m.Message = "This term has an acronym defined earlier. Use the acronym.";
    m.StyleRef = "STYLE_ANALYSIS \u00A74 Formatting";
    m.Docs =
        "Define once, then use the short form. The definition is read from the chapter itself: a "
        "spelled-out term followed by its acronym in parentheses, the initials of the term's last words "
        "spelling the acronym.\n\n"
        "Only uses after the definition are reported, and only as advice: a spelled-out term is sometimes "
        "kept on purpose, at a section's start or for emphasis. A use followed by a parenthesis is a "
        "definition or gloss and is left alone, and so is a use inside a longer term whose own acronym "
        "follows it (\"Distributed Denial of Service attacks (DDoS)\").";
    return m;
  }

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<definition> defs;
    std::unordered_set<std::u32string> defined;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!p.Editable || p.Text.empty()) continue;
      std::optional<paraRunes> pr;
      for (const auto& g : acronymDefinitions(p.Text)) {
        std::string_view words = trimView(std::string_view(p.Text).substr(g[1].start, g[1].size()));
        std::string_view acronym = std::string_view(p.Text).substr(g[2].start, g[2].size());
        std::string phrase = matchInitials(splitWords(words), acronym);
        if (phrase.empty()) continue;
        std::u32string lower = lowerRunes(base::utf8::Decode(phrase));
        if (!defined.insert(lower).second) continue;
        if (!pr) pr.emplace(p.Text);
        definition d;
        d.phraseBytes = base::utf8::Encode(lower).size();
        d.phrase = std::move(lower);
        d.acronym = std::string(acronym);
        d.pid = p.Pid;
        d.start = pr->runeOf[g[0].start];
        defs.push_back(std::move(d));
      }
    }
    if (defs.empty()) return {};
    // Longest phrase first, so "domain name system" takes its text before
    // "name system" could; equal lengths by place of definition.
    std::stable_sort(defs.begin(), defs.end(), [](const definition& a, const definition& b) {
      if (a.phraseBytes != b.phraseBytes) return a.phraseBytes > b.phraseBytes;
      if (a.pid != b.pid) return a.pid < b.pid;
      return a.start < b.start;
    });
    std::unordered_map<std::u32string, std::vector<size_t>> byFirstWord;
    for (size_t i = 0; i < defs.size(); ++i) {
      const std::u32string& ph = defs[i].phrase;
      byFirstWord[ph.substr(0, ph.find(U' '))].push_back(i);
    }

    struct hit {
      size_t def;
      int64_t start;
    };
    std::vector<Diagnostic> out;
    std::vector<int64_t> nextFree(defs.size());  // per definition: where its next hit may start
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!p.Editable || p.Text.empty() || p.Tag == "CODE") continue;
      const std::u32string text = lowerRunes(base::utf8::Decode(p.Text));
      const int64_t n = static_cast<int64_t>(text.size());
      std::fill(nextFree.begin(), nextFree.end(), 0);
      std::vector<hit> hits;
      for (int64_t i = 0; i < n;) {
        if (!letterOrDigit(text[size_t(i)])) {
          ++i;
          continue;
        }
        int64_t j = i;
        while (j < n && letterOrDigit(text[size_t(j)])) ++j;
        auto it = byFirstWord.find(text.substr(size_t(i), size_t(j - i)));
        if (it != byFirstWord.end()) {
          for (size_t di : it->second) {
            const std::u32string& ph = defs[di].phrase;
            const int64_t end = i + static_cast<int64_t>(ph.size());
            if (i < nextFree[di] || end > n || text.compare(size_t(i), ph.size(), ph) != 0) continue;
            nextFree[di] = end;
            if (end < n && letterOrDigit(text[size_t(end)])) continue;
            hits.push_back({di, i});
          }
        }
        i = j;
      }
      if (hits.empty()) continue;
      // Definitions in their order, as if each searched the paragraph in
      // turn, so a longer phrase claims a start before a shorter one.
      std::stable_sort(hits.begin(), hits.end(), [](const hit& a, const hit& b) { return a.def < b.def; });
      std::u32string orig = base::utf8::Decode(p.Text);
      std::unordered_set<int64_t> reported;
      for (const hit& h : hits) {
        const definition& d = defs[h.def];
        const chapter::Span span{h.start, h.start + static_cast<int64_t>(d.phrase.size())};
        if (!(p.Pid > d.pid || (p.Pid == d.pid && span.Start > d.start))) continue;
        size_t k = size_t(span.End);
        while (k < orig.size() && base::unicode::IsSpace(orig[k])) ++k;
        if (k < orig.size() && orig[k] == U'(') continue;
        if (insideLongerTerm(orig, size_t(span.End), d.acronym)) continue;
        if (p.IsProtected(span) || reported.count(span.Start)) continue;
        reported.insert(span.Start);
        Diagnostic f;
        f.Pid = p.Pid;
        f.Span = span;
        f.Message = base::Sprintf(
            "\"%s\" was defined for this term earlier. House style uses the acronym after the definition.",
            d.acronym);
        f.Fix = rules::Fix{base::utf8::Encode(std::u32string_view(orig).substr(size_t(span.Start), size_t(span.Len()))),
                           d.acronym};
        out.push_back(std::move(f));
      }
    }
    return out;
  }

 private:
  static std::string_view trimView(std::string_view s) { return base::unicode::TrimSpace(s); }
};

std::unique_ptr<Rule> makeAcronymTighten(const optionsView&) { return std::make_unique<acronymTightenRule>(); }

}  // namespace

void register_coded_acronym_tighten(codedRegistry& r) {
  r.add({34, "tovrel.acro.tighten", &makeAcronymTighten});
}

}  // namespace rules

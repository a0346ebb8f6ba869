// tovrel.voice.contractions: the book's contraction policy. Under "expand"
// every contraction is reported with its full form as a suggestion; under
// "house" the full forms that house voice contracts are reported as
// advice; under any other policy nothing is reported.
#include <algorithm>
#include <string>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "base/utf8.h"
#include "rules/internal/registry.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

namespace {

struct contraction {
  std::string_view word;       // lower case, straight apostrophe
  std::string_view expansion;
};

// In ascending byte order of the contraction. "let's" is deliberately
// absent: it survives under every policy.
constexpr contraction kContractionTable[] = {
    {"aren't", "are not"},     {"can't", "cannot"},       {"couldn't", "could not"},
    {"didn't", "did not"},     {"doesn't", "does not"},   {"don't", "do not"},
    {"hadn't", "had not"},     {"hasn't", "has not"},     {"haven't", "have not"},
    {"here's", "here is"},     {"i'll", "I will"},        {"i'm", "I am"},
    {"i've", "I have"},        {"isn't", "is not"},       {"it's", "it is"},
    {"shouldn't", "should not"}, {"that's", "that is"},   {"there's", "there is"},
    {"they'll", "they will"},  {"they're", "they are"},   {"they've", "they have"},
    {"wasn't", "was not"},     {"we'll", "we will"},      {"we're", "we are"},
    {"we've", "we have"},      {"weren't", "were not"},   {"what's", "what is"},
    {"who's", "who is"},       {"won't", "will not"},     {"wouldn't", "would not"},
    {"you'll", "you will"},    {"you're", "you are"},     {"you've", "you have"},
};

// The full forms house voice contracts, in reporting order.
constexpr contraction kHouseForms[] = {
    {"do not", "don't"},   {"does not", "doesn't"}, {"we will", "we'll"}, {"you will", "you'll"},
    {"you are", "you're"}, {"it is not", "it isn't"}, {"we have", "we've"},
};

// Every entry of a table as one alternation, so a paragraph is scanned once
// per table. Entries are whole words between "\b", so no two of them can
// match overlapping text and the one scan finds exactly what a scan per
// entry would. Each entry is also a group, for the rare found text that
// entryKey below does not name.
base::Regex alternation(bool apostrophes, const contraction* table, size_t n) {
  std::string p = "(?i)\\b(?:";
  for (size_t i = 0; i < n; ++i) {
    if (i) p += "|";
    std::string_view w = table[i].word;
    p += "(";
    if (size_t ap = w.find('\''); apostrophes && ap != std::string_view::npos) {
      p += base::QuoteMeta(w.substr(0, ap)) + "['\u2019]" + base::QuoteMeta(w.substr(ap + 1));
    } else {
      p += base::QuoteMeta(w);
    }
    p += ")";
  }
  p += ")\\b";
  return base::Regex::MustCompile(p);
}

// A table with its pattern, and its entries by the key of their word.
// `apostrophe`: every entry holds an apostrophe, straight or curly, so a
// text with neither has no match and is not searched (nor the pattern
// compiled for it); neither mark has a case fold.
struct scanner {
  base::Regex re;
  std::unordered_map<std::string, size_t> byKey;
  bool apostrophe = false;
};

// Found text as a table word: the case folds "(?i)" applies to the
// table's letters undone (ASCII capitals, and the long s and Kelvin sign
// that fold to "s" and "k"), and a curly apostrophe made straight. Finding
// the entry this way, after a scan for the whole match only, saves the
// search for groups on every match.
std::string entryKey(std::string_view found) {
  std::string k;
  k.reserve(found.size());
  for (size_t i = 0; i < found.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(found, i);
    char32_t r = d.rune;
    if (r >= 'A' && r <= 'Z') r = r - 'A' + 'a';
    else if (r == U'\u2019') r = U'\'';
    else if (r == U'\u017F') r = U's';
    else if (r == U'\u212A') r = U'k';
    if (d.valid) base::utf8::Append(k, r);
    else k += found[i];
    i += static_cast<size_t>(d.size);
  }
  return k;
}

scanner makeScanner(bool apostrophes, const contraction* table, size_t n) {
  scanner s{alternation(apostrophes, table, n), {}, apostrophes};
  for (size_t i = 0; i < n; ++i) {
    s.byKey.emplace(std::string(table[i].word), i);
    if (table[i].word.find('\'') == std::string_view::npos) s.apostrophe = false;
  }
  return s;
}

const scanner& expandScanner() {
  static const scanner s = makeScanner(true, kContractionTable, std::size(kContractionTable));
  return s;
}

const scanner& houseScanner() {
  static const scanner s = makeScanner(false, kHouseForms, std::size(kHouseForms));
  return s;
}

const std::unordered_set<std::string_view>& hasAdverbs() {
  static const std::unordered_set<std::string_view> s = {"never", "already", "just",    "also",  "only",
                                                          "recently", "finally", "now", "since", "always"};
  return s;
}

const std::unordered_set<std::string_view>& hasParticiples() {
  static const std::unordered_set<std::string_view> s = {"been", "got",   "gotten", "had",   "taken",
                                                          "become", "gone", "grown", "seen",  "done",
                                                          "made", "brought", "shown", "proven", "given"};
  return s;
}

bool isWordChar(char32_t r) {
  return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9') || r == U'\'' ||
         r == U'\u2019';
}

// The next word of `text` at or after byte `pos`, lower-cased, and the
// byte just after it. Anything that is not a word character is passed over.
// (Bytes rather than code points: the walk is the same, and a paragraph is
// then never decoded whole.)
std::pair<std::string, size_t> wordAfter(std::string_view text, size_t pos) {
  auto at = [&](size_t i) { return base::utf8::DecodeAt(text, i); };
  while (pos < text.size() && !isWordChar(at(pos).rune)) pos += static_cast<size_t>(at(pos).size);
  std::string w;
  while (pos < text.size()) {
    base::utf8::Decoded d = at(pos);
    if (!isWordChar(d.rune)) break;
    char32_t r = d.rune;
    if (r >= 'A' && r <= 'Z') r = r - 'A' + 'a';
    base::utf8::Append(w, r);
    pos += static_cast<size_t>(d.size);
  }
  return {w, pos};
}

bool endsWithIs(std::string_view s) { return s.size() >= 3 && s.substr(s.size() - 3) == " is"; }

// The expansion to offer for one found contraction; empty for none. An
// "'s" contraction stands for "has" before a participle ("it's been").
// `end` is the byte just after the found text in `text`.
std::string expansionFor(std::string_view found, std::string_view expansion, std::string_view text, size_t end) {
  bool apostrophe = found.find('\'') != std::string_view::npos || found.find("\u2019") != std::string_view::npos;
  if (apostrophe && endsWithIs(expansion)) {
    auto [w, after] = wordAfter(text, end);
    if (hasAdverbs().count(w)) w = wordAfter(text, after).first;
    if (hasParticiples().count(w)) return std::string(expansion.substr(0, expansion.size() - 3)) + " has";
    if (w == "own") return {};
  }
  return std::string(expansion);
}

// Whether the word after "who's" is a plural noun, so that the writer
// meant the possessive "whose" ("who's books"): "who is" takes no plural
// noun without an article. A word in -s that is an adverb, or ends like
// an adjective or a singular ("-ous", "-ss", "-us", "-is"), is none.
bool pluralNounAfterWhos(std::string_view text, size_t end) {
  static const std::unordered_set<std::string_view> adverbs = {
      "always", "perhaps", "sometimes", "nowadays", "besides", "regardless", "towards", "afterwards",
      "yours",  "hers",    "ours",      "theirs",   "less",    "unless",     "across",  "thus"};
  const std::string w = wordAfter(text, end).first;
  if (w.size() < 4 || w.back() != 's' || w.find('\'') != std::string::npos) return false;
  for (std::string_view tail : {"ss", "us", "is", "ous"}) {
    if (w.ends_with(tail)) return false;
  }
  return !adverbs.count(w);
}

// The matches of `re` in `text` as (entry, code-point span, bytes), in
// entry order and, within an entry, left to right.
struct hit {
  size_t entry;
  chapter::Span span;
  std::string_view found;
  size_t end;  // byte after the found text
};

std::vector<hit> hits(const scanner& sc, std::string_view text) {
  std::vector<hit> out;
  if (text.empty()) return out;
  if (sc.apostrophe && text.find('\'') == std::string_view::npos &&
      text.find("\u2019") == std::string_view::npos) {
    return out;
  }
  runeCounter rc(text);
  for (const base::ByteSpan& m : sc.re.FindAll(text)) {
    if (m.start >= m.end) continue;
    std::string_view found = text.substr(m.start, m.size());
    size_t entry = 0;
    if (auto it = sc.byKey.find(entryKey(found)); it != sc.byKey.end()) {
      entry = it->second;
    } else if (std::optional<std::vector<base::ByteSpan>> g = sc.re.FindSubmatch(text, m.start)) {
      // A fold entryKey does not know: the group that took part names it.
      for (size_t i = 1; i < g->size(); ++i) {
        if ((*g)[i].matched()) {
          entry = i - 1;
          break;
        }
      }
    }
    int64_t s = rc.at(m.start);
    out.push_back({entry, {s, rc.at(m.end)}, found, m.end});
  }
  std::stable_sort(out.begin(), out.end(), [](const hit& a, const hit& b) { return a.entry < b.entry; });
  return out;
}

class contractionsRule : public Rule, public DocumentScoped {
 public:
  explicit contractionsRule(std::string policy) : policy_(std::move(policy)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    if (policy_ == "house") return checkHouse(ch);
    if (policy_ == "expand") return checkExpand(ch);
    return {};
  }

  std::string ID() const override { return "tovrel.voice.contractions"; }

  rules::Meta Meta() const override {
    rules::Meta m;
    m.ID = ID();
    m.Type = "policy";
    const bool house = policy_ == "house";
    m.Severity = std::string(house ? kAdvice : kWarning);
    m.Scope = std::string(kScopeZoror);
    m.Autofix = false;
    m.Message = house ? "House voice uses contractions; consider contracting this." : "Expand this contraction.";
    m.StyleRef = "Writers' Guide \u00A71.2; house ruling 2026-08-19; CMOS 17 \u00A75.103";
    m.Docs =
        "The default policy is expand, with a reader's test rather than a sweep: expand each contraction "
        "unless the full form sounds awkward or unnatural read aloud. The writers' guide calls some "
        "contractions unprofessional, and an editorial ruling makes expansion the general rule.\n\n"
        "The read-aloud test keeps every expansion a judgement: a tag question (\"isn't it?\") or a quoted "
        "speaker's words stay contracted. The profile option \"contractions\" chooses the policy: \"house\" "
        "reverses the rule for titles written in a conversational register and reports full forms that "
        "could be contracted, as advice; \"neutral\" silences the rule.\n\n"
        "The rule is never mechanical: its findings carry suggestions, not fixes. \"Cannot\" is preferred "
        "to \"can't\", and \"let's\" survives under every policy. Before a plural noun \"who's\" is the "
        "possessive misspelt (\"who's books\"), and \"whose\" is offered in place of \"who is\".";
    return m;
  }

 private:
  std::vector<Diagnostic> checkExpand(const chapter::Chapter& ch) const {
    std::vector<Diagnostic> out;
    const std::string severity(kWarning);
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      for (const hit& h : hits(expandScanner(), p.Text)) {
        std::string exp = expansionFor(h.found, kContractionTable[h.entry].expansion, p.Text, h.end);
        if (exp.empty()) continue;
        const bool whose = kContractionTable[h.entry].word == "who's" && pluralNounAfterWhos(p.Text, h.end);
        if (whose) exp = "whose";
        std::string replacement = matchCase(h.found, exp);
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = h.span;
        d.Severity = severity;
        d.Message = whose ? base::Sprintf("%q stands for \"who is\"; before a noun the possessive is %q.", h.found,
                                          replacement)
                          : base::Sprintf("Expand %q to %q.", h.found, replacement);
        d.Fix = rules::Fix{std::string(h.found), replacement};
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::vector<Diagnostic> checkHouse(const chapter::Chapter& ch) const {
    std::vector<Diagnostic> out;
    const std::string severity(kAdvice);
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      for (const hit& h : hits(houseScanner(), p.Text)) {
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = h.span;
        d.Severity = severity;
        d.Message = base::Sprintf("House voice uses contractions: %q could be %q.", h.found,
                                  matchCase(h.found, kHouseForms[h.entry].expansion));
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::string policy_;
};

// The policy is the profile's "contractions"; absent or empty reads as
// "neutral", under which the rule is silent.
std::unique_ptr<Rule> makeContractions(const optionsView& o) {
  return std::make_unique<contractionsRule>(o.text("contractions", "neutral"));
}

}  // namespace

void register_coded_contractions(codedRegistry& r) {
  r.add({4, "tovrel.voice.contractions", &makeContractions});
}

}  // namespace rules

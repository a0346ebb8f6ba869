// Consistency: groups of interchangeable terms where house style prefers
// the first; every other member is reported wherever it occurs, naming the
// preferred term. The chapter's own usage plays no part; names and
// quotations are left alone.
#include <cctype>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "rules/internal/kinds.h"
#include "rules/internal/learned.h"
#include "rules/internal/shared.h"

namespace rules {

namespace {

struct variant {
  base::Regex re;
  std::string preferred;
};

// A capitalized word inside a sentence is a name ("the Labour Party",
// "Lady Jane Grey"), and a word inside a quotation is the speaker's or the
// title's: the house spelling applies to neither. A capital after a title
// such as "Ms." counts as inside the sentence.
class nameOrQuoteTest {
 public:
  // `names`: whether a capital may mark a name, which holds when the rule
  // ignores case; a variant listed with its capital ("E-mail") is meant.
  nameOrQuoteTest(std::string_view text, bool names) : text_(text), names_(names) {}

  bool leaveAlone(size_t at, std::string_view found) {
    if (!ready_) {
      starts_ = sentenceStarts(text_);
      quoted_ = quotedOffsets(text_);
      ready_ = true;
    }
    if (quoted_.count(int64_t(at))) return true;
    const std::u32string runes = base::utf8::Decode(found);
    if (!names_ || runes.empty() || !base::unicode::IsUpper(runes[0]) || hasInnerUpper(runes)) return false;
    if (!starts_.count(int64_t(at))) return true;
    return afterTitle(text_.substr(0, at)) || beforeCapitalWord(text_.substr(at + found.size()));
  }

 private:
  static bool afterTitle(std::string_view before) {
    for (std::string_view t : {"Mr. ", "Mrs. ", "Ms. ", "Dr. ", "St. ", "Prof. ", "Sr. ", "Jr. "}) {
      if (!before.ends_with(t)) continue;
      const size_t at = before.size() - t.size();
      const unsigned char prev = at > 0 ? static_cast<unsigned char>(before[at - 1]) : ' ';
      if (!std::isalpha(prev)) return true;
    }
    return false;
  }

  // At a sentence start the capital proves nothing by itself, but a
  // capitalized word straight after, or after a possessive "'s", makes a
  // name of the two ("Grey Gardens", "Grey's Anatomy"); an acronym or "I"
  // after it does not ("Colour TV").
  static bool beforeCapitalWord(std::string_view after) {
    for (std::string_view s : {"'s", "\u2019s"}) {
      if (after.starts_with(s)) after.remove_prefix(s.size());
    }
    if (!after.starts_with(' ')) return false;
    const std::u32string next = base::utf8::Decode(after.substr(1, 8));
    return next.size() >= 2 && base::unicode::IsUpper(next[0]) && base::unicode::IsLower(next[1]);
  }

  std::string_view text_;
  bool names_;
  bool ready_ = false;
  offsetSet starts_;
  offsetSet quoted_;
};

// The name parts of the chapter's code: its code and uneditable
// paragraphs, its protected and code-shaped text, each split at white
// space into names, and each name of two parts or more
// ("<PackageName>Config.cmake", "foo-config") split into its parts between
// punctuation and at case boundaries, lower-cased. A short form the
// chapter's code builds its names on is the tool's own term.
std::unordered_set<std::string> codeNameParts(const chapter::Chapter& ch) {
  std::unordered_set<std::string> out;
  auto addNames = [&](std::string_view text) {
    const std::u32string r = base::utf8::Decode(text);
    size_t i = 0;
    while (i < r.size()) {
      while (i < r.size() && base::unicode::IsSpace(r[i])) ++i;
      size_t j = i;
      while (j < r.size() && !base::unicode::IsSpace(r[j])) ++j;
      std::vector<std::u32string> parts;
      std::u32string part;
      for (size_t k = i; k < j; ++k) {
        const char32_t c = r[k];
        if (!base::unicode::IsLetter(c) && !base::unicode::IsDigit(c)) {
          if (!part.empty()) parts.push_back(std::move(part));
          part.clear();
          continue;
        }
        // "PackageName" breaks before "N", "XMLParser" before "P".
        const bool boundary = !part.empty() && base::unicode::IsUpper(c) &&
                              (base::unicode::IsLower(part.back()) ||
                               (k + 1 < j && base::unicode::IsLower(r[k + 1]) && base::unicode::IsUpper(part.back())));
        if (boundary) {
          parts.push_back(std::move(part));
          part.clear();
        }
        part.push_back(c);
      }
      if (!part.empty()) parts.push_back(std::move(part));
      if (parts.size() >= 2) {
        for (const std::u32string& p : parts) out.insert(base::utf8::Encode(lowerRunes(p)));
      }
      i = j;
    }
  };
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Text.empty()) continue;
    if (!p.Editable || p.Tag == "CODE") {
      addNames(p.Text);
      continue;
    }
    for (const chapter::Span& s : p.Protected) addNames(p.Slice(s));
    for (const chapter::Span& s : p.CodeShaped) addNames(p.Slice(s));
  }
  return out;
}

// Mode "code-terms": the paragraph rule, less the variants that the
// chapter's own code uses as a part of its names ("config" where the
// chapter's files are named "<PackageName>Config.cmake"). A chapter whose
// code never uses a variant gets it reported as in the plain mode.
class codeTermsRule : public Rule {
 public:
  codeTermsRule(std::unique_ptr<Rule> inner, std::vector<std::string> variants)
      : inner_(std::move(inner)), variants_(std::move(variants)) {}

  std::string ID() const override { return inner_->ID(); }
  rules::Meta Meta() const override { return inner_->Meta(); }

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> found = inner_->Check(ch);
    if (found.empty()) return found;
    const std::unordered_set<std::string> names = codeNameParts(ch);
    bool any = false;
    for (const std::string& v : variants_) any = any || names.count(v);
    if (!any) return found;
    std::vector<Diagnostic> out;
    for (Diagnostic& d : found) {
      const chapter::Paragraph* p = ch.Para(d.Pid);
      const std::u32string text = p ? lowerRunes(base::utf8::Decode(p->Slice(d.Span))) : std::u32string();
      if (!names.count(base::utf8::Encode(text))) out.push_back(std::move(d));
    }
    return out;
  }

 private:
  std::unique_ptr<Rule> inner_;
  std::vector<std::string> variants_;  // lower-cased
};

}  // namespace

base::Result<std::unique_ptr<Rule>> newConsistency(const ruleFile& f) {
  if (f.Either.empty()) return base::Errorf("rule %s: consistency needs an either list", f.ID);
  if (!f.Mode.empty() && f.Mode != "code-terms") {
    return base::Errorf("rule %s: consistency mode must be empty or code-terms", f.ID);
  }
  std::vector<std::string> lowered;
  std::vector<variant> variants;
  std::vector<base::Regex> all;
  std::vector<literalHint> hints;
  for (const std::vector<std::string>& group : f.Either) {
    if (group.size() < 2) {
      return base::Errorf(
          "rule %s: each either group needs the preferred term and at least one variant", f.ID);
    }
    for (size_t i = 1; i < group.size(); ++i) {
      base::Result<base::Regex> re = compile(f.ID, withCase(f.IgnoreCase, wordPattern(group[i])));
      if (!re.ok()) return re.error();
      all.push_back(*re);
      lowered.push_back(base::utf8::Encode(lowerRunes(base::utf8::Decode(group[i]))));
      hints.push_back(literalHint::forEntry(group[i], f.IgnoreCase));
      variants.push_back({std::move(re).value(), group[0]});
    }
  }

  // Hundreds of variants are run over every paragraph (the spelling
  // groups); most paragraphs hold none, and one search of their union says
  // so.
  anyPattern any(all, std::move(hints));
  paragraphRule::selectFunc select = any.selector();
  std::optional<paragraphRule::literals> gate = any.gate();
  std::string message = f.Message;
  bool autofix = f.Autofix;
  bool ignoreCase = f.IgnoreCase;
  base::Result<evidence> ev = compileEvidence(f, f.Evidence);
  if (!ev.ok()) return ev.error();
  auto check = [variants = std::move(variants), any = std::move(any), message, autofix,
                ignoreCase, ev = std::move(ev).value()](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    std::vector<size_t> maybe;
    any.candidates(p.Text, maybe);
    if (maybe.empty()) return out;
    nameOrQuoteTest leave(p.Text, ignoreCase);
    evidenceScan proof(ev, p.Text);
    for (size_t i : maybe) {
      const variant& v = variants[i];
      forEachGroup(p.Text, v.re, 0, [&](const groupHit& h) {
        if (leave.leaveAlone(h.groups[0].start, h.text)) return;
        Diagnostic d;
        d.Span = h.span;
        d.Message = base::Sprintf("%s Use %q, not %q.", message, v.preferred, h.text);
        if (autofix) d.Fix = Fix{std::string(h.text), matchCase(h.text, v.preferred)};
        requireEvidence(proof, h.groups[0].start, d);
        if (d.Fix && mentionedWord(p.Text, h.groups[0].start, h.groups[0].end)) {
          d.Suggest = std::move(d.Fix);
          d.Fix.reset();
        }
        out.push_back(std::move(d));
      });
    }
    return out;
  };
  auto rule = std::make_unique<paragraphRule>(meta(f), std::move(check), std::move(select), std::move(gate));
  if (f.Mode.empty()) return std::unique_ptr<Rule>(std::move(rule));
  return std::unique_ptr<Rule>(std::make_unique<codeTermsRule>(std::move(rule), std::move(lowered)));
}

}  // namespace rules

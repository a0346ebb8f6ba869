// tovrel.words.conjunction-opener: a sentence does not open on "And" or
// "But".
#include <algorithm>
#include <memory>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"
#include "rules/internal/shared.h"
#include "rules/match.h"

namespace rules {

namespace {

const base::Regex& conjunctionPattern() {
  static const base::Regex re = base::Regex::MustCompile("^(And|But),? ([A-Za-z][A-Za-z'\u2019\\-]*)");
  return re;
}

std::string capitalizeFirst(std::string_view text) {
  if (text.empty()) return {};
  base::utf8::Decoded d = base::utf8::DecodeAt(text, 0);
  return base::utf8::EncodeRune(base::unicode::ToUpper(d.rune)) + std::string(text.substr(size_t(d.size)));
}

bool opensQuote(char32_t r) { return r == U'"' || r == U'\'' || r == U'\u201C' || r == U'\u2018'; }

bool asciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// True when the word at bytes [ws, we) of the paragraph's text is a
// literal that keeps its case at a sentence start: set as code (protected
// or code-shaped), written with a capital inside it ("getName",
// "iPhone"), continued by code characters ("config.yaml", "x86",
// "make_all", "main()") or followed by an option ("ls -l"), as a command
// is.
bool literalWord(const chapter::Paragraph& p, std::string_view text, size_t ws, size_t we,
                 const chapter::Span& runes) {
  if (p.IsProtected(runes)) return true;
  for (const chapter::Span& c : p.CodeShaped) {
    if (c.Overlaps(runes)) return true;
  }
  for (size_t k = ws + 1; k < we; ++k) {
    if (text[k] >= 'A' && text[k] <= 'Z') return true;
  }
  if (we >= text.size()) return false;
  const char c = text[we];
  if (c == '_' || c == '(' || c == '[' || c == '<' || c == '/' || c == '@' || c == '#' || c == '$' ||
      c == '=' || c == '`' || (c >= '0' && c <= '9')) {
    return true;
  }
  if ((c == '.' || c == ':') && we + 1 < text.size() && asciiLetterOrDigit(text[we + 1])) return true;
  // An option after the word: " -l", " --force".
  std::string_view rest = text.substr(we);
  if (rest.starts_with(" --")) rest.remove_prefix(3);
  else if (rest.starts_with(" -")) rest.remove_prefix(2);
  else return false;
  return !rest.empty() && ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'));
}

class conjunctionOpenerRule : public documentRule {
 public:
  conjunctionOpenerRule()
      : documentRule({
            .id = "tovrel.words.conjunction-opener",
            .severity = kAdvice,
            .scope = kScopeZoror,
            .autofix = false,
            .message = "This sentence leans on its conjunction. Drop the \"And\", or turn the \"But\" into "
                       "\"However,\".",
            .styleRef = "Copyedited corpus, small deletions",
            .docs = "Editors open the sentence at its own subject. The finding carries the matching repair as a "
                    "suggestion, with the next word recapitalized: a leading \"And\" goes, a leading \"But\" "
                    "becomes \"However,\". A next word that is code, an identifier or a command keeps its "
                    "case. Quoted sentences and list items are left alone.",
            .why = "Editors open the sentence at its own subject: a leading \"And\" goes, a leading \"But\" "
                   "becomes \"However,\".",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty() || !p.Editable || chapter::IsHeading(p.Tag) || p.Cell || p.List || p.Tag == "CAPTION") {
        continue;
      }
      // Most paragraphs hold neither word: spare them the sentence scan.
      if (p.Text.find("And") == std::string::npos && p.Text.find("But") == std::string::npos) continue;
      const std::string_view text = p.Text;
      // In ascending order, so one forward walk turns bytes into code points.
      const offsetSet set = sentenceStarts(text);
      std::vector<int64_t> starts(set.begin(), set.end());
      std::sort(starts.begin(), starts.end());
      runeCounter rc(text);
      for (int64_t s : starts) {
        const size_t b = size_t(s);
        if (!text.substr(b).starts_with("And") && !text.substr(b).starts_with("But")) continue;
        if (b > 0) {
          // The code point just before the start: step back over its bytes.
          size_t k = b - 1;
          while (k > 0 && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
          if (opensQuote(base::utf8::DecodeAt(text, k).rune)) continue;
        }
        std::optional<std::vector<base::ByteSpan>> m = conjunctionPattern().FindSubmatch(text.substr(b));
        if (!m || !(*m)[0].matched()) continue;
        const base::ByteSpan whole = (*m)[0], conj = (*m)[1], next = (*m)[2];
        if (whole.start != 0) continue;
        const std::string nextWord(text.substr(b + next.start, next.size()));
        if (base::unicode::ToLower(nextWord).starts_with("so")) continue;
        // In ascending order of bytes, for the forward walk.
        const int64_t s0 = rc.at(b), s1 = rc.at(b + next.start), s2 = rc.at(b + whole.end);
        const chapter::Span span{s0, s2};
        // The conjunction itself must be prose; the word after it may be
        // code, which the repair then keeps exactly as written.
        if (p.IsProtected(chapter::Span{s0, s1})) continue;
        const chapter::Span word{s1, s2};
        const bool literal = literalWord(p, text, b + next.start, b + next.end, word);
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = span;
        const bool isAnd = text.substr(b + conj.start, conj.size()) == "And";
        d.Fix = Fix{std::string(text.substr(b, whole.size())),
                    isAnd ? (literal ? nextWord : capitalizeFirst(nextWord)) : "However, " + nextWord};
        out.push_back(std::move(d));
      }
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<conjunctionOpenerRule>(); }

}  // namespace

void register_coded_conjunction_opener(codedRegistry& r) { r.add({45, "tovrel.words.conjunction-opener", &make}); }

}  // namespace rules

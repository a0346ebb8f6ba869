// tovrel.doc.code-lead-in: a code listing is introduced by the prose above
// it.
#include <memory>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

const base::Regex& codeIntroPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)\\b(following|these|below|as follows)\\b[^.]*\\b(code|snippet|listing|command|commands|script|query|"
      "queries|function|example|configuration|manifest|definition|output)\\b");
  return re;
}

// The last sentence of a paragraph: the text after the last ". ", "! " or
// "? " (the whole text when there is none).
std::string_view lastSentence(std::string_view t) {
  t = base::unicode::TrimSpace(t);
  size_t at = 0;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if ((t[i] == '.' || t[i] == '!' || t[i] == '?') && t[i + 1] == ' ') at = i + 2;
  }
  return t.substr(at);
}

// A sentence that names the listing it leads into: "The next example
// shows ...", "Let's look at an example in Listing 4-2.", "For example,
// you can ...".
bool namesTheExample(std::string_view sentence) {
  static const base::Regex re = base::Regex::MustCompile("(?i)\\b(example|listing)\\b");
  return re.Match(sentence);
}

bool endsASentence(std::string_view t) {
  t = base::unicode::TrimSpace(t);
  while (!t.empty() && (t.back() == ')' || t.back() == '"' || t.back() == '\'')) t.remove_suffix(1);
  if (t.ends_with("\u201D") || t.ends_with("\u2019")) t.remove_suffix(3);
  return !t.empty() && (t.back() == '.' || t.back() == '!' || t.back() == '?' || t.back() == ':');
}

// Whether the first non-empty paragraph after the listing at `i` (and any
// listings right after it) opens in lower case.
bool continuesAfter(const chapter::Chapter& ch, size_t i) {
  size_t j = i + 1;
  while (j < ch.Paragraphs.size() && (ch.Paragraphs[j].Tag == "CODE" || ch.Paragraphs[j].Text.empty())) ++j;
  if (j == ch.Paragraphs.size() || chapter::IsHeading(ch.Paragraphs[j].Tag)) return false;
  const std::string_view t = base::unicode::TrimSpace(ch.Paragraphs[j].Text);
  return !t.empty() && base::unicode::IsLower(base::utf8::DecodeAt(t, 0).rune);
}

class codeLeadInRule : public documentRule {
 public:
  codeLeadInRule()
      : documentRule({
            .id = "tovrel.doc.code-lead-in",
            .severity = kAdvice,
            .scope = kScopeAll,
            .autofix = false,
            .message = "This code listing has no lead-in. Say what it does in the sentence before it, ending "
                       "with a colon.",
            .styleRef = "STYLE_ANALYSIS \u00A76 Paragraph construction",
            .docs = "A code listing is introduced by the prose above it, in the same way a figure or a list is: "
                    "the sentence before says what the code does, and usually ends with a colon. The finding "
                    "sits on the prose above the listing; only the first listing of a run is judged, and a "
                    "listing after a numbered step, a note box or another listing is exempt. Prose that ends "
                    "on \"the following\" or \"as follows\", or whose last sentence names the example or "
                    "the listing, is a lead-in, and so is a sentence that runs on through the listing into "
                    "the paragraph after it.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    std::optional<blockView> v;
    for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
      if (ch.Paragraphs[i].Tag != "CODE" || ch.Paragraphs[i].Text.empty()) continue;
      if (!v) v.emplace(ch);
      const size_t pi = v->prevNonEmpty(i);
      if (pi == kNone) continue;
      const chapter::Paragraph& p = v->at(pi);
      if (p.Tag == "CODE" || p.Tag == "CAPTION" || p.Tag == "INFOBOX" || p.List || v->isFigure(pi)) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      if (chapter::IsHeading(p.Tag)) {
        d.Span = {0, runeCount(p.Text)};
        d.Message =
            "This section opens on a code listing with no prose at all. Give the reader a sentence saying what "
            "the listing is and why it is here.";
        out.push_back(std::move(d));
        continue;
      }
      if (base::unicode::TrimSpace(p.Text).ends_with(":") || followingPattern().Match(p.Text) ||
          codeIntroPattern().Match(p.Text) || endsOnFollowingPattern().Match(p.Text) ||
          namesTheExample(lastSentence(p.Text))) {
        continue;
      }
      // The sentence runs on through the listing ("a call of the form
      // [listing] returns ..."): the prose before has no end of its own and
      // the paragraph after goes on in lower case.
      if (!endsASentence(p.Text) && continuesAfter(ch, i)) continue;
      d.Span = {0, anchorLength(p)};
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<codeLeadInRule>(); }

}  // namespace

void register_coded_code_lead_in(codedRegistry& r) { r.add({24, "tovrel.doc.code-lead-in", &make}); }

}  // namespace rules

// tovrel.doc.code-lead-in: a code listing is introduced by the prose above
// it.
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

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

// "the following" or "as follows" anywhere in the sentence: "Add the
// following entries to the file.", "Replace it with the following to track
// testing."
bool announcesFollowing(std::string_view sentence) {
  static const base::Regex re = base::Regex::MustCompile("(?i)\\b(the following|as follows)\\b");
  return re.Match(sentence);
}

bool endsASentence(std::string_view t) {
  t = base::unicode::TrimSpace(t);
  while (!t.empty() && (t.back() == ')' || t.back() == '"' || t.back() == '\'')) t.remove_suffix(1);
  if (t.ends_with("\u201D") || t.ends_with("\u2019")) t.remove_suffix(3);
  return !t.empty() && (t.back() == '.' || t.back() == '!' || t.back() == '?' || t.back() == ':');
}

// The text of the first non-empty paragraph after the listing at `i` and
// any listings right after it; empty at the chapter's end or a heading.
std::string_view textAfter(const chapter::Chapter& ch, size_t i) {
  size_t j = i + 1;
  while (j < ch.Paragraphs.size() && (ch.Paragraphs[j].Tag == "CODE" || ch.Paragraphs[j].Text.empty())) ++j;
  if (j == ch.Paragraphs.size() || chapter::IsHeading(ch.Paragraphs[j].Tag)) return {};
  return base::unicode::TrimSpace(ch.Paragraphs[j].Text);
}

// Whether the paragraph after the listing at `i` opens in lower case.
bool continuesAfter(const chapter::Chapter& ch, size_t i) {
  const std::string_view t = textAfter(ch, i);
  return !t.empty() && base::unicode::IsLower(base::utf8::DecodeAt(t, 0).rune);
}

// A line that titles the listing below it rather than leading into it: a
// label and number ("Example 6.4. Installation of ..."), a title that ends
// on a permalink mark ("Providing alternative names¶"), or a one-word label
// and a single token ("Filename: src/main.rs"). None ends a sentence.
bool titlesTheListing(std::string_view text) {
  static const base::Regex label = base::Regex::MustCompile(
      "(?i)^(example|listing|figure|table|code|snippet)\\s+[0-9]+([.\\-][0-9]+)*[.:]?(\\s|$)");
  static const base::Regex fileLabel = base::Regex::MustCompile("^\\pL+:\\s*\\S+$");
  const std::string_view t = base::unicode::TrimSpace(text);
  if (endsASentence(t)) return false;
  return t.ends_with("\u00B6") || label.Match(t) || fileLabel.Match(t);
}

// A last sentence that tells the reader to do what the listing does: it
// opens on an imperative verb, or on a sequence word and a verb ("First,
// retrieve the list of packages ...").
bool instructs(std::string_view sentence) {
  static const std::unordered_set<std::string_view> verbs = {
      "run",     "open",   "create",   "add",    "set",     "use",     "type",    "enter",   "install", "configure",
      "start",   "stop",   "restart",  "copy",   "save",    "replace", "edit",    "remove",  "delete",  "update",
      "build",   "call",   "print",    "write",  "load",    "insert",  "execute", "mount",   "change",  "modify",
      "put",     "define", "declare",  "import", "list",    "check",   "retrieve", "fetch",  "download", "compile",
      "reinstall", "issue", "invoke",  "enable", "disable", "append",  "specify", "apply",   "try",     "give",
  };
  static const std::unordered_set<std::string_view> sequence = {"first", "then", "next", "now", "finally",
                                                                 "lastly", "second", "third", "afterwards"};
  static const std::unordered_set<std::string_view> notVerbs = {
      "the", "a", "an", "this", "that", "these", "those", "it", "its", "we", "you", "they", "i", "he", "she",
      "there", "our", "your", "their", "is", "are", "was", "were", "one", "each", "all", "some", "if", "when",
  };
  std::vector<std::string> words;
  for (size_t i = 0; i < sentence.size() && words.size() < 2;) {
    while (i < sentence.size() && sentence[i] == ' ') ++i;
    size_t j = i;
    while (j < sentence.size() && sentence[j] != ' ') ++j;
    if (j > i) words.push_back(std::string(sentence.substr(i, j - i)));
    i = j;
  }
  if (words.empty()) return false;
  std::string w0 = base::unicode::ToLower(words[0]);
  const bool comma = w0.ends_with(",");
  if (comma) w0.pop_back();
  if (verbs.count(w0)) return true;
  if (!sequence.count(w0) || words.size() < 2) return false;
  const std::string& w1 = words[1];
  if (verbs.count(base::unicode::ToLower(w1))) return true;
  // After "First," any lower-case word but a subject or a determiner.
  return comma && !w1.empty() && w1[0] >= 'a' && w1[0] <= 'z' && !notVerbs.count(base::unicode::ToLower(w1));
}

// Whether the paragraph names in inline code something the listing holds
// ("... by adding the OVERRIDE_FIND_PACKAGE keyword to
// FetchContent_Declare()."): it is talking about the listing.
bool namesTheListingsCode(const chapter::Paragraph& p, std::string_view listing) {
  const std::u32string r = base::utf8::Decode(p.Text);
  for (const chapter::Span& s : p.Protected) {
    if (s.Start < 0 || s.End > int64_t(r.size()) || s.End - s.Start < 3) continue;
    std::string token = base::utf8::Encode(std::u32string_view(r).substr(size_t(s.Start), size_t(s.End - s.Start)));
    // A call is named with its parentheses, which the listing fills.
    if (token.ends_with("()")) token.resize(token.size() - 2);
    token = std::string(base::unicode::TrimSpace(token));
    if (token.size() >= 3 && listing.find(token) != std::string_view::npos) return true;
  }
  return false;
}

// The label of the caption under the listing at `i` ("Listing 16-3",
// "Example 6.4"), read from the paragraph after it; empty when it has none.
std::string captionLabel(const chapter::Chapter& ch, size_t i) {
  static const base::Regex label =
      base::Regex::MustCompile("^(?:Listing|Example)\\s+[0-9]+(?:[.\\-][0-9]+)*");
  const std::string_view t = textAfter(ch, i);
  const std::optional<base::ByteSpan> m = label.Find(t);
  if (!m) return {};
  return std::string(t.substr(m->start, m->size()));
}

// Whether the prose names the listing by its caption's label ("Listing
// 16-3 shows an attempt to ..."), in any of its sentences: it is talking
// about that listing.
bool namesTheCaptionLabel(std::string_view text, const std::string& label) {
  if (label.empty()) return false;
  for (size_t at = text.find(label); at != std::string_view::npos; at = text.find(label, at + 1)) {
    const size_t end = at + label.size();
    const bool ends = end == text.size() || !(std::isdigit(static_cast<unsigned char>(text[end])) ||
                                                ((text[end] == '-' || text[end] == '.') && end + 1 < text.size() &&
                                                 std::isdigit(static_cast<unsigned char>(text[end + 1]))));
    if (ends) return true;
  }
  return false;
}

bool introduces(std::string_view text) {
  return base::unicode::TrimSpace(text).ends_with(":") || followingPattern().Match(text) ||
         codeIntroPattern().Match(text) || endsOnFollowingPattern().Match(text) ||
         namesTheExample(lastSentence(text)) || announcesFollowing(lastSentence(text));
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
                    "the listing, or that holds \"the following\", is a lead-in, and so is a sentence that "
                    "runs on through the listing into the paragraph after it, a last sentence that tells the "
                    "reader to do what the listing does (\"First, retrieve the list of packages.\"), and "
                    "prose that names in inline code what the listing holds or names the listing by its caption's label "
                    "(\"Listing 16-3 shows ...\"). A title line above the listing "
                    "(\"Example 6.4. ...\", \"Filename: src/main.rs\") leaves the leading in to the prose "
                    "before it, which may name in inline code the file the title names.",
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
      if (introduces(p.Text) || instructs(lastSentence(p.Text))) continue;
      const bool title = titlesTheListing(p.Text);
      const std::string label = captionLabel(ch, i);
      if (!title && (namesTheListingsCode(p, ch.Paragraphs[i].Text) || namesTheCaptionLabel(p.Text, label))) {
        continue;
      }
      // A title line above the listing ("Example 6.4. ...", "Filename:
      // src/main.rs") leaves the leading in to the prose before it, which
      // may also name in inline code the file the title names; without
      // that, the title is reported.
      if (title) {
        const size_t qi = v->prevNonEmpty(pi);
        if (qi != kNone && !chapter::IsHeading(v->at(qi).Tag) && v->at(qi).Tag != "CODE" &&
            (introduces(v->at(qi).Text) || namesTheCaptionLabel(v->at(qi).Text, label) ||
             namesTheListingsCode(v->at(qi), p.Text))) {
          continue;
        }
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

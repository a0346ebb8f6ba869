// tovrel.mech.colon-lead: the words before a colon that introduces a
// series stand as a sentence of their own.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

using wordSet = std::unordered_set<std::string_view>;

// Run-in labels after which a colon needs no sentence.
const wordSet& runInLabels() {
  // Check() lower-cases the whole lead before looking it up, so entries must be lower case and
  // match from end to end: "Note" is a label, "Note well" is not.
  static const wordSet s = {
      "in summary", "in short",  "in conclusion", "to summarize", "to summarise", "for example",
      "for instance", "note",    "tip",           "warning",      "caution",      "important",
      "remember",   "example",   "exercise",      "activity",     "solution",     "answer",
      "prerequisites", "requirements", "objectives", "summary",   "conclusion",   "output",
      "input",      "syntax",    "usage",         "parameters",   "returns",
  };
  return s;
}

// Words that end in "s" without being inflected.
const wordSet& sFinalWords() {
  // looksInflected() would otherwise take "status" or "series" for a verb form, and a lead with no
  // verb would pass as a sentence.
  static const wordSet s = {
      "its",     "this",   "thus",   "less",  "various", "previous", "numerous", "analysis", "process", "business",
      "access",  "address", "status", "focus", "versus", "plus",     "bus",      "gas",      "class",   "cross",
      "press",   "success", "series", "basis", "always", "perhaps",  "yes",      "os",
  };
  return s;
}

// A pronoun counts as a subject only when another word follows it in the lead.
const wordSet& leadPronouns() {
  static const wordSet s = {"you", "we", "it", "they", "i", "he", "she", "this", "these", "those"};
  return s;
}

// isImperativeOpener() steps over one of these to reach the verb, as in "Then run".
const wordSet& sequenceAdverbs() {
  static const wordSet s = {"then", "next", "first", "finally", "now", "also", "again", "instead", "lastly", "afterwards"};
  return s;
}

// Matched only where an instruction can open: at the start of the lead or after a word that ends
// in a comma. Each word added here makes the rule accept more leads.
const wordSet& imperativeVerbs() {
  static const wordSet s = {
      "run",     "open",    "create",  "add",     "set",      "use",     "expect",  "note",    "see",      "check",
      "click",   "select",  "enter",   "type",    "install",  "configure", "start", "stop",    "restart",  "copy",
      "paste",   "save",    "choose",  "replace", "review",   "consider", "remember", "ensure", "make",    "follow",
      "look",    "define",  "declare", "download", "upload",  "navigate", "execute", "apply",  "edit",     "remove",
      "delete",  "update",  "verify",  "test",    "build",    "deploy",  "push",    "pull",    "commit",   "import",
      "export",  "call",    "pass",    "print",   "read",     "write",   "list",    "find",    "search",   "filter",
      "sort",    "extract", "load",    "store",   "send",     "connect", "enable",  "disable", "insert",   "reset",
      "take",    "give",    "try",     "keep",    "let",      "observe", "notice",  "compare", "repeat",   "return",
      "switch",  "change",  "modify",  "adjust",  "assign",   "place",   "put",     "move",    "drag",     "drop",
      "press",   "hit",     "launch",  "quit",    "exit",
  };
  return s;
}

// Unlike the imperatives, these count at any position in the lead. Forms in "ed" need no entry,
// since looksInflected() finds them from the second word on.
const wordSet& clauseVerbs() {
  static const wordSet s = {
      "am",      "be",       "do",      "is",      "add",      "are",      "can",      "did",      "had",
      "has",     "let",      "may",     "set",     "use",      "was",      "adds",     "been",     "does",
      "give",    "have",     "lets",    "make",    "mean",     "must",     "need",     "sets",     "show",
      "take",    "uses",     "were",    "will",    "work",     "allow",    "being",    "could",    "cover",
      "gives",   "makes",    "means",   "might",   "needs",    "offer",    "shall",    "shows",    "takes",
      "works",   "would",    "allows",  "covers",  "create",   "follow",   "offers",   "return",   "should",
      "consist", "contain",  "creates", "follows", "include",  "provide",  "require",  "returns",  "support",
      "comprise", "consists", "contains", "includes", "provides", "requires", "supports", "comprises",
  };
  return s;
}

// Punctuation that trimLower() strips from both ends of a word; inside a word it stays, so "let's"
// keeps its apostrophe.
bool trimmed(char32_t r) {
  switch (r) {
    case U'.': case U',': case U';': case U':': case U'!': case U'?':
    case U'"': case U'\'': case U'\u201D': case U'\u2019': case U'(': case U')':
      return true;
    default:
      return false;
  }
}

// The word without the punctuation around it, lower-cased.
std::string trimLower(std::string_view w) {
  // Works on runes because the curly quotes take several bytes in UTF-8, and stripping single
  // bytes could cut one in half. A word made of nothing but punctuation comes back empty.
  std::u32string r = base::utf8::Decode(w);
  size_t a = 0, b = r.size();
  while (a < b && trimmed(r[a])) ++a;
  while (b > a && trimmed(r[b - 1])) --b;
  return base::unicode::ToLower(base::utf8::Encode(std::u32string_view(r).substr(a, b - a)));
}

// Splits on Unicode white space, and a run of blanks yields no empty words. The views point into
// `s`, so the text behind it must outlive the result.
std::vector<std::string_view> splitWords(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size()) {
      base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
      if (!base::unicode::IsSpace(d.rune)) break;
      i += size_t(d.size);
    }
    const size_t start = i;
    while (i < s.size()) {
      base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
      if (base::unicode::IsSpace(d.rune)) break;
      i += size_t(d.size);
    }
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// An instruction: an imperative verb first, or after one sequence adverb.
bool isImperativeOpener(const std::vector<std::string_view>& words, size_t from) {
  // Looks at two words at most. "Then run it" succeeds on the second word, while "Now then run"
  // fails, because both words looked at are adverbs.
  for (size_t i = from; i < words.size() && i < from + 2; ++i) {
    const std::string w = trimLower(words[i]);
    if (imperativeVerbs().count(w)) return true;
    if (!sequenceAdverbs().count(w)) return false;
  }
  return false;
}

// A rough test by ending. It also accepts plural nouns, which is why standsAsSentence() does not
// apply it to the first word.
bool looksInflected(const std::string& w) {
  // The length limit keeps out short words such as "red", which ends in "ed".
  if (w.size() < 4 || sFinalWords().count(w)) return false;
  return w.ends_with("ed") || w.ends_with("es") || (w.ends_with("s") && !w.ends_with("ss"));
}

// The length limit on "ing" keeps out "string", which has six letters, and lets "running" through
// with seven.
bool isClauseVerb(const std::string& w) { return clauseVerbs().count(w) || (w.size() > 6 && w.ends_with("ing")); }

// Guesses from word lists and endings whether the lead has a verb or a subject; one sign is
// enough. "The rainbow includes these colors" passes on "includes". "Colors of the rainbow" fails:
// its only word with a verb-like ending comes first, where endings are not considered.
bool standsAsSentence(std::string_view lead) {
  const std::vector<std::string_view> words = splitWords(lead);
  // Leads of one or two words fail before any other test.
  if (words.size() < 3) return false;
  if (isImperativeOpener(words, 0)) return true;
  std::string first = trimLower(words[0]);
  // Turns a curly apostrophe into a plain one so that both spellings of "let's" compare equal. The
  // 3 is the length of the curly one in UTF-8 bytes.
  for (size_t k; (k = first.find("\u2019")) != std::string::npos;) first.replace(k, 3, "'");
  if (first == "let's" || first == "let") return true;
  // An instruction may follow an opening phrase: in "To begin, run these commands", "begin," ends
  // in a comma and "run" comes next. The raw word is tested because trimLower() would drop the
  // comma.
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i - 1].ends_with(",") && isImperativeOpener(words, i)) return true;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string w = trimLower(words[i]);
    if (isClauseVerb(w)) return true;
    // A closing pronoun has no verb after it, so "All of these" does not pass here.
    if (leadPronouns().count(w) && i + 1 < words.size()) return true;
    if (i > 0 && looksInflected(w)) return true;
  }
  return false;
}

// What follows the colon reads as a series: nothing (a list follows the
// paragraph) or more than one comma.
bool introducesSeries(std::string_view after) {
  // Commas are counted over everything after the colon, to the end of the paragraph. "red, blue,
  // and yellow." has two and is a series; "red, or blue" has one and is not.
  const std::string_view t = base::unicode::TrimSpace(after);
  if (t.empty()) return true;
  size_t commas = 0;
  for (char c : t) commas += c == ',';
  return commas > 1;
}

// A term before its definition: a number or a range ("8080", "100-199").
bool numericTerm(std::string_view lead) {
  // Accepts "4xx" and "1024 x 768" as well as plain numbers. At least one digit is required, so a
  // lone dash is no term.
  size_t i = 0, digits = 0;
  for (; i < lead.size(); ++i) {
    const char c = lead[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c != '.' && c != ',' && c != '-' && c != ' ' && c != 'x' && c != 'X') {
      return false;
    }
  }
  return digits > 0;
}

// The few words before the first ": " that open `text`, or empty.
std::string_view shortTerm(std::string_view text) {
  // Only the first colon followed by a blank counts, so a colon that closes the text gives no
  // term, nor does the one in "10:30". Up to three blanks are allowed, which is four words when
  // they are spaced singly.
  const size_t colon = text.find(": ");
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view lead = text.substr(0, colon);
  size_t blanks = 0;
  for (char c : lead) blanks += c == ' ';
  return blanks <= 3 ? lead : std::string_view();
}

// A flattened definition list: the paragraph and a neighbour each open on
// a short term and a colon.
bool inDefinitionList(const chapter::Chapter& ch, size_t i) {
  if (shortTerm(ch.Paragraphs[i].Text).empty()) return false;
  // Walks back from the paragraph before `i`; the decrement inside the condition lets the unsigned
  // index stop at zero. Empty paragraphs are passed over, and the nearest one with text is the
  // only one judged on this side.
  for (size_t j = i; j-- > 0;) {
    if (ch.Paragraphs[j].Text.empty()) continue;
    if (!shortTerm(ch.Paragraphs[j].Text).empty()) return true;
    break;
  }
  // The paragraph before was no term, so the next one with text gives the answer.
  for (size_t j = i + 1; j < ch.Paragraphs.size(); ++j) {
    if (ch.Paragraphs[j].Text.empty()) continue;
    return !shortTerm(ch.Paragraphs[j].Text).empty();
  }
  return false;
}

// A label that runs in before its text: a caption's label and number
// ("Figure 4-2", "Listing 3.1"), or a short title-cased label before a
// sentence that opens with a capital ("Nota Bene: In this rule, ...").
bool runInLabel(std::string_view lead, std::string_view after) {
  // The pattern is anchored at both ends: "Figure 4-2" is a label, while "Figure 4-2 shows" goes
  // on to the tests below.
  static const base::Regex caption = base::Regex::MustCompile(
      "(?i)^(figure|fig\\.|table|listing|example|exhibit|chart|map|plate)\\s+[0-9]+([.\\-\u2013][0-9]+)*\\.?$");
  if (caption.Match(lead)) return true;
  // Blanks plus one gives the word count. The lead must not be empty, since its first byte is read
  // below; Check() passes it trimmed and skips empty ones.
  size_t words = 1;
  for (size_t i = 0; i < lead.size(); ++i) {
    if (lead[i] != ' ') continue;
    ++words;
    // Every word after the first must open with A to Z, so "Nota Bene" may be a label and "Nota
    // bene" may not.
    if (i + 1 < lead.size() && !(lead[i + 1] >= 'A' && lead[i + 1] <= 'Z')) return false;
  }
  if (words > 3 || !(lead[0] >= 'A' && lead[0] <= 'Z')) return false;
  after = base::unicode::TrimSpace(after);
  while (!after.empty() && (after[0] == '"' || after[0] == '(')) after.remove_prefix(1);
  // The capital after the colon tells a label from a series: "Key Colors: Red is warm" is a label,
  // "Key Colors: red, blue, and green" is not.
  return !after.empty() && after[0] >= 'A' && after[0] <= 'Z';
}

// Holds no state of its own between calls; Check() works from the chapter alone and takes its
// message from the metadata set in the constructor.
class colonLeadRule : public documentRule {
 public:
  colonLeadRule()
      : documentRule({
            .id = "tovrel.mech.colon-lead",
            .severity = kWarning,
            .scope = kScopeAll,
            .autofix = false,
            .message = "The words before a colon have to stand as a sentence on their own. Give this one a "
                       "subject and a verb.",
            .styleRef = "Writers' Guide \u00A72.7.2",
            .docs = "The guide allows one use of the colon in running text: introducing a list or series after a "
                    "clause that is itself a full sentence. \"Colors of the rainbow: red, blue, and yellow.\" is "
                    "wrong; \"The rainbow includes these colors: red, blue, and yellow.\" is right. The usual "
                    "repair supplies the missing verb.\n\n"
                    "The guide's second condition needs a reader and is left to one. Headings, captions, list "
                    "items and table cells are exempt labels, and so are the terms of a definition list: a "
                    "number or a range (\"8080:\", \"100-199:\"), or a short term that the paragraph beside "
                    "opens with too, a caption's label and number (\"Figure 4-2:\") and a label of up to three "
                    "capitalized words before a sentence that opens with a capital (\"Nota Bene: In this "
                    "rule, ...\"). This rule is the counterpart of "
                    "\"tovrel.doc.lead-in-colon\", which reports the line before a list that lacks its colon.",
            .why = "House style allows a colon to introduce a list only where what precedes it is a complete "
                   "sentence.",
        }) {}

  // Gives at most one finding for each paragraph. Colons are tried from left to right, and the
  // first one whose lead can be judged settles the matter, whether or not it is reported.
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (size_t pi = 0; pi < ch.Paragraphs.size(); ++pi) {
      const chapter::Paragraph& p = ch.Paragraphs[pi];
      if (p.Text.empty() || !p.Editable || chapter::IsHeading(p.Tag) || p.Cell || p.List) continue;
      if (p.Tag == "CAPTION" || p.Text.find(':') == std::string::npos || looksLikeCaption(p.Text)) continue;
      // The terms of a definition list are labels, not sentences.
      if (inDefinitionList(ch, pi)) continue;
      // The index `k` and the paragraph's spans are both compared as rune offsets, so the text is
      // decoded before it is scanned.
      const std::u32string r = base::utf8::Decode(p.Text);
      for (size_t k = 0; k < r.size(); ++k) {
        // A colon counts only before white space or at the end of the text, which passes over
        // "10:30" and "std::string".
        if (r[k] != U':' || (k + 1 < r.size() && !base::unicode::IsSpace(r[k + 1]))) continue;
        const std::u32string_view rv(r);
        // The lead runs from the start of the paragraph, not of the sentence. A verb in an earlier
        // sentence therefore counts too: "It builds. Key parts: ..." is accepted because "It" has
        // a word after it.
        const std::string leadText = base::utf8::Encode(rv.substr(0, k));
        const std::string_view lead = base::unicode::TrimSpace(leadText);
        if (lead.empty()) continue;
        bool code = false;
        for (const chapter::Span& s : p.Protected) code = code || (s.Start < int64_t(k) && s.End > 0);
        // A lead that holds code is never judged, and every later colon's
        // lead holds the same code.
        if (code) break;
        // The first colon that gets this far decides the paragraph.
        if (runInLabels().count(base::unicode::ToLower(lead)) || numericTerm(lead)) break;
        if (runInLabel(lead, base::utf8::Encode(rv.substr(k + 1)))) break;
        // A bold opening is a run-in label. With the colon at offset 9, the bold text may end at
        // 9, before the colon, at 10, with the colon included, or at 8, one rune short of it.
        bool boldLead = false;
        for (const chapter::Span& s : p.Bold) {
          const int64_t kk = int64_t(k);
          boldLead = boldLead || (s.Start == 0 && (s.End == kk - 1 || s.End == kk || s.End == kk + 1));
        }
        if (boldLead) break;
        // Both halves are needed: a colon before a plain explanation is left alone even when its
        // lead has no verb.
        if (introducesSeries(base::utf8::Encode(rv.substr(k + 1))) && !standsAsSentence(lead)) {
          const std::u32string leadRunes = base::utf8::Decode(lead);
          std::string shown(lead);
          // Cuts a long lead at 60 runes, not bytes, so no character is split in the message.
          if (leadRunes.size() > 60) shown = base::utf8::Encode(std::u32string_view(leadRunes).substr(0, 60)) + "\u2026";
          Diagnostic d;
          d.Pid = p.Pid;
          // Covers the text up to and including the colon: "Colors of the rainbow:" has its colon
          // at offset 21 and gives the span 0 to 22.
          d.Span = {0, int64_t(k) + 1};
          d.Message = base::Sprintf("%s (found %q)", meta().Message, shown);
          out.push_back(std::move(d));
        }
        break;
      }
    }
    return out;
  }

 private:
  rules::Meta meta() const { return Meta(); }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<colonLeadRule>(); }

}  // namespace

void register_coded_colon_lead(codedRegistry& r) { r.add({26, "tovrel.mech.colon-lead", &make}); }

}  // namespace rules

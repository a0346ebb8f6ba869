// Typography and house formatting, each with a mechanical fix: a label
// typed into a note box (tovrel.mech.note-label), a number typed into an
// ordered list item (tovrel.mech.redundant-list-numbering), an identifier
// labelled twice by one type noun (tovrel.consist.type-noun), a hyphenated
// compound capitalized on both sides (tovrel.caps.hyphenated-compound) and
// a lead-in ending in a period (tovrel.doc.lead-in-colon).
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/sentence_end.h"
#include "rules/internal/captions.h"
#include "rules/internal/kinds.h"
#include "rules/internal/registry.h"
#include "rules/internal/shared.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

namespace {

using base::unicode::IsLetter;
using base::unicode::IsUpper;
using base::unicode::ToLower;

const base::Regex& noteLabelPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "^(Note|NOTE|Tip|TIP|Important|IMPORTANT|Warning|WARNING|Caution|CAUTION)\\s*[:.\\-\u2013\u2014]\\s*");
  return re;
}

const base::Regex& listNumberPattern() {
  static const base::Regex re = base::Regex::MustCompile("^(?:(?:Step|STEP)\\s*)?\\d+\\s*[.):\\-\u2013]\\s+");
  return re;
}

const base::Regex& tokenPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\S+");
  return re;
}

const base::Regex& hyphenCompoundPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\b([A-Za-z][a-zA-Z]*)-([A-Z][a-z]+)\\b");
  return re;
}

const base::Regex& announcePattern() {
  static const base::Regex re = base::Regex::MustCompile("(?i)\\b(as follows|the following|these|below)\\b[^.]*$");
  return re;
}

const base::Regex& weBuildPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "\\b(?:we|let's|let us)\\b[^,;.]{0,40}\\b(?:define|creat\\w*|writ\\w*|implement\\w*|build\\w*|add\\w*|"
      "run\\w*|install\\w*|configur\\w*|extend\\w*|declar\\w*|examin\\w*|start\\w*|begin\\w*)");
  return re;
}

const std::unordered_set<std::string_view>& typeNouns() {
  static const std::unordered_set<std::string_view> s = {
      "function", "functions", "method",    "methods",   "command",    "commands",  "class",     "classes",
      "module",   "modules",   "package",   "packages",  "variable",   "variables", "property",  "properties",
      "parameter", "parameters", "argument", "arguments", "table",     "tables",    "column",    "columns",
      "field",    "fields",    "file",      "files",     "folder",     "directory", "object",    "objects",
      "value",    "values",    "keyword",   "keywords",  "operator",   "operators", "library",   "libraries",
      "framework", "attribute", "attributes", "flag",    "flags",      "option",    "options",   "endpoint",
      "endpoints", "interface", "interfaces", "type",    "types",
  };
  return s;
}

const std::unordered_set<std::string_view>& compoundFirstParts() {
  static const std::unordered_set<std::string_view> s = {
      "multi",  "real",    "cross",  "non",     "self",   "hands",   "high",     "low",       "fine",
      "role",   "post",    "pre",    "sub",     "inter",  "intra",   "anti",     "auto",      "semi",
      "micro",  "mini",    "over",   "under",   "well",   "full",    "open",     "closed",    "single",
      "double", "cloud",   "data",   "event",   "object", "rule",    "time",     "type",      "end",
      "out",    "built",   "read",   "write",   "run",    "plug",    "sign",     "log",       "back",
      "front",  "top",     "decision", "retrieval", "domain", "long", "short",   "near",      "first",
      "second", "third",   "next",   "last",    "best",   "left",    "right",    "server",    "client",
      "state",  "context", "content", "schema", "policy", "token",   "batch",    "stream",    "zero",
      "one",    "two",     "three",  "in",      "on",     "off",     "to",       "of",        "the",
      "and",    "a",       "by",     "up",      "down",   "scikit",  "great",    "co",        "re",
      "de",
  };
  return s;
}

// First parts that are prefixes attaching to names ("Non-English",
// "Sub-Saharan", "Post-Soviet"): before a capital they make the prefix
// form of a name, not a casing slip, unless the second part is shown to be
// a common word.
const std::unordered_set<std::string_view>& namePrefixes() {
  static const std::unordered_set<std::string_view> s = {"non", "sub", "anti", "pre", "post", "inter", "intra"};
  return s;
}

const std::unordered_set<std::string_view>& sequenceAdverbs() {
  static const std::unordered_set<std::string_view> s = {"then", "next",    "first",   "finally", "now",
                                                          "also", "again", "instead", "lastly",  "afterwards"};
  return s;
}

const std::unordered_set<std::string_view>& imperativeVerbs() {
  static const std::unordered_set<std::string_view> s = {
      "run",     "open",     "create",  "add",     "set",     "use",     "expect",   "note",    "see",
      "check",   "click",    "select",  "enter",   "type",    "install", "configure", "start",  "stop",
      "restart", "copy",     "paste",   "save",    "choose",  "replace", "review",   "consider", "remember",
      "ensure",  "make",     "follow",  "look",    "define",  "declare", "download", "upload",  "navigate",
      "execute", "apply",    "edit",    "remove",  "delete",  "update",  "verify",   "test",    "build",
      "deploy",  "push",     "pull",    "commit",  "import",  "export",  "call",     "pass",    "print",
      "read",    "write",    "list",    "find",    "search",  "filter",  "sort",     "extract", "load",
      "store",   "send",     "connect", "enable",  "disable", "insert",  "reset",    "take",    "give",
      "try",     "keep",     "let",     "observe", "notice",  "compare", "repeat",   "return",  "switch",
      "change",  "modify",   "adjust",  "assign",  "place",   "put",     "move",     "drag",    "drop",
      "press",   "hit",      "launch",  "quit",    "exit",
  };
  return s;
}

int64_t runeCount(std::string_view s) { return static_cast<int64_t>(base::utf8::Count(s)); }

Meta typoMeta(std::string id, std::string type, std::string_view severity, std::string_view scope) {
  Meta m;
  m.ID = std::move(id);
  m.Type = std::move(type);
  m.Severity = std::string(severity);
  m.Scope = std::string(scope);
  m.Autofix = true;
  return m;
}

// The finding that deletes a leading match of `re` from `p`, when the
// paragraph holds more than that match.
std::optional<Diagnostic> leadingLabel(const chapter::Paragraph& p, const base::Regex& re) {
  std::optional<base::ByteSpan> m = re.Find(p.Text);
  if (!m || m->start != 0 || m->end == 0) return std::nullopt;
  if (base::unicode::TrimSpace(std::string_view(p.Text).substr(m->end)).empty()) return std::nullopt;
  const std::string found = p.Text.substr(0, m->end);
  Diagnostic d;
  d.Pid = p.Pid;
  d.Span = {0, runeCount(found)};
  d.Fix = rules::Fix{found, ""};
  return d;
}

// --- note label -----------------------------------------------------------------

// A box's heading line ("Tip: Faster builds") is the label's own place: it
// is named by its style, or it is a title rather than a sentence.
bool isCalloutHeading(const chapter::Paragraph& p) {
  const std::string style = ToLower(p.Style);
  if (style.find("head") != std::string::npos || style.find("title") != std::string::npos) return true;
  std::string_view t = base::unicode::TrimSpace(p.Text);
  if (t.empty()) return true;
  for (std::string_view end : {".", "!", "?", ":", ")", "\"", "\u201D", "\u2019", "'"}) {
    if (t.ends_with(end)) return false;
  }
  return true;
}

// The evidence of the duplicate: the paragraph's style makes it a note box
// (the tag "INFOBOX"), so the box prints its own label, and the text opens
// on a label word with its mark and goes on after it.
class noteLabelRule : public Rule {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Tag != "INFOBOX" || p.Text.empty() || isCalloutHeading(p)) continue;
      if (std::optional<Diagnostic> d = leadingLabel(p, noteLabelPattern())) out.push_back(std::move(*d));
    }
    return out;
  }

  std::string ID() const override { return "tovrel.mech.note-label"; }

  rules::Meta Meta() const override {
    rules::Meta m = typoMeta(ID(), "paragraph", kWarning, kScopeZoror);
    m.Message = "This paragraph is already a note box, so the label is duplicated. Remove it.";
    m.StyleRef = "STYLE_ANALYSIS \u00A74 Formatting";
    m.Docs =
        "A note or tip box carries its own label through the paragraph style, so a label typed into the "
        "text as well is printed twice. The corpus deletes about 400 such labels.\n\n"
        "The rule fires only inside a paragraph already styled as a note box, because in ordinary prose "
        "the label may be the only signal, and never on a box's heading line, whose content the label is.";
    return m;
  }
};

// --- redundant list numbering --------------------------------------------------------

// The chapter says a list is ordered when its style reads as numbered, not
// whether Word numbers the paragraph; deleting the typed number could
// delete the only numbering, so the repair is offered to a person.
class listNumberingRule : public Rule {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!p.List || !p.List->Ordered || p.Text.empty()) continue;
      std::optional<Diagnostic> d = leadingLabel(p, listNumberPattern());
      if (!d) continue;
      d->Suggest = d->Fix;
      d->Fix.reset();
      out.push_back(std::move(*d));
    }
    return out;
  }

  std::string ID() const override { return "tovrel.mech.redundant-list-numbering"; }

  rules::Meta Meta() const override {
    rules::Meta m = typoMeta(ID(), "paragraph", kWarning, kScopeAll);
    m.Message = "Word numbers this list already. Remove the number typed into the text.";
    m.StyleRef = "STYLE_ANALYSIS \u00A74 Formatting";
    m.Docs =
        "An ordered list is numbered by the document, so a number in the item's text is printed twice and "
        "stops agreeing with the real one the moment a step is inserted. The corpus deletes about 1,200 "
        "such numbers.\n\n"
        "A number at the start of an unordered item or of prose is the author's own and stays. Because a "
        "list style can read as numbered where Word does not number the paragraph, and a number with a "
        "dash may open a range (\"2 \u2013 3 hours\"), the deletion is offered as a suggestion.";
    return m;
  }
};

// --- type noun -----------------------------------------------------------------------

std::string labelWord(std::string_view token) {
  auto trimmedByte = [](char c) { return c == ',' || c == ';' || c == ':' || c == '.'; };
  if (std::all_of(token.begin(), token.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // Most tokens are ASCII, whose only letters are A-Z and a-z: the same
    // answer without decoding.
    while (!token.empty() && trimmedByte(token.front())) token.remove_prefix(1);
    while (!token.empty() && trimmedByte(token.back())) token.remove_suffix(1);
    std::string out;
    out.reserve(token.size());
    for (char c : token) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c < 'a' || c > 'z') return {};
      out.push_back(c);
    }
    return out;
  }
  std::u32string r = base::utf8::Decode(token);
  std::u32string_view s = r;
  auto trimmed = [](char32_t c) { return c == U',' || c == U';' || c == U':' || c == U'.'; };
  while (!s.empty() && trimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && trimmed(s.back())) s.remove_suffix(1);
  if (s.empty()) return {};
  for (char32_t c : s) {
    if (!IsLetter(c)) return {};
  }
  return ToLower(base::utf8::Encode(s));
}

// False only when the two tokens cannot have one label word (labelWord):
// their marks trimmed as labelWord trims them, one is empty or opens on an
// ASCII byte that is no letter, or both are ASCII and differ in more than
// the case of their letters. Most neighbouring tokens fail here on their
// first bytes, without a label being built.
bool sameASCIILabel(std::string_view a, std::string_view b) {
  auto trimmedByte = [](char c) { return c == ',' || c == ';' || c == ':' || c == '.'; };
  auto trim = [&](std::string_view t) {
    while (!t.empty() && trimmedByte(t.front())) t.remove_prefix(1);
    while (!t.empty() && trimmedByte(t.back())) t.remove_suffix(1);
    return t;
  };
  auto ascii = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  a = trim(a);
  b = trim(b);
  if (a.empty() || b.empty()) return false;
  // The first bytes mostly decide: an ASCII byte that is no letter leaves
  // no label, and two ASCII letters must agree but for case.
  auto letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  const unsigned char x = static_cast<unsigned char>(a[0]), y = static_cast<unsigned char>(b[0]);
  if ((x < 0x80 && !letter(x)) || (y < 0x80 && !letter(y))) return false;
  if (x < 0x80 && y < 0x80 && (x | 0x20) != (y | 0x20)) return false;
  // Beyond ASCII a letter may lower-case into it (the Kelvin sign): the
  // full comparison decides.
  if (!ascii(a) || !ascii(b)) return true;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

bool looksLikeIdentifier(std::string_view token) {
  if (token.ends_with("()")) return true;
  std::u32string r = base::utf8::Decode(token);
  std::u32string_view s = r;
  constexpr std::u32string_view trim = U"\"'\u201C\u201D\u2018\u2019(),;:";
  while (!s.empty() && trim.find(s.front()) != std::u32string_view::npos) s.remove_prefix(1);
  while (!s.empty() && trim.find(s.back()) != std::u32string_view::npos) s.remove_suffix(1);
  if (s.empty()) return false;
  bool digit = false, lower = false, upper = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c == U'_' || c == U'.' || c == U'-' || c == U'/') return true;
    if (base::unicode::IsDigit(c)) digit = true;
    if (i > 0 && base::unicode::IsLower(c)) lower = true;
    if (i > 0 && IsUpper(c)) upper = true;
  }
  return digit || (lower && upper);
}

bool endsInPunctuation(std::string_view token) {
  if (token.empty()) return false;
  char c = token.back();
  return c == ',' || c == ';' || c == ':' || c == '.' || c == '!' || c == '?';
}

bool allDigits(std::string_view token) {
  if (token.empty()) return false;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The runs of non-white-space of `text`, as "\S+" finds them (white space
// being ASCII space, tab, newline, carriage return and form feed), into
// `out`, which is cleared first (one vector serves a whole chapter).
void tokens(std::string_view text, std::vector<base::ByteSpan>& out) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  out.clear();
  for (size_t i = 0; i < text.size();) {
    if (space(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && !space(text[j])) ++j;
    out.push_back({i, j});
    i = j;
  }
}

// The type nouns as hint literals: a label is one of them once
// lower-cased, so a paragraph holds one with ASCII letters folded, or
// holds a capital I with a dot above (lower-cased to "i"; the Kelvin sign,
// which lower-cases to "k", the hint itself lets through).
literalHint typeNounHint() {
  std::vector<std::string> nouns(typeNouns().begin(), typeNouns().end());
  return literalHint::ofLiterals(nouns, true);
}

// Whether `text` is a command's synopsis: it holds an option or an
// argument in brackets ("[-v]", "[arg …]") or an ellipsis of repeated
// arguments, and does not end as a sentence does.
bool synopsisLine(std::string_view text, const std::vector<base::ByteSpan>& tok) {
  std::string_view t = base::unicode::TrimSpace(text);
  if (t.empty() || t.ends_with('.') || t.ends_with('?') || t.ends_with('!')) return false;
  for (const base::ByteSpan& b : tok) {
    std::string_view w = text.substr(b.start, b.size());
    if ((w[0] == '[' && text.find(']', b.start) != std::string_view::npos) || w == "..." || w == "\u2026" ||
        w.starts_with("...") || w.starts_with("\u2026")) {
      return true;
    }
  }
  return false;
}

// The evidence of the double label: the same type noun on both sides of
// one token shaped as an identifier, all three in one clause, outside a
// command's synopsis.
class typeNounRule : public Rule {
 public:
  typeNounRule() : hint_(typeNounHint()) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    std::vector<base::ByteSpan> tok;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty()) continue;
      std::string_view text = p.Text;
      if (!hint_.mayMatch(text) && text.find("\u0130") == std::string_view::npos) continue;
      tokens(text, tok);
      std::optional<runeCounter> rc;
      const bool synopsis = synopsisLine(text, tok);
      for (size_t k = 0; k + 2 < tok.size(); ++k) {
        std::string_view first = text.substr(tok[k].start, tok[k].size());
        std::string_view mid = text.substr(tok[k + 1].start, tok[k + 1].size());
        std::string_view second = text.substr(tok[k + 2].start, tok[k + 2].size());
        if (first.size() > 12) continue;  // longer than any type noun with its marks
        if (!sameASCIILabel(first, second)) continue;
        std::string t0 = labelWord(first);
        if (t0.empty() || !typeNouns().count(t0) || labelWord(second) != t0) continue;
        // The three must stand in one clause: no punctuation closes the
        // first label or the identifier ("option 1, option 2"), and the
        // second label begins the token it stands in.
        if (endsInPunctuation(first) || endsInPunctuation(mid) || allDigits(mid)) continue;
        // An option or a placeholder between the two ("command [-v]
        // command [arg …]") is a synopsis line, code in the shape of prose.
        if (mid[0] == '[' || mid[0] == '<' || mid[0] == '{' || synopsis) continue;
        if (!IsLetter(base::utf8::DecodeAt(second, 0).rune)) continue;
        if (!looksLikeIdentifier(mid)) continue;
        size_t labelBytes = second.size();
        while (labelBytes > 0 && std::string_view(",;:.").find(second[labelBytes - 1]) != std::string_view::npos) {
          --labelBytes;
        }
        // The span and the fix are the white space and the second label
        // alone (" function" -> ""): the identifier is never quoted, so no
        // edit can touch it, and the quotation's opening space is located
        // with it.
        const size_t from = tok[k + 1].start + tok[k + 1].size(), to = tok[k + 2].start + labelBytes;
        if (!rc) rc.emplace(text);
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = {rc->at(from), rc->at(to)};
        d.Fix = rules::Fix{std::string(text.substr(from, to - from)), ""};
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::string ID() const override { return "tovrel.consist.type-noun"; }

  rules::Meta Meta() const override {
    rules::Meta m = typoMeta(ID(), "paragraph", kWarning, kScopeZoror);
    m.Message = "This identifier is labelled twice. Keep one label.";
    m.StyleRef = "STYLE_ANALYSIS \u00A78 Technical writing rules";
    m.Docs =
        "An identifier takes at most one type noun: \"the np.repeat() function\", not \"the function "
        "np.repeat() function\". The corpus repairs about 3,100 of these across sixteen type nouns.\n\n"
        "Only the trailing duplicate and the space before it are deleted, which leaves the sentence's "
        "article and the identifier in place. The three words must stand in one clause: a series such as \"option 1, option 2\" is not a double label. A "
        "missing label is not reported, and neither is a command's synopsis (\"command [-v] command [arg "
        "\u2026]\"), code written on a line of its own.";
    return m;
  }

 private:
  literalHint hint_;
};

// --- hyphenated compound ------------------------------------------------------------

// The word of `text` that ends just before byte `at` (past blanks), or the
// one that starts just after it; empty when there is none.
std::string_view wordBeforeByte(std::string_view text, size_t at, size_t* start) {
  size_t e = at;
  while (e > 0 && text[e - 1] == ' ') --e;
  size_t s = e;
  while (s > 0 && text[s - 1] != ' ') --s;
  *start = s;
  return text.substr(s, e - s);
}

std::string_view wordAfterByte(std::string_view text, size_t at) {
  size_t s = at;
  while (s < text.size() && text[s] == ' ') ++s;
  size_t e = s;
  while (e < text.size() && text[e] != ' ') ++e;
  return text.substr(s, e - s);
}

// Whether the compound at `m` continues as a longer chain of hyphenated
// or dotted parts ("In-Reply-To", "X-Forwarded-For", "Multi-Pack-Index").
bool chained(std::string_view text, base::ByteSpan m) {
  auto joins = [](char c) { return c == '-' || c == '.' || c == '_' || c == '/'; };
  auto word = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  if (m.start >= 2 && joins(text[m.start - 1]) && word(text[m.start - 2])) return true;
  return m.end + 1 < text.size() && joins(text[m.end]) && word(text[m.end + 1]);
}

bool capitalized(std::string_view word) {
  constexpr std::string_view open = "(\"'[";
  size_t i = 0;
  while (i < word.size() && open.find(word[i]) != std::string_view::npos) ++i;
  if (i >= word.size()) return false;
  if (word.substr(i).starts_with("\u201C") || word.substr(i).starts_with("\u2018")) i += 3;
  if (i >= word.size()) return false;
  return IsUpper(base::utf8::DecodeAt(word, i).rune);
}

// First parts that are prefixes and cannot stand as words: after them a
// headline writes the second part in lower case too ("Sub-projects").
const std::unordered_set<std::string_view>& boundPrefixes() {
  static const std::unordered_set<std::string_view> s = {"multi", "non",  "sub",  "inter", "intra", "anti", "semi",
                                                          "micro", "mini", "pre",  "post",  "co",    "re",   "de"};
  return s;
}

// Words a headline leaves in lower case.
const std::unordered_set<std::string_view>& headlineMinorWords() {
  static const std::unordered_set<std::string_view> s = {
      "a",    "an",  "the", "and", "but", "or",   "nor",  "for", "so",   "yet", "as",  "at",   "by",  "in",
      "of",   "off", "on",  "per", "to",  "up",   "via",  "vs",  "with", "from", "into", "onto", "over", "than",
      "that", "upon"};
  return s;
}

// Whether `text` is set in headline style: two or more words of letters
// that a headline capitalizes, every one of them capitalized, each part
// of a hyphenated word counted as a word.
bool headlineStyled(std::string_view text) {
  int capitals = 0;
  bool first = true;
  for (size_t i = 0; i < text.size();) {
    auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    if (!letter(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && (letter(text[j]) || text[j] == '\'' )) ++j;
    std::string_view w = text.substr(i, j - i);
    const bool upper = w[0] >= 'A' && w[0] <= 'Z';
    if (!upper && (first || !headlineMinorWords().count(w))) return false;
    if (upper) ++capitals;
    first = false;
    i = j;
  }
  return capitals >= 2;
}

// The hyphenated compounds, as written, that the chapter sets as literals
// somewhere: inside quotation marks or as code ("the \"Content-Length\"
// field"). Such a compound is a name wherever it stands, a heading
// included, and keeps its capitals.
std::unordered_set<std::string> literalCompounds(const chapter::Chapter& ch) {
  std::unordered_set<std::string> out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Text.empty() || p.Text.find('-') == std::string::npos) continue;
    std::string_view text = p.Text;
    std::optional<offsetSet> quoted;
    runeCounter rc(text);
    for (const base::ByteSpan& m : hyphenCompoundPattern().FindAll(text)) {
      bool literal = false;
      const chapter::Span span{rc.at(m.start), rc.at(m.end)};
      for (const std::vector<chapter::Span>* spans : {&p.Protected, &p.CodeShaped}) {
        for (const chapter::Span& c : *spans) literal = literal || c.Overlaps(span);
      }
      if (!literal) {
        if (!quoted) quoted = quotedOffsets(text);
        literal = quoted->count(static_cast<int64_t>(m.start)) > 0;
        // A single quotation mark or a backtick around it.
        if (!literal && m.start > 0 && m.end < text.size()) {
          const char a = text[m.start - 1], b = text[m.end];
          literal = (a == '\'' && b == '\'') || (a == '`' && b == '`');
        }
        if (!literal && m.start >= 3 && text.substr(m.start - 3, 3) == "\u2018" && text.substr(m.end, 3) == "\u2019") {
          literal = true;
        }
      }
      if (literal) out.emplace(text.substr(m.start, m.size()));
    }
  }
  return out;
}

class hyphenCaseRule : public Rule {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    // The chapter's proper nouns cost a pass over the chapter: learnt only
    // once a compound needs them.
    std::optional<std::unordered_set<std::string>> proper, lower, literals;
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty() || p.Text.find('-') == std::string::npos) continue;
      std::string_view text = p.Text;
      std::vector<std::vector<base::ByteSpan>> ms = hyphenCompoundPattern().FindAllSubmatch(text);
      if (ms.empty()) continue;
      // In a heading or any line set in headline style each part of a
      // compound takes its capital ("Two-Way Binding"), except after a
      // prefix that cannot stand as a word ("Sub-projects").
      const bool headline = chapter::IsHeading(p.Tag) || headlineStyled(text);
      std::optional<offsetSet> starts, quoted;
      runeCounter rc(text);
      for (const std::vector<base::ByteSpan>& g : ms) {
        std::string_view first = text.substr(g[1].start, g[1].size());
        std::string_view second = text.substr(g[2].start, g[2].size());
        // A lower-case first part ("non-Windows", "multi-Region") is the
        // prefix rule's repair, not a casing slip.
        if (!IsUpper(static_cast<unsigned char>(first[0]))) continue;
        const std::string lowerFirst = ToLower(first);
        if (!compoundFirstParts().count(lowerFirst)) continue;
        if (headline && !boundPrefixes().count(lowerFirst)) continue;
        // A longer hyphenated chain is a name as a whole: a header field
        // ("In-Reply-To"), a feature ("Multi-Pack-Index").
        if (chained(text, g[0])) continue;
        if (!literals) literals = literalCompounds(ch);
        if (literals->count(std::string(text.substr(g[0].start, g[0].size())))) continue;
        if (!proper) proper = properNouns(ch);
        if (proper->count(ToLower(second))) continue;
        if (!starts) starts = sentenceStarts(text);
        if (!quoted) quoted = quotedOffsets(text);
        // Beside a capitalized word the compound belongs to a name or a
        // title ("Well-Architected Framework", "Hands-On Machine Learning").
        size_t prevStart = 0;
        std::string_view prev = wordBeforeByte(text, g[0].start, &prevStart);
        if (!prev.empty() && capitalized(prev) && !starts->count(static_cast<int64_t>(prevStart))) continue;
        if (capitalized(wordAfterByte(text, g[0].end))) continue;
        if (quoted->count(static_cast<int64_t>(g[0].start))) continue;
        const chapter::Span whole{rc.at(g[0].start), rc.at(g[0].end)};
        if (isCitedTitle(text, whole)) continue;
        std::string replace(second);
        replace[0] = static_cast<char>(replace[0] - 'A' + 'a');
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = {rc.at(g[2].start), rc.at(g[2].end)};
        rules::Fix f{std::string(second), replace};
        // The evidence that the capital is a slip: the chapter writes the
        // second part in lower case in its prose, so it is a common word
        // and not a name ("Real-Time" where the text says "time").
        if (!lower) lower = captions::lowercaseVocabulary(ch);
        const bool common = lower->count(ToLower(second)) > 0;
        if (common) {
          d.Fix = f;
        } else if (namePrefixes().count(lowerFirst)) {
          continue;  // "Non-English speakers": the prefix form of a name
        } else {
          d.Suggest = f;
        }
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::string ID() const override { return "tovrel.caps.hyphenated-compound"; }

  rules::Meta Meta() const override {
    rules::Meta m = typoMeta(ID(), "paragraph", kAdvice, kScopeAll);
    m.Message = "Capitalize a hyphenated compound as one word: only the first part takes the capital.";
    m.StyleRef = "STYLE_ANALYSIS \u00A74 Numbers, units, capitalization";
    m.Docs =
        "A hyphenated compound is capitalized as a single word, so \"Multi-Factor\" becomes "
        "\"Multi-factor\". The corpus makes this change about 1,500 times.\n\n"
        "The first part must be capitalized and one of a closed list, because matching any capitalized "
        "first part re-cases hyphenated names. An acronym after the hyphen keeps its capitals (the second "
        "part must be one capital followed by lower-case letters), and an acronym before the hyphen is "
        "skipped. A word the document capitalizes on its own away from a sentence opening keeps its "
        "capital, and so does a compound next to a capitalized word, inside a quotation or in a cited "
        "title, where it belongs to a name, and a part of a longer hyphenated chain (\"In-Reply-To\"). "
        "A compound the chapter sets as a literal anywhere, in quotation marks or as code (\"the "
        "\"Content-Length\" field\"), is a name throughout the chapter and keeps its capitals. "
        "A heading, or any line set in headline style, capitalizes every part (\"Two-Way Binding\") "
        "and is not reported, except after a prefix that cannot stand as a word (\"Sub-Projects\" "
        "becomes \"Sub-projects\").\n\n"
        "The change is applied mechanically only where the chapter shows that the second part is a "
        "common word: its prose writes that word in lower case. Without that evidence the change is "
        "suggested, and after a prefix that attaches to names (\"Non-English\", \"Post-Soviet\") it is "
        "not reported at all.";
    return m;
  }
};

// --- lead-in colon ------------------------------------------------------------------

bool isImperativeOpener(const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size() && i < 2; ++i) {
    std::string w = ToLower(base::unicode::TrimSpace(words[i]));
    if (imperativeVerbs().count(w)) return true;
    if (!sequenceAdverbs().count(w)) return false;
  }
  return false;
}

// Nouns after "the following" that point elsewhere in the book, not at
// the block below.
const std::unordered_set<std::string_view>& pointerNouns() {
  static const std::unordered_set<std::string_view> s = {
      "section", "sections", "chapter", "chapters", "part", "parts", "appendix", "appendixes", "appendices",
      "page",    "pages",    "figure",  "figures",  "table", "tables", "lesson", "lessons", "recipe",
      "recipes", "article",  "articles", "week",    "day",   "year",  "month",  "time",
  };
  return s;
}

// What a block below a lead-in holds, named after "the following".
const std::unordered_set<std::string_view>& blockNouns() {
  static const std::unordered_set<std::string_view> s = {
      "command",   "commands",   "code",      "example",  "examples",  "listing",   "listings", "output",
      "snippet",   "snippets",   "script",    "scripts",  "step",      "steps",     "line",     "lines",
      "set",       "sets",       "item",      "items",    "option",    "options",   "value",    "values",
      "field",     "fields",     "entry",     "entries",  "setting",   "settings",  "query",    "queries",
      "statement", "statements", "program",   "programs", "text",      "content",   "contents", "rule",
      "rules",     "parameters", "variables", "directive", "directives", "message", "messages", "tools",
      "packages",  "files",      "keys",      "ways",     "points",    "things",
  };
  return s;
}

// Whether the last sentence of `text` (without its final period) hands over
// to the block: it ends on "as follows", "like so", "shown here" or "the
// following", or on "the following" and at most three more words naming
// what follows ("Run the following commands"), or it names the block as
// "the following" and what the block holds, one word between at most ("you
// can use the following command to reinstall it", "the following two
// sets"). This is the evidence that the period stands where a colon
// belongs; an announcement of another kind ("see the reset command below",
// "Run the tests") may end a sentence that does not introduce the block.
bool handsOverToTheBlock(std::string_view text) {
  std::string t = ToLower(base::unicode::TrimSpace(text));
  size_t last = t.find_last_of(".!?");
  if (last != std::string::npos) t = std::string(base::unicode::TrimSpace(std::string_view(t).substr(last + 1)));
  for (std::string_view end : {"as follows", "like so", "shown here", "the following"}) {
    if (std::string_view(t).ends_with(end)) return true;
  }
  std::vector<std::string_view> words;
  for (const base::ByteSpan& m : tokenPattern().FindAll(t)) words.push_back(std::string_view(t).substr(m.start, m.size()));
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] != "the" || words[i + 1] != "following") continue;
    for (size_t k = i + 2; k < words.size() && k < i + 4; ++k) {
      if (blockNouns().count(words[k])) return true;
    }
    const size_t tail = words.size() - (i + 2);
    if (tail == 0) return true;
    if (tail > 3) return false;
    for (size_t k = i + 2; k < words.size(); ++k) {
      for (char c : words[k]) {
        if (!((c >= 'a' && c <= 'z') || c == '-')) return false;  // a clause goes on
      }
      if (pointerNouns().count(words[k])) return false;
    }
    return true;
  }
  return false;
}

bool announcesTheBlock(std::string_view text) {
  if (announcePattern().Match(text)) return true;
  std::string t = ToLower(base::unicode::TrimSpace(text));
  for (std::string_view end : {"as follows", "like so", "shown here", "the following"}) {
    if (std::string_view(t).ends_with(end)) return true;
  }
  size_t last = t.find_last_of(".!?");
  if (last != std::string::npos) t = std::string(base::unicode::TrimSpace(std::string_view(t).substr(last + 1)));
  std::vector<std::string> words;
  for (const base::ByteSpan& m : tokenPattern().FindAll(t)) words.emplace_back(t.substr(m.start, m.size()));
  return isImperativeOpener(words) || weBuildPattern().Match(t);
}

class leadInColonRule : public Rule, public DocumentScoped {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    const std::vector<chapter::Paragraph>& ps = ch.Paragraphs;
    std::vector<Diagnostic> out;
    // The next non-empty paragraph after each place, found in one pass
    // from the end.
    std::vector<size_t> next(ps.size(), ps.size());
    for (size_t i = ps.size(); i-- > 1;) next[i - 1] = ps[i].Text.empty() ? next[i] : i;
    for (size_t i = 0; i < ps.size(); ++i) {
      const chapter::Paragraph& p = ps[i];
      if (p.Tag != "P" || p.Text.empty() || next[i] >= ps.size()) continue;
      const chapter::Paragraph& n = ps[next[i]];
      if (!n.List && n.Tag != "CODE") continue;
      if (p.List && n.List && p.List->Level >= n.List->Level) continue;
      std::string_view s = p.Text;
      while (s.ends_with(' ')) s.remove_suffix(1);
      if (!s.ends_with('.') || s.ends_with("..")) continue;
      // "the following tools, etc." keeps the abbreviation's period.
      if (chapter::EndsWithAbbreviation(s)) continue;
      if (!announcesTheBlock(s.substr(0, s.size() - 1))) continue;
      const int64_t end = runeCount(s);
      if (p.IsProtected({end - 1, end})) continue;
      size_t ws = s.find_last_of(" \t\n");
      const size_t wordByte = ws == std::string_view::npos ? 0 : ws + 1;
      const std::string_view word = s.substr(wordByte);
      Diagnostic d;
      d.Pid = p.Pid;
      d.Span = {runeCount(s.substr(0, wordByte)), end};
      rules::Fix f{std::string(word), std::string(word.substr(0, word.size() - 1)) + ":"};
      if (handsOverToTheBlock(s.substr(0, s.size() - 1))) {
        d.Fix = std::move(f);
      } else {
        d.Suggest = std::move(f);
      }
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "tovrel.doc.lead-in-colon"; }

  rules::Meta Meta() const override {
    rules::Meta m = typoMeta(ID(), "document", kWarning, kScopeAll);
    m.Message = "End the line introducing this list or listing with a colon.";
    m.StyleRef = "STYLE_ANALYSIS \u00A76 Paragraph construction";
    m.Docs =
        "The sentence introducing a list or a code listing ends with a colon, because it runs on into the "
        "block. Combining period and colon edits, this is the largest uncovered punctuation pattern in the "
        "corpus (about 13,000 events).\n\n"
        "The rule fires only where the paragraph announces what follows and ends with a period, never on "
        "one that ends mid-thought, with a question mark, a colon, an abbreviation's period or protected "
        "characters.\n\n"
        "The colon is put in mechanically only where the sentence ends on the words that hand over to "
        "the block: \"as follows\", \"like so\", \"shown here\", or \"the following\" and the few words "
        "naming what follows (\"Run the following commands.\"), or where it names the block as \"the "
        "following\" and what the block holds (\"use the following command to reinstall it.\"). An "
        "instruction or another announcement (\"see the reset command below.\") may end a sentence that does not "
        "introduce the block, so there the colon is suggested.";
    return m;
  }
};

template <typename R>
std::unique_ptr<Rule> make(const optionsView&) {
  return std::make_unique<R>();
}

}  // namespace

void register_coded_typography(codedRegistry& r) {
  r.add({25, "tovrel.doc.lead-in-colon", &make<leadInColonRule>});
  r.add({28, "tovrel.mech.note-label", &make<noteLabelRule>});
  r.add({29, "tovrel.mech.redundant-list-numbering", &make<listNumberingRule>});
  r.add({30, "tovrel.consist.type-noun", &make<typeNounRule>});
  r.add({31, "tovrel.caps.hyphenated-compound", &make<hyphenCaseRule>});
}

}  // namespace rules

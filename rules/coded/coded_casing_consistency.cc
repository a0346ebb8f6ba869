// tovrel.caps.consistency: a word cased against the chapter's own decided
// majority. Only positions where the writer chose the casing vote: sentence
// starts, headings, captions, list starts, quotations, cited titles and
// words beside other capitals are neither evidence nor findings.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/learned.h"
#include "rules/internal/registry.h"
#include "rules/internal/shared.h"
#include "rules/rule.h"

namespace rules {

namespace {

const std::unordered_set<std::string_view>& functionWords() {
  static const std::unordered_set<std::string_view> s = {
      "the", "and", "but", "for", "nor", "yet", "not", "all", "any", "are", "was", "were", "been", "being",
      "this", "that", "these", "those", "its", "his", "her", "our", "their", "your", "you", "they", "them",
      "she", "him", "who", "whom", "whose", "which", "what", "when", "where", "why", "how", "can", "will",
      "would", "should", "could", "may", "might", "must", "does", "did", "has", "have", "had", "one", "two",
      "also", "only", "very", "out", "over", "into", "about", "after", "before", "between", "during",
      "through", "under", "while", "both", "either", "neither", "per", "via", "until", "upon", "within",
      "without", "because", "since", "though", "although", "unless", "whether", "still", "just", "even",
      "ever", "never", "always", "often", "usually", "however", "therefore", "thus", "hence", "instead",
      "rather", "quite", "much", "many", "few", "less", "least", "own", "same", "such", "than", "then",
      "there", "here", "each", "more", "most", "other", "others", "some", "with", "from", "onto", "back",
      "down", "once", "now", "first", "next", "last", "another", "every", "way", "ways", "thing", "things"};
  return s;
}

const std::unordered_set<std::string_view>& numberLabels() {
  static const std::unordered_set<std::string_view> s = {"part",    "step",    "table",   "figure",
                                                         "chapter", "listing", "section", "appendix"};
  return s;
}

const base::Regex& crossReferencePattern() {
  static const base::Regex re = base::Regex::MustCompile("(?i)\\b(chapter|appendix|section)\\s+\\d+\\s*,\\s*[^.;:)]+");
  return re;
}

// The Unicode tests with ASCII in line: most words are ASCII.
inline bool isUpper(char32_t r) { return r < 0x80 ? r >= 'A' && r <= 'Z' : base::unicode::IsUpper(r); }
inline bool isLower(char32_t r) { return r < 0x80 ? r >= 'a' && r <= 'z' : base::unicode::IsLower(r); }

bool letterOrDigit(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9');
  return base::unicode::IsLetter(r) || base::unicode::IsDigit(r);
}

bool hasLetterToCase(std::u32string_view w) {
  for (char32_t r : w) {
    if (isUpper(r) || isLower(r)) return true;
  }
  return false;
}

bool isAllCaps(std::u32string_view w) {
  int upper = 0;
  for (char32_t r : w) {
    if (isLower(r)) return false;
    upper += isUpper(r);
  }
  return upper >= 2;
}

// "Figure 3", "step 2": the word labels a number and takes the casing of
// the label.
bool labelBeforeNumber(std::string_view text, size_t e, const std::string& lower) {
  if (!numberLabels().count(lower)) return false;
  size_t i = e;
  while (i < text.size() && text[i] == ' ') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// From `i`, walking in direction `dir` over letters and digits: whether
// that neighbouring word begins, in reading order, with a capital.
bool neighbourIsCapitalized(std::u32string_view rs, int64_t i, int dir) {
  const int64_t n = static_cast<int64_t>(rs.size());
  int64_t j = i;
  while (j >= 0 && j < n && letterOrDigit(rs[size_t(j)])) j += dir;
  if (j == i) return false;
  const int64_t first = dir < 0 ? j + 1 : i;
  return isUpper(rs[size_t(first)]);
}

// Both parts of "Cloud-Native" take their capitals from each other.
bool inHyphenCompound(std::u32string_view rs, int64_t c, int64_t d) {
  if (c > 0 && rs[size_t(c - 1)] == U'-') return neighbourIsCapitalized(rs, c - 2, -1);
  if (d < static_cast<int64_t>(rs.size()) && rs[size_t(d)] == U'-') return neighbourIsCapitalized(rs, d + 1, 1);
  return false;
}

// A word run into the marks of a literal is part of a package, a command,
// a file or an address ("debian-installer", "perl(1)", "File/Open",
// "example.org"): its casing is the literal's.
bool inLiteral(std::u32string_view rs, int64_t c, int64_t d) {
  if (c > 0 && std::u32string_view(U"-_/.@\\~").find(rs[size_t(c - 1)]) != std::u32string_view::npos) return true;
  if (d < static_cast<int64_t>(rs.size())) {
    const char32_t r = rs[size_t(d)];
    if (std::u32string_view(U"-_/@\\(").find(r) != std::u32string_view::npos) return true;
    if ((r == U'.' || r == U':') && d + 1 < static_cast<int64_t>(rs.size()) && rs[size_t(d + 1)] != U' ') return true;
  }
  return false;
}

// A capitalized word beside another one, or beside "&", is part of a name.
bool adjacentWordCapitalized(const paraRunes& pr, int64_t c, int64_t d, const offsetSet& starts) {
  const std::u32string& rs = pr.runes;
  int64_t i = c - 1;
  while (i >= 0 && rs[size_t(i)] == U' ') --i;
  if (i >= 0) {
    char32_t r = rs[size_t(i)];
    if (r == U'&') return true;
    if (letterOrDigit(r)) {
      int64_t a = i;
      while (a > 0 && letterOrDigit(rs[size_t(a - 1)])) --a;
      // The cheap tests first: most words follow a lower-case word, whose
      // lower-cased form is then never built.
      // A sentence start's capital is forced, so it tells nothing of a
      // lower-case word after it; but a capitalized word after one is still
      // half of a name ("Release Manager approves", "VOCABULARY Severity").
      if (isUpper(rs[size_t(a)]) && (!starts.count(static_cast<int64_t>(pr.byteOf[size_t(a)])) || isUpper(rs[size_t(c)]))) {
        std::string prev;
        for (char32_t r : std::u32string_view(rs).substr(size_t(a), size_t(i - a + 1))) {
          base::utf8::Append(prev, base::unicode::ToLower(r));
        }
        if (!functionWords().count(prev)) return true;
      }
    }
  }
  int64_t j = d;
  const int64_t n = static_cast<int64_t>(rs.size());
  while (j < n && rs[size_t(j)] == U' ') ++j;
  if (j >= n) return false;
  return rs[size_t(j)] == U'&' || isUpper(rs[size_t(j)]);
}


// The chapter's own evidence that a casing is a name's, gathered before
// the votes: the spelled-out terms of its acronyms ("Time To Live (TTL)",
// lower-cased, words joined by single blanks), and the words it quotes
// alone as written ("the \u201CRelease\u201D file"), which are literals.
struct nameEvidence {
  std::vector<std::string> expansions;
  std::unordered_set<std::string> quotedForms;
};

bool asciiWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

std::string asciiLower(std::string_view t) {
  std::string out(t);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

nameEvidence gatherNameEvidence(const chapter::Chapter& ch) {
  nameEvidence ev;
  std::unordered_set<std::string> seen;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!p.Editable || p.Text.empty()) continue;
    const std::string_view text = p.Text;
    if (text.find('(') != std::string_view::npos) {
      for (const std::vector<base::ByteSpan>& g : acronymParenPattern().FindAllSubmatch(text)) {
        std::optional<size_t> from = definitionAt(text, g[0].start, text.substr(g[1].start, g[1].size()));
        if (!from) continue;
        std::string phrase = asciiLower(base::unicode::TrimSpace(text.substr(*from, g[0].start - *from)));
        std::string joined;
        bool blank = false;
        for (char c : phrase) {
          if (c == ' ' || c == '\t' || c == '\n') {
            blank = true;
            continue;
          }
          if (blank && !joined.empty()) joined.push_back(' ');
          blank = false;
          joined.push_back(c);
        }
        if (joined.find(' ') != std::string::npos && seen.insert(joined).second) ev.expansions.push_back(joined);
      }
    }
    // A word alone between quotation marks, straight or curly.
    for (size_t i = text.find_first_of("\"\xE2"); i != std::string_view::npos && i < text.size();
         i = text.find_first_of("\"\xE2", i + 1)) {
      size_t open = 0;
      if (text[i] == '"') {
        open = 1;
      } else if (text.substr(i, 3) == "\u201C") {
        open = 3;
      } else {
        continue;
      }
      size_t j = i + open;
      while (j < text.size() && asciiWordByte(text[j])) ++j;
      if (j == i + open) continue;
      const bool closes = (text[i] == '"' && j < text.size() && text[j] == '"') || text.substr(j, 3) == "\u201D";
      if (closes) ev.quotedForms.emplace(text.substr(i + open, j - i - open));
    }
  }
  return ev;
}

// The byte offsets of `text` at which a word of one of the chapter's
// spelled-out acronyms begins, where the term occurs as a whole.
offsetSet expansionWordStarts(std::string_view text, const std::vector<std::string>& expansions) {
  offsetSet out(text.size());
  if (expansions.empty()) return out;
  const std::string lower = asciiLower(text);
  for (const std::string& e : expansions) {
    for (size_t at = lower.find(e); at != std::string::npos; at = lower.find(e, at + 1)) {
      const size_t end = at + e.size();
      if ((at > 0 && asciiWordByte(lower[at - 1])) || (end < lower.size() && asciiWordByte(lower[end]))) continue;
      for (size_t k = at; k < end; ++k) {
        if (k == at || lower[k - 1] == ' ') out.insert(int64_t(k));
      }
    }
  }
  return out;
}

// The lower-cased word of `rs` that ends before code point `i` (past
// blanks), and where it starts.
std::string wordBeforeRunes(std::u32string_view rs, int64_t i, int64_t* start) {
  int64_t e = i;
  while (e > 0 && rs[size_t(e - 1)] == U' ') --e;
  int64_t a = e;
  while (a > 0 && (letterOrDigit(rs[size_t(a - 1)]) || rs[size_t(a - 1)] == U'-')) --a;
  if (start) *start = a;
  std::string w;
  for (int64_t k = a; k < e; ++k) base::utf8::Append(w, base::unicode::ToLower(rs[size_t(k)]));
  return w;
}

// The lower-cased word of `rs` that starts after code point `i` (past
// blanks), and the code point where it starts.
std::string wordAfterRunes(std::u32string_view rs, int64_t i, int64_t* start) {
  const int64_t n = static_cast<int64_t>(rs.size());
  int64_t a = i;
  while (a < n && rs[size_t(a)] == U' ') ++a;
  if (start) *start = a;
  std::string w;
  for (int64_t k = a; k < n && (letterOrDigit(rs[size_t(k)]) || rs[size_t(k)] == U'-'); ++k) {
    base::utf8::Append(w, base::unicode::ToLower(rs[size_t(k)]));
  }
  return w;
}

// Whether the word [c, d) names something rather than being a common word
// cased either way: an interface element ("the Edit menu", "click Save",
// "Help \u2192 Manual"), a product or release by its number ("Python 3",
// "perl 5.32"), a name coordinated with another ("GCC and Make"), the
// first word of a titled work ("User's Manual"), or a package or command
// named as such ("the package perl").
bool namesSomething(std::u32string_view rs, int64_t c, int64_t d) {
  static const std::unordered_set<std::string_view> interfaceNouns = {
      "menu",   "menus",   "button", "buttons", "tab",     "tabs",    "dialog", "dialogs", "window",
      "pane",   "panel",   "field",  "key",     "toolbar", "icon",    "screen", "wizard",  "bar",
      "checkbox", "release", "releases", "edition", "distribution", "suite", "codename"};
  static const std::unordered_set<std::string_view> interfaceVerbs = {
      "click", "clicks", "clicking", "choose", "chooses", "choosing", "select", "selects", "selecting",
      "press", "presses", "pressing", "tap", "double-click", "right-click"};
  static const std::unordered_set<std::string_view> literalNouns = {"package", "packages", "command",
                                                                     "program", "binary", "utility"};
  const int64_t n = static_cast<int64_t>(rs.size());
  const bool upper = isUpper(rs[size_t(c)]);
  int64_t after = 0, before = 0;
  const std::string next = wordAfterRunes(rs, d, &after);
  const std::string prev = wordBeforeRunes(rs, c, &before);
  if (upper && (interfaceNouns.count(next) || interfaceVerbs.count(prev))) return true;
  if (literalNouns.count(prev)) return true;
  // A version number after the word: "Python 3", "perl 5.32.1".
  if (after < n && after > d && rs[size_t(after)] >= U'0' && rs[size_t(after)] <= U'9') return true;
  // A menu path.
  for (int64_t k = std::max<int64_t>(0, c - 3); k < std::min(n, d + 3); ++k) {
    if (rs[size_t(k)] == U'\u2192' || rs[size_t(k)] == U'>') return true;
  }
  if (!upper) return false;
  // "User's Manual": a possessive before another capitalized word.
  if (d + 2 < n && (rs[size_t(d)] == U'\'' || rs[size_t(d)] == U'\u2019') && rs[size_t(d + 1)] == U's' &&
      rs[size_t(d + 2)] == U' ' && neighbourIsCapitalized(rs, d + 3, 1)) {
    return true;
  }
  // "GCC and Make", "Make or Ninja": names in a pair.
  auto capitalizedAt = [&](int64_t k) { return k >= 0 && k < n && isUpper(rs[size_t(k)]); };
  if (prev == "and" || prev == "or") {
    int64_t s2 = 0;
    wordBeforeRunes(rs, before, &s2);
    if (s2 < before && capitalizedAt(s2)) return true;
  }
  if (next == "and" || next == "or") {
    int64_t s2 = 0;
    wordAfterRunes(rs, after + int64_t(next.size()), &s2);
    if (capitalizedAt(s2)) return true;
  }
  return false;
}

// Whether the line is a title set in bold: bold over the whole text,
// which does not end in a full stop. Its capitals are a title's.
bool boldTitle(const chapter::Paragraph& p, std::u32string_view rs) {
  int64_t first = 0, last = static_cast<int64_t>(rs.size());
  while (first < last && base::unicode::IsSpace(rs[size_t(first)])) ++first;
  while (last > first && base::unicode::IsSpace(rs[size_t(last - 1)])) --last;
  if (first >= last || rs[size_t(last - 1)] == U'.') return false;
  for (const chapter::Span& b : p.Bold) {
    if (b.Start <= first && b.End >= last) return true;
  }
  return false;
}

// Words that make the noun after them a common one: "a policy" is no
// name however often the chapter writes "Policy".
bool afterIndefinite(std::u32string_view rs, int64_t c) {
  static const std::unordered_set<std::string_view> s = {"a", "an", "any", "every", "each", "no", "another"};
  return s.count(wordBeforeRunes(rs, c, nullptr)) > 0;
}

// isCitedTitle for the words of one paragraph taken left to right, at a
// cost that does not grow with the text before each word: the tests on
// the text before a word (a lead such as "titled", "et al.", "Smith &
// Jones,", "Journal of", unbalanced quotation marks) are each either a
// count kept as the words advance or the end of a first match found once.
class citedTitleScan {
 public:
  citedTitleScan(std::string_view text, const paraRunes& pr) : text_(text), pr_(pr) {
    anyURL_ = text.find("://") != std::string_view::npos;
    static const base::Regex etAl = base::Regex::MustCompile("\\bet al");
    static const base::Regex authors = base::Regex::MustCompile("[A-Z][a-z]+ & [A-Z][a-z]+,");
    firstLead_ = std::string_view::npos;
    // Each pattern holds a literal without which it cannot match; most
    // paragraphs lack both, and are spared the searches.
    const std::pair<const base::Regex*, std::string_view> leads[] = {{&etAl, "et al"}, {&authors, " & "}};
    for (const auto& [re, literal] : leads) {
      if (text.find(literal) == std::string_view::npos) continue;
      if (auto m = re->Find(text)) firstLead_ = std::min(firstLead_, m->end);
    }
    if (size_t j = text.find("Journal of"); j != std::string_view::npos) firstLead_ = std::min(firstLead_, j + 10);
  }

  bool at(const chapter::Span& s) {
    const std::u32string& rs = pr_.runes;
    if (s.Start < 0 || s.End > int64_t(rs.size()) || s.Start > s.End) return false;
    const size_t start = pr_.byteOf[size_t(s.Start)];
    if (leadBefore(start)) return true;
    if (anyURL_ || firstLead_ <= start) return true;
    if (s.Start < counted_) counted_ = 0, opening_ = closing_ = straight_ = 0;
    for (; counted_ < s.Start; ++counted_) {
      char32_t r = rs[size_t(counted_)];
      opening_ += r == U'\u201C';
      closing_ += r == U'\u201D';
      straight_ += r == U'"';
    }
    if (opening_ > closing_ || straight_ % 2 == 1) return true;
    int64_t k = s.Start - 1;
    while (k >= 0 && base::unicode::IsSpace(rs[size_t(k)])) --k;
    if (k >= 0 && rs[size_t(k)] == U'\u2018') return true;
    size_t a = size_t(s.End);
    while (a < rs.size() && base::unicode::IsSpace(rs[a])) ++a;
    return a < rs.size() && (rs[a] == U'"' || rs[a] == U'\u201D');
  }

 private:
  std::string_view textOf() const { return text_; }

  // Whether the text before byte `end` ends like "the chapter titled ",
  // "Part 2, “": a lead word, blanks, digits, a comma, blanks and an
  // opening quotation mark, in that order, each but the first blanks
  // optional. Read backward from the word, since the classes of those
  // pieces are disjoint; a lead word in letters beyond ASCII, where case
  // folding has more forms, goes to the pattern itself.
  bool leadBefore(size_t end) const {
    static const base::Regex lead = base::Regex::MustCompile(
        "(?i)(chapter|section|appendix|part|book|article|paper|titled|called|named)\\s+\\d*,?\\s*[\"\u201C']?$");
    std::string_view t = textOf().substr(0, end);
    size_t i = t.size();
    auto ends = [&](std::string_view suffix) { return t.substr(0, i).ends_with(suffix); };
    if (ends("\u201C")) i -= 3;
    else if (ends("\"") || ends("'")) i -= 1;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    size_t w1 = 0;
    while (i > 0 && space(t[i - 1])) --i, ++w1;
    bool comma = false;
    if (i > 0 && t[i - 1] == ',') --i, comma = true;
    size_t digits = 0;
    while (i > 0 && t[i - 1] >= '0' && t[i - 1] <= '9') --i, ++digits;
    size_t w2 = 0;
    while (i > 0 && space(t[i - 1])) --i, ++w2;
    if (w2 == 0 && !(w1 > 0 && !comma && digits == 0)) return false;
    if (i == 0) return false;
    if (static_cast<unsigned char>(t[i - 1]) >= 0x80) {
      // The same stretch, from a little before the lead word, through the
      // pattern.
      return lead.Match(t.substr(i > 32 ? i - 32 : 0));
    }
    for (std::string_view kw : {"chapter", "section", "appendix", "part", "book", "article", "paper", "titled",
                                "called", "named"}) {
      if (i < kw.size()) continue;
      bool same = true;
      for (size_t k = 0; k < kw.size() && same; ++k) {
        char c = t[i - kw.size() + k];
        if (static_cast<unsigned char>(c) >= 0x80) {
          return lead.Match(t.substr(i > 32 ? i - 32 : 0));
        }
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        same = c == kw[k];
      }
      if (same) return true;
    }
    return false;
  }

  std::string_view text_;
  const paraRunes& pr_;
  bool anyURL_ = false;
  size_t firstLead_ = 0;
  int64_t counted_ = 0, opening_ = 0, closing_ = 0, straight_ = 0;
};

// An occurrence that is not fixed: its paragraph, span and form, the form
// and its lower-cased word as numbers in the run's tables.
struct occurrence {
  int64_t pid;
  chapter::Span span;
  uint32_t form;
  uint32_t word;
  bool common;  // after "a", "an", "every": a common noun, never a name
};

// Interned texts: each distinct text once, numbered in order of arrival,
// looked up by view so that a word already seen costs no allocation.
class internTable {
 public:
  uint32_t id(std::string_view text) {
    auto it = ids_.find(text);
    if (it != ids_.end()) return it->second;
    const uint32_t n = static_cast<uint32_t>(texts_.size());
    texts_.emplace_back(text);
    ids_.emplace(std::string_view(texts_.back()), n);
    return n;
  }
  const std::string& text(uint32_t id) const { return texts_[id]; }

 private:
  std::deque<std::string> texts_;  // stable addresses for the views
  std::unordered_map<std::string_view, uint32_t> ids_;
};

// The votes of one lower-cased word: each form's count.
struct tally {
  std::vector<std::pair<uint32_t, int>> forms;  // form id, count; few per word
  int total = 0;
  int64_t dominantForm = -1;  // decided on the first finding's question
  int dominantCount = 0;
};

class casingConsistencyRule : public Rule, public DocumentScoped {
 public:
  std::string ID() const override { return "tovrel.caps.consistency"; }

  rules::Meta Meta() const override {
    rules::Meta m = documentMeta(ID(), kWarning, kScopeAll);
    m.Message = "This term is cased differently here than in the rest of the document.";
    m.StyleRef = "STYLE_ANALYSIS \u00A79 Consistency";
    m.Docs =
        "A term has one casing within a book. The rule learns each term's casing from the chapter itself "
        "and judges a term only when it occurs at least four times and four fifths of those uses agree.\n\n"
        "Positions whose casing is forced are neither evidence nor findings: sentence starts, headings "
        "and captions, list starts, quotations, cited titles and cross-references, words beside "
        "another capitalized word (a capitalized one after a sentence's first word too: \"Release Manager\"), "
        "and words run into the marks of a package, a command, a file or an address (\"debian-installer\", "
        "\"perl(1)\", \"File/Open\"). Names keep their capitals too: the words of a spelled-out acronym "
        "(\"Time to Live (TTL)\"), an interface label (\"the Edit menu\", \"click Save\"), a product or "
        "release by its number or its noun (\"Python 3\", \"the Buster release\"), a name paired with "
        "another (\"GCC and Make\"), a word the chapter quotes alone as a literal, and a bold title line; "
        "a lower-case noun after \"a\" or \"every\" is a common noun, never the name. Function words are "
        "skipped. The dominant form is offered as a "
        "suggestion, never a fix, because the majority can be wrong.";
    return m;
  }

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<occurrence> open;  // occurrences that are not fixed, in order
    internTable forms, words;
    std::vector<tally> votes;  // by word id
    paraRunes pr;               // one scratch for every paragraph
    std::string lower;
    const nameEvidence names = gatherNameEvidence(ch);
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!p.Editable || p.Text.empty()) continue;
      const std::string_view text = p.Text;
      pr.assign(text);
      const bool forcedByTag = chapter::IsHeading(p.Tag) || p.Tag == "CAPTION" || boldTitle(p, pr.runes);
      const offsetSet spelledOut = expansionWordStarts(text, names.expansions);
      const offsetSet starts = sentenceStarts(text);
      const offsetSet quoted = quotedOffsets(text);
      // A cross-reference holds a digit; most paragraphs have none.
      std::vector<base::ByteSpan> crossRefs;
      if (text.find_first_of("0123456789") != std::string_view::npos) {
        crossRefs = crossReferencePattern().FindAll(text);
      }
      size_t xi = 0;
      protectedCursor prot(p);
      citedTitleScan cited(text, pr);
      for (const base::ByteSpan& m : properWords(text)) {
        const chapter::Span span = pr.span(m.start, m.end);
        if (span.Len() > 40) continue;
        std::u32string_view word = std::u32string_view(pr.runes).substr(size_t(span.Start), size_t(span.Len()));
        if (!hasLetterToCase(word)) continue;
        lower.clear();
        for (char32_t r : word) {
          if (r < 0x80) {
            lower.push_back(static_cast<char>(r >= 'A' && r <= 'Z' ? r - 'A' + 'a' : r));
          } else {
            base::utf8::Append(lower, base::unicode::ToLower(r));
          }
        }
        if (functionWords().count(lower) || isAllCaps(word) || labelBeforeNumber(text, m.end, lower)) continue;
        if (prot.overlaps(span)) continue;
        while (xi < crossRefs.size() && crossRefs[xi].end <= m.start) ++xi;
        const bool inCrossRef = xi < crossRefs.size() && crossRefs[xi].start <= m.start;
        const bool fixed = forcedByTag || starts.count(int64_t(m.start)) || quoted.count(int64_t(m.start)) ||
                           (p.List && span.Start == 0) || inCrossRef || cited.at(span) ||
                           inHyphenCompound(pr.runes, span.Start, span.End) || inLiteral(pr.runes, span.Start, span.End) ||
                           adjacentWordCapitalized(pr, span.Start, span.End, starts) ||
                           spelledOut.count(int64_t(m.start)) || names.quotedForms.count(std::string(text.substr(m.start, m.size()))) ||
                           namesSomething(pr.runes, span.Start, span.End);
        if (fixed) continue;
        const uint32_t form = forms.id(text.substr(m.start, m.size()));
        const uint32_t w = words.id(lower);
        if (w >= votes.size()) votes.resize(w + 1);
        tally& t = votes[w];
        auto f = std::find_if(t.forms.begin(), t.forms.end(), [&](const auto& e) { return e.first == form; });
        if (f == t.forms.end()) {
          t.forms.emplace_back(form, 1);
        } else {
          ++f->second;
        }
        ++t.total;
        open.push_back({p.Pid, span, form, w, afterIndefinite(pr.runes, span.Start)});
      }
    }
    std::vector<Diagnostic> out;
    for (const occurrence& o : open) {
      tally& t = votes[o.word];
      if (t.total < 4) continue;
      if (t.dominantForm < 0) {
        // The highest count wins; of equal counts, the byte-smaller form.
        for (const auto& [form, n] : t.forms) {
          if (n > t.dominantCount ||
              (n == t.dominantCount && forms.text(form) < forms.text(uint32_t(t.dominantForm)))) {
            t.dominantForm = form;
            t.dominantCount = n;
          }
        }
      }
      const int n = t.dominantCount;
      if (uint32_t(t.dominantForm) == o.form || int64_t(n) * 5 < int64_t(t.total) * 4) continue;  // under four fifths
      const std::string& form = forms.text(uint32_t(t.dominantForm));
      const std::string& here = forms.text(o.form);
      // A capital would make the common noun a name.
      if (o.common && !form.empty() && !here.empty() && isUpper(base::utf8::DecodeAt(form, 0).rune) &&
          !isUpper(base::utf8::DecodeAt(here, 0).rune)) {
        continue;
      }
      Diagnostic d;
      d.Pid = o.pid;
      d.Span = o.span;
      d.Message = base::Sprintf("This document writes \"%s\" %s and \"%s\" here. Use one casing.", form,
                                base::Counted(int64_t(n), "time"), here);
      d.Fix = rules::Fix{here, form};
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> makeCasingConsistency(const optionsView&) { return std::make_unique<casingConsistencyRule>(); }

}  // namespace

void register_coded_casing_consistency(codedRegistry& r) {
  r.add({33, "tovrel.caps.consistency", &makeCasingConsistency});
}

}  // namespace rules

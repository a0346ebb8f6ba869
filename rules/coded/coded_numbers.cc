// Numbers, prefixes and point of view, paragraph by paragraph: digit
// grouping of long bare numerals (cmos.mech.thousands-comma), prefix
// hyphens (cmos.mech.prefix-hyphens) and a paragraph mixing "I" with "we"
// (tovrel.voice.pov-mix).
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/kinds.h"
#include "rules/internal/registry.h"
#include "rules/internal/shared.h"
#include "rules/match.h"
#include "rules/rule.h"
#include "spelling/spelling.h"

namespace rules {

namespace {

using base::unicode::ToLower;

const base::Regex& singularPersonPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\b(I|[Mm]e|[Mm]y|[Mm]yself)\\b");
  return re;
}

const base::Regex& pluralPersonPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\b([Ww]e|[Uu]s|[Oo]ur|[Oo]urselves)\\b");
  return re;
}

constexpr std::string_view kHyphenPrefixes[] = {"anti",  "cyber", "hyper",  "infra",  "inter", "intra", "multi",
                                                "neo",   "non",   "proto",  "pseudo", "semi",  "supra", "ultra"};

const base::Regex& openPrefixPattern() {
  static const base::Regex re = [] {
    std::string alt;
    for (std::string_view p : kHyphenPrefixes) alt += (alt.empty() ? "" : "|") + std::string(p);
    return base::Regex::MustCompile("\\b(" + alt + ") ([A-Z][A-Za-z]+|\\d{4}s?)\\b|\\b(pre|post) (\\d{4}s?)\\b");
  }();
  return re;
}

const std::unordered_map<std::string, std::string>& closedPrefixForms() {
  static const std::unordered_map<std::string, std::string> m = {
      {"re-use", "reuse"},
      {"re-used", "reused"},
      {"re-using", "reusing"},
      {"pre-defined", "predefined"},
      {"sub-directory", "subdirectory"},
      {"sub-directories", "subdirectories"},
      {"non-existent", "nonexistent"},
      {"co-exist", "coexist"},
      {"co-exists", "coexists"},
      {"re-run", "rerun"},
      {"re-runs", "reruns"},
  };
  return m;
}

const base::Regex& closedFormPattern() {
  static const base::Regex re = [] {
    std::vector<std::string> keys;
    for (const auto& [k, v] : closedPrefixForms()) keys.push_back(k);
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    std::string alt;
    for (const std::string& k : keys) alt += (alt.empty() ? "" : "|") + base::QuoteMeta(k);
    return base::Regex::MustCompile("\\b(?i:(" + alt + "))\\b");
  }();
  return re;
}

const base::Regex& functionWordPattern() {
  static const base::Regex re =
      base::Regex::MustCompile("^(?:In|The|A|An|On|At|By|To|Of|For|With|I|If|It|As|And|But|Or|So)$");
  return re;
}

// Words after which a numeral is a label, not a quantity ("port 12345",
// "ZIP 98052", "commit 1234567").
const std::unordered_set<std::string_view>& numberNouns() {
  static const std::unordered_set<std::string_view> s = {
      "port",   "ports",   "line",    "lines",  "error",   "status",  "code",   "codes",   "id",
      "ids",    "pid",     "uid",     "gid",    "offset",  "address", "addresses", "version", "build",
      "year",   "issue",   "ticket",  "pr",     "rfc",     "cve",     "zip",    "isbn",    "serial",
      "order",  "invoice", "account", "model",  "part",    "phone",   "commit", "case",
      "mode",   "modes",   "page",    "pages",  "pp",      "p",       "process", "hash",
      "doi",    "patent",  "no",      "nos",    "number",  "ref",     "vol",     "iso",
      "iec",    "ecma",    "ieee",    "ansi",   "din",     "en",      "sha",     "md5",
      "bug",    "bugs",    "pull",    "request",
      // A singular noun naming one thing labels the numeral after it
      // ("user 12345 logged in", "row 12345 holds it").
      "user",   "customer", "employee", "member", "room",    "flight",  "route",  "record",
      "row",    "column",  "cell",    "node",   "host",    "job",     "task",    "test",
      "step",   "block",   "sector",  "chapter", "section", "figure", "listing", "example",
      "exercise", "unit",  "channel", "track",  "episode", "item",    "entry",   "object",
      "message", "transaction", "session", "event", "packet", "frame", "txid",   "xid",
      // Statutes, codes and their parts name their sections by number
      // ("Sections 65001.3 and 65001.35", "Rules 10100 to 10450").
      "sections", "chapters", "figures", "tables", "rules", "rule", "articles", "article", "clauses",
      "clause", "paragraphs", "paragraph", "parts", "titles", "title", "statute", "statutes", "act",
      "regulation", "regulations", "sec", "secs", "art", "arts", "para", "paras", "ch", "fig", "figs",
      "eq", "eqs", "nr", "nrs", "items", "entries", "steps", "tests", "issues", "tickets", "lines",
  };
  return s;
}

// Words that carry a label on to the numeral after them: "Sections 65001.3
// and 65001.35", "Rules 10100 to 10450", "lines 12000-12400, 13000".
const std::unordered_set<std::string_view>& labelCarriers() {
  static const std::unordered_set<std::string_view> s = {"and", "or", "to", "through", "thru", "until", "till"};
  return s;
}

// Size constants and integer limits, which technical prose writes bare:
// the powers of two from 2^10 to 2^64 and the largest signed and unsigned
// values of 16, 32 and 64 bits.
const std::unordered_set<std::string>& sizeConstants() {
  static const std::unordered_set<std::string> s = [] {
    std::unordered_set<std::string> out;
    // Decimal doubling by hand, since 2^64 does not fit in 64 bits.
    std::string v = "1";
    for (int e = 1; e <= 64; ++e) {
      int carry = 0;
      for (size_t i = v.size(); i-- > 0;) {
        int d = (v[i] - '0') * 2 + carry;
        v[i] = static_cast<char>('0' + d % 10);
        carry = d / 10;
      }
      if (carry) v.insert(v.begin(), static_cast<char>('0' + carry));
      if (e >= 10) out.insert(v);
    }
    for (const char* lim : {"32767", "65535", "2147483647", "4294967295", "9223372036854775807",
                            "18446744073709551615"}) {
      out.insert(lim);
    }
    return out;
  }();
  return s;
}

// Determiners and prepositions before which "pre 2020" reads as a modifier
// ("the post 2020 market"), rather than as a noun and a year ("blog post
// 2023").
const std::unordered_set<std::string_view>& yearLeads() {
  static const std::unordered_set<std::string_view> s = {
      "the", "a",  "an",   "this",  "that",   "these",  "those", "its",    "their", "our",  "his",
      "her", "my", "your", "in",    "on",     "at",     "by",    "for",    "from",  "of",   "to",
      "during", "since", "until", "into", "with", "throughout", "under", "over", "before", "after",
      "and", "or",
  };
  return s;
}

bool asciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The ASCII word that ends before byte `at`, past blanks and one ":", "#"
// or "=" with the blanks before it; `*start` is where it begins.
std::string_view wordBefore(std::string_view text, size_t at, size_t* start = nullptr) {
  size_t i = at;
  while (i > 0 && text[i - 1] == ' ') --i;
  if (i > 0 && (text[i - 1] == ':' || text[i - 1] == '#' || text[i - 1] == '=')) {
    --i;
    while (i > 0 && text[i - 1] == ' ') --i;
  }
  size_t s = i;
  while (s > 0 && asciiAlnum(text[s - 1])) --s;
  if (start) *start = s;
  return text.substr(s, i - s);
}

std::string groupThousands(std::string_view digits) {
  size_t first = digits.size() % 3;
  if (first == 0) first = 3;
  std::string out(digits.substr(0, first));
  for (size_t i = first; i < digits.size(); i += 3) {
    out += ',';
    out += digits.substr(i, 3);
  }
  return out;
}

// A word of capitals (and digits) names a body or a scheme: "WA 98052",
// "ISO/IEC 10646", "CVE 2021", "DIN 66001".
bool capitalsCode(std::string_view w) {
  if (w.size() < 2 || w[0] < 'A' || w[0] > 'Z') return false;
  return std::all_of(w.begin(), w.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Marks that make a numeral part of a name when they touch it: a path or
// a DOI ("10.1145/3290605"), an address ("user@12345"), a placeholder or
// an attribute value ("{12345}", "width=\"12345\""), a citation ("[12345]"),
// a time or a line reference ("file.c:12345").
bool namesBefore(char c) {
  return c == '/' || c == '@' || c == '{' || c == '#' || c == '"' || c == '\'' || c == '=' || c == '[' ||
         c == ':' || c == '_' || c == '\\' || c == '<' || c == '+';
}
bool namesAfter(char c) {
  return c == '/' || c == '@' || c == '}' || c == '"' || c == '\'' || c == ']' || c == ':' || c == '_' ||
         c == '\\' || c == '>' || c == '=';
}

// The byte ranges of `text` that lie inside braces, from each "{" to the
// next "}" (or the end): placeholders and templates, whose numbers are names.
std::vector<base::ByteSpan> braced(std::string_view text) {
  std::vector<base::ByteSpan> out;
  for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    size_t close = text.find('}', open);
    if (close == std::string_view::npos) close = text.size();
    out.push_back({open, close});
    open = close;
    if (open >= text.size()) break;
  }
  return out;
}

// Whether byte `at` lies inside one of `spans` (in order, not overlapping).
// The numerals of a paragraph are asked about left to right, so `next`
// only moves forward: one pass over the braces for the whole paragraph.
bool insideBraces(const std::vector<base::ByteSpan>& spans, size_t& next, size_t at) {
  while (next < spans.size() && spans[next].end < at) ++next;
  return next < spans.size() && spans[next].start < at;
}

// A file mode as version control and "chmod" write it: 100644, 100755,
// 120000, 160000 (octal digits behind a type of 100, 120 or 160).
bool fileMode(std::string_view d) {
  if (d.size() != 6 || !(d.starts_with("100") || d.starts_with("120") || d.starts_with("160"))) return false;
  return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '7'; });
}

// An ISBN written without hyphens: thirteen digits behind 978 or 979, or
// ten digits in a paragraph that says "ISBN".
bool isbnShaped(bool saysISBN, std::string_view d) {
  if (d.size() == 13 && (d.starts_with("978") || d.starts_with("979"))) return true;
  return d.size() == 10 && saysISBN;
}

// Words after a numeral that name nothing it could count: a numeral
// followed by them ("12345 and 67890", "was 1234567 in 2010") may be a
// name as well as a quantity.
const std::unordered_set<std::string_view>& functionWordsAfter() {
  static const std::unordered_set<std::string_view> s = {
      "and", "or", "but", "nor", "in", "of", "to", "is", "was", "are", "were", "be", "been", "for", "at",
      "on", "by", "with", "from", "as", "the", "a", "an", "that", "which", "who", "has", "have", "had",
      "will", "would", "can", "could", "should", "may", "might", "must", "does", "did", "do", "if", "so",
      "then", "than", "when", "where", "while", "into", "onto", "via", "per", "vs", "or", "not", "also",
  };
  return s;
}

// The lower-case ASCII word that starts at byte `at`, or empty.
std::string_view wordAt(std::string_view text, size_t at) {
  size_t e = at;
  while (e < text.size() && text[e] >= 'a' && text[e] <= 'z') ++e;
  return text.substr(at, e - at);
}

// Words before a numeral that say it counts something, an amount of money
// among them ("cost 1234567.89").
const std::unordered_set<std::string_view>& quantityLeads() {
  static const std::unordered_set<std::string_view> s = {
      "about", "approximately", "around", "nearly", "almost", "roughly", "over", "than", "exactly", "some",
      "cost", "costs", "paid", "spent", "earned", "worth",
  };
  return s;
}

// Whether a numeral whose digits end at byte `at` stands in a run of
// labels: what comes before it, back through other numerals and the words
// and marks that join a list or a range ("and", "to", ",", "–"), is a
// label noun or a section sign ("Sections 65001.3 and 65001.35", "§
// 65001", "Rules 10100 to 10450").
bool labelled(std::string_view text, size_t at) {
  size_t i = at;
  for (int step = 0; step < 12; ++step) {
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == ',')) --i;
    if (i == 0) return false;
    if (text.substr(0, i).ends_with("§")) return true;
    if (text.substr(0, i).ends_with("–")) {
      i -= 3;
      continue;
    }
    size_t s = i;
    while (s > 0 && (asciiAlnum(text[s - 1]) || text[s - 1] == '.' || text[s - 1] == '-')) --s;
    std::string_view word = text.substr(s, i - s);
    while (!word.empty() && word.back() == '.') word.remove_suffix(1);
    if (word.empty()) return false;
    const std::string lower = ToLower(word);
    if (numberNouns().count(lower)) return true;
    // Another numeral of the run ("65001.3", "10100", "12000-12400"), or
    // a word that joins them: go on to what comes before it.
    const bool numeral = (word[0] >= '0' && word[0] <= '9');
    if (!numeral && !labelCarriers().count(lower)) return false;
    i = s;
  }
  return false;
}

// Whether the decimals after a numeral run into something else ("201210.
// 1016/j.abc": a year meeting a DOI; "10.2.3"): a name, not an amount.
bool decimalsRunOn(std::string_view text, size_t end) {
  if (end + 1 >= text.size() || text[end] != '.' || text[end + 1] < '0' || text[end + 1] > '9') return false;
  size_t j = end + 1;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
  if (j >= text.size()) return false;
  const char c = text[j];
  if (asciiAlnum(c) || namesAfter(c) || c == '-') return true;
  return c == '.' && j + 1 < text.size() && asciiAlnum(text[j + 1]);
}

// Singular nouns after a numeral that say it names a thing rather than
// counts ("the 68000 series", "an 80486 processor"): a model or part
// number.
const std::unordered_set<std::string_view>& thingNouns() {
  static const std::unordered_set<std::string_view> s = {
      "series", "model", "processor", "microprocessor", "chip", "chipset", "family", "board", "card",
      "controller", "edition", "release", "router", "engine", "kit", "module", "class", "type", "variant",
      "platform", "machine", "computer", "console", "camera", "printer", "phone", "drive", "cpu", "mainframe",
      "terminal", "workstation", "line", "range", "architecture", "core",
  };
  return s;
}

// The plurals of those nouns: after a model number ("Motorola 68000
// chips") as often as after a count ("sold 25000 chips"), so no proof of
// either.
bool thingPlural(std::string_view w) {
  if (w.size() < 4 || w.back() != 's') return false;
  return thingNouns().count(w.substr(0, w.size() - 1)) || (w.ends_with("es") && thingNouns().count(w.substr(0, w.size() - 2)));
}

// Plurals without an "s" and units: a numeral before them counts.
const std::unordered_set<std::string_view>& countedWords() {
  static const std::unordered_set<std::string_view> s = {
      "people", "men",  "women", "children", "data", "feet", "teeth", "mice", "geese", "staff", "sheep",
      "fish",   "km",   "kg",    "mg",       "mm",   "cm",   "kb",    "mb",   "gb",    "tb",    "ms",
      "hz",     "khz",  "mhz",   "ghz",      "mph",  "kbps", "mbps",  "gbps", "bps",   "kw",    "mw",
  };
  return s;
}

// Whether a lower-case word after a numeral names what it counts: a
// plural ("readers", "bytes") or a word of `countedWords`. A singular
// ("12345 user accounts", "the 68000 series") may as well be a model or
// part number's noun.
bool countNoun(std::string_view w) {
  if (countedWords().count(w)) return true;
  if (thingPlural(w)) return false;
  if (w.size() < 3 || w.back() != 's') return false;
  return !w.ends_with("ss") && !w.ends_with("us") && !w.ends_with("is") && !w.ends_with("series") &&
         !w.ends_with("species");
}

// Whether `before`, the word just before a numeral (starting at byte
// `start`), is a capitalized name rather than a word capitalized to open
// the sentence: "the Zilog 80000", "Cray 12345".
bool afterName(std::string_view text, std::string_view before, size_t start) {
  if (before.size() < 2 || before[0] < 'A' || before[0] > 'Z') return false;
  size_t i = start;
  while (i > 0 && text[i - 1] == ' ') --i;
  if (i == 0) return false;
  const char c = text[i - 1];
  if (c == '.' || c == '!' || c == '?' || c == ':' || c == '(' || c == '"') return false;
  if (text.substr(0, i).ends_with("\u201C") || text.substr(0, i).ends_with("\u2014")) return false;
  const std::string lower = ToLower(before);
  return !functionWordsAfter().count(lower) && !quantityLeads().count(lower) && !yearLeads().count(lower);
}

// Whether the word before a numeral is a capitalized name: one inside a
// sentence (afterName), or one opening it that is no English word
// ("Zilog 80000 ...", not "About 12345 ...").
bool nameBefore(std::string_view text, std::string_view before, size_t start) {
  if (afterName(text, before, start)) return true;
  if (before.size() < 2 || before[0] < 'A' || before[0] > 'Z') return false;
  if (!std::all_of(before.begin() + 1, before.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return false;
  return !spelling::WordList::Builtin().Has(ToLower(before));
}

// The quantity evidence a comma needs: a currency sign before the numeral,
// a word of counting or of an amount before it ("about 12345", "cost
// 1234567.89"), or a lower-case word after it naming what is counted
// ("12345 readers": no function word, no past tense as in "12345 exited").
// A numeral without any of them (before a capital, at the end of a
// sentence) may still be a name, so its grouping is only suggested; so is
// one with decimals alone, since a decimal point after five digits or more
// is as often a section or a version as an amount ("Section 65001.3").
bool countsSomething(std::string_view text, base::ByteSpan m, std::string_view before) {
  if (m.start > 0) {
    std::string_view head = text.substr(0, m.start);
    for (std::string_view sign : {"$", "\u20AC", "\u00A3", "\u00A5"}) {
      if (head.ends_with(sign)) return true;
    }
  }
  if (m.end + 1 < text.size() && text[m.end] == ' ') {
    const std::string_view next = wordAt(text, m.end + 1);
    if (!next.empty() && !functionWordsAfter().count(next) && countNoun(next)) return true;
  }
  return before.size() <= 13 && quantityLeads().count(ToLower(before)) > 0;
}

// The runs of `n` or more ASCII digits in `text`, left to right: the
// matches of "\d{n,}" ("\d" being ASCII), found without the engine.
std::vector<base::ByteSpan> digitRuns(std::string_view text, size_t n) {
  std::vector<base::ByteSpan> out;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < text.size();) {
    if (!digit(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && digit(text[j])) ++j;
    if (j - i >= n) out.push_back({i, j});
    i = j;
  }
  return out;
}

Meta numberMeta(std::string id, bool autofix) {
  Meta m;
  m.ID = std::move(id);
  m.Type = "paragraph";
  m.Severity = std::string(kWarning);
  m.Scope = std::string(kScopeZoror);
  m.Autofix = autofix;
  return m;
}

// --- thousands comma ---------------------------------------------------------

class thousandsCommaRule : public Rule {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty() || !p.Editable || p.Tag == "CODE" || p.InTable()) continue;
      std::string_view text = p.Text;
      std::vector<base::ByteSpan> ms = digitRuns(text, 5);
      if (ms.empty()) continue;
      runeCounter rc(text);
      const std::vector<base::ByteSpan> braces = braced(text);
      size_t nextBrace = 0;
      std::optional<bool> saysISBN;
      for (const base::ByteSpan& m : ms) {
        auto blocksBefore = [](char c) { return asciiAlnum(c) || c == ',' || c == '-' || c == '.'; };
        auto blocksAfter = [](char c) { return asciiAlnum(c) || c == ',' || c == '-' || c == '%'; };
        if (m.start > 0 && (blocksBefore(text[m.start - 1]) || namesBefore(text[m.start - 1]))) continue;
        if (m.end < text.size() && (blocksAfter(text[m.end]) || namesAfter(text[m.end]))) continue;
        // A dash of a range or a page span ("12345\u201312350").
        if (text.substr(m.end).starts_with("\u2013") || text.substr(0, m.start).ends_with("\u2013")) continue;
        std::string_view digits = text.substr(m.start, m.size());
        // A leading zero marks a code (a ZIP, an account), never a count.
        if (digits[0] == '0') continue;
        if (sizeConstants().count(std::string(digits))) continue;
        if (digits.size() == 10 && !saysISBN) saysISBN = ToLower(text).find("isbn") != std::string::npos;
        if (fileMode(digits) || isbnShaped(saysISBN.value_or(false), digits) || insideBraces(braces, nextBrace, m.start)) {
          continue;
        }
        std::string_view before = wordBefore(text, m.start);
        if (numberNouns().count(ToLower(before))) continue;
        // A numeral of a run of section or rule numbers, or one whose
        // decimals run into another name, is a label too.
        if (labelled(text, m.start) || decimalsRunOn(text, m.end)) continue;
        if (capitalsCode(before)) continue;
        // A numeral after a name, or before a word naming a thing, is a
        // model or part number ("the Zilog 80000", "the 68000 series").
        {
          size_t beforeStart = 0;
          wordBefore(text, m.start, &beforeStart);
          if (nameBefore(text, before, beforeStart)) continue;
          if (m.end + 1 < text.size() && text[m.end] == ' ' && thingNouns().count(ToLower(wordAt(text, m.end + 1)))) {
            continue;
          }
        }
        // "No. 12345", "pp. 12345": a label abbreviated with its period.
        if (size_t dot = m.start; before.empty() && dot >= 2 && text[dot - 1] == ' ' && text[dot - 2] == '.') {
          if (numberNouns().count(ToLower(wordBefore(text, dot - 2)))) continue;
        }
        // A group of digits after another, with only a blank between, is a
        // grouped code such as a phone number ("07700 900123"), not a count.
        if (!before.empty() && std::all_of(before.begin(), before.end(), [](char c) { return c >= '0' && c <= '9'; }))
          continue;
        chapter::Span s{rc.at(m.start), rc.at(m.end)};
        if (p.IsProtected(s)) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = s;
        rules::Fix f{std::string(digits), groupThousands(digits)};
        // Beyond twelve digits a bare numeral is an identifier far more
        // often than a count.
        if (digits.size() <= 12 && countsSomething(text, m, before)) {
          d.Fix = std::move(f);
        } else {
          d.Suggest = std::move(f);
        }
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::string ID() const override { return "cmos.mech.thousands-comma"; }

  rules::Meta Meta() const override {
    rules::Meta m = numberMeta(ID(), true);
    m.Message = "A numeral of five or more digits takes comma separators: 1,500,000.";
    m.StyleRef = "CMOS 17 \u00A79.54";
    m.Docs =
        "US style groups digits in threes with commas. Four-digit numerals are left alone, because in "
        "technical prose they are usually ports, years, powers of two and line numbers.\n\n"
        "A numeral after a word that names an identifier-like quantity is a label and stays (the guard "
        "reads through a colon, hash or equals sign, as in \"error code: 500000\"), and so are the "
        "numerals of a run of section, rule or code numbers (\"Sections 65001.3 and 65001.35\", \"Rules "
        "10100 to 10450\", \"\u00A7 65001\"), one whose decimals run into another name (a year meeting "
        "a DOI, \"201210.1016/j.abc\"), and one after a "
        "word of capitals (\"WA 98052\", \"ISO/IEC 10646\"), with a leading zero, touching a slash, an "
        "\"@\", a quotation mark or a bracket, or inside braces. File modes (100644), ISBNs and the "
        "powers of two up to 2^64 and the integer limits are names and size constants. Code-formatted "
        "text is protected, table cells are exempt because a data dump's numbers are data, and digits "
        "right of a decimal point are never grouped. The edit gates treat thousands separators as "
        "formatting, so the fix keeps the numbers.\n\n"
        "A numeral after a capitalized name (\"the Zilog 80000\", a name that is no English word opening "
        "the sentence) or before a singular noun that names a thing (\"the 68000 series\", \"an 80486 "
        "processor\") is a model or part number and stays; before the plural of such a noun (\"68000 "
        "chips\") it may be either, and is only suggested.\n\n"
        "The grouping is applied mechanically only where the text shows that the numeral counts "
        "something: a currency sign before it, a word such as \"about\", \"than\" or \"cost\" before "
        "it, or a plural or a unit after it naming what is counted. Decimals alone prove no amount, since "
        "five digits or more before a decimal point are as often a section or a version. Elsewhere, and "
        "beyond twelve digits, it is suggested.";
    return m;
  }
};

// --- prefix hyphens --------------------------------------------------------------

// The evidence, for the open form: one of the prefixes standing alone, in
// lower case, before a capitalized word or a year, where the prefix cannot
// be a word of its own ("non Windows"); a year needs a sentence opening, a
// determiner or a preposition before the prefix ("the pre 2020 releases",
// not "a blog post 2023"). For the closed form: the hyphenated word is one
// of a short curated list whose closed spelling is the only standard one.
class prefixHyphenRule : public Rule {
 public:
  // The open form needs a prefix and a blank ("non "), which the run's
  // shared pass of the hints answers for a long chapter; every closed form
  // holds a hyphen.
  prefixHyphenRule() : openHint_(literalHint::ofPattern(openPrefixPattern().pattern(), false)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty() || !p.Editable || p.Tag == "CODE") continue;
      std::string_view text = p.Text;
      std::vector<std::vector<base::ByteSpan>> open;
      if (openHint_.mayMatch(text)) open = openPrefixPattern().FindAllSubmatch(text);
      std::vector<base::ByteSpan> closed;
      if (text.find('-') != std::string_view::npos) closed = closedFormPattern().FindAll(text);
      if (open.empty() && closed.empty()) continue;
      runeCounter rc(text);
      std::optional<offsetSet> starts;
      for (const std::vector<base::ByteSpan>& g : open) {
        const bool first = g[1].matched();
        std::string_view prefix = first ? text.substr(g[1].start, g[1].size()) : text.substr(g[3].start, g[3].size());
        std::string_view word = first ? text.substr(g[2].start, g[2].size()) : text.substr(g[4].start, g[4].size());
        if (functionWordPattern().Match(word)) continue;
        if (!first) {
          // "blog post 2023" is a noun and a year: the modifier reading
          // needs a sentence opening or a determiner or preposition before.
          if (!starts) starts = sentenceStarts(text);
          std::string_view lead = wordBefore(text, g[0].start);
          const bool opening = starts->count(static_cast<int64_t>(g[0].start)) > 0;
          if (!opening && !yearLeads().count(ToLower(lead))) continue;
          if (!opening && lead.empty()) continue;
        }
        chapter::Span s{rc.at(g[0].start), rc.at(g[0].end)};
        if (p.IsProtected(s)) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = s;
        d.Fix = rules::Fix{std::string(text.substr(g[0].start, g[0].size())),
                           std::string(prefix) + "-" + std::string(word)};
        out.push_back(std::move(d));
      }
      for (const base::ByteSpan& m : closed) {
        std::string_view found = text.substr(m.start, m.size());
        auto it = closedPrefixForms().find(ToLower(found));
        if (it == closedPrefixForms().end()) continue;
        std::string replace = it->second;
        if (found[0] >= 'A' && found[0] <= 'Z') replace[0] = static_cast<char>(replace[0] - 'a' + 'A');
        chapter::Span s{rc.at(m.start), rc.at(m.end)};
        if (p.IsProtected(s)) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = s;
        d.Fix = rules::Fix{std::string(found), replace};
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::string ID() const override { return "cmos.mech.prefix-hyphens"; }

  rules::Meta Meta() const override {
    rules::Meta m = numberMeta(ID(), true);
    m.Message =
        "A prefix takes a hyphen before a capitalized word or a numeral \u2014 non-Windows, pre-2020 \u2014 "
        "and closes up otherwise: nonviolent, subdirectory.";
    m.StyleRef = "CMOS 17 \u00A77.89 sec. 4";
    m.Docs =
        "Prefix compounds are normally closed. Of the exceptions that the Chicago Manual of Style names, "
        "two can be found without judgement: a hyphen before a capitalized word or a numeral, and a "
        "doubled prefix hyphenated once. The rule repairs the open two-word form of the first (\"non "
        "Windows\", and \"pre 2020\" after a determiner, a preposition or at a sentence opening), and "
        "closes up a short curated list of hyphenated forms.\n\n"
        "Everything else is left to tovrel.consist.compound-usage, because technical convention keeps many "
        "prefix hyphens.";
    return m;
  }

 private:
  literalHint openHint_;
};

// --- point-of-view mix --------------------------------------------------------------

// "I.e." opening a sentence is the abbreviation, not the pronoun.
bool isIdEst(std::string_view text, base::ByteSpan m) {
  if (m.size() != 1 || text[m.start] != 'I') return false;
  std::string_view rest = text.substr(m.end);
  return rest.size() >= 3 && rest[0] == '.' && (rest[1] == 'e' || rest[1] == 'E') && rest[2] == '.';
}

class povMixRule : public Rule {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty() || !p.Editable || p.Tag != "P") continue;
      std::string_view text = p.Text;
      std::optional<runeCounter> rc;
      auto firstOf = [&](const base::Regex& re) -> std::optional<chapter::Span> {
        for (size_t pos = 0; pos <= text.size();) {
          std::optional<base::ByteSpan> m = re.Find(text, pos);
          if (!m) return std::nullopt;
          pos = m->end > m->start ? m->end : m->end + 1;
          if (m->end < text.size() && text[m->end] == '/') continue;  // "I/O"
          if (isIdEst(text, *m)) continue;                             // "I.e., we ..."
          if (!rc) rc.emplace(text);
          chapter::Span s{rc->at(m->start), rc->at(m->end)};
          if (p.IsProtected(s)) continue;
          return s;
        }
        return std::nullopt;
      };
      std::optional<chapter::Span> one = firstOf(singularPersonPattern());
      if (!one) continue;
      std::optional<chapter::Span> many = firstOf(pluralPersonPattern());
      if (!many) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      d.Span = one->Start > many->Start ? *one : *many;
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "tovrel.voice.pov-mix"; }

  rules::Meta Meta() const override {
    rules::Meta m = numberMeta(ID(), false);
    m.Message =
        "This paragraph mixes \"I\" with \"we\". One point of view per passage: pick the person the passage "
        "needs, or name the anecdote that earns the mix.";
    m.StyleRef = "Editorial point-of-view policy R6";
    m.Docs =
        "A passage holds one point of view. The rule flags each body paragraph carrying both a first-person "
        "singular (I, me, my, myself) and a plural (we, us, our, ourselves), anchored on the first pronoun "
        "that breaks with the paragraph's opening person; such a mix is usually left over from a "
        "conversion of point of view made sentence by sentence. The \"I\" of \"I/O\" and of \"I.e.\" is "
        "no pronoun.\n\n"
        "No fix is attached, because the passage decides which person it holds and an anecdote may mix "
        "legitimately.";
    return m;
  }
};

template <typename R>
std::unique_ptr<Rule> make(const optionsView&) {
  return std::make_unique<R>();
}

}  // namespace

void register_coded_numbers(codedRegistry& r) {
  r.add({9, "cmos.mech.thousands-comma", &make<thousandsCommaRule>});
  r.add({10, "cmos.mech.prefix-hyphens", &make<prefixHyphenRule>});
  r.add({11, "tovrel.voice.pov-mix", &make<povMixRule>});
}

}  // namespace rules

#include "chapter/extract.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/styleplan.h"
#include "docx/classify.h"
#include "docx/listlevels.h"
#include "docx/paragraph.h"
#include "docx/styles.h"
#include "wordstyle/wordstyle.h"

namespace chapter {
namespace {

// ---------------------------------------------------------------------------
// Guard patterns: tokens that read as code (or as names no edit may touch).

// What a guard row cannot match without; a paragraph that lacks any of a
// row's needs skips that row's search, which spares most paragraphs most
// searches. Each need is implied by every match of its row, so skipping
// never changes a result.
enum Need : uint16_t {
  kTwoBackticks = 1 << 0,  // two backticks
  kScheme = 1 << 1,        // "://"
  kDollarName = 1 << 2,    // "$" before a letter or "_"
  kCallParen = 1 << 3,     // "(" right after a word character or "$"
  kDotJoin = 1 << 4,       // "." between word characters or "$"
  kSnake = 1 << 5,         // "_" after a letter or digit and before a word character
  kFlag = 1 << 6,          // "-" or "--" before a letter, not after a word character or "-"
  kRootSlash = 1 << 7,     // "/" at the start or after white space, before two path characters
  kKeyColon = 1 << 8,      // ":" after a word character, "." or "-" and before a letter
  kBackslashName = 1 << 9, // "\\" before a letter
  kInnerUpper = 1 << 10,   // an ASCII lower-case letter or digit right before an upper-case letter
  kAtName = 1 << 11,       // "@" before a word character
  kWordSlash = 1 << 12,    // "/" after a word character, "." or "-"
  kWordHyphen = 1 << 13,   // "-" between two ASCII lower-case letters or digits
  kLeadDot = 1 << 14,      // "." not after a word character or ".", before a lower-case letter
  kNameDot = 1 << 15,      // "." after a word character or "-" and before a word character
};

// A test of one whole ASCII word (a maximal run of [A-Za-z0-9_]).
using WordTest = bool (*)(std::string_view word);

// A row either searches the text with `re` or, when `word` is set, tests
// every word: a pattern bounded by "\b" at both ends that matches word
// characters only can match nothing but a whole word, since "\b" never
// falls inside a run of them. The word test accepts exactly the words
// that pattern matches, and is far cheaper than a search per paragraph.
struct Guard {
  base::Regex re;
  WordTest word;       // set instead of `re` for whole-word rows
  int group;           // the group of `re` whose range is marked; 0 = the whole match
  bool protectedOnly;  // kept out of code-shaped marking
  uint16_t needs;      // Need bits, all of which a match implies
  WordTest drop = nullptr;     // a marked text this is true of is no token at all
  WordTest notCode = nullptr;  // a marked text this is true of is protected only (a name)
  WordTest mayMatch = nullptr; // false of a whole text the row cannot match, which spares the search
};

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// \b[a-z][a-z0-9]*[A-Z]\w*\b
bool camelCase(std::string_view w) {
  if (w.empty() || !isLower(w[0])) return false;
  size_t k = 1;
  while (k < w.size() && (isLower(w[k]) || isDigit(w[k]))) ++k;
  return k < w.size() && isUpper(w[k]);
}

// \b[A-Za-z0-9]+_[A-Za-z0-9_]+\b
bool snakeCase(std::string_view w) {
  const size_t k = w.find('_');
  return k != std::string_view::npos && k >= 1 && k + 1 < w.size();
}

// \b[A-Z][a-z]+[A-Z]\w*\b
bool innerCapital(std::string_view w) {
  if (w.empty() || !isUpper(w[0])) return false;
  size_t k = 1;
  while (k < w.size() && isLower(w[k])) ++k;
  return k >= 2 && k < w.size() && isUpper(w[k]);
}

// "Node.js", "Amazon.com": a capitalised name with one suffix is a
// product's or a firm's name, protected but not code.
bool productName(std::string_view t) {
  const size_t dot = t.find('.');
  if (dot == std::string_view::npos || dot < 2 || t.find('.', dot + 1) != std::string_view::npos) return false;
  if (!isUpper(t[0])) return false;
  for (size_t k = 1; k < dot; ++k) {
    if (!isLower(t[k]) && !isDigit(t[k])) return false;
  }
  return t.find('/') == std::string_view::npos;
}

// Parts of the hyphenated English modifiers that stand where a package
// name would ("a well-known library", "the built-in module"): a pair
// holding one of them is read as English, not as a name.
constexpr std::array<std::string_view, 69> kModifierParts = {
    "well",     "high",     "low",       "open",     "closed",  "built",   "cross",    "third",
    "full",     "general",  "multi",     "non",      "self",    "light",   "long",     "short",
    "real",     "single",   "double",    "first",    "second",  "last",    "next",     "small",
    "large",    "new",      "old",       "top",      "client",  "server",  "user",     "command",
    "known",    "source",   "in",        "platform", "party",   "purpose", "level",    "featured",
    "safe",     "based",    "driven",    "ready",    "aware",   "free",    "friendly", "specific",
    "like",     "time",     "side",      "end",      "scale",   "quality", "weight",   "made",
    "defined",  "written",  "maintained", "tested",  "supported", "native", "oriented", "powered",
    "style",    "existing", "compatible", "wide",    "related",
};

bool isModifierPart(std::string_view w) {
  return std::find(kModifierParts.begin(), kModifierParts.end(), w) != kModifierParts.end();
}

// True when the first or the last part of a hyphenated pair is one of the
// modifier parts above.
bool englishCompound(std::string_view t) {
  const size_t a = t.find('-'), b = t.rfind('-');
  if (a == std::string_view::npos) return false;
  return isModifierPart(t.substr(0, a)) || isModifierPart(t.substr(b + 1));
}

// "a.k.a", "e.g.x": letters one by one between dots are an abbreviation.
bool lettersApart(std::string_view t) {
  for (size_t k = 0; k < t.size(); k += 2) {
    if (k + 1 < t.size() && t[k + 1] != '.') return false;
  }
  return true;
}

// "12/25/2024": a path of digits alone is a date or a fraction.
bool noLetter(std::string_view t) {
  return std::none_of(t.begin(), t.end(), [](char c) { return isLower(c) || isUpper(c); });
}

// The words a package row reads around the name. Hyphens are common in
// prose, so these spare most paragraphs the rows' searches.
bool hasInstallWord(std::string_view t) {
  return t.find("install") != std::string_view::npos || t.find("import") != std::string_view::npos;
}

bool hasPackageNoun(std::string_view t) {
  for (std::string_view noun : {"package", "librar", "module", "crate", "gem", "plugin", "extension"}) {
    if (t.find(noun) != std::string_view::npos) return true;
  }
  return false;
}

// File name suffixes, lower case; "a" and "o" are left out, since
// "item 3.a" is a reference before it is an object file.
#define EXTRACT_FILE_SUFFIXES                                                                                  \
  "(?:js|mjs|cjs|ts|tsx|jsx|py|pyc|ipynb|rb|go|rs|java|kt|scala|swift|c|h|cc|cpp|cxx|hpp|hh|cs|php|pl|pm|lua|" \
  "sh|bash|zsh|ps1|bat|md|rst|txt|tex|bib|json|jsonl|yml|yaml|toml|xml|html|htm|css|scss|sass|csv|tsv|sql|"   \
  "db|sqlite|ini|cfg|conf|env|lock|log|pdf|png|jpg|jpeg|gif|svg|webp|ico|bmp|tif|tiff|mp3|mp4|wav|zip|gz|"    \
  "tgz|tar|bz2|xz|jar|war|whl|deb|rpm|dmg|exe|dll|so|dylib|lib|bin|iso|img|docx|xlsx|pptx|odt|epub|mk|"       \
  "cmake|gradle|proto|wasm|vue|dart|ex|exs|erl|hs|clj|el|vim|nix|tf|pem|crt)"

// Whole-text tests that spare the markup and interface rows their
// searches: each is true of every text its row can match in.
bool hasAngle(std::string_view t) { return t.find('<') != std::string_view::npos; }
bool hasEntity(std::string_view t) {
  return t.find('&') != std::string_view::npos && t.find(';') != std::string_view::npos;
}
bool hasMenuMark(std::string_view t) {
  return t.find('>') != std::string_view::npos || t.find("\u2192") != std::string_view::npos ||
         t.find("\u25B8") != std::string_view::npos;
}
bool hasBracket(std::string_view t) { return t.find('[') != std::string_view::npos; }
bool hasChord(std::string_view t) {
  if (t.find('+') == std::string_view::npos && t.find('-') == std::string_view::npos) return false;
  for (std::string_view k : {"Ctrl", "Ctl", "Control", "Alt", "Shift", "Cmd", "Command", "Option", "Opt", "Win",
                             "Super", "Meta", "Fn", "\u2318", "\u2325", "\u21E7", "\u2303"}) {
    if (t.find(k) != std::string_view::npos) return true;
  }
  return false;
}

// The modifier keys a key chord starts with, as an RE2 alternation.
#define EXTRACT_MODIFIERS \
  "(?:Ctrl|Ctl|Control|Alt|AltGr|Shift|Cmd|Command|Option|Opt|Win|Windows|Super|Meta|Fn|\u2318|\u2325|\u21E7|\u2303)"

// Top-level domains a bare address ends in, lower case.
#define EXTRACT_DOMAINS \
  "(?:com|org|net|io|dev|edu|gov|info|app|ai|uk|de|fr|nl|eu|ca|au|jp|ch|se|tv|xyz|cloud|tech|site|blog)"

// In order; the order only matters for readability, since every row's
// ranges are merged. "\w" and "\b" are ASCII. Each pattern compiles on its
// first search, so a command that extracts nothing, or a chapter that never
// meets a row's needs, does not pay for it.
const std::array<Guard, 26> kGuards = {{
    // backticks: inline code
    {base::Regex::Deferred("`[^`]+`"), nullptr, 0, false, kTwoBackticks},
    // url, of any scheme ("git://host/repo.git")
    {base::Regex::Deferred(R"(\b[A-Za-z][A-Za-z0-9+.-]*://\S+)"), nullptr, 0, false, kScheme},
    // dollar-identifier
    {base::Regex::Deferred(R"(\$[A-Za-z_][\w.]*)"), nullptr, 0, false, kDollarName},
    // dotted-call: the match ends with the opening parenthesis, or takes
    // in a manual page's section whole ("dirvish.conf(5)")
    {base::Regex::Deferred(R"(\b[\w$]+(?:\.[\w$]+)+\((?:[1-9][a-z]*\))?)"), nullptr, 0, false, kDotJoin | kCallParen},
    // camel-case
    {{}, camelCase, 0, false, kInnerUpper},
    // snake-case
    {{}, snakeCase, 0, false, kSnake},
    // cli-flag: the flag without the character before it. A flag stands
    // apart, after white space, an opening mark, code or "="; hyphens joined to
    // the punctuation before them are a dash typed as hyphens ("the
    // deck;--well-worn boards"), as old prose sets it.
    {base::Regex::Deferred(R"((^|[\s(\[{"'`=|\x{201C}\x{2018}])(--?[A-Za-z][\w-]*))"), nullptr, 2, false, kFlag},
    // path: the path without the white space before it
    {base::Regex::Deferred(R"((^|\s)(/[\w./-]{2,}))"), nullptr, 2, false, kRootSlash},
    // qualified-key
    {base::Regex::Deferred(R"(\b[A-Za-z][\w.-]*:[A-Za-z][\w./-]*)"), nullptr, 0, false, kKeyColon},
    // backslash-path
    {base::Regex::Deferred(R"(\\[A-Za-z][\w\\]*)"), nullptr, 0, false, kBackslashName},
    // inner-capital: protected only
    {{}, innerCapital, 0, true, kInnerUpper},
    // a link without its scheme ("www.example.org"), as the gates' link
    // entity reads one: protected only, since it is an address, not code
    {base::Regex::Deferred(R"(\bwww\.[\w.-]+)"), nullptr, 0, true, kDotJoin},
    // e-mail address
    {base::Regex::Deferred(R"(\b[\w.+-]+@\w[\w-]*(?:\.[\w-]+)*\.[A-Za-z]{2,}\b)"), nullptr, 0, false,
     kAtName | kNameDot},
    // handle, decorator or package scope: "@types/node", "@Override"
    {base::Regex::Deferred(R"((^|[^\w.@+-])(@\w[\w-]*(?:/[\w.-]+)*))"), nullptr, 2, false, kAtName},
    // bare domain, with the path after it: "github.com/user/repo"
    {base::Regex::Deferred(R"(\b(?:[A-Za-z0-9][\w-]*\.)+)" EXTRACT_DOMAINS
                           R"(\b(?:/[\w~%+#=?&-]+(?:\.[\w~%+#=?&-]+)*)*/?)"),
     nullptr, 0, false, kNameDot, nullptr, productName},
    // file name: "gauss-fit.js", "archive.tar.gz"; a stem of digits alone
    // is a reference ("Figure 1.c"), and letters one by one an
    // abbreviation ("a.c. power")
    {base::Regex::Deferred(R"(\b[\w-]*[A-Za-z_][\w-]*(?:\.[\w-]+)*\.)" EXTRACT_FILE_SUFFIXES R"(\b)"), nullptr, 0,
     false, kNameDot, lettersApart, productName},
    // dot file or bare suffix: ".gitignore", ".txt"
    {base::Regex::Deferred(R"((^|[^\w.])(\.[a-z][\w-]*(?:\.[\w-]+)*))"), nullptr, 2, false, kLeadDot},
    // relative path of two slashes or more ("src/main/java", "refs/heads/"),
    // or a folder ("docs/"); one slash between words is English ("and/or"),
    // and digits alone a date ("12/25/2024")
    {base::Regex::Deferred(R"((\b\w[\w.-]*/(?:[\w.-]+/[\w./-]*)?)(?:$|[^\w./-]))"), nullptr, 1, false,
     kWordSlash, noLetter},
    // dotted chain of three names or more: "branch.main.remote", "1.month.ago"
    {base::Regex::Deferred(R"(\b\w+(?:\.[a-z_]\w*){2,}\b)"), nullptr, 0, false, kDotJoin, lettersApart},
    // package named where it is installed or imported: "pip install bayes-tools"
    {base::Regex::Deferred(
         R"(\b(?:install|installs|installed|installing|uninstall|reinstall|import|imports)\s+)"
         R"((?:--?[\w-]+\s+)*([a-z][a-z0-9]*(?:-[a-z0-9]+)+))"),
     nullptr, 1, false, kWordHyphen, englishCompound, nullptr, hasInstallWord},
    // package named by what it is: "the bayes-tools package"
    {base::Regex::Deferred(R"(\b([a-z][a-z0-9]*(?:-[a-z0-9]+)+)\s+(?:package|packages|library|libraries|)"
                           R"(module|modules|crate|crates|gem|gems|plugin|plugins|extension|extensions)\b)"),
     nullptr, 1, false, kWordHyphen, englishCompound, nullptr, hasPackageNoun},
    // markup tag, brackets and all: "<x:item>", "</p>", "<br/>",
    // "<a href=\"x\">", "<!DOCTYPE html>", "<?xml version=\"1.0\"?>", "<!-- note -->"
    {base::Regex::Deferred(R"(<(?:/?[A-Za-z_][\w:.-]*(?:\s[^<>]*)?/?|[!?][A-Za-z][^<>]*|!--[^<>]*--)>)"), nullptr,
     0, false, 0, nullptr, nullptr, hasAngle},
    // character entity: "&amp;", "&#160;", "&#x2014;"
    {base::Regex::Deferred(R"(&(?:[A-Za-z][A-Za-z0-9]+|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});)"), nullptr, 0, false, 0,
     nullptr, nullptr, hasEntity},
    // bracketed shortcode: "[code]", "[/code]", "[gallery ids=\"1,2\"]";
    // a one-letter alteration ("[t]he") is the editor's, not a code.
    // Protected only, since "[sic]" has the same shape
    {base::Regex::Deferred(R"(\[/?[A-Za-z][\w-]+(?:\s+[\w-]+=(?:"[^"\]]*"|'[^'\]]*'|[^\s\]]+))*\s*/?\])"),
     nullptr, 0, true, 0, nullptr, nullptr, hasBracket},
    // menu path, separators and all: "File > Save As", "Edit \u2192 Find";
    // a top menu is one word, so the verb before it stays out. A name,
    // not code: protected only
    {base::Regex::Deferred(
         R"(\b[A-Z][\w&-]*(?:\s?(?:>|\x{2192}|\x{25B8})\s?[A-Z][\w&-]*(?:['\x{2019}][a-z]+)?(?: [A-Z][\w&-]*(?:['\x{2019}][a-z]+)?)*\x{2026}?)+)"),
     nullptr, 0, true, 0, nullptr, nullptr, hasMenuMark},
    // key chord: "Ctrl+Shift+T", "Cmd + K", "Ctrl-C", "Alt+F4"; with a
    // hyphen only a single key, so "Windows-based" stays English.
    // Protected only
    {base::Regex::Deferred(R"((?:^|\W)()" EXTRACT_MODIFIERS R"((?:\s?\+\s?(?:)" EXTRACT_MODIFIERS
                           R"(|F[0-9]{1,2}\b|[A-Za-z0-9]+\b|[=`/\\\[\]-]))+|)" EXTRACT_MODIFIERS
                           R"(-(?:[A-Za-z0-9]|F[0-9]{1,2})\b))"),
     nullptr, 1, true, 0, nullptr, nullptr, hasChord},
}};

#undef EXTRACT_FILE_SUFFIXES
#undef EXTRACT_DOMAINS
#undef EXTRACT_MODIFIERS

// Product names written with an inner capital: protected, but not code.
constexpr std::array<std::string_view, 11> kBrands = {
    "macOS", "iOS", "iPadOS", "watchOS", "tvOS", "visionOS", "iPhone", "iPad", "iMac", "iCloud", "eBay",
};

bool isBrand(std::string_view s) { return std::find(kBrands.begin(), kBrands.end(), s) != kBrands.end(); }

// The needs `text` meets, whether it is all ASCII, and the words a word
// row could match (those holding "_" or an inner capital), found in one
// pass. Kept from paragraph to paragraph, so that the word list is
// allocated once per extraction.
struct Scan {
  uint16_t have = 0;
  bool ascii = true;
  std::vector<base::ByteSpan> words;
};

// Byte classes, so that the scan passes over plain letters and blanks with
// one table look-up.
enum Class : uint8_t { kWordByte = 1, kMarkByte = 2 };  // mark: a byte the scan looks at closely

constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[size_t(c)] = kWordByte;
  for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = kWordByte;
  for (int c = 'A'; c <= 'Z'; ++c) t[size_t(c)] = kWordByte | kMarkByte;
  t['_'] = kWordByte | kMarkByte;
  for (unsigned char c : std::string_view("`:$(.-/\\@")) t[c] = kMarkByte;
  for (int c = 0x80; c < 0x100; ++c) t[size_t(c)] = kMarkByte;
  return t;
}();

uint8_t classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }
bool isWord(char c) { return classOf(c) & kWordByte; }
bool isLetter(char c) { return isLower(c) || isUpper(c); }
bool isAlnum(char c) { return isLetter(c) || isDigit(c); }
bool isPathChar(char c) { return isWord(c) || c == '.' || c == '/' || c == '-'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

#if defined(__SSE2__)
// Lanes of `v` whose byte lies in [lo, hi], all ones: the range moved to
// the bottom of the signed byte range, so that one signed comparison
// tells it.
__m128i inRange(__m128i v, uint8_t lo, uint8_t hi) {
  const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + (hi - lo + 1))));
}

// A bit for each byte of the 16 at `p` that may be a mark, the first byte
// lowest. Bytes that are no mark may be set ("[", "]" and "^", which fall
// among the marks "@" to "`"): the scan passes over them as over any
// other byte, and two ranges cost fewer steps than a test per mark.
unsigned maybeMarks(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i m = _mm_or_si128(inRange(v, '@', '`'), inRange(v, '-', '/'));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(':')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('$')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('(')));
  // A byte beyond ASCII has its top bit set, which the mask reads as is.
  return unsigned(_mm_movemask_epi8(_mm_or_si128(m, v)));
}
#endif

// The place of the first byte at or after `i` in `text` that may be a
// mark, or the text's length; no mark is passed over. Sixteen bytes at a
// time where the processor allows: most bytes of prose are no mark, and
// this skip is most of the scan's work.
size_t nextMark(std::string_view text, size_t i) {
  const size_t n = text.size();
#if defined(__SSE2__)
  if (n >= 16) {
    for (; i + 16 <= n; i += 16) {
      if (const unsigned bits = maybeMarks(text.data() + i)) return i + size_t(__builtin_ctz(bits));
    }
    if (i == n) return n;
    // The last sixteen bytes, less those before `i`.
    const size_t from = n - 16;
    const unsigned bits = maybeMarks(text.data() + from) >> (i - from);
    return bits ? i + size_t(__builtin_ctz(bits)) : n;
  }
#endif
  while (i < n && !(classOf(text[i]) & kMarkByte)) ++i;
  return i;
}

// Fills `s` for `text`, dropping what it held.
void scan(std::string_view text, Scan& s) {
  s.have = 0;
  s.ascii = true;
  s.words.clear();
  const size_t n = text.size();
  // The byte at `i`, or NUL past either end: NUL is none of the classes.
  auto at = [&](size_t i) { return i < n ? text[i] : '\0'; };
  // Lists the word around byte `i` (a word byte), once however many marks
  // it holds: words are met left to right, so only the last listed one can
  // already hold `i`.
  auto markWord = [&](size_t i) {
    if (!s.words.empty() && s.words.back().end > i) return;
    size_t a = i, b = i + 1;
    while (a > 0 && isWord(text[a - 1])) --a;
    while (b < n && isWord(text[b])) ++b;
    s.words.push_back({a, b});
  };
  int backticks = 0;
  for (size_t i = 0; i < n; ++i) {
    // Only marks say anything; the bytes between them are passed over.
    i = nextMark(text, i);
    if (i == n) break;
    const char c = text[i];
    const char before = i > 0 ? text[i - 1] : '\0';
    switch (c) {
      case '`':
        if (++backticks >= 2) s.have |= kTwoBackticks;
        break;
      case ':':
        if (at(i + 1) == '/' && at(i + 2) == '/') s.have |= kScheme;
        if ((isWord(before) || before == '.' || before == '-') && isLetter(at(i + 1))) s.have |= kKeyColon;
        break;
      case '$':
        if (isLetter(at(i + 1)) || at(i + 1) == '_') s.have |= kDollarName;
        break;
      case '(':
        if (isWord(before) || before == '$') s.have |= kCallParen;
        break;
      case '.':
        if ((isWord(before) || before == '$') && (isWord(at(i + 1)) || at(i + 1) == '$')) s.have |= kDotJoin;
        if (!isWord(before) && before != '.' && isLower(at(i + 1))) s.have |= kLeadDot;
        if ((isWord(before) || before == '-') && isWord(at(i + 1))) s.have |= kNameDot;
        break;
      case '@':
        if (isWord(at(i + 1))) s.have |= kAtName;
        break;
      case '_':
        markWord(i);
        if (isAlnum(before) && isWord(at(i + 1))) s.have |= kSnake;
        break;
      case '-':
        if (!isWord(before) && before != '-' &&
            (isLetter(at(i + 1)) || (at(i + 1) == '-' && isLetter(at(i + 2))))) {
          s.have |= kFlag;
        }
        if ((isLower(before) || isDigit(before)) && (isLower(at(i + 1)) || isDigit(at(i + 1)))) s.have |= kWordHyphen;
        break;
      case '/':
        if ((i == 0 || isBlank(before)) && isPathChar(at(i + 1)) && isPathChar(at(i + 2))) s.have |= kRootSlash;
        if (isWord(before) || before == '.' || before == '-') s.have |= kWordSlash;
        break;
      case '\\':
        if (isLetter(at(i + 1))) s.have |= kBackslashName;
        break;
      default:
        if (isUpper(c)) {
          if (isLower(before) || isDigit(before)) {
            s.have |= kInnerUpper;
            markWord(i);
          }
        } else if (static_cast<unsigned char>(c) >= 0x80) {
          s.ascii = false;
        }
    }
  }
}

// Sorts `spans` by start then end and joins overlapping and touching
// spans; a zero-length span apart from the others stays. In place.
void mergeSpans(std::vector<Span>& spans) {
  if (spans.size() < 2) return;
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.Start != b.Start ? a.Start < b.Start : a.End < b.End; });
  size_t last = 0;
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].Start > spans[last].End) {
      spans[++last] = spans[i];
    } else if (spans[i].End > spans[last].End) {
      spans[last].End = spans[i].End;
    }
  }
  spans.resize(last + 1);
}

// Cuts `spans` to a text of `n` code points, in place: spans past its end
// are dropped and spans reaching past it end there. Only a paragraph whose
// text was emptied (a lone picture) has such spans, and Load refuses them.
void clip(std::vector<Span>& spans, int64_t n) {
  size_t kept = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    const Span s = spans[i];
    if (s.End <= n) {
      spans[kept++] = s;
    } else if (s.Start < n) {
      spans[kept++] = {s.Start, n};
    }
  }
  spans.resize(kept);
}

// Storage one paragraph's spans are worked out in, kept from paragraph to
// paragraph: the chapter's own span lists are then allocated once each, at
// their final size.
struct Scratch {
  Scan scan;
  std::vector<Span> protect;  // guard spans of every row, brands included
  std::vector<Span> code;     // guard spans of rows that mark code, brands left out
  std::vector<Span> joined;   // document and guard spans together
};

// The guard spans of one text in both modes at once, merged, into
// w.protect and w.code: each row's matches do not depend on the mode, so
// every row searches the text once.
void guardSpans(std::string_view text, Scratch& w) {
  w.protect.clear();
  w.code.clear();
  if (text.empty()) return;
  Scan& sc = w.scan;
  scan(text, sc);
  // Rows that need no mark of the scan's look at the whole text instead.
  if (sc.have == 0 && std::none_of(kGuards.begin(), kGuards.end(), [&](const Guard& row) {
        return row.needs == 0 && row.mayMatch(text);
      })) {
    return;
  }
  // Byte offsets to code points; only texts beyond ASCII need the map.
  std::optional<base::utf8::OffsetMap> runes;
  auto runeOf = [&](size_t b) -> int64_t {
    if (sc.ascii) return int64_t(b);
    if (!runes) runes.emplace(text);
    return int64_t(runes->RuneOf(b));
  };
  auto keep = [&](const Guard& row, base::ByteSpan r) {
    if (!r.matched() || r.size() == 0) return;
    const std::string_view t = text.substr(r.start, r.size());
    if (row.drop && row.drop(t)) return;
    const Span s{runeOf(r.start), runeOf(r.end)};
    w.protect.push_back(s);
    if (!row.protectedOnly && !isBrand(t) && !(row.notCode && row.notCode(t))) w.code.push_back(s);
  };
  for (const Guard& row : kGuards) {
    if ((sc.have & row.needs) != row.needs) continue;
    if (row.mayMatch && !row.mayMatch(text)) continue;
    if (row.word) {
      for (const base::ByteSpan& wd : sc.words) {
        if (row.word(text.substr(wd.start, wd.size()))) keep(row, wd);
      }
    } else if (row.group == 0) {
      for (const base::ByteSpan& m : row.re.FindAll(text)) keep(row, m);
    } else {
      for (const std::vector<base::ByteSpan>& m : row.re.FindAllSubmatch(text)) keep(row, m[size_t(row.group)]);
    }
  }
  mergeSpans(w.protect);
  mergeSpans(w.code);
}

// ---------------------------------------------------------------------------
// Paragraphs

// True when the UTF-8 text holds at least one object mark and otherwise
// only white space: a picture with nothing to edit around it.
bool onlyObjects(std::string_view text) {
  bool object = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t r;
    if (b < 0x80) {
      r = b;
      ++i;
    } else {
      auto d = base::utf8::DecodeAt(text, i);
      r = d.rune;
      i += size_t(d.size);
    }
    if (r == 0xFFFC) {
      object = true;
    } else if (!base::unicode::IsSpace(r)) {
      return false;
    }
  }
  return object;
}

// `to` made `from`, converted: allocated once, at its size.
void assignSpans(std::vector<Span>& to, const std::vector<docx::Span>& from) {
  to.clear();
  to.reserve(from.size());
  for (const docx::Span& s : from) to.push_back({s.Start, s.End});
}

// `to` made a copy of `from` at its exact size; empty without storage.
void keepSpans(std::vector<Span>& to, const std::vector<Span>& from) {
  if (from.empty()) {
    std::vector<Span>().swap(to);
  } else if (to.capacity() != from.size()) {
    std::vector<Span>(from.begin(), from.end()).swap(to);
  } else {
    to.assign(from.begin(), from.end());
  }
}

// A block kind and heading level, viewing storage that outlives the
// extraction (the catalogue's styles or the kind cache).
struct KindOverride {
  std::string_view kind;
  int64_t level = 0;
};

// The kind each paragraph style id gives, worked out once per style: a
// book has few styles and many paragraphs. A style whose name says
// nothing of its kind but whose face sets its lines apart in a monospace
// face holds code lines, as a style named for code does.
class StyleKinds {
 public:
  explicit StyleKinds(docx::Document& doc) : mono_(docx::MonospacedParagraphStyles(doc)) {}

  KindOverride Of(std::string_view style) {
    auto it = kinds_.find(style);
    if (it == kinds_.end()) {
      docx::Classified k = docx::ClassifyStyle(style);
      if (k.kind == "body" && mono_.CodeLines(style)) k = {"code", 0};
      it = kinds_.emplace(style, std::move(k)).first;
    }
    return {it->second.kind, it->second.level};
  }

  // The sheet's monospace styles, read once for extraction and its plan.
  const docx::MonospacedStyles& Mono() const { return mono_; }

 private:
  docx::MonospacedStyles mono_;
  // Keys view the paragraph records' style ids, which outlive this map.
  std::unordered_map<std::string_view, docx::Classified> kinds_;
};

// The protected, code-shaped and bold spans of `p` (its Tag set), whose
// text reads `text` of `n` code points, with the document's protected and
// bold spans `doc` and `bold`.
void fillSpans(Paragraph& p, std::string_view text, int64_t n, const std::vector<docx::Span>& doc,
               const std::vector<docx::Span>& bold, Scratch& w) {
  if (p.Tag == "CODE") {
    p.Protected.assign(1, Span{0, n});
    std::vector<Span>().swap(p.CodeShaped);
  } else {
    guardSpans(text, w);
    std::vector<Span>& all = w.joined;
    all.clear();
    for (const docx::Span& s : doc) all.push_back({s.Start, s.End});
    all.insert(all.end(), w.protect.begin(), w.protect.end());
    mergeSpans(all);
    clip(all, n);
    keepSpans(p.Protected, all);
    // Code-shaped tokens the document marks already are left out.
    std::vector<Span>& code = w.code;
    size_t kept = 0;
    for (const Span& s : code) {
      const bool marked = std::any_of(doc.begin(), doc.end(), [&](const docx::Span& d) {
        return s.Start < d.End && d.Start < s.End;
      });
      if (!marked) code[kept++] = s;
    }
    code.resize(kept);
    mergeSpans(code);
    clip(code, n);
    keepSpans(p.CodeShaped, code);
  }
  assignSpans(p.Bold, bold);
  clip(p.Bold, n);
}

// A new paragraph for `px` at kind `k`: its text (left whole, even when
// only objects, for the planner to read) and its spans. True when the
// text is only objects, to be emptied once the planner has read it.
bool readParagraph(Paragraph& p, const docx::ParagraphXML& px, KindOverride k, Scratch& w) {
  p.Pid = px.Index;
  p.Style = px.Style;
  SetKind(p, k.kind, k.level);
  if (px.Cell) p.Cell = chapter::Cell{px.Cell->Row, px.Cell->Col, px.Cell->Header};
  docx::TextSpans view = px.TextAndSpans();
  const bool empty = onlyObjects(view.Text);
  fillSpans(p, empty ? std::string_view() : std::string_view(view.Text), empty ? 0 : view.Runes, view.Protected,
            view.Bold, w);
  if (!empty) {
    assignSpans(p.FieldResults, view.FieldResults);
    p.Marks.clear();
    for (docx::Mark& m : view.Marks) {
      p.Marks.push_back({std::move(m.Kind), std::move(m.Id), {m.At.Start, m.At.End}});
    }
  }
  p.Text = std::move(view.Text);
  return empty;
}

std::string headingTag(int64_t level) {
  switch (level) {
    case 1: return "H1";
    case 3: return "H3";
    case 4: return "H4";
    case 5: return "H5";
    case 6: return "H6";
    default: return "H2";
  }
}

// ---------------------------------------------------------------------------
// Planner overrides

// The planner's styles by pid; pids are the places of the indexed
// paragraphs, so a list by place holds them, and a map any other.
struct Overrides {
  std::vector<const wordstyle::Style*> byPlace;
  std::map<int64_t, const wordstyle::Style*> others;
  // How Word lists each paragraph, by place, as the planner read it: its
  // numbering or its style's (the default style's for none), by the format
  // of the level it draws. Empty without a plan.
  std::vector<std::optional<ListInfo>> listed;

  void Set(int64_t pid, const wordstyle::Style* s) {
    if (pid >= 0 && static_cast<uint64_t>(pid) < byPlace.size()) {
      byPlace[static_cast<size_t>(pid)] = s;
    } else {
      others[pid] = s;
    }
  }

  // The kind the planner gives `pid`, if any.
  std::optional<KindOverride> Find(int64_t pid) const {
    const wordstyle::Style* s = nullptr;
    if (pid >= 0 && static_cast<uint64_t>(pid) < byPlace.size()) {
      s = byPlace[static_cast<size_t>(pid)];
    } else if (auto it = others.find(pid); it != others.end()) {
      s = it->second;
    }
    if (!s) return std::nullopt;
    return KindOverride{s->Kind == "zoror" ? std::string_view("body") : std::string_view(s->Kind), s->Level};
  }
};

// The kinds the planner decides with confidence, by pid. Without a
// catalogue, or with a style sheet that does not parse, there are none.
// The planner borrows the paragraphs' texts and hands them back, and takes
// the monospace styles extraction read already.
Overrides classifiedKinds(docx::Document& doc, std::vector<Paragraph>& ps, const docx::MonospacedStyles& mono) {
  Overrides out;
  const wordstyle::Catalog* cat = HouseCatalog();
  if (!cat) return out;
  out.byPlace.resize(ps.size(), nullptr);
  // The text views are at hand already, and shading is not read.
  StylePlanOptions opts;
  opts.Texts.reserve(ps.size());
  for (Paragraph& p : ps) opts.Texts.push_back(std::move(p.Text));
  opts.Shaded = false;
  opts.Tables = false;
  opts.Mono = &mono;
  base::Result<StylePlan> plan = PlanStyles(doc, *cat, std::move(opts));
  // The plan keeps each given text as its paragraph's text, one paragraph
  // per view in order; a failed plan keeps none, so they are read again.
  if (plan.ok() && plan->Paragraphs.size() == ps.size()) {
    for (size_t i = 0; i < ps.size(); ++i) ps[i].Text = std::move(plan->Paragraphs[i].Text);
  } else {
    const std::vector<docx::ParagraphXML>& paras = doc.BodyParagraphs();
    for (size_t i = 0; i < ps.size(); ++i) ps[i].Text = paras[i].TextAndSpans().Text;
  }
  if (!plan.ok()) return out;
  out.listed.resize(ps.size());
  for (size_t i = 0; i < ps.size() && i < plan->Paragraphs.size(); ++i) {
    const wordstyle::Paragraph& p = plan->Paragraphs[i];
    if (p.Bulleted || p.Numbered) out.listed[i] = ListInfo{p.ListLevel, p.Numbered};
  }
  // Decisions mostly name a few styles over and over.
  std::string_view lastID;
  const wordstyle::Style* last = nullptr;
  for (const wordstyle::Decision& d : plan->Decisions) {
    if (!d.Confident || d.To.empty()) continue;
    if (!last || d.To != lastID) {
      last = cat->ByID(d.To);
      lastID = last ? std::string_view(last->ID) : std::string_view();
    }
    if (last) out.Set(d.Pid, last);
  }
  return out;
}

base::Result<Chapter> extract(docx::Document* doc, bool classify) {
  if (!doc) return base::Error::New("no document to extract");
  const std::vector<docx::ParagraphXML>& paras = doc->BodyParagraphs();
  Chapter ch;
  ch.Schema = std::string(kSchema);
  ch.SourcePath = doc->SourcePath();
  ch.SourceSHA256 = doc->SHA256();
  std::vector<Paragraph>& ps = ch.Paragraphs;
  ps.resize(paras.size());
  // Each paragraph is read once, at the kind of its own style; the spans
  // are worked out while its text is at hand. The planner may then change
  // a kind: only a change to or from code changes the spans.
  Scratch w;
  StyleKinds kinds(*doc);
  std::vector<bool> objectsOnly(paras.size(), false);
  bool anyObjectsOnly = false;
  for (size_t i = 0; i < paras.size(); ++i) {
    anyObjectsOnly |= objectsOnly[i] = readParagraph(ps[i], paras[i], kinds.Of(paras[i].Style), w);
  }
  Overrides overrides;
  if (classify) {
    overrides = classifiedKinds(*doc, ps, kinds.Mono());
    for (size_t i = 0; i < paras.size(); ++i) {
      Paragraph& p = ps[i];
      const std::optional<KindOverride> k = overrides.Find(p.Pid);
      if (!k) continue;
      const bool wasCode = p.Tag == "CODE";
      SetKind(p, k->kind, k->level);
      if (wasCode == (p.Tag == "CODE")) continue;
      const bool empty = objectsOnly[i];
      if (!wasCode) {
        // Code is protected whole; its bold stays as read.
        p.Protected.assign(1, Span{0, empty ? 0 : int64_t(base::utf8::Count(p.Text))});
        std::vector<Span>().swap(p.CodeShaped);
      } else {
        const docx::TextSpans view = paras[i].TextAndSpans();
        fillSpans(p, empty ? std::string_view() : std::string_view(p.Text), empty ? 0 : view.Runes, view.Protected,
                  view.Bold, w);
      }
    }
  }
  // A text of objects only reads empty, now that the planner has read it
  // whole.
  if (anyObjectsOnly) {
    for (size_t i = 0; i < paras.size(); ++i) {
      if (objectsOnly[i]) std::string().swap(ps[i].Text);
    }
  }
  for (size_t i = 0; i < paras.size(); ++i) {
    if (paras[i].ShadowOf >= 0) ps[i].ShadowOf = paras[i].ShadowOf;
  }
  // A list item's level is the one Word draws it at, so that a nested list
  // stays apart from its parent list of the same style.
  std::vector<bool> items(paras.size(), false);
  bool anyItem = false;
  for (size_t i = 0; i < paras.size(); ++i) anyItem |= items[i] = ps[i].List.has_value();
  if (anyItem) {
    const std::vector<int64_t> levels = docx::ListLevels(*doc, items);
    for (size_t i = 0; i < paras.size(); ++i) {
      if (items[i]) ps[i].List->Level = levels[i];
    }
  }
  // A paragraph Word numbers or bullets is a list item, whatever its style
  // is called ("Compact", "Block Text"); headings, code, captions and
  // callouts keep their tags.
  for (size_t i = 0; i < overrides.listed.size() && i < ps.size(); ++i) {
    if (overrides.listed[i] && !ps[i].List && ps[i].Tag == "P") ps[i].List = overrides.listed[i];
  }
  // A part read on the way (the numbering, the style sheet) that was there
  // but unreadable was read as absent: the chapter would be wrong.
  if (base::Error err = doc->ReadFault()) return err;
  return ch;
}

}  // namespace

void SetKind(Paragraph& p, std::string_view kind, int64_t level) {
  p.List.reset();
  if (kind == "code") {
    p.Tag = "CODE";
  } else if (kind == "caption") {
    p.Tag = "CAPTION";
  } else if (kind == "infobox") {
    p.Tag = "INFOBOX";
  } else if (kind == "heading") {
    p.Tag = headingTag(level);
  } else {
    p.Tag = "P";
    if (kind == "bullet") p.List = ListInfo{0, false};
    if (kind == "numbered") p.List = ListInfo{0, true};
  }
  p.Editable = !(kind == "code" || kind == "table" || kind == "figure");
}

base::Result<Chapter> Extract(docx::Document* doc) { return extract(doc, true); }

base::Result<Chapter> ExtractRaw(docx::Document* doc) { return extract(doc, false); }

}  // namespace chapter

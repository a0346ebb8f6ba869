#include "chapter/extract.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/styleplan.h"
#include "docx/classify.h"
#include "docx/listlevels.h"
#include "docx/paragraph.h"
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

// In order; the order only matters for readability, since every row's
// ranges are merged. "\w" and "\b" are ASCII. Each pattern compiles on its
// first search, so a command that extracts nothing, or a chapter that never
// meets a row's needs, does not pay for it.
const std::array<Guard, 12> kGuards = {{
    // backticks: inline code
    {base::Regex::Deferred("`[^`]+`"), nullptr, 0, false, kTwoBackticks},
    // url
    {base::Regex::Deferred(R"(https?://\S+)"), nullptr, 0, false, kScheme},
    // dollar-identifier
    {base::Regex::Deferred(R"(\$[A-Za-z_][\w.]*)"), nullptr, 0, false, kDollarName},
    // dotted-call: the match ends with the opening parenthesis
    {base::Regex::Deferred(R"(\b[\w$]+(?:\.[\w$]+)+\()"), nullptr, 0, false, kDotJoin | kCallParen},
    // camel-case
    {{}, camelCase, 0, false, kInnerUpper},
    // snake-case
    {{}, snakeCase, 0, false, kSnake},
    // cli-flag: the flag without the character before it
    {base::Regex::Deferred(R"((^|[^\w-])(--?[A-Za-z][\w-]*))"), nullptr, 2, false, kFlag},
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
}};

// Product names written with an inner capital: protected, but not code.
constexpr std::array<std::string_view, 11> kBrands = {
    "macOS", "iOS", "iPadOS", "watchOS", "tvOS", "visionOS", "iPhone", "iPad", "iMac", "iCloud", "eBay",
};

bool isBrand(std::string_view s) { return std::find(kBrands.begin(), kBrands.end(), s) != kBrands.end(); }

// The needs `text` meets, whether it is all ASCII, and the words a word
// row could match (those holding "_" or an inner capital), found in one
// pass.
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
  for (unsigned char c : std::string_view("`:$(.-/\\")) t[c] = kMarkByte;
  for (int c = 0x80; c < 0x100; ++c) t[size_t(c)] = kMarkByte;
  return t;
}();

uint8_t classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }
bool isWord(char c) { return classOf(c) & kWordByte; }
bool isLetter(char c) { return isLower(c) || isUpper(c); }
bool isAlnum(char c) { return isLetter(c) || isDigit(c); }
bool isPathChar(char c) { return isWord(c) || c == '.' || c == '/' || c == '-'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

Scan scan(std::string_view text) {
  Scan s;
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
    while (i < n && !(classOf(text[i]) & kMarkByte)) ++i;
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
        break;
      case '/':
        if ((i == 0 || isBlank(before)) && isPathChar(at(i + 1)) && isPathChar(at(i + 2))) s.have |= kRootSlash;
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
  return s;
}

// Sorted by start then end, with overlapping and touching spans joined; a
// zero-length span apart from the others stays. In place.
std::vector<Span> mergeSpans(std::vector<Span> spans) {
  if (spans.size() < 2) return spans;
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
  return spans;
}

// The guard spans of one text in both modes at once: each row's matches do
// not depend on the mode, so every row searches the text once.
struct GuardSpans {
  std::vector<Span> protect;  // every row, brands included
  std::vector<Span> code;     // rows that mark code, brands left out
};

GuardSpans guardSpans(std::string_view text) {
  GuardSpans g;
  if (text.empty()) return g;
  const Scan sc = scan(text);
  // Byte offsets to code points; only texts beyond ASCII need the map.
  std::optional<base::utf8::OffsetMap> runes;
  auto runeOf = [&](size_t b) -> int64_t {
    if (sc.ascii) return int64_t(b);
    if (!runes) runes.emplace(text);
    return int64_t(runes->RuneOf(b));
  };
  auto keep = [&](const Guard& row, base::ByteSpan r) {
    if (!r.matched() || r.size() == 0) return;
    const Span s{runeOf(r.start), runeOf(r.end)};
    g.protect.push_back(s);
    if (!row.protectedOnly && !isBrand(text.substr(r.start, r.size()))) g.code.push_back(s);
  };
  for (const Guard& row : kGuards) {
    if ((sc.have & row.needs) != row.needs) continue;
    if (row.word) {
      for (const base::ByteSpan& w : sc.words) {
        if (row.word(text.substr(w.start, w.size()))) keep(row, w);
      }
    } else if (row.group == 0) {
      for (const base::ByteSpan& m : row.re.FindAll(text)) keep(row, m);
    } else {
      for (const std::vector<base::ByteSpan>& m : row.re.FindAllSubmatch(text)) keep(row, m[size_t(row.group)]);
    }
  }
  g.protect = mergeSpans(std::move(g.protect));
  g.code = mergeSpans(std::move(g.code));
  return g;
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

std::vector<Span> spansOf(const std::vector<docx::Span>& in) {
  std::vector<Span> out;
  out.reserve(in.size());
  for (const docx::Span& s : in) out.push_back({s.Start, s.End});
  return out;
}

// `spans` cut to a text of `n` code points: spans past its end are dropped
// and spans reaching past it end there. Only a paragraph whose text was
// emptied (a lone picture) has such spans, and Load refuses them.
std::vector<Span> clip(std::vector<Span> spans, int64_t n) {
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
  return spans;
}

struct KindOverride {
  docx::Kind kind;
  int64_t level = 0;
};

// The planner's kinds by pid; pids are the places of the indexed
// paragraphs, so a list by place holds them, and a map any other.
struct Overrides {
  std::vector<std::optional<KindOverride>> byPlace;
  std::map<int64_t, KindOverride> others;

  void Set(int64_t pid, KindOverride k) {
    if (pid >= 0 && static_cast<uint64_t>(pid) < byPlace.size()) {
      byPlace[static_cast<size_t>(pid)] = std::move(k);
    } else {
      others[pid] = std::move(k);
    }
  }

  const KindOverride* Find(int64_t pid) const {
    if (pid >= 0 && static_cast<uint64_t>(pid) < byPlace.size()) {
      const std::optional<KindOverride>& k = byPlace[static_cast<size_t>(pid)];
      return k ? &*k : nullptr;
    }
    auto it = others.find(pid);
    return it == others.end() ? nullptr : &it->second;
  }
};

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

Paragraph extractParagraph(const docx::ParagraphXML& px, docx::TextSpans view, const KindOverride* over) {
  KindOverride k;
  if (over) {
    k = *over;
  } else {
    docx::Classified c = docx::ClassifyStyle(px.Style);
    k = {std::move(c.kind), c.level};
  }

  Paragraph p;
  p.Pid = px.Index;
  p.Style = px.Style;
  SetKind(p, k.kind, k.level);

  // One walk gives the text and both kinds of document spans.
  const bool empty = onlyObjects(view.Text);
  if (!empty) p.Text = std::move(view.Text);
  const int64_t n = empty ? 0 : view.Runes;
  std::vector<Span> doc = spansOf(view.Protected);

  if (p.Tag == "CODE") {
    p.Protected = {{0, n}};
  } else {
    GuardSpans g = guardSpans(p.Text);
    std::vector<Span> all;
    all.reserve(doc.size() + g.protect.size());
    all.assign(doc.begin(), doc.end());
    all.insert(all.end(), g.protect.begin(), g.protect.end());
    p.Protected = clip(mergeSpans(std::move(all)), n);
    std::vector<Span> code;
    for (const Span& s : g.code) {
      if (std::none_of(doc.begin(), doc.end(), [&](const Span& d) { return d.Overlaps(s); })) code.push_back(s);
    }
    p.CodeShaped = clip(mergeSpans(std::move(code)), n);
  }
  p.Bold = clip(spansOf(view.Bold), n);

  if (px.Cell) p.Cell = chapter::Cell{px.Cell->Row, px.Cell->Col, px.Cell->Header};
  return p;
}

// ---------------------------------------------------------------------------
// Planner overrides

// The kinds the planner decides with confidence, by pid. Without a
// catalogue, or with a style sheet that does not parse, there are none.
// The planner borrows the text views and hands them back in `views`.
Overrides classifiedKinds(docx::Document& doc, std::vector<docx::TextSpans>& views) {
  Overrides out;
  const wordstyle::Catalog* cat = HouseCatalog();
  if (!cat) return out;
  out.byPlace.resize(views.size());
  // The text views are at hand already, and shading is not read.
  StylePlanOptions opts;
  opts.Texts.reserve(views.size());
  for (docx::TextSpans& v : views) opts.Texts.push_back(std::move(v.Text));
  opts.Shaded = false;
  base::Result<StylePlan> plan = PlanStyles(doc, *cat, std::move(opts));
  // The plan keeps each given text as its paragraph's text, one paragraph
  // per view in order; a failed plan keeps none, so they are read again.
  if (plan.ok() && plan->Paragraphs.size() == views.size()) {
    for (size_t i = 0; i < views.size(); ++i) views[i].Text = std::move(plan->Paragraphs[i].Text);
  } else {
    const std::vector<docx::ParagraphXML>& paras = doc.BodyParagraphs();
    for (size_t i = 0; i < views.size(); ++i) views[i].Text = paras[i].TextAndSpans().Text;
  }
  if (!plan.ok()) return out;
  for (const wordstyle::Decision& d : plan->Decisions) {
    if (!d.Confident || d.To.empty()) continue;
    const wordstyle::Style* s = cat->ByID(d.To);
    if (!s) continue;
    out.Set(d.Pid, KindOverride{s->Kind == "zoror" ? docx::Kind("body") : s->Kind, s->Level});
  }
  return out;
}

base::Result<Chapter> extract(docx::Document* doc, bool classify) {
  if (!doc) return base::Error::New("no document to extract");
  const std::vector<docx::ParagraphXML>& paras = doc->BodyParagraphs();
  std::vector<docx::TextSpans> views;
  views.reserve(paras.size());
  for (const docx::ParagraphXML& px : paras) views.push_back(px.TextAndSpans());
  Overrides overrides;
  if (classify) overrides = classifiedKinds(*doc, views);
  Chapter ch;
  ch.Schema = std::string(kSchema);
  ch.SourcePath = doc->SourcePath();
  ch.SourceSHA256 = doc->SHA256();
  ch.Paragraphs.reserve(paras.size());
  for (size_t i = 0; i < paras.size(); ++i) {
    const docx::ParagraphXML& px = paras[i];
    ch.Paragraphs.push_back(extractParagraph(px, std::move(views[i]), overrides.Find(px.Index)));
  }
  // A list item's level is the one Word draws it at, so that a nested list
  // stays apart from its parent list of the same style.
  std::vector<bool> items(paras.size(), false);
  bool anyItem = false;
  for (size_t i = 0; i < paras.size(); ++i) anyItem |= items[i] = ch.Paragraphs[i].List.has_value();
  if (anyItem) {
    const std::vector<int64_t> levels = docx::ListLevels(*doc, items);
    for (size_t i = 0; i < paras.size(); ++i) {
      if (items[i]) ch.Paragraphs[i].List->Level = levels[i];
    }
  }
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

// Entity drift: a copyedit may rephrase but must keep every link, code
// identifier, number and acronym it quotes, with three allowances (a number
// spelled out or back, an acronym the chapter defines or the paragraph
// already uses, a sanctioned product-name respelling). Also the entity
// tables the intent lists share.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/locate.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"

namespace gates {

// Each pattern compiles on its first use: a command that never judges an
// edit does not pay for them.
const std::vector<entityKind> entityKinds = {
    {"link", base::Regex::Deferred(R"(https?://\S+|www\.[\w.-]+)")},
    {"identifier",
     base::Regex::Deferred("`[^`]+`"
                           R"(|\$[A-Za-z_][\w.]*)"
                           R"(|\b[\w$]+(?:\.[\w$]+)+\()"
                           R"(|\b[a-z][a-z0-9]*[A-Z]\w*\b)"
                           R"(|\b[A-Za-z0-9]+_[A-Za-z0-9_]+\b)"
                           // A hyphenated artefact name of three parts or
                           // more ("widget-core-internal"); English
                           // compounds ("up-to-date") normalise to nothing.
                           R"(|\b[a-z][a-z0-9]*(?:-[a-z0-9]+){2,}\b)")},
    // A leading point belongs to the number, so ".5" and "0.5" are one.
    {"number", base::Regex::Deferred(R"(\.?\d+(?:[.,]\d+)*)")},
    {"acronym", base::Regex::Deferred(R"([A-Z][A-Z0-9/]{1,7}\b)")},
};

namespace {

bool isDigitByte(char b) { return b >= '0' && b <= '9'; }
bool isLetterByteASCII(char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// Calls `fn` with the span of each match of the number pattern in `text`,
// in order: \.?\d+(?:[.,]\d+)* with ASCII digits, leftmost and greedy. A
// match starts at a digit or at a point before one, and takes every
// further point or comma that a digit follows.
template <typename Fn>
void forEachNumber(std::string_view text, Fn&& fn) {
  const size_t n = text.size();
  auto digit = [&](size_t i) { return i < n && text[i] >= '0' && text[i] <= '9'; };
  for (size_t i = 0; i < n;) {
    const bool point = text[i] == '.' && digit(i + 1);
    if (!point && !digit(i)) {
      ++i;
      continue;
    }
    size_t j = point ? i + 1 : i;
    while (digit(j)) ++j;
    while (j < n && (text[j] == '.' || text[j] == ',') && digit(j + 1)) {
      ++j;
      while (digit(j)) ++j;
    }
    fn(base::ByteSpan{i, j});
    i = j;
  }
}

// normalizeEntity of a number match.
std::string normalizeNumber(std::string_view match) {
  std::string s(match);
  std::erase(s, ',');
  if (!s.empty() && s[0] == '.') s.insert(s.begin(), '0');
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    while (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

}  // namespace

std::vector<base::ByteSpan> numberSpans(std::string_view text) {
  std::vector<base::ByteSpan> out;
  forEachNumber(text, [&out](base::ByteSpan m) { out.push_back(m); });
  return out;
}

namespace {

// Patterns compiled on first use, as the entity kinds are.

// The group is lazy so that a plural definition, "(APIs)", defines "API":
// a greedy group would take the "s" and the plural would never register.
const base::Regex& acronymDefinition() {
  static const base::Regex re = base::Regex::MustCompile(R"(\(([A-Z][A-Za-z0-9]{1,9}?)s?\))");
  return re;
}
const base::Regex& letterRun() {
  static const base::Regex re = base::Regex::MustCompile("[A-Za-z]+");
  return re;
}

const std::map<std::string, std::string, std::less<>> kSpelledNumbers = {
    {"zero", "0"}, {"one", "1"},  {"two", "2"},    {"three", "3"},   {"four", "4"},
    {"five", "5"}, {"six", "6"},  {"seven", "7"},  {"eight", "8"},   {"nine", "9"},
    {"ten", "10"}, {"eleven", "11"}, {"twelve", "12"},
};

const std::set<std::string, std::less<>> kStopWords = {
    "a", "an", "the", "of", "to", "in", "on", "for", "with", "as", "by", "at",
    "from", "into", "onto", "over", "under", "about", "between", "through",
    "and", "or", "but", "so", "nor", "yet", "that", "this", "these", "those",
    "which", "who", "whom", "whose", "what", "when", "where", "why", "how",
    "it", "its", "you", "your", "we", "our", "us", "they", "their", "them",
    "he", "she", "him", "her", "his", "i", "me", "my", "is", "are", "was",
    "were", "be", "been", "being", "am", "has", "have", "had", "having", "do",
    "does", "did", "doing", "done", "will", "would", "can", "could", "should",
    "shall", "may", "might", "must", "not", "no", "if", "then", "than",
    "there", "here", "also", "just", "only", "very", "more", "most", "such",
    "each", "any", "all", "some", "both", "either", "neither", "however",
    "therefore", "thus",
};

// A product name respelled to its canonical form, matched as a whole word
// and case-sensitively ("github" is not a respelling of anything).
struct productRename {
  std::string respelling;
  std::string canonical;
  base::Regex pattern;
};

std::vector<productRename> buildRenames() {
  const std::pair<const char*, const char*> table[] = {
      {"LakeFormation", "Lake Formation"}, {"EntraId", "Entra ID"},
      {"EntraID", "Entra ID"},             {"AzureAD", "Azure AD"},
      {"Javascript", "JavaScript"},        {"Typescript", "TypeScript"},
      {"Github", "GitHub"},                {"Gitlab", "GitLab"},
      {"Postgresql", "PostgreSQL"},        {"PostgreSql", "PostgreSQL"},
      {"MySql", "MySQL"},                  {"MongoDb", "MongoDB"},
      {"DynamoDb", "DynamoDB"},            {"ElasticSearch", "Elasticsearch"},
      {"WiFi", "Wi-Fi"},                   {"Wifi", "Wi-Fi"},
      {"VSCode", "VS Code"},               {"Powershell", "PowerShell"},
      {"NodeJS", "Node.js"},               {"NextJS", "Next.js"},
      {"Sharepoint", "SharePoint"},        {"Onedrive", "OneDrive"},
      {"Sagemaker", "SageMaker"},          {"Cloudformation", "CloudFormation"},
      {"Bigquery", "BigQuery"},            {"Devops", "DevOps"},
      {"Pytorch", "PyTorch"},              {"Tensorflow", "TensorFlow"},
      {"OpenAi", "OpenAI"},                {"ChatGpt", "ChatGPT"},
      {"Kubernets", "Kubernetes"},         {"Kubenetes", "Kubernetes"},
  };
  std::vector<productRename> out;
  for (const auto& [from, to] : table) {
    out.push_back({from, to, base::Regex::MustCompile("\\b" + base::QuoteMeta(from) + "\\b")});
  }
  return out;
}

// Built and compiled on first use.
const std::vector<productRename>& productRenames() {
  static const std::vector<productRename> renames = buildRenames();
  return renames;
}

// Where to look for the respellings: those that begin with each upper-case
// ASCII letter (every respelling of the table does), and any others.
struct renameIndex {
  std::array<std::vector<size_t>, 26> byInitial;  // positions in productRenames
  std::vector<size_t> others;
};

const renameIndex& renamesByInitial() {
  static const renameIndex index = [] {
    renameIndex t;
    const std::vector<productRename>& renames = productRenames();
    for (size_t i = 0; i < renames.size(); ++i) {
      const char first = renames[i].respelling.empty() ? '\0' : renames[i].respelling[0];
      if (first >= 'A' && first <= 'Z') {
        t.byInitial[static_cast<size_t>(first - 'A')].push_back(i);
      } else {
        t.others.push_back(i);
      }
    }
    return t;
  }();
  return index;
}

bool isLinkTrailer(char b) {
  switch (b) {
    case '.': case ',': case ';': case ':': case '!': case '?': case '\'': case '"':
      return true;
    default:
      return false;
  }
}

void trimLinkTrailers(std::string& s) {
  while (!s.empty() && isLinkTrailer(s.back())) s.pop_back();
}

bool isUpperASCII(char b) { return b >= 'A' && b <= 'Z'; }

// What mayHold asks of a byte, one bit per question.
enum : uint8_t {
  kUpperByte = 1,           // A-Z
  kLowerOrDigitByte = 2,    // a-z, 0-9
  kDigitByte = 4,           // 0-9
  kIdentifierMark = 8,      // ` $ ( _
  kAcronymTail = 16,        // A-Z, 0-9, /
  kLinkInitial = 32,        // h, w
};

constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 'A'; b <= 'Z'; ++b) t[b] |= kUpperByte | kAcronymTail;
  for (int b = 'a'; b <= 'z'; ++b) t[b] |= kLowerOrDigitByte;
  for (int b = '0'; b <= '9'; ++b) t[b] |= kLowerOrDigitByte | kDigitByte | kAcronymTail;
  for (char b : {'`', '$', '(', '_'}) t[static_cast<unsigned char>(b)] |= kIdentifierMark;
  t['/'] |= kAcronymTail;
  t['h'] |= kLinkInitial;
  t['w'] |= kLinkInitial;
  return t;
}();

// For each kind (indexed as entityKinds), false when its pattern cannot
// match `text`: the text lacks bytes that every match holds. Most
// quotations, replacements and paragraphs hold no entity of most kinds, and
// one pass over the bytes spares them those regex searches; true only means
// the search must be made.
//   link:       "http" or "www."
//   identifier: a backtick, a dollar sign, the parenthesis of a call, an
//               underscore, the lower-to-upper step of a camel-case word,
//               or a second hyphen inside a lower-case word
//   number:     a digit
//   acronym:    an upper-case letter and a second acronym character
std::array<bool, kEntityKindCount> mayHold(std::string_view text) {
  std::array<bool, kEntityKindCount> may{};
  uint8_t prev = 0;  // the class of the byte before; none before the first
  int hyphens = 0;    // hyphens between lower-case letters or digits in the current word
  for (size_t i = 0; i < text.size(); ++i) {
    const char b = text[i];
    const uint8_t c = kByteClass[static_cast<unsigned char>(b)];
    if (b == '-' && (prev & kLowerOrDigitByte) != 0 && i + 1 < text.size() &&
        (kByteClass[static_cast<unsigned char>(text[i + 1])] & kLowerOrDigitByte) != 0) {
      if (++hyphens >= 2) may[kIdentifierKind] = true;
    } else if ((c & kLowerOrDigitByte) == 0) {
      hyphens = 0;
    }
    if ((c & kLinkInitial) != 0 &&
        ((b == 'h' && text.substr(i).starts_with("http")) || (b == 'w' && text.substr(i).starts_with("www.")))) {
      may[kLinkKind] = true;
    }
    if ((c & kIdentifierMark) != 0 || ((c & kUpperByte) != 0 && (prev & kLowerOrDigitByte) != 0)) {
      may[kIdentifierKind] = true;
    }
    if ((c & kDigitByte) != 0) may[kNumberKind] = true;
    if ((prev & kUpperByte) != 0 && (c & kAcronymTail) != 0) may[kAcronymKind] = true;
    prev = c;
  }
  return may;
}

// The position of `kind` in entityKinds, or kEntityKindCount for a kind
// that is not one of them.
size_t kindIndex(const entityKind& kind) {
  for (size_t k = 0; k < entityKinds.size(); ++k) {
    if (&entityKinds[k] == &kind) return k;
  }
  return kEntityKindCount;
}

// The links of `text`, none when it cannot hold one (`may`: mayHold of it).
std::vector<base::ByteSpan> linksIn(std::string_view text, const std::array<bool, kEntityKindCount>& may) {
  if (!may[kLinkKind]) return {};
  return entityKinds[kLinkKind].pattern.FindAll(text);
}
std::vector<base::ByteSpan> linksIn(std::string_view text) { return linksIn(text, mayHold(text)); }

// `text` with each of `links` (its links, in order) replaced by one space.
std::string blankOut(std::string_view text, const std::vector<base::ByteSpan>& links) {
  std::string out;
  size_t at = 0;
  for (const base::ByteSpan& m : links) {
    out.append(text.substr(at, m.start - at));
    out.push_back(' ');
    at = m.end;
  }
  out.append(text.substr(at));
  return out;
}

// `text` with every link replaced by one space.
std::string blankLinks(std::string_view text) { return blankOut(text, linksIn(text)); }

// The matches of entity kind `k` (kEntityKindCount: `kind`, which is not
// one of entityKinds) in `text`.
std::vector<base::ByteSpan> matchesOf(size_t k, const entityKind& kind, std::string_view text) {
  if (k == kNumberKind) return numberSpans(text);
  return kind.pattern.FindAll(text);
}

// Counts the normalised matches of `matches` (of `kind` in `text`) into `out`.
void countInto(entityCounts& out, std::string_view text, const entityKind& kind,
               const std::vector<base::ByteSpan>& matches) {
  for (const base::ByteSpan& m : matches) {
    std::string e = normalizeEntity(kind.name, text.substr(m.start, m.size()));
    if (!e.empty()) ++out[e];
  }
}

entityCounts countMatches(std::string_view text, const entityKind& kind) {
  entityCounts out;
  const size_t k = kindIndex(kind);
  if (k < kEntityKindCount && !mayHold(text)[k]) return out;
  countInto(out, text, kind, matchesOf(k, kind, text));
  return out;
}

bool isLetterOrDigit(char32_t r) {
  return base::unicode::IsLetter(r) || base::unicode::IsDigit(r);
}

std::string driftDetail(const std::string& kind, const std::vector<std::string>& lost,
                        const std::vector<std::string>& gained) {
  if (!lost.empty() && !gained.empty()) {
    return base::Sprintf(
        "the replacement changes %s: %s becomes %s. A copyedit preserves every %s; if this "
        "one is wrong, raise it with the author",
        base::WithArticle(kind), quoteList(lost), quoteList(gained), kind);
  }
  if (!lost.empty()) {
    std::string how = "keep it in the replacement, or raise its removal with the author in a comment";
    if (kind == "acronym") how = "the chapter would no longer mention it; " + how;
    if (kind == "name") how = "the paragraph would no longer name it; " + how;
    return base::Sprintf("the replacement drops %s: %s; %s", base::WithArticle(kind), quoteList(lost), how);
  }
  std::string how = "a copyedit brings in no new facts, so suggest it to the author in a comment instead";
  if (kind == "acronym") {
    how = "define it where the chapter first uses it (the words, then the acronym in parentheses), or keep to "
          "the words the chapter uses";
  }
  if (kind == "name") {
    how = "the paragraph does not name it yet; keep to the names it uses, or suggest this one to the author in a "
          "comment";
  }
  return base::Sprintf("the replacement introduces %s that is not in the original: %s; %s", base::WithArticle(kind),
                       quoteList(gained), how);
}

// True when `text` holds `acronym` followed by a plural "s" as one word.
bool holdsPlural(std::string_view text, std::string_view acronym) {
  const std::string word = std::string(acronym) + "s";
  auto alnum = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; };
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !alnum(text[at - 1])) && (end == text.size() || !alnum(text[end]))) return true;
  }
  return false;
}

// True when `entity`, found inside a word of `text`, stands in a word that
// the other side writes the same but for case ("json" for "JSON",
// "postgresql" for "PostgreSQL"): a change of case alone.
bool caseChangeOf(std::string_view entity, std::string_view text, const std::vector<nameToken>& other) {
  if (entity.empty()) return false;
  for (const nameToken& t : nameTokens(text, false)) {
    if (t.text.find(entity) == std::string::npos) continue;
    for (const nameToken& o : other) {
      if (o.lower == t.lower && o.text != t.text) return true;
    }
  }
  return false;
}

// True when `text` spells out `acronym`: as many words in a row as it has
// letters, each opening with its letter ("round-trip time" for RTT).
bool spellsOut(std::string_view text, std::string_view acronym) {
  std::vector<char32_t> initials;
  bool inWord = false;
  for (char32_t r : base::utf8::Decode(text)) {
    const bool sep = !isLetterOrDigit(r);
    if (!sep && !inWord) initials.push_back(base::unicode::ToLower(r));
    inWord = !sep;
  }
  const std::u32string letters = base::utf8::Decode(acronym);
  const size_t n = letters.size();
  if (n < 2 || initials.size() < n) return false;
  for (size_t i = 0; i + n <= initials.size(); ++i) {
    bool all = true;
    for (size_t k = 0; k < n && all; ++k) all = initials[i + k] == base::unicode::ToLower(letters[k]);
    if (all) return true;
  }
  return false;
}

// The acronyms `text` gives in parentheses after the words they stand
// for, whether or not the initials match: "transaction ID (XID)",
// "concurrency control (MVCC, see Chapter 13)".
std::set<std::string> glossesIn(std::string_view text) {
  std::set<std::string> out;
  for (size_t at = text.find('('); at != std::string_view::npos; at = text.find('(', at + 1)) {
    if (at == 0 || text[at - 1] != ' ') continue;
    size_t e = at + 1;
    while (e < text.size() && (isUpperASCII(text[e]) || isDigitByte(text[e]))) ++e;
    if (e - at < 3 || !isUpperASCII(text[at + 1]) || e >= text.size()) continue;
    if (text[e] == ')' || text[e] == ',' || text[e] == ';') out.insert(std::string(text.substr(at + 1, e - at - 1)));
  }
  return out;
}

int64_t countIn(const entityCounts& m, const std::string& a) {
  const auto it = m.find(a);
  return it == m.end() ? int64_t{0} : it->second;
}

// The acronym allowance. An acronym may go where the chapter still holds
// it after the edit, where the replacement spells it out in its place, or
// as a change of case; it may come where the chapter defines it, the
// paragraph already uses it, the replacement defines it, or the quotation
// writes it in other case.
void allowDefinedAcronyms(const editContext& c, const entityCounts& before, const entityCounts& after,
                          std::vector<std::string>& lost, std::vector<std::string>& gained, bool& definitionsOnly) {
  definitionsOnly = false;
  // Nothing to allow: the run's facts are not needed.
  if (lost.empty() && gained.empty()) return;
  // A unit or an acronym and its plural are one acronym: "64 GBs" may
  // become "64 GB", and "API" may become "APIs".
  std::erase_if(gained, [&](const std::string& a) { return holdsPlural(c.find, a); });
  std::erase_if(lost, [&](const std::string& a) { return holdsPlural(c.replace, a); });
  if (lost.empty() && gained.empty()) return;
  const std::vector<nameToken> findTokens = nameTokens(c.find, false);
  const std::vector<nameToken> replaceTokens = nameTokens(c.replace, false);
  std::erase_if(gained, [&](const std::string& a) { return caseChangeOf(a, c.replace, findTokens); });
  // An acronym the quotation writes in small letters ("file i/o" to "file
  // I/O") is only set in capitals.
  if (!gained.empty()) {
    const entityCounts capitalised = extractEntities(base::unicode::ToUpper(c.find), entityKinds[kAcronymKind]);
    std::erase_if(gained, [&](const std::string& a) { return capitalised.contains(a); });
  }
  std::erase_if(lost, [&](const std::string& a) { return caseChangeOf(a, c.find, replaceTokens); });
  if (lost.empty() && gained.empty()) return;
  const std::shared_ptr<const runFacts> facts = factsFor(c);
  const runFacts::paragraphAcronyms* own = c.para ? facts->forPid(c.edit.Pid) : nullptr;
  if (!lost.empty()) {
    const std::map<std::string, int64_t>& uses = facts->useCounts();
    std::optional<entityCounts> ownCounts;
    auto stillHeld = [&](const std::string& a) {
      // Another paragraph uses it.
      const bool ownUses = own != nullptr && own->uses.contains(a);
      if (countIn(uses, a) - (ownUses ? 1 : 0) > 0) return true;
      // The edited paragraph still does once the edit is made.
      if (own == nullptr) return false;
      if (!ownCounts) ownCounts = extractEntities(c.para->Text, entityKinds[kAcronymKind]);
      return countIn(*ownCounts, a) - countIn(before, a) + countIn(after, a) > 0;
    };
    // The paragraph as the edit leaves it, for the definitions it keeps.
    std::optional<std::set<std::string>> definedBefore, definedAfter;
    auto definitionKept = [&](const std::string& a) {
      if (!c.located || c.para == nullptr) return true;
      if (!definedBefore) {
        definedBefore = definedAcronymsIn(c.para->Text);
        definedBefore->merge(glossesIn(c.para->Text));
        const base::utf8::OffsetMap at(c.para->Text);
        const std::string_view text = c.para->Text;
        std::string edited(text.substr(0, at.ByteOf(static_cast<size_t>(c.span.Start))));
        edited += c.replace;
        edited += text.substr(at.ByteOf(static_cast<size_t>(c.span.End)));
        definedAfter = definedAcronymsIn(edited);
        definedAfter->merge(glossesIn(edited));
      }
      if (!definedBefore->contains(a) || definedAfter->contains(a)) return true;
      // Another paragraph defines it too.
      if (countIn(facts->defineCounts(), a) > 1) return true;
      // A gloss ("transaction ID (XID)") that another paragraph repeats.
      if (!glossesIn(c.para->Text).contains(a)) return false;
      for (const chapter::Paragraph& q : c.ch->Paragraphs) {
        if (&q != c.para && glossesIn(q.Text).contains(a)) return true;
      }
      return false;
    };
    std::vector<std::string> definitions;
    std::erase_if(lost, [&](const std::string& a) {
      if (spellsOut(c.replace, a) && !spellsOut(c.find, a)) return true;
      if (!stillHeld(a)) return false;
      if (definitionKept(a)) return true;
      definitions.push_back(a);
      return false;
    });
    definitionsOnly = !lost.empty() && definitions.size() == lost.size();
  }
  if (!gained.empty()) {
    static const std::set<std::string> kNone;
    const std::set<std::string>& chapterWide = facts->acronymsDefined();
    const std::set<std::string>& inParagraph = own ? own->uses : kNone;
    const std::set<std::string> inReplacement = definedAcronymsIn(c.replace);
    std::erase_if(gained, [&](const std::string& a) {
      const std::string up = base::unicode::ToUpper(a);
      return chapterWide.count(up) || inParagraph.count(up) || inReplacement.count(up);
    });
  }
}

// The names of `tokens` counted as written.
entityCounts nameCounts(const std::vector<nameToken>& tokens, bool heading, const runFacts* facts) {
  entityCounts out;
  for (const nameToken& t : tokens) {
    if (isName(t, heading, facts)) ++out[t.text];
  }
  return out;
}

// True when `tokens` hold `name` as a word.
bool holdsWord(const std::vector<nameToken>& tokens, std::string_view name) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const nameToken& t) { return t.text == name; });
}

// The names that drift between the quotation and the replacement, with
// the allowances: a change of case alone, a name the paragraph still holds
// after the edit going, and one it already holds coming.
void nameDrift(const editContext& c, std::vector<std::string>& lost, std::vector<std::string>& gained) {
  lost.clear();
  gained.clear();
  // Only case, spaces or hyphens change ("Web site" -> "website"): no
  // name can drift.
  auto squash = [](std::string_view t) {
    std::string out;
    for (char32_t r : base::utf8::Decode(t)) {
      if (isLetterOrDigit(r)) base::utf8::Append(out, base::unicode::ToLower(r));
    }
    return out;
  };
  if (squash(c.find) == squash(c.replace)) return;
  const chapter::Paragraph* p = c.located ? c.para : nullptr;
  size_t startByte = 0, endByte = 0;
  if (p != nullptr) {
    const base::utf8::OffsetMap at(p->Text);
    startByte = at.ByteOf(static_cast<size_t>(c.span.Start));
    endByte = at.ByteOf(static_cast<size_t>(c.span.End));
  }
  const std::string_view text = p ? std::string_view(p->Text) : std::string_view();
  const bool first = p ? startsSentenceBefore(text.substr(0, startByte)) : true;
  const bool heading = c.para != nullptr && chapter::IsHeading(c.para->Tag);
  const std::vector<nameToken> findTokens = nameTokens(c.find, first);
  const std::vector<nameToken> replaceTokens = nameTokens(c.replace, first);
  const std::shared_ptr<const runFacts> facts = factsFor(c);
  entityCounts before = nameCounts(findTokens, heading, facts.get());
  entityCounts after = nameCounts(replaceTokens, heading, facts.get());
  // A capitalised word that takes the place of a name at the start of a
  // sentence ("Debian is" -> "Ubuntu is") is read as a name too.
  for (size_t i = 0; i < findTokens.size() && i < replaceTokens.size(); ++i) {
    const nameToken& f = findTokens[i];
    const nameToken& r = replaceTokens[i];
    if (!f.sentenceFirst || !r.sentenceFirst || !r.capitalised || f.text == r.text) continue;
    if (!before.contains(f.text) || after.contains(r.text)) continue;
    const nameToken asName{r.text, r.lower, false, true, r.mixed};
    if (isName(asName, false, nullptr)) ++after[r.text];
  }
  diffCounts(before, after, lost, gained);
  auto caseOnly = [](const std::string& n, const std::vector<nameToken>& other) {
    const std::string low = base::unicode::ToLower(n);
    // Another spelling of it, not the same name left standing ("Mrs Clay
    // ... Mrs Clay" keeping one of two).
    return std::any_of(other.begin(), other.end(), [&](const nameToken& t) { return t.lower == low && t.text != n; });
  };
  std::erase_if(lost, [&](const std::string& n) { return caseOnly(n, replaceTokens); });
  std::erase_if(gained, [&](const std::string& n) { return caseOnly(n, findTokens); });
  // A short form written out ("Feb" and "February", "Win 10" and
  // "Windows 10") and a compound's part made plural ("Plug-In" and
  // "Plug-Ins") name the same thing.
  const bool drifted = !lost.empty() || !gained.empty();
  std::erase_if(gained, [&](const std::string& n) {
    return c.replace.find("-" + n) != std::string::npos &&
           std::any_of(findTokens.begin(), findTokens.end(), [&](const nameToken& t) { return t.text + "s" == n; });
  });
  for (auto l = lost.begin(); l != lost.end();) {
    auto g = std::find_if(gained.begin(), gained.end(), [&](const std::string& n) {
      return l->size() >= 2 && n.size() > l->size() && n.starts_with(*l) &&
             (n.size() == l->size() + 1 ? n.back() == 's' : true);
    });
    if (g == gained.end()) {
      ++l;
      continue;
    }
    gained.erase(g);
    l = lost.erase(l);
  }
  // The same names in another order: two names exchanged, or a speaker
  // moved beside another verb of saying.
  if (lost.empty() && gained.empty()) {
    if (drifted) return;
    // A possessive turned round ("the Contributor's Contribution" to "the
    // Contribution of the Contributor") keeps who is meant.
    const bool possessiveTurned = (c.find.find("\u2019s") != std::string::npos ||
                                   c.find.find("'s") != std::string::npos) &&
                                  c.replace.find(" of ") != std::string::npos;
    if (possessiveTurned) return;
    std::vector<const nameToken*> order, reordered;
    for (const nameToken& t : findTokens) {
      if (before.contains(t.text)) order.push_back(&t);
    }
    for (const nameToken& t : replaceTokens) {
      if (after.contains(t.text)) reordered.push_back(&t);
    }
    if (order.size() == reordered.size()) {
      for (size_t i = 0; i < order.size(); ++i) {
        if (order[i]->lower != reordered[i]->lower) {
          lost = {order[i]->text};
          gained = {reordered[i]->text};
          return;
        }
      }
    }
    return;
  }
  if (p == nullptr) return;
  // One name put in another's place is a change of who is meant, whatever
  // else the paragraph names.
  if (!lost.empty() && !gained.empty()) return;
  if (!gained.empty()) {
    const std::vector<nameToken> before = nameTokens(text, true);
    std::erase_if(gained, [&](const std::string& n) { return holdsWord(before, n); });
  }
  if (!lost.empty()) {
    std::string edited(text.substr(0, startByte));
    edited += c.replace;
    edited += text.substr(endByte);
    const std::vector<nameToken> afterTokens = nameTokens(edited, true);
    std::erase_if(lost, [&](const std::string& n) { return holdsWord(afterTokens, n); });
  }
}

// True when some word of `ws` is a number word.
bool holdsNumberWord(const std::vector<std::string>& ws) {
  return std::any_of(ws.begin(), ws.end(), [](const std::string& w) {
    // The gates' words keep hyphens: "twenty-five" is read part by part.
    size_t at = 0;
    while (at <= w.size()) {
      size_t end = w.find('-', at);
      if (end == std::string::npos) end = w.size();
      if (isNumberWord(std::string_view(w).substr(at, end - at))) return true;
      at = end + 1;
    }
    return false;
  });
}

// True when `a` and `b` hold the same words as multisets.
bool sameWords(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  std::vector<std::string_view> x(a.begin(), a.end()), y(b.begin(), b.end());
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

// True for a hyphenated English phrase ("up-to-date", "state-of-the-art",
// "well-thought-out") rather than the name of an artefact: a part is a
// function word, or the first part an adverb such compounds open with.
bool isEnglishCompound(std::string_view s) {
  if (s.find('-') == std::string_view::npos || s.find_first_of("`$_.(") != std::string_view::npos) return false;
  size_t at = 0;
  bool firstPart = true;
  while (at <= s.size()) {
    size_t end = s.find('-', at);
    if (end == std::string_view::npos) end = s.size();
    const std::string_view part = s.substr(at, end - at);
    if (isStopWord(part)) return true;
    if (firstPart) {
      for (std::string_view lead : {"well", "ill", "ever", "never", "long", "short", "hard", "easy", "ready",
                                    "much", "less", "least", "best", "better", "worst", "half", "so", "one",
                                    "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"}) {
        if (part == lead) return true;
      }
    }
    firstPart = false;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string normalizeEntity(std::string_view kind, std::string_view match) {
  std::string s(match);
  if (kind == "link") {
    trimLinkTrailers(s);
    while (!s.empty() && s.back() == ')' &&
           std::count(s.begin(), s.end(), '(') < std::count(s.begin(), s.end(), ')')) {
      s.pop_back();
      trimLinkTrailers(s);
    }
    return s;
  }
  if (kind == "identifier") {
    if (isEnglishCompound(s)) return "";
    const size_t b = s.find_first_not_of('`');
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of('`');
    return s.substr(b, e - b + 1);
  }
  if (kind == "number") return normalizeNumber(match);
  if (kind == "acronym") {
    std::erase(s, '/');
    return base::unicode::ToUpper(s);
  }
  return s;
}

entityCounts extractEntities(std::string_view text, const entityKind& kind) {
  if (kind.name == "link") return countMatches(text, kind);
  const std::vector<base::ByteSpan> links = linksIn(text);
  if (links.empty()) return countMatches(text, kind);  // blanking would change nothing
  return countMatches(blankOut(text, links), kind);
}

namespace {

// entitiesOf `text`, where `may` is mayHold of it.
std::array<entityCounts, kEntityKindCount> entitiesOf(std::string_view text, std::array<bool, kEntityKindCount> may) {
  std::array<entityCounts, kEntityKindCount> out;
  const std::vector<base::ByteSpan> links = linksIn(text, may);
  countInto(out[kLinkKind], text, entityKinds[kLinkKind], links);
  std::string blanked;
  std::string_view plain = text;
  if (!links.empty()) {
    blanked = blankOut(text, links);
    plain = blanked;
    may = mayHold(plain);
  }
  for (size_t k = kLinkKind + 1; k < kEntityKindCount; ++k) {
    if (may[k]) countInto(out[k], plain, entityKinds[k], matchesOf(k, entityKinds[k], plain));
  }
  return out;
}

bool none(const std::array<bool, kEntityKindCount>& may) {
  for (bool m : may) {
    if (m) return false;
  }
  return true;
}

// True when numbers are the one kind `may` (mayHold of a text) leaves open.
bool numbersAtMost(const std::array<bool, kEntityKindCount>& may) {
  return !may[kLinkKind] && !may[kIdentifierKind] && !may[kAcronymKind];
}

// True when `a` and `b` hold the same normalised numbers, as many times
// each: their number entities are equal. False also when either holds
// more than a few, which are left to the entity tables.
bool sameNumbers(std::string_view a, std::string_view b) {
  constexpr size_t kFew = 4;
  struct numbers {
    std::array<std::string, kFew> of;
    size_t n = 0;
    bool tooMany = false;
  };
  auto collect = [](std::string_view text, numbers& into) {
    forEachNumber(text, [&](base::ByteSpan m) {
      std::string e = normalizeNumber(text.substr(m.start, m.size()));
      if (e.empty()) return;
      if (into.n == kFew) {
        into.tooMany = true;
        return;
      }
      into.of[into.n++] = std::move(e);
    });
    // Sorted in place: a handful at most.
    for (size_t i = 1; i < into.n; ++i) {
      for (size_t j = i; j > 0 && into.of[j] < into.of[j - 1]; --j) into.of[j].swap(into.of[j - 1]);
    }
  };
  numbers x, y;
  collect(a, x);
  if (x.tooMany) return false;
  collect(b, y);
  if (y.tooMany || x.n != y.n) return false;
  return std::equal(x.of.begin(), x.of.begin() + static_cast<std::ptrdiff_t>(x.n), y.of.begin());
}

}  // namespace

std::array<entityCounts, kEntityKindCount> entitiesOf(std::string_view text) { return entitiesOf(text, mayHold(text)); }

void diffCounts(const entityCounts& before, const entityCounts& after,
                std::vector<std::string>& lost, std::vector<std::string>& gained) {
  lost.clear();
  gained.clear();
  // Both maps are sorted, so each list comes out in ascending byte order.
  for (const auto& [e, n] : before) {
    const auto it = after.find(e);
    if ((it == after.end() ? 0 : it->second) < n) lost.push_back(e);
  }
  for (const auto& [e, n] : after) {
    const auto it = before.find(e);
    if ((it == before.end() ? 0 : it->second) < n) gained.push_back(e);
  }
}

std::string quoteList(const std::vector<std::string>& entries) {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ", ";
    out += base::Quote(entries[i]);
  }
  return out;
}

std::set<std::string> definedAcronymsIn(std::string_view text) {
  std::set<std::string> out;
  // Every definition opens with "(" and an upper-case letter.
  bool opens = false;
  for (size_t at = text.find('('); at != std::string_view::npos && !opens; at = text.find('(', at + 1)) {
    opens = at + 1 < text.size() && isUpperASCII(text[at + 1]);
  }
  if (!opens) return out;
  const auto matches = acronymDefinition().FindAllSubmatch(text);
  if (matches.empty()) return out;
  const std::u32string runes = base::utf8::Decode(text);
  const base::utf8::OffsetMap offsets(text);
  auto separator = [](char32_t r) { return r == U'-' || r == U'/' || base::unicode::IsSpace(r); };
  for (const auto& groups : matches) {
    const std::string_view acronym = text.substr(groups[1].start, groups[1].size());
    const std::u32string letters = base::utf8::Decode(acronym);
    const size_t n = letters.size();
    // Walk back from the opening parenthesis collecting the first code
    // point of each of the last n words.
    size_t i = offsets.RuneOf(groups[0].start);
    std::vector<char32_t> initials;  // last word first
    while (initials.size() < n) {
      while (i > 0 && separator(runes[i - 1])) --i;
      if (i == 0) break;
      while (i > 0 && !separator(runes[i - 1])) --i;
      initials.push_back(runes[i]);
    }
    if (initials.size() < n) continue;
    bool defines = true;
    for (size_t k = 0; k < n && defines; ++k) {
      defines = base::unicode::ToLower(initials[n - 1 - k]) == base::unicode::ToLower(letters[k]);
    }
    if (defines) out.insert(base::unicode::ToUpper(acronym));
  }
  return out;
}

entityCounts numberValues(std::string_view text) {
  // Links are left out as the number entities leave them out; a link that
  // drifted is reported by the link kind before numbers are examined.
  const std::string plain = blankLinks(text);
  entityCounts out = countMatches(plain, entityKinds[kNumberKind]);
  for (const base::ByteSpan& m : letterRun().FindAll(plain)) {
    const std::string word = base::unicode::ToLower(std::string_view(plain).substr(m.start, m.size()));
    const auto it = kSpelledNumbers.find(word);
    if (it != kSpelledNumbers.end()) ++out[it->second];
  }
  return out;
}

std::string fullToken(std::string_view text, std::string_view entity) {
  const std::u32string t = base::utf8::Decode(text);
  const std::u32string e = base::utf8::Decode(entity);
  if (e.empty()) return std::string(entity);
  std::optional<std::string> first;
  size_t from = 0;
  while (from <= t.size()) {
    const size_t at = t.find(e, from);
    if (at == std::u32string::npos) break;
    const size_t end = at + e.size();
    const bool letterBefore = at > 0 && base::unicode::IsLetter(t[at - 1]);
    const bool letterAfter = end < t.size() && base::unicode::IsLetter(t[end]);
    if (!letterBefore && !letterAfter) return std::string(entity);
    size_t s = at, f = end;
    while (s > 0 && isLetterOrDigit(t[s - 1])) --s;
    while (f < t.size() && isLetterOrDigit(t[f])) ++f;
    if (!first) first = base::utf8::Encode(t.substr(s, f - s));
    from = f;
  }
  return first ? *first : std::string(entity);
}

bool isStopWord(std::string_view word) { return kStopWords.count(word) > 0; }

namespace {

// True when rename `r` turns every whole-word match of its respelling in
// `find` into its canonical form and gives `replace`.
bool renamedTo(const productRename& r, const std::string& find, const std::string& replace) {
  if (r.respelling == r.canonical) return false;
  const std::vector<base::ByteSpan> matches = r.pattern.FindAll(find);
  if (matches.empty()) return false;
  // Replaced literally: a canonical form is text, not a template.
  std::string renamed;
  size_t at = 0;
  for (const base::ByteSpan& m : matches) {
    renamed.append(find, at, m.start - at);
    renamed += r.canonical;
    at = m.end;
  }
  renamed.append(find, at, std::string::npos);
  return renamed == replace;
}

}  // namespace

bool sanctionedRename(const std::string& find, const std::string& replace) {
  if (find == replace) return false;
  // Any rename that fits decides, so they may be tried in any order. A
  // whole-word match is first of all a substring, so only the respellings
  // found at one of the quotation's capitals are tried, each once.
  const std::vector<productRename>& renames = productRenames();
  const renameIndex& index = renamesByInitial();
  for (size_t i : index.others) {
    if (renamedTo(renames[i], find, replace)) return true;
  }
  std::vector<size_t> tried;
  const std::string_view text = find;
  for (size_t at = 0; at < text.size(); ++at) {
    const char b = text[at];
    if (b < 'A' || b > 'Z') continue;
    for (size_t i : index.byInitial[static_cast<size_t>(b - 'A')]) {
      if (!text.substr(at).starts_with(renames[i].respelling)) continue;
      if (std::find(tried.begin(), tried.end(), i) != tried.end()) continue;
      tried.push_back(i);
      if (renamedTo(renames[i], find, replace)) return true;
    }
  }
  return false;
}

namespace {

// The quantities of `text`, links left out, counted by key; `shown` gets
// how the text writes each key first, and `units` the acronyms that stand
// as a quantity's unit ("KB" in "8 KB"), which the acronym kind leaves to
// the quantity.
entityCounts quantityCounts(std::string_view text, std::map<std::string, std::string>& shown,
                            entityCounts& units, std::set<std::string>& pluralS) {
  entityCounts out;
  for (quantity& q : quantitiesOf(blankLinks(text))) {
    ++out[q.key];
    if (q.pluralS) pluralS.insert(q.key);
    shown.emplace(q.key, std::move(q.shown));
    if (!q.unitWritten.empty()) ++units[normalizeEntity("acronym", q.unitWritten)];
  }
  return out;
}

// `counts` less the acronyms that are units of a quantity.
void dropUnits(entityCounts& counts, const entityCounts& units) {
  for (const auto& [u, n] : units) {
    const auto it = counts.find(u);
    if (it == counts.end()) continue;
    it->second -= n;
    if (it->second <= 0) counts.erase(it);
  }
}

// `keys` written as their texts show them, in byte order.
std::vector<std::string> shownAs(const std::vector<std::string>& keys, const std::map<std::string, std::string>& shown) {
  std::vector<std::string> out;
  for (const std::string& k : keys) {
    const auto it = shown.find(k);
    out.push_back(it == shown.end() ? k : it->second);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// "An important feature" may become "One important feature" and back:
// the article is the count of one. A lone "one" gained or lost passes
// when the other side holds more of "a", "an" and "another".
void allowArticleForOne(const editContext& c, const std::map<std::string, std::string>& shownBefore,
                        const std::map<std::string, std::string>& shownAfter, std::vector<std::string>& lost,
                        std::vector<std::string>& gained) {
  // "Another" is one more.
  auto articles = [](const std::vector<std::string>& ws) {
    return std::count_if(ws.begin(), ws.end(),
                         [](const std::string& w) { return w == "a" || w == "an" || w == "another"; });
  };
  auto spelledOne = [](const std::map<std::string, std::string>& shown) {
    const auto it = shown.find("1");
    return it != shown.end() && base::unicode::ToLower(it->second) == "one";
  };
  const std::vector<std::string> one = {"1"};
  if (lost.empty() && gained == one && spelledOne(shownAfter) &&
      articles(c.findWords) > articles(c.replaceWords)) {
    gained.clear();
  } else if (gained.empty() && lost == one && spelledOne(shownBefore) &&
             articles(c.replaceWords) > articles(c.findWords)) {
    lost.clear();
  }
}

// True when `a` and `b` are the same once digits, points and commas are
// left out: whatever changed is in the numbers.
bool sameButNumbers(std::string_view a, std::string_view b) {
  auto next = [](std::string_view s, size_t& i) {
    while (i < s.size() && (isDigitByte(s[i]) || s[i] == '.' || s[i] == ',')) ++i;
    return i < s.size() ? s[i++] : '\0';
  };
  size_t i = 0, j = 0;
  for (;;) {
    const char x = next(a, i), y = next(b, j);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

}  // namespace

finding findEntityDrift(const editContext& c) {
  if (c.replace.empty()) return finding{};
  // The same text holds the same entities.
  if (c.find == c.replace) return finding{};
  const std::array<bool, kEntityKindCount> mayFind = mayHold(c.find);
  const std::array<bool, kEntityKindCount> mayReplace = mayHold(c.replace);
  // Names drift only where a word does (a change of case alone is none);
  // numbers in words only where a number word stands.
  const bool wordsChange = !sameWords(c.findWords, c.replaceWords);
  // The same words in another order may exchange two names.
  const bool reordered = !wordsChange && c.findWords != c.replaceWords;
  const bool numberWords = holdsNumberWord(c.findWords) || holdsNumberWord(c.replaceWords);
  // Nothing of any kind to drift, as with most fixes ("Then" -> "Then,").
  if (none(mayFind) && none(mayReplace) && !wordsChange && !reordered && !numberWords) return finding{};
  // Numbers the only entities either may hold, the same numbers on both
  // sides ("10001" -> "10,001") and nothing else changed: the tables need
  // not be built.
  if (numbersAtMost(mayFind) && numbersAtMost(mayReplace) && !numberWords && sameNumbers(c.find, c.replace) &&
      sameButNumbers(c.find, c.replace)) {
    return finding{};
  }
  if (sanctionedRename(c.find, c.replace)) return finding{};
  std::array<entityCounts, kEntityKindCount> before = entitiesOf(c.find, mayFind);
  std::array<entityCounts, kEntityKindCount> after = entitiesOf(c.replace, mayReplace);
  std::vector<std::string> lost, gained;
  entityCounts unitsBefore, unitsAfter;
  for (size_t k = 0; k < entityKinds.size(); ++k) {
    const entityKind& kind = entityKinds[k];
    if (k == kNumberKind) {
      // A number is compared with its unit, digits and words alike, so
      // "3" may become "three" and "30 seconds" "30-second".
      if (!mayFind[kNumberKind] && !mayReplace[kNumberKind] && !numberWords) continue;
      // "A fortnight" and "two weeks": the same quantity in other words.
      if (sameQuantitiesInOtherWords(c.find, c.replace)) continue;
      std::map<std::string, std::string> shownBefore, shownAfter;
      std::set<std::string> pluralBefore, pluralAfter;
      const entityCounts qa = quantityCounts(c.find, shownBefore, unitsBefore, pluralBefore);
      const entityCounts qb = quantityCounts(c.replace, shownAfter, unitsAfter, pluralAfter);
      diffCounts(qa, qb, lost, gained);
      allowArticleForOne(c, shownBefore, shownAfter, lost, gained);
      // "30s" may be thirty seconds: it pairs with "30 seconds".
      auto pairSeconds = [](std::vector<std::string>& plain, const std::set<std::string>& plural,
                            std::vector<std::string>& timed) {
        std::erase_if(plain, [&](const std::string& k) {
          if (!plural.contains(k)) return false;
          const auto it = std::find(timed.begin(), timed.end(), k + " s");
          if (it == timed.end()) return false;
          timed.erase(it);
          return true;
        });
      };
      pairSeconds(lost, pluralBefore, gained);
      pairSeconds(gained, pluralAfter, lost);
      if (lost.empty() && gained.empty()) {
        // The same numbers, but a fraction made an ordinal or a count:
        // "a fifth of the requests" and "the fifth of the requests".
        if (std::optional<std::string> f = fractionChanged(c.find, c.replace)) {
          return fault(base::Sprintf("the replacement no longer says the fraction %s that the quotation does, "
                                     "though it keeps its number; keep the fraction (\"a fifth\", \"20 percent\" "
                                     "and \"one in five\" are one), or raise the change with the author in a comment",
                                     *f));
        }
        continue;
      }
      return fault(driftDetail(kind.name, shownAs(lost, shownBefore), shownAs(gained, shownAfter)));
    }
    if (k == kAcronymKind) {
      dropUnits(before[k], unitsBefore);
      dropUnits(after[k], unitsAfter);
    }
    diffCounts(before[k], after[k], lost, gained);
    bool definitionsOnly = false;
    if (k == kAcronymKind) allowDefinedAcronyms(c, before[k], after[k], lost, gained, definitionsOnly);
    if (lost.empty() && gained.empty()) continue;
    if (definitionsOnly && gained.empty()) {
      return fault(base::Sprintf("the replacement drops the chapter's only definition of %s, which it goes on "
                                 "using; keep the definition (the words, then the acronym in parentheses), or raise "
                                 "its removal with the author in a comment",
                                 quoteList(lost)));
    }
    return fault(driftDetail(kind.name, lost, gained));
  }
  // A reference's letter or numeral: "Exhibit A" and "Exhibit B", "(i)"
  // and "(ii)", exchanged or changed.
  // Only a text with a parenthesis or a capital can hold one.
  auto mayReference = [](std::string_view t) {
    return std::any_of(t.begin(), t.end(), [](char ch) { return ch == '(' || (ch >= 'A' && ch <= 'Z'); });
  };
  if (mayReference(c.find) && mayReference(c.replace)) {
    const std::vector<std::string> refsBefore = referencesIn(c.find);
    const std::vector<std::string> refsAfter = referencesIn(c.replace);
    if (refsBefore != refsAfter && !refsBefore.empty() && !refsAfter.empty()) {
      entityCounts rb, ra;
      for (const std::string& r : refsBefore) ++rb[r];
      for (const std::string& r : refsAfter) ++ra[r];
      diffCounts(rb, ra, lost, gained);
      if (lost.empty() && gained.empty()) {
        for (size_t i = 0; i < refsBefore.size() && i < refsAfter.size(); ++i) {
          if (refsBefore[i] != refsAfter[i]) {
            lost = {refsBefore[i]};
            gained = {refsAfter[i]};
            break;
          }
        }
      }
      if (!lost.empty() || !gained.empty()) return fault(driftDetail("reference", lost, gained));
    }
  }
  // Names come last, after the kinds every chapter's facts are made of.
  if (wordsChange || reordered) {
    nameDrift(c, lost, gained);
    if (!lost.empty() || !gained.empty()) return fault(driftDetail("name", lost, gained));
  }
  return finding{};
}

// The checks as results under their names.
CheckResult checkEntityDrift(const editContext& c) { return kEntityDriftCheck(c); }

}  // namespace gates

namespace gates {

namespace {

bool wordByte(char b) { return isDigitByte(b) || isLetterByteASCII(b) || b == '_' || static_cast<unsigned char>(b) >= 0x80; }

// True when the byte at `i` of `t` would run a word on: a letter, digit
// or underscore, or a hyphen or point with one of those beyond it (seen
// from `outward`: -1 looking left, +1 looking right).
bool runsOn(std::string_view t, size_t i, int outward) {
  if (i >= t.size()) return false;
  if (wordByte(t[i])) return true;
  if (t[i] != '-' && t[i] != '.') return false;
  const size_t beyond = outward < 0 ? (i == 0 ? std::string_view::npos : i - 1) : i + 1;
  return beyond < t.size() && wordByte(t[beyond]);
}

}  // namespace

finding protectedKeepsPlace(const chapter::Paragraph& p, const chapter::Span& span, const std::string& replace) {
  struct piece {
    std::string text;
    bool guardLeft, guardRight;  // the side may not run on into new letters
  };
  // Most quotations hold no protected text: the paragraph's offsets are
  // mapped only for one that does.
  const bool any = std::any_of(p.Protected.begin(), p.Protected.end(), [&](const chapter::Span& prot) {
    return prot.Start >= span.Start && prot.End <= span.End && prot.Start < prot.End;
  });
  if (!any) return {};
  std::vector<piece> pieces;
  const base::utf8::OffsetMap at(p.Text);
  const std::string_view text = p.Text;
  for (const chapter::Span& prot : p.Protected) {
    if (prot.Start < span.Start || prot.End > span.End || prot.Start >= prot.End) continue;
    std::string want = chapter::NormalizeQuery(p.Slice(prot));
    if (want.empty()) continue;
    const size_t b = at.ByteOf(static_cast<size_t>(prot.Start));
    const size_t e = at.ByteOf(static_cast<size_t>(prot.End));
    // A side that already ran on in the paragraph, or that ends in a mark
    // rather than a letter, may stand against anything.
    const bool left = wordByte(want.front()) && !(b > 0 && runsOn(text, b - 1, -1));
    const bool right = wordByte(want.back()) && !runsOn(text, e, +1);
    pieces.push_back({std::move(want), left, right});
  }
  if (pieces.empty()) return {};
  // The paragraph's text on either side of the quotation, which the
  // replacement stands between.
  const std::string_view beforeSpan = text.substr(0, at.ByteOf(static_cast<size_t>(span.Start)));
  const std::string_view afterSpan = text.substr(at.ByteOf(static_cast<size_t>(span.End)));
  const std::string edited = std::string(beforeSpan.empty() ? "" : beforeSpan.substr(beforeSpan.size() - 1)) +
                             replace + std::string(afterSpan.substr(0, std::min<size_t>(1, afterSpan.size())));
  const size_t offset = beforeSpan.empty() ? 0 : 1;  // where the replacement starts in `edited`
  auto whole = [&](const piece& pc, size_t pos) {
    const size_t s = pos + offset, e = s + pc.text.size();
    return !(pc.guardLeft && s > 0 && runsOn(edited, s - 1, -1)) && !(pc.guardRight && runsOn(edited, e, +1));
  };
  auto findWhole = [&](const piece& pc, size_t from) {
    for (size_t pos = replace.find(pc.text, from); pos != std::string::npos; pos = replace.find(pc.text, pos + 1)) {
      if (whole(pc, pos)) return pos;
    }
    return std::string::npos;
  };
  size_t from = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const piece& pc = pieces[i];
    const size_t pos = findWhole(pc, from);
    if (pos != std::string::npos) {
      from = pos + pc.text.size();
      continue;
    }
    if (i > 0 && findWhole(pc, 0) != std::string::npos) {
      return fault(base::Sprintf("the replacement moves protected text: %q no longer follows %q; code, identifiers "
                                 "and links keep their order, so edit the words around them where they stand, or "
                                 "raise the order with the author in a comment",
                                 cutRunes(pc.text, 40), cutRunes(pieces[i - 1].text, 40)));
    }
    // Not found whole: carried through in another form, or run on into
    // new characters, both judged before.
  }
  return {};
}

}  // namespace gates

// Capitalization: five checks chosen by the rule file's "mode".
//
//   features  product feature nouns used as common nouns are lower case
//             ("Workflows" -> "workflows"), except inside listed branded
//             names, bold interface labels and runs of capitalized words;
//   vocab     every listed product name has one correct casing;
//   sentence  headings below the chapter title are in sentence case;
//   title     the chapter title (the first H1 of three or more words) is in
//             headline case;
//   midprose  a run of capitalized words in mid-sentence is reported when
//             the chapter writes the same words in lower case elsewhere.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/kinds_internal.h"
#include "rules/shared.h"

namespace rules {

namespace {

namespace uc = base::unicode;
namespace u8 = base::utf8;

using wordSet = std::unordered_set<std::string_view>;

// Lets maps keyed by text be searched with a view, without a copy.
struct textHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Names that a capitalized feature noun may follow and still be a feature
// noun ("Glue Crawlers"), compared exactly as written.
const wordSet kProductNames = {
    "AWS",        "Amazon",     "Glue",       "Azure",      "Microsoft",     "Intune",
    "Entra",      "Defender",   "Windows",    "Teams",      "SharePoint",    "OneDrive",
    "Outlook",    "Google",     "Android",    "Chrome",     "Firebase",      "GitHub",
    "GitLab",     "Bitbucket",  "Jira",       "Confluence", "Salesforce",    "Slack",
    "Stripe",     "Shopify",    "Figma",      "Notion",     "Zoom",          "Databricks",
    "Snowflake",  "Kafka",      "Spark",      "Redis",      "MongoDB",       "PostgreSQL",
    "MySQL",      "Elastic",    "Elasticsearch", "Kibana",  "Grafana",       "Prometheus",
    "Datadog",    "Splunk",     "Tableau",    "Kubernetes", "Docker",        "Terraform",
    "Ansible",    "Airflow",    "Vercel",     "Netlify",    "Cloudflare",    "Heroku",
    "Supabase",   "Unity",      "Unreal",     "Apple",      "iCloud",        "Linux",
    "Ubuntu",     "SageMaker",  "Lambda",     "DynamoDB",   "Redshift",      "Athena",
    "Kinesis",    "EMR",        "S3",         "EC2",
};

// Capitalized words that open ordinary phrases ("The Workflows", "Using
// Crawlers"), so a feature noun after them is still judged.
const wordSet kOrdinaryLeadWords = {
    "a",      "an",     "the",   "in",   "on",     "at",    "for",   "with",  "if",
    "when",   "while",  "after", "before", "using", "under", "see",  "select", "open",
    "click",  "choose", "use",   "these", "those", "some",  "most",  "all",   "each",
    "every",  "your",   "its",   "their", "then",  "unlike", "like", "via",   "within",
};

// Words a headline leaves in lower case.
const wordSet kHeadlineMinorWords = {
    "a",  "an", "and", "as", "at",   "but", "by",  "for", "from", "in", "into", "nor",
    "of", "on", "or",  "over", "so", "the", "to",  "up",  "via",  "with", "yet",
};

// Runs of two or more lower-case words of three letters or more: the
// chapter's lower-case phrases that a mid-prose capitalized run is held
// against.
const base::Regex kLowercasePhrase =
    base::Regex::MustCompile(R"([a-z][a-z]{2,}(?:\s+[a-z][a-z]{2,})+)");

// A run of capitalized words after a lower-case letter, comma or
// semicolon: never a sentence start.
constexpr std::string_view kMidproseRun = R"([a-z,;]\s+([A-Z][a-z]{2,}(?:\s+[A-Z][a-z]{2,})+))";

// ---------------------------------------------------------------------------
// Words

bool isWhite(char32_t r) { return uc::IsSpace(r); }

// The words of `text` split at runs of Unicode white space.
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  size_t start = std::string_view::npos;
  while (i < text.size()) {
    u8::Decoded d = u8::DecodeAt(text, i);
    bool white = d.valid && isWhite(d.rune);
    if (white && start != std::string_view::npos) {
      out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!white && start == std::string_view::npos) {
      start = i;
    }
    i += static_cast<size_t>(d.size);
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::string_view trimWhite(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    u8::Decoded d = u8::DecodeAt(s, b);
    if (!d.valid || !isWhite(d.rune)) break;
    b += static_cast<size_t>(d.size);
  }
  size_t e = s.size();
  while (e > b) {
    size_t k = e - 1;
    while (k > b && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    u8::Decoded d = u8::DecodeAt(s, k);
    if (!d.valid || !isWhite(d.rune) || k + static_cast<size_t>(d.size) != e) break;
    e = k;
  }
  return s.substr(b, e - b);
}

// `s` without the ASCII characters of `cut` at either end.
std::string_view trimChars(std::string_view s, std::string_view cut) {
  size_t b = s.find_first_not_of(cut);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(cut);
  return s.substr(b, e - b + 1);
}

// `s` with its first code point mapped by `map`.
std::string mapFirst(std::string_view s, char32_t (*map)(char32_t)) {
  if (s.empty()) return {};
  u8::Decoded d = u8::DecodeAt(s, 0);
  if (!d.valid) return std::string(s);
  std::string out;
  u8::Append(out, map(d.rune));
  out.append(s.substr(static_cast<size_t>(d.size)));
  return out;
}

bool startsWithUpper(std::string_view s) {
  if (s.empty()) return false;
  u8::Decoded d = u8::DecodeAt(s, 0);
  return d.valid && uc::IsUpper(d.rune);
}

// True when the word's first letter is upper case; false for a word
// without letters.
bool isCapitalizedWord(std::u32string_view w) {
  for (char32_t r : w) {
    if (uc::IsLetter(r)) return uc::IsUpper(r);
  }
  return false;
}

// True when every code point of the (non-empty) word is a letter.
bool isAlphaWord(std::string_view w) {
  if (w.empty()) return false;
  for (size_t i = 0; i < w.size();) {
    u8::Decoded d = u8::DecodeAt(w, i);
    if (!d.valid || !uc::IsLetter(d.rune)) return false;
    i += static_cast<size_t>(d.size);
  }
  return true;
}

// The vocab entries lower-cased whole: an entry of several words stays one.
std::unordered_set<std::string> properSet(const std::vector<std::string>& vocab) {
  std::unordered_set<std::string> out;
  for (const std::string& v : vocab) out.insert(uc::ToLower(v));
  return out;
}

// ---------------------------------------------------------------------------
// Headings

struct casingCount {
  int candidates = 0;
  int capitalized = 0;
};

// Calls fn(word) for each word of `text` split at white space, until fn
// returns false.
template <typename F>
void eachWord(std::string_view text, F&& fn) {
  size_t i = 0;
  size_t start = std::string_view::npos;
  while (i < text.size()) {
    u8::Decoded d = u8::DecodeAt(text, i);
    bool white = d.valid && isWhite(d.rune);
    if (white && start != std::string_view::npos) {
      if (!fn(text.substr(start, i - start))) return;
      start = std::string_view::npos;
    } else if (!white && start == std::string_view::npos) {
      start = i;
    }
    i += static_cast<size_t>(d.size);
  }
  if (start != std::string_view::npos) fn(text.substr(start));
}

// True when `text` has at least `n` words.
bool hasWords(std::string_view text, size_t n) {
  size_t count = 0;
  eachWord(text, [&](std::string_view) { return ++count < n; });
  return count >= n;
}

// Counts the significant words after the first (not minor, not a proper
// word of the vocab, letters only) and how many of them are capitalized.
// Fewer than three words count nothing.
//
// Both modes only ask whether there are candidates and whether every one
// is capitalized, so the count ends at the first lower-case candidate: the
// counts then differ from a full count, the answers do not. (The sentence
// check runs over every paragraph, prose included, whose scope the run
// judges later.)
casingCount headingCasing(std::string_view text, const std::unordered_set<std::string>& proper) {
  casingCount c;
  if (!hasWords(text, 3)) return c;
  bool first = true;
  std::string lower;
  eachWord(text, [&](std::string_view word) {
    if (first) {
      first = false;
      return true;
    }
    std::string_view w = trimChars(word, ".,:;!?\"'()");
    if (w.empty() || !isAlphaWord(w)) return true;
    lower = uc::ToLower(w);
    if (proper.count(lower) != 0 || kHeadlineMinorWords.count(lower) != 0) return true;
    ++c.candidates;
    if (startsWithUpper(w)) {
      ++c.capitalized;
      return true;
    }
    return false;
  });
  return c;
}

// The Pid of the chapter's first "P" paragraph with text beyond white
// space; none when it has no such paragraph. Headings before it (the
// chapter's front matter) are never judged by the sentence mode.
std::optional<int64_t> firstZororPid(const chapter::Chapter& ch) {
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Tag == "P" && !trimWhite(p.Text).empty()) return p.Pid;
  }
  return std::nullopt;
}

int64_t runeCount(std::string_view s) { return static_cast<int64_t>(u8::Count(s)); }

Diagnostic wholeParagraph(const chapter::Paragraph& p, const std::string& message) {
  Diagnostic d;
  d.Pid = p.Pid;
  d.Span = {0, runeCount(p.Text)};
  d.Message = message;
  return d;
}

// The chapter title: judged once, on the first H1 of three or more words.
class titleCasingRule : public Rule, public DocumentScoped {
 public:
  titleCasingRule(rules::Meta m, std::unordered_set<std::string> proper)
      : m_(std::move(m)), proper_(std::move(proper)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Tag != "H1" || p.Text.empty() || !hasWords(p.Text, 3)) continue;
      casingCount c = headingCasing(p.Text, proper_);
      if (c.candidates == 0 || c.capitalized == c.candidates) return {};
      return {wholeParagraph(p, m_.Message)};
    }
    return {};
  }
  std::string ID() const override { return m_.ID; }
  rules::Meta Meta() const override { return m_; }

 private:
  rules::Meta m_;
  std::unordered_set<std::string> proper_;
};

base::Result<std::unique_ptr<Rule>> newHeadingCasing(const ruleFile& f) {
  std::unordered_set<std::string> proper = properSet(f.Vocab);
  if (f.Mode == "title") {
    return std::unique_ptr<Rule>(std::make_unique<titleCasingRule>(meta(f), std::move(proper)));
  }
  // Sentence mode. The first prose paragraph is found once per chapter.
  auto first = std::make_shared<std::optional<int64_t>>();
  auto prepare = [first](const chapter::Chapter& ch) { *first = firstZororPid(ch); };
  std::string message = f.Message;
  auto check = [first, proper = std::move(proper), message](const chapter::Chapter&,
                                                            const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    if (p.Tag == "H1") return out;
    if (first->has_value() && p.Pid < **first) return out;
    casingCount c = headingCasing(p.Text, proper);
    if (c.candidates >= 2 && c.capitalized == c.candidates) out.push_back(wholeParagraph(p, message));
    return out;
  };
  return std::unique_ptr<Rule>(
      std::make_unique<documentParagraphRule>(meta(f), std::move(check), std::move(prepare)));
}

// ---------------------------------------------------------------------------
// Vocab

struct term {
  base::Regex re;
  std::string correct;  // the entry exactly as the file writes it
};

base::Result<std::unique_ptr<Rule>> newVocabCasing(const ruleFile& f) {
  if (f.Vocab.empty()) return base::Errorf("rule %s: vocab capitalization needs a vocab list", f.ID);
  std::vector<term> terms;
  std::vector<base::Regex> all;
  for (const std::string& v : f.Vocab) {
    base::Result<base::Regex> re = compile(f.ID, "(?i)\\b" + base::QuoteMeta(v) + "\\b");
    if (!re.ok()) return re.error();
    all.push_back(*re);
    terms.push_back({std::move(re).value(), v});
  }
  anyPattern any(all);
  std::string message = f.Message;
  bool autofix = f.Autofix;
  auto check = [terms = std::move(terms), any = std::move(any), message,
                autofix](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    if (!any.mayMatch(p.Text)) return out;
    for (const term& t : terms) {
      forEachGroup(p.Text, t.re, 0, [&](const groupHit& h) {
        if (h.text == t.correct) return;
        Diagnostic d;
        d.Span = h.span;
        d.Message = base::Sprintf("%s Write %q, not %q.", message, t.correct, h.text);
        if (autofix) d.Fix = Fix{std::string(h.text), t.correct};
        out.push_back(std::move(d));
      });
    }
    return out;
  };
  return std::unique_ptr<Rule>(std::make_unique<paragraphRule>(meta(f), std::move(check)));
}

// ---------------------------------------------------------------------------
// Features

// The plural of a capitalized token: "es" after s, x, sh and ch; "ies" for
// a final y; "s" otherwise. ("Key" gives "Keies": the rule is mechanical.)
std::string pluralOf(const std::string& w) {
  auto ends = [&](std::string_view suffix) {
    return w.size() >= suffix.size() && w.compare(w.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (ends("s") || ends("x") || ends("sh") || ends("ch")) return w + "es";
  if (ends("y")) return w.substr(0, w.size() - 1) + "ies";
  return w + "s";
}

// True when the code point before `start`, past white space, ends a
// sentence or is the start of the text.
bool featureSentenceInitial(std::u32string_view rs, size_t start) {
  size_t i = std::min(start, rs.size());
  while (i > 0 && isWhite(rs[i - 1])) --i;
  if (i == 0) return true;
  char32_t r = rs[i - 1];
  return r == '.' || r == '!' || r == '?';
}

// The word (with its punctuation) before `start`, past white space.
std::u32string_view featureWordBefore(std::u32string_view rs, size_t start) {
  size_t i = std::min(start, rs.size());
  while (i > 0 && isWhite(rs[i - 1])) --i;
  size_t j = i;
  while (j > 0 && !isWhite(rs[j - 1])) --j;
  return rs.substr(j, i - j);
}

// The word (with its punctuation) after `end`, past white space.
std::u32string_view featureWordAfter(std::u32string_view rs, size_t end) {
  size_t i = std::min(end, rs.size());
  while (i < rs.size() && isWhite(rs[i])) ++i;
  size_t j = i;
  while (j < rs.size() && !isWhite(rs[j])) ++j;
  return rs.substr(i, j - i);
}

// A vocab entry that exempts the token matches inside it.
struct exemption {
  std::string entry;
  base::Regex re;
};

base::Result<std::unique_ptr<Rule>> newFeatureNounCasing(const ruleFile& f) {
  if (f.Tokens.empty()) {
    return base::Errorf("rule %s: features capitalization needs a tokens list", f.ID);
  }
  std::string alternatives;
  std::vector<std::string> forms;
  for (const std::string& t : f.Tokens) {
    std::string lower = uc::ToLower(trimWhite(t));
    if (lower.empty()) continue;
    std::string cap = mapFirst(lower, uc::ToUpper);
    for (const std::string& form : {cap, pluralOf(cap)}) {
      if (!alternatives.empty()) alternatives.push_back('|');
      alternatives += base::QuoteMeta(form);
      forms.push_back(form);
    }
  }
  base::Result<base::Regex> tokens = compile(f.ID, "\\b(?:" + alternatives + ")\\b");
  if (!tokens.ok()) return tokens.error();
  std::vector<exemption> exemptions;
  for (const std::string& v : f.Vocab) {
    base::Result<base::Regex> re = compile(f.ID, "\\b" + base::QuoteMeta(v) + "\\b");
    if (!re.ok()) return re.error();
    exemptions.push_back({v, std::move(re).value()});
  }
  // The token pattern matches one of the forms exactly, and an exemption
  // matches its entry's exact text, so only the entries that contain a
  // form can exempt a match of it.
  std::unordered_map<std::string, std::vector<size_t>, textHash, std::equal_to<>> exemptersOf;
  for (const std::string& form : forms) {
    std::vector<size_t>& ex = exemptersOf[form];
    for (size_t i = 0; i < exemptions.size(); ++i) {
      if (exemptions[i].entry.find(form) != std::string::npos) ex.push_back(i);
    }
  }

  std::string message = f.Message;
  auto check = [tokens = std::move(tokens).value(), exemptions = std::move(exemptions),
                exemptersOf = std::move(exemptersOf), message](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    if (p.InTable() || p.Tag == "CAPTION") return out;
    std::u32string runes;  // built on the first token match
    // The byte spans of each exemption, found on first need.
    std::unordered_map<size_t, std::vector<base::ByteSpan>> exemptSpans;
    forEachGroup(p.Text, tokens, 0, [&](const groupHit& h) {
      const base::ByteSpan& b = h.groups[0];
      auto candidates = exemptersOf.find(h.text);
      if (candidates != exemptersOf.end()) {
        for (size_t i : candidates->second) {
          auto it = exemptSpans.find(i);
          if (it == exemptSpans.end()) {
            it = exemptSpans.emplace(i, exemptions[i].re.FindAll(p.Text)).first;
          }
          for (const base::ByteSpan& e : it->second) {
            if (e.start < e.end && e.start <= b.start && e.end >= b.end) return;
          }
        }
      }
      for (const chapter::Span& bold : p.Bold) {
        if (bold.Start < h.span.End && h.span.Start < bold.End) return;
      }
      if (runes.empty()) runes = u8::Decode(p.Text);
      size_t start = static_cast<size_t>(h.span.Start);
      size_t end = static_cast<size_t>(h.span.End);
      // In a list item a sentence-initial match is judged like any other.
      if (featureSentenceInitial(runes, start) && !p.List) return;
      std::u32string_view before = featureWordBefore(runes, start);
      if (!before.empty() && isCapitalizedWord(before)) {
        std::string word = u8::Encode(before);
        bool ordinary = kOrdinaryLeadWords.count(uc::ToLower(word)) != 0;
        bool product = kProductNames.count(trimChars(word, ",.;:()\"'")) != 0;
        // A capitalized word that is neither ordinary nor a product: the
        // match continues a longer proper name.
        if (!ordinary && !product) return;
      }
      std::u32string_view after = featureWordAfter(runes, end);
      if (!after.empty() &&
          (isCapitalizedWord(after) || (after[0] >= '0' && after[0] <= '9') || after[0] == '#')) {
        return;
      }
      Diagnostic d;
      d.Span = h.span;
      d.Message = foundMessage(message, h.text);
      d.Fix = Fix{std::string(h.text), mapFirst(h.text, uc::ToLower)};
      out.push_back(std::move(d));
    });
    return out;
  };
  return std::unique_ptr<Rule>(std::make_unique<paragraphRule>(meta(f), std::move(check)));
}

// ---------------------------------------------------------------------------
// Midprose

// What the mid-prose check learns about a chapter, kept for the last
// chapter examined (one entry for the whole program). The entry is keyed by
// the chapter's content as these tests read it (tag, editability and text
// of every paragraph), so a chapter built anew is never served an earlier
// chapter's data, even at the same address, and an unchanged chapter
// examined again is not walked again.
struct chapterFacts {
  struct paraKey {
    std::string tag;
    bool editable = false;
    std::string text;
    bool operator==(const paraKey&) const = default;
  };
  bool valid = false;
  std::vector<paraKey> key;
  std::optional<std::unordered_set<std::string>> properNouns;
  std::optional<std::string> phrases;  // lowercasePhrasesOf
  std::unordered_map<std::string, bool> inPhrases;  // memo of phrase lookups
  // Every run of k blank-separated pieces of every lower-case phrase, by k:
  // a phrase of k pieces is in the phrase text exactly when it is one of
  // these, and a set lookup keeps a book-length chapter from rescanning the
  // whole text for each candidate.
  std::unordered_map<size_t, std::unordered_set<std::string>> grams;
};

// The runs of `k` pieces of the lower-case phrases, joined by one blank as
// in the text.
std::unordered_set<std::string> gramsOf(const std::string& phrases, size_t k) {
  std::unordered_set<std::string> out;
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  // The text is " phrase \n" repeated.
  while (pos < phrases.size()) {
    size_t end = phrases.find(" \n", pos + 1);
    if (end == std::string::npos) break;
    std::string_view phrase(phrases.data() + pos + 1, end - pos - 1);
    pieces.clear();
    size_t a = 0;
    for (size_t b = 0; b <= phrase.size(); ++b) {
      if (b == phrase.size() || phrase[b] == ' ') {
        pieces.push_back(phrase.substr(a, b - a));
        a = b + 1;
      }
    }
    for (size_t i = 0; i + k <= pieces.size(); ++i) {
      const char* first = pieces[i].data();
      const char* last = pieces[i + k - 1].data() + pieces[i + k - 1].size();
      out.emplace(first, size_t(last - first));
    }
    pos = end + 2;
  }
  return out;
}

chapterFacts& midproseCache() {
  static chapterFacts facts;
  return facts;
}

bool sameChapter(const std::vector<chapterFacts::paraKey>& key, const chapter::Chapter& ch) {
  if (key.size() != ch.Paragraphs.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    const chapter::Paragraph& p = ch.Paragraphs[i];
    if (key[i].editable != p.Editable || key[i].tag != p.Tag || key[i].text != p.Text) return false;
  }
  return true;
}

// The cache entry for `ch`, replaced when it holds another chapter.
chapterFacts& factsFor(const chapter::Chapter& ch) {
  chapterFacts& c = midproseCache();
  if (c.valid && sameChapter(c.key, ch)) return c;
  c = chapterFacts{};
  c.valid = true;
  c.key.reserve(ch.Paragraphs.size());
  for (const chapter::Paragraph& p : ch.Paragraphs) c.key.push_back({p.Tag, p.Editable, p.Text});
  return c;
}

// " phrase \n" for every lower-case phrase of every editable paragraph with
// text, in order.
std::string lowercasePhrasesOf(const chapter::Chapter& ch) {
  std::string out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!p.Editable || p.Text.empty()) continue;
    for (const base::ByteSpan& m : kLowercasePhrase.FindAll(p.Text)) {
      out.push_back(' ');
      out.append(p.Text, m.start, m.size());
      out += " \n";
    }
  }
  return out;
}

// Per call of a midprose rule's Check: the cache entry once it has been
// checked against that call's chapter.
struct midproseRun {
  chapterFacts* facts = nullptr;
};

base::Result<std::unique_ptr<Rule>> newMidZororCasing(const ruleFile& f) {
  base::Result<base::Regex> run = compile(f.ID, kMidproseRun);
  if (!run.ok()) return run.error();
  std::unordered_set<std::string> proper = properSet(f.Vocab);

  auto state = std::make_shared<midproseRun>();
  auto prepare = [state](const chapter::Chapter&) { state->facts = nullptr; };
  std::string message = f.Message;
  auto check = [state, run = std::move(run).value(), proper = std::move(proper), message](
                   const chapter::Chapter& ch, const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    forEachGroup(p.Text, run, 1, [&](const groupHit& h) {
      const base::ByteSpan& g = h.groups[1];
      if (g.end < p.Text.size()) {
        u8::Decoded next = u8::DecodeAt(p.Text, g.end);
        if (next.valid && uc::IsLetter(next.rune)) return;  // ends mid-word
      }
      // The chapter's facts are looked up once per run, on the first
      // candidate, and computed once per chapter.
      if (state->facts == nullptr) state->facts = &factsFor(ch);
      chapterFacts& facts = *state->facts;
      if (!facts.properNouns) facts.properNouns = properNouns(ch);

      std::vector<std::string_view> words = splitWords(h.text);
      std::vector<std::string> lowered;
      lowered.reserve(words.size());
      for (std::string_view w : words) lowered.push_back(uc::ToLower(w));
      auto all = [&](const std::unordered_set<std::string>& set) {
        return std::all_of(lowered.begin(), lowered.end(),
                           [&](const std::string& w) { return set.count(w) != 0; });
      };
      if (all(*facts.properNouns)) return;
      std::string phrase = uc::ToLower(h.text);
      if (proper.count(phrase) != 0 || all(proper)) return;
      if (isCitedTitle(p.Text, h.span)) return;

      auto memo = facts.inPhrases.find(phrase);
      if (memo == facts.inPhrases.end()) {
        if (!facts.phrases) facts.phrases = lowercasePhrasesOf(ch);
        bool found;
        if (phrase.find('\n') != std::string::npos) {
          found = facts.phrases->find(" " + phrase + " ") != std::string::npos;
        } else {
          const size_t k = size_t(std::count(phrase.begin(), phrase.end(), ' ')) + 1;
          auto g = facts.grams.find(k);
          if (g == facts.grams.end()) g = facts.grams.emplace(k, gramsOf(*facts.phrases, k)).first;
          found = g->second.count(phrase) != 0;
        }
        memo = facts.inPhrases.emplace(phrase, found).first;
      }
      if (!memo->second) return;
      Diagnostic d;
      d.Span = h.span;
      d.Message = foundMessage(message, h.text);
      out.push_back(std::move(d));
    }, /*allGroups=*/true);
    return out;
  };
  return std::unique_ptr<Rule>(
      std::make_unique<documentParagraphRule>(meta(f), std::move(check), std::move(prepare)));
}

}  // namespace

base::Result<std::unique_ptr<Rule>> newCapitalization(const ruleFile& f) {
  if (f.Mode == "title" || f.Mode == "sentence") return newHeadingCasing(f);
  if (f.Mode == "vocab") return newVocabCasing(f);
  if (f.Mode == "features") return newFeatureNounCasing(f);
  if (f.Mode == "midprose") return newMidZororCasing(f);
  return base::Errorf(
      "rule %s: capitalization mode must be vocab, sentence, title, midprose, or features", f.ID);
}

}  // namespace rules

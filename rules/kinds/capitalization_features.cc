// Capitalization, mode "features": product feature nouns used as common
// nouns are lower case ("Workflows" -> "workflows"), except inside listed
// branded names, bold interface labels and runs of capitalized words.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/capitalization.h"
#include "rules/internal/kinds.h"
#include "rules/internal/rule_shapes.h"

namespace rules::caps {

namespace {

namespace uc = base::unicode;
namespace u8 = base::utf8;

using wordSet = std::unordered_set<std::string_view>;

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
  while (i > 0 && uc::IsSpace(rs[i - 1])) --i;
  if (i == 0) return true;
  char32_t r = rs[i - 1];
  return r == '.' || r == '!' || r == '?';
}

// The word (with its punctuation) before `start`, past white space.
std::u32string_view featureWordBefore(std::u32string_view rs, size_t start) {
  size_t i = std::min(start, rs.size());
  while (i > 0 && uc::IsSpace(rs[i - 1])) --i;
  size_t j = i;
  while (j > 0 && !uc::IsSpace(rs[j - 1])) --j;
  return rs.substr(j, i - j);
}

// The word (with its punctuation) after `end`, past white space.
std::u32string_view featureWordAfter(std::u32string_view rs, size_t end) {
  size_t i = std::min(end, rs.size());
  while (i < rs.size() && uc::IsSpace(rs[i])) ++i;
  size_t j = i;
  while (j < rs.size() && !uc::IsSpace(rs[j])) ++j;
  return rs.substr(i, j - i);
}

// Whether `before`, the text ahead of a match, is a numbered label and its
// separator alone ("Listing 4-3: ", "Figure 2. "): the match opens the
// title that follows the label, as a sentence's first word does.
bool afterNumberedLabel(std::string_view before) {
  static const base::Regex re = base::Regex::MustCompile(
      "^\\s*[A-Z][a-z]+\\s+\\d+(?:[.\\-\u2013]\\d+)*\\s*[:.\u2013\u2014-]?\\s*$");
  return re.Match(before);
}

// Whether the paragraph sets `form` alone inside quotation marks ("the
// "Release" file"): there it is the name of a file, field or value, and
// the paragraph's other uses of it name the same thing.
bool quotedAlone(std::string_view text, std::string_view form) {
  for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"\"", "\""},
                             {"\u201C", "\u201D"}, {"\u2018", "\u2019"}, {"'", "'"}}) {
    std::string q = std::string(open) + std::string(form) + std::string(close);
    if (text.find(q) != std::string_view::npos) return true;
  }
  return false;
}

// A vocab entry that exempts the token matches inside it.
struct exemption {
  std::string entry;
  base::Regex re;
};

// The exemptions whose entry holds each form, by form, learnt as forms
// are met; shared by the copies of a rule, and safe from several threads.
class exempters {
 public:
  std::vector<size_t> of(std::string_view form, const std::vector<exemption>& exemptions) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = known_.find(form);
    if (it == known_.end()) {
      std::vector<size_t> ex;
      for (size_t i = 0; i < exemptions.size(); ++i) {
        if (exemptions[i].entry.find(form) != std::string::npos) ex.push_back(i);
      }
      it = known_.emplace(std::string(form), std::move(ex)).first;
    }
    return it->second;
  }

 private:
  std::mutex mu_;
  std::unordered_map<std::string, std::vector<size_t>, textHash, std::equal_to<>> known_;
};

// The forms that the chapter uses as the last word of a name it gives
// with an article: "the Debian Policy" makes "Policy" a name's word, and
// "the Policy" there is that name cut short. The word before the form is
// capitalized, neither an ordinary lead word nor a product (whose feature
// nouns stay common nouns), and no capitalized word, digit or "#" follows.
std::unordered_set<std::string> namedHeads(const chapter::Chapter& ch, const base::Regex& named) {
  std::unordered_set<std::string> out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!p.Editable || p.Text.empty()) continue;
    for (const std::vector<base::ByteSpan>& g : named.FindAllSubmatch(p.Text)) {
      std::string name(p.Text.substr(g[1].start, g[1].size()));
      if (kOrdinaryLeadWords.count(uc::ToLower(name)) || kProductNames.count(name)) continue;
      const std::u32string after = u8::Decode(p.Text.substr(g[2].end, 64));
      std::u32string_view next = featureWordAfter(after, 0);
      if (!next.empty() && (isCapitalizedWord(next) || (next[0] >= '0' && next[0] <= '9') || next[0] == '#')) {
        continue;
      }
      out.emplace(p.Text.substr(g[2].start, g[2].size()));
    }
  }
  return out;
}

// Per run of a features rule's Check: the chapter's named heads, found on
// the first match that needs them. A run's paragraphs are checked in turn
// on the thread that began it, so each thread keeps its own.
std::optional<std::unordered_set<std::string>>& runHeads() {
  thread_local std::optional<std::unordered_set<std::string>> heads;
  return heads;
}

}  // namespace

base::Result<std::unique_ptr<Rule>> newFeatureNounCasing(const ruleFile& f) {
  if (f.Tokens.empty()) {
    return base::Errorf("rule %s: features capitalization needs a tokens list", f.ID);
  }
  std::string alternatives;
  std::vector<std::string> forms;
  for (const std::string& t : f.Tokens) {
    std::string lower = uc::ToLower(uc::TrimSpace(t));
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
  base::Result<base::Regex> named =
      compile(f.ID, "\\b(?:[Tt]he|[Tt]his|[Tt]hat) ([A-Z][\\w-]+) (" + alternatives + ")\\b");
  if (!named.ok()) return named.error();
  // Every match is one of the forms exactly: a paragraph that holds none
  // of them has nothing to report.
  literalHint hint = literalHint::ofLiterals(forms, false);
  std::vector<exemption> exemptions;
  for (const std::string& v : f.Vocab) {
    base::Result<base::Regex> re = compile(f.ID, "\\b" + base::QuoteMeta(v) + "\\b");
    if (!re.ok()) return re.error();
    exemptions.push_back({v, std::move(re).value()});
  }
  // The token pattern matches one of the forms exactly, and an exemption
  // matches its entry's exact text, so only the entries that contain a
  // form can exempt a match of it. Worked out for a form when it is first
  // matched: most forms never are.
  auto exemptersOf = std::make_shared<exempters>();

  std::string message = f.Message;
  auto prepare = [](const chapter::Chapter&) { runHeads().reset(); };
  auto check = [tokens = std::move(tokens).value(), named = std::move(named).value(),
                exemptions = std::move(exemptions), exemptersOf = std::move(exemptersOf), message,
                hint = std::move(hint)](const chapter::Chapter& ch, const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    if (p.InTable() || p.Tag == "CAPTION" || !hint.mayMatch(p.Text)) return out;
    std::u32string runes;  // built on the first token match
    // The byte spans of each exemption, found on first need.
    std::unordered_map<size_t, std::vector<base::ByteSpan>> exemptSpans;
    forEachGroup(p.Text, tokens, 0, [&](const groupHit& h) {
      const base::ByteSpan& b = h.groups[0];
      for (size_t i : exemptersOf->of(h.text, exemptions)) {
        auto it = exemptSpans.find(i);
        if (it == exemptSpans.end()) {
          it = exemptSpans.emplace(i, exemptions[i].re.FindAll(p.Text)).first;
        }
        for (const base::ByteSpan& e : it->second) {
          if (e.start < e.end && e.start <= b.start && e.end >= b.end) return;
        }
      }
      for (const chapter::Span& bold : p.Bold) {
        if (bold.Start < h.span.End && h.span.Start < bold.End) return;
      }
      if (runes.empty()) runes = u8::Decode(p.Text);
      size_t start = static_cast<size_t>(h.span.Start);
      size_t end = static_cast<size_t>(h.span.End);
      // A sentence's first word keeps its capital, in a list item too, and
      // so does the first word of a title after its numbered label.
      if (featureSentenceInitial(runes, start) || afterNumberedLabel(p.Text.substr(0, b.start))) return;
      // A word the paragraph quotes alone is the name of a file or field.
      if (quotedAlone(p.Text, h.text)) return;
      std::u32string_view before = featureWordBefore(runes, start);
      // "the Policy" where the chapter names "the Debian Policy".
      if (before == U"the" || before == U"The" || before == U"this") {
        std::optional<std::unordered_set<std::string>>& heads = runHeads();
        if (!heads) heads = namedHeads(ch, named);
        if (heads->count(std::string(h.text))) return;
      }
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
  return std::unique_ptr<Rule>(
      std::make_unique<documentParagraphRule>(meta(f), std::move(check), std::move(prepare)));
}

}  // namespace rules::caps

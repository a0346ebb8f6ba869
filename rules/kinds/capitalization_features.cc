// Capitalization, mode "features": product feature nouns used as common
// nouns are lower case ("Workflows" -> "workflows"), except inside listed
// branded names, bold interface labels and runs of capitalized words.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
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
  // Every match is one of the forms exactly: a paragraph, or a chapter,
  // that holds none of them has nothing to report.
  literalHint hint = literalHint::ofLiterals(forms, false);
  const anyPattern any({*tokens}, {hint});
  paragraphRule::selectFunc select = any.selector();
  std::optional<paragraphRule::literals> gate = any.gate();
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
  auto check = [tokens = std::move(tokens).value(), exemptions = std::move(exemptions),
                exemptersOf = std::move(exemptersOf), message, hint = std::move(hint)](const chapter::Paragraph& p) {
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
      // A sentence's first word keeps its capital, in a list item too.
      if (featureSentenceInitial(runes, start)) return;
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
  return std::unique_ptr<Rule>(
      std::make_unique<paragraphRule>(meta(f), std::move(check), std::move(select), std::move(gate)));
}

}  // namespace rules::caps

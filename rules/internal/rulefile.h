// Rule files as the loader reads them: the decoded file (ruleFile), its
// Meta, the kind-independent checks, the compiled exclusions, and
// compileRule, which hands a checked file to the constructor of its kind
// (kinds.h).
//
//   base::Result<rules::ruleFile> f = rules::parseRuleFile(bytes);
//   if (!f.ok()) return f.error();
//   base::Result<std::unique_ptr<rules::Rule>> r = rules::compileRule(*f);
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/once.h"
#include "base/regex.h"
#include "base/yaml.h"
#include "chapter/chapter.h"
#include "rules/rule.h"

namespace rules {
// The error for a YAML value of the wrong shape under `key`: "yaml: line
// %d: key %q: cannot read <what it is> as <want>". Shared by the rule-file
// and profile decoders.
base::Error shapeError(const base::yaml::Node& n, std::string_view key, std::string_view want);

// One entry of a rewrite rule's "rewrites".
struct rewriteFile {
  std::string Pattern;      // "pattern"
  std::string Replacement;  // "replacement"
  int64_t Group = 0;        // "group"; 0 means the rule's own "group"
  std::vector<std::string> Evidence;  // "evidence"; empty means the rule's own
  bool operator==(const rewriteFile&) const = default;
};

// One rule file as read, every key optional to the reader. Defaults are the
// reader's: empty texts and lists, false, 0. (Severity and Scope stay empty
// here; meta() supplies "warning" and "zoror".) A field added here is also
// written into the built-in rule image (encodeRuleFile, image.cc).
struct ruleFile {
  std::string ID;                 // "id"
  std::string Type;               // "type": the kind, compared exactly
  rules::Severity Severity;       // "severity"
  rules::Scope Scope;             // "scope"
  bool Autofix = false;           // "autofix"
  std::string Message;            // "message"
  std::string StyleRef;           // "styleRef"
  std::string Docs;               // "docs"
  std::string Why;                // "why"
  std::vector<chapter::Tag> ExemptTags;  // "exemptTags"
  bool ExemptCells = false;       // "exemptCells"
  bool IgnoreCase = false;        // "ignorecase": "(?i)" before every pattern
  std::map<std::string, std::string> Swap;  // "swap": keys in byte order
  std::vector<std::string> Tokens;          // "tokens"
  std::string Pattern;            // "pattern"
  std::string Replacement;        // "replacement"
  std::vector<rewriteFile> Rewrites;        // "rewrites"
  int64_t Group = 0;              // "group": 0 is the whole match
  std::vector<std::string> Exclude;         // "exclude"
  std::vector<std::string> Evidence;        // "evidence" (evidence below)
  std::vector<std::vector<std::string>> Either;  // "either"
  std::string First;              // "first"
  std::string Then;               // "then"
  std::vector<std::string> Exempt;          // "exempt"
  std::vector<std::string> Vocab;           // "vocab"
  std::string Mode;               // "mode"
  bool operator==(const ruleFile&) const = default;
};

// Decodes one rule file. Keys without a field are ignored; a repeated key,
// a value of the wrong shape (a word where a boolean belongs, a mapping
// where a list belongs) and every YAML error fail with the YAML reader's
// message ("yaml: line N: ..."). The loader wraps it as
// "parsing style rule %s: %w".
base::Result<ruleFile> parseRuleFile(std::string_view bytes);

// The rule file a document tree holds, as parseRuleFile reads it.
base::Result<ruleFile> decodeRuleFile(const base::yaml::Node& doc);

// A quick reading of the plain shapes the built-in rule files are written
// in (top-level keys; one-line plain, quoted and "[...]" values; ">-", ">",
// "|" and "|-" blocks of one indentation; lists of those and of one-line
// mappings; mappings of one-line values), giving the tree base::yaml::Parse
// gives; nullopt for any other text, including every one the parser would
// refuse, which is then the parser's to read.
std::optional<base::yaml::Node> quickRuleYAML(std::string_view text);

// parseRuleFile, reading with quickRuleYAML where it can. The loader uses it
// for the built-in files only, whose every reading the build's tests
// compare with the parser's.
base::Result<ruleFile> parseRuleFileQuick(std::string_view bytes);

// The Meta of a rule file: Severity "warning" when empty, Scope "zoror"
// when empty, Docs and Why trimmed of white space, Type the file's "type",
// the rest copied.
rules::Meta meta(const ruleFile& f);

// The kind-independent checks, first failure wins:
//   "missing id"
//   "rule %s: id must start with a package name (tovrel, cmos)"
//   "rule %s: missing message (editors read this)"
//   "rule %s: missing styleRef (every rule cites the house style)"
//   "rule %s: missing docs (the rules reference is generated from it)"
//   "rule %s: unknown severity %q"
//   "rule %s: unknown scope %q"
//   "rule %s: group must be 0 or more (got %d)"  (the rule's or a rewrite's)
//   "rule %s: evidence needs autofix (without it every fix is a suggestion)"
//     (the rule's or a rewrite's "evidence" on a rule that is not autofix)
//   "rule %s: evidence needs a rule that fixes (regex, rewrite, substitution
//     or consistency), not %q"
base::Error validate(const ruleFile& f);

// The compiled "exclude" patterns of one rule. With two or more, one
// pattern that joins them all, compiled on first use, answers in one
// search (it matches exactly where one of them does); when the join does
// not compile (two patterns naming the same group, or a join too large for
// the engine) each pattern is tried in turn. Copies share the join; safe
// to use from several threads at once.
struct excluder {
  std::vector<base::Regex> patterns;
  // True when any pattern matches anywhere in `text`.
  bool excluded(std::string_view text) const;

 private:
  friend base::Result<excluder> compileExcludes(const ruleFile& f);
  struct joined {
    std::string pattern;
    base::Once once;
    bool ok = false;
    base::Regex re;
  };
  std::shared_ptr<joined> join_;
};

// Each "exclude" entry as written (no wordPattern), "(?i)" in front under
// ignorecase, compiled with compile() (match.h), whose error is returned
// unchanged.
base::Result<excluder> compileExcludes(const ruleFile& f);

// "evidence": the context that proves the defect a mechanical fix mends.
// An autofix rule's match (the whole match of a regex or rewrite pattern,
// the found word of a substitution or consistency rule) keeps its fix only
// when one of the evidence patterns matches the paragraph text from the
// match's first byte on, anchored there: "^" and the pattern's start both
// mean the match's start, and the pattern may read past the match's end
// (the word after an opener, the noun after a compound). A match without
// evidence is still reported, with its message, and its fix becomes a
// suggestion for a person. A rewrite entry's own "evidence" stands in for
// the rule's; a rule or entry with none keeps every fix. Patterns are
// regular expressions as written, "(?i)" in front under ignorecase.
//
//   evidence:
//     - '(?:In this chapter|For example) (?:we|you|the|a|an|this)\b'
class evidence {
 public:
  evidence() = default;
  bool empty() const { return patterns_.empty(); }

 private:
  friend base::Result<evidence> compileEvidence(const ruleFile& f, const std::vector<std::string>& entries);
  friend class evidenceScan;
  std::vector<base::Regex> patterns_;  // each anchored at its start
};

// The evidence over one text, for the findings of one check of it: each
// pattern's program is chosen for the text once, on the first finding
// that asks, so that findings of a long paragraph do not each read the
// rest of it. `ev` and `text` must outlive the scan.
class evidenceScan {
 public:
  evidenceScan(const evidence& ev, std::string_view text) : ev_(ev), text_(text) {}
  // True when no pattern is named, or one matches the text at `at`.
  bool proven(size_t at);

 private:
  const evidence& ev_;
  std::string_view text_;
  std::vector<std::optional<base::Regex::Searcher>> searchers_;  // by pattern, made on first use
};

// The compiled `entries` (the rule's or one rewrite's "evidence"): each
// compiled as written with compile() (match.h), whose error is returned
// unchanged, then kept anchored.
base::Result<evidence> compileEvidence(const ruleFile& f, const std::vector<std::string>& entries);

// Turns `d`'s fix into its suggestion when the evidence does not prove it
// at byte `at` of the scan's text (the match's start).
void requireEvidence(evidenceScan& ev, size_t at, Diagnostic& d);

// validate(), then the kind's constructor by the exact text of "type"
// ("regex", "rewrite", "existence", "conditional", "consistency",
// "substitution", "capitalization"); any other type, the empty one
// included: "rule %s: unknown type %q".
base::Result<std::unique_ptr<Rule>> compileRule(const ruleFile& f);

}  // namespace rules

// Reading and checking one rule file.
#include "base/format.h"
#include "base/once.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "base/yaml.h"
#include "rules/internal/rulefile.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

// Turns the YAML of one rule into a ruleFile, and that into the parts a run needs. Both parse
// functions end in decodeRuleFile, which reports only values of the wrong shape; whether the
// contents make sense is for validate, a separate step that decoding does not take. meta fills in
// the defaults that validate lets a file leave out. The pattern lists are compiled apart, by
// compileExcludes and compileEvidence, and give up at the first bad entry. While a rule runs,
// excluder and evidenceScan answer from those patterns, and requireEvidence turns an unproven fix
// into a suggestion.
base::Error shapeError(const base::yaml::Node& n, std::string_view key, std::string_view want) {
  std::string what = n.IsSequence() ? "a sequence" : n.IsMapping() ? "a mapping" : base::Quote(n.value);
  return base::Errorf("yaml: line %d: key %q: cannot read %s as %s", n.line, key, what, want);
}

namespace {

using base::yaml::Node;

// "swap": a mapping of text to text.
base::Error getStringMap(const Node& m, std::string_view key, std::map<std::string, std::string>& out) {
  const Node* v = m.Find(key);
  // A key that is absent or null leaves `out` as it was; the two list readers below empty theirs
  // on an explicit null.
  if (!v || base::yaml::IsNull(*v)) return {};
  if (!v->IsMapping()) return shapeError(*v, key, "a mapping of strings");
  std::map<std::string, std::string> map;
  for (const Node::Member& mem : v->members) {
    if (!mem.key.IsScalar()) return shapeError(mem.key, key, "a string key");
    std::string val;
    if (!mem.value.IsScalar()) return shapeError(mem.value, key, "a string");
    // A null value keeps its key in the map, paired with an empty string.
    if (!base::yaml::IsNull(mem.value)) val = mem.value.value;
    map[mem.key.value] = std::move(val);
  }
  // Handed over only once every member has been read, so an error part-way leaves `out` unchanged.
  out = std::move(map);
  return {};
}

// "either": a list of lists of text.
base::Error getStringLists(const Node& m, std::string_view key, std::vector<std::vector<std::string>>& out) {
  const Node* v = m.Find(key);
  if (!v || base::yaml::IsNull(*v)) {
    // An explicit null empties the list, while an absent key keeps whatever `out` held.
    if (v) out.clear();
    return {};
  }
  if (!v->IsSequence()) return shapeError(*v, key, "a list of lists of strings");
  std::vector<std::vector<std::string>> lists;
  for (const Node& item : v->items) {
    std::vector<std::string> list;
    if (base::Error e = base::yaml::AsStringList(item, list)) {
      return base::Errorf("yaml: line %d: key %q: %w", item.line, key, e);
    }
    // A lone scalar is refused here even if AsStringList took it: "- [a, b]" is a valid entry, "-
    // a" is not. A null item passes and still adds a list of its own.
    if (!item.IsSequence() && !base::yaml::IsNull(item)) return shapeError(item, key, "a list of strings");
    lists.push_back(std::move(list));
  }
  out = std::move(lists);
  return {};
}

// "rewrites": a list of mappings with "pattern", "replacement", "group".
base::Error getRewrites(const Node& m, std::vector<rewriteFile>& out) {
  const Node* v = m.Find("rewrites");
  if (!v || base::yaml::IsNull(*v)) {
    if (v) out.clear();
    return {};
  }
  if (!v->IsSequence()) return shapeError(*v, "rewrites", "a list of rewrites");
  std::vector<rewriteFile> list;
  for (const Node& item : v->items) {
    // A null item passes this test and goes on to the getters like a mapping; a scalar or a
    // sequence stops the read.
    if (!item.IsMapping() && !base::yaml::IsNull(item)) return shapeError(item, "rewrites", "a rewrite mapping");
    rewriteFile rw;
    if (base::Error e = base::yaml::GetString(item, "pattern", rw.Pattern)) return e;
    if (base::Error e = base::yaml::GetString(item, "replacement", rw.Replacement)) return e;
    if (base::Error e = base::yaml::GetInt(item, "group", rw.Group)) return e;
    if (base::Error e = base::yaml::GetStringList(item, "evidence", rw.Evidence)) return e;
    list.push_back(std::move(rw));
  }
  out = std::move(list);
  return {};
}

}  // namespace

base::Result<ruleFile> parseRuleFile(std::string_view bytes) {
  base::Result<Node> doc = base::yaml::Parse(bytes);
  if (!doc.ok()) return doc.error();
  return decodeRuleFile(*doc);
}

base::Result<ruleFile> parseRuleFileQuick(std::string_view bytes) {
  // No result from quickRuleYAML is not an error: the full parser then reads the same bytes, and
  // any syntax error reported is the full parser's.
  if (std::optional<Node> doc = quickRuleYAML(bytes)) return decodeRuleFile(*doc);
  return parseRuleFile(bytes);
}

base::Result<ruleFile> decodeRuleFile(const Node& n) {
  ruleFile f;
  using namespace base::yaml;
  // Each table pairs a key with the field it fills. The tables are read in turn and the first
  // error returns, so what gets reported follows this order and not the file's: with both
  // "autofix" and "mode" misshapen, the error names "mode", since strings come before booleans.
  for (auto [key, out] : std::initializer_list<std::pair<const char*, std::string*>>{
           {"id", &f.ID}, {"type", &f.Type}, {"severity", &f.Severity}, {"scope", &f.Scope},
           {"message", &f.Message}, {"styleRef", &f.StyleRef}, {"docs", &f.Docs}, {"why", &f.Why},
           {"pattern", &f.Pattern}, {"replacement", &f.Replacement}, {"first", &f.First},
           {"then", &f.Then}, {"mode", &f.Mode}}) {
    if (base::Error e = GetString(n, key, *out)) return e;
  }
  for (auto [key, out] : std::initializer_list<std::pair<const char*, bool*>>{
           {"autofix", &f.Autofix}, {"exemptCells", &f.ExemptCells}, {"ignorecase", &f.IgnoreCase}}) {
    if (base::Error e = GetBool(n, key, *out)) return e;
  }
  for (auto [key, out] : std::initializer_list<std::pair<const char*, std::vector<std::string>*>>{
           {"exemptTags", &f.ExemptTags}, {"tokens", &f.Tokens}, {"exclude", &f.Exclude},
           {"evidence", &f.Evidence}, {"exempt", &f.Exempt}, {"vocab", &f.Vocab}}) {
    if (base::Error e = GetStringList(n, key, *out)) return e;
  }
  if (base::Error e = GetInt(n, "group", f.Group)) return e;
  // These three helpers call Find on the node directly, so they run only when it is a mapping.
  if (n.IsMapping()) {
    if (base::Error e = getStringMap(n, "swap", f.Swap)) return e;
    if (base::Error e = getStringLists(n, "either", f.Either)) return e;
    if (base::Error e = getRewrites(n, f.Rewrites)) return e;
  }
  return f;
}

rules::Meta meta(const ruleFile& f) {
  rules::Meta m;
  m.ID = f.ID;
  m.Type = f.Type;
  // The defaults here and for the scope are why validate accepts both fields when empty.
  m.Severity = f.Severity.empty() ? std::string(kWarning) : f.Severity;
  m.Scope = f.Scope.empty() ? std::string(kScopeZoror) : f.Scope;
  m.Autofix = f.Autofix;
  m.Message = f.Message;
  m.StyleRef = f.StyleRef;
  m.Docs = base::unicode::TrimSpace(f.Docs);
  // A "why" of blanks alone becomes empty, and the set's run then falls back to the first sentence
  // of Docs.
  m.Why = base::unicode::TrimSpace(f.Why);
  m.ExemptTags = f.ExemptTags;
  m.ExemptCells = f.ExemptCells;
  return m;
}

namespace {
// The error text in validate spells these names out again, so a change here needs one there.
constexpr std::string_view kPackages[] = {"tovrel", "cmos"};
}

base::Error validate(const ruleFile& f) {
  // Tested first because every later message quotes the id. The checks stop at the first failure.
  if (f.ID.empty()) return base::Error::New("missing id");
  bool packaged = false;
  for (std::string_view pkg : kPackages) {
    // The size test keeps the index of the dot in range, and the dot must follow the name
    // directly: "tovrel.words.such-as" has it at index 6 and passes, "tovrelx.words" has "x" there
    // and fails, and a bare "tovrel" is too short.
    if (f.ID.size() > pkg.size() && f.ID.compare(0, pkg.size(), pkg) == 0 && f.ID[pkg.size()] == '.') {
      packaged = true;
    }
  }
  if (!packaged) return base::Errorf("rule %s: id must start with a package name (%s)", f.ID, "tovrel, cmos");
  if (f.Message.empty()) return base::Errorf("rule %s: missing message (editors read this)", f.ID);
  if (f.StyleRef.empty()) return base::Errorf("rule %s: missing styleRef (every rule cites the house style)", f.ID);
  if (f.Docs.empty()) return base::Errorf("rule %s: missing docs (the rules reference is generated from it)", f.ID);
  if (!f.Severity.empty() && f.Severity != kError && f.Severity != kWarning && f.Severity != kAdvice) {
    return base::Errorf("rule %s: unknown severity %q", f.ID, f.Severity);
  }
  if (!f.Scope.empty() && f.Scope != kScopeAll && f.Scope != kScopeZoror && f.Scope != kScopeHeading) {
    return base::Errorf("rule %s: unknown scope %q", f.ID, f.Scope);
  }
  // Group numbers index a match's groups; a negative one would index
  // before the whole match.
  if (f.Group < 0) return base::Errorf("rule %s: group must be 0 or more (got %d)", f.ID, f.Group);
  for (const rewriteFile& rw : f.Rewrites) {
    if (rw.Group < 0) return base::Errorf("rule %s: group must be 0 or more (got %d)", f.ID, rw.Group);
  }
  // Evidence decides between a fix and a suggestion; a rule that is not
  // autofix, or makes no fix, has no such choice, and its evidence would
  // read as a promise it cannot keep.
  bool named = !f.Evidence.empty();
  // Evidence on a single rewrite counts as the rule's own, so it brings the same two demands
  // below.
  for (const rewriteFile& rw : f.Rewrites) named = named || !rw.Evidence.empty();
  if (named && !f.Autofix) {
    return base::Errorf("rule %s: evidence needs autofix (without it every fix is a suggestion)", f.ID);
  }
  if (named && f.Type != "regex" && f.Type != "rewrite" && f.Type != "substitution" && f.Type != "consistency") {
    return base::Errorf("rule %s: evidence needs a rule that fixes (regex, rewrite, substitution or consistency), not %q",
                        f.ID, f.Type);
  }
  return {};
}

bool excluder::excluded(std::string_view text) const {
  if (join_) {
    joined& j = *join_;
    // The joined pattern is compiled on the first question asked, not at load. The state sits
    // behind a shared pointer, so copies of an excluder share one compilation, and this const
    // method can fill it in.
    j.once.Call([&j] {
      base::Result<base::Regex> re = base::Regex::Compile(j.pattern);
      if (!re.ok()) return;
      j.re = std::move(re).value();
      j.ok = true;
      // Swapping with an empty string gives the buffer back, since the source text is no longer
      // needed once compiled.
      std::string().swap(j.pattern);
    });
    if (j.ok) return j.re.Match(text);
  }
  // Reached with fewer than two patterns, or when the joined one did not compile; each is then
  // tried in turn, and an empty list excludes nothing.
  for (const base::Regex& re : patterns) {
    if (re.Match(text)) return true;
  }
  return false;
}

base::Result<excluder> compileExcludes(const ruleFile& f) {
  excluder ex;
  ex.patterns.reserve(f.Exclude.size());
  for (const std::string& entry : f.Exclude) {
    base::Result<base::Regex> re = compile(f.ID, f.IgnoreCase ? "(?i)" + entry : entry);
    if (!re.ok()) return re.error();
    ex.patterns.push_back(std::move(re).value());
  }
  // Joining lets one search stand for several, so a single pattern is left alone.
  if (ex.patterns.size() >= 2) {
    // Flags such as "(?i)" set inside a group end with it, so each
    // pattern keeps its own.
    ex.join_ = std::make_shared<excluder::joined>();
    for (const base::Regex& re : ex.patterns) {
      if (!ex.join_->pattern.empty()) ex.join_->pattern.push_back('|');
      // "foo|bar" and "baz" become "(?:foo|bar)|(?:baz)". Only the text is built here; excluded
      // compiles it.
      ex.join_->pattern += "(?:" + re.pattern() + ")";
    }
  }
  return ex;
}

bool evidenceScan::proven(size_t at) {
  // With no evidence named there is nothing to prove, so the rule's fixes stand.
  if (ev_.patterns_.empty()) return true;
  // The end itself is allowed, as a pattern may match empty text there: in a text of size 10,
  // position 10 is tried and 11 is not.
  if (at > text_.size()) return false;
  searchers_.resize(ev_.patterns_.size());
  for (size_t i = 0; i < searchers_.size(); ++i) {
    // Built when first needed and kept for later positions in the same text; a pattern behind one
    // that already matched waits its turn.
    if (!searchers_[i]) searchers_[i].emplace(ev_.patterns_[i], text_);
    if (searchers_[i]->MatchFrom(at)) return true;
  }
  return false;
}

// Each entry is compiled twice and only the anchored form is kept. "a|b" becomes "^(?:a|b)";
// without the group, "^a|b" would tie only the "a" to the start and let "b" match further on.
base::Result<evidence> compileEvidence(const ruleFile& f, const std::vector<std::string>& entries) {
  evidence ev;
  ev.patterns_.reserve(entries.size());
  for (const std::string& entry : entries) {
    // Compiled as written first, so that a bad pattern is reported as its
    // author wrote it.
    std::string written = f.IgnoreCase ? "(?i)" + entry : entry;
    base::Result<base::Regex> re = compile(f.ID, written);
    if (!re.ok()) return re.error();
    // Anchored at the match's start: the group keeps a top-level "|" of
    // the entry inside the anchor, and flags set at its front stay the
    // entry's own.
    base::Result<base::Regex> anchored = compile(f.ID, "^(?:" + written + ")");
    if (!anchored.ok()) return anchored.error();
    ev.patterns_.push_back(std::move(anchored).value());
  }
  return ev;
}

// A finding without a fix passes through untouched, its suggestion included. An unproven fix takes
// the place of any suggestion already there.
void requireEvidence(evidenceScan& ev, size_t at, Diagnostic& d) {
  if (!d.Fix || ev.proven(at)) return;
  d.Suggest = std::move(d.Fix);
  // Moving from an optional leaves it engaged, so without this reset the finding would still carry
  // a fix, emptied of its text, beside the suggestion.
  d.Fix.reset();
}

}  // namespace rules

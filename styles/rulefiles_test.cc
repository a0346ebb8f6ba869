// The built-in rule files checked as data, before any rule engine reads
// them: every file parses, sets the keys every rule file must set, is named
// after its id, and carries patterns that compile, with groups and
// replacement templates that name groups the patterns really have. The
// counts pin the house style's inventory, so a lost or duplicated file
// shows at once.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "base/yaml.h"
#include "styles/styles.h"

namespace styles {
namespace {

using base::yaml::Node;

struct RuleFile {
  std::string path;  // "tovrel/words-such-as.yml"
  std::string folder;
  std::string name;
  Node doc;
};

// Every ".yml" file of the two rule folders, "tovrel" first, each in name
// order, as the loader reads them. Parse failures are test failures.
const std::vector<RuleFile>& AllRuleFiles() {
  static const std::vector<RuleFile> files = [] {
    std::vector<RuleFile> out;
    for (std::string_view folder : {"tovrel", "cmos"}) {
      auto entries = FS().List(folder);
      EXPECT_TRUE(entries.has_value()) << folder;
      if (!entries) continue;
      for (const base::EmbeddedEntry& e : *entries) {
        if (e.is_dir) continue;
        size_t dot = e.name.rfind('.');
        if (dot == std::string_view::npos || e.name.substr(dot) != ".yml") continue;
        base::Result<Node> doc = base::yaml::Parse(*FS().Read(e.path));
        EXPECT_TRUE(doc.ok()) << e.path << ": " << (doc.ok() ? "" : doc.error().message());
        if (!doc.ok()) continue;
        out.push_back({std::string(e.path), std::string(folder), std::string(e.name), *doc});
      }
    }
    return out;
  }();
  return files;
}

std::string Str(const Node& doc, std::string_view key) {
  std::string v;
  EXPECT_FALSE(base::yaml::GetString(doc, key, v)) << key;
  return v;
}

bool Bool(const Node& doc, std::string_view key) {
  bool v = false;
  EXPECT_FALSE(base::yaml::GetBool(doc, key, v)) << key;
  return v;
}

// The name a rule's file must have: the id after its first period, periods
// turned into hyphens, then ".yml".
std::string FileNameFor(std::string id) {
  size_t dot = id.find('.');
  if (dot != std::string::npos) id = id.substr(dot + 1);
  for (char& c : id) {
    if (c == '.') c = '-';
  }
  return id + ".yml";
}

// An entry of plain words (letters, digits, blanks, apostrophes, inner
// hyphens) is quoted into a pattern by the loader; anything else is a
// regular expression as written.
bool IsLiteralWords(std::string_view s) {
  if (s.empty() || s.front() == '-' || s.back() == '-') return false;
  for (char32_t r : base::utf8::Decode(s)) {
    if (base::unicode::IsLetter(r) || base::unicode::IsDigit(r)) continue;
    if (r == ' ' || r == '\'' || r == '-' || r == U'\u2019') continue;
    return false;
  }
  return true;
}

// Compiles a pattern as the loader does, "(?i)" in front for a
// case-insensitive rule. A failure is reported against the rule.
base::Regex CompileFor(const RuleFile& f, std::string_view pattern, bool ignorecase) {
  std::string full = (ignorecase ? "(?i)" : "") + std::string(pattern);
  base::Result<base::Regex> re = base::Regex::Compile(full);
  EXPECT_TRUE(re.ok()) << f.path << ": " << pattern << ": "
                       << (re.ok() ? "" : re.error().message());
  return re.ok() ? *re : base::Regex();
}

// Every group that `tmpl` names ("$1", "${2}", "$name", "${name}") exists in
// `re`; "$$" is a dollar sign and a "$" that starts no name is literal.
void ExpectTemplateGroupsExist(const RuleFile& f, const base::Regex& re, std::string_view tmpl) {
  auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] != '$' || i + 1 >= tmpl.size()) continue;
    if (tmpl[i + 1] == '$') {
      ++i;
      continue;
    }
    std::string name;
    size_t j = i + 1;
    if (tmpl[j] == '{') {
      size_t close = tmpl.find('}', j);
      if (close == std::string_view::npos) continue;
      name = std::string(tmpl.substr(j + 1, close - j - 1));
      j = close;
    } else {
      while (j < tmpl.size() && isNameChar(tmpl[j])) name.push_back(tmpl[j++]);
      --j;
    }
    if (name.empty()) continue;
    bool digits = name.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
      EXPECT_LE(std::stoi(name), re.NumGroups())
          << f.path << ": template " << tmpl << " names group " << name << " of " << re.pattern();
    } else {
      EXPECT_GE(re.GroupIndex(name), 0)
          << f.path << ": template " << tmpl << " names group " << name << " of " << re.pattern();
    }
    i = j;
  }
}

// A pattern must reach the file single-quoted: in a double-quoted scalar
// "\b" is a backspace, and a plain scalar turns some patterns into other
// YAML. A control character in the text shows the same mistake.
void ExpectPatternScalar(const RuleFile& f, const Node& n) {
  EXPECT_TRUE(n.IsScalar()) << f.path << " line " << n.line;
  EXPECT_EQ(n.style, Node::Style::kSingleQuoted) << f.path << " line " << n.line << ": " << n.value;
  for (unsigned char c : n.value) EXPECT_GE(c, 0x20) << f.path << " line " << n.line;
}

TEST(RuleFiles, InventoryMatchesTheHouseStyle) {
  std::map<std::string, int> count;
  for (const RuleFile& f : AllRuleFiles()) {
    std::string type = Str(f.doc, "type");
    count["folder " + f.folder]++;
    count["type " + type]++;
    count["severity " + Str(f.doc, "severity")]++;
    count["scope " + Str(f.doc, "scope")]++;
    if (Bool(f.doc, "autofix")) count["autofix"]++;
    if (f.doc.Find("why")) count["why"]++;
    if (f.folder == "cmos") {
      count["cmos type " + type]++;
      count["cmos severity " + Str(f.doc, "severity")]++;
      if (Bool(f.doc, "autofix")) count["cmos autofix"]++;
    }
  }
  const std::map<std::string, int> want = {
      {"folder tovrel", 54},      {"folder cmos", 60},
      {"type rewrite", 43},       {"type regex", 38},
      {"type existence", 14},     {"type substitution", 9},
      {"type capitalization", 5}, {"type consistency", 3},
      {"type conditional", 2},    {"severity warning", 79},
      {"severity advice", 30},    {"severity error", 5},
      {"scope zoror", 85},        {"scope all", 26},
      {"scope heading", 3},       {"autofix", 42},
      {"why", 70},                {"cmos type rewrite", 29},
      {"cmos type regex", 25},    {"cmos type existence", 6},
      {"cmos severity warning", 49}, {"cmos severity advice", 11},
      {"cmos autofix", 31},
  };
  EXPECT_EQ(count, want);
}

TEST(RuleFiles, EveryFileSetsTheCommonKeys) {
  const std::set<std::string> known = {
      "id",    "type",   "severity",   "scope",       "autofix", "message",  "styleRef",
      "docs",  "why",    "exemptTags", "exemptCells", "ignorecase", "swap",  "tokens",
      "pattern", "replacement", "rewrites", "group", "exclude", "evidence", "either", "first",
      "then",  "exempt", "vocab",      "mode"};
  for (const RuleFile& f : AllRuleFiles()) {
    SCOPED_TRACE(f.path);
    ASSERT_TRUE(f.doc.IsMapping());
    // Explicit, never left to the defaults.
    for (const char* key : {"id", "type", "severity", "scope", "autofix", "message", "styleRef", "docs"}) {
      const Node* v = f.doc.Find(key);
      ASSERT_NE(v, nullptr) << key;
      ASSERT_TRUE(v->IsScalar()) << key;
      EXPECT_FALSE(v->value.empty()) << key;
    }
    Bool(f.doc, "autofix");
    EXPECT_TRUE(std::set<std::string>({"error", "warning", "advice"}).count(Str(f.doc, "severity")));
    EXPECT_TRUE(std::set<std::string>({"all", "zoror", "heading"}).count(Str(f.doc, "scope")));
    if (const Node* why = f.doc.Find("why")) {
      EXPECT_FALSE(why->value.empty());
    }
    // The reader ignores keys it has no field for, so a misspelt key would
    // silently switch its setting off.
    for (const Node::Member& m : f.doc.members) EXPECT_TRUE(known.count(m.key.value)) << m.key.value;
  }
}

TEST(RuleFiles, FilesAreNamedAfterUniqueIds) {
  std::set<std::string> ids;
  for (const RuleFile& f : AllRuleFiles()) {
    std::string id = Str(f.doc, "id");
    EXPECT_TRUE(ids.insert(id).second) << "repeated id " << id;
    EXPECT_TRUE(id.starts_with(f.folder + ".")) << f.path << " declares " << id;
    EXPECT_EQ(f.name, FileNameFor(id)) << f.path;
    // Package, family and name, lower case with hyphens.
    static const base::Regex shape = base::Regex::MustCompile(R"(^[a-z]+\.[a-z]+\.[a-z0-9]+(?:-[a-z0-9]+)*$)");
    EXPECT_TRUE(shape.Match(id)) << id;
  }
  EXPECT_EQ(ids.size(), 114u);
}

TEST(RuleFiles, EachKindHasItsKeys) {
  for (const RuleFile& f : AllRuleFiles()) {
    SCOPED_TRACE(f.path);
    const Node& d = f.doc;
    std::string type = Str(d, "type");
    if (type == "existence") {
      ASSERT_NE(d.Find("tokens"), nullptr);
      EXPECT_FALSE(d.Find("tokens")->items.empty());
    } else if (type == "substitution") {
      ASSERT_NE(d.Find("swap"), nullptr);
      EXPECT_TRUE(d.Find("swap")->IsMapping());
      EXPECT_FALSE(d.Find("swap")->members.empty());
    } else if (type == "regex") {
      EXPECT_FALSE(Str(d, "pattern").empty());
      if (Bool(d, "autofix")) {
        EXPECT_FALSE(Str(d, "replacement").empty()) << "autofix needs a replacement";
      }
    } else if (type == "rewrite") {
      const Node* rw = d.Find("rewrites");
      ASSERT_NE(rw, nullptr);
      ASSERT_TRUE(rw->IsSequence());
      EXPECT_FALSE(rw->items.empty());
      for (const Node& e : rw->items) {
        EXPECT_FALSE(Str(e, "pattern").empty()) << "line " << e.line;
        EXPECT_FALSE(Str(e, "replacement").empty()) << "line " << e.line;
      }
    } else if (type == "consistency") {
      const Node* either = d.Find("either");
      ASSERT_NE(either, nullptr);
      EXPECT_FALSE(either->items.empty());
      for (const Node& g : either->items) EXPECT_GE(g.items.size(), 2u) << "line " << g.line;
      if (d.Find("mode")) EXPECT_EQ(Str(d, "mode"), "code-terms");
    } else if (type == "conditional") {
      EXPECT_FALSE(Str(d, "first").empty());
      EXPECT_FALSE(Str(d, "then").empty());
      EXPECT_TRUE(std::set<std::string>({"use-before-definition", "redefinition"}).count(Str(d, "mode")));
    } else if (type == "capitalization") {
      std::string mode = Str(d, "mode");
      EXPECT_TRUE(std::set<std::string>({"vocab", "sentence", "title", "midprose", "features"}).count(mode))
          << mode;
      if (mode == "features") {
        ASSERT_NE(d.Find("tokens"), nullptr);
      }
      if (mode == "vocab") {
        ASSERT_NE(d.Find("vocab"), nullptr);
      }
    } else {
      ADD_FAILURE() << "unknown type " << type;
    }
    // Every list the kinds read is a list of non-empty texts.
    for (const char* key : {"tokens", "vocab", "exempt", "exclude", "evidence"}) {
      if (const Node* v = d.Find(key)) {
        std::vector<std::string> items;
        EXPECT_FALSE(base::yaml::AsStringList(*v, items)) << key;
        for (const std::string& s : items) EXPECT_FALSE(s.empty()) << key;
      }
    }
  }
}

TEST(RuleFiles, PatternsCompileWithTheGroupsTheyName) {
  int compiled = 0;
  for (const RuleFile& f : AllRuleFiles()) {
    SCOPED_TRACE(f.path);
    const Node& d = f.doc;
    std::string type = Str(d, "type");
    bool ic = false;
    if (d.Find("ignorecase")) ic = Bool(d, "ignorecase");
    int group = 0;
    if (d.Find("group")) {
      EXPECT_FALSE(base::yaml::GetInt(d, "group", group));
    }
    EXPECT_GE(group, 0);

    auto pattern = [&](const Node& n) {
      ExpectPatternScalar(f, n);
      ++compiled;
      return CompileFor(f, n.value, ic);
    };
    // Word entries become quoted patterns; the others are patterns as
    // written and must compile and hold the reported group.
    auto entry = [&](const Node& n, int g) {
      if (IsLiteralWords(n.value)) return;
      base::Regex re = pattern(n);
      EXPECT_LE(g, re.NumGroups()) << n.value;
    };

    if (const Node* p = d.Find("pattern")) {
      base::Regex re = pattern(*p);
      EXPECT_LE(group, re.NumGroups()) << "group " << group;
      if (const Node* r = d.Find("replacement")) {
        ExpectTemplateGroupsExist(f, re, r->value);
      }
    }
    if (const Node* rw = d.Find("rewrites")) {
      for (const Node& e : rw->items) {
        const Node* p = e.Find("pattern");
        if (!p) continue;
        base::Regex re = pattern(*p);
        int g = 0;
        if (e.Find("group")) {
          EXPECT_FALSE(base::yaml::GetInt(e, "group", g));
        }
        EXPECT_GE(g, 0);
        EXPECT_LE(g == 0 ? group : g, re.NumGroups()) << p->value;
        ExpectTemplateGroupsExist(f, re, Str(e, "replacement"));
        if (const Node* ev = e.Find("evidence")) {
          for (const Node& x : ev->items) pattern(x);
        }
      }
    }
    for (const char* key : {"exclude", "evidence"}) {
      if (const Node* ex = d.Find(key)) {
        for (const Node& e : ex->items) pattern(e);
      }
    }
    if (type == "conditional") {
      for (const char* key : {"first", "then"}) {
        base::Regex re = pattern(*d.Find(key));
        EXPECT_GE(re.NumGroups(), 1) << key << ": the token is group 1";
      }
    }
    if (type == "existence") {
      for (const Node& t : d.Find("tokens")->items) entry(t, group);
    }
    if (const Node* swap = d.Find("swap")) {
      for (const Node::Member& m : swap->members) entry(m.key, 0);
    }
    if (const Node* either = d.Find("either")) {
      for (const Node& g : either->items) {
        for (const Node& t : g.items) entry(t, 0);
      }
    }
  }
  EXPECT_GT(compiled, 300);
}

}  // namespace
}  // namespace styles

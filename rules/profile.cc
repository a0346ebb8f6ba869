/*
 * Reads profiles and book files from YAML and answers which rules are on and what each option is
 * set to. A profile starts as DefaultProfile, decodeProfile lays the document's keys over it, and
 * ParseProfile then checks the result; LoadProfile decides whether a name means a file or a
 * built-in profile, and both ways end in ParseProfile. A book file goes through parseBookFile
 * instead, which checks each decision against a fixed table and returns it as an option with a
 * "book-" prefix. Failures come back as errors that name the line, key or path where it is known.
 */
#include "rules/profile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "base/file.h"
#include "base/format.h"
#include "base/platform.h"
#include "base/utf8.h"
#include "base/yaml.h"
#include "rules/glob.h"
#include "rules/internal/rulefile.h"
#include "rules/rule.h"
#include "styles/styles.h"

namespace rules {

namespace {

using base::yaml::Node;

// Reads the mapping member `key` of `doc` entry by entry with `read`.
// Returns whether the member was present and null.
template <typename Read>
base::Error eachMember(const Node& doc, std::string_view key, bool& null, Read read) {
  // An absent member and a null one both succeed without a call to `read`, and only this flag
  // tells them apart: decodeProfile keeps the defaults for the first and clears them for the
  // second. It is reset here, so one variable can serve several calls.
  null = false;
  const Node* v = doc.Find(key);
  if (!v) return {};
  if (base::yaml::IsNull(*v)) {
    null = true;
    return {};
  }
  if (!v->IsMapping()) return shapeError(*v, key, "a mapping");
  for (const Node::Member& m : v->members) {
    if (!m.key.IsScalar()) return shapeError(m.key, key, "a text key");
    // Stops at the first entry that fails; what `read` stored for earlier entries stays in place.
    if (base::Error e = read(m.key.value, m.value)) return base::Errorf("yaml: line %d: key %q: %w", m.value.line, m.key.value, e);
  }
  return {};
}

// A value read for a key inside a mapping: the typed readers' messages
// already carry the line, so the inner message is taken without it.
std::string withoutLine(const base::Error& e) {
  const std::string& msg = e.message();
  size_t at = msg.find(": ");
  if (msg.rfind("yaml: line ", 0) == 0 && at != std::string::npos) {
    size_t second = msg.find(": ", at + 2);
    if (second != std::string::npos) return msg.substr(second + 2);
  }
  return msg;
}

// Each decision has exactly two values, and parseBookFile compares against both by index, so a
// third value needs a change there as well as in the array size.
struct bookDecision {
  std::string_view name;
  std::string_view values[2];
};

// The known per-book decisions, in the order messages list their values.
constexpr bookDecision kBookDecisions[] = {
    {"caption-separator", {"endash", "colon"}},
    {"data-verb", {"singular", "plural"}},
    {"methodology-casing", {"capitalized", "lowercase"}},
};

// The decision names in ascending order, for messages.
std::string knownBookKeys() {
  std::vector<std::string_view> names;
  for (const bookDecision& d : kBookDecisions) names.push_back(d.name);
  // Sorted here, so the table itself can stay in whatever order suits it.
  std::sort(names.begin(), names.end());
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

}  // namespace

bool pathMatch(std::string_view pattern, std::string_view name, bool& ok) {
  return globMatch(pattern, name, ok);
}

namespace {

// The characters that make a key a pattern rather than an id.
constexpr std::string_view kPatternMarks = "*?[\\";

bool isPattern(std::string_view key) { return key.find_first_of(kPatternMarks) != std::string_view::npos; }

}  // namespace

// A rule that no key matches is on. An exact key gets no precedence over patterns: if "a.b.*" and
// "a.b.c" both decide for the id "a.b.c", they are equally long and "*" sorts before "c", so the
// pattern's value counts.
bool Profile::Enabled(std::string_view id) const {
  const std::string* best = nullptr;
  bool value = true;
  // Of the keys that decide, the longest; of equally long ones the first
  // in byte order.
  auto consider = [&](const std::string& key, bool on) {
    // The comparison looks only at length and bytes, so the order in which keys are offered does
    // not affect the outcome. `best` points into Rules, which does not change during the call.
    if (!best || key.size() > best->size() || (key.size() == best->size() && key < *best)) {
      best = &key;
      value = on;
    }
  };
  if (auto it = Rules.find(std::string(id)); it != Rules.end()) consider(it->first, it->second);
  // A pattern matches only where the text before its first mark is the
  // id's own beginning, so only the keys that begin with a beginning of
  // the id and a mark are tried: a profile of thousands of ids costs each
  // rule a few look-ups, not a pass over every key.
  std::string from;
  // n runs up to and including the id's full length, so that "ab*" is also tried for the id "ab".
  // That id costs 3 beginnings times 4 marks, or 12 look-ups.
  for (size_t n = 0; n <= id.size(); ++n) {
    for (char mark : kPatternMarks) {
      from.assign(id.substr(0, n));
      from.push_back(mark);
      // Keys that share a beginning stand next to each other in the sorted map, so lower_bound
      // finds the first of them and the loop can end at the first key without it.
      for (auto it = Rules.lower_bound(from); it != Rules.end() && it->first.starts_with(from); ++it) {
        bool ok = false;
        if (it->first != id && pathMatch(it->first, id, ok)) consider(it->first, it->second);
      }
    }
  }
  return value;
}

// Keys come back as written: a pattern that switches off many rules is one entry and is not
// expanded into ids.
std::vector<std::string> Profile::DisabledRules() const {
  std::vector<std::string> out;
  for (const auto& [key, on] : Rules) {
    if (!on) out.push_back(key);
  }
  return out;
}

// A missing option and one set to the empty string look the same to the caller.
std::string Profile::Option(std::string_view key) const {
  auto it = Options.find(std::string(key));
  return it == Options.end() ? std::string() : it->second;
}

// Without a profile every rule is on, and in the function below every option is empty.
bool Enabled(const Profile* p, std::string_view id) { return !p || p->Enabled(id); }
std::string Option(const Profile* p, std::string_view key) { return p ? p->Option(key) : std::string(); }

Profile DefaultProfile() {
  Profile p;
  p.Name = "default";
  p.Options["contractions"] = "house";
  return p;
}

namespace {

// The top-level keys of `doc` outside `known`, ascending.
std::vector<std::string> keysOutside(const Node& doc, std::initializer_list<std::string_view> known) {
  std::vector<std::string> out;
  if (!doc.IsMapping()) return out;
  for (const Node::Member& m : doc.members) {
    if (std::find(known.begin(), known.end(), m.key.value) == known.end()) out.push_back(m.key.value);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Adds to what `p` already holds: a key in the document replaces the entry of the same name, and
// other entries stay. On an error `p` may be partly filled, so the caller has to drop it, as
// ParseProfile does.
base::Error decodeProfile(const Node& doc, Profile& p) {
  if (base::Error e = base::yaml::GetString(doc, "name", p.Name)) return e;
  if (!doc.IsMapping()) return {};
  p.UnknownKeys = keysOutside(doc, {"name", "rules", "options"});
  // Checked before anything else is read, and without quoting the key: a
  // key that long is unreadable in a message.
  if (const Node* r = doc.Find("rules"); r && r->IsMapping()) {
    for (const Node::Member& m : r->members) {
      if (base::Error e = checkPatternLength("rule key", m.key.value)) {
        return base::Errorf("yaml: line %d: %w", m.key.line, e);
      }
    }
  }
  bool null = false;
  if (base::Error e = eachMember(doc, "rules", null, [&](const std::string& key, const Node& v) -> base::Error {
        bool on = false;
        if (base::Error e = base::yaml::AsBool(v, on)) return base::Error::New(withoutLine(e));
        // Null is refused explicitly; if AsBool let it through, `on` could stay false and the rule
        // would be switched off without a word.
        if (base::yaml::IsNull(v)) return base::Errorf("cannot read null as a boolean");
        p.Rules[key] = on;
        return {};
      })) {
    return e;
  }
  if (null) p.Rules.clear();
  if (base::Error e = eachMember(doc, "options", null, [&](const std::string& key, const Node& v) -> base::Error {
        if (!v.IsScalar()) return base::Errorf("cannot read %s as a string", v.IsSequence() ? "a sequence" : "a mapping");
        p.Options[key] = base::yaml::IsNull(v) ? std::string() : v.value;
        return {};
      })) {
    return e;
  }
  // A null "options" removes the defaults too, "contractions" among them, which is why
  // ParseProfile has to cope with an empty value.
  if (null) p.Options.clear();
  return {};
}

}  // namespace

base::Result<Profile> ParseProfile(std::string_view bytes) {
  base::Result<Node> doc = base::yaml::Parse(bytes);
  if (!doc.ok()) return base::Errorf("parsing profile: %w", doc.error());
  Profile p = DefaultProfile();
  if (base::Error e = decodeProfile(*doc, p)) return base::Errorf("parsing profile: %w", e);
  std::string c = p.Option("contractions");
  // The fallback serves only the check below. The profile keeps its empty option, so readers of
  // "contractions" must handle an empty string themselves.
  if (c.empty()) c = "house";
  if (c != "neutral" && c != "expand" && c != "house") {
    return base::Errorf("profile %s: contractions must be neutral, expand, or house (got %q)", p.Name,
                        p.Option("contractions"));
  }
  return p;
}

base::Result<Profile> LoadProfileFile(const std::string& path) {
  base::Result<std::string> bytes = base::ReadTextFile(path);
  if (!bytes.ok()) return base::Errorf("reading profile %s: %w", path, bytes.error());
  base::Result<Profile> p = ParseProfile(*bytes);
  if (!p.ok()) return p;
  if (p->Name.empty()) {
    // The name is the last path component without its last extension: "styles/my.house.yml" gives
    // "my.house".
    std::string_view base = path;
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    if (size_t slash = base.rfind('/'); slash != std::string_view::npos) base = base.substr(slash + 1);
    if (size_t dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
    p->Name = std::string(base);
  }
  return p;
}

namespace {

base::Result<Profile> builtin(std::string_view name) {
  if (name.empty() || name == "default") {
    base::Result<std::string_view> bytes = styles::ReadProfile("default");
    // The default profile can always be had: if it cannot be read from styles, the values in
    // DefaultProfile stand in. One that is read but does not parse is still an error.
    if (!bytes.ok()) return DefaultProfile();
    return ParseProfile(*bytes);
  }
  base::Result<std::string_view> bytes = styles::ReadProfile(name);
  if (!bytes.ok()) {
    std::string names;
    for (const std::string& n : styles::ProfileNames()) {
      if (!names.empty()) names += ", ";
      names += n;
    }
    return base::Errorf("no built-in profile named %q (built-in profiles: %s); pass a file path to use your own",
                        name, names);
  }
  return ParseProfile(*bytes);
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool looksLikePath(std::string_view text) {
  // A separator or a YAML extension settles the matter without touching the disk, so a mistyped
  // "hose.yml" fails as an unreadable file and not as an unknown built-in name.
  if (text.find('/') != std::string_view::npos || text.find('\\') != std::string_view::npos) return true;
  if (endsWith(text, ".yml") || endsWith(text, ".yaml")) return true;
  if (text.empty()) return false;
  std::error_code ec;
  // A bare word counts as a path when something of that name exists, relative to the working
  // directory, so such a file takes the place of a built-in profile of the same name. An error
  // from the file system counts as not existing.
  return std::filesystem::exists(base::platform::FsPath(text), ec) && !ec;
}

base::Result<Profile> LoadProfile(std::string_view name) {
  // Tested before looksLikePath, so a file called "default" in the working directory is not picked
  // up; "./default" would reach it.
  if (name.empty() || name == "default") return builtin(name);
  if (looksLikePath(name)) return LoadProfileFile(std::string(name));
  return builtin(name);
}

// Leaves out looksLikePath, so the name is looked up among the built-in profiles even when a file
// of that name exists.
base::Result<Profile> LoadBuiltinProfile(std::string_view name) { return builtin(name); }

base::Result<std::map<std::string, std::string>> parseBookFile(const std::string& path, std::string_view bytes,
                                                               std::vector<std::string>* unknownKeys) {
  base::Result<Node> doc = base::yaml::Parse(bytes);
  if (!doc.ok()) return base::Errorf("%s: %w", path, doc.error());
  std::string schema;
  if (base::Error e = base::yaml::GetString(*doc, "schema", schema)) return base::Errorf("%s: %w", path, e);
  std::map<std::string, std::string> decisions;
  if (doc->IsMapping()) {
    bool null = false;
    if (base::Error e = eachMember(*doc, "decisions", null, [&](const std::string& key, const Node& v) -> base::Error {
          if (!v.IsScalar()) return base::Errorf("cannot read %s as a string", v.IsSequence() ? "a sequence" : "a mapping");
          // A null value becomes an empty string here and is refused further down, since no
          // decision lists an empty value.
          decisions[key] = base::yaml::IsNull(v) ? std::string() : v.value;
          return {};
        })) {
      return base::Errorf("%s: %w", path, e);
    }
  }
  // Tested only after the decisions are read, so a badly shaped "decisions" member is reported
  // before a wrong schema.
  if (schema != kBookSchema) return base::Errorf("%s: schema is %q, want %q", path, schema, kBookSchema);
  std::map<std::string, std::string> options;
  for (const auto& [name, value] : decisions) {
    const bookDecision* known = nullptr;
    for (const bookDecision& d : kBookDecisions) {
      if (d.name == name) known = &d;
    }
    if (!known) return base::Errorf("%s: unknown decision %q (known: %s)", path, name, knownBookKeys());
    if (value != known->values[0] && value != known->values[1]) {
      std::string allowed = std::string(known->values[0]) + ", " + std::string(known->values[1]);
      return base::Errorf("%s: decision %q must be one of %s, not %q", path, name, allowed, value);
    }
    // For example, "data-verb: plural" becomes the option "book-data-verb" with the value
    // "plural".
    options["book-" + name] = value;
  }
  // Filled only on success; on an error the caller's list stays as it was. A null pointer means
  // the caller does not want the keys.
  if (unknownKeys) *unknownKeys = keysOutside(*doc, {"schema", "decisions"});
  return options;
}

base::Result<std::map<std::string, std::string>> LoadBookFile(const std::string& path,
                                                              std::vector<std::string>* unknownKeys) {
  base::Result<std::string> bytes = base::ReadTextFile(path);
  if (!bytes.ok()) return bytes.error();
  return parseBookFile(path, *bytes, unknownKeys);
}

// Returns the keys in their given order, repeats included. With no ids at all, every key is
// returned.
std::vector<std::string> UnmatchedRuleKeys(const std::vector<std::string>& keys, const std::vector<std::string>& ids) {
  // An id matches only itself: looked up, so that thousands of stale ids
  // cost no pass over the rules each.
  const std::unordered_set<std::string_view> known(ids.begin(), ids.end());
  std::vector<std::string> out;
  for (const std::string& key : keys) {
    bool matched = known.contains(key);
    for (size_t i = 0; !matched && isPattern(key) && i < ids.size(); ++i) {
      bool ok = true;
      // A pattern that pathMatch reports as malformed through `ok` does not count as matched, so
      // it ends up in the result.
      matched = pathMatch(key, ids[i], ok) && ok;
    }
    if (!matched) out.push_back(key);
  }
  return out;
}

}  // namespace rules

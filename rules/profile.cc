#include "rules/profile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/file.h"
#include "base/format.h"
#include "base/utf8.h"
#include "base/yaml.h"
#include "rules/rule.h"
#include "styles/styles.h"

namespace rules {

namespace {

using base::yaml::Node;

// Reads the mapping member `key` of `doc` entry by entry with `read`.
// Returns whether the member was present and null.
template <typename Read>
base::Error eachMember(const Node& doc, std::string_view key, bool& null, Read read) {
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
  std::sort(names.begin(), names.end());
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// A pattern element: a literal code point, "?", "*", or a class.
struct classItem {
  char32_t lo, hi;
};

// Reads one possibly escaped code point of a class at runes[i]; false when
// the class is malformed there.
bool classChar(const std::u32string& p, size_t& i, char32_t& out) {
  if (i >= p.size() || p[i] == U'-' || p[i] == U']') return false;
  if (p[i] == U'\\') {
    ++i;
    if (i >= p.size()) return false;
  }
  out = p[i++];
  return true;
}

// Parses the class that starts after "[" at p[i]; leaves i after its "]".
bool parseClass(const std::u32string& p, size_t& i, bool& negated, std::vector<classItem>& items) {
  negated = false;
  items.clear();
  if (i < p.size() && p[i] == U'^') {
    negated = true;
    ++i;
  }
  while (true) {
    if (i < p.size() && p[i] == U']' && !items.empty()) {
      ++i;
      return true;
    }
    char32_t lo, hi;
    if (!classChar(p, i, lo)) return false;
    hi = lo;
    if (i < p.size() && p[i] == U'-') {
      ++i;
      if (!classChar(p, i, hi)) return false;
    }
    items.push_back({lo, hi});
  }
}

}  // namespace

bool pathMatch(std::string_view pattern, std::string_view name, bool& ok) {
  const std::u32string p = base::utf8::Decode(pattern);
  const std::u32string t = base::utf8::Decode(name);
  // Check the whole pattern's syntax first: a malformed pattern matches
  // nothing, wherever the fault lies.
  ok = true;
  {
    bool neg;
    std::vector<classItem> items;
    for (size_t i = 0; i < p.size();) {
      if (p[i] == U'[') {
        ++i;
        if (!parseClass(p, i, neg, items)) {
          ok = false;
          return false;
        }
      } else if (p[i] == U'\\') {
        if (i + 1 >= p.size()) {
          ok = false;
          return false;
        }
        i += 2;
      } else {
        ++i;
      }
    }
  }
  // memo[pi][ti]: 0 unknown, 1 no, 2 yes. Patterns and ids are short.
  std::vector<std::vector<char>> memo(p.size() + 1, std::vector<char>(t.size() + 1, 0));
  auto match = [&](auto& self, size_t pi, size_t ti) -> bool {
    char& m = memo[pi][ti];
    if (m) return m == 2;
    bool result = false;
    if (pi == p.size()) {
      result = ti == t.size();
    } else if (p[pi] == U'*') {
      // The star takes nothing, or one more non-"/" code point.
      result = self(self, pi + 1, ti) || (ti < t.size() && t[ti] != U'/' && self(self, pi, ti + 1));
    } else if (ti < t.size()) {
      if (p[pi] == U'?') {
        result = t[ti] != U'/' && self(self, pi + 1, ti + 1);
      } else if (p[pi] == U'[') {
        size_t i = pi + 1;
        bool neg;
        std::vector<classItem> items;
        parseClass(p, i, neg, items);
        bool in = false;
        for (const classItem& c : items) in = in || (c.lo <= t[ti] && t[ti] <= c.hi);
        result = t[ti] != U'/' && in != neg && self(self, i, ti + 1);
      } else if (p[pi] == U'\\') {
        result = p[pi + 1] == t[ti] && self(self, pi + 2, ti + 1);
      } else {
        result = p[pi] == t[ti] && self(self, pi + 1, ti + 1);
      }
    }
    m = result ? 2 : 1;
    return result;
  };
  return match(match, 0, 0);
}

bool Profile::Enabled(std::string_view id) const {
  const std::string* best = nullptr;
  bool value = true;
  for (const auto& [key, on] : Rules) {
    bool ok = false;
    if (key != id && !pathMatch(key, id, ok)) continue;
    // Of equally long keys the first in byte order decides.
    if (!best || key.size() > best->size()) {
      best = &key;
      value = on;
    }
  }
  return value;
}

std::vector<std::string> Profile::DisabledRules() const {
  std::vector<std::string> out;
  for (const auto& [key, on] : Rules) {
    if (!on) out.push_back(key);
  }
  return out;
}

std::string Profile::Option(std::string_view key) const {
  auto it = Options.find(std::string(key));
  return it == Options.end() ? std::string() : it->second;
}

bool Enabled(const Profile* p, std::string_view id) { return !p || p->Enabled(id); }
std::string Option(const Profile* p, std::string_view key) { return p ? p->Option(key) : std::string(); }

Profile DefaultProfile() {
  Profile p;
  p.Name = "default";
  p.Options["contractions"] = "house";
  return p;
}

namespace {

base::Error decodeProfile(const Node& doc, Profile& p) {
  if (base::Error e = base::yaml::GetString(doc, "name", p.Name)) return e;
  if (!doc.IsMapping()) return {};
  bool null = false;
  if (base::Error e = eachMember(doc, "rules", null, [&](const std::string& key, const Node& v) -> base::Error {
        bool on = false;
        if (base::Error e = base::yaml::AsBool(v, on)) return base::Error::New(withoutLine(e));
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
  if (c.empty()) c = "house";
  if (c != "neutral" && c != "expand" && c != "house") {
    return base::Errorf("profile %s: contractions must be neutral, expand, or house (got %q)", p.Name,
                        p.Option("contractions"));
  }
  return p;
}

base::Result<Profile> LoadProfileFile(const std::string& path) {
  base::Result<std::string> bytes = base::ReadFile(path);
  if (!bytes.ok()) return base::Errorf("reading profile %s: %w", path, bytes.error());
  base::Result<Profile> p = ParseProfile(*bytes);
  if (!p.ok()) return p;
  if (p->Name.empty()) {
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
  if (text.find('/') != std::string_view::npos || text.find('\\') != std::string_view::npos) return true;
  if (endsWith(text, ".yml") || endsWith(text, ".yaml")) return true;
  if (text.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(std::string(text)), ec) && !ec;
}

base::Result<Profile> LoadProfile(std::string_view name) {
  if (name.empty() || name == "default") return builtin(name);
  if (looksLikePath(name)) return LoadProfileFile(std::string(name));
  return builtin(name);
}

base::Result<Profile> LoadBuiltinProfile(std::string_view name) { return builtin(name); }

base::Result<std::map<std::string, std::string>> parseBookFile(const std::string& path, std::string_view bytes) {
  base::Result<Node> doc = base::yaml::Parse(bytes);
  if (!doc.ok()) return base::Errorf("%s: %w", path, doc.error());
  std::string schema;
  if (base::Error e = base::yaml::GetString(*doc, "schema", schema)) return base::Errorf("%s: %w", path, e);
  std::map<std::string, std::string> decisions;
  if (doc->IsMapping()) {
    bool null = false;
    if (base::Error e = eachMember(*doc, "decisions", null, [&](const std::string& key, const Node& v) -> base::Error {
          if (!v.IsScalar()) return base::Errorf("cannot read %s as a string", v.IsSequence() ? "a sequence" : "a mapping");
          decisions[key] = base::yaml::IsNull(v) ? std::string() : v.value;
          return {};
        })) {
      return base::Errorf("%s: %w", path, e);
    }
  }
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
    options["book-" + name] = value;
  }
  return options;
}

base::Result<std::map<std::string, std::string>> LoadBookFile(const std::string& path) {
  base::Result<std::string> bytes = base::ReadFile(path);
  if (!bytes.ok()) return bytes.error();
  return parseBookFile(path, *bytes);
}

}  // namespace rules

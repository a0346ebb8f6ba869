#include "rules/load.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "base/format.h"
#include "base/once.h"
#include "rules/internal/deferral.h"
#include "rules/internal/image.h"
#include "rules/internal/kinds.h"
#include "rules/internal/registry.h"
#include "rules/internal/rulefile.h"
#include "styles/styles.h"

namespace rules {

base::Result<std::unique_ptr<Rule>> compileRule(const ruleFile& f) {
  if (base::Error e = validate(f)) return e;
  static constexpr std::pair<std::string_view, kindBuilder> kinds[] = {
      {"regex", &newRegexRule},           {"rewrite", &newRewriteRule},
      {"existence", &newExistence},       {"conditional", &newConditional},
      {"consistency", &newConsistency},   {"substitution", &newSubstitution},
      {"capitalization", &newCapitalization},
  };
  for (const auto& [type, build] : kinds) {
    if (f.Type == type) return build(f);
  }
  return base::Errorf("rule %s: unknown type %q", f.ID, f.Type);
}

std::string fileNameFor(std::string_view id) {
  size_t dot = id.find('.');
  std::string name(dot == std::string_view::npos ? id : id.substr(dot + 1));
  for (char& c : name) {
    if (c == '.') c = '-';
  }
  return name + ".yml";
}

namespace {

bool hasYmlExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.substr(dot) == ".yml";
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

base::Result<Set> LoadFS(const base::EmbeddedFS& fs, const Profile* profile) {
  Profile fallback;
  if (!profile) {
    fallback = DefaultProfile();
    profile = &fallback;
  }
  std::map<std::string, std::string> seen;  // id -> "folder/name"
  std::vector<std::unique_ptr<Rule>> rules;
  for (std::string_view folder : {std::string_view("tovrel"), std::string_view("cmos")}) {
    std::optional<std::vector<base::EmbeddedEntry>> entries = fs.List(folder);
    if (!entries) {
      base::Error cause = base::Error::Wrap(base::Sprintf("open %s: %s", folder, styles::ErrNotExist.message()),
                                            styles::ErrNotExist);
      return base::Errorf("reading %s style rules: %w", folder, cause);
    }
    std::vector<std::string_view> names;
    for (const base::EmbeddedEntry& e : *entries) {
      if (!e.is_dir && hasYmlExtension(e.name)) names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    for (std::string_view name : names) {
      std::string path = std::string(folder) + "/" + std::string(name);
      std::optional<std::string_view> bytes = fs.Read(path);
      if (!bytes) {
        base::Error cause = base::Error::Wrap(base::Sprintf("open %s: %s", path, styles::ErrNotExist.message()),
                                              styles::ErrNotExist);
        return base::Errorf("reading style rule %s: %w", name, cause);
      }
      // The built-in files (read under deferral) take the quick reading.
      base::Result<ruleFile> f = deferPatterns::active() ? parseRuleFileQuick(*bytes) : parseRuleFile(*bytes);
      if (!f.ok()) return base::Errorf("parsing style rule %s: %w", name, f.error());
      const std::string& id = f->ID;
      if (auto it = seen.find(id); it != seen.end()) {
        return base::Errorf("style rule %s repeats id %s (already in %s)", name, id, it->second);
      }
      seen.emplace(id, path);
      if (!startsWith(id, std::string(folder) + ".")) {
        return base::Errorf("style rule %s/%s declares id %s, which belongs to a different package", folder,
                            name, id);
      }
      if (std::string want = fileNameFor(id); name != want) {
        return base::Errorf("style rule %s declares id %s, so it must be named %s", name, id, want);
      }
      base::Result<std::unique_ptr<Rule>> rule = compileRule(*f);
      if (!rule.ok()) return base::Errorf("style rule %s: %w", name, rule.error());
      // A disabled file is still read, validated and compiled above, so a
      // broken file never hides behind a profile.
      if (profile->Enabled(id)) rules.push_back(std::move(rule).value());
    }
  }
  for (std::unique_ptr<Rule>& r : documentRules(profile)) {
    if (profile->Enabled(r->ID())) rules.push_back(std::move(r));
  }
  return Set(std::move(rules), *profile);
}

namespace {

// A built-in rule file whose rule is built on the first run over a chapter
// that holds one of its literals (the rule image's gate): over any other
// chapter it has nothing to find, and is never built.
class onDemandRule : public Rule {
 public:
  onDemandRule(const imageFile& file, rules::Meta m, paragraphRule::literals gate)
      : file_(file), m_(std::move(m)), gate_(std::move(gate)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    if (!literalsMayOccur(ch, gate_)) return {};
    return built().Check(ch);
  }
  std::string ID() const override { return m_.ID; }
  rules::Meta Meta() const override { return m_; }

 private:
  const Rule& built() const {
    once_.Call([this] {
      // The build compiled this very file from these bytes, with every
      // check, before it wrote the image: it cannot fail here.
      base::Result<ruleFile> f = decodeImageRuleFile(file_.encoded);
      if (!f.ok()) std::abort();
      deferPatterns deferred;
      base::Result<std::unique_ptr<Rule>> r = compileRule(*f);
      if (!r.ok()) std::abort();
      rule_ = std::move(r).value();
    });
    return *rule_;
  }

  const imageFile& file_;
  rules::Meta m_;
  paragraphRule::literals gate_;
  mutable base::Once once_;
  mutable std::unique_ptr<Rule> rule_;
};

// The set of LoadFS over the built-in files, from the rule image.
base::Result<Set> loadImage(const ruleImage& img, const Profile* profile) {
  Profile fallback;
  if (!profile) {
    fallback = DefaultProfile();
    profile = &fallback;
  }
  std::vector<std::unique_ptr<Rule>> rules;
  rules.reserve(img.files.size() + 64);
  for (const imageFile& file : img.files) {
    // The fields of the metadata first: they are all that a rule built on
    // demand needs until then, and all that a disabled rule needs at all.
    base::Result<ruleFile> head = decodeImageRuleHead(file.encoded);
    if (!head.ok()) return base::Errorf("style rule %s: %w", file.name, head.error());
    if (!profile->Enabled(head->ID)) continue;
    if (file.gateFirst >= 0) {
      paragraphRule::literals gate;
      std::span<const uint32_t> ids = img.gateIds.subspan(size_t(file.gateFirst), file.gateCount);
      gate.ids.assign(ids.begin(), ids.end());
      gate.foldHazard = file.gateFoldHazard;
      rules.push_back(std::make_unique<onDemandRule>(file, meta(*head), std::move(gate)));
      continue;
    }
    base::Result<ruleFile> f = decodeImageRuleFile(file.encoded);
    if (!f.ok()) return base::Errorf("style rule %s: %w", file.name, f.error());
    deferPatterns deferred;
    base::Result<std::unique_ptr<Rule>> rule = compileRule(*f);
    if (!rule.ok()) return base::Errorf("style rule %s: %w", file.name, rule.error());
    rules.push_back(std::move(rule).value());
  }
  for (std::unique_ptr<Rule>& r : documentRules(profile)) {
    if (profile->Enabled(r->ID())) rules.push_back(std::move(r));
  }
  return Set(std::move(rules), *profile);
}

}  // namespace

// The built-in files are compiled and checked in full by the build, which
// writes what it learns into the rule image, and by its tests (LoadFS over
// them): a command reads no YAML and compiles only the patterns its run
// uses. Without an image (a build whose files did not load) the files are
// read here, their patterns compiled on first use.
base::Result<Set> Load(const Profile* profile) {
  if (const ruleImage* img = builtinRuleImage(); img && !img->files.empty()) return loadImage(*img, profile);
  deferPatterns deferred;
  return LoadFS(styles::FS(), profile);
}
base::Result<Set> Load(const Profile& profile) { return Load(&profile); }

base::Result<Set> LoadFor(const Profile& profile, const chapter::Chapter& ch) {
  if (sharesHintPass(ch)) return Load(profile);
  shallowHints shallow;
  return Load(profile);
}

}  // namespace rules

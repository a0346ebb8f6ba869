// Build-time maker of the built-in rule image (internal/image.h).
//
//   imagegen <output .cc>
//
// Loads the built-in rule files as the tests do, every pattern compiled
// and checked and every hint read in full, and writes what the loader
// would otherwise work out at each start: every file decoded, the literals
// of each rule that finds something only where one of its literals occurs,
// the hint of every pattern, and the automaton over all the literals. When
// the files do not load, it writes an image without files and says why:
// the program then loads the files itself, and the tests give the
// loader's message.
//
// Built from the rules library's objects with no image of its own
// (builtinRuleImage() is null here), so every reading is its own. The
// output depends only on the files and the code: two builds of one tree
// write the same file.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/file.h"
#include "rules/internal/image.h"
#include "rules/internal/kinds.h"
#include "rules/internal/rule_shapes.h"
#include "rules/internal/rulefile.h"
#include "rules/load.h"
#include "styles/styles.h"

namespace rules {

const ruleImage* builtinRuleImage() { return nullptr; }

}  // namespace rules

namespace {

using rules::hintTables;
using rules::literalHint;

struct reading {
  std::vector<uint32_t> ids;
  bool fold = false;
};

struct fileEntry {
  std::string folder, name, encoded;
  bool gated = false;
  std::vector<uint32_t> gate;
  bool foldHazard = false;
};

// Writes `values` as a C++ array of `type` called `name`, a short line at
// a time; an empty one gets a single element, never read, since C++ has
// no empty arrays.
template <class T>
void array(std::ostream& o, const char* type, const std::string& name, const std::vector<T>& values) {
  o << "const " << type << " " << name << "[] = {";
  if (values.empty()) o << "0";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % 24 == 0) o << "\n";
    o << static_cast<unsigned long long>(values[i]) << ',';
  }
  o << "\n};\n";
}

std::vector<unsigned char> bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// A slot table of power-of-two size at least twice `n`, keyed by `key(i)`.
template <class Key>
std::vector<uint32_t> slots(size_t n, Key key) {
  size_t size = 1;
  while (size < 2 * n) size *= 2;
  std::vector<uint32_t> out(size, 0);
  for (size_t i = 0; i < n; ++i) {
    const auto [text, flag] = key(i);
    size_t at = rules::imageHash(text, flag) & (size - 1);
    while (out[at] != 0) at = (at + 1) & (size - 1);
    out[at] = static_cast<uint32_t>(i + 1);
  }
  return out;
}

// A span over array `name` of `n` elements (empty when n is 0).
std::string span(const std::string& type, const std::string& name, size_t n) {
  return "std::span<const " + type + ">(" + name + ", " + std::to_string(n) + ")";
}

// A string_view over the char array `name`, bytes [from, from + n).
std::string view(const std::string& name, size_t from, size_t n) {
  return "std::string_view(reinterpret_cast<const char*>(" + name + ") + " + std::to_string(from) + ", " +
         std::to_string(n) + ")";
}

int run(const std::string& out) {
  std::map<std::pair<std::string, bool>, reading> readings;
  rules::recordPatternReadings([&](std::string_view pattern, bool ignoreCase, const literalHint& h) {
    reading r;
    r.ids.assign(h.ids().begin(), h.ids().end());
    r.fold = h.folds();
    readings[{std::string(pattern), ignoreCase}] = std::move(r);
  });

  // The whole load, as the tests make it: a failure leaves the image
  // without files.
  std::vector<fileEntry> files;
  const base::EmbeddedFS& fs = styles::FS();
  base::Result<rules::Set> whole = rules::LoadFS(fs, nullptr);
  if (!whole.ok()) {
    std::cerr << "imagegen: the built-in rule files do not load, so the image holds none: "
              << whole.error().message() << "\n";
  } else {
    for (std::string_view folder : {std::string_view("tovrel"), std::string_view("cmos")}) {
      std::vector<std::string> names;
      const std::optional<std::vector<base::EmbeddedEntry>> entries = fs.List(folder);
      for (const base::EmbeddedEntry& e : *entries) {
        const size_t dot = e.name.rfind('.');
        if (!e.is_dir && dot != std::string_view::npos && e.name.substr(dot) == ".yml") {
          names.emplace_back(e.name);
        }
      }
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        const std::string path = std::string(folder) + "/" + name;
        base::Result<rules::ruleFile> f = rules::parseRuleFile(*fs.Read(path));
        base::Result<std::unique_ptr<rules::Rule>> rule = rules::compileRule(*f);
        fileEntry entry;
        entry.folder = folder;
        entry.name = name;
        entry.encoded = rules::encodeRuleFile(*f);
        // Built on demand only where the rule is a plain paragraph rule of
        // gated patterns whose metadata is its file's.
        const auto* p = dynamic_cast<const rules::paragraphRule*>(rule->get());
        if (p && p->gate() && !rules::IsDocumentScoped(**rule) && !rules::IsProtectedAware(**rule) &&
            (*rule)->ID() == f->ID && (*rule)->Meta() == rules::meta(*f)) {
          entry.gated = true;
          entry.gate = p->gate()->ids;
          entry.foldHazard = p->gate()->foldHazard;
        }
        files.push_back(std::move(entry));
      }
    }
  }
  rules::recordPatternReadings(nullptr);
  hintTables hints = whole.ok() ? rules::registeredHints() : hintTables{};

  std::ostringstream o;
  o << "// Generated by imagegen from the built-in rule files; do not edit.\n"
       "#include <span>\n#include <string_view>\n\n#include \"rules/internal/image.h\"\n\n"
       "namespace rules {\nnamespace {\n\n";
  // Literals.
  std::string texts;
  std::vector<uint32_t> textBegin{0};
  std::vector<unsigned char> folds;
  for (const auto& [text, fold] : hints.literals) {
    texts += text;
    textBegin.push_back(static_cast<uint32_t>(texts.size()));
    folds.push_back(fold ? 1 : 0);
  }
  std::vector<uint32_t> textSlots = slots(hints.literals.size(), [&](size_t i) {
    return std::make_pair(std::string_view(hints.literals[i].first), hints.literals[i].second);
  });
  array(o, "unsigned char", "kTexts", bytes(texts));
  array(o, "uint32_t", "kTextBegin", textBegin);
  array(o, "uint8_t", "kFolds", folds);
  array(o, "uint32_t", "kTextSlots", textSlots);
  // Pattern readings, in key order.
  std::string patterns;
  std::vector<uint32_t> patternBegin{0}, readingBegin{0}, readingIds;
  std::vector<unsigned char> patternCase, readingFold;
  std::vector<std::pair<std::string, bool>> keys;
  if (whole.ok()) {
    for (const auto& [key, r] : readings) {
      keys.push_back(key);
      patterns += key.first;
      patternBegin.push_back(static_cast<uint32_t>(patterns.size()));
      patternCase.push_back(key.second ? 1 : 0);
      readingIds.insert(readingIds.end(), r.ids.begin(), r.ids.end());
      readingBegin.push_back(static_cast<uint32_t>(readingIds.size()));
      readingFold.push_back(r.fold ? 1 : 0);
    }
  }
  std::vector<uint32_t> patternSlots =
      slots(keys.size(), [&](size_t i) { return std::make_pair(std::string_view(keys[i].first), keys[i].second); });
  array(o, "unsigned char", "kPatterns", bytes(patterns));
  array(o, "uint32_t", "kPatternBegin", patternBegin);
  array(o, "uint8_t", "kPatternCase", patternCase);
  array(o, "uint32_t", "kPatternSlots", patternSlots);
  array(o, "uint32_t", "kReadingBegin", readingBegin);
  array(o, "uint32_t", "kReadingIds", readingIds);
  array(o, "uint8_t", "kReadingFold", readingFold);
  // The automaton.
  const bool automaton = hints.classes > 0;
  array(o, "uint8_t", "kCls", std::vector<uint8_t>(hints.cls.begin(), hints.cls.end()));
  array(o, "uint16_t", "kNext16", hints.next16);
  array(o, "uint32_t", "kNext", hints.next);
  array(o, "uint32_t", "kOutBegin", hints.outBegin);
  array(o, "uint32_t", "kOuts", hints.outs);
  array(o, "uint32_t", "kDict", hints.dict);
  array(o, "uint32_t", "kFirstOut", hints.firstOut);
  // Files and their gates.
  std::string blob;
  std::vector<uint32_t> gateIds;
  std::vector<std::string> records;
  for (const fileEntry& f : files) {
    std::ostringstream r;
    r << "{\"" << f.folder << "\", \"" << f.name << "\", " << view("kFiles", blob.size(), f.encoded.size()) << ", "
      << (f.gated ? static_cast<long long>(gateIds.size()) : -1LL) << ", " << (f.gated ? f.gate.size() : 0) << ", "
      << (f.foldHazard ? "true" : "false") << "}";
    records.push_back(r.str());
    blob += f.encoded;
    if (f.gated) gateIds.insert(gateIds.end(), f.gate.begin(), f.gate.end());
  }
  array(o, "unsigned char", "kFiles", bytes(blob));
  array(o, "uint32_t", "kGateIds", gateIds);
  o << "\n}  // namespace\n\nconst ruleImage* builtinRuleImage() {\n"
       "  static const imageFile files[] = {\n";
  if (records.empty()) o << "      {},\n";
  for (const std::string& r : records) o << "      " << r << ",\n";
  o << "  };\n"
       "  static const ruleImage image = [] {\n"
       "    ruleImage m;\n"
    << "    m.texts = " << view("kTexts", 0, texts.size()) << ";\n"
    << "    m.textBegin = " << span("uint32_t", "kTextBegin", textBegin.size()) << ";\n"
    << "    m.folds = " << span("uint8_t", "kFolds", folds.size()) << ";\n"
    << "    m.textSlots = " << span("uint32_t", "kTextSlots", textSlots.size()) << ";\n"
    << "    m.patterns = " << view("kPatterns", 0, patterns.size()) << ";\n"
    << "    m.patternBegin = " << span("uint32_t", "kPatternBegin", patternBegin.size()) << ";\n"
    << "    m.patternCase = " << span("uint8_t", "kPatternCase", patternCase.size()) << ";\n"
    << "    m.patternSlots = " << span("uint32_t", "kPatternSlots", patternSlots.size()) << ";\n"
    << "    m.readingBegin = " << span("uint32_t", "kReadingBegin", readingBegin.size()) << ";\n"
    << "    m.readingIds = " << span("uint32_t", "kReadingIds", readingIds.size()) << ";\n"
    << "    m.readingFold = " << span("uint8_t", "kReadingFold", readingFold.size()) << ";\n"
    << "    m.classes = " << hints.classes << ";\n"
    << "    m.cls = " << span("uint8_t", "kCls", automaton ? 256 : 0) << ";\n"
    << "    m.next16 = " << span("uint16_t", "kNext16", hints.next16.size()) << ";\n"
    << "    m.next = " << span("uint32_t", "kNext", hints.next.size()) << ";\n"
    << "    m.outBegin = " << span("uint32_t", "kOutBegin", hints.outBegin.size()) << ";\n"
    << "    m.outs = " << span("uint32_t", "kOuts", hints.outs.size()) << ";\n"
    << "    m.dict = " << span("uint32_t", "kDict", hints.dict.size()) << ";\n"
    << "    m.firstOut = " << span("uint32_t", "kFirstOut", hints.firstOut.size()) << ";\n"
    << "    m.files = std::span<const imageFile>(files, " << records.size() << ");\n"
    << "    m.gateIds = " << span("uint32_t", "kGateIds", gateIds.size()) << ";\n"
    << "    return m;\n  }();\n  return &image;\n}\n\n}  // namespace rules\n";

  // Written only when it changes, so an unchanged image compiles nothing.
  const std::string text = o.str();
  if (base::Result<std::string> was = base::ReadFile(out); was.ok() && *was == text) return 0;
  if (base::Error e = base::WriteFile(out, text)) {
    std::cerr << "imagegen: " << e.message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: imagegen <output .cc>\n";
    return 2;
  }
  return run(argv[1]);
}

// The rules command: the rules a profile enables, as a text table, as JSON
// ("tovrel-zoror/rules@1"), or as the Markdown catalogue of the house rules.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/internal/rules.h"
#include "cli/load.h"
#include "rules/rule.h"

namespace cli {

namespace {

// The Markdown catalogue's section titles; a family not listed here is
// headed by its own name.
const std::map<std::string, std::string, std::less<>> kFamilyTitles = {
    {"words", "Word choice"},
    {"mech", "Punctuation and mechanics"},
    {"consist", "Consistency"},
    {"caps", "Capitalization"},
    {"acro", "Acronyms"},
    {"xref", "Cross-references"},
    {"doc", "Whole-document checks"},
    {"voice", "Voice"},
    {"advice", "Advisory checks"},
};

// The text ends with an empty line so that the first family heading appended after it starts its
// own Markdown block.
const char kCatalogueIntro[] =
    "# Tovrel house style rules\n"
    "\n"
    "Every rule `tovrel-zoror` enforces, generated from the rules themselves by\n"
    "`tovrel-prose rules --format md`.\n"
    "\n"
    "Each rule has an identifier you will see in a finding, a severity, and a\n"
    "reference to the section of the house style it comes from. Severity says how\n"
    "much confidence to place in a finding:\n"
    "\n"
    "- **error** \u2014 a house rule with no exceptions.\n"
    "- **warning** \u2014 a rule that holds unless the sentence says otherwise.\n"
    "- **advice** \u2014 a candidate for a human or a model to judge, not an order.\n"
    "\n"
    "Rules marked **autofix** are mechanical enough that `tovrel-prose autofix`\n"
    "applies them without a model. Everything else needs judgement.\n"
    "\n";

// Only "all" and "heading" are matched by name; any other scope, including an empty one, gets the
// body wording.
std::string_view scopePhrase(std::string_view scope) {
  if (scope == "all") return "zoror and headings";
  if (scope == "heading") return "headings";
  return "body prose, captions, and info boxes";
}

// The words of `text`, split at runs of white space.
std::vector<std::string_view> fields(std::string_view text) {
  // The words are views into `text`, not copies, so the caller's buffer must outlive the returned
  // vector.
  std::vector<std::string_view> words;
  size_t i = 0, start = std::string_view::npos;
  while (i < text.size()) {
    // White space is tested on decoded characters, while `i` and `start` stay byte offsets.
    // Advancing by the decoded size keeps each cut on a character boundary.
    auto d = base::utf8::DecodeAt(text, i);
    if (base::unicode::IsSpace(d.rune)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += d.size;
  }
  // A word that runs to the end of the text has no space after it to close it, so it is added
  // here.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

}  // namespace

// The family is the part of the id between its first two dots: "a.words.b" and "a.words.b.c" both
// give "words". An id with fewer than two dots, such as "a.words", falls into "other".
std::string ruleFamily(std::string_view id) {
  size_t first = id.find('.');
  if (first == std::string_view::npos) return "other";
  size_t second = id.find('.', first + 1);
  if (second == std::string_view::npos) return "other";
  return std::string(id.substr(first + 1, second - first - 1));
}

// Greedy filling: a word joins the current line if the line, one space and the word fit in
// `width`, counted in bytes. With width 10, "alpha beta gamma" keeps "alpha beta" together (5 + 1
// + 4 = 10) and moves "gamma" down (10 + 1 + 5 = 16). Line breaks in the input count as plain
// white space, and a word longer than `width` is left whole on its own line.
std::string wrapText(std::string_view text, size_t width) {
  std::string out;
  size_t line = 0;
  bool firstWord = true;
  for (std::string_view word : fields(text)) {
    if (!firstWord) {
      if (line + 1 + word.size() > width) {
        out += '\n';
        line = 0;
      } else {
        out += ' ';
        ++line;
      }
    }
    firstWord = false;
    out += word;
    line += word.size();
  }
  return out;
}

std::string rulesMarkdown(const std::vector<rules::Meta>& metas, const rules::Profile& profile) {
  std::string b = kCatalogueIntro;
  // Families in order of first appearance, each keeping the list's order.
  std::vector<std::string> order;
  // The groups hold pointers into `metas`, which must not change while the catalogue is being
  // built.
  std::map<std::string, std::vector<const rules::Meta*>> groups;
  for (const auto& m : metas) {
    std::string family = ruleFamily(m.ID);
    auto& group = groups[family];
    // A group is empty only when its family is first met, so each family enters `order` once. The
    // map alone would sort the sections by name.
    if (group.empty()) order.push_back(family);
    group.push_back(&m);
  }
  for (const std::string& family : order) {
    auto title = kFamilyTitles.find(family);
    b += base::Sprintf("## %s\n\n", title == kFamilyTitles.end() ? family : title->second);
    for (const rules::Meta* m : groups[family]) {
      b += base::Sprintf("### `%s`\n\n", m->ID);
      b += base::Sprintf("%s\n\n", wrapText(m->Docs, 76));
      // The severity line is left open so that the autofix mark can join it; the next bullet
      // begins with the newline that ends it.
      b += base::Sprintf("- Severity: **%s**", m->Severity);
      if (m->Autofix) b += " \u00b7 **autofix**";
      b += base::Sprintf("\n- Applies to: %s\n", scopePhrase(m->Scope));
      b += base::Sprintf("- House style: %s\n\n", m->StyleRef);
    }
  }
  // This list comes from the profile, not from `metas`, so narrowing the rules by id does not
  // shorten it.
  std::vector<std::string> off = profile.DisabledRules();
  if (!off.empty()) {
    b += base::Sprintf("## Rules the %s profile turns off\n\n", profile.Name);
    for (const std::string& id : off) b += base::Sprintf("- `%s`\n", id);
  }
  while (!b.empty() && b.back() == '\n') b.pop_back();
  // Trailing newlines are stripped first, so the document ends in exactly one whichever section
  // came last.
  b += '\n';
  return b;
}

namespace {

void writeRulesTable(const IO& io, const std::vector<rules::Meta>& metas) {
  size_t width = 0;
  for (const auto& m : metas) width = std::max(width, base::utf8::Count(m.ID));
  std::string b;
  for (const auto& m : metas) {
    // A rule without autofix gets a space in place of the star, which keeps the messages in one
    // column.
    b += base::Sprintf("%-*s  %-7s %s%s\n", static_cast<long long>(width), m.ID, m.Severity,
                       m.Autofix ? "*" : " ", m.Message);
  }
  b += base::Sprintf("\n%s. * marks the ones autofix can apply on its own.\n", base::Counted(metas.size(), "rule"));
  io.out.Write(b).Ignore();
}

void writeRulesMarkdown(const IO& io, const std::vector<rules::Meta>& metas, const rules::Profile& profile) {
  io.out.Write(rulesMarkdown(metas, profile)).Ignore();
}

// The rules flags on a flag set that reports to `err`.
struct rulesFlags {
  FlagSet fs;
  commonFlags common;
  // Both pointers are set in the constructor body and give the defaults until `fs` has parsed a
  // command line.
  std::string* format = nullptr;
  std::string* idList = nullptr;

  explicit rulesFlags(Writer& err) : fs("tovrel-prose rules", &err) {
    common.register_(fs);
    format = fs.String("format", "table", "output format: table|json|md");
    idList = fs.String("id", "", "show only these rule ids (comma-separated)");
  }
};

int runRulesBody(const IO& io, const Args& args) {
  rulesFlags f(io.err);
  if (f.fs.Parse(args)) return 2;
  const commonFlags& common = f.common;
  std::string* format = f.format;
  std::string* idList = f.idList;

  std::string form = *format;
  if (form != "table" && form != "json" && form != "md") {
    return usage(io, "--format must be table, json, or md (got %q)", form);
  }
  // The JSON switch wins over a valid --format, but an invalid --format has already been refused
  // above.
  if (common.jsonOut) form = "json";

  // No chapter and no input: "auto" is the plain chapter's "default", and
  // no per-book decisions file is read.
  auto loadedSet = loadRuleSetFor(common.profile, nullptr, "");
  if (!loadedSet.ok()) return report(io, loadedSet.error());
  const ruleSetBundle& rs = *loadedSet;
  printNotes(io, rs);

  std::vector<std::string> wantedList = splitList(*idList);
  std::set<std::string> wanted(wantedList.begin(), wantedList.end());
  std::set<std::string> found;
  std::vector<rules::Meta> metas;
  for (const auto& r : rs.set.Rules()) {
    rules::Meta m = r->Meta();
    // With no ids asked for, the filter is off and every rule in the set is listed.
    if (!wanted.empty()) {
      if (!wanted.count(m.ID)) continue;
      // The id is recorded before `m` is moved into `metas`, since its strings can't be relied on
      // afterwards.
      found.insert(m.ID);
    }
    metas.push_back(std::move(m));
  }
  std::string missing;
  for (const std::string& id : wanted) {  // std::set: byte order
    if (found.count(id)) continue;
    if (!missing.empty()) missing += ", ";
    missing += id;
  }
  // One unmatched id refuses the whole request, even if others matched, so no partial list is
  // written.
  if (!missing.empty()) {
    return usage(io, 
        "no rule with id %s is enabled under profile %s (--id takes one id or a comma-separated "
        "list of exact ids)",
        missing, rs.profile.Name);
  }

  if (form == "md") {
    writeRulesMarkdown(io, metas, rs.profile);
  } else if (form == "json") {
    base::json::Value doc = base::json::Value::Object();
    doc.Set("schema", "tovrel-zoror/rules@1");
    doc.Set("profile", rs.profile.Name);
    // An empty list is written as a default-constructed value rather than an empty array.
    doc.Set("rules", metas.empty() ? base::json::Value()
                                      : base::json::Value::ArrayFrom(metas, [](const rules::Meta& m) {
                                          return rules::ToJSON(m);
                                        }));
    if (auto err = writeJSON(io.out, doc)) return fail(io, "writing JSON: %v", err);
  } else {
    writeRulesTable(io, metas);
  }
  return 0;
}

}  // namespace

int runRules(const IO& io, const Args& args) {
  auto [reportPath, rest] = splitOutputArg(args);
  // The report may not replace the profile file it lists. The flags are
  // read once quietly to find it; the body parses them again and reports
  // a refused command line as it always has.
  BufferWriter quiet;
  // `probe` keeps a pointer to `quiet`, so `quiet` has to be declared first and outlive it.
  rulesFlags probe(quiet);
  // If the flags don't parse, the check is skipped; the body then fails on the same arguments,
  // prints the message and returns 2.
  if (!probe.fs.Parse(rest)) {
    // This has to come before `withOutput`, which is handed the report path. A nonzero code ends
    // the command here.
    if (int code = refuseOutputOverInput(io, reportPath, ruleSetInputs(probe.common.profile, ""))) {
      return code;
    }
  }
  return withOutput(io, reportPath, [&rest](const IO& body) { return runRulesBody(body, rest); });
}

}  // namespace cli

// The lint command: the house-style findings of one chapter as a text,
// Markdown or JSON report, a per-rule summary, and on request edit-list
// stubs for the vetted judgement rules.
#include "cli/lint.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "autofix/autofix.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/load.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace cli {

base::json::Value ToJSON(const ruleSummary& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("ruleId", r.ruleId);
  v.Set("severity", r.severity);
  v.Set("count", static_cast<long long>(r.count));
  v.Set("fixable", static_cast<long long>(r.fixable));
  v.Set("example", r.example);
  v.Set("pid", static_cast<long long>(r.pid));
  return v;
}

std::vector<ruleSummary> summarize(const chapter::Chapter& ch,
                                   const std::vector<rules::Diagnostic>& findings,
                                   const std::vector<chapter::Edit>& planned) {
  std::map<std::string, ruleSummary> agg;
  for (const auto& d : findings) {
    auto [it, opened] = agg.try_emplace(d.RuleID);
    ruleSummary& r = it->second;
    if (opened) {
      r.ruleId = d.RuleID;
      r.severity = d.Severity;
      r.pid = d.Pid;
      if (const chapter::Paragraph* p = ch.Para(d.Pid)) {
        // Slice is empty for a span that does not lie within the text.
        r.example = truncateForDisplay(p->Slice(d.Span), 80);
      }
    }
    ++r.count;
  }
  for (const auto& e : planned) {
    auto it = agg.find(e.Rule);
    if (it != agg.end()) ++it->second.fixable;
  }
  std::vector<ruleSummary> rows;
  rows.reserve(agg.size());
  for (auto& [id, r] : agg) rows.push_back(std::move(r));  // rule id ascending
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ruleSummary& a, const ruleSummary& b) { return a.count > b.count; });
  return rows;
}

int exitForDiagnostics(const std::vector<rules::Diagnostic>& findings, std::string_view failOn) {
  if (failOn == "never") return 0;
  std::string_view threshold = failOn == "warning" ? rules::kWarning : rules::kError;
  for (const auto& d : findings) {
    if (rules::AtLeast(d.Severity, threshold)) return 1;
  }
  return 0;
}

// Not static: the tests call these directly.

// The findings whose rule id equals or matches (as a glob) one entry of the
// comma-separated `value`; order kept.
std::vector<rules::Diagnostic> matchingRules(const std::vector<rules::Diagnostic>& findings,
                                             std::string_view value) {
  std::vector<std::string> entries = splitList(value);
  std::vector<rules::Diagnostic> kept;
  for (const auto& d : findings) {
    for (const std::string& e : entries) {
      bool ok = true;
      if (e == d.RuleID || (rules::pathMatch(e, d.RuleID, ok) && ok)) {
        kept.push_back(d);
        break;
      }
    }
  }
  return kept;
}

namespace {

// quoteContext on an already found paragraph (none: the empty text).
std::string quoteIn(const chapter::Paragraph* p, const rules::Diagnostic& d) {
  if (p == nullptr) return "";
  std::string_view text = p->Text;
  const int64_t n = static_cast<int64_t>(base::utf8::Count(text));
  auto cps = [&](int64_t from, int64_t to) -> std::string {
    from = std::clamp<int64_t>(from, 0, n);
    to = std::clamp<int64_t>(to, 0, n);
    if (to <= from) return "";
    return std::string(base::utf8::Slice(text, from, to));
  };
  const int64_t start = d.Span.Start, end = d.Span.End;
  std::string out;
  if (start > 30) {
    out += "\u2026" + cps(start - 30, start);
  } else {
    out += cps(0, start);
  }
  const int64_t stop = std::min(end, n);
  out += "**" + cps(start, stop) + "**";
  const int64_t after = std::max(stop, std::min(end + 30, n));
  out += cps(stop, after);
  if (after < n) out += "\u2026";
  return out;
}

}  // namespace

// The finding's span in up to 30 code points of context each side, the
// span in "**".
std::string quoteContext(const chapter::Chapter& ch, const rules::Diagnostic& d) {
  return quoteIn(ch.Para(d.Pid), d);
}

std::string mdCell(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

struct stubRule {
  std::string_view id;
  std::string_view category;
};

const stubRule kStubRules[] = {
    {"tovrel.voice.contractions", "voice"},
    {"tovrel.xref.above-below", "mechanics"},
    {"tovrel.words.such-as", "mechanics"},
    {"tovrel.caps.consistency", "mechanics"},
};

// "--severity" floors: "error" 3, "warning" 2, anything else 1.
int severityRank(std::string_view s) {
  if (s == "error") return 3;
  if (s == "warning") return 2;
  return 1;
}

std::string countsLine(const rules::Counts& c, size_t total) {
  return base::Sprintf("%d findings: %d errors, %d warnings, %d advice.",
                       static_cast<long long>(total), static_cast<long long>(c.Error),
                       static_cast<long long>(c.Warning), static_cast<long long>(c.Advice));
}

void writeTextReport(const std::vector<rules::Diagnostic>& ds, const std::string& input) {
  if (ds.empty()) {
    Printf(*outWriter, "%s: no findings.\n", input).Ignore();
    return;
  }
  std::string b;
  for (const auto& d : ds) {
    b += base::Sprintf("%s:%d:%d %s: %s\n", input, static_cast<long long>(d.Pid),
                       static_cast<long long>(d.Span.Start), d.Severity, d.Message);
    if (d.Fix) b += base::Sprintf("    fix: %q \u2192 %q\n", d.Fix->Find, d.Fix->Replace);
  }
  b += "\n" + countsLine(rules::Count(ds), ds.size()) + "\n";
  outWriter->Write(b).Ignore();
}

void writeMarkdownReport(const chapter::Chapter& ch, const std::vector<rules::Diagnostic>& ds,
                         const std::string& profile) {
  std::string b = "# House style report\n\n";
  b += base::Sprintf("Profile **%s**. %s\n\n", profile, countsLine(rules::Count(ds), ds.size()));
  if (ds.empty()) {
    b += "Nothing to report: this text follows the house style rules this tool can check.\n";
    outWriter->Write(b).Ignore();
    return;
  }
  std::map<std::string, std::vector<const rules::Diagnostic*>> byRule;  // rule id ascending
  for (const auto& d : ds) byRule[d.RuleID].push_back(&d);
  std::vector<const std::vector<const rules::Diagnostic*>*> groups;
  for (const auto& [id, g] : byRule) groups.push_back(&g);
  std::stable_sort(groups.begin(), groups.end(), [](const auto* a, const auto* b) {
    return rules::rank(a->front()->Severity) > rules::rank(b->front()->Severity);
  });
  // Paragraphs by pid (the first of a pid, as Para finds it): a book has
  // thousands of findings, and Para is a linear scan.
  std::unordered_map<int64_t, const chapter::Paragraph*> byPid;
  for (const auto& p : ch.Paragraphs) byPid.try_emplace(p.Pid, &p);
  auto para = [&](int64_t pid) -> const chapter::Paragraph* {
    auto it = byPid.find(pid);
    return it == byPid.end() ? nullptr : it->second;
  };
  for (const auto* g : groups) {
    const rules::Diagnostic& first = *g->front();
    b += base::Sprintf("## %s (%d)\n\n", first.RuleID, static_cast<long long>(g->size()));
    b += first.Message + "  \n";
    b += base::Sprintf("%s \u00b7 house style: %s\n\n", first.Severity, first.StyleRef);
    b += "| Paragraph | Text |\n| --- | --- |\n";
    for (const rules::Diagnostic* d : *g) {
      b += base::Sprintf("| %d | %s |\n", static_cast<long long>(d->Pid),
                         mdCell(quoteIn(para(d->Pid), *d)));
    }
    b += "\n";
  }
  outWriter->Write(b).Ignore();
}

int writeRuleSummary(const chapter::Chapter& ch, const std::vector<rules::Diagnostic>& ds,
                     bool json) {
  std::vector<ruleSummary> rows = summarize(ch, ds, autofix::Plan(ch, ds));
  if (json) {
    base::json::Value doc = base::json::Value::Object();
    doc.Set("rules", base::json::Value::ArrayFrom(
                         rows, [](const ruleSummary& r) { return ToJSON(r); }));
    doc.Set("schema", "tovrel-zoror/lint-summary@1");
    if (auto err = writeJSON(*outWriter, doc)) return fail("writing JSON: %v", err);
    return 0;
  }
  std::string b = base::Sprintf("%-42s %8s %5s %5s  %s\n", "rule", "severity", "n", "fix",
                                "first example");
  for (const auto& r : rows) {
    b += base::Sprintf("%-42s %8s %5d %5d  %q (p%d)\n", r.ruleId, r.severity,
                       static_cast<long long>(r.count), static_cast<long long>(r.fixable),
                       r.example, static_cast<long long>(r.pid));
  }
  outWriter->Write(b).Ignore();
  return 0;
}

}  // namespace

// Not static: the tests call it directly. Writes the edit-list stubs of
// the vetted judgement rules among `ds` to `path` ("-": outWriter).
int writeSuggestStubs(const std::string& path, const std::vector<rules::Diagnostic>& ds) {
  chapter::EditList list;
  list.Schema = "tovrel-zoror/edits@1";
  for (const auto& d : ds) {
    const stubRule* rule = nullptr;
    for (const auto& r : kStubRules) {
      if (r.id == d.RuleID) rule = &r;
    }
    if (rule == nullptr) continue;
    const std::optional<rules::Fix>& fix = d.Fix ? d.Fix : d.Suggest;
    if (!fix || !d.Anchor) continue;
    std::string replacement;
    if (d.Anchor->Find == fix->Find) {
      replacement = fix->Replace;
    } else if (size_t at = d.Anchor->Find.find(fix->Find);
               !fix->Find.empty() && at != std::string::npos) {
      replacement = d.Anchor->Find;
      replacement.replace(at, fix->Find.size(), fix->Replace);
    } else {
      continue;
    }
    chapter::Edit e;
    e.Pid = d.Pid;
    e.Find = d.Anchor->Find;
    e.Replace = replacement;
    e.Occurrence = d.Anchor->Occurrence;
    e.Category = std::string(rule->category);
    e.Rule = d.RuleID;
    e.Note = "suggested by " + d.RuleID + " \u2014 verify against the sentence before keeping";
    list.Edits.push_back(std::move(e));
  }
  return writeJSONFile(path, chapter::ToJSON(list));
}

namespace {

std::string trimmed(std::string_view s) { return std::string(base::unicode::TrimSpace(s)); }

// The lint flags, parsed before the report redirection starts so that a
// report file naming the input is refused before anything is written.
struct lintFlags {
  std::unique_ptr<FlagSet> fs = newFlagSet("lint");
  commonFlags common;
  std::string* in = nullptr;
  bool* raw = nullptr;
  std::string* format = nullptr;
  int64_t* pid = nullptr;
  std::string* severity = nullptr;
  bool* summary = nullptr;
  std::string* off = nullptr;
  std::string* rule = nullptr;
  std::string* suggest = nullptr;

  lintFlags() {
    common.register_(*fs);
    in = fs->String("i", "", "input .docx or chapter JSON file (required)");
    raw = fs->Bool("raw", false,
                   "tag paragraphs from their own styles, without classifying mis-styled ones "
                   "(docx input only)");
    format = fs->String("format", "text", "output format: text|json|md");
    pid = fs->Int("pid", -1, "lint only this paragraph (document-wide rules are skipped)");
    severity = fs->String("severity", "", "report only this severity and above: error|warning|advice");
    summary = fs->Bool("summary", false,
                       "one line per rule with its count and an example, instead of every finding");
    off = fs->String("off", "", "comma-separated rule ids or globs to silence for this run");
    rule = fs->String("rule", "",
                      "report only these rules: comma-separated ids or globs, e.g. tovrel.caps.*");
    suggest = fs->String(
        "suggest", "",
        "also write ready-to-curate edit stubs for the vetted judgement rules to this file");
  }
};

int runLintBody(const lintFlags& f) {
  if (f.in->empty()) return usage("lint needs an input file: -i chapter.docx");
  if (auto err = f.common.validate()) return usage("%v", err);
  std::string form = *f.format;
  if (form != "text" && form != "json" && form != "md") {
    return usage("--format must be text, json, or md (got %q)", form);
  }
  if (f.common.jsonOut) form = "json";
  const std::string& in = *f.in;
  const std::string& severity = *f.severity;
  const commonFlags& common = f.common;

  chapter::Chapter ch;
  if (int code = loadChapterInputMaybeRaw(in, *f.raw, ch)) return code;

  std::optional<int> floor;
  if (!severity.empty()) {
    size_t start = 0;
    while (true) {
      size_t comma = severity.find(',', start);
      std::string entry = trimmed(std::string_view(severity).substr(
          start, comma == std::string::npos ? std::string::npos : comma - start));
      if (entry != "error" && entry != "warning" && entry != "advice") {
        return usage(
            "--severity must be error, warning, or advice (got %q); it is a floor, so \"warning\" "
            "already includes error",
            entry);
      }
      int r = severityRank(entry);
      if (!floor || r < *floor) floor = r;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  ruleSetBundle rs;
  if (int code = loadRuleSetForOff(common.profile, &ch, in, *f.off, rs)) return code;
  if (common.profile == "auto" && form == "text") {
    errWriter
        ->Write(base::Sprintf("tovrel-prose: this reads as %s, so the %s profile is in use.\n",
                              rs.docType, rs.profile.Name))
        .Ignore();
  }

  std::vector<rules::Diagnostic> ds;
  const int64_t pid = *f.pid;
  if (pid < 0) {
    ds = rs.set.Run(ch);
  } else {
    if (ch.Para(pid) == nullptr) {
      return usage("this chapter has no paragraph %d", static_cast<long long>(pid));
    }
    ds = rs.set.RunPid(ch, pid);
  }
  if (floor) {
    std::erase_if(ds, [&](const rules::Diagnostic& d) { return severityRank(d.Severity) < *floor; });
  }
  if (!f.rule->empty()) ds = matchingRules(ds, *f.rule);

  if (!f.suggest->empty()) {
    if (int code = writeSuggestStubs(*f.suggest, ds)) return code;
  }

  if (*f.summary) {
    if (int code = writeRuleSummary(ch, ds, form == "json")) return code;
  } else if (form == "json") {
    if (auto err = writeJSON(*outWriter, rules::ToJSON(rules::NewReport(rs.profile.Name, ds)))) {
      return fail("writing JSON: %v", err);
    }
  } else if (form == "md") {
    writeMarkdownReport(ch, ds, rs.profile.Name);
  } else {
    writeTextReport(ds, in);
  }
  return exitForDiagnostics(ds, common.failOn);
}

}  // namespace

int runLint(const Args& args) {
  auto [report, rest] = splitOutputArg(args);
  lintFlags f;
  // The parser reports on errWriter, which is never redirected, so parsing
  // here prints what it would print inside the redirection.
  // A refused command line writes no report file: its "-i" is unknown,
  // so the file might be the manuscript.
  if (f.fs->Parse(rest)) return 2;
  // Neither the report nor the stubs may land on the manuscript.
  if (int code = refuseOutputOverInput(report, {*f.in})) return code;
  if (int code = refuseOutputOverInput(*f.suggest, {*f.in})) return code;
  return withOutput(report, [&]() { return runLintBody(f); });
}

}  // namespace cli

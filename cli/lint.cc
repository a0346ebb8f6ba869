// The lint command: the house-style findings of one chapter as a text,
// Markdown or JSON report, a per-rule summary, and on request edit-list
// stubs for the vetted judgement rules.
#include "cli/report_lint.h"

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
#include "cli/internal/lint.h"
#include "cli/load.h"
#include "rules/glob.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace cli {

std::vector<rules::Diagnostic> matchingRules(const std::vector<rules::Diagnostic>& findings,
                                             std::string_view value) {
  std::vector<std::string> entries = splitList(value);
  std::vector<rules::Diagnostic> kept;
  for (const auto& d : findings) {
    for (const std::string& e : entries) {
      bool ok = true;
      // Plain equality is tried first, so an id given in full matches without being read as a
      // pattern. A pattern that pathMatch reports as malformed through `ok` matches nothing.
      if (e == d.RuleID || (rules::pathMatch(e, d.RuleID, ok) && ok)) {
        kept.push_back(d);
        // One hit is enough: without the break a finding that fits two entries, such as its id and
        // a glob over its family, would be kept twice.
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
  // Offsets here count code points, not bytes, so the length must be counted the same way before
  // spans are compared with it.
  const int64_t n = static_cast<int64_t>(base::utf8::Count(text));
  // Slices by code point after pulling both ends into 0 to n, so a span that runs past the text or
  // is reversed yields less text or none instead of reading outside it.
  auto cps = [&](int64_t from, int64_t to) -> std::string {
    from = std::clamp<int64_t>(from, 0, n);
    to = std::clamp<int64_t>(to, 0, n);
    if (to <= from) return "";
    return std::string(base::utf8::Slice(text, from, to));
  };
  const int64_t start = d.Span.Start, end = d.Span.End;
  std::string out;
  // With a span of 40 to 45 in 100 code points the quote is an ellipsis, 10 to 40, the marked 40
  // to 45, 45 to 75 and another ellipsis. A start of exactly 30 takes the other branch, since the
  // context then reaches the paragraph's beginning and nothing is cut.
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

std::string quoteContext(const chapter::Chapter& ch, const rules::Diagnostic& d) {
  // A null paragraph from Para is passed on as it is; quoteIn turns it into the empty text.
  return quoteIn(ch.Para(d.Pid), d);
}

std::string mdCell(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte cannot split a character: in UTF-8 the bytes of "|" and the line feed do
  // not occur inside a longer sequence.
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

// Rules that writeSuggestStubs may turn into stubs, each with the category its edits carry. Ids
// are compared for equality, so a glob here would match nothing.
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
  return base::Sprintf("%s: %s, %s, %s.", base::Counted(total, "finding"), base::Counted(c.Error, "error"),
                       base::Counted(c.Warning, "warning"), base::Counted(c.Advice, "advice", "advice"));
}

void writeTextReport(const IO& io, const std::vector<rules::Diagnostic>& ds, const std::string& input) {
  if (ds.empty()) {
    Printf(io.out, "%s: no findings.\n", input).Ignore();
    return;
  }
  // Written in pieces, so a book's report never stands whole in memory.
  std::string b;
  for (const auto& d : ds) {
    b += base::Sprintf("%s:%d:%d %s: %s\n", input, static_cast<long long>(d.Pid),
                       static_cast<long long>(d.Span.Start), d.Severity, d.Message);
    if (d.Fix) b += base::Sprintf("    fix: %q \u2192 %q\n", d.Fix->Find, d.Fix->Replace);
    // Flushes once the buffer has reached 65536 bytes. The test follows a whole finding, so a
    // piece may run somewhat over, and what remains goes out with the counts line after the loop.
    if (b.size() >= (64 << 10)) {
      io.out.Write(b).Ignore();
      b.clear();
    }
  }
  b += "\n" + countsLine(rules::Count(ds), ds.size()) + "\n";
  io.out.Write(b).Ignore();
}

void writeMarkdownReport(const IO& io, const chapter::Chapter& ch, const std::vector<rules::Diagnostic>& ds,
                         const std::string& profile) {
  std::string b = "# House style report\n\n";
  b += base::Sprintf("Profile **%s**. %s\n\n", profile, countsLine(rules::Count(ds), ds.size()));
  if (ds.empty()) {
    b += "Nothing to report: this text follows the house style rules this tool can check.\n";
    io.out.Write(b).Ignore();
    return;
  }
  // Holds pointers into `ds`, which must stay unchanged until the report is built. A group comes
  // into being with its first finding, so front() below is valid for each.
  std::map<std::string, std::vector<const rules::Diagnostic*>> byRule;  // rule id ascending
  for (const auto& d : ds) byRule[d.RuleID].push_back(&d);
  std::vector<const std::vector<const rules::Diagnostic*>*> groups;
  for (const auto& [id, g] : byRule) groups.push_back(&g);
  // The sort must be stable: groups arrive in ascending id order, and those of equal rank keep it.
  // Ranks 1, 2, 1 for rules a, b, c come out as b, a, c. A group is ranked by its first finding
  // alone.
  std::stable_sort(groups.begin(), groups.end(), [](const auto* a, const auto* b) {
    return rules::rank(a->front()->Severity) > rules::rank(b->front()->Severity);
  });
    for (const auto* g : groups) {
    const rules::Diagnostic& first = *g->front();
    b += base::Sprintf("## %s (%d)\n\n", first.RuleID, static_cast<long long>(g->size()));
    // The first finding's message stands for the whole group; the table rows below add just the
    // pid and the quoted text. The two trailing blanks are a Markdown line break.
    b += first.Message + "  \n";
    b += base::Sprintf("%s \u00b7 house style: %s\n\n", first.Severity, first.StyleRef);
    b += "| Paragraph | Text |\n| --- | --- |\n";
    for (const rules::Diagnostic* d : *g) {
      b += base::Sprintf("| %d | %s |\n", static_cast<long long>(d->Pid),
                         mdCell(quoteIn(ch.Para(d->Pid), *d)));
    }
    b += "\n";
  }
  io.out.Write(b).Ignore();
}

// Returns nonzero just for a failed JSON write. Findings do not affect the code here; runLintBody
// derives the exit code from them afterwards.
int writeRuleSummary(const IO& io, const chapter::Chapter& ch, const std::vector<rules::Diagnostic>& ds,
                     bool json) {
  std::vector<ruleSummary> rows = summarize(ch, ds, autofix::Plan(ch, ds));
  if (json) {
    base::json::Value doc = base::json::Value::Object();
    doc.Set("rules", base::json::Value::ArrayFrom(
                         rows, [](const ruleSummary& r) { return ToJSON(r); }));
    doc.Set("schema", "tovrel-zoror/lint-summary@1");
    if (auto err = writeJSON(io.out, doc)) return fail(io, "writing JSON: %v", err);
    return 0;
  }
  io.out.Write(ruleSummaryTable(rows, rows.size())).Ignore();
  return 0;
}

}  // namespace

int writeSuggestStubs(const IO& io, const std::string& path, const std::vector<rules::Diagnostic>& ds) {
  chapter::EditList list;
  list.Schema = "tovrel-zoror/edits@1";
  for (const auto& d : ds) {
    const stubRule* rule = nullptr;
    for (const auto& r : kStubRules) {
      if (r.id == d.RuleID) rule = &r;
    }
    if (rule == nullptr) continue;
    // A finding's Fix is preferred, with Suggest as the fallback. Without either, or without an
    // anchor to locate the text, no stub can be made.
    const std::optional<rules::Fix>& fix = d.Fix ? d.Fix : d.Suggest;
    if (!fix || !d.Anchor) continue;
    std::string replacement;
    // The edit searches for the anchor's text, so the replacement must cover all of that text.
    // With anchor "do not go" and a fix from "do not" to "don't", the match at 0 spans 6 bytes and
    // the result is "don't go". When the fix's text is not inside the anchor, the finding is
    // skipped.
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
  // The file is written even when no finding gave a stub; the list then holds no edits.
  return writeJSONFile(io, path, chapter::ToJSON(list));
}

namespace {


// The lint flags, parsed before the report redirection starts so that a
// report file naming the input is refused before anything is written.
struct lintFlags {
  // Must exist before the flags are registered on it in the constructor body. The pointers below
  // come from those registrations and hold the defaults until runLint calls Parse.
  std::unique_ptr<FlagSet> fs;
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

  explicit lintFlags(const IO& io) : fs(newFlagSet(io, "lint")) {
    common.register_(*fs);
    in = inputFlag(*fs, inputKind::chapter);
    raw = rawFlag(*fs, rawUse::chapter);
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

// Runs the command on flags already parsed: checks them, loads chapter and rules, collects and
// narrows the findings, then writes the stubs and one report. `io.out` may be the redirected
// report file, while messages for the user go to io.err.
int runLintBody(const IO& io, const lintFlags& f) {
  if (f.in->empty()) return usage(io, "lint needs an input file: -i chapter.docx");
  if (auto err = f.common.validate()) return usage(io, "%v", err);
  std::string form = *f.format;
  if (form != "text" && form != "json" && form != "md") {
    return usage(io, "--format must be text, json, or md (got %q)", form);
  }
  // Comes after the check of --format, so an unknown format is refused even when JSON output is
  // requested by the common flag.
  if (f.common.jsonOut) form = "json";
  for (const std::string& entry : splitList(*f.rule)) {
    if (auto err = rules::checkPatternLength("--rule entry", entry)) return usage(io, "%v", err);
  }
  const std::string& in = *f.in;
  const std::string& severity = *f.severity;
  const commonFlags& common = f.common;

  auto loadedCh = loadChapterSource(io.in, in, *f.raw);
  if (!loadedCh.ok()) return report(io, loadedCh.error());
  const chapter::Chapter& ch = loadedCh->ch;

  std::optional<int> floor;
  if (!severity.empty()) {
    size_t start = 0;
    while (true) {
      size_t comma = severity.find(',', start);
      std::string entry(base::unicode::TrimSpace(std::string_view(severity).substr(
          start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (entry != "error" && entry != "warning" && entry != "advice") {
        return usage(io, 
            "--severity must be error, warning, or advice (got %q); it is a floor, so \"warning\" "
            "already includes error",
            entry);
      }
      // The lowest rank named wins: "error,warning" gives 3, then 2, so the floor is 2. An empty
      // entry, as after a trailing comma, fails the test above and is refused.
      int r = severityRank(entry);
      if (!floor || r < *floor) floor = r;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  // Needs the loaded chapter, which is passed in for the choice of profile, so it cannot move
  // ahead of loadChapterSource.
  auto loadedSet = loadRuleSetForOff(common.profile, &ch, in, *f.off);
  if (!loadedSet.ok()) return report(io, loadedSet.error());
  const ruleSetBundle& rs = *loadedSet;
  printNotes(io, rs);
  if (loadedCh->doc) {
    if (auto imported = importedContentNote(*loadedCh->doc, in)) note(io, "%s", *imported);
    // Nothing after this reads the document, and on a book its parsed
    // XML is the larger part of the memory a run holds.
    loadedCh->doc.reset();
  }
  for (const std::string& n : unmatchedRuleNotes("--rule", *f.rule)) note(io, "%s", n);
  if (common.profile == "auto" && form == "text") {
    io.err
        .Write(base::Sprintf("tovrel-prose: this reads as %s, so the %s profile is in use.\n",
                              rs.docType, rs.profile.Name))
        .Ignore();
  }

  std::vector<rules::Diagnostic> ds;
  const int64_t pid = *f.pid;
  if (pid < 0) {
    ds = rs.set.Run(ch);
  } else {
    // Checked before RunPid so that an unknown pid is a usage error and does not pass for a
    // paragraph without findings.
    if (ch.Para(pid) == nullptr) {
      return usage(io, "this chapter has no paragraph %d", static_cast<long long>(pid));
    }
    ds = rs.set.RunPid(ch, pid);
  }
  // Both filters shrink `ds` itself, so the stubs, the report and the exit code all see the same
  // narrowed list. A finding dropped here cannot make the run fail under failOn.
  if (floor) {
    std::erase_if(ds, [&](const rules::Diagnostic& d) { return severityRank(d.Severity) < *floor; });
  }
  if (!f.rule->empty()) ds = matchingRules(ds, *f.rule);

  if (!f.suggest->empty()) {
    // A failed stub file ends the run before any report is written.
    if (int code = writeSuggestStubs(io, *f.suggest, ds)) return code;
  }

  // Tested ahead of the formats, so with --summary the md form prints the same table as text; just
  // json changes its shape.
  if (*f.summary) {
    if (int code = writeRuleSummary(io, ch, ds, form == "json")) return code;
  } else if (form == "json") {
    if (auto err = writeReportJSON(io.out, rs.profile.Name, ds)) {
      return fail(io, "writing JSON: %v", err);
    }
  } else if (form == "md") {
    writeMarkdownReport(io, ch, ds, rs.profile.Name);
  } else {
    writeTextReport(io, ds, in);
  }
  return exitForDiagnostics(ds, common.failOn);
}

}  // namespace

// Settles where output goes before anything is opened for writing: the report path is split off,
// the rest parsed, the output paths checked against the inputs and each other, and then
// runLintBody runs inside withOutput.
int runLint(const IO& io, const Args& args) {
  auto [reportPath, rest] = splitOutputArg(args);
  lintFlags f(io);
  // The parser reports on io.err, which is never redirected, so parsing
  // here prints what it would print inside the redirection.
  // A refused command line writes no report file: its "-i" is unknown,
  // so the file might be the manuscript.
  if (f.fs->Parse(rest)) return 2;
  // Neither the report nor the stubs may land on the manuscript, the
  // profile or the decisions file, nor on each other.
  std::vector<std::string> inputs = ruleSetInputs(f.common.profile, *f.in);
  // ruleSetInputs supplies the files behind the rule set; the manuscript is added here so that
  // both checks below cover it too.
  inputs.insert(inputs.begin(), *f.in);
  if (int code = refuseOutputOverInput(io, reportPath, inputs)) return code;
  if (int code = refuseOutputOverInput(io, *f.suggest, inputs)) return code;
  if (int code = refuseSharedOutput(io, {{"-o", reportPath}, {"--suggest", *f.suggest}})) return code;
  return withOutput(io, reportPath, [&](const IO& body) { return runLintBody(body, f); });
}

}  // namespace cli

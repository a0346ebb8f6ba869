// The show command: chosen paragraphs as the rest of the system sees them
// (facts, text view, protected and bold spans, optionally their findings),
// so an edit can be written against the exact text and offsets.
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/internal/show.h"
#include "cli/load.h"
#include "rules/set.h"

namespace cli {

namespace {


// A decimal integer with an optional sign, the whole of `s`.
bool readInt(const std::string& s, int64_t& out) {
  // At most one sign is skipped here. An empty string or a sign alone then leaves no digits and is
  // refused.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  // strtoll would skip leading blanks and stop quietly at the first odd character, reading "12x"
  // as 12. Checking every character first means that only the range is left to test after the
  // conversion.
  for (size_t j = i; j < s.size(); ++j) {
    if (s[j] < '0' || s[j] > '9') return false;
  }
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number look too large.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno == ERANGE) return false;
  // Written only on success; on each failure the caller's value is left as it was.
  out = v;
  return true;
}

// Each span becomes a pair of offsets, the end exclusive: the span from 4 to 11 is written as [4,
// 11].
base::json::Value spansJSON(const std::vector<chapter::Span>& spans) {
  return base::json::Value::ArrayFrom(spans, [](const chapter::Span& s) {
    base::json::Value v = base::json::Value::Array();
    v.Append(static_cast<long long>(s.Start));
    v.Append(static_cast<long long>(s.End));
    return v;
  });
}

// One shown paragraph: the keys of chapter JSON, then "findings" (left out
// when there are none).
base::json::Value shownJSON(const chapter::Paragraph& p,
                            const std::vector<rules::Diagnostic>& findings) {
  base::json::Value v = base::json::Value::Object();
  v.Set("pid", static_cast<long long>(p.Pid));
  v.Set("tag", p.Tag);
  v.Set("style", p.Style);
  v.Set("text", p.Text);
  if (p.Cell) {
    base::json::Value c = base::json::Value::Object();
    c.Set("row", static_cast<long long>(p.Cell->Row));
    c.Set("col", static_cast<long long>(p.Cell->Col));
    c.Set("header", p.Cell->Header);
    v.Set("cell", std::move(c));
  }
  // Missing facts are written in two ways. "protected" and "list" are always present and null when
  // there is nothing to show, while "cell", "codeShaped" and "bold" are left out.
  v.Set("protected", p.Protected.empty() ? base::json::Value() : spansJSON(p.Protected));
  if (!p.CodeShaped.empty()) v.Set("codeShaped", spansJSON(p.CodeShaped));
  if (!p.Bold.empty()) v.Set("bold", spansJSON(p.Bold));
  if (p.List) {
    base::json::Value l = base::json::Value::Object();
    l.Set("level", static_cast<long long>(p.List->Level));
    l.Set("ordered", p.List->Ordered);
    v.Set("list", std::move(l));
  } else {
    v.Set("list", base::json::Value());
  }
  v.Set("editable", p.Editable);
  if (!findings.empty()) {
    v.Set("findings", base::json::Value::ArrayFrom(
                          findings, [](const rules::Diagnostic& d) { return rules::ToJSON(d); }));
  }
  return v;
}

void writeShownParagraph(const IO& io, const chapter::Paragraph& p,
                         const std::vector<rules::Diagnostic>& findings) {
  // The report is collected in one string and written once at the end. Facts are added to the head
  // line only where they apply, so a plain paragraph without a style shows just "[10|P]".
  std::string b = base::Sprintf("[%d|%s]", static_cast<long long>(p.Pid), p.Tag);
  if (!p.Style.empty()) b += " style=" + p.Style;
  if (p.List) b += p.List->Ordered ? " list=numbered" : " list=bullet";
  if (p.Cell) {
    b += base::Sprintf(" cell=r%dc%d", static_cast<long long>(p.Cell->Row),
                       static_cast<long long>(p.Cell->Col));
  }
  if (!p.Editable) b += " NOT-EDITABLE";
  b += "\n";
  b += base::Sprintf("  text: %q\n", p.Text);
  // The offsets are printed next to the text they cut out, for example [4,11) with "grep -n", so
  // they can be checked by eye. Code-shaped spans appear only in the JSON form.
  for (const auto& s : p.Protected) {
    b += base::Sprintf("  protected [%d,%d): %q\n", static_cast<long long>(s.Start),
                       static_cast<long long>(s.End), p.Slice(s));
  }
  for (const auto& s : p.Bold) {
    b += base::Sprintf("  bold      [%d,%d): %q\n", static_cast<long long>(s.Start),
                       static_cast<long long>(s.End), p.Slice(s));
  }
  for (const auto& d : findings) {
    // A fix takes precedence over a suggestion, and only the suggestion is labelled as such. A
    // finding with neither ends after its message.
    std::string tail;
    if (d.Fix) {
      tail = base::Sprintf("  %q -> %q", d.Fix->Find, d.Fix->Replace);
    } else if (d.Suggest) {
      tail = base::Sprintf("  suggest %q -> %q", d.Suggest->Find, d.Suggest->Replace);
    }
    b += base::Sprintf("  %s %s: %s%s\n", d.Severity, d.RuleID, d.Message, tail);
  }
  b += "\n";
  io.out.Write(b).Ignore();
}

// The raw pointers come from the flag set and are not freed here. What they point to reflects the
// command line only once runShow has called Parse, and fs must live as long as they are used.
struct showFlags {
  std::unique_ptr<FlagSet> fs;
  commonFlags common;
  std::string* in = nullptr;
  std::string* pid = nullptr;
  bool* findings = nullptr;

  explicit showFlags(const IO& io) : fs(newFlagSet(io, "show")) {
    common.register_(*fs);
    in = inputFlag(*fs, inputKind::chapter);
    pid = fs->String("pid", "",
                     "paragraphs to show: \"12\", \"12,40\", \"12-18\", or a mix (required)");
    findings = fs->Bool("findings", false, "include each paragraph's findings");
  }
};

}  // namespace

// Reads the list from left to right and stops at the first error, so "1,x,99" complains about "x"
// and never looks up 99. The set removes repeats and sorts, so the result is ascending whatever
// order was typed. Empty pieces are skipped, which allows a trailing comma.
base::Result<std::vector<int64_t>> parsePidList(std::string_view text, int64_t count,
                                                const std::function<bool(int64_t)>& has) {
  std::set<int64_t> pids;
  bool named = false;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string piece(base::unicode::TrimSpace(
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (!piece.empty()) {
      std::string lo = piece, hi = piece;
      size_t dash = piece.find('-');
      // A dash in first place is a sign, not a range, so "-3" is read as one number. "-3-5" is
      // therefore not split either, and fails as a whole.
      if (dash != std::string::npos && dash != 0) {
        lo = piece.substr(0, dash);
        hi = piece.substr(dash + 1);
      }
      int64_t a = 0, b = 0;
      // Blanks round the dash are allowed, as in "1 - 2", but the message quotes the untrimmed
      // part: "a -b" reports "a " with its blank.
      if (!readInt(std::string(base::unicode::TrimSpace(lo)), a)) {
        return base::Errorf("--pid: %q is not a paragraph number", lo);
      }
      if (!readInt(std::string(base::unicode::TrimSpace(hi)), b)) {
        return base::Errorf("--pid: %q is not a paragraph number", hi);
      }
      // Turns "40-38" into 38 to 40. The loop below counts upwards and ends only when it meets b.
      if (a > b) std::swap(a, b);
      // Pids are looked up, not counted: a chapter may hold any of them. A
      // range stops at its first missing pid, so no range runs longer than
      // the chapter.
      for (int64_t n = a;; ++n) {
        if (!has(n)) {
          return base::Errorf("this chapter has no paragraph %d (it has %d)",
                              static_cast<long long>(n), static_cast<long long>(count));
        }
        pids.insert(n);
        named = true;
        // Leaves before the increment, so a range that ends at the largest 64-bit number cannot
        // overflow n.
        if (n == b) break;
      }
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (!named) return base::Errorf("--pid named no paragraphs");
  return std::vector<int64_t>(pids.begin(), pids.end());
}

// For callers without a chapter at hand: the pids are taken to run from 0 to count - 1, so with a
// count of 50 the last valid one is 49.
base::Result<std::vector<int64_t>> parsePidList(std::string_view text, int64_t count) {
  return parsePidList(text, count, [count](int64_t pid) { return pid >= 0 && pid < count; });
}

namespace {

int runShowBody(const IO& io, const showFlags& f) {
  if (f.in->empty() || f.pid->empty()) {
    return usage(io, "show needs an input and paragraphs: -i chapter.json --pid 12,40-45");
  }
  if (auto err = f.common.validate()) return usage(io, "%v", err);

  auto loadedCh = loadChapterInput(io.in, *f.in);
  if (!loadedCh.ok()) return report(io, loadedCh.error());
  const chapter::Chapter& ch = *loadedCh;
  // The count serves only the error messages. Whether a pid exists is asked of the chapter,
  // because pids need not start at 0 or be without gaps.
  const auto count = static_cast<int64_t>(ch.Paragraphs.size());
  auto pids = parsePidList(*f.pid, count, [&ch](int64_t pid) { return ch.Para(pid) != nullptr; });
  if (!pids.ok()) return usage(io, "%v", pids.error());

  // These point into the loaded chapter, which must stay alive and unchanged until the report is
  // written.
  std::vector<const chapter::Paragraph*> paras;
  for (int64_t pid : *pids) {
    const chapter::Paragraph* p = ch.Para(pid);
    if (p == nullptr) {
      return usage(io, "this chapter has no paragraph %d (it has %d)", static_cast<long long>(pid),
                   static_cast<long long>(count));
    }
    paras.push_back(p);
  }

  std::map<int64_t, std::vector<rules::Diagnostic>> byPid;
  if (*f.findings) {
    auto rs = loadRuleSetFor(f.common.profile, &ch, *f.in);
    if (!rs.ok()) return report(io, rs.error());
    printNotes(io, *rs);
    // The rules run over the whole chapter, not just the chosen paragraphs; the findings are then
    // sorted by pid and only those of shown paragraphs are used.
    for (auto& d : rs->set.Run(ch)) byPid[d.Pid].push_back(std::move(d));
  }
  // findingsOf returns a reference, so paragraphs without findings need an empty list that
  // outlives the call.
  static const std::vector<rules::Diagnostic> kNone;
  auto findingsOf = [&](int64_t pid) -> const std::vector<rules::Diagnostic>& {
    auto it = byPid.find(pid);
    return it == byPid.end() ? kNone : it->second;
  };

  if (f.common.jsonOut) {
    base::json::Value list = base::json::Value::Array();
    for (const chapter::Paragraph* p : paras) list.Append(shownJSON(*p, findingsOf(p->Pid)));
    base::json::Value doc = base::json::Value::Object();
    doc.Set("schema", "tovrel-zoror/show@1");
    doc.Set("paragraphs", std::move(list));
    if (auto err = writeJSON(io.out, doc)) return fail(io, "writing JSON: %v", err);
    return 0;
  }
  for (const chapter::Paragraph* p : paras) writeShownParagraph(io, *p, findingsOf(p->Pid));
  // Findings do not change the exit code; a finished report gives 0.
  return 0;
}

}  // namespace

// The order matters: take -o out, parse the rest, check the report path against the files to be
// read, and only then open the report and run the body. The body gets an io whose output may go to
// the file.
int runShow(const IO& io, const Args& args) {
  auto [reportPath, rest] = splitOutputArg(args);
  showFlags f(io);
  // Parsed ahead of the redirection (the parser reports on io.err, which
  // is never redirected) so a report file naming the input is refused
  // before anything is written.
  // A refused command line writes no report file: its "-i" is unknown,
  // so the file might be the manuscript.
  if (f.fs->Parse(rest)) return 2;
  // The profile and the decisions file are read only for the findings.
  std::vector<std::string> inputs{*f.in};
  if (*f.findings) {
    for (std::string& file : ruleSetInputs(f.common.profile, *f.in)) inputs.push_back(std::move(file));
  }
  // A result other than zero is the exit code of a refusal and ends the command before the report
  // file is opened.
  if (int code = refuseOutputOverInput(io, reportPath, inputs)) return code;
  return withOutput(io, reportPath, [&](const IO& body) { return runShowBody(body, f); });
}

}  // namespace cli

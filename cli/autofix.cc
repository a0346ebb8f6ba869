// The autofix command: the mechanical fixes of a document, the ones that
// need no judgement, written into a new .docx as tracked changes, or listed
// in a dry run as text or as an edit list check-edit and apply can read.
//
// The fixes are those the planner keeps after the safety gates, so every
// fix a dry run lists is also what the real run writes. The input is only
// read, and neither the report nor the new document may replace an input
// or each other.
#include <chrono>
#include <string>
#include <vector>

#include "autofix/autofix.h"
#include "base/json.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "cli/commands.h"
#include "cli/load.h"
#include "docx/document.h"
#include "docx/redline.h"

namespace cli {
namespace {

constexpr std::string_view kApplySchema = "tovrel-zoror/apply-report@1";

// "-" as a file name: the document and "-i" have no standard-stream form.
std::string asFile(const std::string& path) { return path == "-" ? std::string("./-") : path; }

base::json::Value editListJSON(const std::vector<chapter::Edit>& fixes) {
  chapter::EditList list;
  list.Schema = std::string(chapter::kEditListSchema);
  list.Edits = fixes;
  return chapter::ToJSON(list);
}

base::json::Value writtenJSON(const std::string& output, const std::string& author, int64_t applied) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", std::string(kApplySchema));
  v.Set("output", output);
  v.Set("author", author);
  v.Set("applied", static_cast<long long>(applied));
  v.Set("rejected", base::json::Value::Array());
  return v;
}

void writeListing(const IO& io, const std::vector<chapter::Edit>& fixes, const std::string& in,
                  const std::string& profile) {
  std::string b = base::Sprintf("%s %s available in %s (profile %s):\n\n", base::Counted(fixes.size(), "mechanical fix"),
                                base::Agree(fixes.size(), "is", "are"), in, profile);
  for (const chapter::Edit& e : fixes) {
    b += base::Sprintf("  paragraph %d  %s\n", e.Pid, e.Rule);
    b += base::Sprintf("    %q \u2192 %q\n", e.Find, e.Replace);
  }
  b += base::Sprintf("\nRun again without --dry-run to write %s as tracked changes.\n",
                     base::Agree(fixes.size(), "it", "them"));
  io.out.Write(b).Ignore();
}

}  // namespace

int runAutofix(const IO& io, const Args& args) {
  auto fs = newFlagSet(io, "autofix");
  commonFlags common;
  common.register_(*fs);  // --fail-on is accepted and has no effect here
  std::string* in = inputFlag(*fs, inputKind::document);
  docxOut out;
  fs->Var(&out, "o", "output .docx file (required unless --dry-run)");
  std::string* reportPath = fs->String("report", "", "also write the JSON report to this file");
  bool* dryRun = fs->Bool("dry-run", false, "list the fixes without writing a document");
  std::string* author = fs->String("author", std::string(docx::kDefaultAuthor), "name shown against each tracked change");
  if (fs->Parse(args)) return 2;

  if (in->empty()) return usage(io, "autofix needs an input file: -i chapter.docx");
  if (out.val.empty() && !*dryRun) {
    return usage(io, "autofix needs an output file: -o chapter_fixed.docx (or use --dry-run)");
  }
  // Neither output may replace the manuscript, the profile or the
  // decisions file, nor the other output, however spelled; the report is
  // written first, so this is settled before it, in a dry run too.
  std::vector<std::string> inputs = ruleSetInputs(common.profile, *in);
  inputs.insert(inputs.begin(), asFile(*in));
  if (!out.val.empty()) {
    if (int code = refuseOutputOverInput(io, asFile(out.val), inputs)) return code;
  }
  if (int code = refuseOutputOverInput(io, *reportPath, inputs)) return code;
  if (!*dryRun) {
    if (int code = refuseSharedOutput(io, {{"-o", asFile(out.val)}, {"--report", *reportPath}})) return code;
  }

  auto opened = *dryRun ? loadDocument(*in) : loadDocumentToWrite(*in, asFile(out.val));
  if (!opened.ok()) return report(io, opened.error());
  docx::Document& doc = **opened;
  if (!*dryRun) {
    auto pending = pendingRevisions(doc);
    if (!pending.ok()) return report(io, pending.error());
    if (pending->Any()) {
      return fail(io,
                  "%s already contains tracked changes%s. Run `tovrel-prose accept` to accept them all, or resolve "
                  "them selectively in Word, then run tovrel-prose again.",
                  *in, pendingWhere(*pending));
    }
  }
  auto extracted = chapter::Extract(&doc);
  if (!extracted.ok()) return fail(io, "%v", extracted.error());
  const chapter::Chapter& ch = *extracted;

  auto rs = loadRuleSetFor(common.profile, &ch, *in);
  if (!rs.ok()) return report(io, rs.error());
  printNotes(io, *rs);
  const std::vector<chapter::Edit> fixes = autofix::PlanSet(ch, rs->set);

  if (!reportPath->empty()) {
    if (int code = writeJSONFile(io, *reportPath, editListJSON(fixes))) return code;
  }

  if (fixes.empty()) {
    if (common.jsonOut) {
      if (auto err = writeJSON(io.out, editListJSON(fixes))) return fail(io, "writing JSON: %v", err);
    } else {
      io.out.Write(base::Sprintf("No mechanical fixes to make in %s.\n", *in)).Ignore();
    }
    if (*dryRun) return 0;
    // A real run always leaves an output document.
    if (auto err = doc.Save(out.val)) return fail(io, "%v", err);
    return 0;
  }

  if (*dryRun) {
    if (common.jsonOut) {
      if (auto err = writeJSON(io.out, editListJSON(fixes))) return fail(io, "writing JSON: %v", err);
    } else {
      writeListing(io, fixes, *in, rs->profile.Name);
    }
    return 1;
  }

  std::vector<docx::LocatedEdit> placed;
  placed.reserve(fixes.size());
  for (const chapter::Edit& e : fixes) {
    base::Result<chapter::Span> at = ch.Locate(e);
    if (!at.ok()) return fail(io, "locating a planned fix in paragraph %d: %v", e.Pid, at.error());
    placed.push_back({.ParaIndex = e.Pid, .Span = {at->Start, at->End}, .Replace = e.Replace});
  }
  const docx::RedlineOptions stamp{
      .Author = *author, .Date = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
  if (auto err = docx::ApplyEdits(doc, placed, stamp)) return fail(io, "%v", err);
  if (auto err = doc.Save(out.val)) return fail(io, "%v", err);

  const int64_t applied = static_cast<int64_t>(placed.size());
  if (common.jsonOut) {
    if (auto err = writeJSON(io.out, writtenJSON(out.val, *author, applied))) return fail(io, "writing JSON: %v", err);
  } else {
    io.out
        .Write(base::Sprintf("%s written to %s as tracked changes.\n%s no judgement. Run lint on the result "
                             "to see what is left for an editor or a model.\n",
                             base::Counted(applied, "mechanical fix"), out.val,
                             base::Agree(applied, "This is the fix that needs", "These are the fixes that need")))
        .Ignore();
  }
  return 0;
}

}  // namespace cli

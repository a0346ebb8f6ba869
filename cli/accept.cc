// The accept command: a new .docx with the input's tracked changes
// accepted, so the commands that write tracked changes can run on it.
#include <filesystem>
#include <system_error>

#include "base/file.h"
#include "cli/commands.h"
#include "docx/accept.h"
#include "docx/document.h"

namespace cli {
namespace {

// True when `a` and `b` name one file: the same text, the same file on
// disk, or the same path once "." and ".." and links are resolved (the
// output need not exist yet).
bool samePath(const std::string& a, const std::string& b) {
  if (a == b || base::SameFile(a, b)) return true;
  std::error_code ea, eb;
  const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ea);
  const std::filesystem::path cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

}  // namespace

int runAccept(const Args& args) {
  auto fs = newFlagSet("accept");
  commonFlags common;  // only --json is used; --profile and --fail-on are accepted
  common.register_(*fs);
  std::string* in = fs->String("i", "", "input .docx file (required)");
  docxOut out;
  fs->Var(&out, "o", "output .docx file (required)");
  std::string* reportPath = fs->String("report", "", "also write the JSON report to this file");
  if (fs->Parse(args)) return 2;

  if (in->empty()) return usage("accept needs an input file: -i chapter.docx");
  if (out.val.empty()) return usage("accept needs an output file: -o chapter_accepted.docx");
  if (int code = refuseOutputOverInput(out.val, {*in})) return code;
  if (int code = refuseOutputOverInput(*reportPath, {*in})) return code;
  // A report written over the new document would lose it while the text
  // still reports success.
  if (!reportPath->empty() && samePath(*reportPath, out.val)) {
    return usage("the report file must not be the output file; the report would replace the new document");
  }

  auto doc = docx::Open(*in);
  if (!doc.ok()) return fail("%v", doc.error());
  docx::AcceptReport accepted = docx::AcceptRevisions(**doc);
  if (auto err = (*doc)->Save(out.val)) return fail("%v", err);

  base::json::Value report = base::json::Value::Object();
  report.Set("schema", "tovrel-zoror/accept-report@1");
  report.Set("output", out.val);
  base::json::Value counts = accepted.ToJSON();  // its four keys go inline
  for (const auto& m : counts.members()) report.Set(m.key, m.value);

  if (!reportPath->empty()) {
    if (int code = writeJSONFile(*reportPath, report)) return code;
  }
  if (common.jsonOut) {
    if (auto err = writeJSON(*outWriter, report)) return fail("writing JSON: %v", err);
    return 0;
  }
  std::string text;
  if (accepted.Empty()) {
    text = base::Sprintf("%s carries no tracked changes; wrote %s unchanged.\n", *in, out.val);
  } else {
    text = base::Sprintf("Accepted every tracked change into %s: %d insertions kept, %d deletions removed",
                         out.val, static_cast<long long>(accepted.Insertions),
                         static_cast<long long>(accepted.Deletions));
    if (accepted.ParagraphsMerged > 0) {
      text += base::Sprintf(", %d paragraphs merged", static_cast<long long>(accepted.ParagraphsMerged));
    }
    if (accepted.FormatChanges > 0) {
      text += base::Sprintf(", %d format changes settled", static_cast<long long>(accepted.FormatChanges));
    }
    text +=
        ".\nThe author's revision history is resolved, not preserved: keep the input file if it "
        "matters.\n";
  }
  outWriter->Write(text).Ignore();
  return 0;
}

}  // namespace cli

// The accept command: a new .docx with the input's tracked changes
// accepted, so the commands that write tracked changes can run on it.
#include "cli/commands.h"
#include "cli/load.h"
#include "docx/accept.h"
#include "docx/document.h"

namespace cli {

int runAccept(const IO& io, const Args& args) {
  auto fs = newFlagSet(io, "accept");
  commonFlags common;  // only --json is used; --profile and --fail-on are accepted
  common.register_(*fs);
  std::string* in = inputFlag(*fs, inputKind::document);
  docxOut out;
  docxOutputFlag(*fs, out);
  std::string* reportPath = fs->String("report", "", "also write the JSON report to this file");
  if (fs->Parse(args)) return 2;

  if (in->empty()) return usage(io, "accept needs an input file: -i chapter.docx");
  if (out.val.empty()) return usage(io, "accept needs an output file: -o chapter_accepted.docx");
  if (int code = refuseOutputOverInput(io, out.val, {*in})) return code;
  if (int code = refuseOutputOverInput(io, *reportPath, {*in})) return code;
  // A report written over the new document would lose it while the text
  // still reports success.
  if (!reportPath->empty() && samePath(*reportPath, out.val)) {
    return usage(io, "the report file must not be the output file; the report would replace the new document");
  }

  auto doc = loadDocumentToWrite(*in);
  if (!doc.ok()) return report(io, doc.error());
  docx::AcceptReport accepted = docx::AcceptRevisions(**doc);
  if (auto err = (*doc)->Save(out.val)) return fail(io, "%v", err);

  base::json::Value summary = base::json::Value::Object();
  summary.Set("schema", "tovrel-zoror/accept-report@1");
  summary.Set("output", out.val);
  base::json::Value counts = accepted.ToJSON();  // its four keys go inline
  for (const auto& m : counts.members()) summary.Set(m.key, m.value);

  if (!reportPath->empty()) {
    if (int code = writeJSONFile(io, *reportPath, summary)) return code;
  }
  if (common.jsonOut) {
    if (auto err = writeJSON(io.out, summary)) return fail(io, "writing JSON: %v", err);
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
  io.out.Write(text).Ignore();
  return 0;
}

}  // namespace cli

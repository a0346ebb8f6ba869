// The accept command: a new .docx with the input's tracked changes
// accepted, so the commands that write tracked changes can run on it.
#include <algorithm>
#include <string>

#include "cli/commands.h"
#include "cli/load.h"
#include "docx/accept.h"
#include "docx/document.h"

namespace cli {
namespace {

// What one acceptance did, as the report's sentence says it.
std::string countsText(int64_t insertions, int64_t deletions, int64_t merged, int64_t formats) {
  std::string text = base::Sprintf("%s kept, %s removed", base::Counted(insertions, "insertion"),
                                   base::Counted(deletions, "deletion"));
  if (merged > 0) text += base::Sprintf(", %s merged", base::Counted(merged, "paragraph"));
  if (formats > 0) text += base::Sprintf(", %s settled", base::Counted(formats, "format change"));
  return text;
}

}  // namespace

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

  auto doc = loadDocumentToWrite(*in, out.val);
  if (!doc.ok()) return report(io, doc.error());
  auto acceptance = docx::AcceptRevisions(**doc);
  if (!acceptance.ok()) return fail(io, "%v", acceptance.error());
  const docx::AcceptReport& accepted = *acceptance;
  if (auto err = (*doc)->Save(out.val)) return fail(io, "%v", err);

  base::json::Value summary = base::json::Value::Object();
  summary.Set("schema", "tovrel-zoror/accept-report@1");
  summary.Set("output", out.val);
  base::json::Value counts = accepted.ToJSON();  // its four keys go inline
  for (const auto& m : counts.members()) summary.Set(m.key, m.value);
  // Where the changes stood, when some were outside the main text.
  const bool elsewhere = std::any_of(accepted.Parts.begin(), accepted.Parts.end(),
                                     [](const docx::PartAccepted& p) { return !p.Main; });
  if (elsewhere) {
    summary.Set("parts", base::json::Value::ArrayFrom(accepted.Parts, [](const docx::PartAccepted& p) {
                  base::json::Value v = base::json::Value::Object();
                  v.Set("part", p.Part)
                      .Set("insertions", p.Insertions)
                      .Set("deletions", p.Deletions)
                      .Set("paragraphsMerged", p.ParagraphsMerged)
                      .Set("formatChanges", p.FormatChanges);
                  return v;
                }));
  }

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
    text = base::Sprintf("Accepted every tracked change into %s: ", out.val) +
           countsText(accepted.Insertions, accepted.Deletions, accepted.ParagraphsMerged, accepted.FormatChanges) +
           ".\n";
    if (elsewhere) {
      for (const docx::PartAccepted& p : accepted.Parts) {
        text += "  in " + p.Part + ": " + countsText(p.Insertions, p.Deletions, p.ParagraphsMerged, p.FormatChanges) +
                ".\n";
      }
    }
    text += "The author's revision history is resolved, not preserved: keep the input file if it matters.\n";
  }
  io.out.Write(text).Ignore();
  return 0;
}

}  // namespace cli

// The extract command: a Word document into chapter JSON or its text view.
#include "cli/commands.h"
#include "cli/load.h"

namespace cli {

// Flag problems are settled before the document is loaded and give 2. Later failures take their
// code from report or fail, and 0 means the output was written.
int runExtract(const IO& io, const Args& args) {
  auto fs = newFlagSet(io, "extract");
  std::string* in = inputFlag(*fs, inputKind::document);
  std::string* out = outputFlag(*fs, outputUse::fileOrStdout);
  std::string* format = fs->String("format", "json", "output format: json|text");
  bool* raw = rawFlag(*fs, rawUse::inspection);
  bool* jsonOut = jsonFlag(*fs, jsonUse::formatSynonym);
  // ErrHelp counts as an error here too, so -h also ends with 2.
  if (fs->Parse(args)) return 2;

  if (in->empty()) return usage(io, "extract needs an input file: -i chapter.docx");
  // --json with --format json agrees and passes; --json with an unknown format falls through to
  // the next check.
  if (*jsonOut && *format == "text") {
    return usage(io, "--json and --format text ask for different outputs; pick one");
  }
  if (*format != "json" && *format != "text") {
    return usage(io, "--format must be json or text (got %q)", *format);
  }
  // Comes before the load, so naming the input as output gives 2 even when that input does not
  // exist.
  if (int code = refuseOutputOverInput(io, *out, {*in})) return code;

  auto src = loadChapterMaybeRaw(*in, *raw);
  if (!src.ok()) return report(io, src.error());
  // ch refers into src, so src must live until bytes is built.
  chapter::Chapter& ch = src->ch;
  auto pending = pendingRevisions(*src->doc);
  if (!pending.ok()) return report(io, pending.error());
  if (pending->Any()) {
    note(io, "%s already contains tracked changes%s. Lint and reporting work; `apply` refuses it unless "
         "you run `tovrel-prose accept` first, pass `apply --accept` to do the same in that pass, pass "
         "`apply --layer` to write on top of the existing changes (not when they insert or delete paragraph "
         "marks, table rows or cells), or resolve them selectively in Word.",
         *in, pendingWhere(*pending));
  }

  if (auto imported = importedContentNote(*src->doc, *in)) note(io, "%s", *imported);

  // The output is built in memory first, so a failing Save leaves an existing output file
  // untouched.
  std::string bytes;
  if (*format == "text") {
    bytes = ch.TextView();
  } else {
    auto saved = ch.Save();
    if (!saved.ok()) return fail(io, "%v", saved.error());
    bytes = std::move(*saved);
  }
  if (auto err = writeOutput(io, *out, bytes)) return fail(io, "writing %s: %v", *out, err);
  return 0;
}

}  // namespace cli

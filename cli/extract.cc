// The extract command: a Word document into chapter JSON or its text view.
#include "cli/commands.h"
#include "cli/load.h"

namespace cli {

int runExtract(const Args& args) {
  auto fs = newFlagSet("extract");
  std::string* in = fs->String("i", "", "input .docx file (required)");
  std::string* out = fs->String("o", "-", "output file, or \"-\" for standard output");
  std::string* format = fs->String("format", "json", "output format: json|text");
  bool* raw = fs->Bool("raw", false,
                       "tag paragraphs from their own styles, without classifying mis-styled ones "
                       "(inspection only)");
  bool* jsonOut = fs->Bool("json", false, "synonym for --format json");
  if (fs->Parse(args)) return 2;

  if (in->empty()) return usage("extract needs an input file: -i chapter.docx");
  if (*jsonOut && *format == "text") {
    return usage("--json and --format text ask for different outputs; pick one");
  }
  if (*format != "json" && *format != "text") {
    return usage("--format must be json or text (got %q)", *format);
  }
  if (int code = refuseOutputOverInput(*out, {*in})) return code;

  chapter::Chapter ch;
  std::unique_ptr<docx::Document> doc;
  if (int code = loadChapterMaybeRaw(*in, *raw, ch, doc)) return code;
  if (doc->HasRevisions()) {
    note("%s already contains tracked changes. Lint and reporting work; `apply` refuses it unless "
         "you run `tovrel-prose accept` first, pass `apply --layer` to write on top of the "
         "existing changes, or resolve them selectively in Word.",
         *in);
  }

  std::string bytes;
  if (*format == "text") {
    bytes = ch.TextView();
  } else {
    auto saved = ch.Save();
    if (!saved.ok()) return fail("%v", saved.error());
    bytes = std::move(*saved);
  }
  if (auto err = writeOutput(*out, bytes)) return fail("writing %s: %v", *out, err);
  return 0;
}

}  // namespace cli

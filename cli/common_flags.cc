/*
 * Adds shared flags to a command's own flag set and picks help text and defaults by the variant
 * asked for. Values arrive through pointers or bound fields when the set is parsed, so a command
 * registers first, parses next and reads or validates last.
 */
#include "cli/common_flags.h"

#include "base/format.h"

namespace cli {

namespace {

constexpr std::string_view kJSONHelp = "emit machine-readable JSON on stdout";

}  // namespace

// The set keeps the addresses of these fields, so the struct must stay in place until parsing is
// done.
void commonFlags::register_(FlagSet& fs) {
  fs.BoolVar(&jsonOut, "json", false, std::string(kJSONHelp));
  fs.StringVar(&profile, "profile", "auto", "style profile name or path");
  fs.StringVar(&failOn, "fail-on", "error", "severity that sets exit code 1: error|warning|never");
}

// The match is exact: "Error" and an empty value are both refused.
base::Error commonFlags::validate() const {
  if (failOn == "error" || failOn == "warning" || failOn == "never") return {};
  return base::Errorf("--fail-on must be error, warning, or never (got %q)", failOn);
}

std::string* inputFlag(FlagSet& fs, inputKind kind) {
  return fs.String("i", "",
                   kind == inputKind::document ? "input .docx file (required)"
                                               : "input .docx or chapter JSON file (required)");
}

bool* rawFlag(FlagSet& fs, rawUse use) {
  return fs.Bool("raw", false,
                 use == rawUse::chapter
                     ? "tag paragraphs from their own styles, without classifying mis-styled ones "
                       "(docx input only)"
                     : "tag paragraphs from their own styles, without classifying mis-styled ones "
                       "(inspection only)");
}

bool* jsonFlag(FlagSet& fs, jsonUse use) {
  return fs.Bool("json", false,
                 use == jsonUse::report ? std::string(kJSONHelp) : "synonym for --format json");
}

std::string* outputFlag(FlagSet& fs, outputUse use) {
  if (use == outputUse::bundle) {
    return fs.String("o", "", "write the bundle to this file (default: stdout)");
  }
  return fs.String("o", "-", "output file, or \"-\" for standard output");
}

// A separate mark records the first use, so even an empty first value counts. After "-o a -o b"
// the error names both and `val` is still "a".
base::Error docxOut::Set(std::string_view path) {
  if (set) {
    return base::Errorf(
        "-o given twice (%q and %q): -o names the output document; use --report <file> for the "
        "report",
        val, path);
  }
  val = std::string(path);
  set = true;
  return {};
}

void docxOutputFlag(FlagSet& fs, docxOut& out) { fs.Var(&out, "o", "output .docx file (required)"); }

}  // namespace cli

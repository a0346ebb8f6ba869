// The flags several commands share, each defined once with its help text.
//
//   auto fs = newFlagSet(io, "lint");
//   commonFlags common;
//   common.register_(*fs);                             // --json --profile --fail-on
//   std::string* in = inputFlag(*fs, inputKind::chapter);   // -i
//   bool* raw = rawFlag(*fs, rawUse::lint);                 // --raw
//
// Where a flag means something a little different from one command to the
// next (a "-i" that takes only a Word document, a "-o" that names a report
// rather than a document), the variant is named here too, so every command
// that means the same thing prints the same help.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "cli/flags.h"

namespace cli {

// --json, --profile and --fail-on.
struct commonFlags {
  bool jsonOut = false;
  std::string profile;
  std::string failOn;

  // Registers "json", "profile" (default "auto") and "fail-on" (default
  // "error").
  void register_(FlagSet& fs);
  // "--fail-on must be error, warning, or never (got %q)" for any other
  // value.
  base::Error validate() const;
};

// What "-i" takes: a Word document only, or a Word document or chapter
// JSON.
enum class inputKind { document, chapter };
// "-i", empty by default; each command says itself that it is required.
std::string* inputFlag(FlagSet& fs, inputKind kind);

// What "--raw" is for: the chapter commands (lint, review), where it
// matters only for a Word document, or extract, where it is for looking at
// a document's own styles.
enum class rawUse { chapter, inspection };
bool* rawFlag(FlagSet& fs, rawUse use);

// "--json": machine-readable output on standard output; for extract a
// synonym of its "--format json".
enum class jsonUse { report, formatSynonym };
bool* jsonFlag(FlagSet& fs, jsonUse use = jsonUse::report);

// "-o" as a flag (the report-file commands take theirs through
// splitOutputArg instead): a file or "-" for standard output (extract,
// comments; default "-"), or the file review writes its bundle to (default
// standard output).
enum class outputUse { fileOrStdout, bundle };
std::string* outputFlag(FlagSet& fs, outputUse use);

// The "-o" of the commands that write a document: a second "-o" is refused.
class docxOut : public FlagValue {
 public:
  std::string String() const override { return val; }
  base::Error Set(std::string_view path) override;

  bool set = false;
  std::string val;
};
// Registers `out` as the "-o" of a command whose output is a document.
void docxOutputFlag(FlagSet& fs, docxOut& out);

}  // namespace cli

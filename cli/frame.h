// The command frame: what every command of tovrel-prose passes through.
//
// A command is a run function: it receives the arguments after its name,
// builds its own flag set (newFlagSet), loads its inputs, calls the
// components, prints through outWriter/errWriter and returns the exit code:
//
//   0  clean
//   1  findings or failed gates (each command says what)
//   2  usage error (usage())
//   3  I/O, parse, load or internal failure (fail())
//
// Only this layer prints failures and picks exit codes; the components below
// return errors as values.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/format.h"
#include "base/json.h"
#include "cli/flags.h"
#include "cli/writer.h"

namespace cli {

using Args = std::vector<std::string>;
using RunFunc = std::function<int(const Args&)>;

// Build stamp, set once by the program entry before Main. A build that
// fixes neither says "dev" and empty.
extern std::string Version;
extern std::string Commit;

// What the build was made for and with, as the version and doctor commands
// print them ("linux"/"windows", "amd64"/"arm64", "g++ 12.2.0").
std::string_view buildOS();
std::string_view buildArch();
std::string_view buildToolchain();

// The program: dispatches the first argument to a command and returns the
// process exit code.
int Main(const Args& args);

// One row of the command table.
struct command {
  std::string name;
  std::string summary;
  RunFunc run;
};

// The fifteen commands, in the order the usage lists them.
std::vector<command> registry();

// The usage text of the program.
void printUsage(Writer& w);

// A flag set named "tovrel-prose NAME" that reports to errWriter.
std::unique_ptr<FlagSet> newFlagSet(std::string_view name);

// Prints "tovrel-prose: " + the message + a line feed on errWriter and
// returns 2 (usage) or 3 (fail).
int usageMessage(const std::string& message);
int failMessage(const std::string& message);
template <typename... A>
int usage(std::string_view format, const A&... args) {
  return usageMessage(base::Sprintf(format, args...));
}
template <typename... A>
int fail(std::string_view format, const A&... args) {
  return failMessage(base::Sprintf(format, args...));
}
// "tovrel-prose: note: " + message: a warning that does not stop the run.
template <typename... A>
void note(std::string_view format, const A&... args) {
  errWriter->Write("tovrel-prose: note: " + base::Sprintf(format, args...) + "\n").Ignore();
}

// The flags several commands share.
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

// The "-o" of the commands that write a document: a second "-o" is refused.
class docxOut : public FlagValue {
 public:
  std::string String() const override { return val; }
  base::Error Set(std::string_view path) override;

  bool set = false;
  std::string val;
};

// Writes `value` as JSON (two-space indent, "<>&" as they are) and a line
// feed.
base::Error writeJSON(Writer& w, const base::json::Value& value);
// writeJSON into memory, then writeOutput(path). Returns 0, or 3 after
// printing "writing JSON: %v" / "writing %s: %v".
int writeJSONFile(const std::string& path, const base::json::Value& value);
// The styles command's JSON on outWriter, "<>&" escaped; 0 or 3 after
// printing "tovrel-prose styles: %v".
int emitJSON(const base::json::Value& value);

// The bytes of a file, or of standard input for "-".
base::Result<std::string> readInput(const std::string& path);
// What readInput reads for "-": the process's standard input; tests put a
// string stream here.
extern std::istream* inReader;
// Writes to outWriter for "" or "-", else creates or replaces the file
// (permission 0644).
base::Error writeOutput(const std::string& path, std::string_view bytes);

// Refuses an output path that names one of the command's inputs, so a
// report or a new document never replaces the manuscript or the edit list
// it was made from. The two name the same file when their texts are equal
// or when both exist and are one file however they are spelled (case on a
// case-insensitive file system, "./", links). Standard output ("" or "-")
// and standard input ("" or "-") never clash. Returns 0, or prints "the
// output file must not be the input file; the original is never modified"
// through usage and returns 2; call it before anything is written.
int refuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs);

// The "-o" pre-scan of the commands whose "-o" names a report file: returns
// the report path ("-" when none) and the arguments without the "-o"s.
std::pair<std::string, Args> splitOutputArg(const Args& args);

// Runs `body` with outWriter sent to an in-memory buffer, then writes the
// buffer to `path` whatever the body returned. "" or "-" runs the body
// unredirected. A failed write prints "writing %s: %v" and gives 3.
int withOutput(const std::string& path, const std::function<int()>& body);

// `text` cut to its first `limit` code points and "…" when longer.
std::string truncateForDisplay(std::string_view text, size_t limit);

// The version command.
int runVersion(const Args& args);

}  // namespace cli

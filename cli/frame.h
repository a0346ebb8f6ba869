// The command frame: what every command of tovrel-prose passes through.
//
// A command is a run function: it receives its streams (IO) and the
// arguments after its name, builds its own flag set (newFlagSet), loads its
// inputs, calls the components, prints through io.out and io.err and
// returns the exit code:
//
//   0  clean
//   1  findings or failed gates (each command says what)
//   2  usage error (usage(), or a cmdError of kind usage)
//   3  I/O, parse, load or internal failure (fail(), or kind failure)
//
// Only this layer prints failures and picks exit codes; the components below
// return errors as values, and so do the loaders of this layer (load.h):
// report() is the one place a cmdError becomes a message and a code.
#pragma once

#include <functional>
#include <cstdlib>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/format.h"
#include "base/json.h"
#include "cli/common_flags.h"
#include "cli/flags.h"
#include "cli/writer.h"

namespace cli {

using Args = std::vector<std::string>;

// The streams of one run: where standard input is read from, where the
// command's output goes and where its messages go. Main hands the process's
// streams to the command; tests hand in string streams and buffers.
// withOutput runs a body with `out` replaced; `err` is never redirected.
struct IO {
  std::istream& in;
  Writer& out;
  Writer& err;

  // The same streams with the output sent to `w`.
  IO withOut(Writer& w) const { return IO{in, w, err}; }
};

// The streams of the process: standard input, output and error.
IO processIO();

using RunFunc = std::function<int(const IO&, const Args&)>;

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
// process exit code. The first form runs on the process's streams.
int Main(const Args& args);
int Main(const IO& io, const Args& args);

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

// A flag set named "tovrel-prose NAME" that reports to io.err.
std::unique_ptr<FlagSet> newFlagSet(const IO& io, std::string_view name);

// Why a step of a command stopped, as a value: a usage error (exit 2) or a
// failure (exit 3), and its message without the program's prefix.
enum class errorKind { usage, failure };
struct cmdError {
  errorKind kind = errorKind::failure;
  std::string message;

  // 2 for a usage error, 3 for a failure.
  int exitCode() const { return kind == errorKind::usage ? 2 : 3; }
};
template <typename... A>
cmdError usageError(std::string_view format, const A&... args) {
  return {errorKind::usage, base::Sprintf(format, args...)};
}
template <typename... A>
cmdError failure(std::string_view format, const A&... args) {
  return {errorKind::failure, base::Sprintf(format, args...)};
}

// A value or the cmdError that stopped its making. [[nodiscard]], so a
// caller cannot drop a failure on the floor; reading the value of a
// failed result aborts.
template <typename T>
class [[nodiscard]] loaded {
 public:
  loaded(T value) : value_(std::move(value)) {}  // NOLINT: implicit, as a result
  loaded(cmdError err) : err_(std::move(err)) {}  // NOLINT
  bool ok() const { return value_.has_value(); }
  const cmdError& error() const { return err_; }
  T& operator*() { return get(); }
  const T& operator*() const { return const_cast<loaded*>(this)->get(); }
  T* operator->() { return &get(); }
  const T* operator->() const { return &const_cast<loaded*>(this)->get(); }

 private:
  T& get() {
    if (!value_) std::abort();
    return *value_;
  }
  std::optional<T> value_;
  cmdError err_;
};

// The one place a cmdError is shown: "tovrel-prose: " + message + a line
// feed on io.err. Returns its exit code (2 or 3).
int report(const IO& io, const cmdError& e);

// report() of a usage error (2) or a failure (3) made from a format.
template <typename... A>
int usage(const IO& io, std::string_view format, const A&... args) {
  return report(io, usageError(format, args...));
}
template <typename... A>
int fail(const IO& io, std::string_view format, const A&... args) {
  return report(io, failure(format, args...));
}
// "tovrel-prose: note: " + message: a warning that does not stop the run.
template <typename... A>
void note(const IO& io, std::string_view format, const A&... args) {
  io.err.Write("tovrel-prose: note: " + base::Sprintf(format, args...) + "\n").Ignore();
}

// Writes `value` as JSON (two-space indent, "<>&" as they are) and a line
// feed.
base::Error writeJSON(Writer& w, const base::json::Value& value);
// writeJSON into memory, then writeOutput(path). Returns 0, or 3 after
// printing "writing JSON: %v" / "writing %s: %v".
int writeJSONFile(const IO& io, const std::string& path, const base::json::Value& value);
// The styles command's JSON on io.out, "<>&" escaped; 0 or 3 after
// printing "tovrel-prose styles: %v".
int emitJSON(const IO& io, const base::json::Value& value);

// The bytes of a file, or of `in` (standard input) for "-".
base::Result<std::string> readInput(std::istream& in, const std::string& path);
// Writes to io.out for "" or "-", else creates or replaces the file
// (permission 0644).
base::Error writeOutput(const IO& io, const std::string& path, std::string_view bytes);

// True when `a` and `b` name one file: the same text, one existing file
// however spelled (case on a case-insensitive file system, "./", links), or
// the same path once ".", ".." and links are resolved (neither need exist).
bool samePath(const std::string& a, const std::string& b);

// Refuses an output path that names one of the command's inputs (samePath),
// so a report or a new document never replaces the manuscript, the edit
// list, the profile or the decisions file it was made from. Standard output
// ("" or "-") and standard input ("" or "-") never clash. Returns 0, or
// prints "the output file must not be the input file; the original is
// never modified" through usage and returns 2; call it before anything is
// written.
int refuseOutputOverInput(const IO& io, const std::string& output,
                          const std::vector<std::string>& inputs);

// Refuses two outputs of one run that name one file (samePath), where the
// second written would silently replace the first. Each output is its flag
// and its path; an empty path is no output, and "-" is standard output
// (pass "./-" for a command that writes "-" as a file). Returns 0, or
// prints "the output files must not be the same file (%s and %s both name
// %q)" through usage and returns 2; call it before anything is written.
struct namedOutput {
  std::string flag;  // "-o", "--suggest", ...
  std::string path;
};
int refuseSharedOutput(const IO& io, const std::vector<namedOutput>& outputs);

// The "-o" pre-scan of the commands whose "-o" names a report file: returns
// the report path ("-" when none) and the arguments without the "-o"s.
std::pair<std::string, Args> splitOutputArg(const Args& args);

// Runs `body` with its output sent to an in-memory buffer, then writes the
// buffer to `path` whatever the body returned. "" or "-" runs the body on
// io as it is. A failed write prints "writing %s: %v" and gives 3.
int withOutput(const IO& io, const std::string& path, const std::function<int(const IO&)>& body);

// `text` cut to its first `limit` code points and "…" when longer.
std::string truncateForDisplay(std::string_view text, size_t limit);

// The version command.
int runVersion(const IO& io, const Args& args);

}  // namespace cli

/*
 * Carries a command's data between its run function and the outside: it reads input, encodes JSON,
 * writes output and refuses output paths that clash. A failure is a value until report() prints it
 * and gives the exit code, except in emitJSON, which prints its own line. Output for a path goes
 * through writeOutput, where an empty path or "-" means io.out. The two refuse functions compare
 * paths and write no output, so they have to run before the first write.
 */
#include "cli/frame.h"

#include <iostream>
#include <iterator>

#include "base/file.h"
#include "base/platform.h"
#include "base/utf8.h"

namespace cli {

std::string Version = "dev";
std::string Commit;

IO processIO() {
  // Standard input is read whole, as bytes; the C++ stream need not stay
  // in step with C stdio.
  static const bool unsynced = (base::platform::BinaryStandardInput(), std::cin.sync_with_stdio(false), true);
  (void)unsynced;
  return IO{std::cin, StdoutWriter(), StderrWriter()};
}

std::unique_ptr<FlagSet> newFlagSet(const IO& io, std::string_view name) {
  return std::make_unique<FlagSet>("tovrel-prose " + std::string(name), &io.err);
}

int report(const IO& io, const cmdError& e) {
  io.err.Write("tovrel-prose: " + e.message + "\n").Ignore();
  return e.exitCode();
}

namespace {

base::Result<std::string> encodeJSON(const base::json::Value& value, bool escapeHTML) {
  base::json::EncodeOptions opts;
  opts.escape_html = escapeHTML;
  return base::json::Encode(value, opts);
}

}  // namespace

base::Error writeJSON(Writer& w, const base::json::Value& value) {
  auto bytes = encodeJSON(value, false);
  if (!bytes.ok()) return bytes.error();
  return w.Write(*bytes);
}

int writeJSONFile(const IO& io, const std::string& path, const base::json::Value& value) {
  auto bytes = encodeJSON(value, false);
  if (!bytes.ok()) return fail(io, "writing JSON: %v", bytes.error());
  if (auto err = writeOutput(io, path, *bytes)) return fail(io, "writing %s: %v", path, err);
  return 0;
}

// Encodes before writing, so a value that cannot be encoded puts nothing on io.out. Both kinds of
// failure share one message, with the styles prefix in place of report()'s.
int emitJSON(const IO& io, const base::json::Value& value) {
  auto bytes = encodeJSON(value, true);
  base::Error err = bytes.ok() ? io.out.Write(*bytes) : bytes.error();
  if (err) {
    io.err.Write(base::Sprintf("tovrel-prose styles: %v\n", err)).Ignore();
    return 3;
  }
  return 0;
}

base::Result<std::string> readInput(std::istream& in, const std::string& path) {
  if (path == "-") {
    // istreambuf_iterator takes raw bytes, so spaces and line feeds survive; istream_iterator
    // would skip them.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return base::Error::New("read standard input: input/output error");
    return base::DecodeUserText(std::move(data), "standard input");
  }
  return base::ReadTextFile(path);
}

base::Error writeOutput(const IO& io, const std::string& path, std::string_view bytes) {
  if (path.empty() || path == "-") return io.out.Write(bytes);
  return base::WriteFile(path, bytes, 0644);
}

bool samePath(const std::string& a, const std::string& b) {
  // Equal text is settled first, without asking the file system.
  return a == b || base::SameFile(a, b) || base::SameLocation(a, b);
}

int refuseOutputOverInput(const IO& io, const std::string& output,
                          const std::vector<std::string>& inputs) {
  if (output.empty() || output == "-") return 0;
  for (const std::string& in : inputs) {
    if (in.empty() || in == "-") continue;
    if (samePath(output, in)) {
      return usage(io, "the output file must not be the input file; the original is never modified");
    }
  }
  return 0;
}

int refuseSharedOutput(const IO& io, const std::vector<namedOutput>& outputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const namedOutput& a = outputs[i];
    if (a.path.empty() || a.path == "-") continue;
    // j starts past i, so a pair is compared once: three outputs give 1-2, 1-3 and 2-3. The
    // message shows the path as the later output spelled it.
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      const namedOutput& b = outputs[j];
      if (b.path.empty() || b.path == "-") continue;
      if (samePath(a.path, b.path)) {
        return usage(io, "the output files must not be the same file (%s and %s both name %q)", a.flag,
                     b.flag, b.path);
      }
    }
  }
  return 0;
}

std::pair<std::string, Args> splitOutputArg(const Args& args) {
  std::string path = "-";
  Args rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A "-o" with nothing after it falls through to rest. Otherwise ++i takes the next argument,
    // whatever it looks like, and a later "-o" overwrites the path.
    if (a == "-o" && i + 1 < args.size()) {
      path = args[++i];
    } else if (a.rfind("-o=", 0) == 0) {
      // Skips the three characters of "-o=", so a bare "-o=" gives an empty path, which
      // writeOutput sends to io.out.
      path = a.substr(3);
    } else {
      rest.push_back(a);
    }
  }
  return {path, rest};
}

int withOutput(const IO& io, const std::string& path, const std::function<int(const IO&)>& body) {
  if (path.empty() || path == "-") return body(io);
  BufferWriter buf;
  const int code = body(io.withOut(buf));
  // A failed write replaces the body's own code: a run that returned 1 gives 3.
  if (auto err = writeOutput(io, path, buf.str())) return fail(io, "writing %s: %v", path, err);
  return code;
}

std::string truncateForDisplay(std::string_view text, size_t limit) {
  // Counts code points, not bytes, so the cut never splits a character. The ellipsis comes on top
  // of the limit: a cut at 60 returns 61 code points.
  if (base::utf8::Count(text) <= limit) return std::string(text);
  return std::string(base::utf8::Slice(text, 0, limit)) + "\u2026";
}

}  // namespace cli

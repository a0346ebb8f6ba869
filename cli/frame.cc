#include "cli/frame.h"

#include <iostream>
#include <iterator>

#include "base/file.h"
#include "base/utf8.h"

namespace cli {

std::string Version = "dev";
std::string Commit;

std::unique_ptr<FlagSet> newFlagSet(std::string_view name) {
  return std::make_unique<FlagSet>("tovrel-prose " + std::string(name));
}

int usageMessage(const std::string& message) {
  errWriter->Write("tovrel-prose: " + message + "\n").Ignore();
  return 2;
}

int failMessage(const std::string& message) {
  errWriter->Write("tovrel-prose: " + message + "\n").Ignore();
  return 3;
}

void commonFlags::register_(FlagSet& fs) {
  fs.BoolVar(&jsonOut, "json", false, "emit machine-readable JSON on stdout");
  fs.StringVar(&profile, "profile", "auto", "style profile name or path");
  fs.StringVar(&failOn, "fail-on", "error", "severity that sets exit code 1: error|warning|never");
}

base::Error commonFlags::validate() const {
  if (failOn == "error" || failOn == "warning" || failOn == "never") return {};
  return base::Errorf("--fail-on must be error, warning, or never (got %q)", failOn);
}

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

int writeJSONFile(const std::string& path, const base::json::Value& value) {
  auto bytes = encodeJSON(value, false);
  if (!bytes.ok()) return fail("writing JSON: %v", bytes.error());
  if (auto err = writeOutput(path, *bytes)) return fail("writing %s: %v", path, err);
  return 0;
}

int emitJSON(const base::json::Value& value) {
  auto bytes = encodeJSON(value, true);
  base::Error err = bytes.ok() ? outWriter->Write(*bytes) : bytes.error();
  if (err) {
    errWriter->Write(base::Sprintf("tovrel-prose styles: %v\n", err)).Ignore();
    return 3;
  }
  return 0;
}

std::istream* inReader = &std::cin;

base::Result<std::string> readInput(const std::string& path) {
  if (path == "-") {
    if (inReader == &std::cin) std::cin.sync_with_stdio(false);
    std::string data((std::istreambuf_iterator<char>(*inReader)), std::istreambuf_iterator<char>());
    if (inReader->bad()) return base::Error::New("read standard input: input/output error");
    return data;
  }
  return base::ReadFile(path);
}

base::Error writeOutput(const std::string& path, std::string_view bytes) {
  if (path.empty() || path == "-") return outWriter->Write(bytes);
  return base::WriteFile(path, bytes, 0644);
}

int refuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs) {
  if (output.empty() || output == "-") return 0;
  for (const std::string& in : inputs) {
    if (in.empty() || in == "-") continue;
    if (output == in || base::SameFile(output, in)) {
      return usage("the output file must not be the input file; the original is never modified");
    }
  }
  return 0;
}

std::pair<std::string, Args> splitOutputArg(const Args& args) {
  std::string path = "-";
  Args rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" && i + 1 < args.size()) {
      path = args[++i];
    } else if (a.rfind("-o=", 0) == 0) {
      path = a.substr(3);
    } else {
      rest.push_back(a);
    }
  }
  return {path, rest};
}

int withOutput(const std::string& path, const std::function<int()>& body) {
  if (path.empty() || path == "-") return body();
  BufferWriter buf;
  Writer* saved = outWriter;
  outWriter = &buf;
  int code = body();
  outWriter = saved;
  if (auto err = writeOutput(path, buf.str())) return fail("writing %s: %v", path, err);
  return code;
}

std::string truncateForDisplay(std::string_view text, size_t limit) {
  if (base::utf8::Count(text) <= limit) return std::string(text);
  return std::string(base::utf8::Slice(text, 0, limit)) + "\u2026";
}

}  // namespace cli

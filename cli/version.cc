// The version command and the build facts it prints.
#include "cli/frame.h"

namespace cli {

// Prints what the binary was built from and for, as JSON or as one or two lines of text. Three
// helpers are settled by the preprocessor, so they describe the target of the build, not the
// machine the command runs on; runVersion joins them with Version and Commit.
std::string_view buildOS() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

std::string_view buildArch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  return "386";
#else
  return "unknown";
#endif
}

// Clang is tested first because it defines __GNUC__ as well and would otherwise report itself as
// g++. The version macros are string literals, so each view refers to static storage.
std::string_view buildToolchain() {
#if defined(__clang__)
  return "clang " __clang_version__;
#elif defined(__GNUC__)
  return "g++ " __VERSION__;
#elif defined(_MSC_VER)
  return "msvc";
#else
  return "unknown";
#endif
}

int runVersion(const IO& io, const Args& args) {
  auto fs = newFlagSet(io, "version");
  bool* jsonOut = jsonFlag(*fs);
  if (fs->Parse(args)) return 2;
  if (*jsonOut) {
    base::json::Value v = base::json::Value::Object();
    v.Set("schema", "tovrel-zoror/version@1");
    v.Set("version", Version);
    v.SetIfNotEmpty("commit", Commit);
    v.Set("os", buildOS());
    v.Set("arch", buildArch());
    v.Set("toolchain", buildToolchain());
    if (auto err = writeJSON(io.out, v)) return fail(io, "writing JSON: %v", err);
    return 0;
  }
  std::string text =
      base::Sprintf("tovrel-prose %s (%s/%s, %s)\n", Version, buildOS(), buildArch(), buildToolchain());
  if (!Commit.empty()) text += base::Sprintf("built from %s\n", Commit);
  io.out.Write(text).Ignore();
  return 0;
}

}  // namespace cli

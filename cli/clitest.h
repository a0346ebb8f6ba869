// Test helpers for the commands: captured writers and scratch folders.
// For tests only (it reports failures through GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "base/file.h"
#include "base/format.h"
#include "base/json.h"
#include "base/platform.h"
#include "cli/frame.h"
#include "docx/testing.h"

namespace cli::clitest {

// Runs commands on captured streams (io(): `in`, `out` and `err`) and gives
// each test a fresh scratch folder, removed afterwards. Fixture files are
// copied in before a test writes anything, so the originals are never at
// risk.
class Captured : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zoror-cli-") + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" +
                       info->name();
    // Parameterised tests' names hold "/": one folder, not a tree that
    // TearDown would remove only the leaf of.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The streams a command of this test runs on.
  IO io() { return IO{in, out, err}; }

  // Makes `text` what the next run reads as standard input.
  void setStdin(const std::string& text) {
    in.str(text);
    in.clear();
  }

  // Runs the program with `args` after clearing what earlier runs printed.
  int run(const Args& args) {
    out.clear();
    err.clear();
    return Main(io(), args);
  }

  // A path inside the scratch folder, names in UTF-8 as the program's are.
  std::string path(const std::string& name) const {
    return base::platform::PathText(dir_ / base::platform::FsPath(name));
  }

  // Copies `fixture` into the scratch folder as `name` and returns its path.
  std::string copy(const std::string& fixture, const std::string& name) {
    std::string to = path(name);
    std::filesystem::copy_file(base::platform::FsPath(fixture), base::platform::FsPath(to),
                               std::filesystem::copy_options::overwrite_existing);
    return to;
  }

  // Writes `bytes` into the scratch folder as `name` and returns its path.
  std::string write(const std::string& name, const std::string& bytes) {
    std::string to = path(name);
    EXPECT_FALSE(base::WriteFile(to, bytes)) << to;
    return to;
  }

  // A second name for `target` in the scratch folder: a symbolic link where
  // the system makes them, else a hard link (MinGW's runtime makes no
  // symbolic links). Returns its path.
  std::string link(const std::string& target, const std::string& name) {
    std::error_code ec;
    std::filesystem::create_symlink(target, path(name), ec);
    if (ec) std::filesystem::create_hard_link(target, path(name));
    return path(name);
  }

  // The bytes of `p`, or "<missing>".
  static std::string read(const std::string& p) {
    auto bytes = base::ReadFile(p);
    return bytes.ok() ? *bytes : "<missing>";
  }

  const std::filesystem::path& dir() const { return dir_; }

  // The note of a run over an input in the scratch folder, which holds no
  // per-book decisions file.
  std::string noDecisions() const {
    return "tovrel-prose: note: no per-book decisions file at " + path("tovrel-book.yml") + ", so none apply\n";
  }

  std::istringstream in;
  BufferWriter out, err;

 private:
  std::filesystem::path dir_;
};

// `got` against `want`, where a `want` ending in "…" only fixes how `got`
// begins (the rest names temporary paths or a library's wording).
inline void ExpectMessage(const std::string& got, const std::string& want) {
  const std::string ellipsis = "\u2026";
  if (want.ends_with(ellipsis)) {
    const std::string head = want.substr(0, want.size() - ellipsis.size());
    EXPECT_EQ(got.substr(0, head.size()), head) << got;
  } else {
    EXPECT_EQ(got, want);
  }
}

// `text` with each run of white space made one space, none before a
// closing mark and none at the ends: what two readers' layouts share.
inline std::string Squeeze(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    if ((c == '.' || c == ',' || c == ';' || c == '!' || c == '?' || c == ':') && !out.empty() && out.back() == ' ') {
      out.pop_back();
    }
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What pandoc reads from the document at `path` with its tracked changes
// taken as `mode` ("accept" or "reject"), squeezed.
inline std::string PandocRead(const std::string& path, const std::string& mode) {
  std::string text;
  EXPECT_TRUE(docx::testdoc::RunTool("pandoc --track-changes=" + mode + " --wrap=none -t plain '" + path + "' 2>&1", text))
      << text;
  return Squeeze(text);
}

// `text` as a message's %q and as a JSON string write it: the tests spell a
// path the program quotes with the helpers the program uses (on Windows the
// "\" of a path comes out doubled).
inline std::string Quoted(const std::string& text) { return base::Sprintf("%q", text); }
inline std::string JSONString(const std::string& text) {
  std::string json = base::json::Encode(base::json::Value(text)).value();
  if (json.ends_with('\n')) json.pop_back();
  return json;
}

// What every command prints when its output names its input.
inline constexpr char kSameFile[] =
    "tovrel-prose: the output file must not be the input file; the original is never modified\n";

// The real documents the tests read, relative to this folder (tests run in
// it).
inline const std::string kSample = "../examples/chapter.docx";
inline const std::string kRevisions = "../docx/testdata/lo-revisions.docx";
inline const std::string kPandoc = "../docx/testdata/pandoc-chapter.docx";

}  // namespace cli::clitest

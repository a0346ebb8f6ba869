// Scratch files of the benchmarks: named in the temporary folder and
// removed when the process ends, so a run leaves nothing behind.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

// The files TempFile has named. The list is never destroyed, so it
// outlives every static that writes a file.
inline std::vector<std::string>& madeFiles() {
  static std::vector<std::string>* files = [] {
    auto* v = new std::vector<std::string>;
    std::atexit([] {
      std::error_code ec;
      for (const std::string& f : madeFiles()) std::filesystem::remove(f, ec);
    });
    return v;
  }();
  return *files;
}

// `name` in the temporary folder; the file is removed when the process
// ends.
inline std::string TempFile(const std::string& name) {
  std::string p = (std::filesystem::temp_directory_path() / name).string();
  std::vector<std::string>& made = madeFiles();
  if (std::find(made.begin(), made.end(), p) == made.end()) made.push_back(p);
  return p;
}

}  // namespace bench

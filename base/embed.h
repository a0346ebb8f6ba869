// Read-only files built into the program.
//
// A data folder of the source tree is compiled into the program with
// zoror_embed() (cmake/embed.cmake), which generates a function returning
// an EmbeddedFS over its files:
//
//   // in the component's header
//   namespace styles { const base::EmbeddedFS& Embedded(); }
//
//   std::optional<std::string_view> yml = styles::Embedded().Read("profiles/default.yml");
//
// Paths are relative to the data folder and use "/": "profiles/default.yml";
// the root folder is "". Files whose name starts with "." (such as the
// ".gitkeep" that keeps an otherwise empty folder in version control) are
// not embedded; a folder holding only such files is an empty folder.
// Nothing is read from disk at run time, and every view returned points into
// static storage that lives as long as the program.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace base {

// One embedded file: its path and its bytes.
struct EmbeddedFile {
  std::string_view path;
  std::string_view data;
};

// One direct entry of a folder, as List returns it.
struct EmbeddedEntry {
  std::string_view name;  // the last path element: "default.yml"
  std::string_view path;  // the whole path: "profiles/default.yml"
  bool is_dir = false;
};

class EmbeddedFS {
 public:
  // An empty file system: no files, only the root folder.
  EmbeddedFS() = default;

  // A file system over `files` and `dirs` (folder paths, empty folders
  // included; the root "" need not be listed). The views must outlive the
  // EmbeddedFS, as static data does. Neither list needs to be sorted, and
  // the folders that hold a file are added when missing.
  EmbeddedFS(std::span<const EmbeddedFile> files, std::span<const std::string_view> dirs);

  // Every file, sorted by path (byte-wise).
  const std::vector<EmbeddedFile>& Files() const { return files_; }

  // Every folder except the root, sorted by path (byte-wise).
  const std::vector<std::string_view>& Dirs() const { return dirs_; }

  // The content of the file at `path`, or nullopt when no file has that
  // path (a folder is not a file).
  std::optional<std::string_view> Read(std::string_view path) const;

  // The files and folders directly inside the folder `dir` ("" for the
  // root), sorted by name; nullopt when `dir` is not a folder. An empty
  // folder gives an empty list.
  std::optional<std::vector<EmbeddedEntry>> List(std::string_view dir) const;

  // True when `path` is a file or a folder (the root "" included).
  bool Exists(std::string_view path) const;

  // True when `path` is a folder (the root "" included).
  bool IsDir(std::string_view path) const;

 private:
  std::vector<EmbeddedFile> files_;
  std::vector<std::string_view> dirs_;
};

}  // namespace base

/*
 * Answers path lookups over a table of embedded files by binary search. The constructor copies the
 * entries, sorts them by path and derives the folder list, and Read, IsDir and List all depend on
 * that order. List gathers the direct children from both vectors and merges them by name. Only
 * views are copied, never the bytes behind them.
 */
#include "base/embed.h"

#include <algorithm>
#include <string>

namespace base {

namespace {

// The folder holding `path`: "a/b/c.yml" -> "a/b", "c.yml" -> "".
std::string_view Parent(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view Base(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Calls `f` on each item of the sorted `items` whose path is directly inside
// `dir`. All the paths below a folder sort together, from the folder's
// prefix on, so the scan starts there and stops at the first path outside.
template <typename T, typename Path, typename F>
void ForEachChild(const std::vector<T>& items, Path path_of, std::string_view dir, F f) {
  // The trailing slash keeps siblings out: for "b" the scan starts at "b/", past "b-z", since '-'
  // sorts before '/'. For the root the prefix stays empty and the scan covers the whole list.
  std::string prefix(dir);
  if (!prefix.empty()) prefix.push_back('/');
  auto it = std::lower_bound(items.begin(), items.end(), std::string_view(prefix),
                             [&](const T& item, std::string_view p) { return path_of(item) < p; });
  for (; it != items.end(); ++it) {
    std::string_view p = path_of(*it);
    if (p.substr(0, prefix.size()) != prefix) break;
    // A deeper path has another slash after the prefix: under "b", "b/x" passes and "b/c/y" is
    // skipped.
    if (p.size() > prefix.size() && p.find('/', prefix.size()) == std::string_view::npos) {
      f(*it);
    }
  }
}

}  // namespace

EmbeddedFS::EmbeddedFS(std::span<const EmbeddedFile> files,
                       std::span<const std::string_view> dirs)
    : files_(files.begin(), files.end()) {
  std::sort(files_.begin(), files_.end(),
            [](const EmbeddedFile& a, const EmbeddedFile& b) { return a.path < b.path; });
  for (std::string_view d : dirs) {
    // Adds the folder and its ancestors: "sub/deeper" also gives "sub". The root ends the loop and
    // is never stored, so IsDir tests for it separately.
    for (; !d.empty(); d = Parent(d)) dirs_.push_back(d);
  }
  for (const EmbeddedFile& f : files_) {
    for (std::string_view d = Parent(f.path); !d.empty(); d = Parent(d)) dirs_.push_back(d);
  }
  // Folders shared by several files were added repeatedly, and unique drops only neighbouring
  // duplicates, so the sort comes first.
  std::sort(dirs_.begin(), dirs_.end());
  dirs_.erase(std::unique(dirs_.begin(), dirs_.end()), dirs_.end());
}

std::optional<std::string_view> EmbeddedFS::Read(std::string_view path) const {
  auto it = std::lower_bound(files_.begin(), files_.end(), path,
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  if (it == files_.end() || it->path != path) return std::nullopt;
  return it->data;
}

bool EmbeddedFS::IsDir(std::string_view path) const {
  return path.empty() || std::binary_search(dirs_.begin(), dirs_.end(), path);
}

bool EmbeddedFS::Exists(std::string_view path) const {
  return IsDir(path) || Read(path).has_value();
}

std::optional<std::vector<EmbeddedEntry>> EmbeddedFS::List(std::string_view dir) const {
  if (!IsDir(dir)) return std::nullopt;
  std::vector<EmbeddedEntry> out;
  ForEachChild(files_, [](const EmbeddedFile& f) { return f.path; }, dir,
               [&](const EmbeddedFile& f) { out.push_back({Base(f.path), f.path, false}); });
  ForEachChild(dirs_, [](std::string_view d) { return d; }, dir,
               [&](std::string_view d) { out.push_back({Base(d), d, true}); });
  // Files were collected before folders, so the two runs still need one order.
  std::sort(out.begin(), out.end(),
            [](const EmbeddedEntry& a, const EmbeddedEntry& b) { return a.name < b.name; });
  return out;
}

}  // namespace base

#include "styles/styles.h"

#include <algorithm>
#include <optional>

#include "base/format.h"
#include "base/sha256.h"

namespace styles {

namespace {

constexpr std::string_view kProfileDir = "profiles";
constexpr std::string_view kProfileExt = ".yml";

// `path` with empty and "." elements dropped and each ".." taking away the
// element before it; a ".." with nothing before it stays, so the result
// shows that the path climbs out of the root.
std::string cleanPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (std::string_view p : parts) {
    if (!out.empty()) out.push_back('/');
    out.append(p);
  }
  return out;
}

base::Error notExist(std::string_view path) {
  return base::Errorf("open %s: %w", path, ErrNotExist);
}

base::Result<std::string_view> readFile(std::string_view path) {
  std::optional<std::string_view> data = FS().Read(path);
  if (!data) return notExist(path);
  return *data;
}

}  // namespace

std::vector<std::string> ProfileNames() {
  std::vector<std::string> names;
  auto entries = FS().List(kProfileDir);
  if (!entries) return names;
  for (const base::EmbeddedEntry& e : *entries) {
    if (e.is_dir) continue;
    // The extension runs from the last "." of the name.
    size_t dot = e.name.rfind('.');
    if (dot == std::string_view::npos || e.name.substr(dot) != kProfileExt) continue;
    names.emplace_back(e.name.substr(0, dot));
  }
  std::sort(names.begin(), names.end());
  return names;
}

base::Result<std::string_view> ReadProfile(std::string_view name) {
  std::string path = cleanPath(std::string(kProfileDir) + "/" + std::string(name) +
                               std::string(kProfileExt));
  std::string prefix = std::string(kProfileDir) + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return notExist(path);
  return readFile(path);
}

base::Result<std::string_view> ReadWordCatalog() { return readFile("word.yml"); }

base::Result<std::string_view> ReadBaseline() { return readFile("voice-baseline.json"); }

std::string Checksum() { return Checksum(FS()); }

std::string Checksum(const base::EmbeddedFS& fs) {
  // Files() is sorted by path, byte-wise. Each path is hashed next to its
  // own contents, so moving bytes from one file to another shows.
  base::Sha256 h;
  for (const base::EmbeddedFile& f : fs.Files()) {
    h.Update(f.path);
    h.Update(f.data);
  }
  return h.FinishHex().substr(0, 16);
}

}  // namespace styles

// The house data built into the program.
//
// Every house data file travels inside the program as one read-only file
// tree, `FS`: the rule folders "tovrel/" and "cmos/", the style profiles in
// "profiles/", the Word style catalogue "word.yml" and the voice baseline
// "voice-baseline.json". Paths are relative to the tree's root and use "/".
//
//   std::vector<std::string> names = styles::ProfileNames();  // "appendix", ...
//   base::Result<std::string_view> yml = styles::ReadProfile("default");
//   std::string id = styles::Checksum();                      // 16 hex digits
//
// The tree is made at build time from the files of this folder (see
// CMakeLists.txt); nothing is read from disk at run time, every view points
// into static storage, and nothing here has state, so every function may be
// called at any time, from start-up code too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/embed.h"
#include "base/error.h"

namespace styles {

// The house data tree, handed whole to the rule-file loader.
const base::EmbeddedFS& FS();

// The readers' error for a path that names no file in the tree, wrapped as
// "open <path>: file does not exist"; test for it with Is().
inline const base::Error ErrNotExist = base::Error::New("file does not exist");

// The names of the built-in style profiles: every file directly in
// "profiles" whose name ends exactly ".yml", without those four characters,
// sorted ascending by bytes. Empty when there is no such folder.
std::vector<std::string> ProfileNames();

// The bytes of "profiles/<name>.yml". The path is cleaned first ("." and
// ".." elements resolved, repeated "/" dropped); a path that then lies
// outside "profiles/", or names no file, fails with ErrNotExist, so a name
// can never reach the other house data.
base::Result<std::string_view> ReadProfile(std::string_view name);

// The bytes of "word.yml", the Word style catalogue; ErrNotExist without it.
base::Result<std::string_view> ReadWordCatalog();

// The bytes of "voice-baseline.json"; ErrNotExist without it.
base::Result<std::string_view> ReadBaseline();

// An identifier of the data a build carries: the first 16 lower-case hex
// digits of one SHA-256 fed, for every file in ascending path order (bytes),
// with the file's path and then its contents, nothing between. Folders take
// no part, so an empty folder changes nothing. Equal on every call.
std::string Checksum();

// The same over any tree; Checksum() is Checksum(FS()). Never fails (the
// tree holds every file in memory), so it is never empty.
std::string Checksum(const base::EmbeddedFS& fs);

}  // namespace styles

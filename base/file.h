// Whole-file reading and writing.
//
// Files are read whole into memory and written whole; there are no
// temporary files. Error messages name the operation and the path the way
// users see them elsewhere: "open chapter.docx: no such file or directory".
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

// The bytes of the file at `path`.
Result<std::string> ReadFile(const std::string& path);

// A text file a user wrote (a chapter JSON, an edit list, a profile, a
// decisions file, a corpus or a text for voice), as UTF-8: ReadFile, then
// DecodeUserText. Every reader of such files goes through it, so that a
// file saved as "Unicode" on Windows reads the same everywhere.
Result<std::string> ReadTextFile(const std::string& path);

// `bytes` as UTF-8 text: a text that opens with a UTF-16 byte-order mark
// (either order) is converted and its mark dropped; any other text is
// returned as it is. UTF-16 that does not decode (an odd number of bytes,
// a lone surrogate) is refused with an error that names `name` and says to
// save the file as UTF-8.
Result<std::string> DecodeUserText(std::string bytes, std::string_view name);

// Creates or replaces the file at `path` with `bytes`. A new file gets
// `mode` (less the process's umask); in the portable build, the permissions
// the system gives a new file less those `mode` lacks, which is the same
// for modes without execute bits. A replaced file keeps its permissions.
Error WriteFile(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// True when `a` and `b` name the same existing file, however they are
// spelled (case on a case-insensitive file system, "./", links; on Windows
// also "/" for "\", drive letters, short names, the "\\?\" prefix): on
// Windows the volume and file index compared, elsewhere device and inode.
bool SameFile(const std::string& a, const std::string& b);

// True when `a` and `b` are the same path once made absolute and ".", ".."
// and links are resolved, neither need exist: the test for files not yet
// written. On Windows the existing part is read in the names and case the
// folders hold (short names made long), and case does not count.
bool SameLocation(const std::string& a, const std::string& b);

}  // namespace base

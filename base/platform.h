// What the program asks of the operating system beyond the standard
// library: memory straight from the system, for large buffers that live in
// a few big blocks, the process id, and on Windows the edges where text
// meets the system in UTF-16 (the command line, paths, the console).
//
// The XML trees of a book-sized part and the inflated parts themselves run
// to tens of megabytes; faulting them in 4 KiB at a time costs more than
// building them. These calls hand out page-aligned blocks that the kernel
// may back with huge pages, and take advice for buffers allocated
// elsewhere.
//
//   char* p = base::platform::MapPages(len);   // null when the system says no
//   ...
//   base::platform::ReleasePages(p + kHugePage, len - kHugePage);
//   base::platform::UnmapPages(p, len);
//
// On a POSIX system the blocks are anonymous mappings. Elsewhere (or when
// ZOROR_PLAIN_MEMORY is defined, which the build option of that name
// does) they come from the aligned operator new and every piece of advice
// does nothing; callers behave the same either way, only slower to fault.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace base::platform {

// The alignment of every block MapPages hands out, and the size of a
// transparent huge page where there are such.
inline constexpr size_t kHugePage = size_t(2) << 20;

// True when blocks are real page mappings (the plain fallback is off).
bool MapsPages();

// A block of `len` bytes (rounded up to a multiple of kHugePage), aligned
// to kHugePage, readable and writable, with huge pages asked for; null
// when there is no memory (never throws). `len` 0 gives null. Its bytes
// are unspecified until written.
char* MapPages(size_t len);

// Gives back a block from MapPages: `p` and the `len` it was asked with.
// Null `p` does nothing.
void UnmapPages(char* p, size_t len);

// Tells the system the contents of [p, p + len) inside a block from
// MapPages are no longer needed: the range stays usable, its bytes are
// unspecified, and its memory may go back to the system until touched
// again. Only advice.
void ReleasePages(char* p, size_t len);

// Asks for huge pages for the whole huge pages inside [p, p + len), memory
// from anywhere (a std::string's buffer, say). Only advice: a range that
// holds no whole huge page, or a system without them, changes nothing.
void AdviseHugePages(void* p, size_t len);

// The id of this process, to keep the names of scratch files made by
// processes running side by side apart.
long ProcessID();

// Text at the edges. The program holds every argument and path as UTF-8;
// Windows takes and gives them as UTF-16, and reads narrow text in the
// ANSI code page, which cannot spell most names. So every path goes to the
// file system through FsPath, and comes back through PathText.

// The program's arguments after its name, in UTF-8. On Windows they are
// taken from the wide command line (argv holds them in the ANSI code
// page); elsewhere they are argv as it is.
std::vector<std::string> Arguments(int argc, char** argv);

// The path that the file-system calls of the standard library are given
// for a UTF-8 path: as wide characters on Windows (a byte that is not
// UTF-8 becomes U+FFFD), the bytes as they are elsewhere. Never throws.
std::filesystem::path FsPath(std::string_view utf8);

// A path's text in UTF-8, in the system's own separators.
std::string PathText(const std::filesystem::path& p);

// Opens the file at a UTF-8 path as a C stream (`mode` as std::fopen's,
// ASCII); null with errno set when it cannot.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Reads standard input as bytes from here on. Windows opens it in text
// mode, which ends a piped file at its first Ctrl-Z and drops carriage
// returns, so the same edit list would read differently piped than named;
// elsewhere input is bytes already and this does nothing.
void BinaryStandardInput();

// True when `f` is a console (a Windows console window). Always false
// elsewhere, where a terminal takes UTF-8 bytes as they are.
bool IsConsole(std::FILE* f);

// Writes UTF-8 text to the console `f` as UTF-16, so that a console in any
// code page shows it; a byte that is not UTF-8 shows as U+FFFD. Each call
// should hold whole characters. False when the console refused it
// (errno set); also false, writing nothing, where IsConsole is false.
bool WriteConsoleText(std::FILE* f, std::string_view utf8);

}  // namespace base::platform

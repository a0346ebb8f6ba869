/*
 * Hands out big blocks aligned to kHugePage and carries text across the system's edges, with each
 * function's variant picked at compile time. Two separate switches do the picking:
 * ZOROR_MAPPED_MEMORY decides between mmap and the aligned operator new, _WIN32 between UTF-16
 * conversion and plain bytes. No record of blocks is kept, so the caller must hand UnmapPages the
 * pointer and length it used with MapPages. On Windows, arguments, paths and console text pass
 * through wide and narrow.
 */
#include "base/platform.h"

#include <algorithm>
#include <cstdint>
#include <new>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#include <shellapi.h>
#include <cerrno>
#else
#include <unistd.h>
#endif

// Page mappings where the system has them; the plain fallback elsewhere
// and whenever the build asks for it, so that it keeps building and
// passing the tests on a POSIX machine too.
#if !defined(ZOROR_PLAIN_MEMORY) && (defined(__unix__) || defined(__APPLE__))
#define ZOROR_MAPPED_MEMORY 1
#include <sys/mman.h>
#endif

namespace base::platform {
namespace {

// The mask works because kHugePage is a power of two: 1 becomes 2097152 and 2097153 becomes
// 4194304. The sum would wrap near SIZE_MAX, so MapPages refuses such lengths first.
size_t roundUp(size_t len) { return (len + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

#ifdef ZOROR_MAPPED_MEMORY

bool MapsPages() { return true; }

char* MapPages(size_t len) {
  // Leaves room for both the rounding and the extra huge page in span, so neither sum wraps.
  if (len == 0 || len > SIZE_MAX - 2 * kHugePage) return nullptr;
  len = roundUp(len);
  // Over-map by one huge page and trim both ends to reach the alignment
  // that lets the kernel use huge pages at all.
  const size_t span = len + kHugePage;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(m);
  // With len 0x200000 and a mapping at 0x10201000, start is 0x10400000: 0x1FF000 bytes go from the
  // front and 0x1000 from the back. The tests below skip an empty trim, as munmap rejects length
  // 0.
  const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
  if (start > at) munmap(m, start - at);
  if (at + span > start + len) munmap(reinterpret_cast<void*>(start + len), at + span - (start + len));
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(start), len, MADV_HUGEPAGE);  // advice only: no error matters
#endif
  return reinterpret_cast<char*>(start);
}

void UnmapPages(char* p, size_t len) {
  // Rounds again to cover what MapPages kept after trimming; the bare length could leave the
  // block's tail mapped.
  if (p) munmap(p, roundUp(len));
}

void ReleasePages(char* p, size_t len) {
#ifdef MADV_DONTNEED
  if (p && len) madvise(p, len, MADV_DONTNEED);
#else
  (void)p;
  (void)len;
#endif
}

void AdviseHugePages(void* p, size_t len) {
#ifdef MADV_HUGEPAGE
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  // Rounds the start up and the end down, so advice never reaches neighbouring memory. A range
  // without a whole huge page ends with end <= start.
  const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (at + len) & ~(kHugePage - 1);
  if (p && end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)p;
  (void)len;
#endif
}

#else  // the plain fallback

bool MapsPages() { return false; }

char* MapPages(size_t len) {
  if (len == 0 || len > SIZE_MAX - 2 * kHugePage) return nullptr;
  len = roundUp(len);
  return static_cast<char*>(::operator new(len, std::align_val_t(kHugePage), std::nothrow));
}

void UnmapPages(char* p, size_t len) {
  // The alignment must match the one given to operator new.
  if (p) ::operator delete(p, std::align_val_t(kHugePage));
}

void ReleasePages(char*, size_t) {}

void AdviseHugePages(void*, size_t) {}

#endif

long ProcessID() {
#ifdef _WIN32
  return long(_getpid());
#else
  return long(getpid());
#endif
}

#ifdef _WIN32

namespace {

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call only measures, the second fills. The explicit length keeps a terminator out of
  // the count.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

HANDLE consoleHandle(std::FILE* f) {
  const int fd = f ? _fileno(f) : -1;
  if (fd < 0) return INVALID_HANDLE_VALUE;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  // GetConsoleMode fails for a file or pipe, so redirected output does not count as a console.
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : INVALID_HANDLE_VALUE;
}

}  // namespace

std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> out;
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!argv) return out;
  for (int i = 1; i < n; ++i) out.push_back(narrow(argv[i]));
  // The array and its strings are one allocation, freed once after narrow has copied them.
  LocalFree(argv);
  return out;
}

std::filesystem::path FsPath(std::string_view utf8) { return std::filesystem::path(wide(utf8)); }

std::string PathText(const std::filesystem::path& p) { return narrow(p.native()); }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(FsPath(path).c_str(), wide(mode).c_str());
}

void BinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

bool IsConsole(std::FILE* f) { return consoleHandle(f) != INVALID_HANDLE_VALUE; }

bool WriteConsoleText(std::FILE* f, std::string_view utf8) {
  HANDLE h = consoleHandle(f);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::wstring text = wide(utf8);
  size_t done = 0;
  while (done < text.size()) {
    // Large writes to a console fail with not enough memory: at most 16K
    // UTF-16 units a call, never splitting a surrogate pair.
    DWORD chunk = DWORD(std::min<size_t>(text.size() - done, 16384));
    // If unit 16383 of a longer text is a high surrogate, this call sends 16383 units and the pair
    // starts the next. The final chunk is never shortened, so a lone surrogate at the end cannot
    // make it zero.
    if (done + chunk < text.size() && IS_HIGH_SURROGATE(text[done + chunk - 1])) --chunk;
    DWORD wrote = 0;
    // Zero units written counts as failure, or the loop would never advance.
    if (!WriteConsoleW(h, text.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
      errno = EIO;
      return false;
    }
    done += wrote;
  }
  return true;
}

#else

std::vector<std::string> Arguments(int argc, char** argv) {
  // With argc 0 both ends are argv, giving an empty list instead of a reversed range.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path FsPath(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string PathText(const std::filesystem::path& p) { return p.native(); }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

void BinaryStandardInput() {}

bool IsConsole(std::FILE*) { return false; }

bool WriteConsoleText(std::FILE*, std::string_view) { return false; }

#endif

}  // namespace base::platform

#include "base/platform.h"

#include <cstdint>
#include <new>

#ifdef _WIN32
#include <process.h>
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

size_t roundUp(size_t len) { return (len + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

#ifdef ZOROR_MAPPED_MEMORY

bool MapsPages() { return true; }

char* MapPages(size_t len) {
  if (len == 0 || len > SIZE_MAX - 2 * kHugePage) return nullptr;
  len = roundUp(len);
  // Over-map by one huge page and trim both ends to reach the alignment
  // that lets the kernel use huge pages at all.
  const size_t span = len + kHugePage;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(m);
  const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
  if (start > at) munmap(m, start - at);
  if (at + span > start + len) munmap(reinterpret_cast<void*>(start + len), at + span - (start + len));
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(start), len, MADV_HUGEPAGE);  // advice only: no error matters
#endif
  return reinterpret_cast<char*>(start);
}

void UnmapPages(char* p, size_t len) {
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

}  // namespace base::platform

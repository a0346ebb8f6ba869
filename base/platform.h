// What the program asks of the operating system beyond the standard
// library: memory straight from the system, for large buffers that live in
// a few big blocks, and the process id.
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

}  // namespace base::platform

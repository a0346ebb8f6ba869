// The SHA-256 block function behind base::Sha256, in its two forms, for the
// hasher and for the test that holds them to each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base::internal {

// Runs `blocks` 64-byte blocks at `data` through the compression function,
// updating the eight state words in place.
void Sha256BlocksPortable(uint32_t state[8], const unsigned char* data, size_t blocks);

// The same with the processor's SHA instructions; call it only when
// HaveSha256Instructions() is true.
void Sha256BlocksSha(uint32_t state[8], const unsigned char* data, size_t blocks);

// Whether this processor has the SHA, SSSE3 and SSE4.1 instructions that
// Sha256BlocksSha uses. Always false away from x86-64.
bool HaveSha256Instructions();

}  // namespace base::internal

/*
 * Computes SHA-256 digests in layers. Two interchangeable block functions fold whole 64-byte
 * blocks into eight state words, one in plain C++ and one with the x86 SHA instructions, and a
 * selector picks one at run time. On top, Update passes full blocks to the chosen function and
 * buffers the remainder, while FinishHex pads what is buffered, formats the state and resets it.
 * Both block functions take and leave the state in a-to-h order, so the hasher need not know which
 * one runs.
 */
#include "base/sha256.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/internal/sha256.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace base {

namespace internal {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

void Sha256BlocksPortable(uint32_t state[8], const unsigned char* data, size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      // Widening to uint32_t comes first because an unsigned char would promote to int, which a
      // shift by 24 can overflow. Bytes 61 62 63 80 give 0x61626380 on a host of either byte
      // order.
      w[i] = uint32_t{data[4 * i]} << 24 | uint32_t{data[4 * i + 1]} << 16 | uint32_t{data[4 * i + 2]} << 8 |
             uint32_t{data[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The variables move down one place per round, so the copies must run from h to a; the
      // reverse order would overwrite values still to be copied.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#if defined(__x86_64__)

// Sha256BlocksSha also uses byte shuffles and blends, so SSSE3 and SSE4.1 are required besides the
// SHA bit. Their flags are saved before the second query, which overwrites c.
bool HaveSha256Instructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & bit_SSSE3, sse41 = c & bit_SSE4_1;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ssse3 && sse41 && (b & bit_SHA);
}

// The state is kept as the instructions want it, ABEF and CDGH in two
// registers; each rnds2 pair does four rounds, and msg1/msg2 extend the
// message schedule four words at a time.
__attribute__((target("sha,ssse3,sse4.1"))) void Sha256BlocksSha(uint32_t state[8], const unsigned char* data,
                                                                  size_t blocks) {
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);             // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);       // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);    // CDGH

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abef = state0, cdgh = state1;
    __m128i m[4];
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      if (g < 4) {
        m[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
      }
      __m128i msg = _mm_add_epi32(m[g % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
      // Each rnds2 uses only the low two words of msg; the 0x0E shuffle brings the high two down
      // for the second call. The registers swap roles between the calls, so state0 ends as ABEF
      // again.
      state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
      // Completes the next four schedule words. At g = 3, next is m[0], holding words 0 to 3 with
      // their msg1 terms; alignr supplies words 9 to 12, seven back from 16 to 19, and msg2 adds
      // the terms from two back. The last pass, g = 14, yields words 60 to 63.
      if (g >= 3 && g < 15) {
        __m128i& next = m[(g + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(m[g % 4], m[(g + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, m[g % 4]);
      }
      msg = _mm_shuffle_epi32(msg, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
      // Must come after the alignr above, which needs this same entry unchanged: at g = 3, m[2]
      // still has to supply words 9 to 11 there.
      if (g >= 1 && g < 13) m[(g + 3) % 4] = _mm_sha256msg1_epu32(m[(g + 3) % 4], m[g % 4]);
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }

  tmp = _mm_shuffle_epi32(state0, 0x1B);          // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);       // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);    // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);       // ABEF
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

#else

bool HaveSha256Instructions() { return false; }

void Sha256BlocksSha(uint32_t state[8], const unsigned char* data, size_t blocks) {
  Sha256BlocksPortable(state, data, blocks);
}

#endif

}  // namespace internal

namespace {

using BlockFn = void (*)(uint32_t*, const unsigned char*, size_t);

// Chosen once: the instructions hash a large document several times faster.
BlockFn blockFunction() {
  static const BlockFn fn =
      internal::HaveSha256Instructions() ? internal::Sha256BlocksSha : internal::Sha256BlocksPortable;
  return fn;
}

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

}  // namespace

// Between calls pendingLen stays below 64, because Update compresses a full buffer at once.
// FinishHex relies on that room for its 0x80 byte.
struct Sha256::Ctx {
  uint32_t state[8];
  unsigned char pending[64];
  size_t pendingLen = 0;
  uint64_t total = 0;  // bytes hashed so far

  Ctx() { reset(); }
  void reset() {
    std::memcpy(state, kInitial, sizeof state);
    pendingLen = 0;
    total = 0;
  }
};

Sha256::Sha256() : ctx_(std::make_unique<Ctx>()) {}

// Defaulted here because Ctx is incomplete in the header, where unique_ptr could not delete it.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(std::string_view bytes) {
  // An empty view may hold a null pointer, which must not reach memcpy.
  if (bytes.empty()) return;
  Ctx& c = *ctx_;
  const BlockFn blocks = blockFunction();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  c.total += n;
  // The partial block is topped up first to keep the bytes in order. With 60 pending and 10 new, 4
  // complete the block and 6 go on below; with 3 new, the call returns with 63 pending.
  if (c.pendingLen > 0) {
    size_t take = std::min(n, sizeof c.pending - c.pendingLen);
    std::memcpy(c.pending + c.pendingLen, p, take);
    c.pendingLen += take;
    p += take;
    n -= take;
    if (c.pendingLen < sizeof c.pending) return;
    blocks(c.state, c.pending, 1);
    c.pendingLen = 0;
  }
  if (n >= 64) {
    blocks(c.state, p, n / 64);
    p += n / 64 * 64;
    n %= 64;
  }
  std::memcpy(c.pending, p, n);
  c.pendingLen = n;
}

std::string Sha256::FinishHex() {
  Ctx& c = *ctx_;
  const BlockFn blocks = blockFunction();
  // Padding: a 1 bit, zeros up to 56 bytes into a block, then the length
  // in bits, big-endian.
  const uint64_t bits = c.total * 8;
  c.pending[c.pendingLen++] = 0x80;
  // With 55 bytes pending, the marker makes 56 and the length still fits. With 56 it makes 57, so
  // this block is zero-filled and hashed, and another carries the length.
  if (c.pendingLen > 56) {
    std::memset(c.pending + c.pendingLen, 0, 64 - c.pendingLen);
    blocks(c.state, c.pending, 1);
    c.pendingLen = 0;
  }
  std::memset(c.pending + c.pendingLen, 0, 56 - c.pendingLen);
  for (int i = 0; i < 8; ++i) c.pending[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  blocks(c.state, c.pending, 1);

  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  // Fixed shifts from the top nibble down keep leading zeros, so each word gives exactly eight
  // digits.
  for (uint32_t word : c.state) {
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(word >> shift) & 0xf]);
  }
  c.reset();
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 h;
  h.Update(bytes);
  return h.FinishHex();
}

}  // namespace base

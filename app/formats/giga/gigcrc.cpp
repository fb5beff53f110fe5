#include "formats/giga/gigcrc.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELUNOR_GIGA_CRC_X86 1
#endif

namespace velunor::giga {

namespace {

uint32_t TableCrc(uint32_t crc, const uint8_t* data, size_t n) {
  return n == 0 ? crc : static_cast<uint32_t>(crc32_z(crc, data, static_cast<z_size_t>(n)));
}

#ifdef VELUNOR_GIGA_CRC_X86

// Folding in the reflected bit order of the sum: a 128-bit lane is carried forward over d bits by
// multiplying its two halves by x^(d+32) and x^(d-32) modulo the polynomial (bit-reflected, times x), and
// the last lane is reduced to 32 bits by one more fold and a Barrett reduction (mu = x^64 / P, P itself).
// The constants were derived from the polynomial 0x104C11DB7.
constexpr uint64_t kFold512Low = 0x154442bd4;   // x^(512+32) mod P
constexpr uint64_t kFold512High = 0x1c6e41596;  // x^(512-32) mod P
constexpr uint64_t kFold128Low = 0x1751997d0;   // x^(128+32) mod P
constexpr uint64_t kFold128High = 0x0ccaa009e;  // x^(128-32) mod P
constexpr uint64_t kFold64 = 0x163cd6124;       // x^64 mod P
constexpr uint64_t kPolynomial = 0x1db710641;   // P
constexpr uint64_t kBarrettMu = 0x1f7011641;    // x^64 / P

// One lane carried forward: its low half times k's low half, its high half times k's high half, onto next.
__attribute__((target("pclmul,sse4.1"), always_inline)) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

inline __m128i Load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// The inverted running sum (zlib's state before its final inversion) over n bytes, n a multiple of 16 and at
// least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldingCrc(uint32_t state, const uint8_t* p, size_t n) {
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int32_t>(state)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  n -= 64;
  const __m128i k512 = _mm_set_epi64x(static_cast<int64_t>(kFold512High), static_cast<int64_t>(kFold512Low));
  while (n >= 64) {
    x1 = Fold(x1, k512, Load(p));
    x2 = Fold(x2, k512, Load(p + 16));
    x3 = Fold(x3, k512, Load(p + 32));
    x4 = Fold(x4, k512, Load(p + 48));
    p += 64;
    n -= 64;
  }
  const __m128i k128 = _mm_set_epi64x(static_cast<int64_t>(kFold128High), static_cast<int64_t>(kFold128Low));
  x1 = Fold(x1, k128, x2);
  x1 = Fold(x1, k128, x3);
  x1 = Fold(x1, k128, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = Fold(x1, k128, Load(p));

  // 128 bits to 64: the low half times x^(128-32) onto the high half.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x2 = _mm_clmulepi64_si128(x1, k128, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  // 64 bits to 32 + 32: the low 32 bits times x^64 onto the rest.
  const __m128i k64 = _mm_set_epi64x(0, static_cast<int64_t>(kFold64));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k64, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  // Barrett reduction to 32 bits.
  const __m128i pm = _mm_set_epi64x(static_cast<int64_t>(kBarrettMu), static_cast<int64_t>(kPolynomial));
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), pm, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), pm, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool FoldingAvailable() {
  static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return available;
}

#endif

}  // namespace

bool GigaCrcPathAvailable(GigaCrcPath path) {
  switch (path) {
    case GigaCrcPath::kTable: return true;
    case GigaCrcPath::kFolding:
#ifdef VELUNOR_GIGA_CRC_X86
      return FoldingAvailable();
#else
      return false;
#endif
  }
  return false;
}

uint32_t GigaCrc32(GigaCrcPath path, uint32_t crc, const uint8_t* data, size_t n) {
#ifdef VELUNOR_GIGA_CRC_X86
  if (path == GigaCrcPath::kFolding && n >= 64 && FoldingAvailable()) {
    const size_t whole = n & ~size_t{15};
    crc = ~FoldingCrc(~crc, data, whole);
    return TableCrc(crc, data + whole, n - whole);
  }
#else
  (void)path;
#endif
  return TableCrc(crc, data, n);
}

uint32_t GigaCrc32(uint32_t crc, const uint8_t* data, size_t n) {
  return GigaCrc32(GigaCrcPathAvailable(GigaCrcPath::kFolding) ? GigaCrcPath::kFolding : GigaCrcPath::kTable, crc,
                   data, n);
}

}  // namespace velunor::giga

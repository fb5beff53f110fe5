// CRC-32 of the wave data a .gig carries (the checksum table of its pool).
//
// The sum is the one zlib's crc32() computes (reflected polynomial 0xEDB88320, start and end inverted), so
// a running sum may be carried from one call to the next and mixed with zlib's. Two ways compute it: zlib's
// table and, on processors with carry-less multiplication (PCLMULQDQ and SSE4.1), a folding of 64 bytes a
// step; both give the same sum for the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velunor::giga {

enum class GigaCrcPath { kTable, kFolding };

// Whether this processor can take the path (the table always).
bool GigaCrcPathAvailable(GigaCrcPath path);

// The running sum crc (0 to begin) continued over n bytes at data, by the given path (the table when the
// path is not available here) or by the fastest one.
uint32_t GigaCrc32(GigaCrcPath path, uint32_t crc, const uint8_t* data, size_t n);
uint32_t GigaCrc32(uint32_t crc, const uint8_t* data, size_t n);

}  // namespace velunor::giga

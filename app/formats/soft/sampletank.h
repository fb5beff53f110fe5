// SampleTank instrument files: the version test and the tables of the information file (.sti) that give
// the place of a sample's data in the wave file (.stw).
//
// Information file, little-endian: "I1TS" or "ST1I" at 0 (a header file .sth begins with "STH"), the
// version byte at 5 (at 6 in a header file; 2 = SampleTank 2, else 1), the sample count at 136, the count of
// variable-length entries at 140 and the region count at 144. From 304: the regions (256 bytes each, 356 in
// version 2); then the variable-length entries (a head of 128 bytes, 176 in version 2, whose last 4 bytes
// count the 24-byte items that follow it, then 24 bytes more); then the sample headers (32 bytes each, 40
// in version 2), whose 4 bytes at 12 are the sample's length in bytes in the wave file.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor {

// 2 for SampleTank 2, 1 for SampleTank 1, 0 when the image is no SampleTank header or information file.
int32_t GetSampleTankVersion(const ByteBuffer& image);

// Byte offsets in an information file: table 0 the index-th region, 1 the index-th variable-length entry,
// 2 the index-th sample header; a negative table 0; any other table the end of the regions. A walk that
// leaves the image throws velunor::Error.
int64_t GetSampleTankTableOffset(const ByteBuffer& image, int64_t index, int32_t table);

// The sum of the lengths of samples 0 .. n - 1: the byte offset of sample n in the wave file.
int64_t SumSampleTankSampleSizes(const ByteBuffer& image, int64_t n);

}  // namespace velunor

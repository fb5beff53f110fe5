// Packed bit fields and 7-bit names inside the records of an XV-5080 or Fantom .svd image.
//
// A field is (byte offset, bit count n, bit position p) from a base offset: it occupies bit numbers
// p .. p + n - 1 counted from the most significant bit of byte base + offset (bit c lies in byte
// base + offset + c / 8 under the mask 0x80 >> (c % 8)); bit p carries the value's top bit. A field is 1 to 32
// bits wide and may span five bytes. A negative bit count stands for the same width.
//
// A name is 12 characters of 7 bits packed from the name's offset: character k at bit numbers 7k .. 7k + 6,
// filling bytes 0-9 and the high nibble of byte 10. The low nibble of byte 10 belongs to the next field and
// is never changed by the name writers.
//
// Every access is bounds-checked: a field outside the buffer throws velunor::Error (range).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor::roland {

inline constexpr int kSvdNameLength = 12;

// The field's value, read unsigned (a 32-bit field with its top bit set comes out negative). The table
// arguments (bias, default, minimum, maximum) travel with the call and are not consulted.
int32_t ReadSvdBits(const ByteBuffer& bytes, int64_t base, int64_t byteOffset, int bitCount, int bitPosition,
                    int32_t bias = 0, int32_t def = 0, int32_t minimum = 0, int32_t maximum = 0);

// Stores the low |bitCount| bits of value (two's complement for a negative value) and leaves every other bit
// of the buffer as it was. The table arguments are not consulted.
void WriteSvdBits(ByteBuffer& bytes, int64_t base, int64_t byteOffset, int bitCount, int bitPosition,
                  int32_t bias, int32_t def, int32_t minimum, int32_t maximum, int64_t value);

// The 12 characters, trailing spaces removed; a NUL code stays in the text, as do the characters behind it.
std::string GetSvdName(const ByteBuffer& bytes, int64_t offset);
// The 12 characters cut at the first NUL, trailing spaces removed.
std::string UnpackSvdName(const ByteBuffer& bytes, int64_t offset);
// Writes text padded with spaces and cut to 12 characters, each code modulo 128. The selector is ignored.
void PutSvdName(ByteBuffer& bytes, int64_t offset, int selector, std::string_view text);
// The same bytes as PutSvdName, packed byte by byte; text becomes its padded, cut 12-character form.
void PackSvdName(ByteBuffer& bytes, int64_t offset, std::string& text);

// The 12-character form of a name: padded with spaces and cut to 12.
std::string PadSvdName(std::string_view text);

}  // namespace velunor::roland

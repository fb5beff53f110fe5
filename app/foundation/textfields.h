// Fixed-width text fields in byte buffers: the one way names and labels of sampler formats are read and
// written.
//
// A field is a start position, a length in characters and a step (the distance in bytes between
// consecutive characters: 1 for plain fields, 2 for every second byte, ...). Reading cleans the characters:
// a zero byte ends the text, byte 127 becomes "-", other bytes below 32 become spaces, everything else stays
// (code-page bytes 128..255 included); trailing spaces are then removed. Reading never fails: positions
// outside the buffer shorten the text. Writing outside the buffer throws the range error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

// makeLegal passes the result through MakeLegalName. step must be 1 or more.
std::string BytesToText(const ByteBuffer& buf, int64_t pos, int64_t length, int64_t step = 1,
                        bool makeLegal = false);
// The same over an array of 16-bit values; pos counts bytes of the array's memory (byte 2i is the low byte
// of value i, byte 2i + 1 its high byte).
std::string IntegersToText(const IntegerArray& values, int64_t pos, int64_t length, int64_t step = 1,
                           bool makeLegal = false);
// Writes text into the field: space-padded, cut to length; a character 0 is written as a space.
void TextToBytes(ByteBuffer& buf, int64_t pos, int64_t length, int64_t step, std::string_view text);
// Writes the characters of text at pos, pos + 2, pos + 4, ...; the bytes between are left as they are.
void PutWideText(ByteBuffer& buf, int64_t pos, std::string_view text);
// length bytes at the 1-based position of an open numbered file, or of a file opened for this call, read
// as BytesToText with step 1. File errors throw velunor::Error.
std::string ReadTextFromFile(int fileNumber, int64_t pos, int64_t length);
std::string ReadTextFromFile(const std::filesystem::path& path, int64_t pos, int64_t length);

}  // namespace velunor

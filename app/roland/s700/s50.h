// S-50 and S-550 disk images turned into one S-700 object image whose top object is a group of patches:
// each named S-50 patch an S-700 patch, each tone in use one partial with one sample, 12-bit packed data of
// image files widened to 16 bits.
//
// Source (after the leading 64512 bytes of an image file): 0 patches (8 x 512 bytes on an S-50, 16 x 256 on
// an S-550), 4608 32 tone records of 128 bytes, 8704 the tone status table (16 bytes a tone; byte 13 below 2
// = in use), 9216 the sample data in segments of 12288 frames (18432 packed bytes in files, 24576 bytes of
// 16-bit frames from a device).
//
// Keys: an S-550 patch maps 109 keys; the S-700 patch record holds 88 (from its byte 256; the bytes after
// them are further patch parameters), so the first 88 keys are taken and the rest dropped. A tone whose
// data range runs past the source is cut at the source's end.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/names.h"

namespace velunor::roland {

// 2 done, 1 when no patch has a name. path: an image file (loaded; becomes its folder) or "" for the given
// source bytes (a device read: S-550 layout, 16-bit data). The source bytes are released at the end.
int32_t ConvertS50Image(std::string& path, const std::string& name, ByteBuffer& source, ByteBuffer& out);
// The 16-character name (bytes 32..125 kept, others a space), right-trimmed.
std::string GetS50Name(const ByteBuffer& b, int64_t offset);
// An S-50 patch record (512 bytes at offset) in the 256-byte S-550 form.
ByteBuffer ConvertS50PatchRecord(const ByteBuffer& b, int64_t offset);
ByteBuffer ConvertS50PatchRecordShortMap(const ByteBuffer& b, int64_t offset);
// The 48-byte S-700 sample record of a tone (name left empty).
ByteBuffer ConvertS50ToneLoop(const ByteBuffer& tone);
// The 128-byte partial of a tone: template, unique name, sample number and the carried bytes.
ByteBuffer ConvertS50ToneToPartial(const ByteBuffer& tone, const ByteBuffer& tpl, int32_t sample, UsedNames& names);
// Packed 12-bit data widened to 16-bit frames, padded to a multiple of 9216 bytes.
ByteBuffer UnpackS50Samples(const ByteBuffer& packed);
// Three packed bytes -> two frames, the first in the low half.
uint32_t UnpackS50SamplePair(uint8_t b0, uint8_t b1, uint8_t b2);
// Word 30 of the directory entries of partials, patches, performances and volumes: the sample units used.
void SumRolandObjectSizes(ByteBuffer& image);

}  // namespace velunor::roland

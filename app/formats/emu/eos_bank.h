// EOS banks: a big-endian chunked FORM ("E4B0" or "E4Br") holding "TOC1", the multimap "E4Ma", presets "E4P1"
// and samples "E3S1". A bank image carries the FORM at 0 (a file as saved) or at 512 (behind a prefix block).
//
// TOC entry (32 bytes): tag, BE size, BE FORM-relative offset, BE object number, 16-character name, 0, 85.
// Preset chunk: number at 8, name at 10, voice count at 29, voices from 92 (284 + 22 x zones bytes each;
// zone count at +2, key range 12..15, velocity range 16..19, link type 24, linked preset BE at 28).
// Sample chunk: number at 8, name at 10, LE positions at 30..61, rate at 62, pitch at 66, channel byte at 68.
// The records are described once in tools/gen/records/emu_{toc,preset,voice,zone,sample}.tsv.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor::emu {

bool IsEOSBankTag(std::string_view tag);
// Offset of the FORM (0 or 512), -1 when neither holds an EOS FORM.
int64_t FindEOSForm(const ByteBuffer& image);

struct EOSTocEntry {
  std::string tag, name;
  int64_t size = 0, offset = 0;  // offset FORM-relative
  int32_t number = 0;
};
// The TOC of the FORM at form, every entry checked to point at a chunk of its tag that lies inside the
// image. "" or the reason (no TOC, an entry outside the bank or at a different chunk).
std::string ReadEOSToc(const ByteBuffer& image, int64_t form, std::vector<EOSTocEntry>& toc);
// Image offset of the chunk with that number and tag, 0 when absent.
int64_t FindEOSObject(const ByteBuffer& image, int32_t number, std::string_view tag);

// Gives a FORM without TOC (at form in image) its TOC and multimap: a TOC1 chunk of one entry per chunk
// (the multimap first, then the presets and samples in order) and the "EMAP" template chunk behind it, every
// offset shifted to match. "" or the reason (a chunk running past the image, no multimap template).
std::string InsertEOSToc(ByteBuffer& image, int64_t form);
// The "EMAP" template: a complete 266-byte E4Ma chunk ("" when the template file lacks it).
ByteBuffer LoadEMAPTemplate();

// Ranges of zone z of the voice at voice (z < 0 or a voice of fewer than 2 zones: the voice's own ranges).
struct EOSRanges {
  int32_t lowKey = 0, highKey = 127, lowVel = 0, highVel = 127;
};
EOSRanges GetEOSZoneRanges(const ByteBuffer& image, int64_t voice, int64_t zone, bool keyFades, bool velFades);

// Length of the voice at voice (284 + 22 x zones).
int64_t EOSVoiceLength(const ByteBuffer& image, int64_t voice);
// The signed 16-bit pitch at header + 66 (EOS, ft::kEosFile) or + 57 (E3/ESi) in 1/64 semitone.
int32_t GetEmuSamplePitch(const ByteBuffer& image, int64_t header, int32_t type);
// The tuning of the voice and zone in cents: (coarse + transpose unless non-transpose) x 100 + fine x
// 1.5625, plus the zone's fine x 1.5625 when the voice has two or more zones (each truncated).
int32_t GetEOSZoneTuning(const ByteBuffer& image, int64_t voice, int64_t zone);
// 63 plus the pitch in whole semitones (truncated).
int32_t GetEmuSampleRootKey(const ByteBuffer& image, int64_t header, int32_t type);

}  // namespace velunor::emu

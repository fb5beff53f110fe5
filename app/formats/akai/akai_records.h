// Akai S1000/S3000 object records: the program header, keygroups and sample header, their coded values
// (rate code, fine tune, root key), the keygroup links, the S1000 <-> S3000 record conversions and the
// system-exclusive form of a program. Little-endian unless said otherwise; offsets from the record start.
//
// Records are 150 bytes (S1000) or 192 bytes (S3000); keygroups and sample headers share their first 150
// bytes, program headers their first 72. Keygroup i (1-based) lies at program + i * block size. The fields
// are described once in tools/gen/records/akai_{program,keygroup,zone,sample}.tsv (rec::akai_sample::kRootKey
// and the like, in akai_*_fields.h); the summary:
//   program header  0 id 1 | 1 link (2) | 3 name (12) | 15 MIDI program | 42 keygroup count
//   keygroup        0 id 2 | 1 link (2) | 3 low key | 4 high key | 34 + 24z zone z (z = 0..3) |
//                   132 + z keyboard tracking | 136 + z zone byte | 140 + 2z velocity to start (signed)
//   zone            0 sample name (12; all spaces = no sample) | 12 low vel | 13 high vel | 18 pan (signed) |
//                   22 sample address (system-exclusive form only)
//   sample header   0 id 3 | 1 rate code (0 22050, 1 44100) | 2 root key | 3 name (12) | 16 loops |
//                   19 playback mode | 20 fine tune (signed, 1/256 semitone) | 26 words | 30 play start |
//                   34 play end | 38 loop point | 44 loop length | 48 hold | 136 partner | 138 rate (Hz)
// Links: S1000 (index + 1) * 150; S3000 0x9000 + (index + 1) * 12; system-exclusive 24612 + 12 * index.
#pragma once

#include <cstdint>
#include <string>

#include "formats/akai/akai_keygroup_fields.h"
#include "formats/akai/akai_program_fields.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "foundation/names.h"

namespace velunor {
class Asker;
}

namespace velunor::akai {

inline constexpr int kS1000Block = 150;
inline constexpr int kS3000Block = 192;
inline constexpr uint8_t kTypeS1000Program = 0x70;  // "p"
inline constexpr uint8_t kTypeS1000Sample = 0x73;   // "s"
inline constexpr uint8_t kTypeS1000Multi = 0x6D;    // "m"
inline constexpr uint8_t kTypeS3000Program = 0xF0;
inline constexpr uint8_t kTypeS3000Sample = 0xF3;
inline constexpr uint8_t kTypeS3000Multi = 0xED;
inline constexpr int kProgramKeygroupCount = rec::akai_program::kKeygroupCount.offset;
inline constexpr int kKeygroupZone = rec::akai_keygroup::kZonesOffset;
inline constexpr int kZoneSize = rec::akai_keygroup::kZoneStride;
inline constexpr int kSysexLinkBase = 24612;

inline bool IsAkaiProgramType(uint8_t t) { return t == kTypeS1000Program || t == kTypeS3000Program; }
inline bool IsAkaiSampleType(uint8_t t) { return t == kTypeS1000Sample || t == kTypeS3000Sample; }

// 22050 * (rate code + 1).
int32_t GetAkaiSampleRate(const ByteBuffer& buf, int64_t header);
// The signed 1/256-semitone value at offset in cents, truncated toward zero; and back.
int32_t GetAkaiTuneCents(const ByteBuffer& buf, int64_t offset);
void PutAkaiTuneCents(ByteBuffer& buf, int64_t offset, int32_t cents);
// The tune at offset as a semitone byte and a cent byte (|cent| <= 50) at out[position], out[position + 1]
// (swapped with swap).
void PutAkaiTuneSemiCents(const ByteBuffer& buf, int64_t offset, ByteBuffer& out, int64_t position, bool swap = false);
// Root key (0..127), rate in Hz and the remaining fine tune in cents (-99..99) of a sample header.
void GetAkaiSampleRootAndTune(const ByteBuffer& image, int64_t header, int32_t& root, int32_t& rate, int32_t& tune);
// 150 for "p", else 192.
int GetAkaiBlockSize(uint8_t type);
// Writes the link of the block at offset for keygroup index (0 = the program header) in the layout of the
// target: S1000 for 201, 259, 208, 35 and 0x70; S3000 for 207, 34, 232 and 0xF0; nothing for other codes.
void SetAkaiKeygroupLink(ByteBuffer& buf, int64_t block, int32_t index, int32_t target);
// 0x70 when every keygroup has id 2 at 150-byte steps, else 0xF0 at 192-byte steps, else the message
// "Akai Program Type corrupted." (put to the asker) and 0. Keygroups
// outside the image count as not matching.
uint8_t GetAkaiProgramType(Asker& asker, const ByteBuffer& image, int64_t program);
// Completes a sample header taken from a file (no-loop mode, hold, partner and rate defaults).
void SetAkaiSampleDefaults(ByteBuffer& header, int64_t at = 0);

struct AkaiSampleSummary {
  int32_t root = 0;
  int32_t playbackMode = 0;
  int32_t tuneLow = 0;
  int32_t tuneHigh = 0;
  int64_t playStart = 0;
  int64_t playEnd = 0;
  int64_t loopStart = 0;
  int64_t loopPoint = 0;
  int32_t rate = 0;
  int64_t dataBytes = 0;
  int64_t headerLength = 0;
  int64_t headerOffset = 0;
};
// Fills summary from the first sample entry named name (trimmed, case-insensitive); false when none.
bool GetAkaiSampleInfo(const ByteBuffer& image, std::string_view name, AkaiSampleSummary& summary);
// True when every zone of every program naming the sample holds value at keygroup + field + 2 * zone.
bool AkaiSampleZonesAgree(const ByteBuffer& image, int64_t field, std::string_view name, int32_t value);

// S1000 -> S3000 record conversion into a buffer that already holds the S3000 defaults.
void ConvertAkaiProgramHeaderToS3000(ByteBuffer& out, int64_t outOffset, const ByteBuffer& image, int64_t old);
void ConvertAkaiKeygroupToS3000(ByteBuffer& out, int64_t outOffset, const ByteBuffer& image, int64_t old);
// Every S3000 program and sample of a volume image in S1000 form, in place: keygroups at 150-byte steps with
// S1000 links, sample headers cut to 150 bytes (the words follow them; objects only shrink).
void ConvertAkaiImageToS1000(ByteBuffer& image);
// The system-exclusive form of one program ("PSYSSS30", keygroup count, records). The image is not
// changed; zone sample names get unique names in table and addresses in order.
void BuildMesaProgramBody(Asker& asker, const ByteBuffer& image, ByteBuffer& out, int64_t program, UsedNames& table);
// semitone byte 22 * 100 + cent byte 23 of a, the tune at b + 44, and (c >= 0) byte 51 * 100 + byte 52 of c.
int32_t GetAkaiZoneTuneCents(const ByteBuffer& a, int64_t aOffset, const ByteBuffer& b, int64_t bOffset,
                             const ByteBuffer* c = nullptr, int64_t cOffset = 0);

// The keygroup count of a program, checked: the header and count keygroups of the given block size must
// lie inside the image, else a format error naming the program.
int32_t CheckedKeygroupCount(const ByteBuffer& image, int64_t program, int block);

}  // namespace velunor::akai

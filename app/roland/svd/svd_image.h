// The XV-5080 and Fantom .svd file: a header with a chunk directory, then chunks of fixed-size records.
//
//   header   0  u16 header length - 2 (110 XV-5080, 270 Fantom)
//            2  "SVD1"
//            6  10 zero bytes
//           16  16 bytes per chunk: tag (8 ASCII), u32 offset from the file start, u32 length (16 + count x size)
//   chunk    0  u32 record count, 4 u32 record size, 8 u32 16 (head length), 12 zero; then the records
//
// All integers are big-endian; the chunks follow the header back to back in directory order. Records are
// numbered from 0 and read at fixed positions (the directory is consulted only by GetSvdChunkInfo). Initial
// record contents come from the template records "SVD?" (XV-5080) and "FTM?" (Fantom).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/filetype_codes.h"
#include "roland/svd/fantom_key_fields.h"

namespace velunor::roland {

inline constexpr int32_t kFileTypeXV5080 = ft::kXv5080;
inline constexpr int32_t kFileTypeFantom = ft::kFantom;
inline constexpr int32_t kKindRolandPerformance = 61;
inline constexpr int32_t kKindRolandPatch = 62;

struct SvdChunkSpec {
  const char* tag;     // 8 characters
  uint32_t count;      // records
  uint32_t size;       // bytes per record
  char templateLetter; // 0: no template (XV-5080 chunks 4 and 5)
};

std::span<const SvdChunkSpec> SvdChunkList(int32_t fileType);  // empty for another type

inline constexpr int64_t kXVImageSize = 223482;
inline constexpr int64_t kFantomImageSize = 911672;

// Record sizes and counts.
inline constexpr int kFantomPerformanceSize = 1220, kFantomPerformanceCount = 64;
inline constexpr int kFantomPatchSize = 664, kFantomPatchCount = 256;
inline constexpr int kFantomRhythmSize = 10928, kFantomRhythmCount = 32;
inline constexpr int kFantomMultisampleSize = 779, kFantomMultisampleCount = 128;
inline constexpr int kXVPerformanceSize = 926, kXVPerformanceCount = 64;
inline constexpr int kXVPatchSize = 938, kXVPatchCount = 128;
inline constexpr int kXVRhythmSize = 10808, kXVRhythmCount = 4;
inline constexpr int64_t kXVSystemOffset = 222736;

// Parts inside records (offsets from the record start).
inline constexpr int kFantomToneMixOffset = 218;
inline constexpr int kFantomToneOffset = 250, kFantomToneSize = 99, kFantomToneCount = 4;
inline constexpr int kXVKeyTableOffset = 234, kXVKeyEntrySize = 8, kXVKeyCount = 88;
inline constexpr int kFantomPerfPart36Offset = 398, kFantomPerfPart11Offset = 974, kFantomPerfPartCount = 16;
inline constexpr int kXVPerfPartOffset = 222, kXVPerfPartSize = 22, kXVPerfPartCount = 32;
inline constexpr int kFantomRhythmKeyOffset = 176, kFantomRhythmKeySize = 122;
inline constexpr int kFantomFirstRhythmNote = 21, kFantomLastRhythmNote = 108;
inline constexpr int kFantomMultisampleKeyOffset = rec::fantom_key::kFirstEntry;
inline constexpr int kFantomMultisampleKeySize = rec::fantom_key::kSize;
inline constexpr int kFantomMultisampleKeyCount = rec::fantom_key::kCount;
// The key-table entry of a fresh XV-5080 patch.
inline constexpr uint8_t kXVFreshKeyEntry[8] = {0x00, 0x00, 0x03, 0xF8, 0x00, 0x1F, 0xFF, 0x88};

// Makes image an empty XV-5080 (237) or Fantom (305) image; returns false for another type, leaving 512 zero
// bytes with "SVD1" at 2 and no directory.
bool BuildEmptySvdImage(ByteBuffer& image, int32_t fileType);

// Positions of Fantom records (the image is not consulted).
int64_t FantomPerformanceOffset(const ByteBuffer& image, int number);
int64_t FantomPatchOffset(const ByteBuffer& image, int number);
int64_t FantomRhythmOffset(const ByteBuffer& image, int number);
int64_t FantomMultisampleOffset(const ByteBuffer& image, int number);
int64_t XVPerformanceOffset(int number);
int64_t XVPatchOffset(int number);
int64_t XVRhythmOffset(int number);
// Base of the key block of MIDI note 21..108 inside a Fantom rhythm kit record.
inline int64_t FantomRhythmKeyBase(int64_t kit, int note) {
  return kit + kFantomRhythmKeyOffset + kFantomRhythmKeySize * (note - kFantomFirstRhythmNote);
}

// Copy a Fantom record out of the image (record resized to the record size) or into it (record-size bytes
// from the start of record; the image keeps its length). A record outside the image throws the range error.
void GetFantomPatch(const ByteBuffer& image, ByteBuffer& record, int number);
void GetFantomMultisample(const ByteBuffer& image, ByteBuffer& record, int number);
void GetFantomPerformance(const ByteBuffer& image, ByteBuffer& record, int number);
void GetFantomRhythm(const ByteBuffer& image, ByteBuffer& record, int number);
void PutFantomPatch(ByteBuffer& image, const ByteBuffer& record, int number);
void PutFantomMultisample(ByteBuffer& image, const ByteBuffer& record, int number);
void PutFantomPerformance(ByteBuffer& image, const ByteBuffer& record, int number);
void PutFantomRhythm(ByteBuffer& image, const ByteBuffer& record, int number);

// Record size of the chunk of kind 61 (performances, offset from directory entry 0), 62 (patches, entry 1),
// or, for another kind, of the chunk at the offset passed in; offset advances by 16 to the first record.
int32_t GetSvdChunkInfo(const ByteBuffer& image, int32_t kind, int64_t& offset);

// Selector 11 sets bit 0x10 of byte 11 of the record at recordOffset (the XV-5080 key-table flag); any other
// selector does nothing. value is not consulted.
void SetSvdFlag(ByteBuffer& image, int64_t recordOffset, int selector, int32_t value = 1);

// A record name that marks a free slot: "INIT PERF" or "INIT PERFORM" (performances), "INIT PATCH",
// "INIT RHYTHM".
bool IsInitPerformanceName(const std::string& name);

// The directory of an image as found, for readers that walk it (the dump). Throws the format error when the
// header is not an .svd header or the directory points outside the file.
struct SvdDirectoryEntry {
  std::string tag;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t count = 0;       // from the chunk head
  uint32_t recordSize = 0;  // from the chunk head
};
std::vector<SvdDirectoryEntry> ReadSvdDirectory(const ByteBuffer& image);
// 237 or 305 from the directory's tags, 0 when neither.
int32_t SvdModelOf(const std::vector<SvdDirectoryEntry>& directory);

}  // namespace velunor::roland

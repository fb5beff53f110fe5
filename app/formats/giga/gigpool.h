// The wave pool of a .gig under construction: entries (128-byte head, 16-bit data, 80-byte GSMP trailer)
// written back to back into a pool file while the pool table ("ptbl", size, 8, count, one 32-bit offset per
// wave) collects their offsets; blank waves for empty sub-regions; mono and stereo versions of pool waves.
//
//   head     LIST size "wave" | fmt (tag 20, channels 22, rate 24, bytes/s 28, align 32, bits 34) |
//            LIST INFO INAM (name 56..119) | "data" at 120, size at 124
//   trailer  smpl: period 16, unity note 20, pitch fraction 24, loop count 36, loop start 52, end 56 | 3gix
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {
class Asker;
}

namespace velunor::giga {

inline constexpr int64_t kGigaWaveHeadSize = 128;
inline constexpr int64_t kGigaWaveTrailerSize = 80;

// trailer becomes the GSMP template; poolTable (16 bytes) gets "ptbl" and the head size 8.
void InitGigaSamplePool(ByteBuffer& trailer, ByteBuffer& poolTable);
// A 128-byte wave head for dataSize bytes (format fields left 0 for the caller).
ByteBuffer MakeGigaWaveHead(int64_t dataSize);
// Fills the format fields of a head (PCM, 16 bits unless bits is given).
void SetGigaWaveFormat(ByteBuffer& head, int32_t channels, int32_t rate, int32_t bits = 16);
// Tuning in cents as unity note (trailer byte 20, held to 0..127) and unsigned pitch fraction (at 24): the
// wave then sits at unity + cents.
void SetGigaSampleFineTune(ByteBuffer& trailer, int32_t cents);
// Writes one entry at the 1-based position of the open pool file (fade-in and silence stripping as the
// settings ask), adds its offset to the table and moves position past it; data is emptied.
void AddGigaPoolSample(Asker& asker, int poolFd, ByteBuffer& poolTable, int64_t& position, ByteBuffer& head,
                       ByteBuffer& data, ByteBuffer& trailer);
// True when AddGigaPoolSample changes the data it is given (silence stripping or fade-ins are on): such
// data has to be handed over in memory.
bool GigaPoolEditsSampleData();

// Sample data that stays in its source file until the pool is copied into a .gig: size bytes of the open
// file fd from fileOffset, 16-bit words byte-swapped on the way when swap16, standing at poolOffset
// (0-based) of the pool file, which holds a hole there.
struct GigaDeferredData {
  int32_t index = -1;  // the pool wave
  int fd = -1;
  int64_t fileOffset = 0;
  int64_t poolOffset = 0;
  int64_t size = 0;
  bool swap16 = false;
  // When head is not empty, the entry's other bytes are held here and not in the pool file, which has a
  // hole for the whole entry: head ends at poolOffset, end (the data's last bytes and the sample record)
  // starts at poolOffset + size.
  ByteBuffer head, end;
};
// The bytes of a data's end that a deferred entry still writes into the pool file: the finishing fade-out
// edits the last frames there (32 bytes a channel). Kept small, so that the heads, tails and sample records
// of neighbouring entries share the pool file's pages.
inline constexpr int64_t kGigaDeferredTail = 256;
// The tail a deferred entry of that many channels keeps: at least what the fade-out edits.
inline constexpr int64_t GigaDeferredTail(int64_t channels) { return channels * 32 > kGigaDeferredTail ? channels * 32 : kGigaDeferredTail; }
// The bookkeeping of AddGigaPoolSample (no stripping, no fade-in) for an entry of dataSize bytes of data
// whose last tail.size() bytes are given, with nothing written: the head and the end (tail and trailer) are
// kept in deferred (its poolOffset and size set here, the rest of the data left where it is), and position
// moves past the entry, which the pool file has to cover (with a hole) before it is copied.
void KeepGigaPoolSampleDeferred(ByteBuffer& poolTable, int64_t& position, ByteBuffer& head, int64_t dataSize,
                                const ByteBuffer& tail, const ByteBuffer& trailer, GigaDeferredData& deferred);
// n bytes at offset at of the pool of an entry whose head and end deferred holds (zeros where its data lies
// in the source); a read outside the entry is an error.
ByteBuffer ReadGigaHeldBytes(const GigaDeferredData& deferred, int64_t at, int64_t n);
// Reads a deferred range (or part of it: n bytes from its byte from) into data, swapped as it says.
void ReadGigaDeferredData(const GigaDeferredData& d, int64_t from, uint8_t* data, size_t n);
// A range of the pool file whose CRC-32 a copy computes on the way: offset, length.
using GigaCrcRange = std::pair<int64_t, int64_t>;
// Copies the whole pool file to out at outOffset through one large buffer, the deferred ranges (sorted by
// poolOffset, not overlapping) read from their sources, the heads and ends they hold from memory. Returns the CRC-32 of each of crcRanges (sorted,
// not overlapping, inside the pool file) as the bytes were written. progress(done, total) follows each
// write; what it throws ends the copy.
std::vector<uint32_t> CopyGigaPool(const std::string& poolPath, std::span<const GigaDeferredData> deferred, int out,
                                   int64_t outOffset, std::span<const GigaCrcRange> crcRanges = {},
                                   const std::function<void(int64_t, int64_t)>& progress = {});

// Blank waves: mode 1 stereo, 2 and 3 mono. blankNumbers: low half the mono blank's index, high half the
// stereo one's (0: not written yet).
void AddGigaBlankSample(const std::string& poolPath, ByteBuffer& poolTable, uint32_t& blankNumbers, int32_t mode);
void WriteGigaBlankSample(const std::string& poolPath, ByteBuffer& poolTable, uint32_t& blankNumbers, int32_t mode);
// Appends the stereo version of a mono wave (index becomes its index; versionMap[old] records it) or the
// two mono versions of a stereo wave (index becomes the left one's; the right one follows).
void MakeGigaStereoOrMonoVersion(std::vector<int32_t>& versionMap, int32_t& index, ByteBuffer& poolTable,
                                 const std::string& poolPath);

}  // namespace velunor::giga

// Reading .gig files: the chunk walk over a file on disk, the version layout, the sample-pool tables, one
// pool wave's format, name, data, loop, compression marker and group, names and titles, and small value
// conversions.
//
// A .gig is a RIFF "DLS " form. The readers find every chunk by its tag (RIFF stepping: 8 + size, padded
// to even), never by a fixed distance from another chunk, and every size read from the file is checked
// against the file before it is used: a truncated or malformed file is a velunor::Error (err::kBadFormat).
// Offsets here are 0-based file offsets unless a name says "position".
//
//   vers  +10 u16 major version (3: version 3 layout)      ptbl +12 u32 pool count, +16 + n*entry + field
//   3gri  LIST of 3gnl with one 3gnm (64-byte name) per group    wvpl LIST of LIST "wave"
//   wave  "fmt " (+10 channels, +12 rate, +18 block align, +20 bits from the chunk's data... as WAV),
//         LIST INFO INAM, "data", "smpl" (+36 loops, +52 start, +56 end inclusive), "ewav" (compressed:
//         directly behind a one-loop smpl chunk), "3gix" (+8 group index)
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/question.h"
#include "samples/chunkfile.h"

namespace velunor::giga {

// Whether the four-character chunk tag stands at pos of b (false past either end).
inline bool IsGigaTagAt(const ByteBuffer& b, int64_t pos, std::string_view tag) {
  return b.Contains(pos, 4) && std::equal(tag.begin(), tag.end(), b.data() + pos);
}

// Bounded random access to a file (the chunk reader of the sample layer).
using GigFile = ::velunor::ChunkFile;

struct VersionLayout {
  int32_t poolIndexOffset = 52;  // 76 for version 3
  int32_t entrySize = 4;         // 8
  int32_t offsetField = 0;       // 4
};

bool IsGigaExtension(const std::string& ext);
VersionLayout GetGigaVersionLayout(const GigFile& f);

struct GigaPoolTables {
  ByteBuffer groups;          // the whole 3gri list from its "LIST" tag
  ByteBuffer ptbl;            // the whole ptbl chunk from its tag
  int32_t count = 0;
  int64_t groupsOffset = -1;
  int64_t ptblOffset = -1;
  int64_t poolStart = 0;      // offset of the first byte after the "wvpl" list type
  int64_t poolSize = 0;
  VersionLayout layout;       // pool-index offset from vers; entry size and field from the table itself
};
// Throws err::kBadFormat when ptbl or wvpl is missing or the pool count does not fit the ptbl chunk.
GigaPoolTables ReadGigaPoolTables(const std::string& path);
GigaPoolTables ReadGigaPoolTables(const GigFile& f);
// Offset of pool wave n relative to poolStart (checked against the table).
int64_t GetGigaPoolOffset(const GigaPoolTables& t, int32_t n);
// The group names of the 3gri list (cut at NUL, trimmed), in order.
std::vector<std::string> ReadGigaGroupNames(const GigaPoolTables& t);

struct GigaWave {
  int64_t offset = 0;         // the wave's "LIST" tag
  int64_t listSize = 0;
  int32_t formatTag = 1;
  int32_t channels = 0;
  int32_t sampleRate = 0;
  int32_t blockAlign = 0;
  int32_t bits = 0;
  std::string name;           // INAM, cut at NUL, trimmed
  int64_t dataChunk = -1;     // the "data" tag
  int64_t dataOffset = -1;    // first data byte
  int64_t dataSize = 0;
  int64_t smplChunk = -1;     // the "smpl" tag
  int64_t smplSize = 0;
  int32_t loopCount = 0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;        // inclusive
  int32_t unityNote = 60;
  uint32_t pitchFraction = 0;
  bool compressed = false;
  ByteBuffer ewav;            // the whole ewav chunk with its header
  int32_t group = -1;         // 3gix index; -1 without 3gix
};
// Reads the wave whose "LIST" tag is at offset; throws when it is not a wave list or lacks fmt or data.
GigaWave ReadGigaWave(const GigFile& f, int64_t offset);
// The same for a wave of a file of length bytes (named path in errors) whose bytes readAt(offset, n) gives
// (exactly n, or it throws): a wave held partly in memory.
GigaWave ReadGigaWave(const std::string& path, int64_t length, int64_t offset,
                      const std::function<ByteBuffer(int64_t offset, int64_t n)>& readAt);
// The wave's data bytes (stored form: compressed waves stay compressed).
ByteBuffer ReadGigaWaveData(const GigFile& f, const GigaWave& w);

// The compressed-wave marker of a wave image (its LIST from offset 0): true and the whole ewav chunk
// when an "ewav" chunk directly follows a one-loop smpl chunk.
bool ReadGigaEwavChunk(const ByteBuffer& wave, ByteBuffer& ewav);

// The loop of a pool wave into a sub-region record laid out like a 3ewl list: loop count at 36, loop
// start at 48, loop length (end - start + 1) at 52.
void ReadGigaWaveLoop(const std::string& path, int64_t waveOffset, ByteBuffer& record);
// The first wave of a pool file (128-byte wave heads) into a region record: bits at 60, loop count at 56,
// loop start at 68, loop length (end - start + 1) at 72, 0 at 92.
void ReadGigaWaveLoopIntoRegion(ByteBuffer& record, const std::string& poolFile);

std::string GetGigaFileTitle(const std::string& path);
// The instrument count from colh; list = the whole lins list from its tag; listOffset its offset.
int32_t GetGigaInstBlock(const std::string& path, ByteBuffer& list, int64_t& listOffset);
// 0-based offset of the n-th chunk of the chain that starts at the file's beginning (n = 0 and 1 give 0).
int64_t GetNthChunkPosition(const std::string& path, int32_t n);
int32_t GetGigaPan(const ByteBuffer& bytes, int64_t offset);
float TimecentsToSeconds(int32_t timecents);

// RIFF INFO helpers: the first INAM text from offset 12 ("" when none; samples/chunkfile.h); the 17 INFO
// tags in order.
using ::velunor::GetRiffInfoName;
const std::vector<std::string>& GetRiffInfoTags();
// Clears the 64-byte name field at 56 of a 128-byte wave head and writes the name (at most 63 characters).
void SetGigaSampleName(ByteBuffer& header, const std::string& name);

// Decodes compressed wave data (the stored bytes) with the ewav descriptor into 16-bit data, which
// replaces data; returns the decoded length in bytes. Throws err::kBadFormat for a block the decoder does
// not know or a descriptor that does not fit the data. Events run on the asker's status window now and then.
int64_t DecompressGigaSample(Asker& asker, ByteBuffer& data, const ByteBuffer& ewav, int32_t channels);

}  // namespace velunor::giga

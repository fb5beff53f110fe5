// The XV-5080 sample-parameter file Sample\Smpl_prm.svp: partial entries (what the key map of a patch points
// to) and sample entries (one per mono sample file Sample\NNNN.wav).
//
//   header     0  u16 78 (header and directory length - 2)   2 "SVD1"   6 u16 0
//              8  u32 total length of all sample entries in sample words   12 u32 0
//   directory 16  four entries of 16 bytes: tag (8), u32 offset, u32 length (head included)
//                 "PTLaXV88" partial list, "SMLaXV88" sample list, "PTPaXV88" partial records,
//                 "SMPaXV88" sample records; the chunks follow in that order
//   chunk head    u32 count, u32 record size (32, 32, 128, 48), u32 16, u32 0
//   list entry    0 the record's first 16 bytes (its name)  16 u16 entry number (1-based)
//                 20 u32 length in sample words
//   partial       0 name (16)  16, 32, 48, 64 four sample slots, each starting with a signed 16-bit
//                 little-endian sample-entry index (0-based, -1 none)  80 48 bytes from the template "SVPP"
//   sample        0 name (16)  17 start  21 loop start  25 loop end  29/33 release loop (3-byte LE each)
//                 36 loop mode  44 rate code  45 root key
// All numbers are big-endian unless a field says otherwise.
#pragma once

#include <array>
#include <span>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor::roland {

inline constexpr int kSvpPartialRecordSize = 128;
inline constexpr int kSvpSampleRecordSize = 48;
inline constexpr int kSvpListEntrySize = 32;
inline constexpr int kSvpEmptySize = 144;
inline constexpr int32_t kSvpEmptyTotalWords = 3939948;
inline constexpr int kSvpChunkPTL = 0, kSvpChunkSML = 1, kSvpChunkPTP = 2, kSvpChunkSMP = 3;

// n with at least four digits, zeros in front ("0007"): the numbers of archives and sample files.
std::string FourDigits(int64_t n);

struct SvpChunk {
  int64_t offset = 0;
  int64_t length = 0;
  int64_t count = 0;       // from the chunk head
  int64_t recordSize = 0;  // from the chunk head
};

// The 144-byte empty file.
ByteBuffer BuildEmptySvpImage();

// The four chunks from the directory. Throws the format error when the image is not a .svp whose four chunks
// lie inside it, in order, with their record sizes.
std::array<SvpChunk, 4> ReadSvpDirectory(const ByteBuffer& image);

// Appends a partial entry (128-byte record) or a sample entry (48-byte record) and returns its 1-based
// number. Another record length is an error (invalid call); a broken directory is a format error. The image
// is unchanged when it throws.
int32_t AddSvpSample(ByteBuffer& image, const ByteBuffer& record);
// The same as AddSvpSample for each record in turn, in one pass over the image: every record has the same
// length. Returns the number of the last one (0 for none).
// With room, the image keeps space for that many more records of the same kind after both chunks that grow,
// so that later additions of that kind are written into it without moving what follows. The image is then
// not compact: the chunks keep their order and the directory says where each lies, but unused bytes may
// follow a chunk. An image is written compact (CXV::CompactSvp rebuilds it from its directory).
int32_t AddSvpSamples(ByteBuffer& image, std::span<const ByteBuffer> records, int64_t room = 0);

// Fills the derived fields before the file is written: chunk counts, the entry numbers and lengths of both
// lists, and the header's total. folder holds Sample\; sample entry k is the file Sample/NNNN.wav, whose
// "data" chunk gives the length in 16-bit words. A missing or unreadable sample file throws velunor::Error
// and leaves the image unchanged.
// With played (one flag per sample entry, as SvpEntriesPlayed gives), only the files of played entries are
// read; the others count 0 words, for an image whose unplayed entries are dropped before it is written.
// With known (one value per sample entry, -1 where unknown), an entry with a known length takes it and its
// file is not read: for files whose "data" chunk the caller read already and that have not changed since.
void FinishSvpImage(ByteBuffer& image, const std::filesystem::path& folder, const std::vector<bool>* played = nullptr,
                    const std::vector<int64_t>* known = nullptr);

// One flag per sample entry: whether a partial record plays it in one of its four blocks.
std::vector<bool> SvpEntriesPlayed(const ByteBuffer& image);

// The length in 16-bit sample words of a WAV file's "data" chunk.
int64_t WavDataWords(const std::filesystem::path& wav);

}  // namespace velunor::roland

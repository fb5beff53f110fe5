// The S-700 object image: one object read from a disk (or a group of performances or patches) with
// everything it uses, in one self-contained buffer whose references are numbers inside the image. It is
// what the program stores as a .rol file and what the S-50/S-550 conversion produces.
//
// Header block (512 bytes, little-endian): 0..31 the top object's directory entry (for a group its name and
// the kind letter at 16); 32..68 the first blocks of the sections (volume entry 0 always, performance,
// patch, partial and sample directory entries, volume record, performance, patch, partial and sample
// records; 0 when a section is absent); 72 the blocks before the sample data; 76 1 for a volume top object;
// 78..84 the numbers of performances, patches, partials and samples.
//
// Sections follow in that order, each padded to whole blocks, then zeros up to a multiple of 9216 bytes;
// then each sample's data (bytes as on the disk), padded to 9216. A sample's directory entry holds at 28
// the position of its data in 9216-byte units from the start of the image and at 30 its padded length.
// Loop ends in sample records are inclusive frames.
//
// The data of an image too large for memory may continue in a sample temporary file of this program
// (foundation/objectbuffers.h). A trailing block that names a file in an image's own bytes is never
// followed: such bytes are only bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "roland/roland_options.h"
#include "roland/s700/s700_layout.h"

namespace velunor::roland {

// Header values of an object image.
namespace rimg {
inline constexpr int64_t kPrfDir = 36, kPatDir = 40, kParDir = 44, kSmpDir = 48;
inline constexpr int64_t kVolRec = 52, kPrfRec = 56, kPatRec = 60, kParRec = 64, kSmpRec = 68;
inline constexpr int64_t kBlocks = 72, kIsVolume = 76, kPrfCount = 78, kPatCount = 80, kParCount = 82,
                         kSmpCount = 84;
}  // namespace rimg

inline constexpr const char* kAlreadyReadMarker = "Already read as a Morphane - Roland file";

// The layout of an image as its header gives it, checked against the image's length: every section that
// its counts name lies inside the part before the sample data, and every sample's data inside the image
// (or its recorded temporary file). Throws err::kBadFormat otherwise.
struct RolandImageLayout {
  int64_t prfDir = 0, patDir = 0, parDir = 0, smpDir = 0;  // byte offsets (0 when absent)
  int64_t volRec = 0, prfRec = 0, patRec = 0, parRec = 0, smpRec = 0;
  int64_t headLength = 0;  // bytes before the sample data
  int32_t performances = 0, patches = 0, partials = 0, samples = 0;
  bool volume = false;
  uint8_t topKind = 0;  // byte 16

  int64_t PerformanceRecord(int32_t i) const { return prfRec + 512LL * i; }
  int64_t PatchRecord(int32_t i) const { return patRec + 512LL * i; }
  int64_t PartialRecord(int32_t i) const { return parRec + 128LL * i; }
  int64_t SampleRecord(int32_t i) const { return smpRec + 48LL * i; }
  int64_t SampleEntry(int32_t i) const { return smpDir + 32LL * i; }
  // The directory entry of object i of a kind (letters 65..68): the header's for a single top object.
  int64_t Entry(uint8_t kind, int32_t i) const;
};
RolandImageLayout ReadRolandImageLayout(const ByteBuffer& image);
// The sample data bytes of an image that continues in a recorded temporary file; empty otherwise.
ByteBuffer LoadDetachedRolandData(const ByteBuffer& image);

// ReadRoland results.
inline constexpr int32_t kRolandReadDone = 2, kRolandReadFailed = 1, kRolandReadCancelled = 3,
                         kRolandReadScatterCancelled = 0;

// Reads one object (kind 60..64 with the byte location of its record), a group (kind 61 or 62 with an
// object list; the image's header already holds the group name in 0..15) or, for any other kind, every
// volume of the disk. alreadyRead has one entry per disk sample (resized when shorter); 1 marks a sample
// whose data went into an earlier image of the same translation; -1 in entry 0 switches the table off.
// The run's options and the asker of its questions (the cancel question, a missing floppy) come from the
// caller.
int32_t ReadRoland(std::string_view devicePath, ByteBuffer& image, const std::string& sourcePath,
                   int64_t& recordLocation, int32_t kind, std::vector<int32_t>& alreadyRead,
                   const std::vector<int32_t>* objectList, const RolandOptions& options, Asker& asker);
// The same over any block reader (tests and the fuzz target read images in memory). Errors are logged and
// give 1; a multi-floppy set is joined only through ReadRoland, which knows the image file.
int32_t ReadRolandFrom(const BlockReader& read, ByteBuffer& image, const std::string& sourcePath,
                       int64_t& recordLocation, int32_t kind, std::vector<int32_t>& alreadyRead,
                       const std::vector<int32_t>* objectList, const RolandOptions& options, Asker& asker);

// The points and data of one sample of an image. Nothing of the image (or its data file) is changed:
// reversed and unrolled data are copies, and the points they need are returned here.
struct RolandSampleData {
  ByteBuffer data;          // the sample's frames (a copy; unrolled or reversed where the mode needs it)
  int64_t start = 0;        // frames
  int64_t loopStart = 0;    // frames, inclusive
  int64_t loopEnd = 0;      // frames, inclusive
  int64_t loopLength = 0;   // loopEnd - loopStart
  int32_t mode = 0;         // loop mode byte 36
};
// recordOffset: the sample's 48-byte record; dataOffset: its data (entry word 28 x 9216). dataFile: the
// recorded temporary file's bytes of a detached image, else null. keepBackForth leaves alternating loops
// as they are.
RolandSampleData GetRolandSampleData(const ByteBuffer& image, int64_t recordOffset, int64_t dataOffset,
                                     const ByteBuffer* dataFile, bool keepBackForth);

// Widens a floppy patch record (256 bytes at offsetInBlock of the 512-byte block): second half moved to
// the start when the record lies at 256, bytes 256..511 zeroed, the 88 one-byte partial references at 32..
// 119 written as 16-bit values at 256 + 2k.
void ExpandFloppyPatchRecord(ByteBuffer& block, const CRolandDiskLocations& loc, int64_t offsetInBlock);
// Keeps only the patches of parts that are on (see the file of the reader).
void CompactRolandPerformanceParts(ByteBuffer& record, int64_t offset = 0);
// A one-patch image cut from a larger image (patch number inside it): the patch's name in 0..15 and, from
// byte 512, the source from its partial directory section on.
void ExtractRolandPatchImage(const ByteBuffer& image, ByteBuffer& out, int32_t patch);

// The 3-byte signed point fields of sample records.
int32_t GetRolandPoint(const ByteBuffer& b, int64_t pos);
void PutRolandPoint(ByteBuffer& b, int64_t pos, int64_t value);

}  // namespace velunor::roland

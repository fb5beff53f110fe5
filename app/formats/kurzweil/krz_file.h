// Kurzweil .krz/.k25/.k26 files as the system reads them: the file header, the object walk, programs and
// their segments, keymaps and their entries, samples and their channel headers, and the 32-byte directory
// entries of the FAT16 disks the files live on. Positions are byte offsets into the file image as stored
// ("PRAM" at 0; an image read off a disk carries a 512-byte name block in front that callers remove first).
// Numbers are big-endian.
//
//   header   0 "PRAM"; 4 end of the object area = start of the sample data; 8 more parts follow (split
//            set); 12 part number (0: not split)
//   object   0 minus its length; 4 byte & FC = type (90 program, 94 keymap, 98 sample), low 10 bits of the
//            16-bit value = ID; 8 s16 distance from +8 to the body; 10 name (NUL-ended, at most 18)
//   program  segments from the body, each a tag byte and a size by tag; tag 0 ends the program
//            8 common (+2 layers); 9 layer (+4/+5 keys, +6 velocity bits, +7 130: bounds at +1/+11, +9 bit 5
//            second keymap, +13 above 9 not assembled); 64 (+2 transpose, +4/+20 key tracking, +8 second
//            keymap, +12 first keymap, +16 second transpose, +18/+19 tune, +30 fine-tune mode); 83 fine tunes
//   keymap   body: 0 s16 base sample; 3 method; 11 entry size; 12 eight s16 level offsets; 28 entry tables
//   sample   body: 2 s16 further channels; 6 bit 0 stereo (the byte: channel headers - 1); 12 + 32c channel c:
//            0 root key, 1 loop flags (bit 7 no loop), 4 s16 pitch cents, 8 start, 12 alternative start,
//            16 loop start, 20 end, 28 period in ns. Positions count 16-bit words from the sample data start.
//
// Every read is bounds-checked: a position outside the image throws velunor::Error. Walks over objects and
// segments end (as "not found") at a length or size that would not move them forward.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor::kurzweil {

inline constexpr int32_t kProgram = 0x90, kKeymap = 0x94, kSample = 0x98;
inline constexpr int64_t kNameBlock = 512;
inline constexpr int32_t kFirstObject = 32;

// ---- FAT directory entries of Kurzweil disks ------------------------------------------------------------
bool IsKurzweilDirEntry(const ByteBuffer& dir, int64_t entry);
bool IsKurzweilFileEntry(const ByteBuffer& dir, int64_t entry);
// "PIANO.krz" for a file; the 11 characters as read for a folder (size 0 or less).
std::string GetKurzweilEntryName(const ByteBuffer& dir, int64_t entry);
// The offset of the first entry named name (compared ignoring case) before the end mark; -1 when none.
int64_t FindKurzweilEntry(const ByteBuffer& dir, std::string_view name);
// Writes the 11-byte name field of a name block: the name's first 8 characters space-padded, then "KRZ".
void SetKurzweilHeadName(ByteBuffer& image, int64_t offset, std::string_view name);

// ---- Objects ----------------------------------------------------------------------------------------------
int32_t ObjectEnd(const ByteBuffer& image);  // header byte-4 field
int32_t ObjectType(const ByteBuffer& image, int64_t object);
int32_t ObjectId(const ByteBuffer& image, int64_t object);
int64_t ObjectLength(const ByteBuffer& image, int64_t object);  // the negated length field
int64_t ObjectBody(const ByteBuffer& image, int64_t object);    // object + 8 + body distance
std::string ObjectName(const ByteBuffer& image, int64_t object);
// Calls visit(offset) for each object in file order until it returns false.
template <typename F>
void ForEachKurzweilObject(const ByteBuffer& image, F visit) {
  const int64_t end = ObjectEnd(image);
  int64_t at = kFirstObject;
  while (at + 5 < end || at == kFirstObject) {
    if (!image.Contains(at, 6)) return;
    if (!visit(at)) return;
    const int64_t len = ObjectLength(image, at);
    if (len <= 0) return;
    at += len;
  }
}
int64_t FindKurzweilObject(const ByteBuffer& image, int32_t type, int32_t id);
inline int64_t FindKurzweilSample(const ByteBuffer& image, int32_t id) { return FindKurzweilObject(image, kSample, id); }

// ---- Program segments --------------------------------------------------------------------------------------
int32_t GetKurzweilSegmentSize(int32_t tag);
// The next segment after the one at start whose tag is tag; 0 when a tag 0, an unknown size-0 tag or the end
// of the image comes first.
int64_t FindKurzweilSegment(const ByteBuffer& image, int64_t start, int32_t tag);
int32_t ClassifyKurzweilSegment(const ByteBuffer& image, int64_t offset);

// ---- Keymaps ---------------------------------------------------------------------------------------------
int32_t GetKurzweilKeymapEntrySize(int32_t method);
int32_t GetKurzweilEntrySampleOffset(int32_t method);
bool IsKurzweilBaseSampleMethod(int32_t method);
// K = keymap body + 28; the entry size is the byte at K - 17.
int32_t GetKurzweilEntrySampleID(const ByteBuffer& image, int32_t method, int64_t index, int64_t table, int64_t k);
bool IsKurzweilSingleLevelKeymap(const ByteBuffer& image, int64_t offset);
int32_t GetKurzweilEntryTune(const ByteBuffer& image, int64_t entry, int32_t method);

// ---- Zones -----------------------------------------------------------------------------------------------
bool IsKurzweilLayerTransposed(const ByteBuffer& image, int64_t t64);
int32_t GetKurzweilFineTune(const ByteBuffer& image, int32_t slot, int64_t t64, int64_t r83);
// The zone's tuning in cents; rootKey and rate are set, fixedPitch set to 1 when the layer does not track.
int32_t GetKurzweilZoneTuning(const ByteBuffer& image, int64_t entry, int32_t method, int64_t t64, int64_t sampleBody,
                              int32_t& rootKey, int32_t& rate, int32_t& fixedPitch, int32_t baseCents);
int32_t GetKurzweilSampleRate(const ByteBuffer& image, int64_t sampleBody);
// The start of the stored data block that holds position: one past the greatest channel end (or alternative
// start) below it; with a base, that less the base, not below 0.
int64_t GetKurzweilSampleStart(const ByteBuffer& image, int64_t position, std::optional<int64_t> base = {});
// Channel headers of a sample: the byte at body + 6 plus one, limited to the headers the object holds.
int32_t KurzweilChannelCount(const ByteBuffer& image, int64_t sampleObject);

}  // namespace velunor::kurzweil

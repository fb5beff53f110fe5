// Reason NN-XT patches (.sxt): big-endian IFF files that keep their zones in a BODY chunk and name each
// sample they play in a REFE chunk.
//
//   0  "FORM", size (file length - 8), form type
//   12 a container chunk, its size S at 16; from 24 the REFE chunks up to 20 + S, each followed by the
//      next at its offset + its size raised to even + 8
//   BODY (found by tag from 12): 18 count b of 7-byte records, 22 the records, 27 + 7b count c of 241-byte
//      zone records, 31 + 7b the records, then one item per zone: 11 bytes when its first byte is 1 (a
//      sample zone, the sample number at item + 7), else 1 byte
//
// A REFE chunk: "REFE", size (length - 8, without the pad byte), two section markers (BC 01 01 00 00) at 8
// and 13, then three sections, each a marker x = 1, 2, 4 and a presence flag: the relative path (parent
// steps, part count, parts), the database path (name, part count, parts) and the absolute path (a leading
// text, the volume kind byte, part count, "My Computer", the volume name "Label (D_)", the folders and the
// file, a zero byte); then the sample name, two texts, the byte 13 and a fourth text; a pad byte when the
// length is odd. A text field is a 32-bit length and its bytes. Every read is bounds-checked: a field that
// runs past the patch is a velunor::Error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

inline constexpr int64_t kReasonZoneRecordSize = 241;

struct ReasonPatchBody {
  int64_t body = 0;          // offset of the BODY tag
  int64_t recordStart = 0;   // the 7-byte records
  int32_t recordCount = 0;
  int64_t zoneStart = 0;     // first zone record
  int32_t zoneCount = 0;
  int64_t itemStart = 0;     // first zone item
  std::vector<int64_t> items;  // the offset of each zone's item
};

// Locates the BODY chunk, its zone records and their items; false when there is no BODY chunk or its
// counts or items run past the end of the image.
bool ReadReasonPatchBody(const ByteBuffer& image, ReasonPatchBody& out);
// The offset of item n of the item list at start (11 bytes for a sample item, 1 for another); throws when
// an item before it lies outside the image.
int64_t FindReasonZoneItem(const ByteBuffer& image, int64_t start, int32_t n);
// True with the sample number of zone index (from 0) when its item is a sample item.
bool GetReasonZoneSample(const ByteBuffer& image, int64_t itemStart, int32_t& sample, int32_t index);
// Sets the BODY size to reach the end of the image and the FORM size to the image's length - 8, keeping
// every byte behind the zone items. False when there is no BODY chunk.
bool CloseReasonPatchBody(ByteBuffer& image);

// Field readers: the position advances past what was read.
int32_t ReadReasonLong(const ByteBuffer& image, int64_t& pos);
// "" with the position unchanged when pos lies outside the image.
std::string ReadReasonText(const ByteBuffer& image, int64_t& pos);
void PutReasonMarker(ByteBuffer& bytes, int64_t pos, uint8_t x);
void AppendReasonText(ByteBuffer& bytes, std::string_view text);
// For "D:\...": the drive root's volume label, " (", the drive letter in upper case and "_)", followed by
// the path without its drive.
std::string GetReasonVolumeName(std::string_view path);

// One sample reference of one patch.
class CREFEChunk {
 public:
  CREFEChunk() = default;
  // Reads the chunk whose tag is at offset.
  void InitREFEChunk(const ByteBuffer& patch, int64_t offset, const std::string& patchPath);

  const std::string& RelativePath() const { return relative_; }
  const std::string& AbsolutePath() const { return absolute_; }
  const std::string& DataBasePath() const { return database_; }
  const std::string& SampleName() const { return sampleName_; }
  const std::string& VolumeKind() const { return volumeKind_; }
  // Sets the relative path ("..\" steps, "\" separators); the absolute path follows when the patch is known.
  void SetRelativePath(const std::string& path);
  // Sets the absolute path and the sample name; the relative path follows when the patch is known.
  void SetAbsolutePath(const std::string& path);
  // The database path and the sample name follow from the chunk and the paths: setting them does nothing.
  void SetDataBasePath(const std::string&) {}
  void SetSampleName(const std::string&) {}

  // The chunk built from the object (pad byte included).
  ByteBuffer BuildREFE() const;
  // Puts the chunk into the patch at pos, replacing the chunk there when replace is set, and fixes the
  // FORM size and the container's size at 16.
  void WriteREFE(ByteBuffer& patch, int64_t& pos, bool replace) const;

 private:
  std::string patchPath_, relative_, absolute_, database_, sampleName_, volumeKind_ = "15";
  std::string text2_, text3_, text4_;
};

// The sample path of each REFE chunk (the absolute path when that file exists, else the relative path
// resolved against the patch when that exists, else the patch's folder and the sample name), each path once,
// and every chunk's offset.
void ListREFEChunks(const ByteBuffer& patch, const std::string& patchPath, std::vector<std::string>& paths,
                    std::vector<int64_t>& offsets);
// The same resolution for one parsed chunk.
std::string ResolveREFESamplePath(const CREFEChunk& chunk, const std::string& patchPath);

}  // namespace velunor

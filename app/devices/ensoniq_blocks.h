// Blocks of Ensoniq volumes on devices and on the three wrapped image kinds, read through one reader.
//
// By the image file's extension (any case): .gkh holds volume block n 58 bytes into image block n (a TDDF
// head in front); .eda and .ede start with a header block whose bitmap (from byte 96 / 160, most significant
// bit first) marks the volume blocks the image leaves out: such a block reads as zeros, and block n lies at
// image block 1 + n - (marked blocks before n). Devices and other images hold block n at block n.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

enum class EnsoniqImageKind { Plain, Gkh, Eda, Ede };
EnsoniqImageKind EnsoniqImageKindOf(const std::string& devicePath);

class EnsoniqBlockReader {
 public:
  // Reads the map of an .eda / .ede image; throws velunor::Error when the image is missing or has no header.
  // The block reads put their questions to asker, which outlives the reader.
  EnsoniqBlockReader(Asker& asker, std::string devicePath);

  EnsoniqImageKind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  // The asker the reads go to.
  Asker& asker() const { return *asker_; }
  // Blocks the image file holds after its head (-1 for devices).
  int64_t imageBlocks() const { return imageBlocks_; }
  bool Absent(int64_t n) const;  // marked as left out by the map
  // The image block that holds volume block n (n itself without a map).
  int64_t ImageBlockOf(int64_t n) const;
  // count volume blocks from n; a block the image does not reach throws err::kBadFormat ("truncated"), a
  // failed read err::kDeviceIO.
  ByteBuffer Read(int64_t n, int32_t count) const;

 private:
  uint8_t ReadBlocks(int64_t block, int32_t count, ByteBuffer& out) const;

  Asker* asker_ = nullptr;
  std::string path_;
  EnsoniqImageKind kind_ = EnsoniqImageKind::Plain;
  int64_t imageBlocks_ = -1;
  ByteBuffer map_;
  int64_t mapOffset_ = 0;
  std::vector<int64_t> marked_;  // marked blocks below each block the map covers
};

}  // namespace velunor

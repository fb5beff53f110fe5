// The sample splitter: the sample blocks of an object image go into a library of data files, once each,
// and the image is kept as a stub in which each block is replaced by a parameter text naming its entry.
//
//   library    "datafiledata.dat": 32-bit little-endian checksums; entry n (from 1) is the n-th checksum
//              and its bytes are "n.data"
//   checksum   the unsigned 16-bit little-endian words of the block (a last odd byte paired with the byte
//              after it), summed to 30 bits
//   stub       <legal master name><target extension>.stub: the image with each block replaced by
//              \x7F\x80\x81\x82|wn=N|wlSIZE|bits=B|side=S|invert=I\x82\x81\x80\x7F (those characters)
//
// A block counts as known only when an entry of equal checksum also has its size and bytes: blocks of equal
// checksum but other data become entries of their own. The library lives in a writable folder (by default
// "splitter" in the data folder); every file is written through a temporary file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class CSplitterData {
 public:
  int32_t Bits = 0;
  int32_t Invert = 0;
  int32_t Side = 0;
  int32_t FileType = 0;

  // Loads the library of the folder (the default folder when empty); a missing library starts empty.
  explicit CSplitterData(std::filesystem::path folder = {});
  // Writes the library back when it grew and every recorded block was written out (errors are logged).
  ~CSplitterData();
  CSplitterData(const CSplitterData&) = delete;
  CSplitterData& operator=(const CSplitterData&) = delete;

  // Records the size bytes at position of the image.
  void AddSplitterParams(const ByteBuffer& image, int64_t position, int64_t size);
  // Writes the new blocks' entries and the stub of the image; returns the stub's path.
  std::filesystem::path CollapseFile(ByteBuffer image, const std::string& masterName);
  // Writes the library file when it grew.
  void SaveLibrary();

  const std::filesystem::path& folder() const { return folder_; }
  static uint32_t Checksum(const ByteBuffer& image, int64_t position, int64_t size);

 private:
  struct Block {
    int64_t position = 0, size = 0;
    int32_t newNumber = 0;
    std::string text;
  };
  bool SameAsEntry(int32_t number, const ByteBuffer& image, int64_t position, int64_t size) const;

  std::filesystem::path folder_;
  std::vector<uint32_t> sums_;
  size_t loaded_ = 0;
  std::vector<Block> blocks_;
  std::vector<ByteBuffer> fresh_;  // bytes of the entries new in this run, by number - loaded_ - 1
};

// With the command-line switch "SPLITTER": sets on and the splitter's Bits 16, Invert 1 and FileType.
void PrepareSplitter(bool& on, CSplitterData& splitter, int32_t fileType);

}  // namespace velunor

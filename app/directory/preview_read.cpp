#include "directory/preview_read.h"

#include <climits>
#include <cstdint>
#include <filesystem>

#include "devices/blocks.h"
#include "foundation/error.h"
#include "foundation/files.h"

namespace velunor::preview_io {

// Reads exactly length bytes at offset of the file; a read that would run past its end is an error.
ByteBuffer ReadExact(Asker& asker, const std::string& path, int64_t offset, int64_t length) {
  if (length > kMaxPreviewBytes) ThrowFormat("The sample in " + path + " is too large to preview");
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw Error(err::kFileNotFound, "Cannot open " + path);
  if (offset < 0 || length < 0 || static_cast<uint64_t>(offset) > size ||
      static_cast<uint64_t>(length) > size - static_cast<uint64_t>(offset))
    ThrowFormat("The sample runs past the end of " + path);
  ByteBuffer buf;
  if (length == 0) return buf;
  if (LoadFile(asker, path, buf, offset, length) != 0 || static_cast<int64_t>(buf.size()) != length)
    throw Error(err::kFileNotFound, "Cannot read " + path);
  return buf;
}

// Bytes at a block location: from the file itself when the source is an image file, else through the block
// layer (device codes and virtual drives).
ByteBuffer ReadAtBlock(Asker& asker, const std::string& path, int64_t block, int64_t offset, int64_t length) {
  if (block < 0 || offset < 0 || length < 0 || length > kMaxPreviewBytes || block > (int64_t{1} << 40) ||
      offset > (int64_t{1} << 40))
    ThrowFormat("The sample's position or length on " + path + " is out of range");
  block += offset / kBlock;
  offset %= kBlock;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return ReadExact(asker, path, block * kBlock + offset, length);
  const int64_t count = (offset + length + kBlock - 1) / kBlock;
  if (block > INT32_MAX || count > INT32_MAX) ThrowFormat("The sample lies beyond the end of " + path);
  // A medium that says its size is not asked for blocks past its end (the buffer for them would be
  // allocated first).
  const double total = GetBlockCount(asker, path);
  if (total > 1 && static_cast<double>(block) + static_cast<double>(count) > total)
    ThrowFormat("The sample lies beyond the end of " + path);
  ByteBuffer buf;
  const auto first = static_cast<int32_t>(block), blocks = static_cast<int32_t>(count);
  if (ReadSCSIBlocks(asker, path, first, blocks, buf, kNoStatusDisplay) != kDone ||
      static_cast<int64_t>(buf.size()) < offset + length)
    throw Error(err::kFileNotFound, "Cannot read the sample from " + path);
  return buf.Slice(offset, length);
}

}  // namespace velunor::preview_io

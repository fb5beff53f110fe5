/*
 * Gathers block writes for one medium and carries them out together. Reads go straight to the
 * medium in range-checked whole blocks, staging only appends to a list, and the commit works
 * through that list in order. A single image file is copied with the staged blocks laid over the
 * copy; other media are written range by range, with the former contents read first for undoing. A
 * separate test tells whether a medium can be written at all.
 */
#include "devices/block_edit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "devices/blocks.h"
#include "devices/inquiry.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/paths.h"

namespace velunor {

namespace {

// Upper limit for one read or one staged write: 1048576 blocks of 512 bytes, 512 MiB.
constexpr int64_t kMaxEditBlocks = 1 << 20;

void CheckRange(int64_t block, int64_t count, const std::string& device) {
  // The last test keeps block + count within 32 bits, so the int32_t casts before the block calls
  // lose nothing. It comes after the count tests, which keep the subtraction itself in range.
  if (block < 0 || count < 1 || count > kMaxEditBlocks || block > INT32_MAX - count)
    throw Error(err::kBadFormat, "blocks " + std::to_string(block) + " to " + std::to_string(block + count - 1) +
                                     " lie outside " + device,
                "BlockEdit");
}

// A virtual drive held in one file: written as a whole new copy.
bool SingleImageFile(const std::string& device, std::filesystem::path& file) {
  if (KindOfBlockPath(device) != BlockPathKind::VirtualDrive) return false;
  file = ImageFileOf(device);
  std::error_code ec;
  return !std::filesystem::exists(ImagePartPath(file.string(), 1), ec);
}

}  // namespace

BlockEdit::BlockEdit(Asker& asker, std::string devicePath) : asker_(asker), device_(std::move(devicePath)) {}

ByteBuffer BlockEdit::Read(int64_t block, int64_t count) const {
  CheckRange(block, count, device_);
  ByteBuffer buf;
  if (ReadSCSIBlocks(asker_, device_, int32_t(block), int32_t(count), buf, kNoStatusDisplay) != kDone ||
      int64_t(buf.size()) < count * kBlockSize)
    throw Error(err::kDeviceIO, "cannot read block " + std::to_string(block) + " of " + device_, "BlockEdit");
  // A longer answer is cut to the blocks asked for, so callers can rely on exactly count *
  // kBlockSize bytes.
  if (int64_t(buf.size()) > count * kBlockSize) buf = buf.Slice(0, count * kBlockSize);
  return buf;
}

void BlockEdit::Stage(int64_t block, const ByteBuffer& data) {
  if (data.empty() || data.size() % kBlockSize != 0)
    throw Error(err::kBadFormat, "a staged write must hold whole blocks", "BlockEdit");
  CheckRange(block, int64_t(data.size() / kBlockSize), device_);
  writes_.push_back({block, data});
}

void BlockEdit::Commit() {
  if (writes_.empty()) return;
  std::filesystem::path file;
  if (SingleImageFile(device_, file)) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw Error(err::kFileNotFound, "cannot read " + file.string(), "BlockEdit");
    // Every write is checked before the copy begins, because a write past the end would make the
    // new image longer. In an image of 1024 bytes, block 1 still fits and block 2 is refused.
    for (const Write& w : writes_)
      if (uint64_t(w.block) * kBlockSize + w.data.size() > size)
        throw Error(err::kDeviceIO, "block " + std::to_string(w.block) + " lies past the end of " + file.string(),
                    "BlockEdit");
    WriteImageReplacing(file, [&](int fd) {
      const UniqueFd in = OpenOrThrow(file, O_RDONLY, "BlockEdit");
      std::vector<uint8_t> chunk(1 << 20);
      for (uint64_t at = 0; at < size; at += chunk.size()) {
        const size_t n = size_t(std::min<uint64_t>(chunk.size(), size - at));
        ReadAt(in.get(), chunk.data(), n, int64_t(at), false, "BlockEdit");
        WriteAt(fd, chunk.data(), n, int64_t(at), "BlockEdit");
      }
      // The staged blocks go over the finished copy in staging order, so where two overlap the
      // later one wins.
      for (const Write& w : writes_) WriteAt(fd, w.data.data(), w.data.size(), w.block * kBlockSize, "BlockEdit");
    });
    writes_.clear();
    return;
  }
  // Block by block, keeping what each write replaces so that a failure can put it back.
  std::vector<Write> before;
  before.reserve(writes_.size());
  // All former contents are read before the first write; a read that throws here leaves the medium
  // untouched.
  for (const Write& w : writes_) before.push_back({w.block, Read(w.block, int64_t(w.data.size() / kBlockSize))});
  for (size_t i = 0; i < writes_.size(); ++i) {
    const Write& w = writes_[i];
    if (WriteSCSIBlocks(asker_, device_, int32_t(w.block), int32_t(w.data.size() / kBlockSize), w.data,
                        kNoStatusDisplay) == kDone)
      continue;
    // Begins with the failed write itself, since part of it may have reached the medium, and goes
    // back to the first.
    for (size_t k = i + 1; k-- > 0;)
      WriteSCSIBlocks(asker_, device_, int32_t(before[k].block), int32_t(before[k].data.size() / kBlockSize),
                      before[k].data, kNoStatusDisplay);
    writes_.clear();
    throw Error(err::kDeviceIO, "cannot write block " + std::to_string(w.block) + " of " + device_, "BlockEdit");
  }
  writes_.clear();
}

bool MediumIsWritable(ScsiCommand& scsi, std::string_view path) {
  switch (KindOfBlockPath(path)) {
    case BlockPathKind::VirtualDrive: {
      const std::string file = ImageFileOf(path);
      return !file.empty() && ::access(file.c_str(), W_OK) == 0;
    }
    case BlockPathKind::Device: {
      const int64_t code = LeadingNumber(path);
      std::string name;
      uint8_t type = 0;
      GetDiskDeviceInfo(scsi, name, uint8_t(HostAdapterOfCode(code)), uint8_t(ScsiIdOfCode(code)), type);
      // The low five bits are the peripheral type and 5 is a CD-ROM; the upper three are a
      // qualifier, so 0x25 counts as 5 too.
      return (type & 0x1F) != 5;
    }
    default:
      return false;
  }
}

}  // namespace velunor

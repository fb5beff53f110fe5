/*
 * Maps volume block numbers to image blocks and fetches them through ReadSCSIBlocks. The
 * constructor settles the image kind, measures the image and, for the kinds with a header block,
 * turns its bitmap into running counts. Read then takes one volume block at a time, asking Absent
 * whether to leave zeros and ImageBlockOf where to look. The map has to be loaded before the
 * counts, because Absent reads it while they are built.
 */
#include "devices/ensoniq_blocks.h"

#include <cctype>
#include <filesystem>

#include "devices/blocks.h"
#include "foundation/error.h"

namespace velunor {

namespace {
constexpr int64_t kBlock = 512;
constexpr int64_t kGkhShift = 58;
}  // namespace

EnsoniqImageKind EnsoniqImageKindOf(const std::string& devicePath) {
  if (KindOfBlockPath(devicePath) != BlockPathKind::VirtualDrive) return EnsoniqImageKind::Plain;
  std::string file = ImageFileOf(devicePath);
  for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](const char* ext) { return file.size() >= 4 && file.compare(file.size() - 4, 4, ext) == 0; };
  if (ends(".gkh")) return EnsoniqImageKind::Gkh;
  if (ends(".eda")) return EnsoniqImageKind::Eda;
  if (ends(".ede")) return EnsoniqImageKind::Ede;
  return EnsoniqImageKind::Plain;
}

EnsoniqBlockReader::EnsoniqBlockReader(Asker& asker, std::string devicePath)
    : asker_(&asker), path_(std::move(devicePath)), kind_(EnsoniqImageKindOf(path_)) {
  if (KindOfBlockPath(path_) == BlockPathKind::VirtualDrive) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(ImageFileOf(path_), ec);
    if (ec) throw Error(err::kFileNotFound, ImageFileOf(path_) + ": no such image", "EnsoniqBlockReader");
    // The division drops a partial last block: a .gkh file of 819258 bytes holds (819258 - 58) /
    // 512 = 1600 blocks.
    imageBlocks_ = (static_cast<int64_t>(size) - (kind_ == EnsoniqImageKind::Gkh ? kGkhShift : 0)) / kBlock;
  }
  if (kind_ == EnsoniqImageKind::Eda || kind_ == EnsoniqImageKind::Ede) {
    // A nonzero offset doubles as the sign that there is a map; Absent and ImageBlockOf test it.
    mapOffset_ = kind_ == EnsoniqImageKind::Eda ? 96 : 160;
    if (imageBlocks_ < 1) ThrowFormat("the image holds no header block", "EnsoniqBlockReader");
    if (ReadBlocks(0, 1, map_) != kDone || map_.size() < kBlock)
      throw Error(err::kDeviceIO, "cannot read the image header", "EnsoniqBlockReader");
    const int64_t bits = (kBlock - mapOffset_) * 8;
    // One entry more than there are bits: marked_[n] counts the marks below n, and the last entry
    // is the total that ImageBlockOf uses past the map.
    marked_.assign(static_cast<size_t>(bits) + 1, 0);
    for (int64_t b = 0; b < bits; ++b)
      marked_[static_cast<size_t>(b) + 1] = marked_[static_cast<size_t>(b)] + (Absent(b) ? 1 : 0);
  }
}

uint8_t EnsoniqBlockReader::ReadBlocks(int64_t block, int32_t count, ByteBuffer& out) const {
  const auto first = static_cast<int32_t>(block);
  return ReadSCSIBlocks(*asker_, path_, first, count, out, kNoStatusDisplay);
}

bool EnsoniqBlockReader::Absent(int64_t n) const {
  if (mapOffset_ == 0 || n < 0) return false;
  // Block 10 of an .eda image is tested in byte 96 + 1 = 97 with mask 0x80 >> 2 = 0x20.
  const int64_t byte = mapOffset_ + n / 8;
  return byte < kBlock && (map_[byte] & (0x80 >> (n % 8))) != 0;
}

int64_t EnsoniqBlockReader::ImageBlockOf(int64_t n) const {
  if (mapOffset_ == 0) return n;
  // The map covers the blocks its header has bits for; blocks past them are all held.
  const int64_t before =
      n < static_cast<int64_t>(marked_.size()) ? marked_[static_cast<size_t>(n)] : marked_.back();
  // The 1 skips the header block: with blocks 3 and 4 marked, block 5 lies at 1 + 5 - 2 = 4.
  return 1 + n - before;
}

ByteBuffer EnsoniqBlockReader::Read(int64_t n, int32_t count) const {
  ByteBuffer out(static_cast<size_t>(count) * kBlock);
  const bool gkh = kind_ == EnsoniqImageKind::Gkh;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t v = n + i;
    if (Absent(v)) continue;  // left out of the image: zeros
    const int64_t image = ImageBlockOf(v);
    if (imageBlocks_ >= 0 && image >= imageBlocks_)
      ThrowFormat("damaged Ensoniq volume: the image is truncated before volume block " + std::to_string(v),
                  "EnsoniqBlockReader");
    ByteBuffer raw;
    // A .gkh volume block straddles two image blocks, 454 bytes in the first and 58 in the second,
    // so both are read.
    if (ReadBlocks(image, gkh ? 2 : 1, raw) != kDone)
      throw Error(err::kDeviceIO, "cannot read volume block " + std::to_string(v), "EnsoniqBlockReader");
    out.Write(static_cast<int64_t>(i) * kBlock, raw.View(gkh ? kGkhShift : 0, kBlock));
  }
  return out;
}

}  // namespace velunor

// The walks of Roland disks: S-700 disks (family 14), the Roland layer's listing turned into directory
// items, where a node given by its path alone (an image and an inner path such as "Patches\ID0:PATCH ONE")
// is found by walking the path's names from the disk's top; and S-50/S-550 disks (family 26), whose top lists
// the disk images held on it and each image its patches.
//
// S-50/S-550 block 0: 0 "* ROLAND S-550 *" (S-50: "* ROLAND S-50  *") | 304 first block of the image
// directory | 308 its length in blocks (32-bit BE). Image directory: 64-byte entries, 0 name (32; a first byte
// of 127 or more is a free entry) | 48 first block of the image (32-bit BE). An image starts with 8 blocks of
// patch names: 12 characters every 256 bytes on an S-550, every 512 on an S-50.
#include <algorithm>
#include <sstream>

#include "devices/blocks.h"
#include "directory/listing.h"
#include "directory/media_walks.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/textfields.h"
#include "roland/s700/s700_listing.h"

namespace velunor {

namespace {

DirectoryList ToItems(const std::vector<roland::RolandListItem>& items) {
  DirectoryList out;
  for (const auto& i : items) {
    auto d = CDirectory::Create();
    d->Name = i.Name;
    d->Path = i.Path;
    d->FileLoc = i.FileLoc;
    d->ParentLoc = i.ParentLoc;
    d->FileSize = i.FileSize;
    d->FileType = i.FileType;
    d->UserString = i.UserString;
    out.push_back(d);
  }
  return out;
}

constexpr int32_t kS50Image = 265, kS50Patch = 62;
// More image-directory blocks than any S-50/S-550 medium holds are a damaged header.
constexpr int64_t kMaxS50DirectoryBlocks = 2048;

DirectoryPtr Item(const CDirectory& node, const std::string& name, int32_t type) {
  auto d = CDirectory::Create();
  d->Name = name;
  d->Path = node.Path + "\\" + name;
  d->FileType = type;
  return d;
}

DirectoryList ListS50Images(const roland::BlockReader& read, const CDirectory& node) {
  const ByteBuffer b0 = read(0, 1);
  const int64_t first = uint32_t(GetBE(b0, 304, 4)), length = uint32_t(GetBE(b0, 308, 4));
  if (length == 0) return {};
  if (length > kMaxS50DirectoryBlocks) ThrowFormat("S-50 image directory of " + std::to_string(length) + " blocks", "S50");
  const ByteBuffer dir = read(first, length);
  DirectoryList out;
  for (int64_t e = 0; e + 64 <= int64_t(dir.size()); e += 64) {
    if (dir[e] >= 127) continue;
    auto d = Item(node, BytesToText(dir, e, 32), kS50Image);
    d->FileLoc = GetBE(dir, e + 48, 4);
    d->ParentLoc = int32_t(first * 512 + e);
    out.push_back(d);
  }
  return out;
}

DirectoryList ListS50Patches(const roland::BlockReader& read, const CDirectory& node) {
  const bool s550 = BytesToText(read(0, 1), 0, 16) == "* ROLAND S-550 *";
  const ByteBuffer names = read(node.FileLoc, 8);
  const int64_t step = s550 ? 256 : 512;
  DirectoryList out;
  for (int64_t at = 0; at + 12 <= int64_t(names.size()); at += step) {
    const std::string name = BytesToText(names, at, 12);
    if (name.empty()) continue;
    auto d = Item(node, name, kS50Patch);
    d->FileLoc = int32_t(at);
    d->ParentLoc = node.FileLoc;
    out.push_back(d);
  }
  return out;
}

}  // namespace

DirectoryList WalkS50Disk(CDirectory& node, const std::string& devicePart) {
  const roland::BlockReader read = roland::DeviceBlockReader(BracedDevicePart(devicePart));
  if (node.FileType == 0 || node.FileType == 26) return ListS50Images(read, node);
  if (node.FileType == kS50Image) return ListS50Patches(read, node);
  return {};
}

std::string BracedDevicePart(const std::string& devicePart) {
  if (devicePart.empty() || devicePart[0] == '{' || (devicePart[0] >= '0' && devicePart[0] <= '9')) return devicePart;
  return "{" + devicePart + "}";
}

DirectoryList WalkS700Disk(CDirectory& node, const std::string& devicePart) {
  using namespace roland;
  const BlockReader read = DeviceBlockReader(BracedDevicePart(devicePart));
  if (node.FileType != 0 && node.FileType != 14)
    return ToItems(ListRolandDiskObjects(read, node.FileType, node.FileLoc, node.Path));
  // From the top along the inner path's names.
  const std::string top = node.Path.substr(0, node.Path.find('}') + 1);
  std::string inner = node.Path.size() > top.size() + 1 ? node.Path.substr(top.size() + 1) : "";
  std::vector<RolandListItem> items = ListRolandDiskObjects(read, 0, 0, top);
  std::stringstream parts(inner);
  std::string name;
  while (!inner.empty() && std::getline(parts, name, '\\')) {
    const RolandListItem* found = nullptr;
    for (const auto& i : items)
      if (i.Name == name) found = &i;
    if (!found) return {};
    const RolandListItem here = *found;
    items = ListRolandDiskObjects(read, here.FileType, here.FileLoc, here.Path);
  }
  return ToItems(items);
}

}  // namespace velunor

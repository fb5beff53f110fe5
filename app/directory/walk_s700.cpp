// The walks of Roland disks: S-700 disks (family 14), the Roland layer's listing turned into directory
// items, where a node given by its path alone (an image and an inner path such as "Patches\ID0:PATCH ONE")
// is found by walking the path's names from the disk's top; and S-50/S-550 disks (family 26), whose top lists
// the disk images held on it and each image its patches.
//
// S-50/S-550 block 0: 0 "* ROLAND S-550 *" (S-50: "* ROLAND S-50  *") | 304 first block of the image
// directory | 308 its length in blocks (32-bit BE). Image directory: 64-byte entries, 0 name (32; a first byte
// of 127 or more is a free entry) | 48 first block of the image (32-bit BE). An image starts with 8 blocks of
// patch names: 12 characters every 256 bytes on an S-550, every 512 on an S-50. Behind them, from byte 4608
// of the image, 32 tone records of 128 bytes (0 name, 8 characters | 15 data segments of 24576 bytes on a
// disk) and at 8704 the tone status table (16 bytes a tone; byte 13 below 2: in use). An S-550 patch maps
// its 109 keys to tones at bytes 26..134 (223: no tone); an S-50 patch at 50..158 and 159..267 (31 or
// more: no tone).
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "devices/blocks.h"
#include "directory/listing.h"
#include "directory/media_walks.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"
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

constexpr int32_t kS50Image = ft::kRolandS50Sdk, kS50Patch = 62;
// More image-directory blocks than any S-50/S-550 medium holds are a damaged header.
constexpr int64_t kMaxS50DirectoryBlocks = 2048;

DirectoryPtr Item(const CDirectory& node, const std::string& name, int32_t type) {
  auto d = CDirectory::Create();
  d->Name = name;
  d->Path = node.Path + "\\" + name;
  d->FileType = type;
  return d;
}

// The tones of one image: the data bytes of each tone in use (0 for one not in use), read from the tone
// records and the status table behind the patch names. An image cut short by the disk's end has none.
constexpr int64_t kS50Tones = 4608, kS50ToneStatus = 8704, kS50Tables = 9216, kS50Segment = 24576;

std::vector<int64_t> S50ToneData(const ByteBuffer& image) {
  std::vector<int64_t> data(32, 0);
  if (!image.Contains(0, kS50Tables)) return data;
  for (int64_t t = 0; t < 32; ++t) {
    const int64_t tone = kS50Tones + 128 * t;
    bool named = false;  // a byte other than a space among the name's characters (32..125)
    for (int64_t i = 0; i < 8; ++i) named = named || (image[tone + i] > 32 && image[tone + i] <= 125);
    if (named && image[kS50ToneStatus + 16 * t + 13] < 2) data[size_t(t)] = int64_t(image[tone + 15]) * kS50Segment;
  }
  return data;
}

// The first 18 blocks of an image (names, tones, status), or nothing where the disk ends before them.
ByteBuffer ReadS50Tables(const roland::BlockReader& read, int64_t firstBlock) {
  try {
    return read(firstBlock, kS50Tables / 512);
  } catch (const Error&) {
    return {};
  }
}

// The distinct tones in use that a patch's key map plays, lowest key first.
std::vector<int64_t> S50PatchTones(const ByteBuffer& image, int64_t at, bool s550, const std::vector<int64_t>& data) {
  std::vector<int64_t> keys;
  if (s550) {
    if (!image.Contains(at + 26, 109)) return {};
    for (int64_t k = 0; k < 109; ++k) keys.push_back(image[at + 26 + k] == 223 ? -1 : image[at + 26 + k]);
  } else {
    if (!image.Contains(at + 50, 218)) return {};
    for (int64_t k = 0; k < 218; ++k) keys.push_back(image[at + 50 + k] >= 31 ? -1 : image[at + 50 + k]);
  }
  std::vector<int64_t> tones;
  for (const int64_t t : keys)
    if (t >= 0 && t < 32 && data[size_t(t)] > 0 && std::find(tones.begin(), tones.end(), t) == tones.end())
      tones.push_back(t);
  return tones;
}

std::string Counted(size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

DirectoryList ListS50Images(const roland::BlockReader& read, const CDirectory& node) {
  const ByteBuffer b0 = read(0, 1);
  const bool s550 = BytesToText(b0, 0, 16) == "* ROLAND S-550 *";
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
    // Its size: the sample data of its tones in use; its data: how many patches it names.
    const ByteBuffer tables = ReadS50Tables(read, d->FileLoc);
    int64_t bytes = 0;
    for (const int64_t b : S50ToneData(tables)) bytes += b;
    d->FileSize = int32_t(std::min<int64_t>(bytes, INT32_MAX));
    size_t patches = 0;
    for (int64_t at = 0; at + 12 <= std::min<int64_t>(int64_t(tables.size()), 4096); at += s550 ? 256 : 512)
      if (!BytesToText(tables, at, 12).empty()) ++patches;
    if (!tables.empty()) d->UserString = Counted(patches, "Patch", "Patches");
    out.push_back(d);
  }
  return out;
}

DirectoryList ListS50Patches(const roland::BlockReader& read, const CDirectory& node) {
  const bool s550 = BytesToText(read(0, 1), 0, 16) == "* ROLAND S-550 *";
  const ByteBuffer names = read(node.FileLoc, 8);
  const ByteBuffer tables = ReadS50Tables(read, node.FileLoc);
  const std::vector<int64_t> data = S50ToneData(tables);
  const int64_t step = s550 ? 256 : 512;
  DirectoryList out;
  for (int64_t at = 0; at + 12 <= int64_t(names.size()); at += step) {
    const std::string name = BytesToText(names, at, 12);
    if (name.empty()) continue;
    auto d = Item(node, name, kS50Patch);
    d->FileLoc = int32_t(at);
    d->ParentLoc = node.FileLoc;
    // Its size: the sample data of the tones its keys play; its data: how many tones those are.
    if (!tables.empty()) {
      const std::vector<int64_t> tones = S50PatchTones(tables, at, s550, data);
      int64_t bytes = 0;
      for (const int64_t t : tones) bytes += data[size_t(t)];
      d->FileSize = int32_t(std::min<int64_t>(bytes, INT32_MAX));
      d->UserString = Counted(tones.size(), "Tone", "Tones");
    }
    out.push_back(d);
  }
  return out;
}

}  // namespace

DirectoryList WalkS50Disk(Asker& asker, CDirectory& node, const std::string& devicePart) {
  const roland::BlockReader read = roland::DeviceBlockReader(asker, BracedDevicePart(devicePart));
  if (node.FileType == 0 || node.FileType == family::kRolandS50) return ListS50Images(read, node);
  if (node.FileType == kS50Image) return ListS50Patches(read, node);
  return {};
}

std::string BracedDevicePart(const std::string& devicePart) {
  if (devicePart.empty() || devicePart[0] == '{' || (devicePart[0] >= '0' && devicePart[0] <= '9')) return devicePart;
  return "{" + devicePart + "}";
}

DirectoryList WalkS700Disk(Asker& asker, CDirectory& node, const std::string& devicePart) {
  using namespace roland;
  const BlockReader read = DeviceBlockReader(asker, BracedDevicePart(devicePart));
  if (node.FileType != 0 && node.FileType != family::kRoland)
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

// The walk of Macintosh HFS disks (family 15): the folders and sampler files of a folder, from the leaf
// records of the catalogue. The catalogue is read once per listing and its leaf chain followed in memory;
// the walk stops as soon as it has found as many children as the folder holds. Record offsets and key
// lengths come from the medium: a record that does not lie inside its node is passed over (logged once).
#include <algorithm>

#include "devices/hfs.h"
#include "directory/media_walks.h"
#include "foundation/bytebuffer.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

constexpr int32_t kMacFolder = 29, kMacRootFolder = 2;

int32_t FileTypeOfMacType(std::string_view type) {
  if (type == "AIFF") return 199;
  if (type == "WAVE") return 198;
  if (type == "Sd2a") return 218;
  if (type == "Sd2f") return 231;
  if (type == "SFIL") return 230;
  if (type == ".exs") return 225;
  if (type == "AFxP") return 251;
  if (type == "DATA") return 274;
  return 227;
}

bool IsHiddenName(const std::string& name) {
  return name == "Desktop Folder" || name == "Icon" || name == "TheFindByContentFolder" || name == "Trash";
}

}  // namespace

DirectoryList WalkMacDisk(CDirectory& node, const std::string& devicePart) {
  const std::string dev = BracedDevicePart(devicePart);
  const bool all = GetOption("AllMacFiles", "0") == "1";
  const int64_t mdb = FindHFSMasterDirectoryBlock(dev);
  if (mdb == 0) return {};
  const HfsVolume vol = ReadHfsVolume(dev, mdb);
  if (node.FileLoc == 0) {
    // The volume itself is its root folder, expecting the root's files and the volume's folders.
    node.FileLoc = kMacRootFolder;
    node.FileSize = int32_t(vol.rootFiles + vol.folders);
  }
  const ByteBuffer header = ReadHfsCatalogue(dev, vol, 1);
  const int64_t firstLeaf = uint32_t(GetBE(header, 24, 4));
  const int64_t nodeCount = uint32_t(GetBE(header, 36, 4));
  const ByteBuffer cat = ReadHfsCatalogue(dev, vol, nodeCount);
  const int64_t nodes = int64_t(cat.size()) / 512;
  WriteLog("Mac FileSize: " + std::to_string(node.FileSize), false);
  DirectoryList out;
  int64_t found = 0;
  bool damageLogged = false;
  const auto damaged = [&](int64_t n) {
    if (!damageLogged) WriteLog("HFS catalogue node " + std::to_string(n) + " holds a record outside it");
    damageLogged = true;
  };
  int64_t n = firstLeaf;
  for (int64_t step = 0; step < nodeCount && n > 0 && n < nodes; ++step) {
    const int64_t base = n * 512;
    if (cat[base + 8] == 255) {
      const int64_t records = std::max<int64_t>(0, int16_t(GetBE(cat, base + 10, 2)));
      for (int64_t r = 0; r < records && r < 255; ++r) {
        const int64_t o = uint16_t(GetBE(cat, base + 510 - 2 * r, 2));
        if (o >= 510 - 2 * records || o < 14) {
          damaged(n);
          continue;
        }
        const int64_t at = base + o;
        const int64_t keyLength = cat[at];
        if (keyLength == 0) continue;
        const int64_t kl = keyLength & ~int64_t{1};
        if (kl <= 6) continue;
        const int64_t d = at + kl + 2;
        const uint8_t kind = cat[d];
        if (kind != 1 && kind != 2) continue;
        // A folder record is 70 bytes, a file record 102.
        if (d + (kind == 1 ? 70 : 102) > base + 512 - 2 * records || cat[at + 6] > keyLength - 6) {
          damaged(n);
          continue;
        }
        if (int64_t(uint32_t(GetBE(cat, at + 2, 4))) != node.FileLoc) continue;
        std::string type;
        if (kind == 1) {
          if (cat[at + 7] < 32) continue;
        } else {
          type = BytesToText(cat, d + 4, 4);
          if (!IsMacSamplerFileType(std::string_view(reinterpret_cast<const char*>(cat.data() + d + 4), 4), all)) continue;
          type.assign(reinterpret_cast<const char*>(cat.data() + d + 4), 4);
        }
        const std::string name = FixMacApostrophe(BytesToText(cat, at + 7, cat[at + 6]));
        WriteLog(name, false);
        WriteLog(std::to_string(vol.CatalogueBlock(n)), true);
        if (IsHiddenName(name)) continue;
        auto item = CDirectory::Create();
        item->Name = name;
        item->Path = node.Path + "\\" + name;
        item->ParentLoc = node.FileLoc;
        if (kind == 1) {
          item->FileType = kMacFolder;
          item->FileSize = uint16_t(GetBE(cat, d + 4, 2));
          item->FileLoc = GetBE(cat, d + 6, 4);
        } else {
          item->FileType = FileTypeOfMacType(type);
          const int64_t dataLength = uint32_t(GetBE(cat, d + 26, 4));
          const int64_t dataBlock = vol.BlockOfAllocation(uint16_t(GetBE(cat, d + 74, 2)));
          const int64_t resourceBlock = vol.BlockOfAllocation(uint16_t(GetBE(cat, d + 86, 2)));
          item->VolLoc = int32_t(resourceBlock);
          if (dataLength != 0) {
            item->FileLoc = int32_t(dataBlock);
            item->FileSize = int32_t(std::min<int64_t>(dataLength - 1, INT32_MAX));
          } else {
            item->FileLoc = int32_t(resourceBlock);
            item->FileSize = int32_t(std::min<int64_t>(uint32_t(GetBE(cat, d + 36, 4)), INT32_MAX));
          }
          item->UserString = type;
        }
        out.push_back(item);
        if (++found >= node.FileSize && node.FileSize > 0) return out;
      }
    }
    n = uint32_t(GetBE(cat, base, 4));
  }
  return out;
}

}  // namespace velunor

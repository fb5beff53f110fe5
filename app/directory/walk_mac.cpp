// The walk of Macintosh HFS disks (family 15): the folders and sampler files of a folder, from the leaf
// records of the catalogue. The catalogue is read once per listing and its leaf chain followed in memory;
// the walk stops as soon as it has found as many children as the folder holds. Record offsets and key
// lengths come from the medium: a record that does not lie inside its node is passed over (logged once).
#include <algorithm>

#include "devices/hfs.h"
#include "directory/directory_options.h"
#include "directory/media_walks.h"
#include "foundation/bytebuffer.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

constexpr int32_t kMacFolder = 29, kMacRootFolder = 2;

int32_t FileTypeOfMacType(std::string_view type) {
  if (type == "AIFF" || type == "AIFC") return 199;
  if (type == "WAVE") return 198;
  if (type == "Sd2a") return 218;
  if (type == "Sd2f") return 231;
  if (type == "SFIL") return 230;
  if (type == ".exs") return 225;
  if (type == "AFxP") return 251;
  if (type == "DATA") return 274;
  return 227;
}

}  // namespace

DirectoryList WalkMacDisk(Asker& asker, CDirectory& node, const std::string& devicePart) {
  const std::string dev = BracedDevicePart(devicePart);
  const bool all = CurrentOptions<DirectoryOptions>().allMacFiles;
  const int64_t mdb = FindHFSMasterDirectoryBlock(asker, dev);
  if (mdb == 0) return {};
  const HfsCatalogue cat = OpenHfsCatalogue(asker, dev, mdb);
  const HfsVolume& vol = cat.volume;
  if (node.FileLoc == 0) {
    // The volume itself is its root folder, expecting the root's files and the volume's folders.
    node.FileLoc = kMacRootFolder;
    node.FileSize = int32_t(vol.rootFiles + vol.folders);
  }
  WriteLog("Mac FileSize: " + std::to_string(node.FileSize), false);
  DirectoryList out;
  int64_t found = 0;
  bool damageLogged = false;
  ForEachHfsLeafNode(cat, [&](int64_t n) {
    const auto damaged = [&] {
      if (!damageLogged) WriteLog("HFS catalogue node " + std::to_string(n) + " holds a record outside it");
      damageLogged = true;
    };
    for (const HfsRecord& rec : HfsLeafRecords(cat.nodes, n, damaged)) {
      if (int64_t(rec.parent) != node.FileLoc) continue;
      if (rec.kind == 1) {
        if (rec.nameLead < 32) continue;
      } else if (!IsMacSamplerFileType(rec.type, all)) {
        continue;
      }
      const std::string name = FixMacApostrophe(rec.name);
      WriteLog(name, false);
      WriteLog(std::to_string(vol.CatalogueBlock(n)), true);
      if (IsPassedOverMacName(name)) continue;
      auto item = CDirectory::Create();
      item->Name = name;
      item->Path = node.Path + "\\" + name;
      item->ParentLoc = node.FileLoc;
      item->DateModified = HfsDateText(rec.modified);
      if (rec.kind == 1) {
        item->FileType = kMacFolder;
        item->FileSize = int32_t(rec.items);
        item->FileLoc = int32_t(rec.folderId);
      } else {
        item->FileType = FileTypeOfMacType(rec.type);
        const int64_t resourceBlock = rec.resource.FirstBlock(vol);
        item->VolLoc = int32_t(resourceBlock);
        if (rec.data.length != 0) {
          item->FileLoc = int32_t(rec.data.FirstBlock(vol));
          item->FileSize = int32_t(std::min<int64_t>(rec.data.length - 1, INT32_MAX));
        } else {
          item->FileLoc = int32_t(resourceBlock);
          item->FileSize = int32_t(std::min<int64_t>(rec.resource.length, INT32_MAX));
        }
        item->UserString = rec.type;
      }
      out.push_back(item);
      if (++found >= node.FileSize && node.FileSize > 0) return false;
    }
    return true;
  });
  return out;
}

}  // namespace velunor

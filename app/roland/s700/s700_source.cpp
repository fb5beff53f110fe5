#include "roland/s700/s700_source.h"

#include <filesystem>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "foundation/error.h"
#include "foundation/filetype_codes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "roland/s700/s50.h"
#include "roland/s700/s700_image.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"

namespace velunor::roland {

namespace {

bool IsS50File(Asker& asker, const std::string& path) {
  const std::string ext = xutil::Lower(std::filesystem::path(path).extension().string());
  if (ext == ".out" || ext == ".sdk") return true;
  return GetDeviceType(asker, "{" + path + "}") == family::kRolandS50;
}

}  // namespace

bool IsRolandObjectSource(Asker& asker, const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  return GetDeviceType(asker, "{" + path + "}") == family::kRoland || IsS50File(asker, path) ||
         GetFileType(path) == ft::kRolandImage;
}

void LoadRolandObjectImage(Asker& asker, const std::string& path, int32_t kind, int64_t location, ByteBuffer& image) {
  const std::string dev = "{" + path + "}";
  if (GetDeviceType(asker, dev) == family::kRoland) {
    CRolandDiskLocations loc;
    loc.Init(asker, dev);
    if (kind < 0) {
      // The first patch of the patch directory.
      const ByteBuffer dir =
          DeviceBlockReader(asker, dev)(loc.PAT_DIR_START / kBlockSize, loc.PAT_DIR_LEN / kBlockSize);
      kind = kS700PatchCode;
      location = -1;
      for (int32_t i = 0; i < loc.PAT_AMT && location < 0; ++i)
        if (loc.DiskType == 1 ? dir[static_cast<int64_t>(loc.DirLen) * i + 16] == kKindPatch
                              : dir[static_cast<int64_t>(loc.DirLen) * i] != 0)
          location = loc.RecordLocation(kKindPatch, i);
      if (location < 0) throw Error(err::kBadFormat, "The Roland disk " + path + " holds no patch", "LoadRolandObjectImage");
    }
    std::vector<int32_t> table{-1};
    if (ReadRoland(dev, image, path, location, kind, table, nullptr, RolandOptions::Current(), asker) !=
        kRolandReadDone)
      throw Error(err::kBadFormat, "Reading the Roland object of " + path + " failed: " + LastReportedError(),
                  "LoadRolandObjectImage");
    return;
  }
  if (IsS50File(asker, path)) {
    std::string p = path;
    ByteBuffer none;
    if (ConvertS50Image(p, xutil::StemOf(path), none, image) != 2)
      throw Error(err::kBadFormat, "The S-50/S-550 image " + path + " holds no named patch", "LoadRolandObjectImage");
    return;
  }
  image = sfio::LoadWhole(path);
  ReadRolandImageLayout(image);
}

}  // namespace velunor::roland

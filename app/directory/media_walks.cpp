// The table of the media families' walks, and the WaveFrame disk as its extractor reads it.
#include "directory/media_walks.h"

#include "devices/blocks.h"
#include "directory/listing.h"
#include "directory/preview_read.h"
#include "directory/walk_media.h"
#include "formats/soft/soft_extract.h"
#include "foundation/error.h"

namespace velunor {

const FamilyWalks& MediaWalks() {
  static const FamilyWalks walks = [] {
    FamilyWalks w;
    w.families[family::kRoland] = WalkS700Disk;
    w.families[family::kRolandS50] = WalkS50Disk;
    w.families[family::kEnsoniq] = WalkEnsoniqDisk;
    w.families[family::kKurzweil] = WalkKurzweilDisk;
    w.families[family::kMPC] = WalkMpcDisk;
    w.families[family::kSynclavier] = WalkSynclavierDisk;
    w.families[family::kEmulator2] = WalkEmulatorIIDisk;
    w.families[family::kMacHFS] = WalkMacDisk;
    w.families[family::kWaveFrame] = WalkWaveFrameDisk;
    w.fantomFile = [](Asker& asker, CDirectory& n, const std::string& d) { return WalkSvdContents(asker, n, d); };
    AddAkaiEmuAndSmallWalks(w);
    return w;
  }();
  return walks;
}

soft::WaveFrameMedium WaveFrameDiskMedium(Asker& asker) {
  soft::WaveFrameMedium medium;
  // The extractors of WaveFrame instruments find their signals among the disk's listed items.
  medium.listItems = [&asker](const std::string& path, int32_t containerType) {
    if (containerType != family::kWaveFrame)
      throw Error(err::kInvalidCall, "no lister for the items of " + path, "ExtractSamples");
    CDirectory top;
    top.Path = BracedDevicePart(DevicePartOfPath(path));
    top.FileType = family::kWaveFrame;
    std::vector<soft::ContainerItem> items;
    for (const DirectoryPtr& d : WalkWaveFrameDisk(asker, top, top.Path))
      items.push_back({d->FileType, d->FileLoc, d->ParentLoc, d->Name});
    return items;
  };
  // ... and read the signals' blocks as the preview does.
  medium.readBlocks = [&asker](const std::string& device, int64_t block, int64_t offset, int64_t length) {
    return preview_io::ReadAtBlock(asker, device, block, offset, length);
  };
  return medium;
}

}  // namespace velunor

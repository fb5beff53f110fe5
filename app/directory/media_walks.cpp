// Registration of the media families' walks.
#include "directory/media_walks.h"

#include "devices/blocks.h"
#include "directory/listing.h"
#include "directory/preview_read.h"
#include "directory/walk_media.h"
#include "formats/soft/soft_extract.h"
#include "formats/soft/unitychunks.h"
#include "foundation/error.h"

namespace velunor {

void InstallMediaWalks() {
  SetFamilyWalk(family::kRoland, WalkS700Disk);
  SetFamilyWalk(family::kRolandS50, WalkS50Disk);
  SetFamilyWalk(family::kEnsoniq, WalkEnsoniqDisk);
  SetFamilyWalk(family::kKurzweil, WalkKurzweilDisk);
  SetFamilyWalk(family::kMPC, WalkMpcDisk);
  SetFamilyWalk(family::kSynclavier, WalkSynclavierDisk);
  SetFamilyWalk(family::kEmulator2, WalkEmulatorIIDisk);
  SetFamilyWalk(family::kMacHFS, WalkMacDisk);
  SetFamilyWalk(family::kWaveFrame, WalkWaveFrameDisk);
  SetFantomFileWalk(WalkSvdContents);
  // The extractors of WaveFrame instruments find their signals among the disk's listed items.
  soft::SetContainerLister([](const std::string& path, int32_t containerType) {
    if (containerType == soft::kUnityDS1 || containerType == soft::kUnitySession)
      return soft::ListUnityBankSamples(path);
    if (containerType != family::kWaveFrame)
      throw Error(err::kInvalidCall, "no lister for the items of " + path, "ExtractSamples");
    CDirectory top;
    top.Path = BracedDevicePart(DevicePartOfPath(path));
    top.FileType = family::kWaveFrame;
    std::vector<soft::ContainerItem> items;
    for (const DirectoryPtr& d : WalkWaveFrameDisk(top, top.Path))
      items.push_back({d->FileType, d->FileLoc, d->ParentLoc, d->Name});
    return items;
  });
  // ... and read the signals' blocks as the preview does.
  soft::SetWaveFrameBlockReader([](const std::string& device, int64_t block, int64_t offset, int64_t length) {
    return preview_io::ReadAtBlock(device, block, offset, length);
  });
  InstallAkaiEmuAndSmallWalks();
}

}  // namespace velunor

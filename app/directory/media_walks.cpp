// Registration of the media families' walks.
#include "directory/media_walks.h"

#include "devices/blocks.h"
#include "directory/listing.h"
#include "directory/walk_media.h"

namespace velunor {

void InstallMediaWalks() {
  SetFamilyWalk(14, WalkS700Disk);
  SetFamilyWalk(26, WalkS50Disk);
  SetFamilyWalk(12, WalkEnsoniqDisk);
  SetFamilyWalk(13, WalkKurzweilDisk);
  SetFamilyWalk(8, WalkMpcDisk);
  SetFamilyWalk(9, WalkSynclavierDisk);
  SetFamilyWalk(family::kEmulator2, WalkEmulatorIIDisk);
  SetFamilyWalk(family::kMacHFS, WalkMacDisk);
  SetFamilyWalk(family::kWaveFrame, WalkWaveFrameDisk);
  SetFantomFileWalk(WalkSvdContents);
  InstallAkaiEmuAndSmallWalks();
}

}  // namespace velunor

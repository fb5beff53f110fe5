// The family walks of the media families that this layer lists itself: Roland S-700 disks (14), S-50/S-550
// disks (26), Ensoniq disks (12), Kurzweil FAT16 volumes (13), MPC volumes (8, with its partitions and
// programs), Synclavier volumes (9), Emulator II disks (27) and Macintosh HFS disks (15). InstallMediaWalks
// registers them with SetFamilyWalk; both the window and the probe call it at start-up.
#pragma once

#include <string>

#include "directory/cdirectory.h"

namespace velunor {

void InstallMediaWalks();

// The walks one by one, for tests and for callers that list a single family.
DirectoryList WalkS700Disk(CDirectory& node, const std::string& devicePart);
DirectoryList WalkS50Disk(CDirectory& node, const std::string& devicePart);
DirectoryList WalkEnsoniqDisk(CDirectory& node, const std::string& devicePart);
DirectoryList WalkKurzweilDisk(CDirectory& node, const std::string& devicePart);
DirectoryList WalkMpcDisk(CDirectory& node, const std::string& devicePart);
DirectoryList WalkSynclavierDisk(CDirectory& node, const std::string& devicePart);
DirectoryList WalkEmulatorIIDisk(CDirectory& node, const std::string& devicePart);
DirectoryList WalkMacDisk(CDirectory& node, const std::string& devicePart);

// A device part as the block readers take it: an image path written without braces gets them.
std::string BracedDevicePart(const std::string& devicePart);

}  // namespace velunor

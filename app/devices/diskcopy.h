// Disk image copy: a whole medium into an image file (a virtual drive), and an image back onto a device.
//
// An image is a plain sequence of 512-byte blocks in the base file and its part files (path + "1", "2",
// ... each part holding kSplitBlocks blocks). The copy writes into temporary files beside the target and
// puts them in place when it ends, replacing the older image with every one of its parts. A chunk that
// cannot be read is retried sector by sector; what still does not read stays zero and is listed in the copy
// log ("VirtualDriveLog.log" in the data folder). The image is padded with zeros to a whole number of
// 2048-byte sectors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/blocks.h"

namespace velunor {

class Asker;
class VirtualDriveTree;

// Every routine that asks puts its questions to the asker it is given. The transfers go through routes (the
// program's own by default).

// Blocks to copy from a device path or "{image}" path: GetBlockCount as a 32-bit number. The two
// arguments are left unchanged.
int32_t GetCopyBlockCount(Asker& asker, std::string_view path, int32_t& startBlock, int32_t& endBlock,
                          const BlockRoutes& routes = ProgramBlockRoutes());

struct ImageCopyResult {
  int32_t blocks = 0;         // blocks of the source
  bool cancelled = false;     // the user stopped the copy
  bool kept = true;           // the image (complete or not) is in place
  bool readErrors = false;    // some chunk failed to read
  std::string errorReport;    // the copy log's text
  std::vector<std::string> files;  // the image's files in place, base first
};

// Copies blocks 0 .. blocks - 1 of sourcePath (any block path) into imagePath, with the status window,
// cancel poll, sector retry and padding. Asks "Do you want to keep this Virtual Drive? ..." when cancelled.
// The viewer of the copy log is offered only when someone sees the questions (interactive).
ImageCopyResult CopyBlocksToImage(Asker& asker, bool interactive, std::string_view sourcePath,
                                  const std::string& imagePath, int32_t blocks, std::string_view driveText,
                                  const BlockRoutes& routes = ProgramBlockRoutes());

// Every file of an image: the base file and the part files that follow it without a gap.
std::vector<std::string> ImageFiles(const std::string& imagePath);
// Removes the base file and all its parts; true when none is left.
bool RemoveImageFiles(const std::string& imagePath);

// The menu commands: ask for the image file, copy, register the image (its node added to tree when given);
// 1 when the device reports no blocks or the user cancels at the free-space question, else 0.
int32_t CopyDriveToVirtualDrive(Asker& asker, bool interactive, std::string_view devicePath,
                                std::string_view driveText, VirtualDriveTree* tree = nullptr,
                                const BlockRoutes& routes = ProgramBlockRoutes());
// Asks for an image and writes it onto the device (after checking that it fits); always 0.
int32_t WriteVirtualDriveToDrive(Asker& asker, std::string_view devicePath, std::string_view deviceCaption,
                                 const BlockRoutes& routes = ProgramBlockRoutes());
// The write-back without the dialogs: false when the image does not fit and the user declined, or when a
// write failed and the user stopped.
bool WriteImageToDevice(Asker& asker, const std::string& imagePath, std::string_view devicePath,
                        const BlockRoutes& routes = ProgramBlockRoutes());

}  // namespace velunor

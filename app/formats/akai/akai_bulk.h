// Whole Akai S1000/S3000 drives and partitions translated volume by volume (or program by program), the
// drive's structure mirrored as folders at the destination; one volume image saved as an Akai image file or
// as Pulsar files; volume and program names copied between two drives.
//
// Every folder and file made from a name read from the medium goes through the legal-name rule and stays
// inside the destination: a name made only of dots (or nothing) becomes "Volume n" / "Program n".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "devices/blocks.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::akai {

// The bulk translation's codes for writing onto an Ensoniq or an E-mu disk.
inline constexpr int32_t kBulkOntoEnsoniq = 1;
inline constexpr int32_t kBulkOntoEmu = 11;

// The converters of other folders (Giga 202, ESi 10/11, Ensoniq 1, MachFive 292 and the instrument
// targets), handed to the walk as its routes: a volume or program image into folder; 2 done, 1 failed.
// While empty, such a target ends the run with the not-supported message before any folder is made.
using AkaiBulkTranslator =
    std::function<int32_t(Asker& asker, ByteBuffer& image, int32_t target, const std::string& folder,
                          const std::string& name)>;
struct AkaiBulkHooks {
  AkaiBulkTranslator translate;
  std::function<bool(int32_t)> handles;  // the targets translate takes (empty: all)
  std::function<std::string(int32_t)> notSupported;  // the refusal's text for a target
};

// True for the targets the bulk translation writes itself.
bool IsAkaiBulkOwnTarget(int32_t target);

// devicePath: the drive or image; sourcePath: its item path (ending "\Partition L" for one partition);
// destination: the host folder, made when missing (for the E-mu targets 10 and 11 it may be a device).
// 2 done, 1 stopped (an error answered No, a cancel after a volume, a declined target file, a refused
// target), 3 cancelled during a read.
// Questions go to asker.
int32_t BulkTranslateAkai(const AkaiBulkHooks& routes, Asker& asker, const std::string& devicePath,
                          std::string& destination, const std::string& sourcePath, int32_t target);

// Saves the image as .ak1 (208) / .ak3 (207) or as Pulsar files (201, 259). path: a folder (the file is
// named after the image's first entry), an .ak1/.ak3 file being converted (loaded first; the output takes
// its name with the new extension) or any other file path. 2 done, 0 when the target-file check declines,
// 1 when the write failed.
int32_t WriteAkaiImageFile(Asker& asker, const std::string& path, ByteBuffer& image, int32_t target);

// Copies the volume names, program entry names and program header names of every partition and volume
// present on both drives from the second to the first. 2 done, 1 failed.
int32_t CopyAkaiNamesFromDrive(Asker& asker, const std::string& devicePath, const std::string& secondPath,
                               const BlockRoutes& routes = ProgramBlockRoutes());

}  // namespace velunor::akai

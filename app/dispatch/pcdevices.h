// A PC file or folder dropped on a sampler device (SMDI samplers, Akai, E-mu, Ensoniq and Roland S-700
// disks): the files of a folder are collected and confirmed first, then written onto the device as it takes
// them, as they are or through their translations. Other destinations end with the not-supported message
// before anything is collected, read or written.
#pragma once

#include <cstdint>
#include <string>

#include "directory/cdirectory.h"
#include "dispatch/dispatch_services.h"

namespace velunor {
class Asker;
}

namespace velunor::dispatch {

// Result codes of the dispatcher (2 finished, 1 failed or not supported, 0 nothing done). A folder's
// collected files are confirmed through services; the drop's questions and its writers' go to the asker.
uint8_t PcFileOntoDevice(Asker& asker, const std::string& sourcePath, const std::string& destPath,
                         const CDirectory& destDir, int32_t destFamily, bool singleItem,
                         const DispatchServices& services = ProgramDispatchServices());

// The source kind that a sample transfer gives an object file of this extension (the last four characters
// of its name, lower case); previous when the extension names none.
int32_t SmdiObjectKind(std::string_view e4, int32_t previous);

}  // namespace velunor::dispatch

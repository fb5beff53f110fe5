// The container listers of the software-sampler files (see container_list.h for the frame).
#pragma once

#include <cstdint>

#include "directory/cdirectory.h"

namespace velunor {

// Containers and the item kinds inside them.
inline constexpr int32_t kEmulatorXPreset = 51, kEmulatorXSample = 52;
inline constexpr int32_t kReCycleFile = 228, kRex2File = 234;
inline constexpr int32_t kHalionSampleItem = 260, kHalionProgramItem = 302;
inline constexpr int32_t kKontaktGroupItem = 301, kKontaktBank = 375;
inline constexpr int32_t kMachFivePreset = 292, kMachFiveBank = 291;
inline constexpr int32_t kEmulatorXBank = 303;

// True for the kinds ListSoftContainer lists.
bool IsSoftContainer(int32_t fileType);
// Appends the node's items; throws velunor::Error when the file cannot be read on (items so far stay).
// A HALion node's TotalFileSize becomes the sum of its samples' sizes.
void ListSoftContainer(CDirectory& node, DirectoryList& out);

}  // namespace velunor

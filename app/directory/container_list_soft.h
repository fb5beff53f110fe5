// The container listers of the software-sampler files (see container_list.h for the frame).
#pragma once

#include <cstdint>

#include "directory/cdirectory.h"
#include "foundation/filetypes.h"

namespace velunor {

// Containers and the item kinds inside them.
inline constexpr int32_t kEmulatorXPreset = 51, kEmulatorXSample = 52;
inline constexpr int32_t kReCycleFile = ft::kReCycle, kRex2File = ft::kReCycle2;
inline constexpr int32_t kHalionSampleItem = 260, kHalionProgramItem = ft::kHalionFolder;
inline constexpr int32_t kKontaktGroupItem = ft::kKontaktGroup, kKontaktBank = ft::kKontaktBank;
inline constexpr int32_t kMachFivePreset = ft::kMachFive, kMachFiveBank = ft::kUviPlugin;
inline constexpr int32_t kEmulatorXBank = ft::kEmulatorXBank;

// True for the kinds ListSoftContainer lists.
bool IsSoftContainer(int32_t fileType);
// Appends the node's items; throws velunor::Error when the file cannot be read on (items so far stay).
// A HALion node's TotalFileSize becomes the sum of its samples' sizes. The scan of a sound-library bank
// shows its progress through asker.
void ListSoftContainer(Asker& asker, CDirectory& node, DirectoryList& out);

}  // namespace velunor

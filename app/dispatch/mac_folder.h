// Translating a folder of a Macintosh HFS disk, with its subfolders, into a folder of this machine: every
// SampleCell instrument or bank, EXS24 instrument and HALion program it holds (and, when the setting
// SCInstBankOnly is 0, every sample file) becomes the target type, in a tree of folders that mirrors the
// disk's. A folder that receives nothing is removed again.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "devices/hfs.h"

namespace velunor {
class Asker;
}

namespace velunor::dispatch {

// What one walk keeps across its nested folders: the open catalogue, the MachFive bank asked for once,
// and the folders already walked (a catalogue whose folders loop ends with an error, not a hang).
struct MacWalkState {
  bool open = false;
  HfsCatalogue catalogue;
  std::string machFiveBank;
  std::set<uint32_t> walked;
  int depth = 0;
};

inline constexpr uint32_t kMacRootFolderId = 2;
inline constexpr int32_t kMacWalkFolderType = 29;

// Walks the folder folderId (0: the volume's root) of the disk at device, named by sourcePath in the
// explorer tree ("DEVICE\" for the volume itself, "DEVICE\A\B" for a folder), into destFolder (a POSIX
// folder; the volume's root goes into a folder named after the volume, a folder into one named after it).
// At most maxItems items of the folder are handled. 2 done, 1 stopped (a failure or the user said no),
// 3 cancelled, kDriverCancelPressed a translation's Cancel button (the drop fails as at a Cancelled exception).
int32_t SampleCellRecur(Asker& asker, const std::string& device, int32_t& target, const std::string& rootDest,
                        const std::string& sourcePath, const std::string& destFolder, uint32_t folderId,
                        int64_t maxItems, MacWalkState& state);

// One EXS24 (225), HALion (251) or MESA (274) file of the disk, whose fork begins at startBlock, copied to
// this machine and translated into each target in turn: sample targets and the SampleCell target go on to
// the next, the Giga and instrument targets end the list. The copies are removed at the end. 2 done (also
// when the read failed: it said why), 1 failed, 3 cancelled, kDriverCancelPressed as SampleCellRecur.
int32_t TranslateMacSoftFile(Asker& asker, const std::string& device, const std::string& sourcePath,
                             const std::string& dest, int64_t startBlock, int32_t fileType,
                             const std::vector<int32_t>& targets);

}  // namespace velunor::dispatch

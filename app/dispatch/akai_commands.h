// The Akai S1000/S3000 commands of the explorer's "Disk Options" popup and the Tools menu: copying,
// combining, compressing and expanding programs inside a volume, deleting a volume, the drive log, strip,
// edit and rebuild passes, defragmenting and erasing the saved edit parameters.
//
// Every command takes the explorer path of its node ("DEVICE\Partition A\VOLUME\PROGRAM"); the partition
// table gives every place. The drive scan and rebuild are reached through AkaiDriveServices: by default the
// drive scan and rebuild of formats/akai/drivelog; tests install their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/akai/drivelog.h"
#include "foundation/outcome.h"

namespace velunor {
class Asker;
class VirtualDriveTree;
}

namespace velunor::akai {

// What a command answers: the command numbers of its outcome (done 2, failed 1, nothing 0: asked and
// declined, or nothing there to act on).
inline constexpr int32_t kCmdDone = CommandResultNumber(Outcome::Done);
inline constexpr int32_t kCmdFailed = CommandResultNumber(Outcome::Failed);
inline constexpr int32_t kCmdNothing = CommandResultNumber(Outcome::Nothing);

// The copy's name: the program name, a blank and i when that fits in 12 characters, else the name cut to
// leave room for i; the first that no name in taken bears (i = 1..100). "" when all are taken.
std::string AkaiCopyName(std::string_view name, const std::vector<std::string>& taken);

// Copy Akai Program: the program under a new name in the same volume, optionally made mono. newName
// receives the copy's name.
int32_t CopyAkaiProgram(Asker& asker, std::string_view programPath, std::string& newName);
// Combine Akai Programs: programs of a volume that share a MIDI channel (or are omni) and program number
// become one program each, named by the user. Mixed S1000/S3000 groups are refused. created receives the
// names of the programs written.
int32_t CombineAkaiPrograms(Asker& asker, std::string_view volumePath, std::vector<std::string>& created);
// Compress Akai Program: the program cleaned up against the samples of its volume and written back in
// place, its directory length updated. Refused when the clean-up would split it.
int32_t CompressAkaiProgram(Asker& asker, std::string_view programPath);
// Expand Akai Program: every keygroup playing several samples split into keygroups of one zone each; the
// expanded program replaces the original once it is written.
int32_t ExpandAkaiProgram(Asker& asker, std::string_view programPath);

// Delete Volume: after the question, the volume and everything in it. kCmdNothing when the path is not a
// volume or the user cancelled.
int32_t DeleteAkaiVolumeCommand(Asker& asker, std::string_view volumePath);
// Defragment: one call of the block layer's defragmenter per partition (a drive root) or for the partition
// of the path; returns the number of calls.
int DefragmentAkaiCommand(Asker& asker, std::string_view path, bool driveRoot);
// Erase References > Akai Edit Parameters.
void EraseAkaiEditParameters(Asker& asker);

// ---- Drive scan -------------------------------------------------------------------------------------------
struct AkaiDriveServices {
  // Scans the drive: the log text in log mode (records saved into recordFolder); 2 done, 1 failed, 3
  // cancelled; in edit mode 2 asks for another pass. Its questions go to the command's asker.
  std::function<int32_t(Asker& asker, std::string_view device, AkaiScanMode mode, std::string_view recordFolder,
                        std::string& log)>
      scan;
  // Builds a drive image from the record files of a folder; the image path, "" when none was built.
  std::function<std::string(Asker& asker, std::string_view recordFolder)> rebuild;
};
// The drive scan and rebuild of this program, which the commands below use unless their caller hands them
// others. Log asks whether to record samples; strip has had its one confirmation from the command; a scan or
// rebuild error is shown and fails the command. A command given a service without a scan or rebuild says so.
AkaiDriveServices DefaultAkaiDriveServices();

// Log Akai Drive: the save dialog, the scan in log mode, the text file (written whole, replacing a longer
// older one).
int32_t LogAkaiDriveCommand(Asker& asker, std::string_view device,
                            const AkaiDriveServices& services = DefaultAkaiDriveServices());
// Strip Akai Drive: one confirmation that says every sample's audio is overwritten; a cancel is reported.
int32_t StripAkaiDriveCommand(Asker& asker, std::string_view device,
                              const AkaiDriveServices& services = DefaultAkaiDriveServices());
// Edit Akai Program: edit passes while the scan asks for one (no edit parameters are stored here, so it
// ends at once).
int32_t EditAkaiProgramCommand(Asker& asker, std::string_view path,
                               const AkaiDriveServices& services = DefaultAkaiDriveServices());
// Rebuild Akai Drive: the folder dialog, the rebuild, the new image registered (its node added to tree when
// given). The image path, or "".
std::string RebuildAkaiDriveCommand(Asker& asker, const AkaiDriveServices& services = DefaultAkaiDriveServices(),
                                    VirtualDriveTree* tree = nullptr);

}  // namespace velunor::akai

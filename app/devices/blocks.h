// The block layer: every sampler medium is read and written as 512-byte blocks named by a block path.
//
// Block paths (the path model of foundation/paths.h decides):
//   "641\VOLUME 1"          a device: the decimal device code = family * 64 + host adapter * 8 + ID, followed
//                           by "\" or the end
//   "{/img/disk.img}\VOL"   a virtual drive: the image file between "{" and the first "}"
//   anything else           a PC file, read and written as an image itself ("1take.wav" is one)
//
// Images: block n lies at byte n * 512. An image may continue in part files named the image path followed by
// the part number (disk.img1, disk.img2, ...): part k holds blocks k * kSplitBlocks .. (k + 1) * kSplitBlocks
// - 1. Part files count only when every part before them holds exactly kSplitBlocks blocks.
//
// Devices go through the SCSI command object (platform/sgio.h) of the caller's routes. Results are codes:
// 2 done, 1 failed, cancelled or refused. Only one device transfer runs at a time; a device command asked
// for while one runs (from an event handler during a transfer) is refused with result 1.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;
class DiskProgress;
class ScsiCommand;

inline constexpr int32_t kBlockSize = 512;
inline constexpr int32_t kSplitBlocks = 4194240;  // blocks in a full image part (2,147,450,880 bytes)
inline constexpr uint8_t kDone = 2;
inline constexpr uint8_t kFailed = 1;
inline constexpr std::string_view kNoStatusDisplay = "Do not display status";

// Family codes of media.
namespace family {
inline constexpr int kPC = 1;
inline constexpr int kEmuEmaxII = 7;
inline constexpr int kMPC = 8;
inline constexpr int kSynclavier = 9;
inline constexpr int kAkai = 10;
inline constexpr int kEmu = 11;
inline constexpr int kEnsoniq = 12;
inline constexpr int kKurzweil = 13;
inline constexpr int kRoland = 14;
inline constexpr int kMacHFS = 15;
inline constexpr int kYamaha = 16;
inline constexpr int kFairlight = 24;
inline constexpr int kPeavey = 25;
inline constexpr int kRolandS50 = 26;
inline constexpr int kEmulator2 = 27;
inline constexpr int kWaveFrame = 352;
inline constexpr int kAudioCD = 360;
}  // namespace family

enum class BlockPathKind { Device, VirtualDrive, PcFile };
BlockPathKind KindOfBlockPath(std::string_view path);
// The leading decimal number of a path; -1 when the path does not start with a digit.
int64_t LeadingNumber(std::string_view path);
inline int HostAdapterOfCode(int64_t code) { return static_cast<int>((code & 0x38) / 8); }
inline int ScsiIdOfCode(int64_t code) { return static_cast<int>(code & 7); }
inline int FamilyOfCode(int64_t code) { return static_cast<int>((code & 0xFFC0) / 64); }
inline int64_t MakeDeviceCode(int fam, int hostAdapter, int scsiId) {
  return static_cast<int64_t>(fam) * 64 + hostAdapter * 8 + scsiId;
}
// The image file of a virtual-drive path (between "{" and the first "}"), or the PC file path itself.
std::string ImageFileOf(std::string_view path);
// The file of image part k (the base file for k = 0).
std::string ImagePartPath(std::string_view imageFile, int k);

// Program-wide values of the layer, read from the settings once (LoadBlockSettings) and held here.
struct BlockSettings {
  int32_t scsiBufferSize = 32768;    // SCSIBufferSize; below 8192 becomes 32768
  bool advancedEngine = false;       // AdvancedSCSIEngine: device reads in one raw call
  bool masterDriveOverride = true;   // MasterDriveOverride: when false, "Drive Overrides" multipliers apply
  bool readFailNoAlert = false;      // ReadFailNoAlert
  std::chrono::milliseconds retryDelay{100};       // wait before a read or count retry
  std::chrono::milliseconds writeRetryDelay{500};  // wait before a write retry
};
BlockSettings& BlockOptions();
// From the run's device options (the first: from the store now).
void LoadBlockSettings();
struct DeviceOptions;
void LoadBlockSettings(const DeviceOptions& options);

// The disk-pause flag that the disk progress window's Cancel raises; reads poll it after each chunk.
bool& GlobalDiskPause();
// True while a device transfer runs.
bool DeviceTransferBusy();

// The raw whole-range reader of the advanced engine: (host adapter, SCSI ID, block, count, buffer of
// count * 512 bytes) -> 0 when done, else a failure status. By default the native library's RBinDLL.
using RawBlockReader = std::function<int32_t(int, int, int32_t, int32_t, uint8_t*)>;

// What one caller's transfers go through; each one left empty is the layer's own: the SG_IO command
// object (SystemScsi), the disk progress window of the asker's status sink (none without a window), the
// native raw reader. The forms of the reads,
// writes and counts without routes take ProgramBlockRoutes().
struct BlockRoutes {
  ScsiCommand* scsi = nullptr;
  DiskProgress* progress = nullptr;  // shows long device transfers when the program-name test passes
  RawBlockReader rawReader;
};
// The program's own: its command object and the disk progress window of the asker's status sink.
BlockRoutes ProgramBlockRoutes();

// Reads count blocks from startBlock into buffer (count * 512 bytes; in mode 1, count * 512 + 512 bytes
// with a zero first block). statusText replaces the first line of the progress text; kNoStatusDisplay
// keeps the progress window away. A device read puts its questions (the read-failure alert, the question
// after the progress window's Cancel) and an image read its error box to the asker.
uint8_t ReadSCSIBlocks(Asker& asker, std::string_view path, int32_t startBlock, int32_t count, ByteBuffer& buffer,
                       std::string_view statusText = {}, int32_t mode = 0);
uint8_t ReadSCSIBlocks(const BlockRoutes& routes, Asker& asker, std::string_view path, int32_t startBlock,
                       int32_t count, ByteBuffer& buffer, std::string_view statusText = {}, int32_t mode = 0);
// Writes count blocks from the buffer (count * 512 bytes) at startBlock.
int32_t WriteSCSIBlocks(Asker& asker, std::string_view path, int32_t startBlock, int32_t count,
                        const ByteBuffer& buffer, std::string_view statusText = {});
int32_t WriteSCSIBlocks(const BlockRoutes& routes, Asker& asker, std::string_view path, int32_t startBlock,
                        int32_t count, const ByteBuffer& buffer, std::string_view statusText = {});
// Number of 512-byte blocks of a device or image (device: last block address + 1 in the device's block
// length); 1 when the device cannot be asked. A device's step errors are shown to the asker.
double GetBlockCount(Asker& asker, std::string_view path);
double GetBlockCount(const BlockRoutes& routes, Asker& asker, std::string_view path);

// Lets pending events of the asker's window run.
void PumpMessages(Asker& asker);
// Whether the running program's own file name begins with this program's name: long transfers then show
// the disk progress window.
bool IsKnownProgramName();
// Tests make the program-name test true or false; nullopt restores the name test itself.
void SetKnownProgramNameOverride(std::optional<bool> value);

// The "Drive Overrides" block multiplier of a drive (value named adapter followed by ID, e.g. "04").
int32_t DriveOverrideMultiplier(int hostAdapter, int scsiId);

}  // namespace velunor

// Drive format for a sampler family: an empty file system of one family laid down on a whole device or
// virtual drive through WriteSCSIBlocks.
//
//   Akai (10)      partitions of up to 60 MB, each starting with an 80-block header built from the template
//                  record "AKPH" (size in clusters at 0, bytes 198-199, FAT from 1802, partition table at 17,664)
//   E-mu (11, 7)   boot block ("EMU3" / "EMX2"), pointer block, FAT from block 2, folder area with
//                  "Default Folder", bank-directory area filled with 'B'; or the boot block alone rebuilt
//                  from what the disk holds (EmuFormatBootSectorOnly)
//   Ensoniq (12)   blocks 0-4 (label, total and free blocks, "ID", "OS", empty root "DR"), the FAT from block
//                  5, and the operating-system file when one is chosen
//   Roland (14)    block 0 from the template record "RLDK" with label and size, the unit table at block 1028,
//                  zeroed directories (1284-2155) and the 0xFF-filled object area (2156-5547)
//
// Every write is checked: a write that fails ends the format with a message that says so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devices/blocks.h"
#include "devices/formatservices.h"
#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// What a format takes from above the device layer: the Ensoniq operating-system file chooser (when empty
// the choice gives no file, with a log line) and the Ensoniq file writer (when empty the device layer's
// reduced one, operating-system files into the root only). The format hands both its own asker. The
// format's own reads and writes go through blocks.
struct FormatRoutes {
  fmtsvc::EnsoniqOSFileChooser chooseEnsoniqOSFile;
  fmtsvc::EnsoniqFileWriter writeEnsoniqFile;
  BlockRoutes blocks = ProgramBlockRoutes();
};

// Flag bits of FormatDriveForFamily.
inline constexpr int32_t kFormatConfirm = 1;     // ask "Are you sure you want to format this drive to ...?"
inline constexpr int32_t kFormatReportDone = 8;  // show "<family> format complete!"

// Template records that formatting needs.
inline constexpr std::string_view kAkaiPartitionTemplateTag = "AKPH";  // 40,960-byte partition header
inline constexpr std::string_view kRolandDiskTemplateTag = "RLDK";     // block 0 of an S-700 disk
inline constexpr int32_t kAkaiPartitionTemplateBytes = 40960;

// Results: 1 done; 2 refused or cancelled; 0 when the device reports no capacity, the E-mu boot-sector
// question was cancelled, or a write failed (after a message naming the block).
// size: in megabytes (0 = the whole medium); on return, the blocks used. On success a numeric device path
// carries the new family: (code And 63) Or family * 64 (both E-mu kinds as 11). The questions and messages go
// to the asker. An Ensoniq format takes its operating-system file chooser and file writer from routes.
uint8_t FormatDriveForFamily(Asker& asker, std::string& devicePath, int32_t familyCode, int32_t& size,
                             int32_t akaiPartitionMB, int32_t flags, const FormatRoutes& routes = {});

// The pieces, for the format and its tests.
struct AkaiLayout {
  int32_t partitionMB = 0;  // p, 1..60
  int32_t totalBlocks = 0;  // 2048..1,044,480
  int32_t partitions = 0;   // n
  int32_t lastMB = 0;       // megabytes of the last partition
};
AkaiLayout ComputeAkaiLayout(int32_t totalBlocks, int32_t partitionMB);
// Sets the size fields of a partition of m megabytes in a header (bytes 0-1, 198, 199).
void SetAkaiPartitionSize(ByteBuffer& header, int32_t megabytes);

struct EmuGeometry {
  int32_t clusterBlocks = 0;  // c
  int32_t clusters = 0;
  int32_t fatBlocks = 0;
  int32_t folderBlocks = 0;   // f
  int32_t folderStart = 0;    // fatBlocks + 2
  int32_t directoryStart = 0; // fatBlocks + f + 2
  int32_t directoryBlocks = 0;
  int32_t dataStart = 0;
  int32_t exponent = 0;       // byte 40: log2(c) - 6
};
EmuGeometry ComputeEmuGeometry(int32_t totalBlocks);
// The 512-byte boot block of a full E-mu format.
ByteBuffer BuildEmuBootBlock(int32_t totalBlocks, std::string_view magic);

// Blocks 0-4 of an Ensoniq volume and the number of its FAT blocks.
ByteBuffer BuildEnsoniqSystemBlocks(int32_t totalBlocks, std::string_view label);
int32_t EnsoniqFatBlocks(int32_t totalBlocks);
// FAT blocks first .. first + count - 1 of a fresh volume.
ByteBuffer BuildEnsoniqFatBlocks(int32_t totalBlocks, int32_t first, int32_t count);

// The Roland unit table (131,072 bytes) for a disk of m megabytes.
ByteBuffer BuildRolandUnitTable(int32_t megabytes);

}  // namespace velunor

// The few E-mu and Ensoniq volume services that the drive format and the image copy need, in the smallest
// form those callers use:
//
//   ReadEmuDiskHeader     E-mu block 0 into EmuDiskInfo, the FAT and the folder area, with the header
//                         checksum test and its repair (setting ChecksumWarn).
//   WriteEnsoniqFile      stores an operating-system EFE image (512-byte text header, then the file) in slot 0
//                         of the root directory of an Ensoniq volume: one contiguous run of free blocks, its
//                         FAT chain, the free count and operating-system mark in block 2, the directory entry.
//
// Ensoniq volume (big-endian): block 1 offset 14 total blocks; block 2 offset 0 free blocks, 4-7 the
// operating-system mark; blocks 3-4 the root directory (39 slots of 26 bytes, "DR" at 1022); FAT from block 5,
// 3-byte entries, 170 to a block (0 free, 1 last block of a file, else the next block).
// They live in their own namespace so that the full Ensoniq and E-mu modules can own the plain names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {
class Asker;
struct BlockRoutes;
}

namespace velunor::fmtsvc {

struct EmuDiskInfo {
  int32_t TotalBlocks = 0;
  int32_t ClusterBlocks = 0;
  int32_t FolderStart = 0;
  int32_t FolderBlocks = 0;
  int32_t FatStart = 2;
  int32_t FatBlocks = 0;
  int32_t DirectoryStart = 0;
  int32_t DirectoryBlocks = 0;
  int32_t DataStart = 0;
  int32_t ClusterCount = 0;
};

// The low 16 bits of the sum of the 255 little-endian words at 0, 2, ..., 508 of an E-mu block 0.
uint16_t EmuHeaderChecksum(const ByteBuffer& block0);
// Stores the checksum of bytes 0-509 (kept as they are) at 510 and writes the block back to block 0. True when
// written.
bool FixEmuHeaderChecksum(Asker& asker, std::string_view devicePath, ByteBuffer& block0);
bool FixEmuHeaderChecksum(const BlockRoutes& routes, Asker& asker, std::string_view devicePath, ByteBuffer& block0);
// What a read of the E-mu disk header does with a wrong checksum: Mend tests it and, as ChecksumWarn says
// (1 or 2 ask, 4 never, anything else repair), repairs it, the question put to the asker; Leave (reports,
// listings, staged edits) reads the header as it is, asks nothing about it and writes nothing.
enum class EmuChecksum { Mend, Leave };
// Reads block 0, the FAT and the folder area, then treats the checksum as checksum says. Returns 0; 1 when
// block 0, the FAT or the folder area failed to read (that buffer is then empty, and nothing is tested or
// written). The block reads put their questions to the asker. The forms without routes take
// ProgramBlockRoutes().
int32_t ReadEmuDiskHeader(Asker& asker, std::string_view devicePath, EmuDiskInfo& info, ByteBuffer& fat,
                          ByteBuffer& folder, EmuChecksum checksum = EmuChecksum::Mend);
int32_t ReadEmuDiskHeader(const BlockRoutes& routes, Asker& asker, std::string_view devicePath, EmuDiskInfo& info,
                          ByteBuffer& fat, ByteBuffer& folder, EmuChecksum checksum = EmuChecksum::Mend);

// Asks for an operating-system file through the asker; its path, or "" when the user gave up.
using EnsoniqOSFileChooser = std::function<std::string(Asker& asker)>;

// The operating-system mark of block 2 (bytes 4-7) for an Ensoniq operating-system file type (its entry type
// byte: 1, 27 or 32); false for other types.
bool EnsoniqOSMark(int32_t osType, uint8_t mark[4]);

// Writes an EFE image (loaded from pcFilePath when that is not empty) into the volume: 2 written, 1 not
// written (the reason is logged or shown). Only operating-system files into the root directory are handled
// here; anything else is refused with 1. firstBlock receives the first block of the file.
// The Ensoniq module's full writer (any file type, any directory) takes its place where a caller passes it.
// The no-space message goes to the asker.
int32_t WriteEnsoniqFile(Asker& asker, std::string_view devicePath, std::string_view pcFilePath, ByteBuffer& image,
                         std::string_view folderPath, int32_t firstBlockHint, int32_t& directoryBlock,
                         int32_t& firstBlock);
using EnsoniqFileWriter = std::function<int32_t(Asker& asker, std::string_view devicePath,
                                                std::string_view pcFilePath, ByteBuffer& image,
                                                std::string_view folderPath, int32_t firstBlockHint,
                                                int32_t& directoryBlock, int32_t& firstBlock)>;

}  // namespace velunor::fmtsvc

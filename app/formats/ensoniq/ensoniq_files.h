// Whole Ensoniq files between a volume and EFE images (512-byte header, then the file as on the volume).
//
//   ReadEnsoniq               a file of a volume (or a PC file) into an EFE image, an instrument repaired
//                             (key runs) and, when asked, its back-and-forth loops made forward loops
//   WriteEnsoniqFile          an EFE image as a new file in a volume directory: the slot, a run of free
//                             blocks, its FAT chain, the free count (and for an operating-system file the
//                             mark in block 2), the parent's entry count
//   MakeEnsoniqSubDirectory   a new directory, written as a two-block file of type 2
//   SaveEnsoniqInstrument     an instrument onto a volume or as an .efe file in a PC folder
//   ExtractEnsoniqWavesample  one wavesample of an instrument on a volume, its header and data
//
// Writes are planned in memory: the slot, any deletion of the file replaced and the allocation all succeed
// before anything is written, and then the volume's staged blocks are committed at once (ensoniq_volume.h).
// Results: 2 done, 1 not done (the reason shown or logged); ReadEnsoniq gives 0 when the blocks of a file
// stored in pieces could not be read. The reasons shown and the questions asked go to the asker a routine is
// given.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor {
struct FormatRoutes;
}

namespace velunor::ensoniq {

inline constexpr int kLoopsKeep = 1;
inline constexpr int kLoopsConvert = 2;

// The program-wide answer WriteEnsoniqFile consults when the directory already holds a file of the same
// name and type: "" (the start) refuses the write; the file's own name replaces the old file; another name
// is given to the new file instead. Prompts that ask the user set it.
void SetEnsoniqReplaceAnswer(std::string answer);
const std::string& EnsoniqReplaceAnswer();

// devicePath: the volume ("{IMAGE}\" or a device); pcFilePath: a PC file to read whole instead (the
// volume is then not used); itemPath: the file inside the volume, or "" to read from block with the given
// size and contiguous count. block, size and contiguous receive the entry's values.
int ReadEnsoniq(Asker& asker, const std::string& devicePath, const std::string& pcFilePath, ByteBuffer& image,
                const std::string& itemPath, int32_t& block, int32_t fileType, int loops, int32_t& size,
                int32_t& contiguous, const std::string& statusName);

// folderPath: "" for the directory at directoryBlock (0 = the root), else a path from the root whose
// missing directories are created with the file (in the same commit). firstBlock receives the file's first
// block; a directory that exists already gives its first block and result 1.
int32_t WriteEnsoniqFile(Asker& asker, const std::string& devicePath, const std::string& pcFilePath,
                         ByteBuffer& image, const std::string& folderPath, int32_t firstBlockHint,
                         int32_t& directoryBlock, int32_t& firstBlock);

// A directory named name (at most 12 characters, made a legal upper-case Ensoniq name) in the directory at
// parentBlock; firstBlock receives its block. The result of WriteEnsoniqFile.
int32_t MakeEnsoniqSubDirectory(Asker& asker, const std::string& devicePath, int32_t parentBlock,
                                const std::string& name, int32_t& firstBlock);

// target: a device path (the folder inside it is the destination) or a PC folder. Device: the result of
// WriteEnsoniqFile; PC folder: 0 written (as NAME.efe, a free numbered name when NAME.efe exists), 1 not.
int32_t SaveEnsoniqInstrument(Asker& asker, const std::string& target, const ByteBuffer& image);

// The wavesample named by the last element of itemPath ("NAME (n)" or "NAME (n, Copy of m)": wavesample
// m), of the instrument named by the elements before it; a header-only copy gives its source's bytes. The
// result is the wavesample's bytes (its size as stored) followed by two zero bytes. With pcFilePath the
// instrument is that EFE file. Failures throw velunor::Error.
ByteBuffer ExtractEnsoniqWavesample(Asker& asker, const std::string& devicePath, const std::string& pcFilePath,
                                    const std::string& itemPath);
// The same from the instrument as stored (its bytes from instrument offset 0, without an EFE header), the
// wavesample named by its item name.
ByteBuffer EnsoniqWavesampleOfInstrument(Asker& asker, const ByteBuffer& data, const std::string& itemName);
// The wavesample number an item name carries (0 without one).
int32_t EnsoniqWavesampleNumberOfItem(const std::string& itemName);

// The routes of an Ensoniq drive format: ChooseEnsoniqOSFile and WriteEnsoniqFile as the operating system's
// writer, both with their questions put to the asker the format hands them.
FormatRoutes EnsoniqFormatRoutes();

}  // namespace velunor::ensoniq

// Rebuilding the management blocks of an E-mu EOS disk image whose header, FAT, folders and bank
// directories were written over: the EOS banks are found in the raw data and given a new header, FAT,
// folders "Restored Fldr n" and directories. Nothing reaches the image before the user accepts; the old
// blocks are saved first ("Backup.n" in the data folder), and "testemu.eos" keeps the assembled blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::emu {

// The header of a rebuilt disk of g blocks whose first bank starts at block n.
struct EmuRepairLayout {
  int32_t clusterBlocks = 0;  // C: a power of two, at most 1792 clusters
  int32_t dataStart = 0;      // D = n mod C
  int32_t firstCluster = 0;   // w = n / C + 1
  int32_t clusters = 0;       // K = (g - D) / C
  int32_t fatBlocks = 0;      // F = ceil(K / 256), 5..100
  int32_t folderBlocks = 0;   // N = log2(C) - 6, at least 2
  int32_t FolderStart() const { return 2 + fatBlocks; }
  int32_t DirectoryStart() const { return 2 + fatBlocks + folderBlocks; }
  int32_t DirectoryBlocks() const { return dataStart - DirectoryStart(); }
};
// Nothing (why says it) when the clusters would be under 64 blocks or the areas do not fit below D.
std::optional<EmuRepairLayout> ComputeEmuRepairLayout(int64_t totalBlocks, int64_t firstBankBlock, std::string* why = nullptr);

// True when an EOS bank starts at block (its table of contents, or its chunk walk, is sound); name gets the
// bank's likely name (its first preset's, "Untitled Preset" skipped; "Untitled Bank" when none). The block
// reads put their questions to the asker.
bool ValidBank(Asker& asker, std::string_view devicePath, int64_t block, std::string& name,
               int64_t* formLength = nullptr);

// Rebuilds what is damaged around intact parts: a folder area lost while the bank directories stand
// ("Folder n" around their blocks), and the FAT chains of every user bank (contiguous). imagePath:
// "{IMAGE}". 2 written, 1 declined or nothing to do, 0 the disk does not read; with the directories lost
// too it offers the repair from scratch and gives its result.
int32_t AutoRepairEmuDisk(Asker& asker, const std::string& imagePath);

// imagePath: "{IMAGE}". 2 done (written or declined), 1 stopped at the first question, 0 cancelled during
// the search, no bank found, or the disk cannot be described (reason shown). Both repairs put their
// questions and messages to the asker.
int32_t RepairEmuDiskFromScratch(Asker& asker, const std::string& imagePath);

}  // namespace velunor::emu

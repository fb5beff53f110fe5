// Bank files saved from bank images: the prefix block dropped and the file named after its bank.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor::emu {

// Writes data from byte from on as the file target: beside it first, then renamed, so that a failure leaves
// no half-written file. False when it was not written.
bool SaveEmuFile(const std::filesystem::path& target, const ByteBuffer& data, std::size_t from = 0);

// For each .eos, .esi and .e3x file: drops a 512-byte prefix and names the bank file "B.nnn-name" (setting
// UseEOSFATNumberNaming 1, the default) or after the bank, with the extension of its bank type, always in the
// file's own folder. Returns 2; the list is emptied.
int32_t RenameEmuBankFiles(std::vector<std::string>& paths);

// "...SLnnn.ebl": the same stem with the first free number 001..999, "0" when all are taken.
std::string GetNextEBLFileName(const std::string& path);

}  // namespace velunor::emu

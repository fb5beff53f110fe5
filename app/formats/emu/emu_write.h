// Writing bank images (512-byte prefix, then the bank) into folders of E-mu disks, and adding folders. Every
// check runs before the first write; the writes go data first, then the FAT, the directory and block 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::emu {

// destination = device\folder\bank. Prefix bytes 16-17 (BE) hold a requested bank number, used when byte 33
// is nonzero and the number is free. Returns 2 written, 1 refused or failed (error says why). The image comes
// back without its prefix, padded to whole clusters. Here and below, the question about a wrong disk-header
// checksum and those of the block reads and writes go to the asker.
int32_t WriteEmuBank(Asker& asker, std::string_view devicePath, ByteBuffer& image, std::string_view destination,
                     int32_t kind, std::string* error = nullptr);

// Adds a folder (the first 15 characters of name) behind the last one. 2 added, 1 not.
int32_t CreateEmuFolder(Asker& asker, std::string_view devicePath, std::string_view name, std::string* error = nullptr);

// Adds a folder (name cut to 16 characters) with its own first directory block, taken from block 1 (16-bit).
// The folder-area offset of the new entry, 0 when refused (no last folder, no room for a directory block).
int64_t AddEmuFolderWithDirectory(Asker& asker, std::string_view devicePath, std::string_view name,
                                  std::string* error = nullptr);

}  // namespace velunor::emu

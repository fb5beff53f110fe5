// Reading Kurzweil files: a whole file off a disk (ReadKurzweil), one program with only the keymaps, samples
// and sample data it uses (ReadKurzweilObject), and the joining of a split file set loaded from a PC folder
// (JoinKurzweilSplitFiles).
//
// Image read off a disk: a 512-byte name block (bytes 0-31 the file's FAT directory entry, zeros after), then
// the file exactly as stored, cut to its size. A file loaded from a PC path has no name block.
// One-program image: name block (the entry with the program's name), the file header with its byte-4 field
// set to the end of the objects, the program, its keymaps, its samples, then their sample data; every channel's
// data copied as one block and its four positions moved with it (distances kept).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devices/fat16.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::kurzweil {

// Walks a folder path ("{img}\SUB\PIANO.krz", device part first) from the root: block becomes the first
// block of the last part found and fileSize its size. False (block unchanged) when a part is not found or the
// volume cannot be read.
bool FindKurzweilPath(Asker& asker, std::string_view path, int64_t& fileSize, int32_t& block);

// The whole file named by objectPath's last part, in the directory at dirLocation (3 or less: the root; the
// location used is handed back). With a PC path the file is loaded from it. 2 when read, 1 when not found,
// unreadable or cancelled (reason, when given, says why). A Cancel pressed during a fragmented file's read is
// asked about through the asker.
int32_t ReadKurzweil(Asker& asker, std::string_view devicePath, const std::string& pcPath, ByteBuffer& image,
                     const std::string& objectPath, int32_t& dirLocation, std::string* reason = nullptr);

// One program: objectOffset is the program object's offset in the file; on return 32. 2 when assembled, 1
// when the file or the program could not be read.
int32_t ReadKurzweilObject(Asker& asker, std::string_view devicePath, const std::string& pcPath, ByteBuffer& image,
                           const std::string& objectPath, int32_t& dirLocation, int64_t& objectOffset,
                           std::string* reason = nullptr);

// True when the image is complete (not split, the check off, or joined); false when the user gave up or the
// file is a later part of a set (the image is then emptied). The next parts not found beside the file are
// asked for through the asker.
bool JoinKurzweilSplitFiles(Asker& asker, const std::string& path, ByteBuffer& image);

}  // namespace velunor::kurzweil

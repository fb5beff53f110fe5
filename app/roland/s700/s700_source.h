// An S-700 object image from a file the user names: an S-700 disk image (one object read from it), an
// S-50/S-550 disk image (converted whole) or a stored object image (.rol).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::roland {

// kind: an object kind code (60..64) with the byte location of its record, or -1 for the disk's first
// patch. Throws velunor::Error with the reason when nothing could be read. The questions of a disk read go
// to asker.
void LoadRolandObjectImage(Asker& asker, const std::string& path, int32_t kind, int64_t location, ByteBuffer& image);
// True when the file is one of the three kinds above; a disk image is asked its family through the asker.
bool IsRolandObjectSource(Asker& asker, const std::string& path);

}  // namespace velunor::roland

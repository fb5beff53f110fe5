// Writing a sample edited in the outside sample editor back to the Akai disk or image it came from.
#pragma once

#include <cstdint>
#include <string>

#include "directory/preview.h"

namespace velunor {

// The directory the sample is listed in: its first block (24 blocks of 24-byte entries) and the partition
// size in blocks. A negative block leaves the entries alone.
struct AkaiSampleDirectory {
  int64_t block = -1;
  int64_t partitionBlocks = 0;
};

// Writes the edited WAV's data and loop into the Akai sample(s) the request names (types 33 to 35): the
// header's loop fields and frame count, the data, and the entry's size in the directory. A stereo request
// takes the file's two channels apart. Refuses (throws velunor::Error, nothing written) when the edited
// sample is longer than the blocks the sample holds on the disk; bytes after the sample stay unchanged. The
// reads' and writes' questions go to the asker.
void WriteBackAkaiSample(Asker& asker, const PreviewRequest& request, const std::string& editedWav,
                         const AkaiSampleDirectory& dir);

}  // namespace velunor

// Pulsar files: single Akai S1000/S3000 objects as PC files. A ".p" program (the program header and its
// keygroup blocks exactly as in a volume), a ".s" sample (header and words) and an ".sts" program (a .p
// program followed by a trailer naming one sample file per zone).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/outcome.h"
#include "foundation/question.h"

namespace velunor::akai {

// Mode bits of ReadPulsar.
inline constexpr int32_t kPulsarSaveImage = 1;    // low byte 1: save an .ak1/.ak3 beside the source
inline constexpr int32_t kPulsarWriteDevice = 2;  // low byte 2: write into the Akai volume at location
inline constexpr int32_t kPulsarPreference = 0x100;  // apply AkaiPreference

// Reads a .p or .sts program with the sample files it names (in the program's folder only) into a volume
// image: the directory at 0, the program at 16384, the samples behind it at whole clusters. A lone ".s"
// file comes back padded to 8192 bytes. Done, or Failed when cancelled, declined or failed (one message).
// The messages and questions go to the asker.
Outcome ReadPulsar(Asker& asker, const std::string& path, ByteBuffer& image, int32_t mode = 0,
                   const std::string& devicePath = {}, int64_t location = 0);

// Writes every object of a volume image into folder as NAME.p / NAME.s, names made unique 12-character
// Akai names and the programs' zones following their samples' new names. Each file appears complete or not
// at all. 2 done, 1 cancelled (the files written before stay). A clash with an existing file is put to
// asker.
int32_t WritePulsarFiles(Asker& asker, const std::string& folder, const ByteBuffer& image);

}  // namespace velunor::akai

// Akai S1000/S3000 volume images into .gig files. With AkaiCombine (section Settings) not 0 each program
// becomes a .gig of its own that holds only its samples; with 0 the volume becomes one .gig in which the
// programs are gathered by MIDI channel and program number (an OMNI program joins every channel's group of
// its number that holds a channel-bound program, and stands alone in channel 16's group). Left and right
// samples named as a pair become one two-channel wave.
#pragma once

#include <cstdint>
#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"

namespace velunor::togiga {

// Converts the volume image into destFolder. name names the volume's file (empty: the first directory
// entry's name); source is what the error report names. run gets the files made and the result,
// kGigaDone or kGigaFailed (the error is shown; nothing of a failed file is left behind).
int32_t AkaiToGigasampler(const ByteBuffer& image, const std::string& destFolder, const std::string& name,
                          GigaConversionRun& run, bool showFinished = true, const std::string& source = {});

}  // namespace velunor::togiga

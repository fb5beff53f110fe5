// E-mu Emulator III, E3X and ESi banks into .gig.
#pragma once

#include <cstdint>
#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"

namespace velunor::togiga {

// Converts the bank image (its 512-byte prefix block, then the bank) into destFolder: one instrument per
// preset that places a voice, 128 per file (an E3 bank: samples and presets 0..99 only). A preset with a
// link plays the voices of the preset it links to (followed once each). Results as EOSToGigasampler:
// 2 done (nothing written when nothing was placed), 1 failed or refused, 3 cancelled, 0 no sample. The
// image is emptied.
int32_t ESiToGigasampler(const std::string& source, ByteBuffer& image, const std::string& destFolder,
                         GigaConversionRun& run, bool showFinished = false);

}  // namespace velunor::togiga

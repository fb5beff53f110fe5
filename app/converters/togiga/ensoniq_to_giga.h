// Ensoniq EPS/ASR instruments (.efe images) into .gig.
#pragma once

#include <cstdint>
#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"

namespace velunor::togiga {

// Converts the instrument image (512-byte file head, then the instrument) into destFolder: one instrument
// per patch 0..3 that places a wavesample, named after the instrument with " OX", " XO" or " XX" for
// patches 1 to 3. Results: 2 done (nothing written when no patch placed a wavesample), 1 failed or
// refused, 0 the instrument has no name. The image is emptied.
int32_t EnsoniqToGigasampler(const std::string& source, ByteBuffer& image, const std::string& destFolder,
                             GigaConversionRun& run, bool showFinished = false);

}  // namespace velunor::togiga

// Roland S-700 object images (a patch, a performance, a set of performances) into one .gig file. Every
// patch becomes an instrument; the parts of a performance that share a MIDI channel become one instrument
// "<performance> - MIDI <channel>", and such a performance also gets a performance file (.prf) that maps
// the 16 MIDI channels to the instruments. Samples named as a left/right pair become one two-channel wave;
// every wave is de-emphasised.
#pragma once

#include <cstdint>
#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"

namespace velunor::togiga {

// Converts the image into destFolder; source is what the finished message and the error report name.
// run gets the files made (the .gig, then a .prf) and the result, kGigaDone or kGigaFailed (the error is
// shown; nothing of a failed file is left behind).
int32_t RolandToGigsampler(const ByteBuffer& image, const std::string& destFolder, GigaConversionRun& run,
                           bool showFinished = true, const std::string& source = {});

}  // namespace velunor::togiga

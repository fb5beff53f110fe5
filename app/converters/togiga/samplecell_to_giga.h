// SampleCell banks and instruments into one .gig file: one Giga instrument per MIDI channel (1 to 16), made
// of the key groups of every bank instrument that listens on that channel or on all channels. Every
// sample object of the SampleCell image goes into the file's pool once; objects of at most
// SCBlankSampleThreshold x 50 bytes (setting section Settings, default 4) are taken as blank and left out.
//
// Key map planes: 0 the pool wave, 1 the placed slot (its index among the conversion's slots: the KeyS
// entry, the layer entry and the GenP and envelope chunks of the instrument that placed it), 2 and 4 1 for
// a stereo wave.
#pragma once

#include <cstdint>
#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"

namespace velunor::togiga {

// Converts the SampleCell file at source (read into image first), or, when source is a folder, the image
// already read, into destFolder/<the image's name>.gig. kGigaDone (also when no sample could be pooled:
// nothing is written then), or kGigaFailed (failed, cancelled, refused or declined; the reason in run).
int32_t SampleCellToGigasampler(const std::string& source, ByteBuffer& image, const std::string& destFolder,
                                GigaConversionRun& run, bool showFinished = true);

}  // namespace velunor::togiga

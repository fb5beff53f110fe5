// ReCycle loops of the AIFF kind (a FORM/AIFF file whose "APPL" chunk holds the slice table) into a .gig
// file with one instrument: slice n (of the table's 128) plays on key n + 12 at its own pitch, each slice a
// pool wave of its own (optionally normalised, setting RecycleNormalize).
#pragma once

#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"

namespace velunor::togiga {

// Converts the loop file at source into destFolder (named after the file). kGigaDone or kGigaFailed.
int32_t RecycleToGigasampler(const std::string& source, const std::string& destFolder, GigaConversionRun& run,
                             bool showFinished = true);

// Scales a slice (16-bit little-endian words) so that its largest absolute sample becomes 32767, each
// sample cut towards zero; a silent slice and one already at 32767 stay as they are.
void NormalizeRecycleSlice(ByteBuffer& data);

}  // namespace velunor::togiga

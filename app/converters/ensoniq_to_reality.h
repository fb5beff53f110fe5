// Ensoniq EPS/ASR instruments into Reality banks. Each layer of the instrument's patch 0 becomes a patch,
// each run of keys of one wavesample in its key map a zone record; the sample data of each wavesample (or of
// the wavesample it copies) is stored once, turned little-endian.
#pragma once

#include <cstdint>
#include <string>

#include "formats/reality/reality_bank.h"
#include "foundation/bytebuffer.h"

namespace velunor::reality {

// image: the instrument as an EFE image (its 512-byte file header first). Writes folder/<instrument
// name>.bnk; results as AkaiToReality. The questions and messages go to the asker.
int32_t EnsoniqToReality(Asker& asker, const ByteBuffer& image, const std::string& folder, RealityRun& run,
                         bool showFinished = true);

}  // namespace velunor::reality

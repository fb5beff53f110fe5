// Akai S1000/S3000 programs into Reality banks. Every velocity zone that names a sample in some keygroup
// becomes a patch; each keygroup whose zone names a sample the image holds becomes a zone record of that
// patch (a keygroup without one, or naming a sample the image lacks, is left out of the patch and reported);
// each sample is stored once.
#pragma once

#include <cstdint>
#include <string>

#include "formats/reality/reality_bank.h"
#include "foundation/bytebuffer.h"

namespace velunor::reality {

// Converts the program of the directory entry at entryOffset (0: the image's first entry, as an object image
// has it) into folder/<program name>.bnk. Returns run.result: kRealityDone, kRealityFailed (the error was
// shown, no bank is left), or kRealityNothing when the user declined the target file. The questions and
// messages go to the asker.
int32_t AkaiToReality(Asker& asker, const ByteBuffer& image, const std::string& folder, RealityRun& run,
                      bool showFinished = true, int64_t entryOffset = 0);

// Every program of a volume or object image, one bank each: kRealityDone when all were written (or declined),
// kRealityFailed after the first failure or when the image holds no program.
int32_t AkaiImageToReality(Asker& asker, const ByteBuffer& image, const std::string& folder, RealityRun& run,
                           bool showFinished = true);

}  // namespace velunor::reality

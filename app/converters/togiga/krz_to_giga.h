// Kurzweil .krz/.k25/.k26 files and single Kurzweil programs into .gig.
#pragma once

#include <cstdint>
#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"

namespace velunor::togiga {

// Converts the programs of the Kurzweil file image ("PRAM" at 0, or behind the disk reader's 512-byte name
// block) into destFolder: one instrument per program that places a sample, 128 per file. program 0 takes
// every program of the file; otherwise the offset (in the file without name block) of the one program to
// convert, whose name then names the output. Results: 2 done (nothing written when no program placed a
// sample), 1 failed, refused, cancelled (the programs so far are written) or no sample in the file. The
// image is emptied.
int32_t KurzweilToGigasampler(const std::string& source, ByteBuffer& image, int64_t program,
                              const std::string& destFolder, GigaConversionRun& run, bool showFinished = false);

}  // namespace velunor::togiga

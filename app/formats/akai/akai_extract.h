// Akai S1000/S3000 sample extraction: the samples of one volume image (a directory of 24-byte entries, the
// objects at multiples of 8192 bytes) become sample files of a target type, reported in the sample name
// table (column 0 path, 1 name, 2 bank offset or row number).
//
// A left/right pair ("-L"/" L" and "-R"/" R" halves with matching headers) becomes one stereo file unless
// the target or the options keep stereo split. The caller's image is never changed: the extraction works on
// its own copy. A volume whose sample data lie in a separate file gets that file from its reader (a file the
// reader made in the run's private temporary folder); no path read from the image is ever opened.
//
// An existing target file is kept when its whole content equals what would be written (a second run writes
// nothing); any difference replaces it. A sample whose header or data lie outside the volume, or whose name
// cannot be a file name, is skipped with a log line.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor::akai {

// Sample data kept apart from a volume image: the image holds the volume up to its first B whole
// 8192-byte blocks; object bytes at image offset x >= B lie in file at x - B.
struct AkaiDetachedData {
  std::string file;  // empty: none
};

// Returns 2 when at least one sample file is in place (written, or already there with equal content), 1
// when nothing was extracted or an error stopped the run (shown in one box), 3 when cancelled.
int32_t ExtractAkaiSamples(Asker& asker, const ByteBuffer& volume, int32_t mode, std::string& dest,
                           SampleNameTable& table,
                           int32_t& target, const ExtractOptions& opts, const AkaiDetachedData& detached = {});

// Adds the Akai volume image (.ak1 208, .ak3 207) extractors to the extractor table.
void RegisterAkaiExtractors();

}  // namespace velunor::akai

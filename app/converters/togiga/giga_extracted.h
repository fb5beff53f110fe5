// Samples that a family's extractor wrote as temporary WAV files, taken into a .gig pool: the families
// whose sample layout the extractor already reads (pre-roll, stereo pairs, back-and-forth loops) pool
// exactly what an extraction gives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "converters/togiga/giga_frame.h"
#include "samples/extract.h"

namespace velunor::togiga {

// One pooled wave as the region builders read it.
struct PooledWave {
  int32_t pool = -1;  // -1: the row has no wave in the pool
  int32_t channels = 0;
  int32_t root = 60;
  int32_t fine = 0;  // cents
  bool looped = false;
  int32_t loopStart = 0, loopEnd = 0;  // inclusive end
  int32_t frames = 0;
};

// Pools the files of the table's filled rows (column 0 the file, column 1 the sample name) in row order
// and removes them; the result is indexed by row. name(row, name) gives the pool name (made unique within
// the pool here); rate, when above 0, replaces every file's rate. A file that cannot be read is left out
// with an alert line. The files are removed on every way out.
std::vector<PooledWave> PoolExtractedSamples(Asker& asker, SampleNameTable& table, GigaPool& pool, std::string& alerts,
                                             const std::function<std::string(size_t, const std::string&)>& name,
                                             int32_t rate = 0);

// A family's extractor of a whole image, as the conversions call it.
using ImageExtractor = int32_t (*)(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                                   SampleNameTable& table, int32_t& target, const ExtractOptions& opts);
// Extracts every sample of the image as a temporary WAV file of the temp folder, its row in table, ready for
// PoolExtractedSamples; returns the extractor's step.
int32_t ExtractTempWaves(ImageExtractor extract, Asker& asker, const ByteBuffer& image, SampleNameTable& table);

}  // namespace velunor::togiga

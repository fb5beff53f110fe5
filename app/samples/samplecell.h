// The sample step of SampleCell instruments: every sample of an instrument image becomes a sample file of
// the target type, one row of the sample name table each (column 0 the path, 1 the name, 2 the name id of
// its "dfID" entry; for the right half of a split stereo sample the running number of the sample).
//
//   image      0..511 the instrument's name (up to the first NUL); from 512 its chunks (big-endian sizes),
//              each "dfID" entry followed by a chunk holding that sample's AIFF image ("FORM" ...)
//   "dfID"     +8 length and +9 the Macintosh file type, +13 length and +14 the name id (decimal text),
//              then a length byte and the sample's file name
//   settings   SCBlankSampleThreshold (4: images of at most 4 x 50 bytes are skipped as blank),
//              SampleCellForce441 (1: every sample is made 44100 Hz)
//
// Only the types "WAVE", "AIFF", "Sd2f" and "SFIL" are converted. Bank targets are not served (their
// samples have no file of their own). Entries that do not fit the image end the walk with an error.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor {

// A dfID chunk read back: the type, the identifier (its text and as a number) and the name (to its first NUL).
// Throws the range error when the chunk does not fit the image.
struct SampleCellFileID {
  std::string type;
  std::string identifierText;
  int64_t identifier = 0;
  std::string name;
};
SampleCellFileID ReadSampleCellFileID(const ByteBuffer& image, int64_t at);

// 2 when at least one sample passed the type and blank tests, else 1 (also after an error, which is shown).
int32_t ConvertSampleCellSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                                 SampleNameTable& table, int32_t& target, const ExtractOptions& opts = {});

}  // namespace velunor

// The sample file a keygroup zone plays, from the table of extracted sample files (column 0 path, 1 Akai
// sample name, 2 a number kept with the file: the row's index, or a sample's byte position in a ".stw" file).
// A stereo pair extracted as one stereo file has one row named by the pair's stem; a keygroup that plays only
// one side of it gets that side as a file of its own (a ".stw" file gets the side appended to itself).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor::akai {

// Called for each new "smpl" numbered file with its row's three columns.
using AkaiAddWave = std::function<void(const std::string& path, const std::string& name, const std::string& number)>;

// The row of the sample file for the zone (zone 0..3 of the keygroup block at keygroup in image), or -1 when
// the zone is left out (the right side of a pair that the left zone plays as one stereo file). stereoFile is
// set when the row is a stereo file played by this zone; usePan lets a zone panned hard to its side play the
// stereo file itself. splitSource becomes the stereo row + 1 when a side was appended to a ".stw" file.
// A side split from a numbered "smpl" file takes the next Fantom number, above those fantom names. A long
// load of the stereo file shows in the asker's status window.
int32_t ExportAkaiSample(Asker& asker, SampleNameTable& table, const std::string& zoneName, bool& stereoFile,
                         bool usePan, const ByteBuffer& image, int zone, int64_t keygroup, int32_t& splitSource,
                         const AkaiAddWave& addWave = {}, const FantomIndex& fantom = {});

}  // namespace velunor::akai

// Reality bank and patch files (.bnk, .SeerMusic): the wavesamples as WAV files.
//
// Positions are 1-based, numbers 32-bit little-endian unless marked:
//   585 B base   B+213 A table head   B+245 C records (first at R = C + 72)   A+69 count
//   record R: R+5 n (name length + 1)  R+9 name  R+n+33 D data block  R+n+45 loop start  R+n+49 loop end
//   R+n+69 rate  R+n+73 frames  R+n+77 loop count (byte)  R+n+81 root key (byte); next record R+n+108
//   data block: D+1 format byte (2: 16-bit mono), frames from D+9
#pragma once

#include <cstdint>
#include <string>

#include "samples/extract.h"

namespace velunor::reality {

// Returns 2 when at least one sample was written, 1 after an error or when nothing was written. Only WAV
// (198) and the ACID/ReCycle remaps are written here. The questions and messages go to the asker.
int32_t ExtractRealitySamples(Asker& asker, const std::string& path, std::string& dest, SampleNameTable& table,
                              int32_t& target, bool announce, const ExtractOptions& opts);

void RegisterRealityExtractors();

}  // namespace velunor::reality

// MPC sample extraction from the program image that the MPC reader assembles: records of
//   0 tag ("MPCP" program, "MPCS" sample)  4 name length n (u32 LE)  8 name, padded to even
//   then "MPCD", data length d (u32 LE), d bytes (the program, or a RIFF WAV / MPC .snd file), unpadded.
// The image is assembled by ReadMPCProgram (mpc_read.h).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor::akai {

// Writes the samples of the image as sample files; the program's name is in row 0, column 0 of the table.
// Returns 2 when at least one sample was written, 1 otherwise.
int32_t ExtractMPCSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                          SampleNameTable& table, int32_t& target, const ExtractOptions& opts);

// Adds the MPC program (239) extractor to the extractor table (its source is the program image, or a .pgm file
// that ReadMPCProgram gathers).
void RegisterMpcExtractors();

}  // namespace velunor::akai

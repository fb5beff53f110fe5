// MESA program files: an Akai S1000/S3000 program as its system-exclusive records ("PSYSSS30": the keygroup
// count and big-endian length-prefixed records of nibble pairs, low nibble first) or a multi ("MULTI001",
// little-endian lengths), with the program's samples as sample files beside it.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/outcome.h"
#include "foundation/question.h"

namespace velunor::akai {

// Assembles the records of a MESA file into a volume image (directory, the object at cluster 1, then one
// sample per named sample, found in the file's folder or an alternate folder the user chooses) in the
// preferred S1000/S3000 form. Targets 201/259 write Pulsar files beside the file; a MESA target (223, 224,
// 274) keeps the image; any other target saves it as an .ak1/.ak3 beside the file. A truncated file or a
// record running past the end fails with one message and writes nothing. Done, or Failed when cancelled or
// failed.
Outcome ReadMESAFile(Asker& asker, const std::string& path, ByteBuffer& image, int32_t targetType);

// Writes every program of a volume image into folder as NAME.s3p (unique names) and its samples as
// 16-bit WAV files. Done or Failed. The messages go to the asker.
Outcome WriteMESAFiles(Asker& asker, const ByteBuffer& image, const std::string& folder);

}  // namespace velunor::akai

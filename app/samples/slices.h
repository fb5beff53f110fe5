// Slice descriptions of a sample and cutting a sample at them.
//
//   .zgr slice file  key texts found in its bytes: "Wav Path" + 32-bit LE length + the sample's path;
//                    "Positions" + 32-bit LE count; "Zero-X Grid", 43 bytes from its first character a 32-bit
//                    LE value g. The positions are 32-bit LE from byte 68, each XOR g^2: frame indexes.
//   WAV "strc"       count at +12, 32-byte entries from +44, each starting with its first frame (LE)
//   AIFF "trns"      count at +80, 24-byte entries from +88, each starting with its first frame (BE)
//   ReCycle "APPL"   128 entries of 12 bytes from +740: first frame, length in frames (BE); length <= 0 unused
//
// Positions outside the sample's data are dropped; slices never reach past the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor {

// The sample the slice file names ("" when it names none or neither the stored path nor the file of that
// name beside the slice file exists). An empty bytes buffer is filled from the file first.
std::string GetZgrWavPath(const std::string& path, ByteBuffer& bytes);
int32_t GetZgrPositionCount(const std::string& path, ByteBuffer& bytes);
int64_t GetZgrGrid(const std::string& path, ByteBuffer& bytes);

// Cuts a WAV (198) with "strc", an AIFF (199) with "trns" or the WAV of a slice file (364) into one file per
// slice in the temporary folder ("<source name> Slice N<target extension>"), added to written. A WAV or AIFF
// without its slice chunk is added unchanged; other types add nothing. sourceType -1: typed from the file.
void SplitAtStoredSlices(Asker& asker, const std::string& path, std::vector<std::string>& written, int32_t& sourceType,
                         int32_t targetType);

// The slices of a ReCycle AIFF image as sample files of the target in dest (named "<source> #NNN"), one
// table row each. 2 when a file was written, else 1. A clash with an existing file is put to asker.
int32_t ExtractRecycleSlices(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                             SampleNameTable& table, int32_t& target, const std::string& sourceName, const ExtractOptions& opts = {});

}  // namespace velunor

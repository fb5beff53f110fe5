// Kurzweil sample extraction: every sample object of a .krz/.k25/.k26 file becomes a sample file of the
// target type (or goes into a bank file), reported in the sample name table at the row of its object ID:
// column 0 path, 1 name, 2 running number, 3 the number of files written for it. The right half of a
// stereo sample written as two mono files takes row ID + 1000.
//
// A sample's written data is its whole stored block: from one word past the greatest channel end that lies
// below it (GetKurzweilSampleStart), so pre-roll before the start is kept, to its end word. Loop points count
// from that block start. Separate mono samples named "...-L" and "...-R" with agreeing headers become one
// stereo file named without the ending (CombineStereo); the "-L" one is the left channel.
//
// An object that does not move the walk on ends it with a log line; a sample whose data lie outside the
// file, that has more than two channels, no data, or an ID outside 0..999 is skipped with a log line.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor::kurzweil {

// image: the Kurzweil file ("PRAM" at 0) or the file behind a 512-byte name block (the disk reader's FAT
// entry, or the source name in its first 16 bytes). 2 written, 1 nothing written or an error (shown), 3
// cancelled.
int32_t ExtractKurzweilSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                               SampleNameTable& table, int32_t& target, const ExtractOptions& opts);

// The source name of a name block: a FAT directory entry of a Kurzweil file (as the disk reader puts in
// front) gives its 8-character name, any other block the text of its first 16 bytes without extension.
std::string KurzweilSourceName(const ByteBuffer& nameBlock);

// Adds the Kurzweil file extractor (.krz, .k25, .k26) to the extractor table.
void RegisterKurzweilExtractors();

}  // namespace velunor::kurzweil

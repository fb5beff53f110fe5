// E-mu sample extraction: the samples of an EOS bank ("E3S1" chunks found through its table of contents)
// and of an Emulator III, E3X or ESi bank (the slots of its sample table) become sample files of a target
// type, reported in the sample name table at the row of the sample's number (EOS) or slot (E3/ESi):
// column 0 path, 1 name, 2 running number, 3 the number of files written for it. The right half of a stereo
// sample written as two mono files takes row number + 1000.
//
// Both bank kinds share one sample layout, here counted from the EOS chunk tag (E3/ESi headers lie 9 bytes
// further on): 30/34 left/right start, 38/42 left/right end (byte offsets; a channel's words begin at
// base + 14 + start), 62 rate, 66 tuning (1/64 semitone), 68 format (bit 0 loop; below 64 left only, 64..95
// right only, from 96 stereo). A channel holds F = (end - start - 6) / 2 frames in an EOS bank and
// (end - start - 4) / 2 in an E3/ESi bank.
//
// A sample whose header or data lie outside the image, a table-of-contents entry pointing past the bank,
// a number outside 0..999 or a name that cannot be a file name is skipped with a log line.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor::emu {

// image: the bank behind a 512-byte prefix whose first 16 bytes are the bank name (as the disk reader
// assembles it); an EOS FORM at 0 is also taken. 2 written, 1 nothing written or an error (shown), 3
// cancelled.
int32_t ExtractEOSSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                          SampleNameTable& table, int32_t& target, const ExtractOptions& opts);
int32_t ExtractESiSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                          SampleNameTable& table, int32_t& target, const ExtractOptions& opts);

// The frames of the channel of the sample header at base whose offsets are at base + startField and
// base + startField + 8 (EOS headers end 6 bytes, E3/ESi headers 4 bytes behind their last frame).
int64_t EmuChannelFrames(const ByteBuffer& img, int64_t base, int64_t startField, bool eos);

// Adds the EOS (.eos, .e4b) and E3/ESi (.esi, .e3b, .e3x) bank extractors to the extractor table.
void RegisterEmuExtractors();

}  // namespace velunor::emu

// Ensoniq sample extraction: the wavesamples of an EPS/ASR instrument (an EFE image: the 512-byte file head,
// then the instrument) become sample files of a target type, reported in the sample name table at row n
// for wavesample n (column 0 path, 1 name, 2 the running sample number); and a single wavesample file
// becomes a .wav.
//
// Wavesample data are 16-bit big-endian; a layer's delay (milliseconds, layer + 46) becomes leading silence
// of an unnamed wavesample, whose path then ends " delay". A back-and-forth loop (loop mode 3) is written
// mirrored as a forward loop unless option flag 0x800 keeps it. A wavesample whose data lie outside the
// image or whose name cannot be a file name is skipped with a log line.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor::ensoniq {

// 2 when a sample was written, 1 when none was (or an error stopped the run, shown in one box), 3 cancelled.
int32_t ExtractEnsoniqSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                              SampleNameTable& table, int32_t& target, const ExtractOptions& opts);

// Writes the wavesample file image (the wavesample fields from byte 0, data from 288) as dest/NAME.wav,
// asking before an existing file is replaced. "Finished converting ..." is shown only when the file was
// written. Returns 2 written, 1 not written (declined or an error, shown). The question and the messages go
// to the asker.
int32_t ConvertEnsoniqWavesampleToWAV(Asker& asker, const std::string& dest, const ByteBuffer& wavesample);

// The frames by which the extraction (any code but 5) moves wavesample n's points in the file it writes:
// the layer's delay written as leading silence, less the start trim. Zones that play the file move their
// layout points by it.
int64_t EnsoniqExtractedPointShift(const ByteBuffer& image, int n);

// Adds the Ensoniq instrument (.efe) extractor to the extractor table.
void RegisterEnsoniqExtractors();

}  // namespace velunor::ensoniq

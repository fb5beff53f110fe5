// Small tools the extractors, converters and writers apply to sample data in memory: silence clipping with
// fades and loop repair, conversion of a whole WAV or AIFF image to 16 bits, short linear fades, and the rate
// that corresponds to a pitch offset in cents. None of them opens a file.
//
// Settings of ClipSilence (section "Settings" unless noted):
//   ClipLeadingSamples / ClipTrailingSamples       1: clip that side's near-silence (default 0)
//   ClipLeadingSamplesPercentage / ...Trailing...  threshold in percent of full scale, 0..99 (default 0)
//   FadeInSamples / FadeOutSamples                 > 0: fade in / out (default 0), with the lengths in frames
//   FadeInSamplesAmount / FadeOutSamplesAmount     (section "Setup", default 32)
#pragma once

#include "samples/fadesettings.h"  // GetFadeSettings: the fade lengths of the settings

#include <cstdint>

#include "foundation/bytebuffer.h"
#include "samples/sampleinfo.h"

namespace velunor {

class Asker;

// Clips near-silence from the ends of 16-bit data (big-endian for AIFF 199 and .ksf 217, else little-endian)
// as the settings ask, then fades it. A side that is switched off removes nothing. For a looped sample whose
// length changed, DataSize follows the data and the loop moves with it; a loop whose start was clipped
// away or whose end lies past the new last frame is dropped. True when the sample is looped and its length
// changed.
// The steps show in the asker's status window.
bool ClipSilence(Asker& asker, ByteBuffer& data, SampleInfo& record, int32_t fileType);
// The same with the thresholds given (percent; below 0 leaves that side alone) and the fade lengths (frames;
// 0 none).
bool ClipSilenceWith(Asker& asker, ByteBuffer& data, SampleInfo& record, int32_t fileType, int32_t leadingPercent,
                     int32_t trailingPercent, int32_t fadeInFrames, int32_t fadeOutFrames);
// Converts the 8-, 24- or 32-bit data of a whole WAV ("RIFF") or AIFF ("FORM") image to 16 bits and updates
// its header (data and RIFF/FORM sizes, block align, byte rate and bits; SSND size, COMM frames and sample
// size) and the record (Bits, FrameSize, DataSize). Integer samples are scaled by 32768 / 2^(bits - 1) and
// truncated toward zero (8-bit WAV data is unsigned, 128 the zero); 32- and 64-bit floating-point WAV data
// (format 3) is scaled by 32768, limited to -32768 .. 32767 and truncated. Nothing happens when DataSize is
// 0 or Bits is 16 or 0; an image that is neither RIFF nor FORM gets only the record changed. Compressed or
// floating-point AIFF data is refused (velunor::Error, image unchanged).
void ConvertImageTo16Bit(ByteBuffer& image, SampleInfo& record);

// Fades the 16-bit little-endian values of the first length bytes from start in: the value at start + i
// becomes value x i / length, truncated (i = 0, 2, 4, ... below length).
void FadeInSample(ByteBuffer& data, int32_t channels, int32_t length, int32_t start = 0);
// Fades the data from the byte offset start (default: the last 16 frames) to the end out, per channel; the
// last two frames end at 0.
void FadeOutSampleEnd(ByteBuffer& data, int32_t channels, int32_t start = -1);

// rate x 2^(cents / 1200), computed as 2.718282^(ln rate + cents / 100 x ln 2 / 12) and truncated.
int32_t ShiftRateByCents(int32_t rate, int32_t cents);

}  // namespace velunor

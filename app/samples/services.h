// What the sample-file layer needs from the layers above it (audio processing, the Giga tools, the Fantom
// index). Those layers install their implementations at start-up; the defaults here are what a run without
// them does: no silence clipping, no Fantom index, and a clear error where a step cannot be done without
// its service (emphasis).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/fantom_index.h"
#include "samples/sampleinfo.h"

namespace velunor {

struct SampleServices {
  // Clips near-silence from the start and end (settings ClipLeadingSamples/ClipTrailingSamples) and applies
  // the fade settings. True when the data changed length; the record then follows the new data.
  std::function<bool(ByteBuffer& data, SampleInfo& record, int32_t targetType)> ClipSilence;
  // The Giga strip step: enabled test, and the clip that also rewrites the loop of the "smpl" chunk bytes.
  std::function<bool()> StripEnabled;
  std::function<void(ByteBuffer& data, ByteBuffer& smplChunk, int32_t channels)> InvokeStrip;
  // The Roland emphasis over 16-bit little-endian mono or interleaved stereo data, in place.
  std::function<void(ByteBuffer& data)> EmphWav;
  std::function<void(ByteBuffer& data)> EmphStereoWav;
  // What the index (.svd) of a Fantom sample folder names.
  FantomIndex fantom;
};

// The program-wide services (one GUI thread; set up once at start-up, replaced by tests).
SampleServices& Services();

}  // namespace velunor

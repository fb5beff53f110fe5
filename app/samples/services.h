// What the sample-file layer needs from the layers above it (audio processing, the Giga tools, single-
// sample conversion, the program's version). Those layers install their implementations at start-up; the
// defaults here are what a run without them does: no silence clipping, and a clear error where a step
// cannot be done without its service (emphasis, conversion to WAV).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/sampleinfo.h"

namespace velunor {

struct SampleServices {
  // Clips near-silence from the start and end (settings ClipLeadingSamples/ClipTrailingSamples) and applies
  // the fade settings. True when the data changed length; the record then follows the new data.
  std::function<bool(ByteBuffer& data, SampleInfo& record, int32_t targetType)> ClipSilence;
  // The Giga strip step: enabled test, and the clip that also rewrites the loop of the "smpl" chunk bytes.
  std::function<bool()> StripEnabled;
  std::function<void(ByteBuffer& data, ByteBuffer& smplChunk, int32_t channels)> InvokeStrip;
  // Fades the first length bytes of 16-bit data in (from start).
  std::function<void(ByteBuffer& data, int32_t channels, int32_t length, int32_t start)> FadeInSample;
  // The Roland emphasis over 16-bit little-endian mono or interleaved stereo data, in place.
  std::function<void(ByteBuffer& data)> EmphWav;
  std::function<void(ByteBuffer& data)> EmphStereoWav;
  // Converts a sample file into a WAV in its own folder; returns the new path.
  std::function<std::string(const std::string& path)> ConvertToWav;
  // The sample numbers (by index, 1..10000) that the index of a Fantom sample folder names: the key
  // entries of the card's or archive's .svd (whose files may be missing); all false when the folder has
  // no .svd; nullopt when that cannot be told (no such service, a folder of another name, an .svd that
  // cannot be read). The Fantom numbering takes every named number as used; the end of a translation
  // keeps every file that is named (samples/fantom_run.h).
  std::function<std::optional<std::vector<bool>>(const std::string& folder)> NamedFantomSamples;
  // The path of that index (.svd) of a Fantom sample folder, whether or not the file is there yet; empty
  // for a folder of another name or without such a service.
  std::function<std::string(const std::string& folder)> FantomIndexOf;
  // "major.minor, Build revision" of the running program.
  std::function<std::string()> VersionText;
};

// The program-wide services (one GUI thread; set up once at start-up, replaced by tests).
SampleServices& Services();

}  // namespace velunor

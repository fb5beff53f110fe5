// Placing the zones of a SoundFont preset (or instrument) into a zone grid of key x velocity x layer
// cells, each zone in the first layer that is free over its whole key and velocity rectangle, and the one
// question asked when a note holds more zones than the grid has layers.
//
// Records read (pdta, little-endian): inst 22 bytes (bag index +20), ibag 4 (generator index +0), igen 4
// (operator +0, amount +2; ranges low +2, high +3). Every index is checked against its chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/soundfont/soundfont.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::giga {

// The window a preset zone gives its instrument: instrumentGen is the offset of the preset zone's
// Instrument record (0: the instrument position names the instrument record itself).
// instrumentIndex names the inst record directly where no preset zone leads to it (-1: instrumentGen does).
struct SoundFontZoneLimits {
  int64_t instrumentGen = 0;
  int32_t loKey = 0, hiKey = 127, loVel = 0, hiVel = 127;
  int64_t instrumentIndex = -1;
};

// The first key and velocity range records of a preset zone's generator records (start, bytes) and the
// offset of its Instrument record (left 0 when there is none: the preset's global zone).
void ScanSoundFontPresetZone(const ByteBuffer& image, int64_t start, int64_t bytes, SoundFontZoneLimits& limits);

// The layer-overflow question is asked at most once while asked stays set; callers clear it per preset.
// cancelled records a Cancel answer: the placing stopped there. The question goes to the asker the placing
// is handed.
struct LayerLimitState {
  bool asked = false;
  bool cancelled = false;
};

// Samples a Giga conversion uses: number[s] the running number given to sample s (-1 unused).
struct SoundFontSampleUse {
  std::vector<int32_t> number;
  int32_t count = 0;
};

// Places one zone in the first layer free over the rectangle; when none is free asks once (OK goes on
// without the zone, Cancel stops the placing). Returns false only after Cancel.
bool PlaceSoundFontZone(Asker& asker, SoundFontZoneGrid& grid, const SoundFontZoneCell& cell, int32_t loKey,
                        int32_t hiKey, int32_t loVel, int32_t hiVel, const std::string& presetName,
                        LayerLimitState& state);

// The instrument zones (those ending with a sampleID record) of the instrument that limits names, cut to
// the limits' key and velocity window, into the grid. presetZone and presetZoneBytes name the preset
// zone's records (0 and 0 when an instrument is placed on its own). instPos, ibagPos and igenPos are the
// chunks' tag offsets. For target 202 the samples used are numbered in use. Returns false when the user
// cancelled.
bool ConfirmGigaLayerLimit(Asker& asker, const ByteBuffer& image, SoundFontZoneGrid& grid, int32_t targetType,
                           SoundFontSampleUse* use, const std::string& presetName, const SoundFontZoneLimits& limits,
                           int64_t instPos, int64_t ibagPos, int64_t igenPos, int64_t presetZone,
                           int32_t presetZoneBytes, LayerLimitState& state);

}  // namespace velunor::giga

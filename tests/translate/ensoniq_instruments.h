// Ensoniq instruments for the translation tests, built in memory by the instrument builder: mono
// wavesamples of 2,000 frames at 44100 Hz, each over its own seven keys of layer 0
// (wavesample n + 1 from MIDI key 21 + 7n).
#pragma once

#include <string>

#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/names.h"
#include "foundation/textfields.h"

namespace ensoniqtest {

// names: one per wavesample (1, 2, ...); data: 16-bit big-endian ramps that differ per wavesample.
inline velunor::ByteBuffer Instrument(const std::string& instrument, const std::vector<std::string>& names,
                                      int frames = 2000) {
  using namespace velunor;
  ByteBuffer image;
  ensoniq::WavesampleOverrides o;
  for (size_t n = 0; n < names.size(); ++n) {
    SampleInfo i;
    i.InstName = instrument;
    i.Name = names[n];
    i.Channels = 1;
    i.SampleRate = 44100;
    i.RootKey = 60;
    i.LoKey = static_cast<uint8_t>(21 + 7 * n);
    i.HiKey = static_cast<uint8_t>(27 + 7 * n);
    i.HiVel = 127;
    i.numLoops = 1;
    i.LS = 100;
    i.LE = frames - 100;
    i.SE = frames;
    ByteBuffer data(static_cast<size_t>(2 * frames));
    for (int k = 0; k < frames; ++k) {
      const int v = ((k * static_cast<int>(n + 3)) % 2000 - 1000) * 8;
      data[2 * k] = static_cast<uint8_t>((v >> 8) & 0xFF);
      data[2 * k + 1] = static_cast<uint8_t>(v & 0xFF);
    }
    o.Clear();
    EXPECT_EQ(ensoniq::AddEnsoniqWavesample(image, data, i, o), static_cast<int32_t>(n + 1));
  }
  return image;
}

}  // namespace ensoniqtest

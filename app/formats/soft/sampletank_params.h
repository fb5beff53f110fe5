// SampleTank zone parameters, the size of an information file's variable-length entry, and the TankName
// that SampleTank output is stamped with.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/soft/soft_options.h"
#include "foundation/question.h"

#include "foundation/bytebuffer.h"
#include "model/wavfileinfo.h"

namespace velunor {

// One zone of a SampleTank instrument. A new set holds the instrument defaults; Copy takes every field
// (sample description, modulation chunk and flags included).
struct CTankParams {
  int32_t index = 0;
  CWAVFileInfo wInfo;
  int32_t Pan = 500, Volume = 0, KeyTrack = 1, Poles = 2, FilterType = 0, Cutoff = 20000, Rez = 0;
  int32_t FilterEnable = 0, FilterEnvEnable = 0, FilterEnvAmt = 0;
  float Env1__Attack = 0, Env1____Hold = 0, Env1___Decay = 0, Env1_Sustain = 0, Env1_Release = 0.3f;
  float Env2__Attack = 0, Env2____Hold = 0, Env2___Decay = 0, Env2_Sustain = 0, Env2_Release = 0.3f;
  int32_t LFOWave = 0;
  float LFORate = 6.0f;
  int32_t LFORise = 30;
  float LFODepth = 0.5f;
  int32_t WaveShaper = 0, WaveShaperPatch = 0, LoopEnable = 0, GroupNum = 0, Voices = 0;
  // Which default modulations the zone keeps (true = -1): velocity to amplitude, velocity to filter,
  // pitch wheel to pitch, envelope to amplitude, mod wheel to LFO.
  int16_t DefaultVelAmp = -1, DefaultVelFilter = -1, DefaultPWPitch = -1, DefaultEnvAmp = -1, DefaultMWLFO = -1;
  int16_t IsMods = 0;
  int32_t numMods = 0;

  void Copy(const CTankParams& other) { *this = other; }
  std::vector<uint8_t> GetModChunk() const { return modChunk_; }
  // Stores the 24-byte modulation entries. An empty chunk clears the modulations; an entry whose first and
  // fifth bytes are both 4 (velocity to amplitude) replaces the default one.
  void SetModChunk(const std::vector<uint8_t>& chunk);

 private:
  std::vector<uint8_t> modChunk_;
};

// The size of the index-th variable-length entry of an information file: its head, 24 bytes per item and
// 24 bytes more. Throws velunor::Error when the entry lies outside the image.
int64_t GetSampleTankEntrySize(const ByteBuffer& image, int64_t index);

// Asks once per SampleTank target (256) among targetTypes for the TankName when SampleTankIDName and
// SampleTankPromptForTankName are both on; a non-empty answer is stored as SampleTankIDName_TankName
// (section Setup). Cancel or an empty answer keeps the stored name.
void PromptSampleTankTankName(Asker& asker, const SoftOptions& options, const std::vector<int32_t>& targetTypes);
// As above, with the current options.
void PromptSampleTankTankName(Asker& asker, const std::vector<int32_t>& targetTypes);

}  // namespace velunor

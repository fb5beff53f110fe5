// SampleInfo: the one record that describes a single sample (name, format, where its data lies, pitch, key
// and velocity range, loop). Readers fill it from a file header or a source format's sample header; the
// header and data writers consume it and adjust some of its fields while they write.
//
// Positions and lengths (SS, SE, LS, LE) are in frames from the first frame of the data. LE is the last
// frame of the loop (it is played); without a loop the readers set it to the last frame (SE - 1).
#pragma once

#include <cstdint>
#include <string>

namespace velunor {

struct CWAVFileInfo;

// Loop-mode codes (LoopType): one set of numbers for every reader and writer.
namespace loopmode {
inline constexpr int32_t kNone = 0;          // no loop in the source
inline constexpr int32_t kOffMode7 = 1;      // not looping (MachFive mode 7)
inline constexpr int32_t kForward = 2;       // a forward loop; the default for any loop
inline constexpr int32_t kMode3 = 3;         // looping (MachFive 4, Reason 3)
inline constexpr int32_t kBackForth = 6;     // looping (MachFive 2 and 6, Reason 2, Kurzweil 2)
inline constexpr int32_t kOneShot = 7;       // not looping (MachFive 3, Reason 4, RLND 3, Kurzweil bit 0)
inline constexpr int32_t kRolandMode2 = 8;   // looping (RLND 2, Kurzweil 1)
}  // namespace loopmode

// numLoops while a reader has not yet seen any loop information; never survives a read.
inline constexpr uint8_t kLoopsUnknown = 233;

struct SampleInfo {
  std::string Name;
  std::string InstName;
  std::string Comment;
  int32_t SampleNum = 0;
  int32_t SampleRate = 0;
  uint8_t Channels = 0;
  uint8_t Bits = 0;
  int32_t fmtChunkStart = 0;
  int32_t SmplChunkStart = 0;
  int32_t DataSize = 0;
  int32_t FrameSize = 0;
  int32_t DataStart = 0;
  int32_t DataChunkStart = 0;
  uint8_t RootKey = 0;
  // True when RootKey was given by the source (a root of 0 is then C-1, not "none": the header writers
  // default only an unset root to 60).
  bool RootKeySet = false;
  uint8_t numLoops = 0;
  int32_t LoopType = 0;
  int32_t SS = 0;
  int32_t SE = 0;
  int32_t LS = 0;
  int32_t LE = 0;
  uint8_t LoKey = 0;
  uint8_t HiKey = 0;
  uint8_t LoVel = 0;
  uint8_t HiVel = 0;
  uint8_t Interleave = 0;  // 1 little-endian data, 2 big-endian
  bool FloatData = false;  // IEEE floating-point samples (Bits 32 or 64) rather than integers
  // The sample's own pitch beside RootKey: it sounds RootKey + CoarseTune + FineTune / 100, the sense of the
  // smpl chunk's unity note and pitch fraction. Formats whose fields hold the tune a sampler plays the
  // sample with (the Akai header tune, an E-mu sample's tuning) keep it here the other way.
  int32_t CoarseTune = 0;  // semitones
  int32_t FineTune = 0;    // cents
  int32_t LoopFraction = 0;
  int32_t LoopTune = 0;
  int32_t LoopEnable = 0;
};

// Sets numLoops and LoopType from a MachFive loop-mode code (the low five bits of its mode word).
void ApplyLoopModeCode(SampleInfo& record, int32_t code);
// The MachFive loop-mode code that ApplyLoopModeCode reads back as the record's loop: a looped record whose
// LoopType has no code of its own gets the forward loop (1); an unlooped one 0, 3 (one-shot) or 7.
int32_t MachFiveLoopModeCode(const SampleInfo& record);

// Copies the record into the like-named properties of the zone's sample description (Comment and
// SmplChunkStart have no counterpart).
void CopyInfoToWAVFileInfo(const SampleInfo& record, CWAVFileInfo& info);

// True when the record describes a looping sample (numLoops not 0).
inline bool HasLoop(const SampleInfo& r) { return r.numLoops != 0 && r.numLoops != kLoopsUnknown; }

}  // namespace velunor

// CWAVFileInfo: the object form of one sample's description (key and velocity range, tuning, names, rate,
// bits, channels, where its chunks and data lie in its file, its loop). A zone record owns one as `wInfo`;
// the directory objects carry one for a sample they show. Offsets, positions and loop codes are those of the
// sample-info record of the sample-file layer, whose like-named fields these are.
#pragma once

#include <cstdint>
#include <string>

namespace velunor {

struct CWAVFileInfo {
  int32_t LoKey = 0;
  int32_t HiKey = 0;  // 0 until a reader sets it
  int32_t LoVel = 0;
  int32_t HiVel = 127;
  int32_t Channels = 0;    // 1 mono, 2 stereo
  int32_t CoarseTune = 0;  // semitones
  int32_t FineTune = 0;    // cents
  int32_t RootKey = 60;
  std::string Name;
  std::string InstName;
  int32_t SampleNum = 0;
  int32_t SampleRate = 44100;
  int32_t Bits = 16;
  int32_t fmtChunkStart = 0;
  int32_t DataSize = 0;   // bytes
  int32_t FrameSize = 0;  // bytes per frame, all channels
  int32_t DataStart = 0;
  int32_t DataChunkStart = 0;
  int32_t numLoops = 0;
  int32_t LoopType = 0;
  int32_t LoopEnable = 0;
  int32_t SS = 0, SE = 0;  // sample start and end
  int32_t LS = 0, LE = 0;  // loop start and end
  int32_t Interleave = 0;  // byte order of the data: 1 little-endian, 2 big-endian
  int32_t LoopFraction = 0;
  int32_t LoopTune = 0;

  // Takes every field, texts included, from inW.
  void Copy(const CWAVFileInfo& inW) { *this = inW; }

  bool operator==(const CWAVFileInfo&) const = default;
};

}  // namespace velunor

/*
 * Translates MachFive loop-mode codes to and from the record's loop fields, and copies a record
 * field by field into a zone's sample description. Codes 5 and 6 come back as 1 and 2, because
 * each pair shares one LoopType.
 */
#include "samples/sampleinfo.h"

#include "model/wavfileinfo.h"

namespace velunor {

void ApplyLoopModeCode(SampleInfo& r, int32_t code) {
  // code -> (LoopType, numLoops); codes 11..31 keep the LoopType and count as looped.
  struct Row { int32_t type; uint8_t loops; };
  static constexpr Row kRows[] = {{0, 0}, {2, 1}, {6, 1}, {7, 0}, {3, 1}, {2, 1},
                                  {6, 1}, {1, 0}, {11, 1}, {10, 1}, {12, 1}};
  // Set first, so a code outside the table, a negative one included, still counts as looped; the
  // range test below keeps kRows from being read out of bounds.
  r.numLoops = 1;
  if (code >= 0 && code <= 10) {
    r.LoopType = kRows[code].type;
    r.numLoops = kRows[code].loops;
  }
}

int32_t MachFiveLoopModeCode(const SampleInfo& r) {
  // HasLoop is also false for kLoopsUnknown, so a record without loop information gets an unlooped
  // code too.
  if (!HasLoop(r)) return r.LoopType == loopmode::kOneShot ? 3 : r.LoopType == loopmode::kOffMode7 ? 7 : 0;
  switch (r.LoopType) {
    case loopmode::kMode3: return 4;
    case loopmode::kBackForth: return 2;
    case 10: return 9;
    case 11: return 8;
    case 12: return 10;
    default: return 1;
  }
}

void CopyInfoToWAVFileInfo(const SampleInfo& r, CWAVFileInfo& w) {
  w.Bits = r.Bits;
  w.Channels = r.Channels;
  w.CoarseTune = r.CoarseTune;
  w.DataSize = r.DataSize;
  w.DataStart = r.DataStart;
  w.DataChunkStart = r.DataChunkStart;
  w.FineTune = r.FineTune;
  w.HiKey = r.HiKey;
  w.HiVel = r.HiVel;
  w.InstName = r.InstName;
  w.Interleave = r.Interleave;
  w.LE = r.LE;
  w.LoKey = r.LoKey;
  w.LoopEnable = r.LoopEnable;
  w.LoopFraction = r.LoopFraction;
  w.LoopTune = r.LoopTune;
  w.LoopType = r.LoopType;
  w.LoVel = r.LoVel;
  w.LS = r.LS;
  w.Name = r.Name;
  w.numLoops = r.numLoops;
  w.RootKey = r.RootKey;
  w.SampleNum = r.SampleNum;
  w.SampleRate = r.SampleRate;
  w.SE = r.SE;
  w.SS = r.SS;
  w.FrameSize = r.FrameSize;
  w.fmtChunkStart = r.fmtChunkStart;
}

}  // namespace velunor

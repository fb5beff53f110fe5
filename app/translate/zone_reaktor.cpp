/*
 * Builds one zone from a Reaktor map entry by layering sources, each later one overriding the
 * earlier. The sample file's header comes first, then the entry's embedded length and format, then
 * the values read from its zone block. AddReaktorMapZone drops a zone without a sample, and
 * otherwise applies UseConvertedSample before handing the zone over.
 */
#include "translate/zone_reaktor.h"

#include <algorithm>
#include <cmath>

#include "foundation/error.h"
#include "model/zone_frame.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "translate/driver_samples.h"

namespace velunor {

CKontaktStruct GetKZFromReaktorMap(const ByteBuffer& image, const reaktor::ReaktorMapLayout& map, const WaveMap& waveMap,
                                   size_t entryIndex, int32_t loKey, int32_t hiKey, int32_t row) {
  CKontaktStruct kz = NewZone();
  const reaktor::ReaktorMapEntry& e = map.entries.at(entryIndex);
  // A row of -1, one past the map or one with an empty file name ends here, before the file or
  // zone block is read.
  if (row < 0 || static_cast<size_t>(row) >= waveMap.rows() || waveMap.Get(static_cast<size_t>(row), 0).empty()) {
    kz.wInfo.SampleNum = -1;
    return kz;
  }
  kz.SampleFileName = waveMap.Get(static_cast<size_t>(row), 0);
  SampleInfo info;
  if (!GetWAVInfo(kz.SampleFileName, info))
    throw Error(err::kFileNotFound, "The sample " + kz.SampleFileName + " could not be read", "GetKZFromReaktorMap");
  CopyInfoToWAVFileInfo(info, kz.wInfo);
  auto& w = kz.wInfo;
  w.SampleNum = row;
  w.Name = waveMap.Get(static_cast<size_t>(row), 1);
  // An embedded sample replaces the header's channels and whole range; its rate counts only when
  // above 0.
  if (e.blockLength != 0) {
    w.Channels = e.channels;
    w.SampleRate = e.rate > 0 ? e.rate : w.SampleRate;
    w.SS = 0;
    w.SE = e.frames;
  }
  const reaktor::ReaktorZoneValues v = reaktor::ReadReaktorZoneValues(image, e, map.bigEndian);
  w.LoKey = std::clamp(v.keysGiven ? v.lowKey : loKey, 0, 127);
  // The clamped low key is the lower bound, so a reversed range shrinks to one key: 60 to 50
  // becomes 60 to 60.
  w.HiKey = std::clamp(v.keysGiven ? v.highKey : hiKey, w.LoKey, 127);
  // Older entries play at every velocity (the sample file's header has no say).
  w.LoVel = v.velocitiesGiven ? std::clamp(v.lowVel, 0, 127) : 0;
  w.HiVel = v.velocitiesGiven ? std::clamp(v.highVel, w.LoVel, 127) : 127;
  w.RootKey = std::clamp(v.rootKey, 0, 127);
  // Explicit points win over both the header and the embedded length.
  if (v.pointsGiven) {
    w.SS = std::max(v.sampleStart, 0);
    w.SE = std::max(v.sampleEnd, w.SS);
  }
  w.numLoops = std::clamp(v.loopCount, 0, 255);
  w.LS = std::max(v.loopStart, 0);
  w.LE = std::max(v.loopEnd, w.LS);
  w.LoopType = v.alternating == 1 ? 6 : v.releaseLoop == 1 ? 3 : 2;
  const double pan = std::isfinite(v.pan) ? std::trunc(static_cast<double>(v.pan) * 127.0) : 0.0;
  // Clamped while still a double, so the cast cannot overflow: 0.5 gives 63, -2.0 gives -254 and
  // then -127.
  kz.Pan = static_cast<int32_t>(std::clamp(pan, -127.0, 127.0));
  kz.Reverse = v.reverse;
  kz.FinalAdjust();
  return kz;
}

bool AddReaktorMapZone(OutputObject& out, int32_t targetType, const ByteBuffer& image,
                       const reaktor::ReaktorMapLayout& map, const WaveMap& waveMap, size_t entryIndex,
                       int32_t loKey, int32_t hiKey, int32_t row) {
  CKontaktStruct zone = GetKZFromReaktorMap(image, map, waveMap, entryIndex, loKey, hiKey, row);
  if (!ZoneHasSample(zone)) return false;
  UseConvertedSample(zone, waveMap, targetType);
  out.AddSample(zone);
  return true;
}

}  // namespace velunor

#include "formats/giga/gig_fullrange.h"

#include <algorithm>

#include "formats/giga/gigkeymap.h"
#include "formats/giga/gigread.h"
#include "foundation/error.h"
#include "foundation/fileedit.h"

namespace velunor::giga {

namespace {
const char* const kSource = "GigaWaveRegion";
}

ByteBuffer MakeGigaWaveRegion(const GigaWaveRegion& r) {
  ByteBuffer region, subRegion, tail;
  LoadGigaRegionTemplates(region, subRegion, tail);
  const int32_t stereoMode = r.channels == 2 ? kAllStereo : kAllMono;
  PutLE(region, 20, std::clamp(r.lowKey, 0, 127), 2);
  PutLE(region, 22, std::clamp(r.highKey, 0, 127), 2);
  region[26] = 127;
  region[28] = 1;
  // One zone on one layer: no dimension for mono, the channel dimension for stereo.
  int32_t layers = 1, zones = 1;
  std::string alerts;
  FitGigaDimensionCounts(region, layers, zones, stereoMode, alerts);

  subRegion[24] = static_cast<uint8_t>(std::clamp(r.unityKey, 0, 127));
  const bool looped = r.looped && r.loopEnd >= r.loopStart && r.loopStart >= 0;
  PutLE(subRegion, 36, looped ? 1 : 0);
  PutLE(subRegion, 40, looped ? 16 : 0);
  PutLE(subRegion, 48, looped ? r.loopStart : 0);
  PutLE(subRegion, 52, looped ? int64_t{r.loopEnd} - r.loopStart + 1 : 1);
  subRegion[173] = 0;
  subRegion[188] = 127;
  const int32_t n = stereoMode == kAllStereo ? 2 : 1;
  for (int32_t c = 0; c < n; ++c) {
    PutLE(region, 148 + 4 * c, r.poolIndex);
    region.append(subRegion);
  }
  region.append(tail);
  // Sizes, the region's own copy of the first sub-region's sample settings and its wave link.
  FixGigaRegionSizes(region);
  return region;
}

int32_t WriteGigaFullRangeRegion(Asker& asker, const std::string& path, int32_t channels, const std::string& poolPath,
                                 const ByteBuffer& poolTable) {
  if (!poolTable.Contains(16, 4) || GetLE(poolTable, 12) < 1)
    throw Error(err::kBadFormat, "the pool table of " + path + " holds no wave", kSource);
  const GigFile pool(poolPath);
  const GigaWave wave = ReadGigaWave(pool, static_cast<uint32_t>(GetLE(poolTable, 16)));
  GigaWaveRegion r;
  r.channels = channels == 2 ? 2 : 1;
  r.looped = wave.loopCount > 0;
  r.loopStart = wave.loopStart;
  r.loopEnd = wave.loopEnd;
  const ByteBuffer region = MakeGigaWaveRegion(r);
  if (!AppendBytesToFile(asker, path, region))
    throw Error(err::kDeviceIO, "cannot append a region to " + path, kSource);
  return channels == 2 ? kAllStereo : kAllMono;
}

}  // namespace velunor::giga

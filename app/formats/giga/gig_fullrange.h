// Regions that play one pool wave over a key range at every velocity: the full-range region of a one-wave
// instrument (keys 0..127, unity key 60) and the one-file regions of the single-sample conversions. A mono
// wave gets one sub-region, a stereo wave a left/right pair on the channel dimension.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor {
class Asker;
}

namespace velunor::giga {

struct GigaWaveRegion {
  int32_t lowKey = 0;
  int32_t highKey = 127;
  int32_t unityKey = 60;
  int32_t channels = 1;   // 2: stereo
  int32_t poolIndex = 0;
  bool looped = false;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;    // inclusive
};

// The complete region record (head, sub-regions, dimension head), sizes fixed.
ByteBuffer MakeGigaWaveRegion(const GigaWaveRegion& r);

// Appends the region for pool wave 0 to the .gig at path (between AppendGigaRegionList and
// FinishGigaInstrument). channels: the wave's channel count (the byte at 22 of its head); the wave's loop
// is read from the pool file through the pool table. Returns the stereo mode the region was built in:
// 1 (two sub-regions) for a two-channel wave, 2 (one sub-region) otherwise.
int32_t WriteGigaFullRangeRegion(Asker& asker, const std::string& path, int32_t channels, const std::string& poolPath,
                                 const ByteBuffer& poolTable);

}  // namespace velunor::giga

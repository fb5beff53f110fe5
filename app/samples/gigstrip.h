// Silence stripping of pool samples: whether leading or trailing near-silence is to be clipped (settings
// ClipLeadingSamples / ClipTrailingSamples, "1" switches a side on for the object's life) and the clip of
// one sample's data that keeps the loop of its 80-byte trailer (loop count 36, start 52, end 56) in step.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

class CStripGiga {
 public:
  bool Enabled();
  // The clip shows in the asker's status window.
  void InvokeStrip(Asker& asker, ByteBuffer& sampleData, ByteBuffer& trailer, int32_t channels);

 private:

  bool clipLeading_ = false;
  bool clipTrailing_ = false;
};

// The strip object of the running conversion (one per run; ResetGigaStrip starts a new one). Every sample
// file written (WriteSampleData) and every .gig pool wave goes through it.
CStripGiga& ConversionGigaStrip();
void ResetGigaStrip();

}  // namespace velunor
